// pendrel under a double-byte code page: a 0x5C byte that is the second half of a GBK
// character is not a backslash. Builds a zh_CN.GBK locale into a private folder with localedef
// (from the locales package) because hardly any machine has one generated.
#include "PendrelHarness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

extern char** environ;

namespace pendreltest {
namespace {

class GbkLocale : public PendrelTest
{
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pendrel-locale-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        localeDir_ = pattern;
        const std::string out = (localeDir_ / "zh_CN.GBK").string();
        const char* argv[] = {"localedef", "-c", "-i", "zh_CN", "-f", "GBK", out.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        if (posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    static void TearDownTestSuite()
    {
        std::error_code ec;
        if (!localeDir_.empty()) std::filesystem::remove_all(localeDir_, ec);
        localeDir_.clear();
    }

    void SetUp() override
    {
        PendrelTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(localeDir_ / "zh_CN.GBK" / "LC_CTYPE"))
            << "could not generate a zh_CN.GBK locale with localedef; scripts/setup.sh installs "
               "the locales package that it needs";
    }

    std::map<std::string, std::string> GbkEnv() const
    {
        return {{"LOCPATH", localeDir_.string()}, {"LC_ALL", "zh_CN.GBK"}};
    }

    static std::filesystem::path localeDir_;
};

std::filesystem::path GbkLocale::localeDir_;

struct CodePageCase
{
    const char* name;
    bool gbk;             // run under zh_CN.GBK, else under C.UTF-8
    std::string dir;      // argument 5
    std::string expected; // what "#progdir#" becomes
};

// "\xD5\x5C" is the GBK character U+8AA0, whose second byte is the backslash's.
const CodePageCase kCodePageCases[] = {
    {"GbkTrailByteNotDoubled", true, "C:\\\xD5\x5C\\dir", "C:\\\\\xD5\x5C\\\\dir"},
    {"GbkBackslashAfterCharacterDoubled", true, "\xD5\x5C\x5C", "\xD5\x5C\x5C\x5C"},
    {"GbkLoneLeadByteAtEndKept", true, "C:\\\xD5", "C:\\\\\xD5"},
    {"Utf8EveryBackslashByteDoubled", false, "C:\\\xD5\x5C\\dir", "C:\\\\\xD5\x5C\x5C\\\\dir"},
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

class CodePageTable : public GbkLocale, public ::testing::WithParamInterface<CodePageCase>
{
};

TEST_P(CodePageTable, DoublesBackslashesByCharacter)
{
    const CodePageCase& c = GetParam();
    WriteBytes(dir_ / "clip.reg", "\"Path\"=\"#progdir#\"\n");

    const RunResult r =
        RunPendrel({"clip.reg", "", "", "", c.dir}, dir_, c.gbk ? GbkEnv() : std::map<std::string, std::string>{});

    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), "\"Path\"=\"" + c.expected + "\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Pendrel, CodePageTable, ::testing::ValuesIn(kCodePageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// GBK text around placeholders, including characters whose second byte is an ASCII letter or
// a backslash, comes through unchanged and the placeholders are still found.
TEST_F(GbkLocale, GbkTemplateTextKept)
{
    const std::string gbkText = "\xD5\x5C\x81\x61\xB1\xED"; // 誠, 乣-range character, 表
    WriteBytes(dir_ / "clip.reg", gbkText + "#SETUPDIR#" + gbkText + "#progdir#\n");

    const RunResult r = RunPendrel({"clip.reg", "S:\\x", "", "", "P"}, dir_, GbkEnv());

    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), gbkText + "S:\\\\x" + gbkText + "P\r\n");
}

} // namespace
} // namespace pendreltest
