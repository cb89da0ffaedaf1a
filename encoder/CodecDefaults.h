#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoder {

// Our own defaults for encoders whose library defaults suit an archive more than a converter:
// libx265, libsvtav1 and libvpx-vp9 would take many times the length of a clip at their
// default speed, and libx265 would fill standard error with its own report. The settings are
// made before the command line's own (-g, -bf, ...), which therefore still win. HEVC in the
// MP4 family gets the sample entry "hvc1" that Apple's players require, unless -vtag names one.
// Throws EncoderError when the library refuses one of them (an encoder built without it).
void ApplyCodecDefaults(AVCodecContext* encoder, const AVOutputFormat* output);

// libx265 (3.5) dates the decoding of its first pictures back by the time its b-frame delay
// spans (two pictures at most), which it measures when the picture after that span arrives. A
// stream of no more than two pictures never brings that picture, and x265 subtracts a span it
// never set: the packets' decoding times are whatever its memory held, so the same clip converts
// or is refused by the muxer ("pts < dts") by chance. With so few pictures nothing is reordered
// (x265 never ends a stream on a B-picture), so each is decoded at its own time, which this
// sets. `picturesSent` is the number of pictures given to the encoder so far.
void RepairEncoderPacketTimes(const AVCodecContext* encoder, int64_t picturesSent, AVPacket* packet);

} // namespace encoder
