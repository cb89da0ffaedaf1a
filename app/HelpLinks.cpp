/*
 * Connects the Help menu's actions to handlers that open addresses through the context's Open
 * function or show dialogs, each run inside platform::Guarded. Product entries are numbered from 1
 * by their position in the N_OtherProducts menu and mapped to a page on the site. CheckForUpdates
 * prefers the updater and otherwise asks before opening the home page.
 */
#include "HelpLinks.h"
#include "ui_TfrmMain.h"

#include "LanguageLoader.h"

#include "platform/Desktop.h"

#include <iterator>

namespace {
// The other-products pages, on the site of the language set.
constexpr const char* kProductPages[] = {"/dvd-ripper.htm",     "/audio-extractor.htm", "/video-joiner.htm",
                                         "/video-splitter.htm", "/gif-maker.htm",       "/screen-recorder.htm",
                                         "/subtitle-studio.htm"};
constexpr int kProductCount = static_cast<int>(std::size(kProductPages));
} // namespace

HelpLinks::HelpLinks(HelpLinksContext context, QObject* parent) : QObject(parent), m_context(std::move(context))
{
    Ui::TfrmMain& ui = *m_context.Form;
    // Takes a pointer to member, so every fixed entry gets the same guarded connection.
    const auto onTrigger = [this](QAction* action, void (HelpLinks::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
    };
    onTrigger(ui.N_LocalHelp, &HelpLinks::OpenHelpPage);
    onTrigger(ui.N_HomePage, &HelpLinks::OpenHomePage);
    onTrigger(ui.N_Support, &HelpLinks::OpenSupport);
    onTrigger(ui.N_FeedBack, &HelpLinks::OpenFeedback);
    onTrigger(ui.N_Update, &HelpLinks::CheckForUpdates);
    onTrigger(ui.N_About, &HelpLinks::ShowAbout);
    const QList<QAction*> products = ui.N_OtherProducts->actions();
    for (int i = 0; i < products.size(); ++i) {
        // Numbers start at 1 to match ProductUrl. An entry beyond the page table gets an empty
        // address.
        const int number = i + 1;
        connect(products[i], &QAction::triggered, this,
                [this, number] { platform::Guarded([&] { OpenProduct(number); }); });
    }
}

HelpLinks::~HelpLinks() = default;

void HelpLinks::OpenHelpPage() { m_context.Open(m_context.Addresses.HelpPage); }
void HelpLinks::OpenHomePage() { m_context.Open(m_context.Addresses.HomePage); }
void HelpLinks::OpenSupport() { m_context.Open(m_context.Addresses.Support); }
void HelpLinks::OpenFeedback() { m_context.Open(m_context.Addresses.Feedback); }

void HelpLinks::CheckForUpdates()
{
    // When an updater is available it is started and nothing is asked.
    if (m_context.UpdaterAvailable()) {
        m_context.StartUpdater();
        return;
    }
    // Installed from a package: the package manager brings new versions, and ending the
    // program here would only lose the list.
    if (platform::Ask(m_context.Window, m_context.Texts->msgUpdateFromPackage, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::Information)
        == QMessageBox::Yes)
        OpenHomePage();
}

void HelpLinks::ShowAbout()
{
    // ShowAbout is optional. Without it, the entry does nothing.
    if (m_context.ShowAbout) m_context.ShowAbout();
}

std::string HelpLinks::ProductUrl(int number) const
{
    if (m_context.Addresses.Site.empty() || number < 1 || number > kProductCount) return {};
    return m_context.Addresses.Site + kProductPages[number - 1];
}

void HelpLinks::OpenProduct(int number) { m_context.Open(ProductUrl(number)); }
