#include "StartUp.h"

#include "AppForms.h"
#include "QtTranslations.h"
#include "TfrmCommon.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"

#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/TempFolder.h"

#include <QApplication>
#include <QTimer>

namespace {
constexpr int kLatestErrorsMs = 3000;
} // namespace

TfrmMain* StartUp(const std::string& programDir)
{
    platform::HoldErrors();
    frmCommon = new TfrmCommon(programDir);
    if (!frmCommon->SettingsProblem.empty())
        platform::ShowError(QString::fromLocal8Bit(frmCommon->SettingsProblem.c_str()));
    // Before any window: Qt's own texts in the language the shared context chose.
    InstallQtTranslations(frmCommon->LanguageId);

    // Painted at once: no event loop runs yet.
    frmSplash = new TfrmSplash(platform::FromSystemBytes(frmCommon->SplashFile));
    frmSplash->show();
    frmSplash->repaint();
    QCoreApplication::processEvents();

    // The main window first, so it is the application's main window, then the dialogs.
    CreateApplicationWindows();

    frmSplash->hide();
    frmMain->show();
    // The main window's first paint shows the held errors; should it never be painted (a
    // window system that shows nothing), they come all the same.
    QTimer::singleShot(kLatestErrorsMs, qApp, [] { platform::ReleaseHeldErrors(); });
    return frmMain;
}

void ShutDown()
{
    DestroyApplicationWindows();
    delete frmSplash;
    frmSplash = nullptr;
    delete frmCommon;
    frmCommon = nullptr;
    platform::RemoveTempFolder();
}
