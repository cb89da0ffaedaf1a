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

} // namespace encoder
