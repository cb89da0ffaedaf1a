// The Qt-free text rules: cutting at a separator and ASCII letter case.
#include "platform/TextSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitNonEmpty, DropsEmptyPieces)
{
    using V = std::vector<std::string>;
    const struct
    {
        std::string text, separator;
        V pieces;
    } cases[] = {
        {"a;;b;", ";", {"a", "b"}},
        {";", ";", {}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {";a", ";", {"a"}},
        {"01::02:03", ":", {"01", "02", "03"}},
        {"a<>b<><>c", "<>", {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SplitNonEmpty(c.text, c.separator), c.pieces) << c.text;
}

TEST(AsciiLower, ChangesOnlyTheAsciiCapitals)
{
    const struct
    {
        std::string text, lower;
    } cases[] = {
        {"", ""},
        {"AVI.MP4 Auto", "avi.mp4 auto"},
        {"@[`{", "@[`{"}, // the bytes around A-Z
        // Bytes over 0x7F are never letters here, whatever the locale says: UTF-8 and GBK
        // names keep every byte.
        {"\xC3\x89T\xC3\xA9", "\xC3\x89t\xC3\xA9"},
        {"\xB5\xC4.AVI", "\xB5\xC4.avi"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::AsciiLower(c.text), c.lower) << c.text;
    static_assert(platform::AsciiLower('Q') == 'q' && platform::AsciiLower('q') == 'q');
    EXPECT_EQ(platform::AsciiLower(static_cast<char>(0xC4)), static_cast<char>(0xC4));
}

} // namespace
