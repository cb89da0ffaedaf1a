// The child of bench_console:
//   bench_console_writer lines MB   MB megabytes of numbered text lines, about as long as an
//                                   encoder's progress lines
//   bench_console_writer line MB    MB megabytes as one line, its only LF at the end
//   bench_console_writer echo N     copies N bytes from standard input to standard output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void Lines(long long total)
{
    char line[128];
    long long written = 0;
    for (long long i = 0; written < total; ++i) {
        const int n = std::snprintf(line, sizeof line,
                                    "frame=%8lld fps= 25 q=28.0 size=%10lldkB time=00:00:00.00 bitrate= 900.0kbits/s\n",
                                    i, written / 1000);
        std::fwrite(line, 1, static_cast<size_t>(n), stdout);
        written += n;
    }
}

void OneLine(long long total)
{
    char block[65536];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<char>('a' + i % 26);
    for (long long left = total - 1; left > 0;) {
        const size_t n = left < static_cast<long long>(sizeof block) ? static_cast<size_t>(left) : sizeof block;
        std::fwrite(block, 1, n, stdout);
        left -= static_cast<long long>(n);
    }
    std::fputc('\n', stdout);
}

int Echo(long long left)
{
    char buf[65536];
    while (left > 0) {
        const ssize_t n =
            read(0, buf, left < static_cast<long long>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf);
        if (n <= 0) return 4;
        if (std::fwrite(buf, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) return 3;
        std::fflush(stdout);
        left -= n;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const std::string mode = argv[1];
    const long long amount = std::atoll(argv[2]);
    if (mode == "lines")
        Lines(amount * 1000 * 1000);
    else if (mode == "line")
        OneLine(amount * 1000 * 1000);
    else if (mode == "echo")
        return Echo(amount);
    else
        return 2;
    return 0;
}
