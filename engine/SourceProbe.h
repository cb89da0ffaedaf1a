#pragma once
// What the converter learns about a source before it builds the command line: the encoder
// describes the file (roza9d.exe -probe FILE prints key=value lines) and this reads the
// answer. Used for the aspect choice "auto", which keeps the picture's shape.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct SourceShape
{
    bool HasVideo = false;
    bool HasAudio = false;
    int Width = 0, Height = 0;               // as stored
    int Rotation = 0;                        // degrees clockwise for display: 0, 90, 180, 270
    int DisplayWidth = 0, DisplayHeight = 0; // upright, after the pixel shape and the rotation
    std::string SampleAspect;                // "N:D"
    double DurationSeconds = -1;             // -1 when unknown
};

// Reads the encoder's description. nullopt when it lacks a field that the shape needs
// (has_video, and for video the display size) or holds one that is not a number.
std::optional<SourceShape> ParseProbeOutput(const std::string& text);

// The longest a probe may take. A probe of a local file takes a few tenths of a second,
// mostly the encoder's start-up; anything much longer means a file that the encoder is better
// left to deal with on its own. The run probes on a thread of its own, so the window never
// waits for it; a file's encoder starts once its answer is back.
inline constexpr std::chrono::milliseconds kProbeTimeout{3000};

// Runs the encoder in `programDir` on `sourcePath` and reads its description. nullopt when
// the encoder cannot be started, fails, does not answer within `timeout` (it is killed) or
// answers with something unreadable; the caller then goes on without the shape.
std::optional<SourceShape> ProbeSource(const std::string& programDir, const std::string& sourcePath,
                                       std::chrono::milliseconds timeout = kProbeTimeout);

} // namespace engine
