/*
 * Lists this machine's processes from /proc, reads any process's argument list, and records the
 * encoders a watched process starts. Processes parses each numeric /proc entry's stat line, and
 * CommandLineOf splits a cmdline file at its NUL bytes. The recorder's thread calls both about
 * every millisecond and shares its State with the object: parent and stop are atomics, while known
 * and seen are guarded by the mutex. Seen copies the recorded lists under that mutex and filters
 * them. The destructor sets stop and then joins, so the thread never outlives State.
 */
#include "Processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

namespace test_support {

std::vector<ProcStat> Processes()
{
    namespace fs = std::filesystem;
    std::vector<ProcStat> all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        // Only all-digit names are processes; entries such as "self" or "sys" are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid pgrp ...; the name may hold blanks and parentheses.
        const auto open = line.find('('), close = line.rfind(')');
        // Searching for the last ')' keeps a name like "a) b" whole, and close + 2 skips ") " to
        // the state field; a process that ended before its stat was read gives an empty line and
        // is skipped here.
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
        ProcStat p;
        p.pid = std::stoi(pid);
        p.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        rest >> p.state >> p.ppid >> p.group;
        all.push_back(p);
    }
    return all;
}

std::vector<std::string> CommandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> words;
    std::size_t from = 0;
    // Every argument ends in a NUL, so "a\0b\0" gives {"a", "b"}; an unreadable file gives no
    // words.
    for (std::size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', from)) {
        words.push_back(bytes.substr(from, nul - from));
        from = nul + 1;
    }
    return words;
}

struct EncoderArgvRecorder::State
{
    std::atomic<pid_t> parent{0};
    std::atomic<bool> stop{false};
    mutable std::mutex lock;
    std::set<pid_t> known;
    std::vector<std::vector<std::string>> seen;
    std::thread watcher;
};

EncoderArgvRecorder::EncoderArgvRecorder(pid_t parent) : m_state(std::make_unique<State>())
{
    m_state->parent = parent;
    State* s = m_state.get();
    s->watcher = std::thread([s] {
        while (!s->stop) {
            const std::vector<ProcStat> all = Processes();
            // Only two generations count: a direct child of the watched parent, or a child of one
            // of its children.
            const auto startedByWatched = [&](const ProcStat& p) {
                if (p.ppid == s->parent) return true;
                for (const ProcStat& q : all)
                    if (q.pid == p.ppid) return q.ppid == s->parent;
                return false;
            };
            for (const ProcStat& p : all) {
                if (p.name != "roza9d.exe" || !startedByWatched(p)) continue;
                {
                    std::lock_guard<std::mutex> guard(s->lock);
                    // A pid already recorded is skipped before its cmdline is read, so each one is
                    // kept once.
                    if (s->known.count(p.pid)) continue;
                }
                std::vector<std::string> argv = CommandLineOf(p.pid);
                if (argv.empty()) continue; // ended already, or not yet exec'd: look again
                std::lock_guard<std::mutex> guard(s->lock);
                s->known.insert(p.pid);
                s->seen.push_back(std::move(argv));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

EncoderArgvRecorder::~EncoderArgvRecorder()
{
    // The flag must be set before the join, or the loop would never end and the join would wait
    // forever.
    m_state->stop = true;
    m_state->watcher.join();
}

// The parent is atomic, so the watcher uses the new value on its next pass without taking the
// lock.
void EncoderArgvRecorder::Watch(pid_t parent) { m_state->parent = parent; }

std::vector<std::vector<std::string>> EncoderArgvRecorder::Seen(bool withProbes) const
{
    // The list's small pictures and the preview's are one JPEG picture each.
    const auto picture = [](const std::vector<std::string>& argv) {
        for (std::size_t i = 0; i + 1 < argv.size(); ++i)
            if (argv[i] == "-f" && argv[i + 1] == "mjpeg") return true;
        return false;
    };
    std::lock_guard<std::mutex> guard(m_state->lock);
    std::vector<std::vector<std::string>> seen;
    for (const auto& argv : m_state->seen)
        if (withProbes || ((argv.size() < 2 || argv[1] != "-probe") && !picture(argv))) seen.push_back(argv);
    return seen;
}

} // namespace test_support
