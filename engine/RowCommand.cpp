/*
 * Builds a row's encoder job. The first RowJob probes the source only when UsesSourceShape asks
 * for it, then hands the shape, or null, to the second. The second picks the row's parts folder,
 * builds the job writing to `target`, and records the output's final name in the job.
 */
#include "RowCommand.h"

#include "SourceProbe.h"

namespace engine {

EncoderJob RowJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths, const std::string& target,
                  const std::string& startText, const std::string& durationText)
{
    const std::optional<SourceShape> shape =
        UsesSourceShape(inputs) ? ProbeSource(inputs.ProgramDir, paths.LongSource) : std::nullopt;
    // The shape lives only for this call.
    return RowJob(ffmpeg, inputs, paths, target, startText, durationText, shape ? &*shape : nullptr);
}

EncoderJob RowJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths, const std::string& target,
                  const std::string& startText, const std::string& durationText, const SourceShape* shape)
{
    EncoderCommandInputs rowInputs = inputs;
    // The parts folder beside the output is used only when parts are on and there is no size limit
    // with video. Otherwise the inputs' own PartsFolder stays.
    if (inputs.InParts && !(inputs.MaxSizeBytes > 0 && inputs.VideoEnabled)) rowInputs.PartsFolder = PartsFolderFor(paths.LongOutput);
    EncoderJob job =
        BuildEncoderJob(ffmpeg, rowInputs, paths.LongSource, target, startText, durationText, shape);
    job.Final = paths.LongOutput;
    return job;
}

} // namespace engine
