// The settings panel and the output-format list, driven on plain combo boxes without a window.
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "profiles/ProfileSettings.h"
#include "profiles/TFormatList.h"
#include "profiles/TSettingsPanel.h"
#include "profiles/TVideoProfile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <memory>

using namespace profiles;

namespace {

// Builds the one QApplication on first call and returns it on every later call. argc and argv are
// static because QApplication keeps references to them for its whole life. Widgets may only be
// made once it exists.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "unit_profiles_panel";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Collects the shown text of every entry in order, so a whole box can be compared with one
// QStringList.
QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

// A profile line whose container is `format` and whose settings are recognisable.
std::string ProfileLine(const std::string& name, const std::string& ext, const std::string& format,
                        const std::string& bitrate = "768|-1;512;768|1")
{
    // Each setting field reads as default|choices separated by ';'|flag. As the tests below show,
    // a 0 flag leaves the box disabled: the codec's "mpeg4|mpeg4|0" gives a disabled codec box.
    // The choice -1 is listed as "auto".
    const std::string S = kFieldSeparator;
    return name + S + "" + S + ext + S + format + S + "mpeg4|mpeg4|0" + S + bitrate + S + "25|15;25|1" + S
           + "320x240|[QVGA]320x240;176x144|1" + S + "1" + S + "aac|aac|0" + S + "128|96;128|1" + S + "44100|44100|0"
           + S + "2|1;2|1" + S + "1";
}

// The nine boxes as the main window's form has them: codec boxes and channels list-only.
struct Panel
{
    Panel()
    {
        App();
        // Editability matters to FillSettingBox: a default not among the entries shows as typed
        // text in an editable box, and as nothing in a list-only one.
        for (QComboBox* b : {&videoCodec, &aspect, &audioCodec, &channel}) b->setEditable(false);
        for (QComboBox* b : {&videoBitrate, &frameRate, &videoSize, &audioBitrate, &sampleRate}) b->setEditable(true);
        SettingsBoxes boxes;
        boxes.ComboBoxVideoCodec = &videoCodec;
        boxes.comboBoxVideoBitrate = &videoBitrate;
        boxes.comboBoxFrameRate = &frameRate;
        boxes.comboBoxVideoSize = &videoSize;
        boxes.ComboBoxAspect = &aspect;
        boxes.ComboBoxAudioCodec = &audioCodec;
        boxes.comboBoxAudioBitrate = &audioBitrate;
        boxes.comboBoxSampleRate = &sampleRate;
        boxes.comboBoxChannel = &channel;
        boxes.labelVideoCodec = &labelVideoCodec;
        boxes.labelAudioCodec = &labelAudioCodec;
        // The panel keeps working on these boxes after construction (CurrentSettings reads them
        // later). The boxes are declared before the panel, so the panel is destroyed first, while
        // the boxes it points at still exist.
        panel = std::make_unique<TSettingsPanel>(boxes);
    }
    QComboBox videoCodec, videoBitrate, frameRate, videoSize, aspect, audioCodec, audioBitrate, sampleRate, channel;
    QLabel labelVideoCodec, labelAudioCodec;
    std::unique_ptr<TSettingsPanel> panel;
};

// Each test gets a temporary folder with a profile/ subfolder, a panel, a shared profile object,
// and the format combo. Reported errors are collected in a list instead of being shown, so tests
// can count and read them.
class FormatListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        // The hook captures this, so every error message reported during a test lands in errors.
        platform::SetErrorHook([this](const QString& m) { errors << m; });
        // The trailing slash matters: Write and the expected item data both build paths as folder
        // + file name.
        folder = dir.path().toStdString() + "/profile/";
        QDir().mkpath(QString::fromStdString(folder));
        combo.setEditable(false);
        // The list fills combo, applies entries to the panel, and loads into profile, the same
        // object the tests later inspect after a failed load.
        list = std::make_unique<TFormatList>(&combo, *p.panel, profile);
        list->SetProfileFolder(folder);
    }
    // Returns the full path so a test can look for it in an error message.
    std::string Write(const std::string& name, const std::string& content)
    {
        std::ofstream(folder + name, std::ios::binary) << content;
        return folder + name;
    }
    QTemporaryDir dir;
    std::string folder;
    Panel p;
    TVideoProfile profile;
    QComboBox combo;
    std::unique_ptr<TFormatList> list;
    QStringList errors;
};

} // namespace

