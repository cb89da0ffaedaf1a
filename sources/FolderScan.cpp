#include "FolderScan.h"

#include "EventPump.h"

#include "platform/AppPaths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sources {
namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows wildcard match: "*" any run, "?" one character, letters compared upper-cased.
bool WildMatch(const char* p, const char* n)
{
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
        } else if (*p && (*p == '?' || Upper(*p) == Upper(*n))) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// Folders by device and inode, as the scan has them open anyway: one entered is not entered
// again, so a link back up is not followed forever and a folder that several links lead to
// gives its files once. (Going by each file instead would catch hard links too, but a stat of
// every file costs more than all the rest of the scan.)
using FolderId = std::pair<dev_t, ino_t>;

struct Entry
{
    std::string name;
    unsigned char type;
};

// The order in which Windows file systems list a folder: by name, letters upper-cased, with
// the bytes deciding between names that differ only in case.
bool NameOrder(const Entry& a, const Entry& b)
{
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Upper(a.name[i]), y = Upper(b.name[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

class Scanner
{
public:
    Scanner(bool subfolders, std::string pattern, const ScanSink& found)
        : m_subfolders(subfolders), m_pattern(std::move(pattern)), m_found(found)
    {}

    // Returns false when the sink asked to stop.
    bool Scan(const std::string& folder)
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return true;
        struct stat st;
        if (fstat(fd, &st) != 0) {
            close(fd);
            return true;
        }
        const FolderId id{st.st_dev, st.st_ino};
        if (!m_entered.insert(id).second) {
            close(fd);
            return true;
        }
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return true;
        }
        std::vector<Entry> entries;
        while (const dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (!Matches(e->d_name)) continue;
            entries.push_back({e->d_name, e->d_type});
        }
        std::sort(entries.begin(), entries.end(), NameOrder);

        // "/" + name would double the separator after a folder that already ends in one.
        const std::string prefix = platform::WithTrailingSlash(folder);
        bool go_on = true;
        for (const Entry& e : entries) {
            const std::string path = prefix + e.name;
            // A folder is never a file to convert: without subfolders the user chose to leave
            // it out, so it is passed over rather than handed on to be turned away.
            if (!IsFolder(dirfd(dir), e)) {
                go_on = m_found(path);
            } else if (m_subfolders) {
                go_on = Scan(path);
            }
            m_pump.Tick();
            if (!go_on) break;
        }
        closedir(dir);
        return go_on;
    }

private:
    bool Matches(const char* name) const { return m_pattern == "*.*" || WildMatch(m_pattern.c_str(), name); }

    static bool IsFolder(int dirFd, const Entry& e)
    {
        if (e.type == DT_DIR) return true;
        if (e.type != DT_LNK && e.type != DT_UNKNOWN) return false;
        // A link to a folder is a folder to the user, as a shortcut folder is on Windows.
        struct stat st;
        return fstatat(dirFd, e.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

    bool m_subfolders;
    std::string m_pattern;
    const ScanSink& m_found;
    std::set<FolderId> m_entered;
    EventPump m_pump;
};
} // namespace

bool MatchesScanPattern(const std::string& name, const std::string& ext)
{
    const std::string pattern = "*." + (ext.empty() ? std::string("*") : ext);
    return pattern == "*.*" || WildMatch(pattern.c_str(), name.c_str());
}

void ScanFolder(const std::string& folder, bool subfolders, const std::string& ext, const ScanSink& found)
{
    if (folder.empty() || !found) return;
    Scanner scanner(subfolders, "*." + (ext.empty() ? std::string("*") : ext), found);
    scanner.Scan(folder);
}

} // namespace sources
