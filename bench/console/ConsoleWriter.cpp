// Writes the given number of megabytes (default 100) of numbered text lines to standard output,
// about as long as an encoder's progress lines, and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const long long total = megabytes * 1000 * 1000;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    char line[128];
    long long written = 0;
    for (long long i = 0; written < total; ++i) {
        const int n = std::snprintf(line, sizeof line,
                                    "frame=%8lld fps= 25 q=28.0 size=%10lldkB time=00:00:00.00 bitrate= 900.0kbits/s\n",
                                    i, written / 1000);
        std::fwrite(line, 1, static_cast<size_t>(n), stdout);
        written += n;
    }
    return 0;
}
