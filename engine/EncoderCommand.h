#pragma once
// The encoder's job for one file: the settings panel, the selected profile and the row's times
// go into the option model, which gives the arguments; the encoder's full path goes in front.
#include "EncoderJob.h"
#include "SettingsBoxes.h"
#include "SourceProbe.h"
#include "TFFMpeg.h"

#include <cstdint>
#include <string>

namespace engine {

struct EncoderCommandInputs
{
    SettingsBoxes Boxes;
    std::string CurrentFormat;    // the profile's container format
    std::string CurrentExtension; // the profile's output extension, without its dot
    bool VideoEnabled = true;     // false for an audio-only profile
    // The profile's frame size is a limit, not a screen to fill (TVideoProfile::FrameIsLimit):
    // with the aspect "auto" a smaller picture keeps its size and none gets bars.
    bool FrameIsLimit = false;
    std::string ProgramDir;       // where roza9d.exe is
    // The threads the encoder is to use for decoding and for encoding ("-threads N"); 0 leaves
    // the option out and the encoder picks its own.
    int Threads = 0;
    // The file is converted in parts in `PartsFolder` (encoder -parts), so that a conversion cut
    // short continues from its last finished part when the same row runs again; "" converts in
    // one piece. `PartWorkers` parts are encoded at once; `RestartParts` throws away the parts
    // an earlier run left instead of continuing from them.
    std::string PartsFolder;
    // For a run: each row's file is converted in parts, in the folder PartsFolderFor its output.
    bool InParts = false;
    int PartWorkers = 1;
    bool RestartParts = false;
    // The output must come out at most this many bytes (encoder -max_size); 0: no limit. Only
    // for a profile with video. Such a file is converted in one piece, in passes.
    int64_t MaxSizeBytes = 0;
};

// The encoder asks the kernel to stop it when the process that started it dies. This process
// names itself in the environment that its encoders inherit, so an encoder that starts after
// its converter already died stops too. Call once at start-up, before any other thread runs
// (the environment is not safe to change while threads read it).
inline constexpr const char* kEncoderParentVariable = "ROZA9D_PARENT_PID";
void AnnounceEncoderParent();

// Fills `ffmpeg` for one file and returns the encoder's job: its arguments carry `sourcePath`
// and `outputPath` as exact bytes, whatever they hold (an empty source passes through: no input
// option, and the encoder fails on its own). Nothing is written anywhere: RealMedia and Matroska
// sources are opened by the encoder itself, a user's .avs script is the input as it is, and a
// picture turned for a portrait screen is turned by the encoder's -turnleft.
//
// `shape`, when given, is what a probe learnt about the source; with the aspect "auto" the
// picture then keeps its shape: scaled to fit the frame size with black bars around it
// (-s for the image, -padtop/-padbottom/-padleft/-padright for the bars, -aspect for the
// frame's shape), or, with the frame size "auto", the source's own display shape as -aspect.
// Where the frame is a limit (`FrameIsLimit`) the picture is never enlarged and gets no bars:
// -s is its own size or the largest that fits inside the frame.
// Without it, and for a fixed aspect, the aspect follows the frame size alone.
EncoderJob BuildEncoderJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const std::string& sourcePath,
                           const std::string& outputPath, const std::string& startText,
                           const std::string& durationText, const SourceShape* shape = nullptr);
// The same job's command line, as shown (EncoderJob::CommandLine).
std::string BuildEncoderCommand(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const std::string& sourcePath,
                                const std::string& outputPath, const std::string& startText,
                                const std::string& durationText, const SourceShape* shape = nullptr);

// Whether a command for these settings uses the source's shape: the aspect "auto" on a profile
// with video. The run probes the source only then.
bool UsesSourceShape(const EncoderCommandInputs& inputs);

} // namespace engine
