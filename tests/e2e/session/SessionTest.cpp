// Corvane killed outright (SIGKILL, no close handling at all) and started again on the same
// program folder: its list comes back as it was, in its order, with names that are not UTF-8;
// a conversion it was running continues from the parts it had finished, and what a conversion
// in one piece left becomes its "(partial)" file, with a message.
#include <gtest/gtest.h>

#include "support/ProgramFolder.h"
#include "support/RunProgram.h"
#include "support/WindowProcess.h"

#include <QElapsedTimer>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The window process and what it last said of its list.
using Window = testsupport::WindowProcess;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(const std::string& bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); }

bool Contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const testsupport::TestFolders folders = testsupport::MakeTestFolders("session", CORVANE_BIN_DIR);
        work = folders.work;
        programDir = folders.program;
        media = work + "media/";
        fs::create_directories(media);
    }
    void TearDown() override
    {
        if (!work.empty()) fs::remove_all(work);
    }
    std::string File(const std::string& name, const std::string& bytes = "not media")
    {
        std::ofstream(media + name, std::ios::binary) << bytes;
        return media + name;
    }

    std::string work, programDir, media;
};

TEST_F(SessionTest, KilledWindowGetsItsListBack)
{
    const std::vector<std::string> files = {File("plain.mp4"), File("gbk-\xb2\xe2\xca\xd4.mkv"),
                                            File("line\nbreak \"quoted\".avi")};
    std::string before;
    {
        // The folder, scanned as "Open with" scans it: a name that is not UTF-8 can't go through
        // the process's arguments as text.
        Window window(programDir, "no", {QString::fromStdString(media)});
        before = window.WaitFor([&](const std::string& l) {
            return Contains(l, Hex(files[0])) && Contains(l, Hex(files[1])) && Contains(l, Hex(files[2]));
        });
        ASSERT_FALSE(before.empty()) << "the files never showed: " << window.Last();
        window.Kill();
    }
    for (const std::string& f : files) EXPECT_TRUE(Contains(before, Hex(f) + ":0")) << f;
    Window again(programDir, "no", {});
    const std::string after = again.WaitFor([&](const std::string& l) { return Contains(l, Hex(files[0])); }, 30000);
    EXPECT_EQ(after, before) << "last said: " << again.Last();
}

TEST_F(SessionTest, KilledDuringARunContinuesFromItsFinishedParts)
{
    // A minute of moving picture with sound: three parts of 20 s.
    const std::string source = media + "long.mp4";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc2=size=320x240:rate=25:duration=60", "-f", "lavfi", "-i",
                                                 "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset",
                                                 "ultrafast", "-c:a", "aac", QString::fromStdString(source)}),
              0);
    std::ofstream(programDir + "config.ini", std::ios::app) << "logfile=1\n";
    const std::string parts = work + "out/.long.mp4.parts/";
    {
        Window window(programDir, "no", {QStringLiteral("--convert"), QString::fromStdString(source)});
        QElapsedTimer clock;
        clock.start();
        while (ReadAll(parts + "journal").find("\npart ") == std::string::npos && clock.elapsed() < 120000)
            window.WaitFor([](const std::string&) { return false; }, 100);
        ASSERT_NE(ReadAll(parts + "journal").find("\npart "), std::string::npos)
            << "no part was finished; the window said: " << window.Last();
        window.Kill();
    }
    // The encoder hears of the window's death and keeps its parts; nothing looks finished.
    ASSERT_TRUE(fs::exists(parts + "journal"));
    EXPECT_FALSE(fs::exists(work + "out/long.mp4"));

    Window again(programDir, "yes", {});
    // Converted (3), or failed (5) at once instead of waiting for nothing.
    const std::string ended = again.WaitFor(
        [&](const std::string& l) { return Contains(l, Hex(source) + ":3") || Contains(l, Hex(source) + ":5"); },
        180000);
    const std::string done = Contains(ended, Hex(source) + ":3") ? ended : std::string();
    const std::string log = ReadAll(programDir + "logFile.txt");
    ASSERT_FALSE(done.empty()) << "the row never converted; last said: " << again.Last() << "\nthe log:\n" << log;
    EXPECT_NE(log.find("resuming: "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(parts)) << "the parts folder stays after the join";
    QByteArray out;
    ASSERT_EQ(testsupport::RunProgram("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0",
                                                  "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                                                  QString::fromStdString(work + "out/long.mp4")},
                                      &out),
              0);
    const double pictures = out.trimmed().toDouble();
    EXPECT_GT(pictures, 0);
    // As many pictures as the same profile makes of the minute in one piece (its own rate).
    QByteArray rate;
    testsupport::RunProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=r_frame_rate", "-of", "csv=p=0",
                                        QString::fromStdString(work + "out/long.mp4")},
                            &rate);
    const QList<QByteArray> fraction = rate.trimmed().split('/');
    ASSERT_EQ(fraction.size(), 2);
    EXPECT_NEAR(pictures, 60.0 * fraction[0].toDouble() / fraction[1].toDouble(), 1.0);
}

