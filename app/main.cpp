// Corvane's entry: the start-up sequence.
#include "AppForms.h"
#include "TApplication.h"
#include "TfrmCommon.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"
#include "StartUp.h"

#include "platform/TempFolder.h"

#include <clocale>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    TApplication app(argc, argv);

    StartUp();
    const int rc = app.exec();

    // The close handling released the shared context and the splash; the updater's way out
    // skips it, so whatever is left goes here.
    DestroyApplicationWindows();
    delete frmSplash;
    frmSplash = nullptr;
    delete frmCommon;
    frmCommon = nullptr;
    platform::RemoveTempFolder();
    return rc;
}
