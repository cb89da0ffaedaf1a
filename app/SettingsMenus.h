#pragma once
// The settings the Skin and Tools menus carry: the skin the windows wear, the language for the
// next start, whether the encoder log is kept, and how many conversions run at once. Each menu
// marks what config.ini holds whenever it opens (the file may be edited while the program
// runs) and writes the user's pick there at once.
#include <QObject>
#include <functional>
#include <string>

namespace Ui {
class TfrmMain;
}
namespace skin {
class TsuiSkinEngine;
}
class QWidget;
struct TLanguageTexts;

// What the settings menus are handed by the window they belong to.
struct SettingsMenusContext
{
    QWidget* Window = nullptr; // owner of the restart question
    Ui::TfrmMain* Form = nullptr;
    skin::TsuiSkinEngine* SkinEngine = nullptr;
    const TLanguageTexts* Texts = nullptr;
    std::string ConfigFile;
    std::string ProgramDir; // with its trailing "/"; the skin files are in its skins/ folder
    int LanguageInUse = 2;  // the interface's language, fixed for the process: 1 = Chinese
    // Whether the encoder log is kept, as the run reads it.
    std::function<bool()> LogEnabled;
    // Conversions at once was changed: a run under way follows at once.
    std::function<void()> JobsChanged;
};

class SettingsMenus : public QObject
{
    Q_OBJECT
public:
    // Groups the entries, adds Tools -> Conversions at Once's entries and connects them all.
    explicit SettingsMenus(SettingsMenusContext context, QObject* parent = nullptr);
    ~SettingsMenus() override;

    // Skin `number` (1..18): worn once the click's own handling is over, kept at once.
    void PickSkin(int number);
    // Skin `number` now; a stray number gives the default skin.
    void ApplySkin(int number);
    // The skin config.ini names.
    void ApplyStoredSkin();
    void PickLanguage(int languageId); // 1 = Chinese, 2 = English
    // The entry has already changed its mark; this writes it.
    void KeepLogToggled();
    // `jobs` encoders at once, 0 for Automatic.
    void PickJobs(int jobs);
    // Encoders at once as [setting] parallelJobs says: a number, "auto" or 0 for Automatic
    // (engine::AutomaticJobs); 1 when the key is missing or holds something else.
    int ConfiguredJobs() const;
    // Marks the current skin, the chosen language, the log setting and conversions at once.
    void ShowSettings();

private:
    void AddJobsEntries();
    // A write that fails leaves the marks as the file has them, and the failure goes on to the
    // handler's error handling.
    void WriteOrShowStored(const std::function<void()>& write);

    SettingsMenusContext m_context;
    Ui::TfrmMain* m_ui;
};
