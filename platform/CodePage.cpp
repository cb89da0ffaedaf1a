/*
 * Converts between bytes in the locale's character set and Qt text. UTF-8 and ASCII go straight
 * through Qt, and every other charset goes through iconv, with undecodable bytes turned into '?'.
 * ControlsEscaped makes control bytes visible for terminal output. PathBytesOf finds the exact
 * bytes of a path that reached the program only as display text: it tries direct encodings first,
 * then matches each path component against its folder's entries.
 */
#include "CodePage.h"

#include "AppPaths.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <strings.h>
#include <iconv.h>
#include <dirent.h>
#include <langinfo.h>

namespace platform {
namespace {

// iconv covers GBK whatever Qt was built with; Qt's own decoders only know the UTF family.
QByteArray Iconv(const QByteArray& in, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    // This allows four output bytes per input byte plus some slack; when the result still outgrows
    // the buffer, E2BIG ends the loop and the output is cut at what fit.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        // After any failure other than E2BIG, iconv leaves `src` at the offending byte; the loop
        // steps over that one byte and writes '?', so a bad byte never stalls the conversion.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) break;
            // An invalid or incomplete sequence: keep going past the bad byte, shown as '?'.
            if (dstLeft == 0) break;
            *dst++ = '?';
            --dstLeft;
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    // `dstLeft` counts the unused bytes at the buffer's end, so shrinking by it keeps exactly what
    // was written.
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
    return out;
}

bool IsUtf8Name(const char* e) { return strcasecmp(e, "UTF-8") == 0 || strcasecmp(e, "UTF8") == 0; }

} // namespace

std::string SystemCodeset()
{
    const char* cs = nl_langinfo(CODESET);
    // A null result is treated as the C locale's ASCII name, which FromSystemBytes and
    // ToSystemBytes test for by that exact spelling.
    return cs ? cs : "ANSI_X3.4-1968";
}

bool IsDoubleByteCodePage()
{
    const std::string cs = SystemCodeset();
    // The comparison ignores case, so "gbk" and "Big5" match too; any name not in this list counts
    // as single-byte.
    for (const char* name : {"GBK", "GB2312", "GB18030", "BIG5", "BIG5-HKSCS", "SHIFT_JIS", "SJIS", "EUC-KR", "CP936",
                             "CP950", "CP932", "CP949"}) {
        if (strcasecmp(cs.c_str(), name) == 0) return true;
    }
    return false;
}

QString DecodeBytes(const QByteArray& bytes, const char* encoding)
{
    if (IsUtf8Name(encoding)) return QString::fromUtf8(bytes);
    // Latin-1 maps each byte to one code point, so bytes above 0x7F come through as characters.
    if (strcasecmp(encoding, "ASCII") == 0 || strcasecmp(encoding, "ANSI_X3.4-1968") == 0)
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(Iconv(bytes, encoding, "UTF-8"));
}

QByteArray EncodeText(const QString& text, const char* encoding)
{
    if (IsUtf8Name(encoding)) return text.toUtf8();
    if (strcasecmp(encoding, "ASCII") == 0 || strcasecmp(encoding, "ANSI_X3.4-1968") == 0) return text.toLatin1();
    return Iconv(text.toUtf8(), "UTF-8", encoding);
}

QString FromSystemBytes(const std::string& bytes)
{
    const std::string cs = SystemCodeset();
    // The C locale still gets UTF-8 file names from the desktop; read them as such.
    if (cs == "ANSI_X3.4-1968") return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return DecodeBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), cs.c_str());
}

std::string ToSystemBytes(const QString& text)
{
    const std::string cs = SystemCodeset();
    if (cs == "ANSI_X3.4-1968") return text.toUtf8().toStdString();
    return EncodeText(text, cs.c_str()).toStdString();
}

std::string ControlsEscaped(const std::string& text)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    // Text without any control byte comes back unchanged, without building a copy.
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size() + 8);
    for (const char c : text) {
        if (!isControl(c)) {
            shown += c;
            continue;
        }
        switch (c) {
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        case '\r': shown += "\\r"; break;
        case '\x1b': shown += "\\e"; break;
        default:
            shown += "\\x";
            // Only bytes 0x00 to 0x1F and 0x7F reach here, so `c` is never negative and the shift
            // and mask give the two hex digits: 0x01 becomes \x01 and 0x7F becomes \x7f.
            shown += kHex[(c >> 4) & 0xF];
            shown += kHex[c & 0xF];
        }
    }
    return shown;
}

namespace {
// The one entry of `folder` that shows as `shown`, by our decoding or Qt's; "" when there is
// none or more than one.
std::string EntryShownAs(const std::string& folder, const QString& shown)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Both decodings are tried, because the text may have come through this file's locale
        // conversion or through Qt's own file-name decoding.
        if (FromSystemBytes(name) == shown || QFile::decodeName(QByteArray::fromStdString(name)) == shown) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Two entries that show the same way are ambiguous, so neither is chosen.
    return matches == 1 ? found : std::string();
}
} // namespace

std::string PathBytesOf(const QString& text)
{
    const std::string direct = ToSystemBytes(text);
    // A relative path can't be walked from the root, so only its direct bytes are tried.
    if (NameTaken(direct) || !text.startsWith(u'/')) return direct;
    const std::string qtBytes = QFile::encodeName(text).toStdString();
    if (NameTaken(qtBytes)) return qtBytes;

    // A name that is not valid in the charset was shown with replacement characters: find each
    // name along the path again among what its folder holds.
    std::string path;
    // Each component is encoded directly first, and its folder is listed only when that name
    // doesn't exist. For /home/β/x with β undecodable, /home is kept, β is looked up among the
    // entries of /home, and x is appended under the found name.
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        const std::string folder = path.empty() ? std::string("/") : path;
        std::string next = path + "/" + ToSystemBytes(part);
        if (!NameTaken(next)) {
            const std::string entry = EntryShownAs(folder, part);
            // A component without a single match ends the walk, and the direct bytes come back
            // instead.
            if (entry.empty()) return direct;
            next = path + "/" + entry;
        }
        path = next;
    }
    // A path made only of slashes, such as "/", splits into no parts, so the direct bytes come
    // back.
    return path.empty() ? direct : path;
}

} // namespace platform
