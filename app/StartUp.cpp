#include "StartUp.h"

#include "AppForms.h"
#include "TfrmCommon.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"

#include "platform/CodePage.h"
#include "platform/Desktop.h"

#include <QCoreApplication>

TfrmMain* StartUp(const std::string& programDir)
{
    platform::HoldErrors();
    frmCommon = new TfrmCommon(programDir);
    if (!frmCommon->SettingsProblem.empty())
        platform::ShowError(QString::fromLocal8Bit(frmCommon->SettingsProblem.c_str()));

    // Painted at once: no event loop runs yet.
    frmSplash = new TfrmSplash(platform::FromSystemBytes(frmCommon->SplashFile));
    frmSplash->show();
    frmSplash->repaint();
    QCoreApplication::processEvents();

    // The main window first, so it is the application's main window, then the dialogs.
    CreateApplicationWindows();

    frmSplash->hide();
    frmMain->show();
    platform::ReleaseHeldErrors();
    return frmMain;
}
