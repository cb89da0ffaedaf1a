// Scans a generated tree of 100,000 files in 1,000 folders with the subfolder flag set and
// reports wall time and peak memory next to `find` on the same tree; then times adding the
// same 100,000 files to a shown source list through AddSourceFile.
//
//   bench_sources_scan [work folder]     (default: $TMPDIR or /tmp)
//
// Each measurement runs in its own child process so its peak memory is its own.
#include "sources/FolderScan.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The tree has 10 top folders, each with 9 middle folders of 10 leaves: 10 + 90 + 900 = 1,000
// folders.
constexpr int kTop = 10, kMiddle = 9, kLeaf = 10; // 10 + 90 + 900 = 1,000 folders
constexpr int kFilesPerFolder = 100;              // 100,000 files
// Files take these four extensions in turn by i % 4, one of them upper-case, so every folder gets
// 25 files of each.
const char* const kExts[] = {".avi", ".mp4", ".mkv", ".MOV"};

// Creates or empties a file without writing to it. A failed open is ignored.
void Touch(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

void Fill(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
        Touch(folder + "/clip" + std::to_string(i) + kExts[i % 4]);
    }
}

// Each folder is filled before its subfolders are made. The count returned is 1,000 with the
// constants above.
int MakeTree(const std::string& root)
{
    int folders = 0;
    for (int a = 0; a < kTop; ++a) {
        const std::string top = root + "/top" + std::to_string(a);
        Fill(top);
        ++folders;
        for (int b = 0; b < kMiddle; ++b) {
            const std::string mid = top + "/mid" + std::to_string(b);
            Fill(mid);
            ++folders;
            for (int c = 0; c < kLeaf; ++c) {
                Fill(mid + "/leaf" + std::to_string(c));
                ++folders;
            }
        }
    }
    return folders;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of this process so far: on a busy machine wall time says little alone.
double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is the peak resident set size, which Linux gives in KiB.
long PeakKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Runs `fn` in a child process; the child prints its own line.
template <typename Fn>
void InChild(Fn fn)
{
    // stdout is flushed before fork, so text still in the buffer is not printed by both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        fn();
        std::fflush(stdout);
        // _exit skips the atexit handlers and static destructors that belong to the parent.
        _exit(0);
    }
    int status = 0;
    // The parent blocks until the child ends, so no two measurements overlap.
    waitpid(pid, &status, 0);
}

void TimeScan(const std::string& root)
{
    InChild([&] {
        long found = 0;
        const double cpu = CpuSeconds();
        const auto t = std::chrono::steady_clock::now();
        // The callback counts each path ScanFolder reports and returns true to keep scanning.
        sources::ScanFolder(root, true, "*", [&](const std::string&) {
            ++found;
            return true;
        });
        std::printf("ScanFolder (flag set, \"*\"):      %6.3f s (cpu %6.3f s)  %7ld entries"
                    "  peak %6ld KiB\n",
                    Seconds(t), CpuSeconds() - cpu, found, PeakKiB());
    });
}

void TimeFind(const std::string& root)
{
    InChild([&] {
        const auto t = std::chrono::steady_clock::now();
        // find runs as a grandchild with standard output sent to /dev/null, so writing over
        // 100,000 lines costs no terminal time. Exit code 127 marks an exec failure.
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execlp("find", "find", root.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const double wall = Seconds(t);
        rusage ru{};
        // This forked child has reaped only find, so RUSAGE_CHILDREN and its ru_maxrss describe
        // find alone.
        getrusage(RUSAGE_CHILDREN, &ru);
        const double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        std::printf("find on the same tree:            %6.3f s (cpu %6.3f s)                 "
                    "  peak %6ld KiB\n",
                    wall, cpu, ru.ru_maxrss);
    });
}

void TimeAddRows(const std::string& root)
{
    InChild([&] {
        // QApplication is built inside the child after the fork, so the parent process never holds
        // any Qt state.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "bench_sources_scan";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QTreeView tree;
        tree.resize(480, 300);
        tree.show();
        sources::SourceList list(&tree);
        // The peak before the scan shows how much memory the application and the view took before
        // any rows existed.
        const long before = PeakKiB();
        const double cpu = CpuSeconds();
        const auto t = std::chrono::steady_clock::now();
        sources::ScanFolder(root, true, "*", [&](const std::string& p) {
            list.AddSourceFile(QString::fromStdString(p));
            return true;
        });
        const double scanAdd = Seconds(t);
        std::printf("ScanFolder + AddSourceFile:       %6.3f s (cpu %6.3f s)  %7d rows   "
                    "  peak %6ld KiB (%ld KiB before)\n",
                    scanAdd, CpuSeconds() - cpu, list.RowCount(), PeakKiB(), before);
        // All again: every path is a duplicate now, so this is the index's cost.
        const double cpu2 = CpuSeconds();
        const auto t2 = std::chrono::steady_clock::now();
        // n is read once, so the loop visits exactly the rows that existed after the scan.
        for (int i = 0, n = list.RowCount(); i < n; ++i) list.AddSourceFile(list.PathAt(i));
        std::printf("AddSourceFile of 100,000 listed:  %6.3f s (cpu %6.3f s)  %7d rows\n", Seconds(t2),
                    CpuSeconds() - cpu2, list.RowCount());
    });
}
} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    // The work folder is the first argument if given, else a non-empty TMPDIR, else /tmp.
    const std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    std::string root = base + "/corvane-scan-bench-XXXXXX";
    // mkdtemp replaces XXXXXX in place through root.data(), so afterwards root holds the created
    // folder's name.
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const auto t = std::chrono::steady_clock::now();
    const int folders = MakeTree(root);
    std::printf("tree: %d folders, %d files under %s (made in %.1f s)\n", folders, folders * kFilesPerFolder,
                root.c_str(), Seconds(t));

    // Three rounds of find and ScanFolder separate a first pass over a fresh tree from repeated
    // ones.
    for (int run = 1; run <= 3; ++run) {
        std::printf("-- run %d\n", run);
        TimeFind(root);
        TimeScan(root);
    }
    TimeAddRows(root);

    // Removes the generated tree once every child has finished.
    std::filesystem::remove_all(root);
    return 0;
}
