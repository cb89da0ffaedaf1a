#pragma once
// The command line of the encoder for one file: the settings panel, the selected profile and
// the row's times go into the option model, sources the encoder can't read directly get an
// AviSynth wrapper, and the encoder's full path goes in front.
#include "SettingsBoxes.h"
#include "SourceProbe.h"
#include "TFFMpeg.h"

#include <string>

namespace engine {

struct EncoderCommandInputs
{
    SettingsBoxes Boxes;
    std::string CurrentFormat;    // the profile's container format
    std::string CurrentExtension; // the profile's output extension, without its dot
    bool VideoEnabled = true;     // false for an audio-only profile
    std::string ProgramDir;       // where roza9d.exe is
    std::string TempFolder;       // where the wrapper goes; "" means platform::TempFolder()
    // The threads the encoder is to use for decoding and for encoding ("-threads N"); 0 leaves
    // the option out and the encoder picks its own.
    int Threads = 0;
};

// The wrapper's file name inside the temporary folder.
inline constexpr const char* kWrapperName = "d9a.avs";

// The encoder asks the kernel to stop it when the process that started it dies. This process
// names itself in the environment that its encoders inherit, so an encoder that starts after
// its converter already died stops too. Call once at start-up, before any other thread runs
// (the environment is not safe to change while threads read it).
inline constexpr const char* kEncoderParentVariable = "ROZA9D_PARENT_PID";
void AnnounceEncoderParent();

// Fills `ffmpeg` for one file and returns the encoder's command line. `sourcePath` and
// `outputPath` are the blank-free short forms (an empty source passes through: no input
// option, and the encoder fails on its own). Writes the wrapper "d9a.avs" into the temporary
// folder when the source is RealMedia or Matroska or the frame size needs the picture turned;
// a user's own .avs is wrapped by Import, never written. Throws std::runtime_error with the
// system's message when the wrapper can't be written, and when a path holds a character that
// the unquoted command line can't carry.
//
// `shape`, when given, is what a probe learnt about the source; with the aspect "auto" the
// picture then keeps its shape: scaled to fit the frame size with black bars around it
// (-s for the image, -padtop/-padbottom/-padleft/-padright for the bars, -aspect for the
// frame's shape), or, with the frame size "auto", the source's own display shape as -aspect.
// Without it, and for a fixed aspect, the aspect follows the frame size alone.
std::string BuildEncoderCommand(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const std::string& sourcePath,
                                const std::string& outputPath, const std::string& startText,
                                const std::string& durationText, const SourceShape* shape = nullptr);

// Whether a command for these settings uses the source's shape: the aspect "auto" on a profile
// with video. The run probes the source only then.
bool UsesSourceShape(const EncoderCommandInputs& inputs);

} // namespace engine
