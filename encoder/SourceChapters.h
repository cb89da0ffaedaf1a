#pragma once
// The source's chapters in the output: moved onto the output's timeline and cut to the range
// that is converted, so a player's chapter list points where the pictures are.
extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <optional>

namespace encoder {

// Adds to `output` (before its header is written) every chapter of `input` that overlaps the
// range: [rangeStart, rangeStart + rangeLength) in microseconds of the input's timeline, where
// the output's time 0 is rangeStart; no length means to the end. Chapters keep their titles and
// other tags. A container that has no chapters ignores them.
void CopyChapters(const AVFormatContext* input, AVFormatContext* output, int64_t rangeStart,
                  std::optional<int64_t> rangeLength);

} // namespace encoder
