#include "RowCommand.h"

#include "SourceProbe.h"

namespace engine {

std::string RowCommandLine(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths,
                           const std::string& startText, const std::string& durationText)
{
    const std::optional<SourceShape> shape =
        UsesSourceShape(inputs) ? ProbeSource(inputs.ProgramDir, paths.ShortSource) : std::nullopt;
    return RowCommandLine(ffmpeg, inputs, paths, startText, durationText, shape ? &*shape : nullptr);
}

std::string RowCommandLine(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths,
                           const std::string& startText, const std::string& durationText, const SourceShape* shape)
{
    return BuildEncoderCommand(ffmpeg, inputs, paths.ShortSource, EncoderTargetFor(paths), startText, durationText,
                               shape);
}

} // namespace engine
