#pragma once
#include "Libav.h"

#include <cstdint>
#include <string>

namespace encoder {

// Decodes the pictures of one video stream of an open file at chosen moments, for a look at a
// few pictures rather than a conversion: each look seeks to the key picture before the moment
// and decodes from there, so the cost is a few groups of pictures, not the file.
class PictureSampler
{
public:
    // Throws EncoderError (ExitInput) when the stream has no decoder that opens.
    PictureSampler(AVFormatContext* file, int stream, int threads);

    struct Around
    {
        FramePtr before; // the last picture that starts at or before the moment, if any
        FramePtr after;  // the first picture that starts after it, if any
        int64_t beforeTime = 0, afterTime = 0; // their start, microseconds on the stream's timeline
    };
    // The pictures either side of `time` (microseconds on the stream's timeline). A file that
    // cannot seek is read on from where the last look ended, which serves moments asked for in
    // order.
    Around At(int64_t time);

private:
    int64_t TimeOf(const AVFrame* frame) const;

    AVFormatContext* m_file;
    int m_stream;
    CodecContextPtr m_decoder;
};

// A picture in 8-bit grey, made by the filter graph `filters` (a libavfilter description that
// ends in the grey pixel format) from `picture`. Throws EncoderError when the graph fails.
FramePtr FilteredGrey(const AVFrame* picture, const std::string& filters);

// The structural similarity of the grey pictures `a` and `b` (of the same size) within the
// rectangle at x, y of width w and height h: 8x8 windows, 4 apart, averaged. 1 is the same picture.
double GreySsim(const AVFrame* a, const AVFrame* b, int x, int y, int w, int h);

} // namespace encoder
