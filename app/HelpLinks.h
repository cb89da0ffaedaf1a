#pragma once
// The Help menu: the help page, the home page, support, feedback, the other products' pages on
// the language set's site, Check for Updates and About.
#include <QObject>
#include <functional>
#include <string>

namespace Ui {
class TfrmMain;
}
class QWidget;
struct TLanguageTexts;

// The addresses of the language set's site.
struct HelpAddresses
{
    std::string HelpPage;
    std::string HomePage;
    std::string Support;
    std::string Feedback;
    std::string Site; // "https://host": the other products' pages are on it
};

// What the Help menu is handed by the window it belongs to.
struct HelpLinksContext
{
    QWidget* Window = nullptr; // owner of the question about updates
    Ui::TfrmMain* Form = nullptr;
    const TLanguageTexts* Texts = nullptr;
    HelpAddresses Addresses;
    std::function<void(const std::string& address)> Open;
    // The updater beside the program: whether one ships, and starting it, which ends the program.
    std::function<bool()> UpdaterAvailable;
    std::function<void()> StartUpdater;
    // Shows the About dialog.
    std::function<void()> ShowAbout;
};

class HelpLinks : public QObject
{
    Q_OBJECT
public:
    // Connects the Help menu's entries.
    explicit HelpLinks(HelpLinksContext context, QObject* parent = nullptr);
    ~HelpLinks() override;

    void OpenHelpPage();
    void OpenHomePage();
    void OpenSupport();
    void OpenFeedback();
    void CheckForUpdates();
    void ShowAbout();
    void OpenProduct(int number); // 1..7, as the menu lists them
    // The address the other-products entry `number` opens; empty for no such entry.
    std::string ProductUrl(int number) const;

private:
    HelpLinksContext m_context;
};