// Each case starts from stale entries and, if editable, typed text, showing that FillSettingBox
// replaces both. "-1" is shown as "auto". With duplicates the last match wins: "b" in a;b;c;b
// gives index 3. Empty choices are dropped: "320x240;;176x144;" gives two entries. Matching is
// exact and case-sensitive.
TEST(SettingsPanelTest, FillSettingBoxTable)
{
    App();
    struct Case
    {
        std::string def, choices;
        bool editable, enabled;
        QStringList items;
        int index;
        QString text;
    };
    const Case cases[] = {
        {"-1", "-1;128;96", true, true, {"auto", "128", "96"}, 0, "auto"},
        {"128", "-1;128;96", true, true, {"auto", "128", "96"}, 1, "128"},
        // "auto" is how the entry is shown, not how the profile writes it.
        {"auto", "-1;128;96", true, true, {"auto", "128", "96"}, -1, "auto"},
        {"auto", "-1;128;96", false, true, {"auto", "128", "96"}, -1, ""},
        {"b", "a;b;c;b", true, true, {"a", "b", "c", "b"}, 3, "b"},
        {"b", "a;b;c;b", false, true, {"a", "b", "c", "b"}, 3, "b"},
        {"300", "128;256", true, true, {"128", "256"}, -1, "300"},
        {"300", "128;256", false, true, {"128", "256"}, -1, ""},
        {"Auto", "-1;AUTO", true, true, {"auto", "AUTO"}, -1, "Auto"}, // case-sensitive
        {"176x144", "320x240;;176x144;", true, true, {"320x240", "176x144"}, 1, "176x144"},
        {"", "", true, true, {}, -1, ""},
        {"x", "", false, true, {}, -1, ""},
        {"128", "128", true, false, {"128"}, 0, "128"},
    };
    for (const Case& c : cases) {
        QComboBox box;
        box.setEditable(c.editable);
        box.addItems({"stale", "entries"});
        if (c.editable) box.setEditText("typed by the user");
        TSettingsPanel::FillSettingBox(c.def, c.choices, &box, c.enabled);
        SCOPED_TRACE(c.def + " / " + c.choices + (c.editable ? " editable" : " list-only"));
        EXPECT_EQ(Items(box), c.items);
        EXPECT_EQ(box.currentIndex(), c.index);
        EXPECT_EQ(box.currentText(), c.text);
        EXPECT_EQ(box.isEnabled(), c.enabled);
    }
}

// A panel with nothing applied hides both codec boxes and their labels, offers the four fixed
// aspect entries with "auto" current, and has no format or extension.
TEST(SettingsPanelTest, CodecBoxesAreHiddenAndAspectHasItsFixedEntries)
{
    Panel fresh;
    for (QWidget* w : std::initializer_list<QWidget*>{&fresh.videoCodec, &fresh.audioCodec, &fresh.labelVideoCodec,
                                                      &fresh.labelAudioCodec})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(Items(fresh.aspect), QStringList({"auto", "4:3", "16:9", "16:10"}));
    EXPECT_EQ(fresh.aspect.currentText(), "auto");
    EXPECT_TRUE(fresh.panel->CurrentFormat().empty());
    EXPECT_TRUE(fresh.panel->CurrentExtension().empty());
}

