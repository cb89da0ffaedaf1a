#pragma once
#include "EncoderOptions.h"

namespace encoder {

class RunControl;

// One conversion from the input to the output, modelled on the decode - filter - encode - mux
// loop of FFmpeg's examples, with each stream's stages on their own threads. Prints the
// progress markers, and returns the exit status (0, or 255 when a signal stopped it).
// Throws EncoderError for every failure, after removing the unfinished output.
class Transcoder
{
public:
    explicit Transcoder(EncoderOptions options) : m_options(std::move(options)) {}
    int Run(RunControl& control);

    // For a process that ends right after Run(): a stopped run leaves its codecs unfreed so
    // that closing them cannot delay the end (an encoder waits for its own threads).
    void SetExitAfterRun(bool exitAfterRun) { m_exitAfterRun = exitAfterRun; }

private:
    EncoderOptions m_options;
    bool m_exitAfterRun = false;
};

} // namespace encoder