// A conversion in one piece (sound only) when the window is killed: its encoder finishes what
// it has under the working name. The next start finds that file through the list, makes it the
// "(partial)" file, says so, and offers the row again; declined, nothing is left behind.
TEST_F(SessionTest, KilledDuringAOnePieceConversionLeavesAPartialFileAndSaysSo)
{
    // Twenty minutes of sound: converting it to MP3 takes some seconds.
    const std::string source = media + "talk.m4a";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "sine=frequency=440:duration=1200", "-ac", "1", "-c:a", "aac", "-b:a",
                                                 "24k", QString::fromStdString(source)}),
              0);
    // The MP3 profile, the first after the video ones.
    std::ofstream(programDir + "config.ini", std::ios::trunc)
        << "[setting]\ndisplayHelpDialog=0\niComboxFormatIndex=14\noutputFolder=" << work << "out/\n";
    const std::string converting = Hex(source) + ":2"; // converting
    {
        Window window(programDir, "no", {QStringLiteral("--convert"), QString::fromStdString(source)});
        ASSERT_FALSE(window.WaitFor([&](const std::string& l) { return Contains(l, converting); }).empty())
            << "the row never converted; last said: " << window.Last();
        // Some seconds of sound written first.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) window.WaitFor([](const std::string&) { return false; }, 100);
        window.Kill();
    }
    // The encoder hears of the window's death and ends its output under the working name.
    const std::string working = work + "out/talk.converting.mp3";
    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(working) && clock.elapsed() < 20000) ::usleep(100 * 1000);
    ASSERT_TRUE(fs::exists(working)) << "the encoder left nothing under its working name";

    Window again(programDir, "no", {});
    const std::string said = again.WaitFor([](const std::string& l) { return l.rfind("said ", 0) == 0; }, 30000);
    ASSERT_FALSE(said.empty()) << "nothing was said; last: " << again.Last();
    const std::string text = QByteArray::fromHex(QByteArray::fromStdString(said.substr(5))).toStdString();
    const std::string partial = work + "out/talk (partial).mp3";
    EXPECT_NE(text.find(source + " \xe2\x86\x92 " + partial), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(working));
    EXPECT_FALSE(fs::exists(work + "out/talk.mp3")) << "a cut-off file took the final name";
    QByteArray length;
    ASSERT_EQ(testsupport::RunProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                                  QString::fromStdString(partial)},
                                      &length),
              0);
    EXPECT_GT(length.trimmed().toDouble(), 1.0) << "the partial file does not play";
    // Declined: the row shows no state and the list keeps no working name to find again.
    // The answer may come before the message is shown, so the list may have told it already.
    const auto declined = [&](const std::string& l) { return Contains(l, Hex(source) + ":0"); };
    EXPECT_TRUE(declined(again.LastList()) || !again.WaitFor(declined, 30000).empty())
        << "last told: " << again.Last();
}

} // namespace
