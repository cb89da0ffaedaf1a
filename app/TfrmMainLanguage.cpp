#include "TfrmMain.h"

#include "AppForms.h"
#include "TfrmHelpDialog.h"
#include "TfrmUnSupportFormat.h"

#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

void TfrmMain::LoadLanguage(const std::string& languageFile)
{
    TLanguageWindows windows;
    windows.frmMain = this;
    windows.frmDirectory = FrmDirectory;
    windows.frmBatchAdd = FrmBatchAdd;
    windows.frmOverWrite = frmOverWrite;
    windows.frmUnSupportFormat = frmUnSupportFormat;
    windows.frmHelpDialog = frmHelpDialog;
    ApplyLanguageFile(languageFile, windows, Texts);
}
