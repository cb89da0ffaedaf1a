#include "EncoderLibraries.h"

#include "AskEncoder.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace engine {
namespace {

// This order sets the order of the library rows and of the licences in FFmpeg's row.
constexpr const char* kLibraries[] = {"libavutil",  "libavcodec", "libavformat",
                                      "libavfilter", "libswscale", "libswresample"};

// The encoders libavcodec may carry from projects of their own, and their licences.
struct External
{
    const char* encoder;
    const char* name;
    const char* licence;
};
// An encoder is matched by its exact word, so one listed twice in the answer gets two rows.
constexpr External kExternal[] = {{"libx264", "x264", "GPL-2.0-or-later"},
                                  {"libx265", "x265", "GPL-2.0-or-later"},
                                  {"libxvid", "Xvid", "GPL-2.0-or-later"}};

} // namespace

std::string LicenceIdentifier(const std::string& words)
{
    static const std::map<std::string, std::string> known{
        {"GPL version 2 or later", "GPL-2.0-or-later"},     {"GPL version 3 or later", "GPL-3.0-or-later"},
        {"LGPL version 2.1 or later", "LGPL-2.1-or-later"}, {"LGPL version 3 or later", "LGPL-3.0-or-later"}};
    const auto it = known.find(words);
    // Words not in the table, including those of any other licence, come back unchanged.
    return it == known.end() ? words : it->second;
}

std::vector<LibraryLicence> ParseEncoderLibraries(const std::string& answer)
{
    const std::map<std::string, std::string> fields = AnswerFields(answer);
    // A missing key reads as "", so a library without ".version" is skipped and one without
    // ".license" gets an empty licence.
    const auto field = [&fields](const std::string& key) {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    };
    std::vector<LibraryLicence> libraries;
    for (const char* name : kLibraries) {
        const std::string version = field(std::string(name) + ".version");
        if (!version.empty())
            libraries.push_back({name, version, LicenceIdentifier(field(std::string(name) + ".license"))});
    }
    // With no library found, neither the FFmpeg row nor the encoder rows are made.
    if (libraries.empty()) return {};
    // A build may put its libraries under different licences (one takes in code under version 3
    // of the GPL, another does not): FFmpeg's row names each once, in the libraries' order.
    std::vector<std::string> licences;
    // For licences LGPL-2.1-or-later, LGPL-2.1-or-later and GPL-3.0-or-later, FFmpeg's row reads
    // "LGPL-2.1-or-later, GPL-3.0-or-later".
    for (const LibraryLicence& l : libraries)
        if (std::find(licences.begin(), licences.end(), l.Licence) == licences.end()) licences.push_back(l.Licence);
    std::string all;
    for (const std::string& l : licences) all += (all.empty() ? "" : ", ") + l;
    libraries.insert(libraries.begin(), {"FFmpeg", field("ffmpeg"), all});
    // The encoder list is split on whitespace.
    std::istringstream encoders(field("encoders"));
    for (std::string encoder; encoders >> encoder;)
        for (const External& e : kExternal)
            if (encoder == e.encoder) libraries.push_back({e.name, "", e.licence});
    return libraries;
}

std::vector<LibraryLicence> AskEncoderLibraries(const std::string& programDir, std::chrono::milliseconds timeout)
{
    const std::optional<std::string> answer = AskEncoder(programDir, {"-version"}, timeout);
    // No answer gives the same empty list as an answer that names no library.
    return answer ? ParseEncoderLibraries(*answer) : std::vector<LibraryLicence>();
}

} // namespace engine
