// Fuzz entry for the whole conversion: the bytes are a media file, converted by the encoder's
// own Transcoder (demux, timestamp repair, decode, filter, encode, mux) with everything in
// memory: the input is a memory file, the output goes to a folder on a memory file system.
// Each input gets a small output and a wall-time bound, after which it is stopped the way
// "q" stops a run, so the stop path is fuzzed too.
#include "CommandLine.h"
#include "EncoderError.h"
#include "RunControl.h"
#include "Transcoder.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr auto kWallTimeBound = std::chrono::seconds(2);

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A private folder on a memory file system for the outputs, removed at exit.
struct OutputFolder
{
    std::string path;
    OutputFolder()
    {
        const char* base =
            ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string pattern = std::string(base) + "/roza9d-fuzz-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path = buf.data();
    }
    ~OutputFolder()
    {
        if (!path.empty()) ::nftw(path.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    }
};

// Two small outputs that take different encoders and muxers; the input's size picks one, so
// that the media bytes stay untouched.
std::vector<std::string> Arguments(const std::string& input, const std::string& folder, size_t size)
{
    if (size % 2)
        return {"-i", input,     "-y",    "-f",      "avi", "-t",  "2",     "-s",  "64x48", "-r",
                "10", "-vcodec", "mpeg4", "-acodec", "mp2", "-ar", "22050", "-ac", "1",     folder + "/out.avi"};
    return {"-i", input,     "-y",    "-f",      "mp4", "-t",  "2",     "-s",  "96x64", "-r",
            "15", "-vcodec", "mpeg4", "-acodec", "aac", "-ar", "16000", "-ac", "2",     folder + "/out.mp4"};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OutputFolder folder;
    static const bool once = [] {
        av_log_set_level(AV_LOG_QUIET);
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
    if (size == 0 || folder.path.empty()) return 0;

    int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const std::string input = "/proc/self/fd/" + std::to_string(fd);

    encoder::RunControl control;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, kWallTimeBound, [&] { return done; })) control.RequestStop(false);
    });
    try {
        encoder::Transcoder(encoder::ParseCommandLine(Arguments(input, folder.path, size))).Run(control);
    } catch (const encoder::EncoderError&) {
        // the expected way to refuse damaged media
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    ::close(fd);
    return 0;
}
