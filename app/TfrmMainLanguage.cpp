#include "TfrmMain.h"

#include "AppForms.h"
#include "TfrmHelpDialog.h"
#include "TfrmUnSupportFormat.h"

#include "platform/Desktop.h"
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
    // The file is read once and every text taken from what was read. This runs once per
    // process, so the user hears about a broken file once.
    const TLanguageSource source = LoadLanguageSource(languageFile);
    if (!source.Problem.empty()) platform::ShowError(QString::fromLocal8Bit(source.Problem.c_str()));
    ApplyLanguage(source, windows, Texts);
}
