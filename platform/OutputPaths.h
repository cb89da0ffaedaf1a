#pragma once
// Names of output files.
#include <string>

namespace platform {

// True when something other than a folder is at `path` (a dangling link counts: writing
// through it would land somewhere unexpected).
bool IsExistingFile(const std::string& path);

// `path` when nothing is there; otherwise the first free name made by appending "(1)" to the
// file name's stem again and again: clip.mp4, clip(1).mp4, clip(1)(1).mp4, ... The stem ends
// at the file name's last "."; a name without one gets "(1)" at its end. A name taken by a
// folder is not free either.
std::string MakeUniqueFileName(const std::string& path);

} // namespace platform
