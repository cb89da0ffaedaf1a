/*
 * Reads a small wrapper-script language into a ScriptSource: the video path, its convertfps
 * setting and its quarter turns left. ReadFile and ReadText hand the text to Read, which scans
 * each line with LineScanner and accepts DirectShowSource, turnleft and Import. Read recurses into
 * imported scripts, which share one clip, and the text comes through the loader: LoadFromDisk
 * unless a loader is passed to the constructor. Every failure becomes an EncoderError, with
 * ExitInput when the top file cannot be opened and ExitScriptError otherwise.
 */
#include "ScriptReader.h"

#include "EncoderError.h"
#include "platform/AppPaths.h"
#include "platform/TextSplit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace encoder {
namespace {

// The top script is read at depth 0, and an Import fails once depth + 1 reaches this, so the
// deepest script read is at depth 7.
constexpr int kMaxImportDepth = 8;
// LoadFromDisk stops reading just past this size and Load rejects anything over it.
constexpr size_t kMaxScriptSize = 64 * 1024;

using platform::AsciiLower;

std::string Resolve(const std::string& scriptPath, const std::string& path)
{
    // Absolute paths are kept; relative ones are resolved against the directory of the script that
    // names them, which for nested imports is the imported script.
    if (!path.empty() && path[0] == '/') return path;
    return platform::DirectoryOf(scriptPath) + path;
}

// A tiny cursor over one line: the grammar is small enough that a scanner with look-ahead
// on characters reads it exactly, and every mismatch becomes "unsupported statement".
class LineScanner
{
public:
    // Only a reference is held, so the line must outlive the scanner.
    explicit LineScanner(const std::string& line) : m_line(line) {}

