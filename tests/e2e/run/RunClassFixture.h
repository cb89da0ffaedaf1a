#pragma once
// The run class without a window, for the tests that drive it: a stand-in encoder (a shell
// script that does what its source file says) and a fixture with an input, an output and an
// encoder folder of its own.
#include "support/RunProgram.h"

#include "console/TConsoleIO.h"
#include "engine/ConversionRun.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace run_class {

namespace fs = std::filesystem;
using namespace engine;

inline QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "e2e_run_class";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Stands in for the encoder: runs its source file as a shell fragment with $out set to the
// output it was given (and $threads to its thread budget), so each fixture says how "its"
// encoder ends.
inline const char* const kFakeEncoder = R"(#!/bin/sh
src=; out=; prev=; threads=
for a in "$@"; do
  [ "$prev" = "-i" ] && src=$a
  [ "$prev" = "-threads" ] && threads=$a
  case "$prev:$a" in -threads:*|-vtag:*|*:-threads|*:-vtag) ;; *) out=$a ;; esac
  prev=$a
done
. "$src"
)";

class ConversionRunTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { platform::RemoveTempFolder(); }

    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString() + "/";
        fs::create_directories(root + "in");
        fs::create_directories(root + "out");
        fs::create_directories(root + "fake");
        WriteFile(root + "fake/roza9d.exe", kFakeEncoder);
        ::chmod((root + "fake/roza9d.exe").c_str(), 0755);
    }

    // The settings of the MP4 (MPEG-4) profile at its defaults.
    RunSnapshot Snapshot(const std::vector<std::string>& sources, const std::string& programDir)
    {
        RunSnapshot s;
        std::uint64_t id = 0;
        for (const std::string& path : sources) s.Rows.push_back({path, "00:00:00", "", ++id});
        s.OutputFolder = root + "out";
        s.Command.Boxes = {"mpeg4", "768", "25", "320x240", "4:3", "aac", "128", "44100", "2"};
        s.Command.CurrentFormat = "mp4";
        s.Command.CurrentExtension = "mp4";
        s.Command.ProgramDir = programDir;
        s.StatusPattern = "Converting %s";
        return s;
    }

    // Runs to the end (bounded), recording the events.
    void RunToEnd(ConversionRun& run, RunSnapshot snapshot)
    {
        QEventLoop loop;
        run.OnRowStarting = [this](int row) { events.push_back("start " + std::to_string(row)); };
        run.OnCommand = [this](int row, const std::string& command) {
            events.push_back("command " + std::to_string(row));
            commands[row] = command;
        };
        run.OnEncoderStatus = [this](bool running) { events.push_back(running ? "running" : "ended"); };
        run.OnRowEnded = [this](int row, const RowResult&) { events.push_back("end " + std::to_string(row)); };
        run.OnFinished = [this, &loop] {
            events.push_back("finished");
            loop.quit();
        };
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        run.Start(std::move(snapshot));
        if (run.Active()) loop.exec();
        EXPECT_FALSE(run.Active()) << "the run did not end";
    }

    std::string Source(const std::string& name, const std::string& fragment)
    {
        const std::string path = root + "in/" + name;
        WriteFile(path, fragment);
        return path;
    }

    QTemporaryDir m_dir;
    std::string root;
    std::vector<std::string> events;
    std::map<int, std::string> commands; // each row's command line
};

} // namespace run_class