// Only files ending in .pf, in any case, are listed; .txt, .pfx and a folder named dir.pf are
// skipped. Order follows the file names byte by byte (B, _x, a, b), not the labels. The label is
// the profile name plus its extension field, so a.pf, whose format is 3g2, still reads
// "Phone(*.3gp)".
TEST_F(FormatListTest, ListHoldsProfilesSortedByNameWithLabelsAndPaths)
{
    Write("b.pf", ProfileLine("Phone", "3gp", "3gp"));
    Write("B.pf", ProfileLine("Big", "mp4", "mp4"));
    Write("_x.PF", ProfileLine("Upper", "avi", "avi"));
    Write("a.pf", ProfileLine("Phone", "3gp", "3g2")); // duplicate labels are allowed
    Write("notes.txt", "not a profile");
    Write("a.pfx", "not a profile");
    QDir().mkpath(QString::fromStdString(folder + "dir.pf"));

    EXPECT_TRUE(list->ActionLoadProfileExecute());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(Items(combo), QStringList({"Big(*.mp4)", "Upper(*.avi)", "Phone(*.3gp)", "Phone(*.3gp)"}));
    const char* names[] = {"B.pf", "_x.PF", "a.pf", "b.pf"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(combo.itemData(i).toString().toStdString(), folder + names[i]);
    // The first entry is selected and applied.
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(p.panel->CurrentFormat(), "mp4");
    EXPECT_EQ(p.panel->CurrentExtension(), "mp4");
    EXPECT_EQ(p.videoBitrate.currentText(), "768");
    EXPECT_EQ(Items(p.videoSize), QStringList({"[QVGA]320x240", "176x144"}));
    EXPECT_EQ(p.videoSize.currentText(), "320x240"); // default not among the entries
    EXPECT_FALSE(p.videoCodec.isEnabled());
    EXPECT_EQ(p.videoCodec.currentText(), "mpeg4");
}

TEST_F(FormatListTest, ALanguageNamesTheFormatsByProfileFile)
{
    Write("01-a.pf", ProfileLine("Phone", "3gp", "3gp"));
    Write("02-b.PF", ProfileLine("Big (*.x) one", "mp4", "mp4"));
    Write("03-c.pf", ProfileLine("Own", "avi", "avi"));
    ASSERT_TRUE(list->ActionLoadProfileExecute());
    combo.setCurrentIndex(1);
    int changes = 0;
    // Connected only after choosing entry 1, so only changes made by the renaming itself are
    // counted.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    QStringList asked;
    // The callback receives the file name without its .pf or .PF ending, once per entry in list
    // order. An empty answer keeps the profile's own name. A replaced name keeps its "(*.ext)"
    // suffix, even when the old name itself contained "(*.x)".
    list->ApplyDisplayNames([&asked](const std::string& stem) {
        asked << QString::fromStdString(stem);
        if (stem == "01-a") return QStringLiteral("手机视频");
        if (stem == "02-b") return QStringLiteral("大");
        return QString(); // not named: the profile's own name stays
    });
    EXPECT_EQ(asked, QStringList({"01-a", "02-b", "03-c"}));
    EXPECT_EQ(Items(combo), QStringList({"手机视频(*.3gp)", "大(*.mp4)", "Own(*.avi)"}));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changes, 0) << "naming applies nothing";
    EXPECT_EQ(combo.itemData(1).toString().toStdString(), folder + "02-b.PF");
}

TEST_F(FormatListTest, ChoosingAnotherEntryReplacesTheWholePanel)
{
    Write("1.pf", ProfileLine("One", "mp4", "mp4"));
    Write("2.pf", ProfileLine("Two", "avi", "avi", "-1|-1;1000|0"));
    ASSERT_TRUE(list->ActionLoadProfileExecute());
    // User edits made before switching: the bitrate text is lost, while the aspect choice survives
    // because profiles never fill that box.
    p.videoBitrate.setEditText("999");
    p.aspect.setCurrentIndex(2);

    combo.setCurrentIndex(1);
    EXPECT_TRUE(list->ActionChangeProfileExecute());
    // The second profile's bitrate field "-1|-1;1000|0" gives entries auto and 1000, "auto"
    // current, and a disabled box.
    EXPECT_EQ(Items(p.videoBitrate), QStringList({"auto", "1000"}));
    EXPECT_EQ(p.videoBitrate.currentText(), "auto");
    EXPECT_FALSE(p.videoBitrate.isEnabled());
    EXPECT_EQ(p.panel->CurrentFormat(), "avi");
    EXPECT_EQ(p.panel->CurrentExtension(), "avi");
    EXPECT_EQ(p.aspect.currentText(), "16:9"); // no profile changes the aspect box

    // A run locks and unlocks everything; unlocking enables boxes the profile had disabled.
    p.panel->SetAllEnabled(false);
    EXPECT_FALSE(p.aspect.isEnabled());
    p.panel->SetAllEnabled(true);
    EXPECT_TRUE(p.videoBitrate.isEnabled());
}

