// Replays the media fuzzer's seeds through its entry: the short real files of the shared media
// folder (read from there, never copied into the repository) and deterministic damage to each,
// under whatever sanitizer the build uses. A hang is caught by the entry's wall-time bound
// and, past it, by the test's timeout.
#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// Short files only: the bound keeps the replay to about a minute.
constexpr off_t kLargestSeed = 200 * 1024;
constexpr int kMutationsPerSeed = 8;

std::vector<std::string> Seeds(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> seeds;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        struct stat st
        {
        };
        if (name[0] == '.' || name.size() < 4 || name.compare(name.size() - 3, 3, ".md") == 0) continue;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestSeed) continue;
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// The encoder's progress lines would bury the test's own output; sanitizer reports still go
// to the real standard error.
class QuietStandardError
{
public:
    QuietStandardError() : m_saved(dup(STDERR_FILENO))
    {
        if (__sanitizer_set_report_fd)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(m_saved)));
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStandardError()
    {
        dup2(m_saved, STDERR_FILENO);
        if (__sanitizer_set_report_fd)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(STDERR_FILENO)));
        close(m_saved);
    }

private:
    int m_saved;
};

void Feed(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(FuzzEncoderMedia, ShortRealFilesAndDamagedCopiesConvertOrFailCleanly)
{
    const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/../shared/media";
    std::vector<std::string> seeds = Seeds(folder);
    if (seeds.empty()) GTEST_SKIP() << "no media in " << folder << " (the shared media folder is absent)";
    std::mt19937 rng(20261215);
    QuietStandardError quiet;
    for (const std::string& seed : seeds) {
        Feed(seed);
        for (int round = 0; round < kMutationsPerSeed; ++round) {
            std::string s = seed;
            // Headers decide the most, so half of the damage lands in the first 4 KiB.
            int edits = 1 + rng() % 16;
            for (int e = 0; e < edits; ++e) {
                size_t span = rng() % 2 ? std::min<size_t>(s.size(), 4096) : s.size();
                size_t at = rng() % span;
                switch (rng() % 4) {
                case 0: s[at] = static_cast<char>(rng()); break;
                case 1: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
                case 2: s.erase(at, rng() % 64); break;
                default: s.insert(at, s.substr(rng() % s.size(), rng() % 64)); break;
                }
                if (s.empty()) break;
            }
            if (round == kMutationsPerSeed - 1) s.resize(s.size() / 2); // and cut short
            Feed(s);
        }
    }
}

} // namespace
