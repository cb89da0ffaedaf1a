// pendrel on well-formed templates: what the expanded file holds, byte for byte.
#include "PendrelHarness.h"

namespace pendreltest {
namespace {

struct ExpandCase
{
    const char* name;
    std::vector<std::string> dirs; // arguments 2 to 5 as given; fewer means the rest are missing
    std::string templateBytes;
    std::string expected;
};

const std::vector<std::string> kDirs = {"D:\\Setup", "C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files\\App"};

const ExpandCase kExpandCases[] = {
    {"ProgramDirBackslashesDoubledTemplateOnesKept", kDirs, "@=\"#progdir#\\app.exe\"\n",
     "@=\"C:\\\\Program Files\\\\App\\app.exe\"\r\n"},
    {"EveryPlaceholderInItsPlace", kDirs, "s=#setupdir#\nw=#windir#\ny=#sysdir#\np=#progdir#\n",
     "s=D:\\\\Setup\r\nw=C:\\\\Windows\r\ny=C:\\\\Windows\\\\System32\r\n"
     "p=C:\\\\Program Files\\\\App\r\n"},
    {"LetterCaseIgnoredAndEveryOccurrenceReplaced",
     {"S", "W", "Y", "P"},
     "#SYSDIR#|#SysDir#|#sysdir#|#SYSDIR##sysdir#|#SetupDir#|#WINDIR#|#ProgDir#\n",
     "Y|Y|Y|YY|S|W|P\r\n"},
    {"NearMissesLeftAlone",
     {"S", "W", "Y", "P"},
     "#sysdir|sysdir#|# sysdir#|#sys dir#|##sysdir\n",
     "#sysdir|sysdir#|# sysdir#|#sys dir#|##sysdir\r\n"},
    {"SetupDirContainingWindirGetsItFilled",
     {"D:\\#windir#\\Setup", "C:\\Windows"},
     "#setupdir#\n",
     "D:\\\\C:\\\\Windows\\\\Setup\r\n"},
    // The order is fixed: a placeholder inside a later directory is not filled again.
    {"ProgramDirContainingSetupdirStaysAsGiven",
     {"S", "W", "Y", "P\\#setupdir#"},
     "#progdir#\n",
     "P\\\\#setupdir#\r\n"},
    {"OnlyTemplateGivenRemovesEveryPlaceholder", {}, "a=#setupdir#|#windir#|#sysdir#|#progdir#=b\n", "a=|||=b\r\n"},
    {"MissingTrailingArgumentsReadAsEmpty", {"S", "W"}, "#setupdir#,#windir#,#sysdir#,#progdir#\n", "S,W,,\r\n"},
    {"LastLineWithoutLineEndGetsCrLf", kDirs, "one\ntwo", "one\r\ntwo\r\n"},
    {"LfOnlyBecomesCrLf", kDirs, "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
    {"CrLfKept", kDirs, "a\r\nb\r\n", "a\r\nb\r\n"},
    {"EmptyLinesKept", kDirs, "\na\n\n\nb\n", "\r\na\r\n\r\n\r\nb\r\n"},
    {"LoneCrIsPartOfTheLine", kDirs, "a\rb\n", "a\rb\r\n"},
    {"EmptyTemplateGivesEmptyFile", kDirs, "", ""},
    {"CtrlZMidLineEndsTheFile", kDirs, "one\ntw\x1Ao\nthree\n", "one\r\ntw\r\n"},
    {"CtrlZAtLineStartEndsTheFile", kDirs, "one\n\x1Atwo\n", "one\r\n"},
    {"CtrlZFirstGivesEmptyFile", kDirs,
     "\x1A"
     "abc\n",
     ""},
    {"NulBytesKept", {"S"}, std::string("a\0#setupdir#\0b\n", 15), std::string("a\0S\0b\r\n", 7)},
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandTable : public PendrelTest, public ::testing::WithParamInterface<ExpandCase>
{
};

TEST_P(ExpandTable, ExpandsTemplateInPlace)
{
    const ExpandCase& c = GetParam();
    WriteBytes(dir_ / "clip.reg", c.templateBytes);
    std::vector<std::string> args{"clip.reg"};
    args.insert(args.end(), c.dirs.begin(), c.dirs.end());

    const RunResult r = RunPendrel(args, dir_);

    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(ReadBytes(dir_ / "clip.reg"), c.expected);
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"clip.reg"}) << "the work file must be gone";
}

INSTANTIATE_TEST_SUITE_P(Pendrel, ExpandTable, ::testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line far longer than any read buffer, with a CR LF and placeholders lying across the
// power-of-two offsets where a chunked reader refills.
TEST_F(PendrelTest, MegabyteLineExpandedWhole)
{
    std::string tmpl(65535, 'a');
    tmpl += "\r\n"; // CR at offset 65535, LF at 65536
    std::string expected(65535, 'a');
    expected += "\r\n";

    std::string line, expectedLine;
    auto filler = [&](size_t n, char ch) {
        line.append(n, ch);
        expectedLine.append(n, ch);
    };
    auto placeholder = [&] {
        line += "#ProgDir#";
        expectedLine += "P:\\\\x";
    };
    placeholder();
    // The line starts at offset 65537; put placeholders across offsets 131072 and 1 MiB.
    filler(131068 - 65537 - line.size(), 'b');
    placeholder();
    filler((1u << 20) - 4 - 65537 - line.size(), 'c');
    placeholder();
    filler(200000, 'd');
    placeholder();
    tmpl += line + "\nend";
    expected += expectedLine + "\r\nend\r\n";
    ASSERT_GT(line.size(), 1u << 20);
    WriteBytes(dir_ / "big.reg", tmpl);

    const RunResult r = RunPendrel({"big.reg", "S", "W", "Y", "P:\\x"}, dir_);

    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string out = ReadBytes(dir_ / "big.reg");
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "expanded megabyte line differs";
}

// The template may be named by a full path and its folder may contain blanks; the work file
// sits beside it.
TEST_F(PendrelTest, TemplateGivenByFullPathWithBlanks)
{
    std::filesystem::create_directory(dir_ / "Program Files");
    const auto tmpl = dir_ / "Program Files" / "my clip.reg";
    WriteBytes(tmpl, "#windir#\n");

    const RunResult r = RunPendrel({tmpl.string(), "", "C:\\Windows"}, dir_);

    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(ReadBytes(tmpl), "C:\\\\Windows\r\n");
    EXPECT_EQ(ListDir(dir_ / "Program Files"), std::vector<std::string>{"my clip.reg"});
}

} // namespace
} // namespace pendreltest
