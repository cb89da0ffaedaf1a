#pragma once
// A program folder of its own for each test (language files, profiles and skins copied from
// the built program folder), the shared context on it and the windows made as at start-up.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <string>

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes frmCommon on the program folder and the windows; call after writing config.ini.
    void Start();
    void WriteConfig(const std::string& text);
    void WriteFile(const std::string& relative, const std::string& bytes);
    std::string ReadConfigKey(const char* section, const char* key);
    // Waits until the main window has been painted and what its first paint queued (the
    // welcome dialog, the messages start-up held back) has run. False when it never is.
    static bool WaitForFirstPaint();

    QTemporaryDir dir;
    std::string programDir;
    QStringList openedAddresses;
    QStringList errors;
};
