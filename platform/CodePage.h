#pragma once
// The one place where bytes from files and processes turn into display text and back.
#include <QByteArray>
#include <QString>
#include <string>

namespace platform {

// The locale's character set, as nl_langinfo(CODESET) names it ("UTF-8", "GBK", ...).
std::string SystemCodeset();
// True under a double-byte code page (GBK, GB2312, GB18030, Big5, Shift_JIS, EUC-KR).
bool IsDoubleByteCodePage();
// True when `b` starts a double-byte character in GBK and the like.
inline bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Bytes in the locale's character set to display text, and back.
QString FromSystemBytes(const std::string& bytes);
std::string ToSystemBytes(const QString& text);

// `text` as a terminal may be given it: each control byte (0x00 to 0x1F and 0x7F), which a
// terminal would act on rather than show, written as \n, \t, \r, \e (escape) or \xNN (the
// byte in hexadecimal, such as \x7f). Those bytes never stand inside a character in UTF-8 or
// in the double-byte code pages, so every other byte is kept as it is: a backslash too, so an
// ordinary name reads as it always did. Where the exact name matters, give its bytes apart.
std::string ControlsEscaped(const std::string& text);

// The exact bytes of the file or folder that the display text `text` names. Names that are not
// valid in the locale's charset (a Latin-1 name on a UTF-8 desktop) reach the program from
// dialogs only as text with replacement characters; such a path is found again by matching
// each of its names against what its folder holds, as it would be shown. Without a single
// match the text's own bytes come back.
std::string PathBytesOf(const QString& text);

// Bytes in a named encoding ("GBK", "ASCII", "UTF-8", ...) to display text. ASCII decodes
// bytes over 0x7F as Latin-1 so nothing is dropped.
QString DecodeBytes(const QByteArray& bytes, const char* encoding);
QByteArray EncodeText(const QString& text, const char* encoding);

} // namespace platform
