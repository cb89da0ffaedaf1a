#pragma once
#include "EncoderOptions.h"

#include <string>
#include <utility>
#include <vector>

namespace encoder {

// What `roza9d.exe -probe FILE` reports about a source, as ordered key=value pairs. The
// converter reads it to learn the picture's shape before it builds a command line; the
// streams described are those a conversion would take.
//
// Keys: format, duration (seconds, "" when unknown), has_video, video_codec, width, height,
// sample_aspect_ratio (N:D, 1:1 when the file does not say), rotation (degrees clockwise that
// the stored picture is turned for display: 0, 90, 180 or 270), display_width and
// display_height (the upright picture as a player shows it, after the pixel shape and the
// rotation), frame_rate, has_audio, audio_codec, sample_rate, channels. The video and audio
// keys after has_video/has_audio appear only when that stream exists.
using ProbeFields = std::vector<std::pair<std::string, std::string>>;

// Opens the source as a conversion would (wrapper scripts included) and describes it. Throws
// EncoderError with the same message and status as a conversion of the file would.
ProbeFields ProbeSource(const std::string& path);

// The size a player shows: the width stretched by the sample aspect ratio, then width and
// height swapped for a quarter turn. An invalid ratio counts as square pixels.
std::pair<int, int> DisplaySize(int width, int height, Rational sampleAspect, int rotationDegrees);

// Degrees clockwise, 0/90/180/270, from a display matrix's counterclockwise angle or a
// rotate tag (clockwise); the nearest quarter turn.
int QuarterTurnDegrees(double clockwiseDegrees);

// The lines printed for the fields, "key=value\n" each.
std::string ProbeText(const ProbeFields& fields);

} // namespace encoder
