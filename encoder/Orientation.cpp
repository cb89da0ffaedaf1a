/*
 * Turns a stream's stored orientation into the filters that stand its pictures upright.
 * OrientationOf prefers the display matrix and falls back to the rotate tag, which is made into a
 * matrix, so both paths go through OrientationFromMatrix. That function maps a quarter turn to a
 * transpose direction or flips, and Filters writes these as one comma-joined chain, transpose
 * first.
 */
#include "Orientation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace encoder {

std::string Orientation::Filters() const
{
    std::string filters;
    auto append = [&filters](const std::string& f) { filters += (filters.empty() ? "" : ",") + f; };
    if (!transpose.empty()) append("transpose=dir=" + transpose);
    if (hflip) append("hflip");
    if (vflip) append("vflip");
    return filters;
}

Orientation OrientationFromMatrix(const int32_t m[9])
{
    Orientation o;
    double ccw = av_display_rotation_get(m);
    if (std::isnan(ccw)) return o; // a degenerate matrix says nothing usable
    // Degrees clockwise in [0, 360), a hair below 360 counting as 0.
    double theta = -std::round(ccw);
    // Wraps negative angles into [0, 360): a 90 degree counter-clockwise matrix gives theta -90,
    // floor(-0.2475) is -1, so theta becomes 270.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    // The matrix's second column tells a turn from a turn with a mirror image: both give the
    // same angle.
    if (std::fabs(theta - 90) < 1.0) {
        // At 90 degrees, the sign of m[3] tells a plain clockwise turn from a turn combined with a
        // mirror.
        o.transpose = m[3] > 0 ? "cclock_flip" : "clock";
        o.degrees = 90;
    } else if (std::fabs(theta - 180) < 1.0) {
        o.hflip = m[0] < 0;
        o.vflip = m[4] < 0;
        o.degrees = 180;
    } else if (std::fabs(theta - 270) < 1.0) {
        o.transpose = m[3] < 0 ? "clock_flip" : "cclock";
        o.degrees = 270;
    } else if (std::fabs(theta) < 1.0) {
        // With no turn, a negative m[4] means the picture is stored upside down, so only a
        // vertical flip is needed.
        o.vflip = m[4] < 0;
    }
    return o;
}

Orientation OrientationFromRotateTag(const std::string& degrees)
{
    char* end = nullptr;
    double clockwise = std::strtod(degrees.c_str(), &end);
    // Empty text, text with no leading number, or an infinite or NaN value gives the default,
    // upright Orientation.
    if (degrees.empty() || end == degrees.c_str() || !std::isfinite(clockwise)) return {};
    int32_t m[9];
    av_display_rotation_set(m, clockwise); // which takes degrees clockwise, unlike ..._get
    return OrientationFromMatrix(m);
}

Orientation OrientationOf(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Side data shorter than nine 32-bit numbers is ignored; copying it into a local array avoids
    // reading it unaligned.
    if (data && size >= 9 * sizeof(int32_t)) {
        int32_t m[9];
        std::memcpy(m, data, sizeof m);
        return OrientationFromMatrix(m);
    }
    if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0))
        return OrientationFromRotateTag(tag->value);
    return {};
}

} // namespace encoder
