#include "RowCommand.h"

namespace engine {

std::string RowCommandLine(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths,
                           const std::string& startText, const std::string& durationText)
{
    return BuildEncoderCommand(ffmpeg, inputs, paths.ShortSource, EncoderTargetFor(paths), startText, durationText);
}

} // namespace engine
