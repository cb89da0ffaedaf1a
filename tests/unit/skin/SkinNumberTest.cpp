// Skin numbers: the table of files, and the stored number in config.ini.
#include "app/skin/SkinOperations.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace skin;

// SkinFileName maps 1 to 18 to fixed file names. Any other number, including 0, 19, negatives and
// the int extremes, gives "Silver.ssk", the same file as 10.
TEST(SkinNumber, MapsNumbersToFilesAndStraysToSilver)
{
    const struct
    {
        int number;
        const char* file;
    } cases[] = {
        {1, "Calmness.ssk"},   {2, "DiamondBlue.ssk"},  {3, "DiamondGreen.ssk"}, {4, "GlassGreen.ssk"},
        {5, "Longhorn.ssk"},   {6, "MacOS.ssk"},        {7, "MP10.ssk"},         {8, "MSN.ssk"},
        {9, "OneBlue.ssk"},    {10, "Silver.ssk"},      {11, "SportsBlack.ssk"}, {12, "SportsBlue.ssk"},
        {13, "Midsummer.ssk"}, {14, "Emerald.ssk"},     {15, "Warm.ssk"},        {16, "XPBlue.ssk"},
        {17, "XPGreen.ssk"},   {18, "XPSilver.ssk"},    {0, "Silver.ssk"},       {19, "Silver.ssk"},
        {-1, "Silver.ssk"},    {INT_MIN, "Silver.ssk"}, {INT_MAX, "Silver.ssk"},
    };
    // The number is streamed so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(SkinFileName(c.number), c.file) << c.number;
    // SkinFilePath adds "skins/" and the file name to the folder without doubling its trailing
    // slash.
    EXPECT_EQ(SkinFilePath("/opt/corvane/", 3), "/opt/corvane/skins/DiamondGreen.ssk");
}

// ReadSkinNumber gives 10 when config.ini is missing, the section or key is absent, or the value
// is empty or not a number. Section and key names match in any case and spaces around the value
// are trimmed. "0x3" reads as 3, and out-of-range numbers come back as stored.
TEST(SkinNumber, ReadsTheStoredNumberAsWrittenOrTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string config = dir.filePath("config.ini").toStdString();
    EXPECT_EQ(ReadSkinNumber(config), 10) << "no config.ini";

    const struct
    {
        const char* file;
        int number;
    } cases[] = {
        {"[common]\nlanguage=1\n", 10}, // no [skin] section
        {"[skin]\nother=3\n", 10},      // no skin key
        {"[skin]\nskin=x\n", 10},       {"[skin]\nskin=\n", 10},
        {"[skin]\nskin=3\n", 3},        {"[SKIN]\nSkin = 17 \n", 17}, // names match without regard to case
        {"[skin]\nskin=0x3\n", 3},      {"[skin]\nskin=0\n", 0},      // strays are kept as stored; applying maps them
        {"[skin]\nskin=19\n", 19},      {"[skin]\nskin=-1\n", -1},
    };
    // Each case rewrites the same file with Truncate, so no text from an earlier case is left in
    // it.
    for (const auto& c : cases) {
        QFile f(QString::fromStdString(config));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        EXPECT_EQ(ReadSkinNumber(config), c.number) << c.file;
    }
}

// SaveSkinNumber writes key "skin" in section "skin" and leaves the [setting] entry written before
// it untouched.
TEST(SkinNumber, SavesTheNumberBesideOtherSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string config = dir.filePath("config.ini").toStdString();
    platform::WriteIniString(config, "setting", "outputFolder", "/home/user/out");
    SaveSkinNumber(config, 3);
    EXPECT_EQ(platform::ReadIniString(config, "skin", "skin", ""), "3");
    SaveSkinNumber(config, 19); // written as given, no range test
    EXPECT_EQ(ReadSkinNumber(config), 19);
    EXPECT_EQ(platform::ReadIniString(config, "setting", "outputFolder", ""), "/home/user/out");
}

TEST(SkinNumber, SavingToAnUnwritableFileThrows)
{
    // A save whose folder does not exist throws std::runtime_error instead of returning quietly.
    EXPECT_THROW(SaveSkinNumber("/nonexistent/dir/config.ini", 3), std::runtime_error);
}
