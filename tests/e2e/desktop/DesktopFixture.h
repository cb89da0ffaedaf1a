#pragma once
// A program folder of a test's own (support/ProgramFolder.h), for Corvane started on a display
// server of the test's own.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <filesystem>
#include <string>

namespace desktop_test {

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders = testsupport::MakeTestFolders("desktop", CORVANE_BIN_DIR);
        work = folders.work;
        programDir = folders.program;
        outputDir = folders.out;
    }
    void TearDown() override
    {
        if (!work.empty()) std::filesystem::remove_all(work);
    }
    // config.ini afresh; `window` holds the lines of section [window], if any.
    void WriteConfig(const std::string& window = {})
    {
        testsupport::WriteTestConfig(folders, window.empty() ? window : "[window]\n" + window);
    }

    testsupport::TestFolders folders;
    std::string work, programDir, outputDir;
};

// A path as the driver tells it in its list lines.
inline std::string Hex(const std::string& bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); }

} // namespace desktop_test
