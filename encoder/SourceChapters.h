#pragma once
// The source's chapters in the output: moved onto the output's timeline and cut to the range
// that is converted, so a player's chapter list points where the pictures are.
extern "C" {
#include <libavformat/avformat.h>
}

#include "EncoderOptions.h"

namespace encoder {

// Adds to `output` (before its header is written) every chapter of `input` that overlaps the
// range the options convert, on the output's timeline (OutputTimeOf; the input's timeline
// begins at inputStart). Chapters keep their titles and other tags. A container that has no
// chapters ignores them.
void CopyChapters(const AVFormatContext* input, AVFormatContext* output, int64_t inputStart,
                  const EncoderOptions& options);

} // namespace encoder
