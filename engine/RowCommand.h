#pragma once
// The encoder's command line for one file of a run, from its paths and times: the file it
// writes is the working name beside the output, never the output's final name. For the aspect
// "auto" the source is probed first (engine/SourceProbe), so the picture keeps its shape; a
// failed probe leaves the command as the frame size alone makes it. The run starts exactly
// this; a dry run prints it.
#include "EncoderCommand.h"
#include "RowPaths.h"

#include <string>

namespace engine {

std::string RowCommandLine(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths,
                           const std::string& startText, const std::string& durationText);
// The same with the probe's answer already at hand (null: none, or the probe failed).
std::string RowCommandLine(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const RowPaths& paths,
                           const std::string& startText, const std::string& durationText, const SourceShape* shape);

} // namespace engine
