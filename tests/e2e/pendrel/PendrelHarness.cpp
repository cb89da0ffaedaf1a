/*
 * Starts the built pendrel as a child process with a chosen environment, working folder and
 * optional wrapper command, then collects its standard error and exit status. The file helpers
 * read, write and list files in the scratch folder, and each test gets a fresh temporary folder
 * that is removed afterwards. The child's argv is the wrapper's words, then the program, then the
 * arguments, so posix_spawnp starts the wrapper found in PATH when one is given.
 */
#include "PendrelHarness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pendreltest {

RunResult RunPendrel(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     std::map<std::string, std::string> env, const std::vector<std::string>& wrapper)
{
    const std::string program = std::string(CORVANE_BIN_DIR) + "/pendrel";
    // try_emplace keeps an LC_ALL the caller passed and adds C.UTF-8 only when none was given.
    env.try_emplace("LC_ALL", "C.UTF-8");

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // Drops inherited entries the caller overrides, so each name appears once in the child's
        // environment.
        if (!env.count(name)) envText.push_back(entry);
    }
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);

    std::vector<char*> argv;
    for (const auto& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int errPipe[2];
    // With O_CLOEXEC the parent's descriptors are not inherited; the dup2 copy on descriptor 2 has
    // no such flag, so the child keeps only its stderr end.
    if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // Only the three standard streams: descriptors the test runner left open must not count
    // against a descriptor limit a test sets.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or the read loop below would never see end of file.
    close(errPipe[1]);
    if (rc != 0) {
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }

    RunResult result;
    char buf[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0) result.stderrText.append(buf, static_cast<size_t>(n));
    close(errPipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    return result;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checks the stream after writing, so a failed open or short write throws.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListDir(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void PendrelTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pendrel-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, so dir_ gets the created name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
}

void PendrelTest::TearDown()
{
    std::error_code ec;
    // Uses the error_code overload so a failed removal does not throw from TearDown.
    std::filesystem::remove_all(dir_, ec);
}

} // namespace pendreltest
