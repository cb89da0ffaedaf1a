/*
 * Checks console::SplitCommandLine against a table of command lines and the word lists Windows
 * programs get from them. Each case runs as its own parameterised test. On failure the message
 * repeats the raw line, so the failing row can be found in the table.
 */
#include "console/CommandLine.h"

#include <gtest/gtest.h>

using console::SplitCommandLine;
using Words = std::vector<std::string>;

// One row of the table: the raw command line and the words it must split into, the program name
// first.
struct SplitCase
{
    const char* line;
    Words words;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(CommandLineSplit, GivesTheWordsWindowsProgramsSee)
{
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words) << "command line: " << GetParam().line;
}

// The first word follows the program-name rule, where backslashes never escape. Later words follow
// the argument rule, where backslashes before a quote pair up. So "C:\Tools\" ends the first word
// with a backslash, while \"x\" in a later word gives a word holding literal quotes. Blank or
// empty lines give no words at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(SplitCase{"", {}}, SplitCase{" \t  ", {}}, SplitCase{"prog", {"prog"}},
                      SplitCase{"  prog  a\t\tb  ", {"prog", "a", "b"}},
                      // The program: quotes group blanks, backslashes are plain, text after the quote starts a word.
                      SplitCase{R"("/dir with blanks/prog" -i x)", {"/dir with blanks/prog", "-i", "x"}},
                      SplitCase{R"(C:\Tools\prog.exe a)", {R"(C:\Tools\prog.exe)", "a"}},
                      SplitCase{R"("C:\Tools\" a)", {R"(C:\Tools\)", "a"}}, SplitCase{R"("a b"c d)", {"a b", "c", "d"}},
                      SplitCase{R"("unterminated prog)", {"unterminated prog"}},
                      // Arguments: the documented examples of the Windows rules.
                      SplitCase{R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
                      SplitCase{R"(p "ab\"c" "\\" d)", {"p", "ab\"c", "\\", "d"}},
                      SplitCase{R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
                      SplitCase{R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
                      SplitCase{R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
                      // "" inside quotes is one literal quote and closes the quoted part.
                      SplitCase{R"(p a"b"" c d)", {"p", "ab\"", "c", "d"}}, SplitCase{R"(p """")", {"p", "\""}},
                      SplitCase{R"(p "")", {"p", ""}}, SplitCase{R"(p "" x "")", {"p", "", "x", ""}},
                      SplitCase{R"(p "a b)", {"p", "a b"}}, SplitCase{R"(p C:\path\ x)", {"p", R"(C:\path\)", "x"}},
                      SplitCase{R"(p "tail\\")", {"p", "tail\\"}}, SplitCase{R"(p \"x\")", {"p", "\"x\""}},
                      SplitCase{"p -ss 00:01:02 -i \"/in/my file.avi\" -y out.mp4",
                                {"p", "-ss", "00:01:02", "-i", "/in/my file.avi", "-y", "out.mp4"}}));
