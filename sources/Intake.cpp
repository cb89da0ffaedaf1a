#include "Intake.h"

#include "platform/AppPaths.h"
#include "platform/TextSplit.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sources::Intake {

const std::vector<std::string>& SupportedExtensions()
{
    // The first 44 are the types Corvane has always listed; the rest are what the encoder's
    // libavformat reads as well (flv, matroska/webm, mpegts, ogg, flac, mov, mxf, wtv, avi, amr
    // demuxers), so a user's downloads, recordings and lossless audio are not turned away.
    static const std::vector<std::string> extensions = {
        "3gp", "3g2",  "avi",  "dv",   "dif",  "mov", "qt",  "swf",  "mp2",  "mp3", "ogg",  "aac",  "m4a",
        "nut", "ac3",  "h261", "h264", "m4v",  "yuv", "mp4", "mts",  "rm",   "ra",  "ram",  "rmvb", "wma",
        "wmv", "asf",  "mpg",  "mpeg", "mpa",  "vob", "dat", "ape",  "cue",  "mkv", "wav",  "aiff", "au",
        "cda", "avs",  "psp",  "smk",  "nsv",  "flv", "f4v", "webm", "mka",  "ts",  "m2ts", "m2t",  "ogv",
        "oga", "opus", "flac", "m4b",  "3gpp", "mxf", "wtv", "divx", "xvid", "amr"};
    return extensions;
}

std::string SupportedPatterns()
{
    std::string patterns;
    for (const std::string& e : SupportedExtensions()) patterns += (patterns.empty() ? "*." : ";*.") + e;
    return patterns;
}

bool IsSupportedExtension(const std::string& path)
{
    const std::string ext = platform::ExtensionOf(path);
    if (ext.size() < 2) return false; // no extension, or a name ending in "."
    const std::string wanted = platform::AsciiLower(ext.substr(1));
    const auto& known = SupportedExtensions();
    return std::find(known.begin(), known.end(), wanted) != known.end();
}

Verdict Check(const std::string& path, bool listed)
{
    if (listed) return Verdict::Listed;
    // One look at the file system tells a folder, a file and nothing at all apart.
    struct stat st
    {
    };
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    // A folder is named as one even when its name ends in ".avi": that is what the user needs
    // to hear to find its files.
    if (exists && S_ISDIR(st.st_mode)) return Verdict::Folder;
    if (!IsSupportedExtension(path)) return Verdict::NotSupported;
    // A pipe or a device would stall the encoder, so only a regular file counts as readable.
    // The effective rights decide, as they do for the encoder that opens it.
    if (!exists || !S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return Verdict::Unreadable;
    return Verdict::Taken;
}

const char* Reason(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Taken: return "";
    case Verdict::NotSupported: return "it is not a type of file Corvane reads";
    case Verdict::Folder: return "it is a folder";
    case Verdict::Unreadable: return "it cannot be read (it is gone, or you may not read it)";
    case Verdict::Listed: return "it is in the list already";
    }
    return "";
}

} // namespace sources::Intake
