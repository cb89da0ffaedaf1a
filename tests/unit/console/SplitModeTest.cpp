#include "console/SplitMode.h"

#include <gtest/gtest.h>

using console::CutPieces;
using console::SeparatorFor;

TEST(SplitMode, SeparatorOfEachMode)
{
    EXPECT_EQ(SeparatorFor(smNone, '\n'), "");
    EXPECT_EQ(SeparatorFor(sm0D0A, ';'), "\r\n");
    EXPECT_EQ(SeparatorFor(smSplitchar, '\n'), "\n");
    EXPECT_EQ(SeparatorFor(smSplitchar, '\0'), std::string(1, '\0'));
}

struct CutCase
{
    std::string buffer;
    std::string separator;
    std::vector<std::string> pieces;
    std::string rest;
    size_t searchFrom = 0; // the bytes in front were searched before
};

class CutPiecesCases : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CutPiecesCases, CutsAtEverySeparatorAndKeepsTheRest)
{
    const CutCase& c = GetParam();
    std::vector<std::string_view> views;
    const size_t used = CutPieces(c.buffer, c.separator, views, c.searchFrom);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.pieces);
    EXPECT_EQ(c.buffer.substr(used), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutPiecesCases,
    ::testing::Values(CutCase{"a\r\nb\r\nc", "\r\n", {"a", "b"}, "c"},
                      CutCase{"a\r", "\r\n", {}, "a\r"}, // the pair may be split across reads
                      CutCase{"a\r\r\nb", "\r\n", {"a\r"}, "b"}, CutCase{"\r\n\r\n", "\r\n", {"", ""}, ""},
                      CutCase{"x\r\ny\n", "\n", {"x\r", "y"}, ""}, // a CR before LF stays with the piece
                      CutCase{"a\n\nb\n", "\n", {"a", "", "b"}, ""}, CutCase{"\n", "\n", {""}, ""},
                      CutCase{"", "\n", {}, ""}, CutCase{"no separator", "\n", {}, "no separator"},
                      CutCase{"a;b", "", {}, "a;b"}, // smNone cuts nothing
                      CutCase{std::string("a\0b\0", 4), std::string(1, '\0'), {"a", "b"}, ""},
                      // A search that resumes still cuts its first piece from the start.
                      CutCase{"abc\r\nd\r\n", "\r\n", {"abc", "d"}, "", 3}, CutCase{"abcdef", "\n", {}, "abcdef", 4}));
