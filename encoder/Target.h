#pragma once
#include "EncoderOptions.h"

namespace encoder {

// -target vcd|svcd|dvd: fills in the container, codecs, sizes, rates and buffer settings that
// the disc standard requires, wherever the command line did not give a value of its own.
// Without a pal-/ntsc-/film- prefix the input's frame rate picks the norm (25 or 50: PAL).
void ApplyTarget(EncoderOptions& options, double inputFrameRate);

} // namespace encoder
