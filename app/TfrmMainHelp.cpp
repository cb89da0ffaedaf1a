#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "TfrmCommon.h"

#include "platform/Desktop.h"

namespace {
// The other-products pages, on the site of the language set.
constexpr const char* kProductPages[] = {"/dvd-ripper.htm",     "/audio-extractor.htm", "/video-joiner.htm",
                                         "/video-splitter.htm", "/gif-maker.htm",       "/screen-recorder.htm",
                                         "/subtitle-studio.htm"};
} // namespace

void TfrmMain::ConnectHelp()
{
    ConnectAction(m_ui->N_LocalHelp, &TfrmMain::N_LocalHelpClick);
    ConnectAction(m_ui->N_HomePage, &TfrmMain::N_HomePageClick);
    ConnectAction(m_ui->N_Support, &TfrmMain::N_SupportClick);
    ConnectAction(m_ui->N_FeedBack, &TfrmMain::N_FeedBackClick);
    ConnectAction(m_ui->N_Update, &TfrmMain::N_UpdateClick);
    ConnectAction(m_ui->ActionExit, &TfrmMain::ActionExitExecute);
    const QList<QAction*> products = m_ui->N_OtherProducts->actions();
    for (int i = 0; i < products.size(); ++i) {
        const int number = i + 1;
        connect(products[i], &QAction::triggered, this,
                [this, number] { platform::Guarded([&] { N_ProductClick(number); }); });
    }
}

void TfrmMain::N_LocalHelpClick() { frmCommon->OpenHelpPage(); }
void TfrmMain::N_HomePageClick() { frmCommon->OpenHomePage(); }
void TfrmMain::N_SupportClick() { frmCommon->OpenSupport(); }
void TfrmMain::N_FeedBackClick() { frmCommon->OpenFeedback(); }
void TfrmMain::N_UpdateClick()
{
    if (frmCommon->UpdaterAvailable()) {
        frmCommon->StartUpdater();
        return;
    }
    // Installed from a package: the package manager brings new versions, and ending the
    // program here would only lose the list.
    if (platform::Ask(this, Texts.msgUpdateFromPackage, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information)
        == QMessageBox::Yes)
        frmCommon->OpenHomePage();
}

std::string TfrmMain::ProductUrl(int number) const
{
    if (!frmCommon || number < 1 || number > 7) return {};
    return frmCommon->SiteUrl + kProductPages[number - 1];
}

void TfrmMain::N_ProductClick(int number) { frmCommon->OpenUrl(ProductUrl(number)); }

void TfrmMain::ActionExitExecute() { close(); }
