#pragma once
// -max_size: a conversion whose output must stay under a number of bytes (a mail attachment,
// a messenger's limit). The video's bitrate is worked out from the limit, the range's length
// and the sound's share; codecs that keep statistics between passes get a first pass that
// learns the picture's needs. An output that still comes out over the limit is made again at a
// lower rate, one that falls far short of it at a higher one; an output over the limit is never
// left behind. A limit that no sensible picture fits (too small for the length) fails before
// anything is encoded, saying what would fit.
#include "EncoderOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace encoder {

class RunControl;

// What the limit leaves for the video, worked out before encoding.
struct SizeBudget
{
    double lengthSeconds = 0;   // of the range converted
    int64_t audioBitrate = 0;   // bits per second the sound is counted at (0: no sound)
    double otherBytes = 0;      // the sound and the container's own, which the video can't have
    int64_t videoBitrate = 0;   // bits per second the video gets
    int64_t leastVideoBitrate = 0; // the least that still makes a picture worth keeping
    int64_t leastBytes = 0;     // the smallest limit that gives the video that much
};

// The share of the limit aimed at: the middle of the window between the limit and 3 % under it.
inline constexpr double kSizeAim = 0.985;
// An output at least this share of the limit is close enough.
inline constexpr double kSizeFloor = 0.97;

// The budget for `limitBytes` over `lengthSeconds`, with the sound at `audioBitrate` and
// pictures of `pixelsPerSecond` (width x height x frame rate) from the encoder `videoCodec`.
SizeBudget PlanSize(int64_t limitBytes, double lengthSeconds, int64_t audioBitrate, double pixelsPerSecond,
                    const std::string& videoCodec);

// The video bitrate for the next attempt after one at `videoBitrate` came out `outputBytes`,
// `videoBytes` of them the video's: the rest (sound, the container's own) stays as it came,
// and the video's bytes are scaled to what the aim leaves them.
int64_t CorrectedVideoBitrate(int64_t limitBytes, int64_t videoBitrate, int64_t outputBytes, int64_t videoBytes);

// Whether the encoder keeps statistics from a first pass that a second can use.
bool HasTwoPasses(const std::string& videoCodec);

// The conversion of `options` (maxSizeBytes set) under its limit; returns the exit status as
// Transcoder::Run does, throws EncoderError for a failure.
int RunWithinSize(EncoderOptions options, RunControl& control);

} // namespace encoder
