#pragma once
// The source's tags for the output: all of them, plus where and when it was filmed under the
// names that every muxer knows. Phones write these under their own names (an iPhone's
// location only as com.apple.quicktime.location.ISO6709), which MP4's location box, AVI's
// creation date and the like never read.
extern "C" {
#include <libavutil/dict.h>
}

namespace encoder {

// Copies `source` into `*output` and adds "location" and "date" where the source has them only
// under a phone's names. Never replaces a tag the source has under the common name.
void CopySourceTags(const AVDictionary* source, AVDictionary** output);

} // namespace encoder
