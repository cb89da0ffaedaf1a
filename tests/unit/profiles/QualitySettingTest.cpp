// The optional quality field of a profile (field 15): how it is read, what ProfileSettings
// offers from it, and the settings panel's quality box, which disables the bitrate box while a
// step stands in for it. Plain combo boxes, no window.
#include "profiles/ProfileError.h"
#include "profiles/ProfileSettings.h"
#include "profiles/TSettingsPanel.h"
#include "profiles/TVideoProfile.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace profiles;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "unit_profiles_quality";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A 720p profile for `codec` with `tail` after field 13 (fields 14 and 15 as written).
std::string Line(const std::string& codec, const std::string& tail)
{
    const std::string S = kFieldSeparator;
    return "Clip" + S + "" + S + "mp4" + S + "mp4" + S + codec + "|" + codec + "|0" + S + "1500|-1;800;1500|1" + S
           + "-1|-1;25|1" + S + "[720p]1280x720|[720p]1280x720|1" + S + "1" + S + "aac|aac|0" + S + "128|128|1" + S
           + "48000|48000|1" + S + "2|1;2|1" + S + "1" + tail;
}

class QualitySettingTest : public ::testing::Test
{
protected:
    TVideoProfile Load(const std::string& line)
    {
        const std::string path = dir.filePath("p.pf").toStdString();
        std::ofstream(path, std::ios::binary) << line << "\r\n";
        TVideoProfile p;
        p.LoadFromFile(path);
        return p;
    }
    QTemporaryDir dir;
};

const std::string S = kFieldSeparator;

TEST_F(QualitySettingTest, TheFieldIsReadAfterWithinAndOlderFilesHaveNone)
{
    const TVideoProfile modern = Load(Line("libx264", S + "within" + S + "normal|high;normal;small;bitrate|1"));
    EXPECT_TRUE(modern.HasQuality());
    EXPECT_EQ(modern.QualityDefault(), "normal");
    EXPECT_EQ(modern.QualityValues(), "high;normal;small;bitrate");
    EXPECT_TRUE(modern.QualityEnabled());
    EXPECT_TRUE(modern.FrameIsLimit());
    EXPECT_EQ(modern.Fields().back(), (std::pair<std::string, std::string>{"QualityEnabled", "1"}));

    // Files written before the field (with and without field 14) read as before: bitrate only.
    for (const std::string& tail : {std::string(), S + "within"}) {
        SCOPED_TRACE(tail);
        const TVideoProfile old = Load(Line("libx264", tail));
        EXPECT_FALSE(old.HasQuality());
        EXPECT_EQ(old.QualityValues(), "");
        EXPECT_TRUE(ProfileSettings(old)[Setting::Quality].Entries.empty());
        EXPECT_EQ(SelectedTexts(ProfileSettings(old)).Quality, "");
    }
}

TEST_F(QualitySettingTest, AStepWithoutMeaningIsRefusedByName)
{
    for (const std::string& field : {std::string("best|high;best|1"), std::string("medium|high;normal|1")}) {
        SCOPED_TRACE(field);
        try {
            Load(Line("libx264", S + "within" + S + field));
            ADD_FAILURE() << "loaded";
        } catch (const ProfileError& e) {
            const std::string word = field.substr(0, field.find('|')) == "best" ? "best" : "medium";
            EXPECT_NE(std::string(e.what()).find("\"" + word + "\""), std::string::npos) << e.what();
        }
    }
    // A field without its sub-fields is as broken as any other setting.
    EXPECT_THROW(Load(Line("libx264", S + "within" + S + "normal")), ProfileError);
}

TEST_F(QualitySettingTest, OfferedOnlyForACodecWithSteps)
{
    const std::string field = S + "exact" + S + "small|high;normal;small;bitrate|1";
    const ProfileSettings x265(Load(Line("libx265", field)));
    EXPECT_EQ(x265[Setting::Quality].Entries, (std::vector<std::string>{"high", "normal", "small", "bitrate"}));
    EXPECT_EQ(SelectedTexts(x265).Quality, "small");
    // A user's MPEG-4 profile with the field: no step could reach its encoder, so none is offered.
    EXPECT_TRUE(ProfileSettings(Load(Line("mpeg4", field)))[Setting::Quality].Entries.empty());
}

