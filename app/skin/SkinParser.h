#pragma once
// Reads .ssk skin files. Strict on purpose: a skin that half-loads leaves windows that can't
// be read, so any fault refuses the whole file with a message naming the file and the line.
#include "SkinDefinition.h"

#include <QByteArray>

namespace skin {

// Files larger than this are refused unread; real skins are a few kilobytes.
constexpr qint64 kMaxSkinFileBytes = 256 * 1024;

// Parses the text of a skin file. `fileName` only goes into error messages.
// Throws SkinFileError.
SkinDefinition ParseSkin(const QByteArray& text, const QString& fileName);

// Reads and parses the file at `path`. Throws SkinFileError, also when it can't be read.
SkinDefinition LoadSkin(const QString& path);

// Replaces each @key in `text` by the #rrggbb of that colour. Throws SkinFileError naming
// `fileName` and `line` (the first line of `text`) for an @name that is not a colour key.
QString SubstituteColours(const QString& text, const std::map<QString, QColor>& colours, const QString& fileName,
                          int line);

} // namespace skin
