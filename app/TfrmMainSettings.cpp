// The Skin menu and the settings in the Tools menu as the window's handlers reach them: each
// forwards to the settings menus.
#include "TfrmMain.h"

#include "SettingsMenus.h"

void TfrmMain::N_SkinClick(int number) { m_settingsMenus->PickSkin(number); }
void TfrmMain::WMApplySkin(int number) { m_settingsMenus->ApplySkin(number); }
void TfrmMain::N_LanguageClick(int languageId) { m_settingsMenus->PickLanguage(languageId); }
void TfrmMain::N_KeepLogClick() { m_settingsMenus->KeepLogToggled(); }
void TfrmMain::N_ParallelJobsClick(int jobs) { m_settingsMenus->PickJobs(jobs); }
int TfrmMain::ConfiguredJobs() const { return m_settingsMenus->ConfiguredJobs(); }
void TfrmMain::ShowSettingsInMenus() { m_settingsMenus->ShowSettings(); }
