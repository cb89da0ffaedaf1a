#pragma once
// Where the profiles are and which files in a folder are profiles; the window's format list
// and corvane-batch both list them through here.
#include <string>
#include <vector>

namespace profiles {

// The folder searched for *.pf files, with a trailing "/": the program directory's "profile/".
std::string DefaultProfileFolder();

// Full paths of the profile files in `folder` (which ends in "/"): names ending in ".pf" (any
// letter case), directories left out, sorted by name in byte order so that a remembered index
// means the same entry from one start to the next. A missing folder gives no path.
std::vector<std::string> ProfilePaths(const std::string& folder);

// A profile file's name without its extension ("01-mp4-mpeg4"): the key of its name in a
// language file's [Profiles] section, and a name corvane-batch takes for it.
std::string ProfileStem(const std::string& path);

} // namespace profiles
