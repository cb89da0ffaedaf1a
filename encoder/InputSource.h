#pragma once
#include "EncoderOptions.h"
#include "Libav.h"

#include <string>
#include <vector>

namespace encoder {

// The opened input: a media file, or the file that a wrapper script names (with the script's
// turns). Opening reads enough of the file to know its streams and duration.
class InputSource
{
public:
    // interrupt, when given, lets a stop end the opening and any later read at once.
    explicit InputSource(const EncoderOptions& options, const AVIOInterruptCB* interrupt = nullptr);

    AVFormatContext* context() const { return m_context.get(); }
    const std::string& path() const { return m_path; } // the media file actually read
    int quarterTurnsLeft() const { return m_quarterTurnsLeft; }
    int64_t startTime() const;     // microseconds; 0 when unknown
    int64_t duration() const;      // microseconds; AV_NOPTS_VALUE when unknown
    double videoFrameRate() const; // of the best video stream, 0 when none

    // The input streams to convert: the -map choices, or the best video and the best audio
    // stream that the options and the output format leave in. Throws when nothing is left.
    std::vector<int> SelectStreams(const EncoderOptions& options, const AVOutputFormat* output) const;

    std::vector<std::string> Describe() const;

private:
    void MeasureImplausibleFrameRate();

    std::string m_path;
    int m_quarterTurnsLeft = 0;
    InputFormatPtr m_context;
};

} // namespace encoder
