#pragma once
// One picture of a source as a conversion with the current profile and settings would make it:
// the same job a run starts for the row (turned, cropped, scaled, with any bars), cut down to
// one picture at a chosen moment, written as a JPEG. The window's preview shows it beside the
// source's own picture.
#include "EncoderCommand.h"
#include "EncoderJob.h"
#include "SourceProbe.h"

#include <string>

namespace engine {

class TFFMpeg;

// The job for the picture at `second` of `source`, written to `jpeg`. `shape` is the source
// as the probe told it (null: unknown), as for the run's own job. The picture keeps the stored
// size of the output's frame; the shape it is shown at is AspectOf(job).
EncoderJob PreviewJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const std::string& source, double second,
                      const SourceShape* shape, const std::string& jpeg);

// The display shape the output's frame is shown at (the job's "-aspect W:H"), as width over
// height; 0 when the job names none (square pixels).
double AspectOf(const EncoderJob& job);

} // namespace engine
