#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, GbkBytesDecodeToChinese)
{
    // "转换" in GBK.
    const QByteArray gbk("\xD7\xAA\xBB\xBB", 4);
    EXPECT_EQ(platform::DecodeBytes(gbk, "GBK"), QString::fromUtf8("转换"));
    EXPECT_EQ(platform::EncodeText(QString::fromUtf8("转换"), "GBK"), gbk);
}

TEST(CodePage, AsciiKeepsEveryByte)
{
    EXPECT_EQ(platform::DecodeBytes("Add\xE9", "ASCII").size(), 4);
}
