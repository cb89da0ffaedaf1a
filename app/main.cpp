// Corvane's entry: the start-up sequence.
#include "TApplication.h"
#include "TfrmCommon.h"
#include "TfrmHelpDialog.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"
#include "TfrmUnSupportFormat.h"

#include "platform/CodePage.h"

#include <clocale>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    TApplication app(argc, argv);

    frmCommon = new TfrmCommon();

    auto* splash = new TfrmSplash(platform::FromSystemBytes(frmCommon->SplashFile));
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // The windows, created hidden in this order; the main window first, so it is the main one.
    auto* frmMain = new TfrmMain();
    auto* frmHelpDialog = new TfrmHelpDialog(frmMain);
    auto* frmUnSupportFormat = new TfrmUnSupportFormat(frmMain);
    (void)frmHelpDialog;
    (void)frmUnSupportFormat;

    splash->hide();

    frmMain->show();
    const int rc = app.exec();
    delete frmMain;
    delete splash;
    delete frmCommon;
    frmCommon = nullptr;
    return rc;
}