// What a run is given is the boxes as they stand, typed texts included, and the same as what
// the command-line converter would give for those choices.
TEST_F(FormatListTest, CurrentSettingsAreTheBoxesAsTheyStand)
{
    Write("1.pf", ProfileLine("One", "mp4", "mp4"));
    ASSERT_TRUE(list->ActionLoadProfileExecute());
    p.videoBitrate.setEditText("999");
    p.aspect.setCurrentIndex(2);
    p.videoSize.setCurrentIndex(1);

    // CurrentSettings reads the boxes: Selected is the current text, so the typed "999" counts.
    // Entries hold the shown texts, "auto" included. Editable and Enabled mirror the box.
    const ProfileSettings now = p.panel->CurrentSettings();
    EXPECT_EQ(now[Setting::VideoBitrate].Selected, "999");
    EXPECT_EQ(now[Setting::VideoBitrate].Entries, std::vector<std::string>({"auto", "512", "768"}));
    EXPECT_TRUE(now[Setting::VideoBitrate].Editable);
    EXPECT_FALSE(now[Setting::VideoCodec].Enabled);
    EXPECT_FALSE(now[Setting::Channels].Editable);

    const engine::SettingsBoxes sent = SelectedTexts(now);
    EXPECT_EQ(sent.VideoCodec, "mpeg4");
    EXPECT_EQ(sent.VideoBitrate, "999");
    EXPECT_EQ(sent.FrameRate, "25");
    EXPECT_EQ(sent.VideoSize, "176x144");
    // Aspect index 2 in the fixed list auto, 4:3, 16:9, 16:10 gives "16:9".
    EXPECT_EQ(sent.Aspect, "16:9");
    EXPECT_EQ(sent.AudioCodec, "aac");
    EXPECT_EQ(sent.AudioBitrate, "128");
    EXPECT_EQ(sent.SampleRate, "44100");
    EXPECT_EQ(sent.Channel, "2");

    // The profile's own first choices give what the converter without a window sends.
    TVideoProfile loaded;
    loaded.LoadFromFile(folder + "1.pf");
    ProfileSettings fresh(loaded);
    fresh[Setting::VideoBitrate].Selected = "999";
    fresh[Setting::Aspect].Selected = "16:9";
    fresh[Setting::VideoSize].Selected = "176x144";
    const engine::SettingsBoxes batch = SelectedTexts(fresh);
    // std::tie compares all nine selections in one expectation, so any difference fails it.
    EXPECT_EQ(std::tie(batch.VideoCodec, batch.VideoBitrate, batch.FrameRate, batch.VideoSize, batch.Aspect,
                       batch.AudioCodec, batch.AudioBitrate, batch.SampleRate, batch.Channel),
              std::tie(sent.VideoCodec, sent.VideoBitrate, sent.FrameRate, sent.VideoSize, sent.Aspect, sent.AudioCodec,
                       sent.AudioBitrate, sent.SampleRate, sent.Channel));
}

TEST_F(FormatListTest, AnEmptyFolderIsReportedAndLeavesThePanelAlone)
{
    // Runs twice: an existing but empty folder, then a missing one. Either way loading fails with
    // exactly one "no profile file" error. The combo stays empty and the panel never gets a
    // profile.
    for (const bool folderExists : {true, false}) {
        errors.clear();
        if (!folderExists) list->SetProfileFolder(folder + "missing/");
        EXPECT_FALSE(list->ActionLoadProfileExecute());
        EXPECT_EQ(combo.count(), 0);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("no profile file")) << errors[0].toStdString();
        EXPECT_TRUE(p.panel->CurrentFormat().empty());
        EXPECT_EQ(p.videoBitrate.count(), 0);
    }
}

TEST_F(FormatListTest, AProfileThatFailsWhileTheListIsBuiltStopsTheBuild)
{
    Write("1.pf", ProfileLine("One", "mp4", "mp4"));
    // An empty file fails while files are read in name order. The entry before it stays, the one
    // after is never added, nothing is selected, and the panel is not filled.
    const std::string bad = Write("2.pf", "");
    Write("3.pf", ProfileLine("Three", "avi", "avi"));
    EXPECT_FALSE(list->ActionLoadProfileExecute());
    EXPECT_EQ(Items(combo), QStringList({"One(*.mp4)"}));
    EXPECT_EQ(combo.currentIndex(), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(bad)));
    EXPECT_TRUE(errors[0].contains("Invalid file format"));
    EXPECT_TRUE(p.panel->CurrentFormat().empty()); // nothing applied
}

