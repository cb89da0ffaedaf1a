/*
 * Checks ScriptReader's reading of a small script language with a source call, turnleft() and
 * Import. Through ReaderOver, every read goes to an in-memory map instead of the disk. Good
 * scripts must yield the source path, the convertfps flag and the count of quarter turns. Bad ones
 * must throw EncoderError with ExitScriptError and a message naming the script and line.
 */
#include "EncoderError.h"
#include "ScriptReader.h"

#include <gtest/gtest.h>
#include <map>

using namespace encoder;

namespace {

// The map is captured by value, so the reader keeps its own copy. A missing path sets errno to
// ENOENT and returns nullopt, which shows up in messages as "no such file".
ScriptReader ReaderOver(std::map<std::string, std::string> files)
{
    return ScriptReader([files](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        return it->second;
    });
}

struct GoodScript
{
    const char* name;
    const char* text;
    const char* path;
    bool convertFps;
    // Quarter turns to the left, counted modulo four: four turnleft() calls give 0.
    int turns;
};

class EncoderScriptGood : public ::testing::TestWithParam<GoodScript>
{
};

TEST_P(EncoderScriptGood, Reads)
{
    const GoodScript& c = GetParam();
    // The main script claims the path /s/main.avs, so relative paths resolve against /s: a.avi
    // becomes /s/a.avi and inner.avs becomes /s/inner.avs.
    ScriptSource s =
        ReaderOver({{"/s/inner.avs", "DirectShowSource(\"in.avi\")\nturnleft()\n"}}).ReadText(c.text, "/s/main.avs");
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.convertFps, c.convertFps);
    // With an import, the imported script's source and its one turn are followed by the main
    // script's turn, giving 2. A later source call resets the turns to 0.
    EXPECT_EQ(s.quarterTurnsLeft, c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EncoderScriptGood,
    ::testing::Values(
        GoodScript{"ConverterWrapperCrLf", "DirectShowSource(\"/m/CLIP~1.RMV\",convertfps=true)\r\n", "/m/CLIP~1.RMV",
                   true, 0},
        GoodScript{"TurnedWrapper", "DirectShowSource(\"/m/a.mkv\",convertfps=true)\r\nturnleft()\r\n", "/m/a.mkv",
                   true, 1},
        GoodScript{"LfBlankLinesCommentsAndCase",
                   "# mine\n\n  directshowsource( \"a.avi\" , ConvertFPS = False )\n\nTurnLeft()\nturnleft()",
                   "/s/a.avi", false, 2},
        GoodScript{"FourTurnsAreNone", "DirectShowSource(\"/a\")\nturnleft()\nturnleft()\nturnleft()\nturnleft()\n",
                   "/a", false, 0},
        GoodScript{"ImportRelativeToTheScript", "Import(\"inner.avs\")\nturnleft()\n", "/s/in.avi", false, 2},
        GoodScript{"LaterSourceReplacesEarlier", "DirectShowSource(\"/a\")\nturnleft()\nDirectShowSource(\"/b\")\n",
                   "/b", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadScript
{
    const char* name;
    // Held as std::string so that a case can carry an embedded nul byte, which a C string would
    // end at.
    std::string text;
    const char* message;
};

class EncoderScriptBad : public ::testing::TestWithParam<BadScript>
{
};

TEST_P(EncoderScriptBad, NamesTheLineWithStatusTwo)
{
    try {
        // Every bad case shares this map: loop.avs imports itself, so ImportLoop hits the nesting
        // limit and gone.avs is absent.
        ReaderOver({{"/s/loop.avs", "Import(\"loop.avs\")\n"}}).ReadText(GetParam().text, "/s/main.avs");
        FAIL() << "accepted";
    } catch (const EncoderError& e) {
        EXPECT_EQ(e.exitStatus(), ExitScriptError);
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// The nul-byte text is built with an explicit length of 23 characters, the last two being the nul
// and the newline.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EncoderScriptBad,
    ::testing::Values(BadScript{"OtherFunction", "DirectShowSource(\"a\")\r\nFadeOut(10)\r\n",
                                "/s/main.avs line 2: unsupported statement 'FadeOut(10)'"},
                      BadScript{"TurnBeforeSource", "turnleft()\n", "line 1: turnleft() comes before"},
                      BadScript{"UnclosedString", "DirectShowSource(\"a)\n", "line 1"},
                      BadScript{"UnknownArgument", "DirectShowSource(\"a\",fps=25)\n", "line 1"},
                      BadScript{"BadFlagValue", "DirectShowSource(\"a\",convertfps=yes)\n", "line 1"},
                      BadScript{"TrailingText", "turnleft() x\n", "line 1"},
                      BadScript{"Assignment", "v = DirectShowSource(\"a\")\n", "line 1"},
                      BadScript{"EmptyPath", "DirectShowSource(\"\")\n", "line 1"},
                      BadScript{"MissingImport", "\nImport(\"gone.avs\")\n",
                                "line 2: cannot read imported script /s/gone.avs: no such file"},
                      BadScript{"ImportLoop", "Import(\"loop.avs\")\n", "nested more than"},
                      BadScript{"NoSource", "# nothing\n", "opens no video"},
                      BadScript{"NulByte", std::string("DirectShowSource(\"a\")\0\n", 23),
                                "line 1: contains bytes that are not text"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a final .avs extension counts, in any case; a directory named .avs or a bare name "avs"
// does not.
TEST(EncoderScript, RecognisesScriptsByExtensionOnly)
{
    EXPECT_TRUE(ScriptReader::IsScriptPath("/t/d9a.avs"));
    EXPECT_TRUE(ScriptReader::IsScriptPath("/t/CLIP.AVS"));
    EXPECT_FALSE(ScriptReader::IsScriptPath("/t.avs/clip.avi"));
    EXPECT_FALSE(ScriptReader::IsScriptPath("/t/avs"));
}

} // namespace
