// The settings that the Skin and Tools menus carry: the current skin, the language chosen for
// the next start and the encoder log, each marked as config.ini has it and written there when
// the user picks it.
#include "ShellFixture.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "engine/ConversionRun.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QMenu>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

class SettingsMenuTest : public ShellFixture
{
protected:
    void StartShown(const std::string& config)
    {
        WriteConfig("[setting]\ndisplayHelpDialog=0\n" + config);
        Start();
        frmMain->show();
        QApplication::processEvents();
        platform::AskedQuestions().clear();
        // A box nobody answered in advance is closed and counted, so a fault fails the test
        // instead of hanging it.
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++unansweredModals;
                modal->reject();
            }
        });
        watchdog.start(100);
    }
    QTimer watchdog;
    int unansweredModals = 0;
    // The numbers of the checked skin entries.
    static std::vector<int> CheckedSkins()
    {
        std::vector<int> checked;
        const QList<QAction*> entries = frmMain->ui()->N_Skin->actions();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i]->isChecked()) checked.push_back(i + 1);
        return checked;
    }
    void TearDown() override
    {
        watchdog.stop();
        EXPECT_EQ(unansweredModals, 0);
        ShellFixture::TearDown();
    }
};

struct SkinCase
{
    const char* name;
    const char* config;
    int marked;
};

class SkinMarkTest : public SettingsMenuTest, public ::testing::WithParamInterface<SkinCase>
{
};