TEST_F(FormatListTest, AProfileThatFailsWhenAppliedKeepsThePanel)
{
    Write("1.pf", ProfileLine("One", "mp4", "mp4"));
    Write("2.pf", ProfileLine("Two", "avi", "avi"));
    ASSERT_TRUE(list->ActionLoadProfileExecute());
    // The second file is spoiled after the list was built: name and remark only.
    const std::string S = kFieldSeparator;
    // Only two fields remain, so reading the field at index 2 fails with the out-of-bounds message
    // checked below.
    Write("2.pf", "Broken" + S + "remark");

    combo.setCurrentIndex(1);
    EXPECT_FALSE(list->ActionChangeProfileExecute());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("List index out of bounds (2)"));
    EXPECT_EQ(p.panel->CurrentFormat(), "mp4");
    EXPECT_EQ(p.panel->CurrentExtension(), "mp4");
    EXPECT_EQ(Items(p.videoBitrate), QStringList({"auto", "512", "768"}));
    // The profile object holds what the failed load assigned.
    EXPECT_EQ(profile.ProfileName(), "Broken");
    // The load assigns fields one by one and stops at the failure. The name is already "Broken",
    // while the extension is still the one loaded earlier.
    EXPECT_EQ(profile.Extension(), "mp4");

    // With no entry selected, applying is an error too.
    errors.clear();
    combo.setCurrentIndex(-1);
    EXPECT_FALSE(list->ActionChangeProfileExecute());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(FormatListTest, TheRememberedIndexIsRestoredAndSaved)
{
    Write("1.pf", ProfileLine("One", "mp4", "mp4"));
    Write("2.pf", ProfileLine("Two", "avi", "avi"));
    Write("3.pf", ProfileLine("Three", "flv", "flv"));
    const std::string ini = dir.path().toStdString() + "/config.ini";
    struct Case
    {
        const char* stored; // nullptr: no key
        int selected;
        std::string applied;
    };
    // Restoring selects and applies a stored index within 0..2. A value past the end (3, 40) or
    // not a number ("abc") gives entry 0. A negative value leaves nothing selected and applies
    // nothing, so the panel keeps the mp4 profile applied just before.
    const Case cases[] = {
        {nullptr, 0, "mp4"}, {"0", 0, "mp4"},   {"1", 1, "avi"},   {"2", 2, "flv"},   {"3", 0, "mp4"},
        {"40", 0, "mp4"},    {"-1", -1, "mp4"}, {"-7", -1, "mp4"}, {"abc", 0, "mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Each case starts from an empty combo and no ini file, so no earlier case's state carries
        // over.
        combo.clear();
        QFile::remove(QString::fromStdString(ini));
        if (c.stored) platform::WriteIniString(ini, kFormatIndexSection, kFormatIndexKey, c.stored);
        ASSERT_TRUE(list->ActionLoadProfileExecute());
        // Let the first show start from a profile other than the first, to see what is applied.
        combo.setCurrentIndex(2);
        list->ActionChangeProfileExecute();
        combo.setCurrentIndex(0);
        list->ActionChangeProfileExecute();

        list->RestoreRememberedIndex(ini);
        EXPECT_EQ(combo.currentIndex(), c.selected);
        EXPECT_EQ(p.panel->CurrentFormat(), c.applied);
        list->SaveRememberedIndex(ini);
        // Saving writes the current index. The fallback 99 would show that the key was never
        // written.
        EXPECT_EQ(platform::ReadIniInt(ini, kFormatIndexSection, kFormatIndexKey, 99), c.selected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(FormatListTest, WithAnEmptyListRestoringDoesNothingAndSavingWritesMinusOne)
{
    const std::string ini = dir.path().toStdString() + "/config.ini";
    // Loading an empty folder reports an error, which is cleared so that only what restoring
    // reports is checked.
    list->ActionLoadProfileExecute();
    errors.clear();
    platform::WriteIniInt(ini, kFormatIndexSection, kFormatIndexKey, 0);
    list->RestoreRememberedIndex(ini);
    EXPECT_TRUE(errors.isEmpty());
    list->SaveRememberedIndex(ini);
    // Saving with no entries writes -1, the empty combo's current index, and restoring from a
    // stored 0 reports nothing.
    EXPECT_EQ(platform::ReadIniInt(ini, kFormatIndexSection, kFormatIndexKey, 99), -1);
}
