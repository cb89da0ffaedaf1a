#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

TEST(CodePage, GbkBytesDecodeToChinese)
{
    // "转换" in GBK.
    const QByteArray gbk("\xD7\xAA\xBB\xBB", 4);
    EXPECT_EQ(platform::DecodeBytes(gbk, "GBK"), QString::fromUtf8("转换"));
    EXPECT_EQ(platform::EncodeText(QString::fromUtf8("转换"), "GBK"), gbk);
}

TEST(CodePage, AsciiKeepsEveryByte) { EXPECT_EQ(platform::DecodeBytes("Add\xE9", "ASCII").size(), 4); }

// What a terminal would act on is written out; every other byte, a backslash, a character of
// UTF-8 or GBK or a byte that is neither, is left as it is.
TEST(CodePage, ControlsEscapedForATerminal)
{
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain clip \xc3\xa9.avi", "plain clip \xc3\xa9.avi"},
        {"a\\b \xD7\xAA\xBB\xBB caf\xE9", "a\\b \xD7\xAA\xBB\xBB caf\xE9"},
        {"\x1b]0;owned\x07.avi", "\\e]0;owned\\x07.avi"},
        {"line\nbreak\tand\rback", "line\\nbreak\\tand\\rback"},
        {"del\x7f \x1f", "del\\x7f \\x1f"},
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ControlsEscaped(c.text), c.shown) << c.text;
}

// A dialog hands over a name that is not valid UTF-8 as text with replacement characters; the
// file's real bytes are found again, along the whole path.
TEST(PathBytesOf, FindsNamesShownWithReplacementCharacters)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ASSERT_EQ(::mkdir((root + "/d\xE9j\xE0").c_str(), 0755), 0);
    const std::string file = root + "/d\xE9j\xE0/caf\xE9.avi";
    std::ofstream(file) << "x";
    std::ofstream(root + "/plain.avi") << "x";

    EXPECT_EQ(platform::PathBytesOf(platform::FromSystemBytes(file)), file);
    EXPECT_EQ(platform::PathBytesOf(QString::fromStdString(root + "/plain.avi")), root + "/plain.avi");
    // Nothing there: the text's own bytes.
    EXPECT_EQ(platform::PathBytesOf(QString::fromStdString(root + "/gone.avi")), root + "/gone.avi");
    // Two names that show alike: no guess.
    std::ofstream(root + "/d\xE9j\xE0/caf\xE8.avi") << "y";
    EXPECT_NE(platform::PathBytesOf(platform::FromSystemBytes(file)), file);
}
