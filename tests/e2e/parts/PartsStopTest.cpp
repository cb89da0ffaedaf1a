// Stopping a conversion made in parts: "q" or a stop signal finishes the parts being converted
// early and joins what was converted into an output that plays, its sound cut where the
// pictures end, and removes the parts folder; "keep" ends at once, makes no output and keeps
// the folder with its journal, and the same command continues from it.
#include "PartsHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace e2e;

namespace {

struct StopCase
{
    const char* name;
    const char* input;
    int signal;
    int exitStatus;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PartsStopped : public ::testing::TestWithParam<StopCase>
{
};

// Two parts at a time, so that the stop cuts two parts short: only the first of them can go on
// the end of the output.
TEST_P(PartsStopped, TheOutputHoldsWhatWasConvertedUpToTheStop)
{
    const StopCase& c = GetParam();
    const auto [folder, output, parts] = NewCase(std::string("stopped-") + c.name);

    RunRequest run;
    run.argv = PartsArgs(LongSource(), kH264, parts, 10, 2, output);
    run.input = c.input;
    run.signal = c.signal;
    run.afterCondition = [&] { return JournalHasPart(parts, 1); };
    const ProcessResult r = RunProgram(run);
    ASSERT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
    EXPECT_NE(r.standardError.find("the output holds what was converted"), std::string::npos) << r.standardError;

    const int64_t pictures = PacketCount(output, "v");
    EXPECT_GE(pictures, 10 * kSourceRate) << "the finished first part is in";
    EXPECT_LT(pictures, static_cast<int64_t>(kLongSourceSeconds) * kSourceRate);
    // One run of pictures from the start, with no part missing between them. (An encoder whose
    // stop is overdue ends its output with what it has: its last few pictures may jump.)
    const double pictureSeconds = StreamSeconds(output, "v");
    EXPECT_NEAR(pictureSeconds, static_cast<double>(pictures) / kSourceRate, 5.0 / kSourceRate);
    EXPECT_LT(StreamSeconds(output, "a"), pictureSeconds + 0.1) << "the sound goes on past the pictures";
    EXPECT_EQ(DecodeErrors(output), "");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"out.mp4"});
    EXPECT_TRUE(EncodersLeftIn(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Stops, PartsStopped,
                         ::testing::Values(StopCase{"q", "q\n", 0, 0}, StopCase{"sigterm", "", SIGTERM, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartsKept, KeepEndsWithoutOutputAndTheSameCommandContinues)
{
    const auto [folder, output, parts] = NewCase("kept");
    const std::vector<std::string> args = PartsArgs(LongSource(), FirstSeconds(60, kH264), parts, 10, 1, output);

    const ProcessResult kept = KeptAfterFirstPart(args, parts);
    ASSERT_EQ(kept.exitStatus, 7) << kept.standardError;
    EXPECT_NE(kept.standardError.find("kept in " + parts), std::string::npos) << kept.standardError;
    EXPECT_TRUE(EncodersLeftIn(folder).empty());
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"parts"}) << "an output or its working file was made";
    EXPECT_TRUE(JournalHasPart(parts, 1)) << JournalOf(parts);

    const ProcessResult next = RunProgram(args);
    ASSERT_EQ(next.exitStatus, 0) << next.standardError;
    EXPECT_NE(next.standardError.find("resuming: "), std::string::npos) << next.standardError;
    EXPECT_EQ(PacketCount(output, "v"), 60 * kSourceRate);
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"out.mp4"});
}

// The converter dies: the parent-death signal comes as soon as its main thread, which started
// the encoder, has ended, while its other threads may still be ending (a killed process loses
// them one by one, the more slowly the busier the machine). The encoder must take that for the
// converter's death and keep its parts, not make a partial output nobody waits for.
TEST(PartsKept, WhenTheConverterDiesWhileItsOtherThreadsEnd)
{
    const auto [folder, output, parts] = NewCase("converter-dies");
    const std::vector<std::string> args = PartsArgs(LongSource(), FirstSeconds(60, kH264), parts, 10, 1, output);

    const pid_t converter = ::fork();
    ASSERT_GE(converter, 0);
    if (converter == 0) {
        // The converter: starts the encoder from its main thread, waits for its first part,
        // then ends that thread while another one lives on for some seconds.
        ::setenv("ROZA9D_PARENT_PID", std::to_string(::getpid()).c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t encoder = 0;
        if (::posix_spawn(&encoder, argv[0], nullptr, nullptr, argv.data(), environ) != 0) ::_exit(2);
        for (int i = 0; i < 600 && !JournalHasPart(parts, 1); ++i) ::usleep(100 * 1000);
        pthread_t lingering;
        ::pthread_create(
            &lingering, nullptr, [](void*) -> void* { ::sleep(5); ::_exit(0); }, nullptr);
        ::syscall(SYS_exit, 0); // this thread alone, without unwinding into the test framework
    }
    int status = 0;
    ASSERT_EQ(::waitpid(converter, &status, 0), converter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the converter stand-in failed: " << status;

    EXPECT_TRUE(EncodersLeftIn(folder).empty());
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"parts"}) << "an output or its working file was made";
    EXPECT_TRUE(JournalHasPart(parts, 1)) << JournalOf(parts);
}

} // namespace
