#pragma once
// The private temporary folder of this process: mode 0700, blank-free, removed at exit.
// It holds the wrapper script and the short-path aliases. A process that is killed can't
// remove its folder; the next one to make its own removes the folders of such dead processes
// (the lock file beside each folder, "<folder>.lock", stays locked while its process lives).
#include <string>

namespace platform {

// The folder with a trailing "/"; created at the first call. Throws std::runtime_error
// naming the system's reason when it can't be created.
const std::string& TempFolder();
// Removes the folder and what is in it (called at exit; safe to call twice).
void RemoveTempFolder();

// Writes `data` to `path` through a new file renamed over the old one, so an existing link
// at `path` is replaced, never followed. Throws std::runtime_error with the system's message.
void WriteFileReplacing(const std::string& path, const std::string& data);

} // namespace platform
