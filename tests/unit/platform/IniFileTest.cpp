/*
 * Tests for the INI reader and writer in platform. Reads match section and key without regard to
 * ASCII case, trim blanks, remove one pair of matching quotes, take the first match, accept CR, LF
 * and CR LF line ends, and fall back to the given default. Writes edit the file in place, keeping
 * every other line and its line end, and throw rather than overwrite a file that is unreadable,
 * not regular or too large. Each test gets a fresh temporary folder from the fixture, and
 * config.ini inside it does not exist until the test makes it.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/NoRootFileAccess.h"

namespace {

// Reads the whole file in binary mode so that CR and CR LF reach the comparison unchanged; a
// missing file gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binary mode keeps "\n" and "\r" exactly as written; an existing file is truncated first.
void Spit(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

class IniFileTest : public ::testing::Test
{
protected:
    // Removed with everything in it when the fixture is destroyed, after each test.
    QTemporaryDir dir;
    // Declared after dir so that dir is built first and its path is ready here; only the name is
    // made, not the file.
    std::string file = dir.path().toStdString() + "/config.ini";
};

// name becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
struct ReadCase
{
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

class IniReadTest : public IniFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(IniReadTest, ReadsLikeThePrivateProfileFunctions)
{
    const ReadCase& c = GetParam();
    Spit(file, c.content);
    // The default "<def>" tells a missing key apart from an empty value, which the empty_value
    // case expects as "".
    EXPECT_EQ(platform::ReadIniString(file, c.section, c.key, "<def>"), c.expected);
}

// Example, only_one_pair_of_quotes: the value ""x"" loses just its outer pair and reads back as
// "x" with its quotes. In later_duplicate_section_ignored, j sits only in the second [s], so it is
// not found and the default comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(ReadCase{"plain", "[setting]\nlogfile=1\n", "setting", "logfile", "1"},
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
                      ReadCase{"equals_in_value", "[s]\nk=a=b\n", "s", "k", "a=b"},
                      // Line ends: CR, LF and CR LF each end a line, mixed in one file too.
                      ReadCase{"cr_only_lines", "[s]\rk=v\rj=w\r", "s", "j", "w"},
                      ReadCase{"cr_only_value_ends_at_cr", "[s]\rk=v\r[t]\rk=x", "s", "k", "v"},
                      ReadCase{"mixed_line_ends", "[a]\r\nk=1\r[s]\nk=2\r\n", "s", "k", "2"},
                      ReadCase{"last_line_without_end", "[s]\nk=v", "s", "k", "v"},
                      // Quotes: one pair of the same kind around the whole value is removed.
                      ReadCase{"single_quotes_removed", "[s]\nk='a b'\n", "s", "k", "a b"},
                      ReadCase{"quotes_inside_blanks_removed", "[s]\nk=  \"a\"  \n", "s", "k", "a"},
                      ReadCase{"mixed_quotes_kept", "[s]\nk=\"a'\n", "s", "k", "\"a'"},
                      ReadCase{"one_pair_of_single_quotes", "[s]\nk=''x''\n", "s", "k", "'x'"},
                      ReadCase{"inner_quotes_kept", "[s]\nk=a \"b\" c\n", "s", "k", "a \"b\" c"},
                      ReadCase{"quote_alone_kept", "[s]\nk='\n", "s", "k", "'"},
                      ReadCase{"empty_quotes_give_empty", "[s]\nk=\"\"\n", "s", "k", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, MissingFileGivesDefault)
{
    EXPECT_EQ(platform::ReadIniString(file, "s", "k", "d"), "d");
    EXPECT_EQ(platform::ReadIniInt(file, "s", "k", 7), 7);
}

// 3000 bytes are written and 2047 come back, so a longer value is cut rather than rejected.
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

class IniIntTest : public IniFileTest, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(IniIntTest, IntegerRule)
{
    Spit(file, std::string("[s]\nk=") + GetParam().text + "\n");
    EXPECT_EQ(platform::ReadIniInt(file, "s", "k", 99), GetParam().expected) << GetParam().text;
}

// Decimal with an optional sign, hex after 0x, 0X or $, and leading zeros read as decimal (007 is
// 7). $FFFFFFFF gives -1, so hex fills 32 bits. Trailing text, an empty value, a bare prefix, a
// fraction, a blank inside or a decimal too large for int all give the default 99.
INSTANTIATE_TEST_SUITE_P(Cases, IniIntTest,
                         ::testing::Values(IntCase{"3", 3}, IntCase{"-1", -1}, IntCase{"+4", 4}, IntCase{"0x3", 3},
                                           IntCase{"0X1f", 31}, IntCase{"$10", 16}, IntCase{"$FFFFFFFF", -1},
                                           IntCase{"007", 7}, IntCase{"x", 99}, IntCase{"", 99}, IntCase{"12abc", 99},
                                           IntCase{"1.5", 99}, IntCase{"0x", 99}, IntCase{"$", 99},
                                           IntCase{"99999999999", 99}, IntCase{"1 2", 99}));

// A new file gets CR LF line ends, and the value reads back as the number written.
TEST_F(IniFileTest, FirstWriteCreatesTheFileWithCrLf)
{
    platform::WriteIniInt(file, "setting", "iComboxFormatIndex", 4);
    EXPECT_EQ(Slurp(file), "[setting]\r\niComboxFormatIndex=4\r\n");
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "iComboxFormatIndex", 0), 4);
}

struct WriteCase
{
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class IniWriteTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase>
{
};

// An edit keeps every line's own line end; lines it adds take the line end of the file's first line.
TEST_P(IniWriteTest, KeepsTheLineEndsOfTheFileItEdits)
{
    const WriteCase& c = GetParam();
    Spit(file, c.before);
    platform::WriteIniString(file, c.section, c.key, c.value);
    EXPECT_EQ(Slurp(file), c.after);
}

// Example, mixed_file_new_line_takes_first_end: the first line ends in LF, so the added j=2 ends
// in LF even though the line before it ends in CR LF. A last line without an end keeps none when
// changed, but gets the file's line end when a line follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        WriteCase{"lf_file_new_key", "[s]\nk=1\n", "s", "j", "2", "[s]\nk=1\nj=2\n"},
        WriteCase{"crlf_file_new_section", "[s]\r\nk=1\r\n", "t", "j", "2", "[s]\r\nk=1\r\n[t]\r\nj=2\r\n"},
        WriteCase{"cr_file_changed_key", "[s]\rk=1\rj=3\r", "s", "k", "2", "[s]\rk=2\rj=3\r"},
        WriteCase{"mixed_file_kept_line_by_line", "[s]\r\nk=1\nj=3\r", "s", "j", "4", "[s]\r\nk=1\nj=4\r"},
        WriteCase{"mixed_file_new_line_takes_first_end", "[s]\nk=1\r\n", "s", "j", "2", "[s]\nk=1\r\nj=2\n"},
        WriteCase{"last_line_without_end_changed", "[s]\nk=1", "s", "k", "2", "[s]\nk=2"},
        WriteCase{"last_line_without_end_gets_one_before_a_new_line", "[s]\r\nk=1", "s", "j", "2",
                  "[s]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"empty_file_gets_crlf", "", "s", "k", "v", "[s]\r\nk=v\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, AFileThatCanNotBeReadIsNeverWrittenOver)
{
    // Mode 0200: it may be written but not read, so a write would lose the other settings.
    const std::string settings = "[common]\r\nlanguage=1\r\n[setting]\r\nlogfile=1\r\n";
    Spit(file, settings);
    // The write and read below rely on this mode being in force.
    chmod(file.c_str(), 0200);
    {
        testsupport::NoRootFileAccess noRoot;
        // Stops the test if the guard says it is not in force, since the permission check would
        // then pass.
        ASSERT_TRUE(noRoot.Effective());
        EXPECT_NE(platform::IniFileUnreadableReason(file).find("Permission denied"), std::string::npos);
        try {
            platform::WriteIniString(file, "setting", "outputFolder", "/x");
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file), std::string::npos) << message;
            EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
        }
        // A file that can not be read gives defaults, just as a missing one does.
        EXPECT_EQ(platform::ReadIniInt(file, "common", "language", 2), 2); // defaults
    }
    // Read access comes back so that the file's bytes can be compared, and it must be byte for
    // byte what was there before the failed write.
    chmod(file.c_str(), 0600);
    EXPECT_EQ(Slurp(file), settings);
}

TEST_F(IniFileTest, ANonRegularOrHugeFileIsNotReadNorWrittenOver)
{
    // Only the reader's own checks keep the read below from hanging.
    mkfifo(file.c_str(), 0600);
    EXPECT_EQ(platform::ReadIniString(file, "s", "k", "d"), "d"); // would block in open
    EXPECT_NE(platform::IniFileUnreadableReason(file).find("named pipe"), std::string::npos);
    // The write throws and leaves the pipe in place.
    EXPECT_THROW(platform::WriteIniString(file, "s", "k", "v"), std::runtime_error);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Removed so that Spit below makes a regular file at the same path.
    unlink(file.c_str());

    // kIniMaxFileBytes filler bytes plus the 8-byte header put the file just over the limit. So
    // k=v on the second line is not read, and the write is refused with the size unchanged.
    const std::string huge = "[s]\nk=v\n" + std::string(platform::kIniMaxFileBytes, ';');
    Spit(file, huge);
    EXPECT_EQ(platform::ReadIniString(file, "s", "k", "d"), "d");
    EXPECT_THROW(platform::WriteIniString(file, "s", "k", "w"), std::runtime_error);
    EXPECT_EQ(Slurp(file).size(), huge.size());
}

TEST_F(IniFileTest, WriteReplacesTheFirstMatchAndKeepsEverythingElse)
{
    // A comment line, a blank line and capitalised names test what an edit keeps.
    Spit(file, "; note\r\n[Common]\r\nlanguage=1\r\n\r\n[SETTING]\r\nLogFile=0\r\nother=x\r\n");
    platform::WriteIniString(file, "setting", "logfile", "1");
    platform::WriteIniString(file, "setting", "new", "v");
    platform::WriteIniString(file, "skin", "skin", "3");
    // The existing key keeps its own spelling LogFile and only its value changes. The new key goes
    // after the last line of [SETTING], and the new section goes at the end, all with CR LF.
    EXPECT_EQ(Slurp(file), "; note\r\n[Common]\r\nlanguage=1\r\n\r\n[SETTING]\r\nLogFile=1\r\nother=x\r\nnew=v\r\n"
                           "[skin]\r\nskin=3\r\n");
}

// The folder does not exist, so the file can not be made; the message is exact, with the path.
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

// Shows that a read does not reuse what an earlier read or write found.
TEST_F(IniFileTest, ChangeByAnotherProcessIsSeenAtTheNextRead)
{
    platform::WriteIniInt(file, "setting", "logfile", 0);
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "logfile", 5), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child replaces the file with LF line ends and a new value.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "[setting]\nlogfile=1\n";
        // _exit ends the child here, before it returns into the test runner and runs the other
        // tests or any destructors.
        _exit(0);
    }
    int status = 0;
    // The parent waits for the child so that the file is fully written before the read.
    waitpid(pid, &status, 0);
    EXPECT_EQ(platform::ReadIniInt(file, "setting", "logfile", 5), 1);
}

} // namespace
