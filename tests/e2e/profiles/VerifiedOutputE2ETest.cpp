// The encoder reads every output back after converting it: real clips through shipped profiles
// (the command built as a conversion builds it) come out verified, with pictures like the
// source's; outputs spoilt afterwards (cut off, sound taken out, a length the job did not ask
// for, another picture) are called suspicious by `roza9d.exe -verify` with a reason that says
// what is wrong, and are left where they are.
#include "EncoderFixtures.h"

#include "support/ProfileCommand.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace e2e;

std::string ProfilePath(const std::string& stem)
{
    for (const std::string& path : testsupport::ProfileCommandBuilder::ShippedProfiles())
        if (fs::path(path).stem() == stem) return path;
    return {};
}

// The figure of the encoder's "verified: ssim=" line, or none.
std::optional<double> VerifiedSsim(const std::string& standardError)
{
    static const std::regex line(R"((^|\n)verified: ssim=([0-9.]+))");
    std::smatch match;
    if (!std::regex_search(standardError, match, line)) return std::nullopt;
    return std::stod(match[2].str());
}

// The encoder's arguments with the row's times as a conversion sets them: -ss's value replaced,
// -t added before the output.
std::vector<std::string> WithTimes(std::vector<std::string> words, const std::string& start, const std::string& length)
{
    const auto ss = std::find(words.begin(), words.end(), "-ss");
    if (ss != words.end() && ss + 1 != words.end())
        *(ss + 1) = start;
    else
        words.insert(words.end() - 1, {"-ss", start});
    words.insert(words.end() - 1, {"-t", length});
    return words;
}

class VerifiedOutput : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_verified_output";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

struct ProfileCase
{
    const char* name;
    std::string source;
    const char* profile;
    const char* start = nullptr; // a trimmed range: its start and length
    const char* length = nullptr;
};

// A lossy encoding of a small, busy test picture at a profile's default rate scores well above
// this; a picture that is not the source's scores far below it.
constexpr double kSaneSsim = 0.8;

TEST_F(VerifiedOutput, ShippedProfilesComeOutVerified)
{
    std::vector<ProfileCase> cases = {
        {"MP4 H.264", Fixture("mp4"), "02-mp4-h264"},
        {"WebM VP9", Fixture("mp4"), "27-webm-vp9"},
        {"MP3, sound alone", Fixture("mp4"), "20-mp3"},
        {"trimmed range", Fixture("mp4"), "02-mp4-h264", "00:00:01", "00:00:01.2"},
        {"turned phone clip", Fixture("rot90"), "01-mp4-mpeg4"},
        // An upright portrait picture in the iPod's landscape frame: bars left and right.
        {"turned phone clip, letterboxed", Fixture("rot90"), "03-ipod-iphone"},
    };
    // Real files of the media folder, where it is there.
    for (const char* name : {"iphone4s-sideways-rot90.mov", "coremedia-h263-amrnb.3gp", "h264-ac3-ass-subs.mkv"})
        if (const std::string path = CorpusFile(name); !path.empty())
            cases.push_back({name, path, "03-ipod-iphone", "00:00:00", "00:00:04"});

    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string profilePath = ProfilePath(c.profile);
        ASSERT_FALSE(profilePath.empty()) << "no shipped profile " << c.profile;
        testsupport::ProfileCommandBuilder builder;
        const testsupport::ProfileCommand command =
            builder.Build(profilePath, c.source, CaseFolder(std::string("verified-") + c.profile) + "/out");
        std::vector<std::string> words = command.Words;
        if (c.start) words = WithTimes(words, c.start, c.length);
        const ProcessResult r = RunProgram(words);
        ASSERT_EQ(r.exitStatus, 0) << command.Line << "\n" << r.standardError;
        const bool pictures = std::string(c.profile) != "20-mp3";
        if (pictures) {
            const std::optional<double> ssim = VerifiedSsim(r.standardError);
            ASSERT_TRUE(ssim) << r.standardError;
            EXPECT_GT(*ssim, kSaneSsim);
            EXPECT_LE(*ssim, 1.0);
        } else {
            EXPECT_NE(r.standardError.find("\nverified\n"), std::string::npos) << r.standardError;
        }
    }
}

// A picture made elsewhere, of the same length and sound as the fixture: no likeness to it.
std::string OtherPicture()
{
    const std::string path = CaseFolder("other-picture") + "/other.mp4";
    const ProcessResult made = RunProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "mandelbrot=size=160x120:rate=25", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=44100,pan=stereo|c0=c0|c1=c0", "-t", "3", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    EXPECT_EQ(made.exitStatus, 0) << made.standardError;
    return path;
}

TEST_F(VerifiedOutput, SpoiltOutputsAreCalledSuspicious)
{
    const std::vector<std::string> job = {"-vcodec", "libx264", "-acodec", "aac"};
    const std::string folder = CaseFolder("spoilt");
    const std::string made = folder + "/made.mkv";
    const ProcessResult converted = RunEncoder(Fixture("mp4"), job, made);
    ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
    ASSERT_TRUE(VerifiedSsim(converted.standardError)) << converted.standardError;

    const std::string cut = folder + "/cut.mkv";
    fs::copy_file(made, cut);
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const std::string soundless = folder + "/soundless.mkv";
    ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", made, "-map", "0:v", "-c", "copy", soundless}).exitStatus, 0);

    struct Case
    {
        const char* name;
        std::string source;
        std::string output;
        std::vector<std::string> job;
        const char* reason; // a piece of the encoder's "suspicious: " line
    };
    std::vector<std::string> oneSecond = job;
    oneSecond.insert(oneSecond.begin(), {"-t", "1"});
    const std::vector<Case> cases = {
        {"cut off halfway", Fixture("mp4"), cut, job, "the output lasts 00:00:01"},
        {"sound taken out", Fixture("mp4"), soundless, job, "the output has no sound"},
        {"longer than asked", Fixture("mp4"), made, oneSecond, "where 00:00:01.00 of the source were asked for"},
        {"another picture", OtherPicture(), made, job, "is unlike the source's (SSIM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {EncoderPath(), "-verify", "-i", c.source};
        argv.insert(argv.end(), c.job.begin(), c.job.end());
        argv.push_back(c.output);
        const auto size = fs::file_size(c.output);
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.exitStatus, 8) << r.standardError;
        const std::size_t line = r.standardError.find("suspicious: ");
        ASSERT_NE(line, std::string::npos) << r.standardError;
        EXPECT_NE(r.standardError.find(c.reason, line), std::string::npos) << r.standardError;
        // Read, never touched: the user gets to look at it.
        EXPECT_EQ(fs::file_size(c.output), size);
    }

    // The untouched output checks as the conversion found it; one that is not there is no check.
    std::vector<std::string> again = {EncoderPath(), "-verify", "-i", Fixture("mp4")};
    again.insert(again.end(), job.begin(), job.end());
    again.push_back(made);
    const ProcessResult same = RunProgram(again);
    EXPECT_EQ(same.exitStatus, 0) << same.standardError;
    EXPECT_EQ(VerifiedSsim(same.standardError), VerifiedSsim(converted.standardError));
    again.back() = folder + "/missing.mkv";
    const ProcessResult missing = RunProgram(again);
    EXPECT_EQ(missing.exitStatus, 4) << missing.standardError;
    EXPECT_NE(missing.standardError.find("convert first"), std::string::npos) << missing.standardError;
}

} // namespace
