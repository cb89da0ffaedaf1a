#include "AppForms.h"

#include "TfrmHelpDialog.h"
#include "TfrmMain.h"
#include "TfrmUnSupportFormat.h"

#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

TfrmHelpDialog* frmHelpDialog = nullptr;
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
    FrmBatchAdd = new sources::TFrmBatchAdd(frmMain);
    FrmDirectory = new sources::TFrmDirectory(frmMain);
    return frmMain;
}

void DestroyApplicationWindows()
{
    delete frmMain;
    frmMain = nullptr;
    frmHelpDialog = nullptr;
    frmUnSupportFormat = nullptr;
    frmOverWrite = nullptr;
    FrmBatchAdd = nullptr;
    FrmDirectory = nullptr;
}
