#pragma once
// Names of output files.
#include "AppPaths.h"

#include <cstddef>
#include <string>

namespace platform {

// True when something other than a folder is at `path` (a dangling link counts: writing
// through it would land somewhere unexpected).
bool IsExistingFile(const std::string& path);

// `path` with `suffix` between the file name's stem and its extension (from the name's last
// "."; a name without one gets `suffix` at its end). When the name would be longer than
// `longestName` bytes, the stem loses bytes from its end, whole UTF-8 characters at a time, so
// a long name still makes a name the file system takes.
std::string WithSuffixBeforeExtension(const std::string& path, const std::string& suffix,
                                      std::size_t longestName = kFileNameMax);

// `path` when nothing is there; otherwise the first free name made by appending "(1)" to the
// file name's stem again and again: clip.mp4, clip(1).mp4, clip(1)(1).mp4, ... The stem ends
// at the file name's last "."; a name without one gets "(1)" at its end. A name near the file
// system's limit has its stem shortened (WithSuffixBeforeExtension) to make room for the
// numbers. A name taken by a folder is not free either.
std::string MakeUniqueFileName(const std::string& path);

} // namespace platform
