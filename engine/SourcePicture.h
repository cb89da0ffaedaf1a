#pragma once
// A small picture of a video for the source list: one picture from about a tenth into it, as
// the viewer would see it (turned upright, its shape kept), made by the encoder into a JPEG
// file no larger than a box.
#include "SourceProbe.h"

#include <chrono>
#include <string>

namespace engine {

// The longest the encoder may take over one picture; a file that takes longer gets none.
inline constexpr std::chrono::milliseconds kPictureTimeout{5000};

// Where in the source the picture is taken: a tenth into it, before the end, from the start
// when its length is unknown.
double PictureSecond(const SourceShape& shape);

// Makes the picture at `second` of `sourcePath` (described by `shape`) at `outputPath`, inside
// boxWidth x boxHeight. False when the source has no video or the encoder fails; nothing is
// left at `outputPath` then.
bool MakeSourcePicture(const std::string& programDir, const std::string& sourcePath, const SourceShape& shape,
                       double second, int boxWidth, int boxHeight, const std::string& outputPath,
                       std::chrono::milliseconds timeout = kPictureTimeout);

} // namespace engine
