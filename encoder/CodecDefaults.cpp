#include "CodecDefaults.h"

#include "EncoderError.h"
#include "Libav.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

namespace encoder {
namespace {

struct Default
{
    const char* encoder;
    const char* option;
    const char* value;
};

// Speeds chosen so that a phone's 1080p clip converts in about its own length on two cores.
constexpr Default kDefaults[] = {
    {"libx265", "preset", "faster"}, {"libx265", "x265-params", "log-level=error"},
    {"libsvtav1", "preset", "10"},   {"libvpx-vp9", "deadline", "good"},
    {"libvpx-vp9", "cpu-used", "5"}, {"libvpx-vp9", "row-mt", "1"},
};

// x265's b-frame delay: 2 with a pyramid of b-frames (its default), 1 without, 0 with none.
constexpr int64_t kX265LongestFrameDelay = 2;

} // namespace

void ApplyCodecDefaults(AVCodecContext* enc, const AVOutputFormat* output)
{
    const std::string name = enc->codec->name;
    for (const Default& d : kDefaults) {
        if (name != d.encoder) continue;
        const int err = av_opt_set(enc, d.option, d.value, AV_OPT_SEARCH_CHILDREN);
        if (err < 0)
            throw EncoderError("the " + name + " encoder cannot take " + d.option + "=" + d.value + ": "
                                   + AvErrorText(err),
                               ExitBadOptions);
    }
    if (enc->codec->id == AV_CODEC_ID_HEVC && enc->codec_tag == 0 && output
        && (std::strcmp(output->name, "mp4") == 0 || std::strcmp(output->name, "mov") == 0
            || std::strcmp(output->name, "ipod") == 0))
        enc->codec_tag = MKTAG('h', 'v', 'c', '1');
}

void RepairEncoderPacketTimes(const AVCodecContext* encoder, int64_t picturesSent, AVPacket* packet)
{
    // Packets come out this early only at the end of a stream that short: x265's look-ahead
    // holds more pictures than that before it gives out the first.
    if (picturesSent > kX265LongestFrameDelay || std::strcmp(encoder->codec->name, "libx265") != 0) return;
    packet->dts = packet->pts;
}

} // namespace encoder
