// Reading the encoder's description of a source, and running the encoder for it: whatever
// goes wrong gives no shape (the command is then built without one), never a hang.
#include "engine/SourceProbe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

using engine::ParseProbeOutput;
using engine::ProbeSource;

namespace {

// The probe answers in key=value lines; with rotation=90 the display size is the coded 3840x2160
// turned to 2160x3840, and the test expects both pairs exactly as printed.
const std::string kPhone = "format=mov,mp4,m4a,3gp,3g2,mj2\nduration=0.312700\nhas_video=1\nvideo_codec=h264\n"
                           "width=3840\nheight=2160\nsample_aspect_ratio=1:1\nrotation=90\ndisplay_width=2160\n"
                           "display_height=3840\nframe_rate=60/1\nhas_audio=1\naudio_codec=aac\n";

TEST(SourceProbeOutput, ReadsTheShape)
{
    const auto shape = ParseProbeOutput(kPhone);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->HasVideo);
    EXPECT_TRUE(shape->HasAudio);
    EXPECT_EQ(shape->Width, 3840);
    EXPECT_EQ(shape->Height, 2160);
    EXPECT_EQ(shape->Rotation, 90);
    EXPECT_EQ(shape->DisplayWidth, 2160);
    EXPECT_EQ(shape->DisplayHeight, 3840);
    EXPECT_EQ(shape->SampleAspect, "1:1");
    EXPECT_DOUBLE_EQ(shape->DurationSeconds, 0.3127);
}

// A video answer needs a positive whole-number display size in both directions, so 0, -640 and
// 640px give no shape; a sound-only answer needs none, and its empty duration does not make it
// fail.
TEST(SourceProbeOutput, WhatCountsAsAnAnswer)
{
    const struct
    {
        const char* name;
        std::string text;
        bool answer;
        bool video;
    } cases[] = {
        {"sound only needs no size", "has_video=0\nhas_audio=1\nduration=\n", true, false},
        {"line ends of either kind", "has_video=1\r\ndisplay_width=640\r\ndisplay_height=480\r\n", true, true},
        {"unknown keys are ignored", "new_key=x\nhas_video=1\ndisplay_width=640\ndisplay_height=480\n", true, true},
        {"nothing", "", false, false},
        {"an error text", "error: cannot open input x: no such file\n", false, false},
        {"video without a display size", "has_video=1\nwidth=640\nheight=480\n", false, false},
        {"a size that is no number", "has_video=1\ndisplay_width=640px\ndisplay_height=480\n", false, false},
        {"a zero size", "has_video=1\ndisplay_width=0\ndisplay_height=480\n", false, false},
        {"a negative size", "has_video=1\ndisplay_width=-640\ndisplay_height=480\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shape = ParseProbeOutput(c.text);
        EXPECT_EQ(shape.has_value(), c.answer);
        if (shape) {
            EXPECT_EQ(shape->HasVideo, c.video);
        }
    }
}

// Stand-ins for the encoder in a program folder of their own.
class SourceProbeProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Writes the script as roza9d.exe in the one temporary folder and returns that folder with a
    // trailing slash; each call overwrites the file, so cases in a loop replace each other's
    // script.
    std::string Folder(const std::string& script)
    {
        const std::string dir = m_dir.path().toStdString() + "/";
        // The sh shebang lets the system run the text file, and mode 0755 makes it executable;
        // without them the start itself would fail before the script's checks ran.
        std::ofstream(dir + "roza9d.exe") << "#!/bin/sh\n" << script;
        ::chmod((dir + "roza9d.exe").c_str(), 0755);
        return dir;
    }
    QTemporaryDir m_dir;
};

TEST_F(SourceProbeProcess, AnswerOnStandardOutputIsRead)
{
    // The stand-in checks that it was asked the right question, the path as one argument.
    const std::string dir = Folder("[ \"$1\" = -probe ] && [ \"$2\" = '/m/a b.mp4' ] && [ $# -eq 2 ] || exit 1\n"
                                   "printf 'has_video=1\\ndisplay_width=1280\\ndisplay_height=720\\n'\n"
                                   "echo 'some warning' >&2\n");
    // Only standard output is parsed, so the warning the script writes to standard error must not
    // keep the valid answer from coming through.
    const auto shape = ProbeSource(dir, "/m/a b.mp4");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->DisplayWidth, 1280);
    EXPECT_EQ(shape->DisplayHeight, 720);
}

// Valid output does not rescue a run that exits with status 3, and a probe killed by signal 9, or
// one missing from a folder that does not exist, gives no shape as well.
TEST_F(SourceProbeProcess, NoShapeWhenTheProbeFails)
{
    const struct
    {
        const char* name;
        std::string script;
    } cases[] = {
        {"failure status", "printf 'has_video=1\\ndisplay_width=1280\\ndisplay_height=720\\n'\nexit 3\n"},
        {"an encoder that knows no probe", "echo 'unknown option -probe' >&2\nexit 1\n"},
        {"killed by a signal", "kill -9 $$\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ProbeSource(Folder(c.script), "/m/a.mp4"));
    }
    EXPECT_FALSE(ProbeSource(m_dir.path().toStdString() + "/nowhere/", "/m/a.mp4"));
    EXPECT_FALSE(ProbeSource(Folder("exit 0\n"), ""));
}

TEST_F(SourceProbeProcess, AProbeThatHangsIsEndedAtItsTimeLimit)
{
    // Hanging with its streams open, and after closing them.
    for (const char* script : {"exec sleep 30\n", "exec >&- 2>&-\nexec sleep 30\n"}) {
        SCOPED_TRACE(script);
        const std::string dir = Folder(script);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(ProbeSource(dir, "/m/a.mp4", std::chrono::milliseconds(300)));
        // Five seconds is far below the 30-second sleep, yet it leaves the 300-millisecond limit
        // room on a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    }
}

} // namespace
