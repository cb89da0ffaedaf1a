#include "TfrmMain.h"

#include "AppForms.h"
#include "TfrmAbout.h"
#include "TfrmHelpDialog.h"
#include "TfrmOpenAddress.h"
#include "SizeLimitBox.h"
#include "TfrmUnSupportFormat.h"

#include "engine/QualitySteps.h"
#include "platform/Desktop.h"
#include "profiles/TFormatList.h"
#include "profiles/TSettingsPanel.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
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
    windows.frmOpenAddress = frmOpenAddress;
    windows.frmAbout = frmAbout;
    // The file is read once and every text taken from what was read. This runs once per
    // process, so the user hears about a broken file once.
    const TLanguageSource source = LoadLanguageSource(languageFile);
    if (!source.Problem.empty()) platform::ShowError(QString::fromLocal8Bit(source.Problem.c_str()));
    ApplyLanguage(source, windows, Texts);
    Sources->SetIntakeTexts(Texts.NotAdded);
    if (!Texts.msgStartPastEnd.isEmpty()) ItemEditor->SetStartPastEndText(Texts.msgStartPastEnd);
    if (m_sizeLimit) m_sizeLimit->SetNoLimitText(Texts.msgSizeNoLimit);
    if (SettingsPanel)
        SettingsPanel->SetQualityNames({{std::string(engine::kQualityHigh), Texts.msgQualityHigh},
                                        {std::string(engine::kQualityNormal), Texts.msgQualityNormal},
                                        {std::string(engine::kQualitySmall), Texts.msgQualitySmall},
                                        {std::string(engine::kQualityByBitrate), Texts.msgQualityBitrate}});
    // The formats are named in the language's [Profiles] section, by profile file; a profile
    // the file does not name keeps its own name.
    if (FormatList)
        FormatList->ApplyDisplayNames(
            [&source](const std::string& stem) { return LanguageText(source, "Profiles", stem.c_str()); });
}
