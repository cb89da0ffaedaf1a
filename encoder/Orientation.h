#pragma once
#include <cstdint>
#include <string>

struct AVStream;

namespace encoder {

// How a stored picture is turned to stand as it should be shown. Phones store the sensor's
// picture as it was taken and say in a display matrix (or, in older files, a "rotate" tag)
// how a player must turn it; a conversion turns the pictures themselves, so that the output
// stands upright in any player and needs no such instruction.
struct Orientation
{
    // A transpose filter direction ("clock", "cclock", "clock_flip", "cclock_flip"), or empty.
    std::string transpose;
    bool hflip = false;
    bool vflip = false;
    int degrees = 0; // the quarter turn clockwise a player gives the picture: 0, 90, 180 or 270

    bool upright() const { return transpose.empty() && !hflip && !vflip; }
    bool swapsSides() const { return !transpose.empty(); }
    // The filters that stand the picture upright, comma-separated; empty when it already is.
    std::string Filters() const;
};

// From a display matrix (nine 16.16 / 2.30 fixed-point numbers, as libavutil keeps them).
// A turn by other than a quarter is left alone: it would need a rotated, padded picture.
Orientation OrientationFromMatrix(const int32_t matrix[9]);
// From an old "rotate" tag: degrees clockwise, as text.
Orientation OrientationFromRotateTag(const std::string& degrees);
// The stream's display matrix when it has one, else its "rotate" tag.
Orientation OrientationOf(const AVStream* stream);

} // namespace encoder
