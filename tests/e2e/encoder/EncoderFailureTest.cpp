// Inputs and settings that cannot be converted: each must end with a clear one-line message
// and a non-zero status, leave nothing under the output name and an existing file untouched.
#include "EncoderFixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace e2e;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// Where the encoder is told to write: nowhere, the usual out.mp4 in the case's folder (where
// a file the user already had lies), or a name the case makes from that folder.
using OutputMaker = std::function<std::string(const std::string& folder)>;
const OutputMaker kNoOutput = [](const std::string&) { return std::string(); };
const OutputMaker kUsualOutput = [](const std::string& folder) { return folder + "/out.mp4"; };

struct FailureCase
{
    const char* name;
    std::function<std::string()> makeInput; // returns the -i value
    Options options;                        // after -i, before the output
    OutputMaker output;
    int exitStatus;
    const char* words;                     // what the error line must say
    std::vector<std::string> wrapper = {}; // runs the encoder under this command (a limit)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string Make(const std::string& name, const std::string& data)
{
    std::string path = WorkFolder() + "/" + name;
    WriteFile(path, data);
    return path;
}

std::string RandomBytes(size_t n)
{
    std::mt19937 rng(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// An AVI whose video chunks after the first third hold only zeros: they keep their place and
// time, but no picture decodes from them.
std::string AviWithBlankVideoTail()
{
    std::string avi = ReadFile(Fixture("avi"));
    std::vector<std::pair<size_t, size_t>> video; // payload offset and size
    for (size_t pos = avi.find("movi") + 4; pos + 8 <= avi.size();) {
        const std::string tag = avi.substr(pos, 4);
        const size_t size = static_cast<unsigned char>(avi[pos + 4]) | static_cast<unsigned char>(avi[pos + 5]) << 8
                            | static_cast<unsigned char>(avi[pos + 6]) << 16
                            | static_cast<size_t>(static_cast<unsigned char>(avi[pos + 7])) << 24;
        if (tag == "idx1") break;
        if (tag == "LIST") {
            pos += 12;
            continue;
        }
        if (tag == "00dc") video.emplace_back(pos + 8, size);
        pos += 8 + size + (size & 1);
    }
    for (size_t i = video.size() / 3; i < video.size(); ++i)
        avi.replace(video[i].first, video[i].second, video[i].second, '\0');
    return Make("blank-video-tail.avi", avi);
}

const Options kMp4 = {{"y", ""}, {"f", "mp4"}, {"ss", "00:00:00"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}};

// Exit statuses: 1 the command line asks something impossible, 2 an unreadable wrapper
// script, 3 the input cannot be read or converted, 4 the output cannot be written, 5 the input
// is no media at all.
const FailureCase kCases[] = {
    {"MissingFile", [] { return WorkFolder() + "/no-such-file.avi"; }, kMp4, kUsualOutput, 3, "no such file"},
    {"InputIsAFolder", [] { return WorkFolder(); }, kMp4, kUsualOutput, 3, "it is a folder"},
    {"EmptyFile", [] { return Make("empty.avi", ""); }, kMp4, kUsualOutput, 3, "empty"},
    // Opening a named pipe blocks until something writes to it, and a device never ends.
    {"InputIsANamedPipe",
     [] {
         std::string path = WorkFolder() + "/pipe.avi";
         RunProgram({"mkfifo", path});
         return path;
     },
     kMp4, kUsualOutput, 3, "it is a named pipe"},
    {"InputIsADevice", [] { return std::string("/dev/zero"); }, kMp4, kUsualOutput, 3, "it is a device"},
    {"CutRightAfterItsHeader",
     [] {
         std::string whole = ReadFile(Fixture("avi"));
         return Make("cut-after-header.avi", whole.substr(0, whole.find("movi") + 4));
     },
     kMp4, kUsualOutput, 3, "cut short or damaged"},
    {"DamagedStreamHeader",
     [] {
         // The sound stream's format tag overwritten: a stream that names no codec.
         std::string avi = ReadFile(Fixture("avi"));
         size_t strf = avi.find("strf", avi.find("strf") + 4);
         avi.replace(strf + 8, 2, "\xFE\xCA");
         return Make("damaged-header.avi", avi);
     },
     kMp4, kUsualOutput, 3, "header of its audio stream 1 is damaged"},
    // Two of the three seconds of pictures lost: a failure, never a short "success".
    {"VideoLostAfterItsFirstSecond", AviWithBlankVideoTail, kMp4, kUsualOutput, 3, "the input is damaged"},
    // No media at all: a status of its own, so the converter doesn't blame a missing decoder.
    {"RandomBytesNamedAvi", [] { return Make("random.avi", RandomBytes(256 * 1024)); }, kMp4, kUsualOutput, 5,
     "not a video or audio file"},
    {"TruncatedMp4",
     [] {
         std::string whole = ReadFile(Fixture("mp4"));
         return Make("truncated.mp4", whole.substr(0, whole.size() / 2));
     },
     kMp4, kUsualOutput, 3, "cannot read input"},
    // A small text under a media name that lists another file the program may read (a playlist,
    // a list of files): refused, never converted into that other file.
    {"PlaylistNamingAnotherFile",
     [] {
         return Make("evil.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + Fixture("mp4")
                                     + "\n#EXT-X-ENDLIST\n");
     },
     kMp4, kUsualOutput, 3, "it is a list of other files"},
    {"FileListNamingAnotherFile",
     [] { return Make("list.avi", "ffconcat version 1.0\nfile '" + Fixture("avi") + "'\n"); }, kMp4, kUsualOutput,
     3, "it is a list of other files"},
    {"NoStreamTheFormatTakes",
     [] { return Fixture("wav"); },
     {{"y", ""}, {"f", "mp4"}, {"an", ""}},
     kUsualOutput,
     3,
     "no video stream"},
    {"UnknownCodec",
     [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "mp4"}, {"vcodec", "nosuchcodec"}},
     kUsualOutput,
     1,
     "unknown codec 'nosuchcodec'"},
    {"RefusedVhook", [] { return Fixture("avi"); }, {{"y", ""}, {"vhook", "a.so"}}, kUsualOutput, 1, "-vhook"},
    {"RefusedSameq", [] { return Fixture("avi"); }, {{"y", ""}, {"sameq", ""}}, kUsualOutput, 1, "-sameq"},
    {"UnknownOption",
     [] { return Fixture("avi"); },
     {{"y", ""}, {"bogus", ""}},
     kUsualOutput,
     1,
     "unknown option -bogus"},
    {"MissingValue", [] { return Fixture("avi"); }, {{"y", ""}, {"b", ""}}, kNoOutput, 1, "-b needs a value"},
    {"NoOutput", [] { return Fixture("avi"); }, {{"y", ""}}, kNoOutput, 1, "no output file"},
    {"H263RefusesFrameSize",
     [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "3gp"}, {"s", "320x240"}, {"vcodec", "h263"}, {"ar", "8000"}, {"ac", "1"}, {"acodec", "amr_nb"}},
     kUsualOutput,
     1,
     "picture size of 320x240 is not valid"},
    {"AmrRefusesSampleRate",
     [] { return Fixture("avi"); },
     {{"y", ""},
      {"f", "3gp"},
      {"s", "176x144"},
      {"vcodec", "h263"},
      {"ar", "44100"},
      {"ac", "1"},
      {"acodec", "amr_nb"}},
     kUsualOutput,
     1,
     "sample rate 44100"},
    {"StartBeyondTheEnd",
     [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "mp4"}, {"ss", "00:10:00"}},
     kUsualOutput,
     1,
     "beyond the end"},
    {"BadWrapperScript",
     [] { return Make("bad.avs", "DirectShowSource(\"x.avi\",convertfps=true)\r\nFadeOut(10)\r\n"); }, kMp4,
     kUsualOutput, 2, "line 2"},
    {"ScriptImportsMissingScript", [] { return Make("import.avs", "Import(\"nowhere.avs\")\n"); }, kMp4, kUsualOutput,
     2, "line 1"},
    {"ScriptImportsItself", [] { return Make("self.avs", "Import(\"self.avs\")\n"); }, kMp4, kUsualOutput, 2,
     "Import nested"},
    {"OutputFolderMissing", [] { return Fixture("avi"); }, kMp4,
     [](const std::string& folder) { return folder + "/no-such-folder/out.mp4"; }, 4, "no such folder"},
    {"OutputIsAFolder", [] { return Fixture("avi"); }, kMp4, [](const std::string& folder) { return folder; }, 4,
     "it is a folder"},
    // A file system that takes no new file (sysfs, as a read-only folder would).
    {"OutputFolderReadOnly", [] { return Fixture("avi"); }, kMp4, [](const std::string&) { return "/sys/out.mp4"; }, 4,
     "cannot write /sys/out.mp4"},
    // A file size limit fails the writes as a full disk does.
    {"OutputWriteFails",
     [] { return Fixture("avi"); },
     kMp4,
     kUsualOutput,
     4,
     "cannot write",
     {"prlimit", "--fsize=20000"}},
};

class EncoderFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(EncoderFailure, ClearMessageNonZeroStatusAndTheOldOutputUntouched)
{
    const FailureCase& c = GetParam();
    std::string folder = WorkFolder() + "/fail-" + c.name;
    RunProgram({"mkdir", "-p", folder});
    std::string output = folder + "/out.mp4";
    WriteFile(output, "precious"); // a file the user already had under the output name

    std::string line = SystemCommandLine(c.makeInput(), c.options, c.output(folder));
    std::vector<std::string> argv = c.wrapper;
    for (const std::string& word : SplitCommandLine(line)) argv.push_back(word);
    ProcessResult r = RunProgram(argv);
    EXPECT_EQ(r.signal, 0) << "crashed: " << r.standardError;
    // Under a sanitizer build a report ends the encoder with status 1 too; look for it.
    EXPECT_EQ(r.standardError.find("Sanitizer"), std::string::npos) << r.standardError;
    EXPECT_EQ(r.standardError.find("runtime error:"), std::string::npos) << r.standardError;
    EXPECT_EQ(r.exitStatus, c.exitStatus) << line << "\n" << r.standardError;

    int errorLines = 0;
    std::istringstream lines(r.standardError);
    std::string text;
    while (std::getline(lines, text)) {
        if (text.rfind("error: ", 0) != 0) continue;
        ++errorLines;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
    }
    EXPECT_EQ(errorLines, 1) << r.standardError;
    EXPECT_EQ(ReadFile(output), "precious");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"out.mp4"}) << "left a temporary file behind";
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncoderFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncoderOutputSafety, ExistingOutputWithoutOverwriteIsAnError)
{
    std::string output = WorkFolder() + "/kept.mp4";
    WriteFile(output, "precious");
    ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(Fixture("avi"), {{"f", "mp4"}}, output)));
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_NE(r.standardError.find("already exists"), std::string::npos) << r.standardError;
    EXPECT_EQ(ReadFile(output), "precious");
}

TEST(EncoderOutputSafety, OverwriteReplacesAnExistingOutputWithTheConversion)
{
    std::string output = WorkFolder() + "/replaced.mp4";
    WriteFile(output, "old");
    ProcessResult r =
        RunProgram(SplitCommandLine(SystemCommandLine(Fixture("avi"), {{"y", ""}, {"f", "mp4"}}, output)));
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    EXPECT_TRUE(ProbeFile(output).ok);
}

} // namespace
