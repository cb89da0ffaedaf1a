// Corvane on Wayland as on X11: on weston's headless back end, through Qt's wayland platform,
// the window comes up, converts a real file, shows its row converted and closes; the file it
// wrote plays, and neither Corvane nor weston is left running.
#include "DesktopFixture.h"
#include "DisplayServer.h"

#include "support/RunProgram.h"
#include "support/WindowProcess.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace desktop_test {
namespace {

bool Contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The files a run left in `folder`, hidden working files included.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

class Wayland : public DesktopTest
{
};

TEST_F(Wayland, WindowConvertsAFileAndCloses)
{
    if (QStandardPaths::findExecutable("weston").isEmpty())
        GTEST_SKIP() << "weston is not installed: scripts/setup.sh installs it (Debian package weston)";
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    if (QDir(platforms).entryList({"libqwayland-*.so"}).isEmpty())
        GTEST_SKIP() << "Qt's wayland platform is not in " << platforms.toStdString()
                     << ": scripts/setup.sh installs it (Debian package qt6-wayland)";

    // The compositor's socket lives in a runtime folder only this user may enter.
    const std::string runtimeDir = work + "runtime";
    ASSERT_EQ(::mkdir(runtimeDir.c_str(), 0700), 0);
    std::unique_ptr<DisplayServer> weston = DisplayServer::Weston(runtimeDir, "corvane-test", QSize(1280, 800));
    ASSERT_FALSE(weston->Address().isEmpty()) << "weston did not come up:\n" << weston->Log().toStdString();

    const std::string source = work + "clip with sound.mp4";
    ASSERT_EQ(testsupport::RunProgram("ffmpeg",
                                      {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                                       "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-c:a", "aac", QString::fromStdString(source)}),
              0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("WAYLAND_DISPLAY", weston->Address());
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    // Nothing to fall back on: the window is on Wayland or nowhere.
    environment.remove("DISPLAY");
    {
        testsupport::WindowProcess window(programDir, "no",
                                          {QStringLiteral("--convert"), QString::fromStdString(source)}, environment);
        const std::string shown =
            window.WaitFor([](const std::string& l) { return l.rfind("window ", 0) == 0; }, 60000);
        ASSERT_EQ(shown.rfind("window wayland ", 0), 0u)
            << "the window never showed on Wayland; last said: " << window.Last() << "\nweston said:\n"
            << weston->Log().toStdString();
        // Converted (3); failed (5) ends the wait at once.
        const std::string ended = window.WaitFor(
            [&](const std::string& l) { return Contains(l, Hex(source) + ":3") || Contains(l, Hex(source) + ":5"); },
            120000);
        EXPECT_TRUE(Contains(ended, Hex(source) + ":3"))
            << "the row never showed converted; last said: " << window.Last();
        EXPECT_EQ(window.Close(), 0) << "the window did not close and end cleanly";
    }

    // The first format's file, alone: no working file or parts folder is left beside it.
    const std::vector<std::string> files = FilesIn(outputDir);
    ASSERT_EQ(files.size(), 1u) << "the output folder holds " << files.size() << " entries";
    QByteArray streams;
    ASSERT_EQ(testsupport::RunProgram("ffprobe",
                                      {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                       QString::fromStdString(outputDir + files[0])},
                                      &streams),
              0)
        << files[0] << " is not a media file";
    EXPECT_TRUE(streams.contains("video")) << streams.toStdString();
    EXPECT_TRUE(streams.contains("audio")) << streams.toStdString();

    weston->Stop();
    EXPECT_TRUE(weston->Left().empty()) << "weston or one of its clients outlived it";
}

} // namespace
} // namespace desktop_test
