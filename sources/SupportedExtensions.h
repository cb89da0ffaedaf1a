#pragma once
// Which paths the source list takes: the extension test of AddSourceFile.
#include <QString>
#include <string>

namespace sources {

// The 44 patterns of the types the encoder reads, as one text. The open-file dialog's first
// filter shows exactly these; AddSourceFile searches it for a path's extension.
extern const char* const SupportedExtensions;

// The extension of a path: the text from its last "." to the end when that "." follows the
// last "/", lower-cased (ASCII letters only); "" when there is none.
std::string LowerExtensionOf(const std::string& path);

// True when the path's extension is not empty and occurs anywhere in SupportedExtensions.
// This is a substring search, not a match against single patterns: ".mp" passes because of
// "*.mp2", ".m" because of "*.mov". Users rely on the looser rule for odd names, so it stays.
bool HasSupportedExtension(const std::string& path);
bool HasSupportedExtension(const QString& path);

} // namespace sources
