#include "SettingsMenus.h"
#include "ui_TfrmMain.h"

#include "LanguageLoader.h"

#include "app/skin/SkinOperations.h"
#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QActionGroup>

#include <algorithm>

namespace {
constexpr int kChinese = 1; // key `language` of section `common`
constexpr int kEnglish = 2;

int StoredLanguage(const std::string& configFile)
{
    return platform::ReadIniInt(configFile, "common", "language", kEnglish);
}

// [setting] parallelJobs: 0 for Automatic, else the number; 1 when missing or not a number.
int StoredJobs(const std::string& configFile)
{
    const QString text =
        QString::fromStdString(platform::ReadIniString(configFile, "setting", "parallelJobs", "1")).trimmed().toLower();
    if (text == QLatin1String("auto")) return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 ? std::min(n, 64) : 1;
}
} // namespace

SettingsMenus::SettingsMenus(SettingsMenusContext context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_ui(m_context.Form)
{
    auto* skins = new QActionGroup(this);
    const QList<QAction*> skinEntries = m_ui->N_Skin->actions();
    for (int i = 0; i < skinEntries.size(); ++i) {
        skins->addAction(skinEntries[i]);
        const int number = i + 1;
        connect(skinEntries[i], &QAction::triggered, this,
                [this, number] { platform::Guarded([&] { PickSkin(number); }); });
    }
    // The two languages are named in their own tongue in either interface (the captions are
    // not in the language files), so a user who can't read the current one finds theirs.
    auto* languages = new QActionGroup(this);
    languages->addAction(m_ui->N_LanguageEnglish);
    languages->addAction(m_ui->N_LanguageChinese);
    connect(m_ui->N_LanguageEnglish, &QAction::triggered, this,
            [this] { platform::Guarded([&] { PickLanguage(kEnglish); }); });
    connect(m_ui->N_LanguageChinese, &QAction::triggered, this,
            [this] { platform::Guarded([&] { PickLanguage(kChinese); }); });
    connect(m_ui->N_KeepLog, &QAction::triggered, this, [this] { platform::Guarded([&] { KeepLogToggled(); }); });
    AddJobsEntries();
    // config.ini may have been edited while the program runs: the marks follow it whenever a
    // menu opens.
    for (QMenu* menu : {m_ui->N_Skin, m_ui->N_Tools, m_ui->N_ParallelJobs})
        connect(menu, &QMenu::aboutToShow, this, [this] { platform::Guarded([this] { ShowSettings(); }); });
}

SettingsMenus::~SettingsMenus() = default;

void SettingsMenus::AddJobsEntries()
{
    // Automatic, then 1 up to the processors this process may use.
    auto* jobs = new QActionGroup(this);
    const auto add = [this, jobs](int n, const QString& text) {
        QAction* entry = m_ui->N_ParallelJobs->addAction(text);
        entry->setObjectName(
            QStringLiteral("N_ParallelJobs%1").arg(n == 0 ? QStringLiteral("Auto") : QString::number(n)));
        entry->setCheckable(true);
        entry->setData(n);
        jobs->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, n] { platform::Guarded([&] { PickJobs(n); }); });
    };
    add(0, QStringLiteral("Automatic"));
    m_ui->N_ParallelJobs->addSeparator();
    for (int n = 1; n <= std::max(1, engine::ProcessorCount()); ++n) add(n, QString::number(n));
}

void SettingsMenus::PickSkin(int number)
{
    // Queued on this object: a skin change that comes after the window's parts are gone is dropped.
    skin::RequestSkin(this, m_context.ConfigFile, number, [this](int n) { ApplySkin(n); });
}

void SettingsMenus::ApplySkin(int number) { skin::ApplySkin(*m_context.SkinEngine, m_context.ProgramDir, number); }

void SettingsMenus::ApplyStoredSkin() { ApplySkin(skin::ReadSkinNumber(m_context.ConfigFile)); }

void SettingsMenus::ShowSettings()
{
    // A stray number shows the skin it gives, the default one.
    int skinNumber = skin::ReadSkinNumber(m_context.ConfigFile);
    if (skinNumber < 1 || skinNumber > skin::kSkinCount) skinNumber = skin::kDefaultSkinNumber;
    const QList<QAction*> skins = m_ui->N_Skin->actions();
    if (skinNumber <= skins.size()) skins[skinNumber - 1]->setChecked(true);

    const bool chinese = StoredLanguage(m_context.ConfigFile) == kChinese;
    m_ui->N_LanguageChinese->setChecked(chinese);
    m_ui->N_LanguageEnglish->setChecked(!chinese);
    m_ui->N_KeepLog->setChecked(m_context.LogEnabled && m_context.LogEnabled());

    const int jobs = StoredJobs(m_context.ConfigFile);
    const QString& automatic = m_context.Texts->msgParallelAuto;
    for (QAction* entry : m_ui->N_ParallelJobs->actions()) {
        if (entry->isSeparator()) continue;
        const int n = entry->data().toInt();
        if (n == 0 && !automatic.isEmpty())
            entry->setText(QString(automatic).replace(QLatin1String("%s"), QString::number(engine::AutomaticJobs())));
        entry->setChecked(n == jobs);
    }
}

int SettingsMenus::ConfiguredJobs() const
{
    const int jobs = StoredJobs(m_context.ConfigFile);
    return jobs == 0 ? engine::AutomaticJobs() : jobs;
}

void SettingsMenus::WriteOrShowStored(const std::function<void()>& write)
{
    try {
        write();
    } catch (...) {
        ShowSettings();
        throw;
    }
}

void SettingsMenus::PickJobs(int jobs)
{
    WriteOrShowStored([&] {
        platform::WriteIniString(m_context.ConfigFile, "setting", "parallelJobs",
                                 jobs == 0 ? "auto" : std::to_string(jobs));
    });
    // At once: more encoders start waiting rows now, fewer let the running ones finish.
    if (m_context.JobsChanged) m_context.JobsChanged();
}

void SettingsMenus::PickLanguage(int languageId)
{
    platform::WriteIniInt(m_context.ConfigFile, "common", "language", languageId);
    ShowSettings();
    // The language is fixed for the life of the process (texts, web addresses, Qt's own
    // texts); the choice applies from the next start, and the user is told so.
    if ((languageId == kChinese) != (m_context.LanguageInUse == kChinese))
        platform::Ask(m_context.Window, m_context.Texts->msgLanguageRestart, QMessageBox::Ok, QMessageBox::Information);
}

void SettingsMenus::KeepLogToggled()
{
    // The run reads the key afresh for every line.
    WriteOrShowStored([&] {
        platform::WriteIniInt(m_context.ConfigFile, "setting", "logfile", m_ui->N_KeepLog->isChecked() ? 1 : 0);
    });
}
