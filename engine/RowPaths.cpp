#include "RowPaths.h"

#include "platform/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/TempFolder.h"
#include "platform/OutputPaths.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace engine {
namespace {

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool Taken(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

OutputFolders OutputFoldersFor(const std::string& folderText)
{
    // A folder that is not there gets a stand-in that is not there either: a folder inside the
    // private temporary folder that is never made. Writing into it fails as writing into the
    // user's missing folder would, where the bare "/" of an empty short form would not.
    const auto standIn = [] { return platform::TempFolder() + "missing-output-folder/"; };
    if (folderText.empty()) return {standIn(), standIn()};

    OutputFolders folders;
    folders.Long = WithSlash(folderText);
    std::string bare = folderText;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    const std::string shortForm = platform::DirectoryExists(bare) ? platform::ShortPath(bare) : std::string();
    if (!shortForm.empty())
        folders.Short = WithSlash(shortForm);
    else
        folders.Short = platform::CommandLineCanCarry(folders.Long) ? folders.Long : standIn();
    return folders;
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
    paths.ShortSource = platform::ShortPath(longSource);
    paths.Candidate = folders.Short + WithExtension(platform::FileNameOf(paths.ShortSource), extension);
    paths.LongOutput = folders.Long + WithExtension(platform::FileNameOf(longSource), extension);
    return paths;
}

std::string EncoderTargetFor(const RowPaths& paths)
{
    const std::string ext = platform::ExtensionOf(paths.Candidate);
    const std::string stem = paths.Candidate.substr(0, paths.Candidate.size() - ext.size());
    return platform::MakeUniqueFileName(stem + ".converting" + ext);
}

std::string PartialOutputPath(const std::string& longOutput)
{
    const std::string ext = platform::ExtensionOf(longOutput);
    const std::string stem = longOutput.substr(0, longOutput.size() - ext.size());
    return platform::MakeUniqueFileName(stem + " (partial)" + ext);
}

int MoveOutputToResolved(const std::string& target, const std::string& resolved, bool replace)
{
    if (target == resolved) return 0;
    if (replace) return std::rename(target.c_str(), resolved.c_str()) == 0 ? 0 : errno;
    return platform::RenameNoReplace(target, resolved);
}

} // namespace engine
