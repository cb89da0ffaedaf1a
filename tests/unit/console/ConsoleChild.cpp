// A small console program that the runner's tests start, one behaviour per mode:
//   lines N            N lines "line 00000".."line N-1" on standard output, then exit 0
//   write T...         each T (escapes \n \r \0 \\) as its own write, each after the runner
//                      has read the one before, so that each arrives in a read of its own
//   stderr T...        the same on standard error
//   exit N             exit code N
//   crash              ends by SIGSEGV (no core file)
//   args A...          each argument followed by a NUL byte
//   text N L           N bytes in lines of L bytes, each line's last byte LF (L 0: one line);
//                      the byte at offset i is 'a' + i % 23 where it is no LF
//   echo N             copies exactly N bytes from standard input to standard output; ends by
//                      SIGALRM after 60 s, so that a runner that stops reading fails its test
//                      instead of hanging it
//   obey               "ready" LF, then reads lines; at the line "quit" prints "read <bytes
//                      before that line>" LF and exits 0
//   ignore [flood]     starts a grandchild, prints "pid <own> <grandchild>" LF, never reads its
//                      input and never ends (with flood: writes lines without end)
//   hold               starts a grandchild that keeps the pipes open for 30 s, prints
//                      "pid <own> <grandchild>" LF and "done" and exits at once
//   trail N MS         prints "pid <own> <grandchild>" LF and exits at once; the grandchild
//                      keeps the pipes and, once that line is written, writes "trail <i>" LF
//                      every MS milliseconds, N times (0: without end), then exits
//   sleep MS           prints "pid <own>" LF, sleeps MS milliseconds, exits 0
//   pwd                prints the current directory
//   fds                prints each inherited descriptor above 2 that is a pipe or an event
//                      descriptor, as "<fd> <target>" LF
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string Unescape(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        if (*s != '\\' || !s[1]) {
            out += *s;
            continue;
        }
        ++s;
        switch (*s) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: out += *s; break;
        }
    }
    return out;
}

void WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) std::exit(3);
        done += static_cast<size_t>(n);
    }
}

void SleepMs(long ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// Waits until the reader of the pipe `fd` has taken out everything written to it.
void WaitUntilRead(int fd)
{
    int pending = 0;
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) SleepMs(1);
}

pid_t StartGrandchild(int seconds)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (seconds < 0) {
            for (;;) pause();
        }
        sleep(static_cast<unsigned>(seconds));
        _exit(0);
    }
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "lines" && argc >= 3) {
        const long n = std::atol(argv[2]);
        for (long i = 0; i < n; ++i) std::printf("line %05ld\n", i);
        return 0;
    }
    if ((mode == "write" || mode == "stderr") && argc >= 3) {
        const int fd = mode == "write" ? 1 : 2;
        for (int i = 2; i < argc; ++i) {
            // A fixed pause would not do: on a busy machine the runner's reader may not get to
            // run before the next write, which would then join the previous one in one read.
            if (i > 2) WaitUntilRead(fd);
            WriteAll(fd, Unescape(argv[i]));
        }
        return 0;
    }
    if (mode == "exit" && argc >= 3) return std::atoi(argv[2]);
    if (mode == "crash") {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        raise(SIGSEGV);
        return 0;
    }
    if (mode == "args") {
        std::string out;
        for (int i = 2; i < argc; ++i) {
            out += argv[i];
            out += '\0';
        }
        WriteAll(1, out);
        return 0;
    }
    if (mode == "text" && argc >= 4) {
        const long long total = std::atoll(argv[2]);
        const long long lineLength = std::atoll(argv[3]);
        std::string block;
        for (long long i = 0; i < total; ++i) {
            const bool lineEnd = i == total - 1 || (lineLength > 0 && (i + 1) % lineLength == 0);
            block += lineEnd ? '\n' : static_cast<char>('a' + i % 23);
            if (block.size() == 65536) {
                WriteAll(1, block);
                block.clear();
            }
        }
        WriteAll(1, block);
        return 0;
    }
    if (mode == "echo" && argc >= 3) {
        alarm(60);
        long left = std::atol(argv[2]);
        char buf[4096];
        while (left > 0) {
            const ssize_t n = read(0, buf, std::min<long>(left, sizeof buf));
            if (n <= 0) return 4;
            WriteAll(1, std::string(buf, static_cast<size_t>(n)));
            left -= n;
        }
        return 0;
    }
    if (mode == "obey") {
        WriteAll(1, "ready\n");
        long long before = 0;
        std::string line;
        for (int c; (c = std::getchar()) != EOF;) {
            line += static_cast<char>(c);
            if (c != '\n') continue;
            if (line == "quit\n") {
                WriteAll(1, "read " + std::to_string(before) + "\n");
                return 0;
            }
            before += static_cast<long long>(line.size());
            line.clear();
        }
        return 5;
    }
    if (mode == "ignore") {
        const pid_t grandchild = StartGrandchild(-1);
        WriteAll(1, "pid " + std::to_string(getpid()) + " " + std::to_string(grandchild) + "\n");
        if (argc >= 3 && std::string(argv[2]) == "flood") {
            const std::string line = "flooding the runner with output\n";
            for (;;) WriteAll(1, line);
        }
        for (;;) pause();
    }
    if (mode == "hold") {
        const pid_t grandchild = StartGrandchild(30);
        WriteAll(1, "pid " + std::to_string(getpid()) + " " + std::to_string(grandchild) + "\n");
        WriteAll(1, "done");
        return 0;
    }
    if (mode == "trail" && argc >= 4) {
        const long count = std::atol(argv[2]);
        const long gap = std::atol(argv[3]);
        // The grandchild's first line must come after the child's "pid" line however late the
        // child gets to write it: the grandchild waits for end of file on this pipe, which comes
        // when the child closes its end after that line (or ends).
        int go[2];
        if (pipe(go) != 0) return 6;
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            close(go[1]);
            char byte;
            while (read(go[0], &byte, 1) > 0) {}
            close(go[0]);
            for (long i = 0; count == 0 || i < count; ++i) {
                SleepMs(gap);
                WriteAll(1, "trail " + std::to_string(i) + "\n");
            }
            _exit(0);
        }
        close(go[0]);
        WriteAll(1, "pid " + std::to_string(getpid()) + " " + std::to_string(grandchild) + "\n");
        close(go[1]);
        return 0;
    }
    if (mode == "sleep" && argc >= 3) {
        WriteAll(1, "pid " + std::to_string(getpid()) + "\n");
        SleepMs(std::atol(argv[2]));
        return 0;
    }
    if (mode == "pwd") {
        char buf[4096];
        if (!getcwd(buf, sizeof buf)) return 6;
        WriteAll(1, std::string(buf) + "\n");
        return 0;
    }
    if (mode == "fds") {
        DIR* dir = opendir("/proc/self/fd");
        if (!dir) return 6;
        std::string out;
        while (dirent* e = readdir(dir)) {
            const int fd = std::atoi(e->d_name);
            if (fd <= 2 || fd == dirfd(dir)) continue;
            char target[256] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
            if (std::strncmp(target, "pipe:", 5) == 0 || std::strncmp(target, "anon_inode:", 11) == 0)
                out += std::string(e->d_name) + " " + target + "\n";
        }
        closedir(dir);
        WriteAll(1, out);
        return 0;
    }
    return 2;
}
