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

struct FailureCase {
  const char* name;
  std::function<std::string()> makeInput;  // returns the -i value
  Options options;                          // after -i, before the output
  bool withOutput;
  int exitStatus;
  const char* words;  // what the error line must say
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string Make(const std::string& name, const std::string& data) {
  std::string path = WorkFolder() + "/" + name;
  WriteFile(path, data);
  return path;
}

std::string RandomBytes(size_t n) {
  std::mt19937 rng(42);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

const Options kMp4 = {{"y", ""}, {"f", "mp4"}, {"ss", "00:00:00"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}};

const FailureCase kCases[] = {
    {"MissingFile", [] { return WorkFolder() + "/no-such-file.avi"; }, kMp4, true, 1, "no such file"},
    {"EmptyFile", [] { return Make("empty.avi", ""); }, kMp4, true, 1, "empty"},
    {"RandomBytesNamedAvi", [] { return Make("random.avi", RandomBytes(256 * 1024)); }, kMp4, true, 1, "cannot read input"},
    {"TruncatedMp4",
     [] {
       std::string whole = ReadFile(Fixture("mp4"));
       return Make("truncated.mp4", whole.substr(0, whole.size() / 2));
     },
     kMp4, true, 1, "cannot read input"},
    {"UnknownCodec", [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "mp4"}, {"vcodec", "nosuchcodec"}}, true, 1, "unknown codec 'nosuchcodec'"},
    {"RefusedVhook", [] { return Fixture("avi"); }, {{"y", ""}, {"vhook", "a.so"}}, true, 1, "-vhook"},
    {"RefusedSameq", [] { return Fixture("avi"); }, {{"y", ""}, {"sameq", ""}}, true, 1, "-sameq"},
    {"UnknownOption", [] { return Fixture("avi"); }, {{"y", ""}, {"bogus", ""}}, true, 1, "unknown option -bogus"},
    {"MissingValue", [] { return Fixture("avi"); }, {{"y", ""}, {"b", ""}}, false, 1, "-b needs a value"},
    {"NoOutput", [] { return Fixture("avi"); }, {{"y", ""}}, false, 1, "no output file"},
    {"H263RefusesFrameSize", [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "3gp"}, {"s", "320x240"}, {"vcodec", "h263"}, {"ar", "8000"}, {"ac", "1"}, {"acodec", "amr_nb"}},
     true, 1, "picture size of 320x240 is not valid"},
    {"AmrRefusesSampleRate", [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "3gp"}, {"s", "176x144"}, {"vcodec", "h263"}, {"ar", "44100"}, {"ac", "1"}, {"acodec", "amr_nb"}},
     true, 1, "sample rate 44100"},
    {"BadWrapperScript", [] { return Make("bad.avs", "DirectShowSource(\"x.avi\",convertfps=true)\r\nFadeOut(10)\r\n"); },
     kMp4, true, 2, "line 2"},
    {"ScriptImportsMissingScript", [] { return Make("import.avs", "Import(\"nowhere.avs\")\n"); }, kMp4, true, 2, "line 1"},
    {"ScriptImportsItself", [] { return Make("self.avs", "Import(\"self.avs\")\n"); }, kMp4, true, 2, "Import nested"},
    {"StartBeyondTheEnd", [] { return Fixture("avi"); },
     {{"y", ""}, {"f", "mp4"}, {"ss", "00:10:00"}}, true, 1, "beyond the end"},
};

class EncoderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EncoderFailure, ClearMessageNonZeroStatusAndTheOldOutputUntouched) {
  const FailureCase& c = GetParam();
  std::string folder = WorkFolder() + "/fail-" + c.name;
  RunProgram({"mkdir", "-p", folder});
  std::string output = folder + "/out.mp4";
  WriteFile(output, "precious");  // a file the user already had under the output name

  std::string line = SystemCommandLine(c.makeInput(), c.options, c.withOutput ? output : "");
  ProcessResult r = RunProgram(SplitCommandLine(line));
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

TEST(EncoderOutputSafety, ExistingOutputWithoutOverwriteIsAnError) {
  std::string output = WorkFolder() + "/kept.mp4";
  WriteFile(output, "precious");
  ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(Fixture("avi"), {{"f", "mp4"}}, output)));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.standardError.find("already exists"), std::string::npos) << r.standardError;
  EXPECT_EQ(ReadFile(output), "precious");
}

TEST(EncoderOutputSafety, OverwriteReplacesAnExistingOutputWithTheConversion) {
  std::string output = WorkFolder() + "/replaced.mp4";
  WriteFile(output, "old");
  ProcessResult r = RunProgram(SplitCommandLine(SystemCommandLine(Fixture("avi"), {{"y", ""}, {"f", "mp4"}}, output)));
  ASSERT_EQ(r.exitStatus, 0) << r.standardError;
  EXPECT_TRUE(ProbeFile(output).ok);
}

TEST(EncoderOutputSafety, UnwritableFolderNamesTheCause) {
  ProcessResult r = RunProgram(SplitCommandLine(
      SystemCommandLine(Fixture("avi"), {{"y", ""}, {"f", "mp4"}}, WorkFolder() + "/no-such-folder/out.mp4")));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.standardError.find("cannot write"), std::string::npos) << r.standardError;
  EXPECT_NE(r.standardError.find("no such folder"), std::string::npos) << r.standardError;
}

} // namespace
