#pragma once
#include "EncoderOptions.h"

namespace encoder {

class RunControl;

// One conversion from the input to the output, modelled on the decode - filter - encode - mux
// loop of FFmpeg's examples, with each stream's stages on their own threads. Prints the
// progress markers, and returns the exit status (0, or 255 when a signal stopped it).
// Throws EncoderError for every failure, after removing the unfinished output.
class Transcoder {
public:
  explicit Transcoder(EncoderOptions options) : m_options(std::move(options)) {}
  int Run(RunControl& control);

private:
  EncoderOptions m_options;
};

} // namespace encoder
