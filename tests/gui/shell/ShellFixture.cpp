#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"

#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {
int argc = 1;
char arg0[] = "gui_shell_tests";
char* argv[] = {arg0, nullptr};

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override { delete app; }
    QApplication* app = nullptr;
};
const auto* env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

void ShellFixture::SetUp()
{
    programDir = dir.path().toStdString() + "/";
    namespace fs = std::filesystem;
    for (const char* sub : {"language", "profile", "skins"})
        fs::copy(fs::path(CORVANE_BIN_DIR) / sub, fs::path(programDir) / sub, fs::copy_options::recursive);
    platform::SetOpenAddressHook([this](const QString& a) { openedAddresses << a; });
    platform::SetErrorHook([this](const QString& m) { errors << m; });
}

void ShellFixture::TearDown()
{
    DestroyApplicationWindows();
    delete frmCommon;
    frmCommon = nullptr;
    qApp->setStyleSheet(QString());
}

void ShellFixture::Start()
{
    frmCommon = new TfrmCommon(programDir);
    CreateApplicationWindows();
}

void ShellFixture::WriteConfig(const std::string& text) { WriteFile("config.ini", text); }

void ShellFixture::WriteFile(const std::string& relative, const std::string& bytes)
{
    std::ofstream(programDir + relative, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ShellFixture::ReadConfigKey(const char* section, const char* key)
{
    return platform::ReadIniString(programDir + "config.ini", section, key, "<missing>");
}

bool ShellFixture::WaitForFirstPaint()
{
    if (!QTest::qWaitFor([] { return frmMain && frmMain->FirstPaintDone; }, 5000)) return false;
    // Zero-time timers run in the order they were made, so one made now runs after those the
    // paint made; a call queued then runs after the calls those timers queued.
    // Shared, so that a late call after a timeout finds its flag alive.
    const auto done = std::make_shared<bool>(false);
    QTimer::singleShot(0, qApp, [done] {
        QMetaObject::invokeMethod(
            qApp, [done] { *done = true; }, Qt::QueuedConnection);
    });
    return QTest::qWaitFor([done] { return *done; }, 5000);
}