struct Panel
{
    Panel()
    {
        videoBitrate.setEditable(true);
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
        boxes.ComboBoxQuality = &quality;
        panel = std::make_unique<TSettingsPanel>(boxes);
    }
    bool appMade = (App(), true); // before the boxes
    QComboBox videoCodec, videoBitrate, frameRate, videoSize, aspect, audioCodec, audioBitrate, sampleRate, channel,
        quality;
    std::unique_ptr<TSettingsPanel> panel;
};

TEST_F(QualitySettingTest, PanelStepDisablesTheBitrateBoxAndByBitrateBringsItBack)
{
    Panel ui;
    ui.panel->SetQualityNames({{"high", "高"}, {"normal", "标准"}, {"small", "小"}, {"bitrate", "按码率"}});
    ui.panel->Apply(Load(Line("libvpx-vp9", S + "within" + S + "normal|high;normal;small;bitrate|1")));
    EXPECT_TRUE(ui.quality.isEnabled());
    EXPECT_EQ(ui.quality.currentText(), "标准");
    EXPECT_FALSE(ui.videoBitrate.isEnabled()) << "the step replaces the bitrate";
    EXPECT_EQ(SelectedTexts(ui.panel->CurrentSettings()).Quality, "normal") << "the word, whatever the language";

    ui.quality.setCurrentIndex(ui.quality.findData("bitrate"));
    EXPECT_TRUE(ui.videoBitrate.isEnabled());
    EXPECT_EQ(SelectedTexts(ui.panel->CurrentSettings()).Quality, "bitrate");

    // A run locks every box and unlocks them; a step chosen meanwhile keeps the bitrate box out.
    ui.quality.setCurrentIndex(ui.quality.findData("high"));
    ui.panel->SetAllEnabled(false);
    EXPECT_FALSE(ui.quality.isEnabled());
    ui.panel->SetAllEnabled(true);
    EXPECT_TRUE(ui.quality.isEnabled());
    EXPECT_FALSE(ui.videoBitrate.isEnabled());

    // Names given later rename what is listed.
    ui.panel->SetQualityNames({{"high", "High"}});
    EXPECT_EQ(ui.quality.currentText(), "High");
    EXPECT_EQ(ui.quality.itemText(ui.quality.findData("small")), "small") << "a step without a name shows its word";
}

TEST_F(QualitySettingTest, PanelWithoutStepsConvertsByBitrate)
{
    Panel ui;
    ui.panel->Apply(Load(Line("libx264", S + "within" + S + "high|high;bitrate|1")));
    ASSERT_FALSE(ui.videoBitrate.isEnabled());
    // The next profile has no steps: the box says "bitrate", can't be changed, even after a run.
    ui.panel->Apply(Load(Line("libx264", S + "within")));
    EXPECT_FALSE(ui.quality.isEnabled());
    EXPECT_EQ(ui.quality.currentData().toString(), "bitrate");
    EXPECT_TRUE(ui.videoBitrate.isEnabled());
    ui.panel->SetAllEnabled(false);
    ui.panel->SetAllEnabled(true);
    EXPECT_FALSE(ui.quality.isEnabled());
    EXPECT_TRUE(ui.videoBitrate.isEnabled());
    EXPECT_EQ(SelectedTexts(ui.panel->CurrentSettings()).Quality, "");
}

TEST_F(QualitySettingTest, PanelFixedStepStillDisablesTheBitrate)
{
    // The profile fixes the step (flag 0): the box can't be changed, and the step still applies.
    Panel ui;
    ui.panel->Apply(Load(Line("libsvtav1", S + "within" + S + "small|small|0")));
    EXPECT_FALSE(ui.quality.isEnabled());
    EXPECT_FALSE(ui.videoBitrate.isEnabled());
    EXPECT_EQ(SelectedTexts(ui.panel->CurrentSettings()).Quality, "small");
}

} // namespace
