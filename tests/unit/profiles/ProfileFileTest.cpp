// The profile file format: plain and enciphered lines, splitting, flags, failures and the
// partial assignment a failed load leaves behind.
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "profiles/ProfileCipher.h"
#include "profiles/ProfileError.h"
#include "profiles/TVideoProfile.h"
#include "platform/TextSplit.h"
#include "profiles/TextSplit.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace profiles;

namespace {

// Short name for the field separator, so test lines can be built by concatenation. The splitting
// cases that pass S rely on its text.
const std::string S = kFieldSeparator;

// A complete 14-field profile line with recognisable values.
std::string FullLine(const std::string& name = "Phone", const std::string& tail = "")
{
    // Fourteen fields in order: name, remark, extension and container, then settings written
    // default|values|flag at positions 4–7 and 9–12, with single flags at 8 and 13. tail goes
    // after the last field, so it can add a fifteenth field or a trailing separator.
    return name + S + "for phones" + S + "3gp" + S + "3gp" + S + "h263|h263|0" + S + "128|-1;64;128|1" + S
           + "15|10;15|1" + S + "176x144|128x96;176x144|1" + S + "1" + S + "libopencore_amrnb|libopencore_amrnb|0" + S
           + "12.2|12.2|1" + S + "8000|8000|0" + S + "1|1|0" + S + "1" + tail;
}

class ProfileFileTest : public ::testing::Test
{
protected:
    // Writes into this test's own temporary folder and returns the path for LoadFromFile.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        // Binary mode keeps CR LF and other bytes exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Looks the name up in the ordered name/value list. A missing name records a failure and
    // returns an empty value, so the test goes on.
    std::string Field(const TVideoProfile& p, const std::string& name)
    {
        for (const auto& [n, v] : p.Fields())
            if (n == name) return v;
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    QTemporaryDir dir;
};

// Enciphers with the default key, the same key the profile tests set on TVideoProfile.
std::string Enciphered(const std::string& plain) { return EncipherProfileText(plain, kDefaultProfileKey); }

} // namespace

TEST(TextSplitTest, SplitFieldsKeepsEmptyPiecesAndSplitNonEmptyDropsThem)
{
    using V = std::vector<std::string>;
    struct Case
    {
        std::string text, sep;
        V fields, nonEmpty;
    };
    // Three splitters get the same cases. SplitFields keeps empty pieces, so n separators give n+1
    // fields: "a;;b;" gives 4 and "" gives one empty field. SplitNonEmpty drops the empty pieces,
    // so "" gives none.
    const Case cases[] = {
        {"", ";", {""}, {}},
        {"abc", ";", {"abc"}, {"abc"}},
        {"a;;b;", ";", {"a", "", "b", ""}, {"a", "b"}},
        {";", ";", {"", ""}, {}},
        {"320x240;;176x144;", ";", {"320x240", "", "176x144", ""}, {"320x240", "176x144"}},
        {"x|a;b|1", "|", {"x", "a;b", "1"}, {"x", "a;b", "1"}},
        {"A[QUORVEL][QUORVEL]B", S, {"A", "", "B"}, {"A", "B"}},
        // The separator is searched from the left, so overlapping text is cut at the first.
        {"a[QUORVEL]QUORVEL]b", S, {"a", "QUORVEL]b"}, {"a", "QUORVEL]b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFields(c.text, c.sep), c.fields) << c.text;
        EXPECT_EQ(TVideoProfile::SplitFields(c.text, c.sep), c.fields) << c.text;
        EXPECT_EQ(platform::SplitNonEmpty(c.text, c.sep), c.nonEmpty) << c.text;
    }
}

TEST(ProfileCipherTest, KnownPairsAndRoundTrips)
{
    EXPECT_EQ(Enciphered("12345678"), "+uIXZJLQJGx0kQ9wXay6Tw==");
    EXPECT_EQ(Enciphered(""), "dJEPcF2suk8=");
    EXPECT_EQ(DecipherProfileText("+uIXZJLQJGx0kQ9wXay6Tw==", kDefaultProfileKey), "12345678");
    // A last block with count 0 adds nothing.
    EXPECT_EQ(DecipherProfileText("dJEPcF2suk8=", kDefaultProfileKey), "");
    // The decoded length is (n/8+1)*8: 8 bytes for 0–7 characters, 16 for 8–15 and 24 for 16–17.
    // For n=8, a whole extra block is added.
    for (std::size_t n = 0; n <= 17; ++n) {
        const std::string plain = std::string("abcdefghijklmnopq").substr(0, n);
        const std::string text = Enciphered(plain);
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(text)).size(),
                  static_cast<qsizetype>((n / 8 + 1) * 8));
        EXPECT_EQ(DecipherProfileText(text, kDefaultProfileKey), plain) << n;
    }
}

TEST(ProfileCipherTest, BytesAfterTheLastWholeBlockAreIgnored)
{
    QByteArray bytes = QByteArray::fromBase64("+uIXZJLQJGx0kQ9wXay6Tw==");
    // The three bytes come after two whole blocks and must not change the deciphered text.
    bytes.append("xyz");
    EXPECT_EQ(DecipherProfileText(bytes.toBase64().toStdString(), kDefaultProfileKey), "12345678");
}

TEST(ProfileCipherTest, MalformedTextIsRefusedWithItsMessage)
{
    // A single block whose count byte is 9: the first block of the cipher text of
    // "1234567" followed by the byte 9.
    const QByteArray block =
        QByteArray::fromBase64(QByteArray::fromStdString(Enciphered(std::string("1234567\x09", 8)))).left(8);
    struct Case
    {
        std::string text, message;
    };
    // Empty text and anything under one 8-byte block give "Invalid file format". Any blank,
    // newline, stray character, misplaced '=' or wrong padding gives "Invalid Base64 Character",
    // so the text is not trimmed.
    const Case cases[] = {
        {"", "Invalid file format"},
        {"QUJD", "Invalid file format"}, // three bytes: no whole block
        {"dJEPcF2suk8= ", "Invalid Base64 Character"},
        {" dJEPcF2suk8=", "Invalid Base64 Character"},
        {"dJEPcF2s\nuk8=", "Invalid Base64 Character"},
        {"dJEPcF2suk8!", "Invalid Base64 Character"},
        {"dJEP=F2suk8=", "Invalid Base64 Character"},
        {"dJEPcF2suk8", "Invalid Base64 Character"}, // last group not filled with "="
        {"dJEPcF2suk8===", "Invalid Base64 Character"},
        {block.toBase64().toStdString(), "Invalid file format"},
    };
    for (const Case& c : cases) {
        try {
            DecipherProfileText(c.text, kDefaultProfileKey);
            // Reached only when deciphering did not throw, which means the malformed text was
            // accepted.
            ADD_FAILURE() << "accepted \"" << c.text << "\"";
        } catch (const ProfileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(ProfileCipherTest, KeySettingDefaultsToTheFormatsKeyAndRefusesMalformedValues)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/config.ini";
    // With no settings file, the default key is used.
    EXPECT_EQ(ReadProfileKey(ini), kDefaultProfileKey); // no file
    platform::WriteIniString(ini, kProfileKeySection, kProfileKeyName, "0123456789abcDEF");
    // Mixed-case hex is accepted, and FormatDesKey writes it back in upper case.
    EXPECT_EQ(FormatDesKey(ReadProfileKey(ini)), "0123456789ABCDEF");
    // Fifteen digits, seventeen digits, a non-hex digit and a word are all refused. The message
    // must name the setting and quote the bad value.
    for (const char* bad : {"0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", "tusk"}) {
        platform::WriteIniString(ini, kProfileKeySection, kProfileKeyName, bad);
        try {
            ReadProfileKey(ini);
            ADD_FAILURE() << bad;
        } catch (const ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(kProfileKeyName), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
        }
    }
}

TEST_F(ProfileFileTest, PlainAndEncipheredLinesLoadTheSameFields)
{
    const std::string line = FullLine();
    struct Case
    {
        const char* what;
        std::string content;
    };
    // Only the first line is read. The trailing separator, the lines that follow and a CR before
    // the LF must not change any field.
    const Case cases[] = {
        {"plain", line},
        {"plain, trailing separator", FullLine("Phone", S)},
        {"plain, further lines", line + "\nnot a profile\n"},
        {"plain, CR LF", line + "\r\nnot a profile\r\n"},
        {"enciphered", Enciphered(line)},
        {"enciphered, further lines", Enciphered(line) + "\r\n" + "garbage line\n"},
    };
    for (const Case& c : cases) {
        TVideoProfile p;
        // The key is set on the object, so the enciphered cases use the default key and not one
        // read from a settings file.
        p.SetCipherKey(kDefaultProfileKey);
        p.LoadFromFile(Write("p.pf", c.content));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p.ProfileName(), "Phone");
        EXPECT_EQ(p.Remark(), "for phones");
        EXPECT_EQ(p.Extension(), "3gp");
        EXPECT_EQ(p.ContainerFormat(), "3gp");
        EXPECT_EQ(p.VideoCodecDefault(), "h263");
        EXPECT_FALSE(p.VideoCodecEnabled());
        EXPECT_EQ(p.VideoBitrateValues(), "-1;64;128");
        EXPECT_TRUE(p.VideoBitrateEnabled());
        EXPECT_EQ(p.FrameRateDefault(), "15");
        EXPECT_EQ(p.VideoSizeValues(), "128x96;176x144");
        EXPECT_TRUE(p.VideoEnabled());
        EXPECT_EQ(p.AudioCodecValues(), "libopencore_amrnb");
        EXPECT_EQ(p.AudioBitrateDefault(), "12.2");
        EXPECT_EQ(p.SampleRateDefault(), "8000");
        EXPECT_FALSE(p.SampleRateEnabled());
        EXPECT_EQ(p.ChannelsValues(), "1");
        EXPECT_FALSE(p.ChannelsEnabled());
        EXPECT_TRUE(p.AudioEnabled());
        // The named list has the same length whichever form the line came in.
        EXPECT_EQ(p.Fields().size(), 34u);
    }
}

TEST_F(ProfileFileTest, FieldsAreTakenAsTheyStandAndEmptyFieldsKeepTheirPlace)
{
    TVideoProfile p;
    // A name with surrounding spaces, an empty remark, an upper-case extension and a video codec
    // setting with four sub-fields. The rest of the line is FullLine's, from its bitrate field on.
    p.LoadFromFile(Write("p.pf", " My Name " + S + S + "MP4" + S + "mp4" + S + "x|a;b|1|extra"
                                     + FullLine("").substr(FullLine("").find(S + "128|"))));
    // Fields are not trimmed, so the spaces stay.
    EXPECT_EQ(p.ProfileName(), " My Name ");
    EXPECT_EQ(p.Remark(), "");
    EXPECT_EQ(p.Extension(), "MP4");
    EXPECT_EQ(p.VideoCodecDefault(), "x");
    // The fourth sub-field "extra" is ignored, and the third, "1", turns the setting on.
    EXPECT_EQ(p.VideoCodecValues(), "a;b");
    EXPECT_TRUE(p.VideoCodecEnabled());
    EXPECT_EQ(p.VideoBitrateDefault(), "128");
}

TEST_F(ProfileFileTest, OnlyWithinInAFifteenthFieldMakesTheFrameALimit)
{
    // Only the exact text "within" in the fifteenth field makes the frame a limit. Case, a leading
    // blank, another word or an empty field all leave it exact.
    const std::pair<std::string, bool> cases[] = {
        {"", false},          // a profile written before the field: the exact frame
        {S, false},           // an empty fifteenth field
        {S + "within", true}, //
        {S + "within" + S + "normal|normal;bitrate|1" + S + "more", true}, // fields after 15 are ignored
        {S + "exact", false},                                              //
        {S + "Within", false},                                             // taken as written, like every other field
        {S + " within", false},                                            //
    };
    for (const auto& [tail, limit] : cases) {
        SCOPED_TRACE("[" + tail + "]");
        TVideoProfile p;
        p.LoadFromFile(Write("p.pf", FullLine("Phone", tail)));
        EXPECT_EQ(p.FrameIsLimit(), limit);
        // Enciphered the same way.
        p.SetCipherKey(kDefaultProfileKey);
        p.LoadFromFile(Write("e.pf", Enciphered(FullLine("Phone", tail))));
        EXPECT_EQ(p.FrameIsLimit(), limit);
    }
    // A later load of an older profile goes back to the exact frame.
    TVideoProfile p;
    // The second load has no fifteenth field, yet it still resets the value to "exact". It must
    // not keep the "within" from the first load.
    p.LoadFromFile(Write("a.pf", FullLine("Phone", S + "within")));
    p.LoadFromFile(Write("b.pf", FullLine()));
    EXPECT_FALSE(p.FrameIsLimit());
    EXPECT_EQ(Field(p, "FrameFit"), "exact");
}

TEST_F(ProfileFileTest, OnlyTheTextZeroTurnsAFlagOff)
{
    // Only the exact text "0" is off. Padded zeros, "00", an empty flag and words all count as on.
    const std::pair<std::string, bool> cases[] = {
        {"0", false}, {"1", true}, {"00", true}, {" 0", true}, {"0 ", true}, {"", true}, {"no", true},
    };
    for (const auto& [flag, expected] : cases) {
        // The flag text goes to a setting's third sub-field and to the two whole-field flags.
        std::string line = FullLine();
        // Index 5 is the video bitrate setting (its third sub-field is the flag), index 8 is the
        // video flag and index 13 is the audio flag. The line is rebuilt with S between the
        // pieces.
        std::vector<std::string> f = SplitFields(line, S);
        f[5] = "128|-1;64;128|" + flag;
        f[8] = flag;
        f[13] = flag;
        std::string joined;
        for (std::size_t i = 0; i < f.size(); ++i) joined += (i ? S : "") + f[i];
        TVideoProfile p;
        p.LoadFromFile(Write("p.pf", joined));
        EXPECT_EQ(p.VideoBitrateEnabled(), expected) << "[" << flag << "]";
        EXPECT_EQ(p.VideoEnabled(), expected) << "[" << flag << "]";
        EXPECT_EQ(p.AudioEnabled(), expected) << "[" << flag << "]";
    }
}

TEST_F(ProfileFileTest, AFailedLoadKeepsWhatItAssignedAndReportsWhy)
{
    // The fields of a complete line, so that cases can be cut to any count or have one field
    // altered.
    std::vector<std::string> f = SplitFields(FullLine("New"), S);
    // Joins the first count fields. For example, count 4 gives a line that stops after the
    // container.
    auto join = [&](std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) s += (i ? S : "") + f[i];
        return s;
    };
    std::vector<std::string> twoSubFields = f;
    // The frame rate setting loses its flag sub-field, so the load fails while reading it.
    twoSubFields[6] = "x|a;b";
    std::string lineTwoSub;
    for (std::size_t i = 0; i < twoSubFields.size(); ++i) lineTwoSub += (i ? S : "") + twoSubFields[i];
    // Once S is appended to enciphered text, the line holds a separator and is read as a plain
    // line of two fields.
    const std::string base64Ish = Enciphered(FullLine());

    struct Case
    {
        const char* what;
        std::string content;
        std::string message;
        // The last field that holds the new value; later ones keep the old profile's.
        std::string lastNewField;
        std::string lastNewValue;
        std::string firstOldField;
    };
    // Each case names the last field the failing load assigned and the first field still holding
    // the old value. For "13 fields", ChannelsEnabled gets "0" and AudioEnabled stays "1".
    // Decoding failures assign nothing.
    const Case cases[] = {
        {"no separator at all", Enciphered("just a name"), "List index out of bounds (1)", "ProfileName", "just a name",
         "Remark"},
        {"separator inside Base64-like text is plain", base64Ish + S, "List index out of bounds (2)", "Remark", "",
         "Extension"},
        {"13 fields", join(13), "List index out of bounds (13)", "ChannelsEnabled", "0", "AudioEnabled"},
        {"4 fields", join(4), "List index out of bounds (4)", "ContainerFormat", "3gp", "VideoCodecDefault"},
        {"setting with two sub-fields", lineTwoSub, "List index out of bounds (2)", "FrameRateValues", "a;b",
         "FrameRateEnabled"},
        {"empty file", "", "Invalid file format", "", "", "ProfileName"},
        {"trailing blank", Enciphered(FullLine()) + " ", "Invalid Base64 Character", "", "", "ProfileName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVideoProfile p;
        p.SetCipherKey(kDefaultProfileKey);
        // An old profile whose every text reads "old" and every flag is on.
        std::string old;
        // Settings at 4–12, except 8, read "old|old|1"; indexes 8 and 13 are the flag "1"; the
        // rest read "old".
        for (int i = 0; i < 14; ++i)
            old += (i ? S : "")
                   + std::string((i >= 4 && i <= 12 && i != 8) ? "old|old|1"
                                 : (i == 8 || i == 13)         ? "1"
                                                               : "old");
        p.LoadFromFile(Write("old.pf", old));
        const auto before = p.Fields();

        try {
            p.LoadFromFile(Write("new.pf", c.content));
            ADD_FAILURE() << "loaded";
        } catch (const ProfileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        const auto after = p.Fields();
        // The walk goes through the fields in order. Before firstOldField, only lastNewField's
        // value is checked. From firstOldField on, every value must equal the value before the
        // failed load.
        bool changedPart = !c.lastNewField.empty();
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::string& name = after[i].first;
            if (name == c.firstOldField) changedPart = false;
            if (changedPart) {
                if (name == c.lastNewField) {
                    EXPECT_EQ(after[i].second, c.lastNewValue) << name;
                }
            } else {
                EXPECT_EQ(after[i].second, before[i].second) << name << " should keep the old value";
            }
        }
    }
}

TEST_F(ProfileFileTest, FilesThatCannotBeReadGiveTheReason)
{
    TVideoProfile p;
    const std::string fifo = dir.path().toStdString() + "/pipe.pf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string longLine = dir.path().toStdString() + "/long.pf";
    // One byte over the bound, with no line end, so the whole file is a single line.
    std::ofstream(longLine, std::ios::binary) << std::string(profiles::kMaxProfileLineBytes + 1, 'x');
    // A missing file gives the system's message. The folder, the pipe and the device are each
    // named for what they are, and the long line is refused by its length.
    const std::pair<std::string, std::string> cases[] = {
        {dir.path().toStdString() + "/missing.pf", "No such file or directory"},
        {dir.path().toStdString(), "it is a folder"},
        // Neither blocks: a pipe is refused before it is opened, a device is never read.
        {fifo, "named pipe"},
        {"/dev/zero", "device"},
        {longLine, "first line is longer than 1 MiB"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            p.LoadFromFile(path);
            ADD_FAILURE() << path;
        } catch (const ProfileError& e) {
            // Matched by substring, since the messages also carry the path or system text.
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(ProfileFileTest, OnlyTheFirstLineCountsTowardsTheBound)
{
    const std::string path = dir.path().toStdString() + "/big.pf";
    // The first line is short and the bulk follows the CR LF, so the file loads although it is
    // larger than the bound.
    std::ofstream(path, std::ios::binary) << FullLine("Big") << "\r\n"
                                          << std::string(2 * profiles::kMaxProfileLineBytes, 'x');
    TVideoProfile p;
    p.LoadFromFile(path);
    EXPECT_EQ(p.ProfileName(), "Big");
}

TEST_F(ProfileFileTest, EncipheredLinesUseTheKeyFromTheSettingsFolder)
{
    // The program "runs" from the temporary folder, so its config.ini is the settings file.
    platform::SetProgramDirOverride(dir.path().toStdString() + "/");
    const std::string line = FullLine("Keyed");
    // A profile enciphered with a key other than the default.
    DesKey other;
    ASSERT_TRUE(ParseDesKey("0011223344556677", other));
    const std::string path = Write("k.pf", EncipherProfileText(line, other));

    TVideoProfile p;
    EXPECT_THROW(p.LoadFromFile(path), ProfileError); // the default key reads garbage
    // The same object loads again after the setting is written. The key is read from config.ini at
    // load time, not once per object.
    platform::WriteIniString(dir.path().toStdString() + "/config.ini", kProfileKeySection, kProfileKeyName,
                             "0011223344556677");
    p.LoadFromFile(path);
    EXPECT_EQ(p.ProfileName(), "Keyed");

    // A plain profile needs no key, so a broken key setting does not stop it.
    platform::WriteIniString(dir.path().toStdString() + "/config.ini", kProfileKeySection, kProfileKeyName, "broken");
    // The broken setting is never read for a plain line.
    p.LoadFromFile(Write("plain.pf", FullLine("Plain")));
    EXPECT_EQ(p.ProfileName(), "Plain");
}
