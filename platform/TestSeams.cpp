#include "TestSeams.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {
struct Seam
{
    std::string name;
    std::function<std::vector<std::string>()> leftOver;
    std::function<void()> reset;
};

// Seams register from whichever thread first uses them (the short-path aliases are made on
// the probe's thread too).
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<Seam>& Registry()
{
    static std::vector<Seam> seams;
    return seams;
}
std::atomic<bool>& Recording()
{
    static std::atomic<bool> on{false};
    return on;
}
} // namespace

void RegisterTestSeam(std::string name, std::function<std::vector<std::string>()> leftOver, std::function<void()> reset)
{
    std::lock_guard lock(RegistryMutex());
    Registry().push_back({std::move(name), std::move(leftOver), std::move(reset)});
}

std::vector<std::string> ResetTestSeams()
{
    std::vector<Seam> seams;
    {
        std::lock_guard lock(RegistryMutex());
        seams = Registry();
    }
    // Outside the lock: a reset may touch another seam's state, which may register it.
    std::vector<std::string> left;
    for (const Seam& seam : seams) {
        if (seam.leftOver)
            for (const std::string& answer : seam.leftOver()) left.push_back(seam.name + ": " + answer);
        if (seam.reset) seam.reset();
    }
    Recording() = false;
    return left;
}

void RecordForTest(bool on) { Recording() = on; }
bool RecordingForTest() { return Recording(); }

} // namespace platform
