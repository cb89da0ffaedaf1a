#pragma once
// "Fit under N MB" as people write it: the size box of the window and corvane-batch's
// --max-size read it the same way. A megabyte is a million bytes, as disks and most services
// count, so a limit in either kind of megabyte holds.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The limit in bytes for "8", "7.5", "8 MB" or "8MB" (any case); 0 for "", "0" and a text
// that says there is none (`noLimitText`, the box's first entry); nothing for anything else,
// and for a limit under 0.01 MB, which no picture fits in.
std::optional<int64_t> ParseSizeLimit(const std::string& text, const std::string& noLimitText = {});

// "8", "7.5": the limit in megabytes, as config.ini keeps it.
std::string MegabytesText(int64_t bytes);
// "8 MB", "7.5 MB": a limit as the size box shows it.
std::string SizeLimitText(int64_t bytes);

} // namespace engine
