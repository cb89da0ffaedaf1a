#pragma once
// The list's time texts: "HH:MM:SS" as the item editor's fields hold them (hours may have one
// digit or a blank in front), to seconds and back. The list sorts by them, the editor checks a
// start against the file's length and the Length column shows a probed length.
#include <QString>
#include <optional>

namespace sources {

// Seconds in "H:MM:SS" or "HH:MM:SS" (blanks around the pieces allowed, as the editor's mask
// leaves them). nullopt for an empty text or one that is not three whole numbers at ":" with
// minutes and seconds under 60.
std::optional<qint64> ClockSeconds(const QString& text);

// "HH:MM:SS" for `seconds` rounded down to whole seconds; hours grow past two digits. "" for a
// negative (unknown) length.
QString ClockText(double seconds);

// A file size for the list: "734 KB", "12.4 MB", "1.27 GB" (units of 1000, as file managers on
// this desktop count). "" for a negative (unknown) size.
QString SizeText(qint64 bytes);

} // namespace sources
