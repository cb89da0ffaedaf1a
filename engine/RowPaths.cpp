#include "RowPaths.h"

#include "platform/AppPaths.h"
#include "platform/WorkingFile.h"
#include "platform/TempFolder.h"
#include "platform/OutputPaths.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

OutputFolders OutputFoldersFor(const std::string& folderText)
{
    // No folder at all gets a stand-in that is not there: a folder inside the private temporary
    // folder that is never made. Writing into it fails as writing into a missing folder would,
    // where "" would write into the current folder.
    if (folderText.empty()) return {platform::TempFolder() + "missing-output-folder/"};
    return {platform::WithTrailingSlash(folderText)};
}

std::string WithExtension(const std::string& fileName, const std::string& extension)
{
    const std::size_t dot = fileName.rfind('.');
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + "." + extension;
}

RowPaths RowPathsFor(const std::string& longSource, const OutputFolders& folders, const std::string& extension)
{
    RowPaths paths;
    paths.LongSource = longSource;
    paths.LongOutput = folders.Long + WithExtension(platform::FileNameOf(longSource), extension);
    return paths;
}

namespace {

// Names the run derives keep room for a few "(1)" that MakeUniqueFileName may add when the
// name is taken, before it has to cut into ".converting" or " (partial)".
constexpr std::size_t kLongestDerivedName = platform::kFileNameMax - 4 * 3;

} // namespace

std::string EncoderTargetFor(const RowPaths& paths)
{
    return platform::MakeUniqueFileName(
        platform::WithSuffixBeforeExtension(paths.LongOutput, ".converting", kLongestDerivedName));
}

std::string PartsFolderFor(const std::string& longOutput)
{
    return platform::DirectoryOf(longOutput) + "." + platform::FileNameOf(longOutput) + ".parts";
}

std::string PartialOutputPath(const std::string& longOutput)
{
    return platform::MakeUniqueFileName(
        platform::WithSuffixBeforeExtension(longOutput, " (partial)", kLongestDerivedName));
}

namespace {

// The output name a working name was made from: without the ".converting" and the "(N)" that
// made it free; the name itself when it holds no ".converting".
std::string LongOutputOfTarget(const std::string& target)
{
    const std::string folder = platform::DirectoryOf(target);
    std::string name = platform::FileNameOf(target);
    static const std::string mark = ".converting";
    const std::size_t at = name.rfind(mark);
    if (at == std::string::npos) return target;
    std::size_t end = at + mark.size();
    // "clip.converting(1)(1).mp4": the numbers go with the mark.
    while (end < name.size() && name[end] == '(') {
        const std::size_t close = name.find(')', end);
        if (close == std::string::npos || close == end + 1
            || name.find_first_not_of("0123456789", end + 1) != close)
            break;
        end = close + 1;
    }
    name.erase(at, end - at);
    return folder + name;
}

} // namespace

std::string KeepLeftoverAsPartial(const std::string& target)
{
    struct stat st
    {
    };
    if (target.empty() || ::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const std::string partial = PartialOutputPath(LongOutputOfTarget(target));
    return platform::RenameNoReplace(target, partial) == 0 ? partial : std::string();
}

int MoveOutputToResolved(const std::string& target, const std::string& resolved, bool replace)
{
    if (target == resolved) return 0;
    if (replace) {
        struct stat old
        {
        };
        if (::lstat(resolved.c_str(), &old) == 0) {
            // Only a regular file is replaced, never a link, FIFO or device put there meanwhile;
            // the new file takes the old one's permissions and, where allowed, its owner.
            if (!S_ISREG(old.st_mode)) return EEXIST;
            ::chmod(target.c_str(), old.st_mode & 07777);
            if (::chown(target.c_str(), old.st_uid, old.st_gid) != 0) (void)::chown(target.c_str(), -1, old.st_gid);
        }
        return std::rename(target.c_str(), resolved.c_str()) == 0 ? 0 : errno;
    }
    return platform::RenameNoReplace(target, resolved);
}

} // namespace engine
