/*
 * Reads the encoder's key=value description of a source into a SourceShape; ProbeSource runs the
 * encoder with -probe and hands its answer to ParseProbeOutput. Only has_video is required for
 * every source; a video source also needs a nonzero display size. Width, height, rotation, sample
 * aspect, duration and audio are taken when present and readable and otherwise keep their
 * defaults.
 */
#include "SourceProbe.h"

#include "AskEncoder.h"

#include <cerrno>
#include <cstdlib>

namespace engine {
namespace {

// The whole value must read as a base-10 number from 0 to 1000000 with nothing after it; otherwise
// false, and `value` is left untouched.
bool Integer(const std::map<std::string, std::string>& fields, const char* key, int& value)
{
    const auto it = fields.find(key);
    if (it == fields.end() || it->second.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(it->second.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || n < 0 || n > 1000000) return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

std::optional<SourceShape> ParseProbeOutput(const std::string& text)
{
    const auto fields = AnswerFields(text);
    SourceShape shape;
    int hasVideo = 0, hasAudio = 0;
    if (!Integer(fields, "has_video", hasVideo)) return std::nullopt;
    shape.HasVideo = hasVideo == 1;
    // A missing or unreadable has_audio counts as no audio.
    shape.HasAudio = Integer(fields, "has_audio", hasAudio) && hasAudio == 1;
    if (const auto d = fields.find("duration"); d != fields.end() && !d->second.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(d->second.c_str(), &end);
        // A malformed or negative duration leaves -1 (unknown) instead of rejecting the shape.
        if (*end == '\0' && seconds >= 0) shape.DurationSeconds = seconds;
    }
    if (!shape.HasVideo) return shape;
    if (!Integer(fields, "display_width", shape.DisplayWidth) || !Integer(fields, "display_height", shape.DisplayHeight)
        || shape.DisplayWidth == 0 || shape.DisplayHeight == 0)
        return std::nullopt;
    // Results are ignored: these fields are optional and stay 0 when missing.
    Integer(fields, "width", shape.Width);
    Integer(fields, "height", shape.Height);
    Integer(fields, "rotation", shape.Rotation);
    if (const auto s = fields.find("sample_aspect_ratio"); s != fields.end()) shape.SampleAspect = s->second;
    return shape;
}

std::optional<SourceShape> ProbeSource(const std::string& programDir, const std::string& sourcePath,
                                       std::chrono::milliseconds timeout)
{
    if (sourcePath.empty()) return std::nullopt;
    const std::optional<std::string> answer = AskEncoder(programDir, {"-probe", sourcePath}, timeout);
    if (!answer) return std::nullopt;
    return ParseProbeOutput(*answer);
}

} // namespace engine
