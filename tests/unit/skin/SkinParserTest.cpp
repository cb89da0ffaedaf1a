// The .ssk reader: a good file's colours and rules come through; every kind of broken file is
// refused with a message that names the file, the line and the fault.
#include "app/skin/SkinFileError.h"
#include "app/skin/SkinParser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

using namespace skin;

namespace {

// A complete, valid skin; tests break it in one place at a time.
QByteArray GoodSkin()
{
    QByteArray text = "# a test skin\nname = Test\n";
    int i = 0;
    for (const QString& key : ColourKeys())
        text += key.toUtf8() + " = #" + QByteArray::number(0x102030 + i++, 16) + "\n";
    return text;
}

// The EXPECT catches a case whose search text is absent, which would otherwise test an unbroken
// skin and perhaps pass by chance.
QByteArray Replace(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    EXPECT_TRUE(text.contains(from)) << from.constData();
    return text.replace(from, to);
}

// Returns the SkinFileError message, or "(no error)" when the text is accepted, so every find for
// an expected fault then fails.
std::string ParseError(const QByteArray& text)
{
    try {
        ParseSkin(text, "/skins/Broken.ssk");
    } catch (const SkinFileError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// Keys match in any case with free spacing around "=", hex digits may be upper case, and "@window"
// in a rule becomes the colour's lowercase #rrggbb. An "@" followed by a space inside a comment is
// not refused.
TEST(SkinParser, ReadsNameColoursAndRules)
{
    QByteArray text = GoodSkin();
    text.replace("window = #102030", "WINDOW   =   #AbCdEf  ");
    text += "\n[rules]\nQPushButton { border: 1px solid @window; } /* @ not a name */\n";
    const SkinDefinition s = ParseSkin(text, "t.ssk");
    EXPECT_EQ(s.name, "Test");
    EXPECT_EQ(s.colours.size(), std::size_t(ColourKeys().size()));
    EXPECT_EQ(s.colour("window"), QColor("#abcdef"));
    EXPECT_EQ(s.colour("text"), QColor("#102031"));
    EXPECT_TRUE(s.rules.contains("border: 1px solid #abcdef;")) << s.rules.toStdString();
}

TEST(SkinParser, AcceptsByteOrderMarkAndWindowsLineEnds)
{
    // The UTF-8 byte order mark is skipped and CRLF line ends are read like LF, so the values
    // still parse.
    QByteArray text = "\xEF\xBB\xBF" + GoodSkin();
    text.replace("\n", "\r\n");
    EXPECT_EQ(ParseSkin(text, "t.ssk").colour("window"), QColor("#102030"));
}

TEST(SkinParser, RefusesBrokenFilesNamingFileAndFault)
{
    const QByteArray good = GoodSkin();
    const struct
    {
        const char* what;
        QByteArray text;
        std::string expected; // part of the message besides the file name
    } cases[] = {
        {"unknown key", good + "shadow = #000000\n", "line 32: \"shadow\" is not a known key"},
        {"misspelt key", Replace(good, "window =", "windw ="), "\"windw\" is not a known key"},
        {"key given twice", good + "text = #000000\n", "line 32: \"text\" is given twice"},
        {"colour name", Replace(good, "#102030", "red"), "line 3: \"red\" of \"window\" is not a colour"},
        {"short colour", Replace(good, "#102030", "#12345"), "\"#12345\" of \"window\" is not a colour"},
        {"not hex", Replace(good, "#102030", "#12345g"), "is not a colour written #rrggbb"},
        {"with alpha", Replace(good, "#102030", "#10203040"), "is not a colour written #rrggbb"},
        {"empty value", Replace(good, "#102030", ""), "\"\" of \"window\" is not a colour"},
        {"missing keys", Replace(Replace(good, "window = #102030\n", ""), "name = Test\n", ""),
         "required keys are missing: name, window"},
        {"empty name", Replace(good, "name = Test", "name ="), "\"name\" is empty"},
        {"no equals sign", good + "window #000000\n", "line 32: expected \"key = value\""},
        {"unknown section", good + "[colours]\n", "\"[colours]\" is not a known section"},
        {"empty file", "", "required keys are missing: name, window, text"},
        {"unknown @name", good + "[rules]\nQLabel { color: @windowtext; }\n",
         "line 33: \"@windowtext\" names no colour key"},
        {"rule not closed", good + "[rules]\nQLabel { color: red;\nQMenu { }\n",
         "line 34: a rule opens inside another rule"},
        {"rule never closed", good + "[rules]\n\nQLabel { color: red;\n", "line 34: a rule is not closed"},
        {"stray brace", good + "[rules]\nQLabel { }\n}\n", "line 34: \"}\" closes no rule"},
        {"no selector", good + "[rules]\n{ color: red; }\n", "a rule has no selector"},
        {"trailing text", good + "[rules]\nQLabel { }\nQMenu\n", "text after the last rule"},
        {"open comment", good + "[rules]\n/* note\nQLabel { }\n", "line 33: a /* comment */ is not closed"},
        {"open quote", good + "[rules]\nQLabel { font-family: \"Sans; }\n", "a quoted text is not closed"},
        {"not UTF-8", good + "# caf\xE9\n", "the file is not UTF-8 text"},
        {"binary", good + QByteArray("\0\1", 2), "the file is not text"},
    };
    // Both checks are substring searches, so a message may say more than the expected part.
    for (const auto& c : cases) {
        const std::string message = ParseError(c.text);
        EXPECT_NE(message.find("Skin file \"/skins/Broken.ssk\" can't be used"), std::string::npos)
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
}

// LoadSkin refuses a missing path and a folder with SkinFileError, and refuses a file over
// kMaxSkinFileBytes before parsing it.
TEST(SkinParser, LoadSkinRefusesUnreadableAndOversizedFiles)
{
    EXPECT_THROW(LoadSkin("/nonexistent/dir/Skin.ssk"), SkinFileError);
    EXPECT_THROW(LoadSkin("/"), SkinFileError); // a folder

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Huge.ssk");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The spaces alone reach kMaxSkinFileBytes, so with the skin text before them the file is over
    // the limit.
    f.write(GoodSkin() + "[rules]\n" + QByteArray(kMaxSkinFileBytes, ' '));
    f.close();
    try {
        LoadSkin(path);
        FAIL() << "an oversized file was read";
    } catch (const SkinFileError& e) {
        // The message must carry the full path and the words "larger than".
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}
