#pragma once
#include "EncoderOptions.h"

#include <cstdint>
#include <string>

namespace encoder {

class RunControl;

// One conversion from the input to the output, modelled on the decode - filter - encode - mux
// loop of FFmpeg's examples, with each stream's stages on their own threads. Prints the
// progress markers, and returns the exit status (0; 255 when a signal stopped it; ExitShort
// when the output is far shorter than the input claims to be). Throws EncoderError for every
// failure, after removing the unfinished output, except where converted work is worth keeping
// (the input breaks off with damage, pictures went missing): then the output is finished in
// place first. A stop that the stages do not obey in time ends the process from inside Run().
class Transcoder
{
public:
    explicit Transcoder(EncoderOptions options) : m_options(std::move(options)) {}
    int Run(RunControl& control);

    // For a process that ends right after Run(): the codecs are left unfreed so that closing
    // them cannot delay the end (an encoder waits for its own threads), and a stop that the
    // stages do not obey in time ends the process from inside Run().
    void SetExitAfterRun(bool exitAfterRun) { m_exitAfterRun = exitAfterRun; }
    // The time the last progress marker of Run() showed, for a pass that follows.
    int64_t LastShownProgress() const { return m_lastShown; }
    // The bytes the video's encoder gave, once Run() is over.
    int64_t VideoBytes() const { return m_videoBytes; }
    // Whether the output's length is the source's (no jumps in its timeline were closed).
    bool LengthKnown() const { return m_lengthKnown; }

private:
    EncoderOptions m_options;
    bool m_exitAfterRun = false;
    int64_t m_lastShown = 0;
    int64_t m_videoBytes = 0;
    bool m_lengthKnown = true;
};

// The length the input claims for the chosen range, or AV_NOPTS_VALUE when it claims none or
// a picture count limits the output.
// Some headers give the time of the end rather than the length (an FLV that starts at 4150 s
// and says 4151 s); counted from the input's start, either reads as a length.
int64_t ClaimedLength(int64_t inputDuration, int64_t inputStart, const EncoderOptions& options);

// The warning line for an output far shorter than the length the input claims for the chosen
// range (less than half of it, where at least 2 s are claimed), or "" when it is not.
std::string ShortOutputWarning(int64_t inputDuration, int64_t inputStart, const EncoderOptions& options,
                               int64_t outputLength, const std::string& path);

} // namespace encoder
