// The Help menu as the window's handlers reach it: each forwards to the help links.
#include "TfrmMain.h"

#include "HelpLinks.h"

void TfrmMain::N_LocalHelpClick() { m_helpLinks->OpenHelpPage(); }
void TfrmMain::N_HomePageClick() { m_helpLinks->OpenHomePage(); }
void TfrmMain::N_SupportClick() { m_helpLinks->OpenSupport(); }
void TfrmMain::N_FeedBackClick() { m_helpLinks->OpenFeedback(); }
void TfrmMain::N_UpdateClick() { m_helpLinks->CheckForUpdates(); }
void TfrmMain::N_ProductClick(int number) { m_helpLinks->OpenProduct(number); }
std::string TfrmMain::ProductUrl(int number) const { return m_helpLinks->ProductUrl(number); }

void TfrmMain::ActionExitExecute() { close(); }
