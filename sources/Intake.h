#pragma once
// Which paths become rows: one rule for every way a file reaches the list (the Add dialog, a
// drop, the folder scan, the command line) and for what corvane-batch converts, so that the
// window and corvane-batch take the same files from the same folder.
#include <string>
#include <vector>

namespace sources::Intake {

// What becomes of a path offered to the list.
enum class Verdict {
    Taken,
    NotSupported, // its extension names no type the encoder reads (or it has none)
    Folder,       // a folder offered as a file; its files come in through the folder scan
    Unreadable,   // gone, no permission to read it, or not a regular file
    Listed        // the list holds it already
};

// The extensions of the types the encoder reads, lower case and without the dot, in the order
// the Add dialog's first filter shows them.
const std::vector<std::string>& SupportedExtensions();
// The same as the dialog's pattern text: "*.3gp;*.3g2;...".
std::string SupportedPatterns();

// True when the extension of the path's last name (from its last ".") equals one of
// SupportedExtensions, ASCII letters compared without regard to case. A whole match: ".mp" is
// not ".mp2", and a dot in a folder name gives the path no extension.
bool IsSupportedExtension(const std::string& path);

// The rule itself, for a path as the file system names it (exact bytes). `listed` says the
// list holds the path already; it is looked at first, so re-offering a listed path costs no
// file system access. Links are followed.
Verdict Check(const std::string& path, bool listed = false);

// Why a verdict turns a path away, in English, for corvane-batch's messages ("" for Taken).
const char* Reason(Verdict verdict);

} // namespace sources::Intake
