#pragma once
#include "EncoderOptions.h"
#include "Orientation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace encoder {

// What the video filter chain does, in the order it does it: cut the range, deinterlace,
// make the rate constant, stand the picture upright, crop, turn, scale, pad, set the display
// aspect, convert the pixels. Crop, turn and the sizes all apply to the upright picture.
struct VideoChain
{
    std::optional<int64_t> trimStart; // microseconds on the input's timeline
    std::optional<int64_t> trimEnd;
    bool deinterlace = false;
    Rational frameRate; // constant output rate; invalid means keep the timestamps
    // The rate is made constant after the pixels are converted instead of before the crop: a
    // source slower than the output then has each picture scaled once, and its repeats leave
    // the chain as the same picture (which the encoder can tell).
    bool rateLast = false;
    Orientation upright; // what the source's display rotation asks for
    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    int quarterTurnsLeft = 0;
    int width = 0, height = 0; // picture size after scaling, before padding
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    std::string padColor;
    Rational aspect;                       // display aspect ratio, invalid means keep
    std::vector<std::string> pixelFormats; // what the encoder takes; empty means any
    int64_t maxFrames = 0;                 // pictures out at most (counted at the end); 0: all
};

struct AudioChain
{
    std::optional<int64_t> trimStart;
    std::optional<int64_t> trimEnd;
    std::string sampleFormat;
    int sampleRate = 0;
    std::string channelLayout;
};

// Sets the chain's picture geometry as the job asks it of a source picture of decodedWidth x
// decodedHeight shown as `upright` says: the turn that stands it upright, the crop, the quarter
// turns to the left, the size and the bars. The conversion and the check of its output share
// it, so that the check brings the source to the very picture the conversion made. Throws
// EncoderError when the crop leaves nothing.
void ApplyPictureGeometry(VideoChain& chain, const EncoderOptions& options, const Orientation& upright,
                          int decodedWidth, int decodedHeight, int quarterTurnsLeft);

// libavfilter graph descriptions for one input and one output pad named "in" and "out".
std::string VideoFilterDescription(const VideoChain& chain);
std::string AudioFilterDescription(const AudioChain& chain);

// Seconds with microsecond precision, the form filters take for times.
std::string FilterSeconds(int64_t microseconds);

} // namespace encoder