// The mark is on the skin the window wears, a stray number's default one included.
TEST_P(SkinMarkTest, TheSkinMenuMarksTheCurrentSkin)
{
    StartShown(GetParam().config);
    EXPECT_EQ(CheckedSkins(), std::vector<int>{GetParam().marked});
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinMarkTest,
                         ::testing::Values(SkinCase{"stored", "[skin]\nskin=3\n", 3},
                                           SkinCase{"missing_gives_the_default", "", 10},
                                           SkinCase{"stray_gives_the_default", "[skin]\nskin=25\n", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsMenuTest, PickingASkinMovesTheMarkAndAnEditShowsWhenTheMenuOpens)
{
    StartShown("[skin]\nskin=3\n");
    frmMain->ui()->N_Skin5->trigger();
    QApplication::processEvents();
    EXPECT_EQ(CheckedSkins(), std::vector<int>{5});
    EXPECT_EQ(ReadConfigKey("skin", "skin"), "5");
    // Edited while the program runs: the menu shows the file's value when it opens.
    WriteConfig("[setting]\ndisplayHelpDialog=0\n[skin]\nskin=7\n");
    emit frmMain->ui()->N_Skin->aboutToShow();
    EXPECT_EQ(CheckedSkins(), std::vector<int>{7});
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

struct LanguageCase
{
    const char* name;
    const char* config;  // what config.ini holds at the start
    bool startsChinese;  // the mark at the start
    bool pickChinese;    // the entry the user picks
    const char* written; // key `language` afterwards
    bool toldToRestart;
};

class LanguageMenuTest : public SettingsMenuTest, public ::testing::WithParamInterface<LanguageCase>
{
};

// The language is fixed for the process: a pick is written for the next start, and the user
// is told so whenever it differs from the language in use.
TEST_P(LanguageMenuTest, PickingALanguageWritesItForTheNextStart)
{
    const LanguageCase& c = GetParam();
    StartShown(c.config);
    Ui::TfrmMain& ui = *frmMain->ui();
    EXPECT_EQ(ui.N_LanguageChinese->isChecked(), c.startsChinese);
    EXPECT_EQ(ui.N_LanguageEnglish->isChecked(), !c.startsChinese);
    if (c.toldToRestart) platform::QueueAnswer(QMessageBox::Ok);
    (c.pickChinese ? ui.N_LanguageChinese : ui.N_LanguageEnglish)->trigger();
    EXPECT_EQ(ReadConfigKey("common", "language"), c.written);
    EXPECT_EQ(ui.N_LanguageChinese->isChecked(), c.pickChinese);
    EXPECT_EQ(ui.N_LanguageEnglish->isChecked(), !c.pickChinese);
    if (c.toldToRestart) {
        EXPECT_EQ(platform::AskedQuestions(), QStringList{frmMain->Texts.msgLanguageRestart});
        EXPECT_FALSE(frmMain->Texts.msgLanguageRestart.isEmpty());
    } else {
        EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageMenuTest,
    ::testing::Values(LanguageCase{"english_to_chinese", "", false, true, "1", true},
                      LanguageCase{"chinese_to_english", "[common]\nlanguage=1\n", true, false, "2", true},
                      LanguageCase{"english_again", "[common]\nlanguage=7\n", false, false, "2", false},
                      LanguageCase{"chinese_again", "[common]\nlanguage=1\n", true, true, "1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsMenuTest, PickingBackTheLanguageInUseSaysNothing)
{
    StartShown("");
    platform::QueueAnswer(QMessageBox::Ok);
    frmMain->ui()->N_LanguageChinese->trigger();
    frmMain->ui()->N_LanguageEnglish->trigger();
    EXPECT_EQ(ReadConfigKey("common", "language"), "2");
    EXPECT_EQ(platform::AskedQuestions().size(), 1) << "only the pick that changes the language is explained";
}

struct LogCase
{
    const char* name;
    const char* config;
    bool marked;
    const char* writtenByClick;
};

class KeepLogTest : public SettingsMenuTest, public ::testing::WithParamInterface<LogCase>
{
};

// Only exactly 1 counts as on, as for every flag; a click writes the other state.
TEST_P(KeepLogTest, KeepAnEncoderLogFollowsTheSetting)
{
    StartShown(GetParam().config);
    EXPECT_EQ(frmMain->ui()->N_KeepLog->isChecked(), GetParam().marked);
    frmMain->ui()->N_KeepLog->trigger();
    EXPECT_EQ(ReadConfigKey("setting", "logfile"), GetParam().writtenByClick);
    EXPECT_EQ(frmCommon->LogFileEnabled(), std::string(GetParam().writtenByClick) == "1");
    EXPECT_EQ(frmMain->ui()->N_KeepLog->isChecked(), !GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepLogTest,
                         ::testing::Values(LogCase{"missing_is_off", "", false, "1"},
                                           LogCase{"five_is_off", "logfile=5\n", false, "1"},
                                           LogCase{"one_is_on", "logfile=1\n", true, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails is reported, and the mark does not claim a log that nobody keeps.
TEST_F(SettingsMenuTest, AFailedWriteLeavesTheMarkAsTheSettingIs)
{
    StartShown("");
    // A folder where the file should be: every write fails, even for root.
    const std::string config = programDir + "config.ini";
    std::filesystem::remove(config);
    std::filesystem::create_directory(config);
    frmMain->ui()->N_KeepLog->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(frmMain->ui()->N_KeepLog->isChecked());
    EXPECT_FALSE(frmCommon->LogFileEnabled());
}

struct JobsCase
{
    const char* name;
    const char* config;
    const char* marked; // the entry checked when the menu opens ("" for none)
    int jobs;           // what a run takes; -1: Automatic
};

class ParallelJobsTest : public SettingsMenuTest, public ::testing::WithParamInterface<JobsCase>
{
};

// Tools -> Conversions at Once marks what config.ini holds; a run takes that number, Automatic
// being the processors (at most 16), and anything unreadable is one at a time.
TEST_P(ParallelJobsTest, ConversionsAtOnceFollowsTheSetting)
{
    const JobsCase& c = GetParam();
    StartShown(c.config);
    emit frmMain->ui()->N_ParallelJobs->aboutToShow();
    QStringList checked;
    for (QAction* entry : frmMain->ui()->N_ParallelJobs->actions())
        if (entry->isChecked()) checked << entry->objectName();
    EXPECT_EQ(checked, c.marked[0] ? QStringList{c.marked} : QStringList{});
    EXPECT_EQ(frmMain->ConfiguredJobs(), c.jobs < 0 ? engine::AutomaticJobs() : c.jobs);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelJobsTest,
                         ::testing::Values(JobsCase{"missing", "", "N_ParallelJobs1", 1},
                                           JobsCase{"one", "parallelJobs=1\n", "N_ParallelJobs1", 1},
                                           JobsCase{"auto", "parallelJobs=auto\n", "N_ParallelJobsAuto", -1},
                                           JobsCase{"zero", "parallelJobs=0\n", "N_ParallelJobsAuto", -1},
                                           JobsCase{"garbage", "parallelJobs=many\n", "N_ParallelJobs1", 1},
                                           // More than the menu offers still counts; no entry shows it.
                                           JobsCase{"above", "parallelJobs=99\n", "", 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picking an entry writes it ("auto" for Automatic) and marks it; the Automatic entry says how
// many that is.
TEST_F(SettingsMenuTest, PickingConversionsAtOnceWritesIt)
{
    StartShown("");
    auto* automatic = frmMain->findChild<QAction*>("N_ParallelJobsAuto");
    ASSERT_NE(automatic, nullptr);
    automatic->trigger();
    EXPECT_EQ(ReadConfigKey("setting", "parallelJobs"), "auto");
    emit frmMain->ui()->N_ParallelJobs->aboutToShow();
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(automatic->text().contains(QString::number(engine::AutomaticJobs())))
        << automatic->text().toStdString();
    frmMain->findChild<QAction*>("N_ParallelJobs1")->trigger();
    EXPECT_EQ(ReadConfigKey("setting", "parallelJobs"), "1");
    EXPECT_EQ(frmMain->ConfiguredJobs(), 1);
    // One entry per processor this process may use.
    EXPECT_NE(frmMain->findChild<QAction*>(QStringLiteral("N_ParallelJobs%1").arg(engine::ProcessorCount())), nullptr);
    EXPECT_EQ(frmMain->findChild<QAction*>(QStringLiteral("N_ParallelJobs%1").arg(engine::ProcessorCount() + 1)),
              nullptr);
}

} // namespace
