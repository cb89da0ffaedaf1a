#pragma once
// The command line of corvane-batch, read into one value. Bad usage throws UsageError with one
// line that says what is wrong and what to type instead.
#include "profiles/ProfileSettings.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace batch {

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// What happens to a file whose output name is taken. The window asks; here it is decided
// before the run.
enum class IfExists {
    Skip,
    Overwrite,
    Rename,
    Fail
};

struct BatchOptions
{
    std::string Profile;                               // a name the format list shows, or a .pf file
    std::map<profiles::Setting, std::string> Settings; // the panel's settings the user chose
    std::string OutputFolder = ".";
    IfExists WhenExists = IfExists::Skip;
    bool Recursive = false;
    std::string Extension = "*"; // the folder scan's pattern: "avi", "mp*", "*"
    std::string StartText;       // HH:MM:SS, "" for the start
    std::string DurationText;    // HH:MM:SS, "" for up to the end
    int Jobs = 1;                // 0: as many as there are processors
    // Continue a file's conversion from the parts an earlier run left (its journal), or start it
    // afresh; Split encodes that many parts of each file at once.
    bool Resume = true;
    int Split = 1;
    int64_t MaxSizeBytes = 0; // --max-size: every output at most this large; 0: no limit
    bool DryRun = false, Json = false, Quiet = false;
    bool ListProfiles = false, Help = false, Version = false;
    std::vector<std::string> Inputs; // files and folders, as given
};

// `args` without the program's name.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args);

// The text of --help.
std::string BatchUsage();

} // namespace batch
