#include "PartsJournal.h"

#include "EncoderError.h"
#include "StderrWriter.h"
#include "platform/AppPaths.h"
#include "platform/WorkingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <dirent.h>
#include <sys/file.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace encoder {
namespace {

constexpr const char* kJournalName = "journal";

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

[[noreturn]] void FailFolder(const std::string& folder, const std::string& what, int err)
{
    throw EncoderError("cannot " + what + " in the parts folder " + folder + ": " + platform::FileErrorText(err)
                           + "; free some space or choose another output folder",
                       ExitOutput);
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 20)) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

void WriteAll(int fd, const std::string& text, const std::string& folder)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            FailFolder(folder, "write the journal", err);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        FailFolder(folder, "write the journal", err);
    }
}

} // namespace

std::string DigestText(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

PartsJournal::PartsJournal(std::string folder) : m_folder(std::move(folder)) {}

PartsJournal::~PartsJournal()
{
    if (m_lock >= 0) ::close(m_lock);
}

std::string PartsJournal::Open(const std::string& header, const std::string& sourceLine, bool restart)
{
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) FailFolder(m_folder, "create the folder", errno);
    struct stat st
    {
    };
    if (::lstat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EncoderError("the parts folder " + m_folder + " is not a folder; remove it or choose another",
                           ExitOutput);

    // One conversion at a time in a folder: a second one would write the same parts.
    // An encoder of the same job that was just told to end (its converter died, and the one
    // started anew got here first) lets go once the file it is syncing is on disk, which on a
    // busy disk takes seconds.
    m_lock = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool locked = m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) == 0;
    if (m_lock >= 0 && !locked) WriteStderrLine("note: waiting for the conversion that uses " + m_folder + " to end");
    for (int wait = 0; m_lock >= 0 && !locked && wait < 600; ++wait) {
        ::usleep(50000);
        locked = ::flock(m_lock, LOCK_EX | LOCK_NB) == 0;
    }
    if (!locked)
        throw EncoderError("the parts folder " + m_folder + " is in use by another conversion; wait for it to end",
                           ExitOutput);
    const std::string path = Joined(m_folder, kJournalName);
    const std::string text = ReadText(path);
    const std::string expected = header + sourceLine;
    std::string why;
    if (!restart && !text.empty() && text.compare(0, expected.size(), expected) == 0) {
        // Only whole lines count: the last one may have been cut by a crash.
        std::istringstream lines(text.substr(expected.size()));
        std::string line;
        size_t consumed = expected.size();
        while (std::getline(lines, line)) {
            if (consumed + line.size() + 1 > text.size()) {
                // No newline: a line cut short by a crash. It goes, so that the next line added
                // does not run on from it.
                if (::truncate(path.c_str(), static_cast<off_t>(consumed)) != 0)
                    FailFolder(m_folder, "repair the journal", errno);
                break;
            }
            consumed += line.size() + 1;
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "sound") {
                m_soundDone = true;
            } else if (kind == "part") {
                int number = 0;
                long long frames = -1;
                if (words >> number >> frames && number > 0 && frames >= 0) m_parts[number] = frames;
            }
        }
        return {};
    }
    // A folder of other files is no parts folder (a mistyped path): nothing in it is touched.
    std::vector<std::string> present = Entries(m_folder);
    present.erase(std::remove(present.begin(), present.end(), std::string(kJournalName)), present.end());
    if (text.empty() && !present.empty())
        throw EncoderError("the parts folder " + m_folder
                               + " holds other files and no journal of a conversion; name an empty or new folder",
                           ExitBadOptions);
    if (restart && !text.empty()) {
        why = "a fresh start was asked for";
    } else if (!text.empty()) {
        why = text.compare(0, header.size(), header) == 0
                  ? "the source changed since its conversion began"
                  : "the conversion's settings changed since it began";
    }
    for (const std::string& name : Entries(m_folder)) ::unlink(Joined(m_folder, name).c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) FailFolder(m_folder, "create the journal", errno);
    WriteAll(fd, expected, m_folder);
    ::close(fd);
    SyncFolder(m_folder);
    return why;
}

void PartsJournal::Append(const std::string& line)
{
    const std::string path = Joined(m_folder, kJournalName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) FailFolder(m_folder, "open the journal", errno);
    WriteAll(fd, line + "\n", m_folder);
    ::close(fd);
}

void PartsJournal::RecordSound()
{
    // The piece was renamed into place by its encoder; the name must be on disk before the line.
    SyncFolder(m_folder);
    Append("sound");
    m_soundDone = true;
}

void PartsJournal::RecordPart(int number, int64_t frames)
{
    SyncFolder(m_folder);
    Append("part " + std::to_string(number) + " " + std::to_string(frames));
    m_parts[number] = frames;
}

std::string PartsJournal::PartPath(int number, const std::string& extension) const
{
    char name[32];
    std::snprintf(name, sizeof name, "part-%05d.", number);
    return Joined(m_folder, name + extension);
}

std::string PartsJournal::SoundPath(const std::string& extension) const
{
    return Joined(m_folder, "sound." + extension);
}

void PartsJournal::RemoveStrays(const std::string& extension)
{
    for (auto it = m_parts.begin(); it != m_parts.end();)
        it = platform::FileExists(PartPath(it->first, extension)) ? std::next(it) : m_parts.erase(it);
    if (m_soundDone && !platform::FileExists(SoundPath(extension))) m_soundDone = false;
    std::set<std::string> keep{kJournalName};
    if (m_soundDone) keep.insert(platform::FileNameOf(SoundPath(extension)));
    for (const auto& [number, frames] : m_parts) keep.insert(platform::FileNameOf(PartPath(number, extension)));
    for (const std::string& name : Entries(m_folder))
        if (!keep.count(name)) ::unlink(Joined(m_folder, name).c_str());
}

void PartsJournal::RemoveAll() const
{
    // A removal cut short by a kill then leaves a journal, whose missing pieces the same command
    // converts again, and never pieces without one, a folder the next run would refuse.
    for (const std::string& name : Entries(m_folder))
        if (name != kJournalName) ::unlink(Joined(m_folder, name).c_str());
    ::unlink(Joined(m_folder, kJournalName).c_str());
    ::rmdir(m_folder.c_str());
}

} // namespace encoder
