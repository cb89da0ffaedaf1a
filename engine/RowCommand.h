#pragma once
// The encoder's job for one file of a run, from its paths and times: the file it writes is the
// working name `target` beside the output, never the output's final name. For the aspect "auto"
// the source is probed first (engine/SourceProbe), so the picture keeps its shape; a failed
// probe leaves the job as the frame size alone makes it. The run starts exactly this job; a dry
// run prints its command line.
#include "EncoderCommand.h"
#include "RowPaths.h"

#include <string>

namespace engine {

EncoderJob RowJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths, const std::string& target,
                  const std::string& startText, const std::string& durationText);
// The same with the probe's answer already at hand (null: none, or the probe failed).
EncoderJob RowJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths, const std::string& target,
                  const std::string& startText, const std::string& durationText, const SourceShape* shape);

} // namespace engine
