#pragma once
// The folder scan of the batch add: walks a folder (and, when asked, its subfolders depth
// first) and hands every entry that matches the typed extension, folders aside, to a callback.
#include <functional>
#include <string>

namespace sources {

// Called with each found path; return false to stop the scan.
using ScanSink = std::function<bool(const std::string& path)>;

// True when `name` matches the pattern "*." + ext: with ext "*" every name (also one without
// a dot); otherwise Windows wildcard matching ("*" and "?") without regard to ASCII letter
// case, so "avi" matches names ending in ".avi" or ".AVI".
bool MatchesScanPattern(const std::string& name, const std::string& ext);

// Lists `folder` and passes folder + "/" + name of each matching entry that is not a folder
// to `found`, in name order (Linux lists a folder in no stable order). Hidden entries count
// like any other. With `subfolders` set, a matching entry that is a folder is scanned in its
// place (depth first); without it, folders are passed over. What is passed on may still be
// anything but a folder (a pipe, a dangling link): Intake::Check decides whether it is taken.
// An empty `ext` means "*". A missing or unreadable folder yields nothing;
// nothing is reported. A folder is entered once however many paths lead to it: not again
// through a link back up, nor through a second link to it, so its files are found once (under
// the first path, in scan order).
// Pending window events are processed every few tens of milliseconds so the window stays
// live during a long scan.
void ScanFolder(const std::string& folder, bool subfolders, const std::string& ext, const ScanSink& found);

} // namespace sources
