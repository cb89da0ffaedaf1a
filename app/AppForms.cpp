/*
 * Holds the program-wide pointers to the main window and its dialogs, and builds them in one fixed
 * order, handing each dialog frmMain as it is made. The address presenter is hooked in at creation
 * and removed before destruction. Every pointer is reset to null after frmMain is deleted.
 */
#include "AppForms.h"

#include "TfrmAbout.h"
#include "TfrmCommon.h"
#include "TfrmHelpDialog.h"
#include "TfrmMain.h"
#include "TfrmOpenAddress.h"
#include "TfrmUnSupportFormat.h"

#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

#include "platform/Desktop.h"

TfrmHelpDialog* frmHelpDialog = nullptr;
TfrmOpenAddress* frmOpenAddress = nullptr;
TfrmAbout* frmAbout = nullptr;
TfrmUnSupportFormat* frmUnSupportFormat = nullptr;
sources::TfrmOverWrite* frmOverWrite = nullptr;
sources::TFrmBatchAdd* FrmBatchAdd = nullptr;
sources::TFrmDirectory* FrmDirectory = nullptr;

TfrmMain* CreateApplicationWindows()
{
    frmMain = new TfrmMain();
    frmHelpDialog = new TfrmHelpDialog(frmMain);
    frmUnSupportFormat = new TfrmUnSupportFormat(frmMain);
    frmOverWrite = new sources::TfrmOverWrite(frmMain);
    // Without frmCommon, the batch dialog gets an empty configuration path and the About dialog
    // gets an empty program directory.
    FrmBatchAdd = new sources::TFrmBatchAdd(frmMain, frmCommon ? frmCommon->ConfigFile : std::string());
    FrmDirectory = new sources::TFrmDirectory(frmMain);
    frmOpenAddress = new TfrmOpenAddress(frmMain);
    frmAbout = new TfrmAbout(frmCommon ? frmCommon->ProgramDir : std::string(), frmMain);
    platform::SetUnopenedAddressPresenter([](const QString& address) {
        // The pointer is checked at call time, so the hook does nothing once the pointer has been
        // cleared.
        if (frmOpenAddress) frmOpenAddress->ShowAddress(address);
    });
    return frmMain;
}

void DestroyApplicationWindows()
{
    // Unhooked before the delete, so no address reaches a destroyed dialog.
    platform::SetUnopenedAddressPresenter({});
    delete frmMain;
    frmMain = nullptr;
    frmHelpDialog = nullptr;
    frmUnSupportFormat = nullptr;
    frmOverWrite = nullptr;
    FrmBatchAdd = nullptr;
    FrmDirectory = nullptr;
    frmOpenAddress = nullptr;
    frmAbout = nullptr;
}
