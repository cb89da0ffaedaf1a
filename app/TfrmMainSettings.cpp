#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "TfrmCommon.h"

#include "app/skin/SkinOperations.h"
#include "RunView.h"

#include "engine/ConversionRun.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QActionGroup>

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

void TfrmMain::ConnectSettings()
{
    auto* skins = new QActionGroup(this);
    for (QAction* entry : m_ui->N_Skin->actions()) skins->addAction(entry);
    // The two languages are named in their own tongue in either interface (the captions are
    // not in the language files), so a user who can't read the current one finds theirs.
    auto* languages = new QActionGroup(this);
    languages->addAction(m_ui->N_LanguageEnglish);
    languages->addAction(m_ui->N_LanguageChinese);
    connect(m_ui->N_LanguageEnglish, &QAction::triggered, this,
            [this] { platform::Guarded([&] { N_LanguageClick(kEnglish); }); });
    connect(m_ui->N_LanguageChinese, &QAction::triggered, this,
            [this] { platform::Guarded([&] { N_LanguageClick(kChinese); }); });
    ConnectAction(m_ui->N_KeepLog, &TfrmMain::N_KeepLogClick);
    // Conversions at once: Automatic, then 1 up to the processors this process may use.
    auto* jobs = new QActionGroup(this);
    const auto addJobs = [this, jobs](int n, const QString& text) {
        QAction* entry = m_ui->N_ParallelJobs->addAction(text);
        entry->setObjectName(
            QStringLiteral("N_ParallelJobs%1").arg(n == 0 ? QStringLiteral("Auto") : QString::number(n)));
        entry->setCheckable(true);
        entry->setData(n);
        jobs->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, n] { platform::Guarded([&] { N_ParallelJobsClick(n); }); });
    };
    addJobs(0, QStringLiteral("Automatic"));
    m_ui->N_ParallelJobs->addSeparator();
    for (int n = 1; n <= std::max(1, engine::ProcessorCount()); ++n) addJobs(n, QString::number(n));
    // config.ini may have been edited while the program runs: the marks follow it whenever a
    // menu opens.
    for (QMenu* menu : {m_ui->N_Skin, m_ui->N_Tools, m_ui->N_ParallelJobs})
        connect(menu, &QMenu::aboutToShow, this, [this] { platform::Guarded([this] { ShowSettingsInMenus(); }); });
}

void TfrmMain::ShowSettingsInMenus()
{
    if (!frmCommon) return;
    // A stray number shows the skin it gives, the default one.
    int skinNumber = frmCommon->ReadSkinNumber();
    if (skinNumber < 1 || skinNumber > skin::kSkinCount) skinNumber = skin::kDefaultSkinNumber;
    const QList<QAction*> skins = m_ui->N_Skin->actions();
    if (skinNumber <= skins.size()) skins[skinNumber - 1]->setChecked(true);

    const bool chinese = StoredLanguage(frmCommon->ConfigFile) == kChinese;
    m_ui->N_LanguageChinese->setChecked(chinese);
    m_ui->N_LanguageEnglish->setChecked(!chinese);
    m_ui->N_KeepLog->setChecked(frmCommon->LogFileEnabled());

    const int jobs = StoredJobs(frmCommon->ConfigFile);
    for (QAction* entry : m_ui->N_ParallelJobs->actions()) {
        if (entry->isSeparator()) continue;
        const int n = entry->data().toInt();
        if (n == 0 && !Texts.msgParallelAuto.isEmpty())
            entry->setText(
                QString(Texts.msgParallelAuto).replace(QLatin1String("%s"), QString::number(engine::AutomaticJobs())));
        entry->setChecked(n == jobs);
    }
}

int TfrmMain::ConfiguredJobs() const
{
    if (!frmCommon) return 1;
    const int jobs = StoredJobs(frmCommon->ConfigFile);
    return jobs == 0 ? engine::AutomaticJobs() : jobs;
}

void TfrmMain::N_ParallelJobsClick(int jobs)
{
    try {
        platform::WriteIniString(frmCommon->ConfigFile, "setting", "parallelJobs",
                                 jobs == 0 ? "auto" : std::to_string(jobs));
    } catch (...) {
        ShowSettingsInMenus(); // the mark goes back to what the file holds
        throw;
    }
    // At once: more encoders start waiting rows now, fewer let the running ones finish.
    if (m_runView) m_runView->ApplyJobs();
}

void TfrmMain::N_LanguageClick(int languageId)
{
    platform::WriteIniInt(frmCommon->ConfigFile, "common", "language", languageId);
    ShowSettingsInMenus();
    // The language is fixed for the life of the process (texts, web addresses, Qt's own
    // texts); the choice applies from the next start, and the user is told so.
    if ((languageId == kChinese) != (frmCommon->LanguageId == kChinese))
        platform::Ask(this, Texts.msgLanguageRestart, QMessageBox::Ok, QMessageBox::Information);
}

void TfrmMain::N_KeepLogClick()
{
    // The action has already changed its mark; the run reads the key afresh for every line.
    try {
        platform::WriteIniInt(frmCommon->ConfigFile, "setting", "logfile", m_ui->N_KeepLog->isChecked() ? 1 : 0);
    } catch (...) {
        ShowSettingsInMenus(); // the mark goes back to what the file holds
        throw;
    }
}
