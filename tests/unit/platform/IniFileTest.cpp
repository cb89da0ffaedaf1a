#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string file = dir.path().toStdString() + "/config.ini";
};

struct ReadCase
{
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

class IniReadTest : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeThePrivateProfileFunctions)
{
    const ReadCase& c = GetParam();
    Spit(file, c.content);
    EXPECT_EQ(platform::ReadIniString(file, c.section, c.key, "<def>"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniReadTest, ::testing::Values(
    ReadCase{"plain", "[setting]\nlogfile=1\n", "setting", "logfile", "1"},
    ReadCase{"section_case", "[SETTING]\nlogfile=1\n", "setting", "logfile", "1"},
    ReadCase{"key_case", "[setting]\nLogFile=1\n", "setting", "LOGFILE", "1"},
    ReadCase{"blanks_around", "  [ setting ]  \n   logfile   =   on  \n", "setting", "logfile", "on"},
    ReadCase{"quotes_removed", "[s]\nk=\"a b\"\n", "s", "k", "a b"},
    ReadCase{"only_one_pair_of_quotes", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
    ReadCase{"lone_quote_kept", "[s]\nk=\"x\n", "s", "k", "\"x"},
    ReadCase{"first_key_wins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
    ReadCase{"first_section_wins", "[s]\nk=1\n[s]\nk=2\nj=3\n", "s", "k", "1"},
    ReadCase{"later_duplicate_section_ignored", "[s]\nk=1\n[s]\nj=3\n", "s", "j", "<def>"},
    ReadCase{"missing_key", "[s]\nk=1\n", "s", "x", "<def>"},
    ReadCase{"key_in_other_section", "[a]\nk=1\n[b]\n", "b", "k", "<def>"},
    ReadCase{"crlf_lines", "[s]\r\nk=v\r\n", "s", "k", "v"},
    ReadCase{"empty_value", "[s]\nk=\n", "s", "k", ""},
    ReadCase{"equals_in_value", "[s]\nk=a=b\n", "s", "k", "a=b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, MissingFileGivesDefault)
{
    EXPECT_EQ(platform::ReadIniString(file, "s", "k", "d"), "d");
    EXPECT_EQ(platform::ReadIniInt(file, "s", "k", 7), 7);
}

TEST_F(IniFileTest, LongValueIsCutAt2047Bytes)
{
    Spit(file, "[s]\nk=" + std::string(3000, 'x') + "\n");
    EXPECT_EQ(platform::ReadIniString(file, "s", "k", "").size(), 2047u);
}

struct IntCase
{
    const char* text;
    int expected;
};

class IniIntTest : public IniFileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IniIntTest, IntegerRule)
{
    Spit(file, std::string("[s]\nk=") + GetParam().text + "\n");
    EXPECT_EQ(platform::ReadIniInt(file, "s", "k", 99), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniIntTest, ::testing::Values(
    IntCase{"3", 3}, IntCase{"-1", -1}, IntCase{"+4", 4}, IntCase{"0x3", 3}, IntCase{"0X1f", 31},
    IntCase{"$10", 16}, IntCase{"$FFFFFFFF", -1}, IntCase{"007", 7},
    IntCase{"x", 99}, IntCase{"", 99}, IntCase{"12abc", 99}, IntCase{"1.5", 99}, IntCase{"0x", 99},
    IntCase{"$", 99}, IntCase{"99999999999", 99}, IntCase{"1 2", 99}));

TEST_F(IniFileTest, FirstWriteCreatesTheFile)
{
    platform::WriteIniInt(file, "setting", "iComboxFormatIndex", 4);
    EXPECT_EQ(Slurp(file), "[setting]\niComboxFormatIndex=4\n");
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "iComboxFormatIndex", 0), 4);
}

TEST_F(IniFileTest, WriteReplacesTheFirstMatchAndKeepsEverythingElse)
{
    Spit(file, "; note\r\n[Common]\r\nlanguage=1\r\n\r\n[SETTING]\r\nLogFile=0\r\nother=x\r\n");
    platform::WriteIniString(file, "setting", "logfile", "1");
    platform::WriteIniString(file, "setting", "new", "v");
    platform::WriteIniString(file, "skin", "skin", "3");
    EXPECT_EQ(Slurp(file),
              "; note\r\n[Common]\r\nlanguage=1\r\n\r\n[SETTING]\r\nLogFile=1\r\nother=x\r\nnew=v\r\n"
              "[skin]\r\nskin=3\r\n");
}

TEST_F(IniFileTest, UnwritableFileRaisesUnableToWrite)
{
    const std::string bad = dir.path().toStdString() + "/missing-folder/config.ini";
    try {
        platform::WriteIniString(bad, "s", "k", "v");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + bad);
    }
}

TEST_F(IniFileTest, ChangeByAnotherProcessIsSeenAtTheNextRead)
{
    platform::WriteIniInt(file, "setting", "logfile", 0);
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "logfile", 5), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "[setting]\nlogfile=1\n";
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "logfile", 5), 1);
}

} // namespace