    void SkipBlanks()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t')) ++m_pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        // '#' starts a comment, so a statement may be followed by one.
        return m_pos >= m_line.size() || m_line[m_pos] == '#';
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (m_pos < m_line.size() && m_line[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // This may return an empty string when the next character is not a letter, digit or '_';
    // callers then fail on the name comparison.
    std::string Identifier()
    {
        SkipBlanks();
        size_t begin = m_pos;
        while (m_pos < m_line.size()
               && (std::isalnum(static_cast<unsigned char>(m_line[m_pos])) || m_line[m_pos] == '_'))
            ++m_pos;
        return m_line.substr(begin, m_pos - begin);
    }
    std::optional<std::string> StringLiteral()
    {
        SkipBlanks();
        if (m_pos >= m_line.size() || m_line[m_pos] != '"') return std::nullopt;
        // There are no escapes: the literal ends at the next quote, so a path cannot contain '"'.
        size_t end = m_line.find('"', m_pos + 1);
        if (end == std::string::npos) return std::nullopt;
        std::string s = m_line.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        return s;
    }

private:
    const std::string& m_line;
    size_t m_pos = 0;
};

[[noreturn]] void ScriptFail(const std::string& scriptPath, int lineNumber, const std::string& what)
{
    throw EncoderError("script " + scriptPath + " line " + std::to_string(lineNumber) + ": " + what, ExitScriptError);
}

// Stands for "not a regular file" between LoadFromDisk and Load: a named pipe or a device
// would block the reading or never end.
constexpr int kNotAFile = ENODEV;

std::optional<std::string> LoadFromDisk(const std::string& path)
{
    struct stat st
    {
    };
    // stat comes first so that a pipe or device is refused before any read could block. errno is
    // set for Load to report.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    // A short final chunk makes read() false but leaves gcount() above zero, so it is still
    // appended.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Reading stops once the size passes the limit, which is enough for Load to reject the
        // text.
        if (text.size() > kMaxScriptSize) break;
    }
    // Only bad() marks a read error; the eof and fail states left by the last short read are
    // normal.
    if (in.bad()) return std::nullopt;
    return text;
}

} // namespace

ScriptReader::ScriptReader() : m_loader(LoadFromDisk) {}
ScriptReader::ScriptReader(Loader loader) : m_loader(std::move(loader)) {}

bool ScriptReader::IsScriptPath(const std::string& path) { return AsciiLower(platform::ExtensionOf(path)) == ".avs"; }

ScriptSource ScriptReader::ReadFile(const std::string& path) const
{
    std::optional<ScriptSource> clip;
    // A top script that cannot be loaded is an input failure (ExitInput) with the reason attached.
    std::string text = Load(path, [&path](const std::string& why) -> void {
        throw EncoderError("cannot open input " + path + ": " + why, ExitInput);
    });
    Read(text, path, 0, clip);
    if (!clip)
        throw EncoderError("script " + path + " opens no video: it needs a DirectShowSource(\"file\") line",
                           ExitScriptError);
    return *clip;
}

ScriptSource ScriptReader::ReadText(const std::string& text, const std::string& scriptPath) const
{
    std::optional<ScriptSource> clip;
    Read(text, scriptPath, 0, clip);
    if (!clip)
        throw EncoderError("script " + scriptPath + " opens no video: it needs a DirectShowSource(\"file\") line",
                           ExitScriptError);
    return *clip;
}

std::string ScriptReader::Load(const std::string& path, const std::function<void(const std::string&)>& fail) const
{
    // errno is cleared so a stale value is never reported; a loader that fails without setting it
    // gives "unreadable".
    errno = 0;
    std::optional<std::string> text = m_loader(path);
    if (!text) {
        int err = errno;
        fail(err == ENOENT      ? std::string("no such file")
             : err == EISDIR    ? std::string("it is a folder")
             : err == kNotAFile ? std::string("it is not a regular file (a named pipe or a device)")
             : err              ? std::string(std::strerror(err))
                                : std::string("unreadable"));
        // Both callbacks given in this file throw; this covers one that returns.
        throw EncoderError("cannot read script " + path, ExitScriptError);
    }
    // The limit is checked here too, so a loader passed to the constructor is held to it as well.
    if (text->size() > kMaxScriptSize) fail("too large for a wrapper script (over 64 KiB)");
    return *text;
}

void ScriptReader::Read(const std::string& text, const std::string& scriptPath, int depth,
                        std::optional<ScriptSource>& clip) const
{
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // The CR of a CRLF ending is removed; a NUL or any other CR rejects the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos)
            ScriptFail(scriptPath, lineNumber, "contains bytes that are not text");
        LineScanner scan(line);
        if (scan.AtEnd()) continue;
        // Function names are case-insensitive, so "TurnLeft()" is accepted.
        std::string function = AsciiLower(scan.Identifier());
        auto shown = [&line] { return line.size() > 80 ? line.substr(0, 80) + "..." : line; };
        auto unsupported = [&]() {
            ScriptFail(scriptPath, lineNumber,
                       "unsupported statement '" + shown()
                           + "' (only DirectShowSource(\"file\",convertfps=true), turnleft() and Import(\"file\") can "
                             "be read)");
        };
        if (!scan.Take('(')) unsupported();
        if (function == "turnleft") {
            if (!scan.Take(')') || !scan.AtEnd()) unsupported();
            // The clip is shared across imports, so the DirectShowSource may come from an earlier
            // line or an enclosing or imported script.
            if (!clip) ScriptFail(scriptPath, lineNumber, "turnleft() comes before any DirectShowSource(...) line");
            // Turns wrap at four: a fifth turnleft leaves 1.
            clip->quarterTurnsLeft = (clip->quarterTurnsLeft + 1) % 4;
        } else if (function == "directshowsource") {
            std::optional<std::string> path = scan.StringLiteral();
            if (!path || path->empty()) unsupported();
            ScriptSource source;
            source.path = Resolve(scriptPath, *path);
            // convertfps is the only option accepted; it may repeat, the last value wins, and true
            // or false is case-insensitive.
            while (scan.Take(',')) {
                std::string name = AsciiLower(scan.Identifier());
                if (name != "convertfps" || !scan.Take('=')) unsupported();
                std::string value = AsciiLower(scan.Identifier());
                if (value == "true")
                    source.convertFps = true;
                else if (value == "false")
                    source.convertFps = false;
                else
                    unsupported();
            }
            if (!scan.Take(')') || !scan.AtEnd()) unsupported();
            // A later DirectShowSource replaces the clip, dropping any turns made before it.
            clip = source;
        } else if (function == "import") {
            std::optional<std::string> path = scan.StringLiteral();
            if (!path || path->empty() || !scan.Take(')') || !scan.AtEnd()) unsupported();
            if (depth + 1 >= kMaxImportDepth)
                ScriptFail(scriptPath, lineNumber,
                           "Import nested more than " + std::to_string(kMaxImportDepth)
                               + " deep (does a script import itself?)");
            std::string nested = Resolve(scriptPath, *path);
            std::string nestedText = Load(nested, [&](const std::string& why) -> void {
                ScriptFail(scriptPath, lineNumber, "cannot read imported script " + nested + ": " + why);
            });
            // The imported script shares `clip`, so it can set the clip or turn one set before the
            // Import.
            Read(nestedText, nested, depth + 1, clip);
        } else {
            unsupported();
        }
    }
}

} // namespace encoder
