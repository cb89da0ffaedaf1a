// The window's quality box on the real form with the shipped profiles and language: offered
// by the profiles with steps, at "Normal", with the bitrate box out of use; "By bitrate" brings
// the bitrate box back; a profile without steps leaves the box disabled on "By bitrate". The
// step chosen reaches the encoder and stays in force after the run.
#include "RunHarness.h"
#include "app/ui_TfrmMain.h"

#include "engine/QualitySteps.h"
#include "platform/Desktop.h"

#include <QComboBox>

using namespace run_e2e;

namespace {

class QualityBox : public RunWindowTest
{
};

TEST_F(QualityBox, OfferedByTheModernProfilesAndReplacingTheBitrate)
{
    Ui::TfrmMain* ui = w()->ui();
    QComboBox* quality = ui->ComboBoxQuality;
    for (const char* format : {"MP4 Video (H.264) for phones", "MP4 Video (H.265/HEVC)", "WebM Video (VP9 + Opus)",
                               "MKV Video (AV1 + Opus)", "MP4 Video (H.264 1080p) for phones"}) {
        SCOPED_TRACE(format);
        SelectFormat(format);
        EXPECT_TRUE(quality->isVisible());
        EXPECT_TRUE(quality->isEnabled());
        EXPECT_EQ(quality->currentText(), "Normal");
        QStringList names;
        for (int i = 0; i < quality->count(); ++i) names << quality->itemText(i);
        EXPECT_EQ(names, (QStringList{"High", "Normal", "Small", "By bitrate"}));
        EXPECT_FALSE(ui->comboBoxVideoBitrate->isEnabled()) << "the step replaces the bitrate";
        quality->setCurrentIndex(quality->findText("By bitrate"));
        EXPECT_TRUE(ui->comboBoxVideoBitrate->isEnabled());
    }
    for (const char* format : {"MP4 Video (MPEG-4) for players", "MP3"}) {
        SCOPED_TRACE(format);
        SelectFormat(format);
        EXPECT_FALSE(quality->isEnabled()) << "a profile without steps converts by its bitrate";
        EXPECT_EQ(quality->currentText(), "By bitrate");
    }
    EXPECT_TRUE(ui->LabelQuality->isVisible());
    EXPECT_EQ(ui->LabelQuality->text(), "Quality:");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(QualityBox, TheChosenStepReachesTheEncoderAndOutlastsTheRun)
{
    SetOutputFolder(NewOutputFolder());
    SetLogging(true);
    SelectFormat("MP4 Video (H.265/HEVC)");
    Ui::TfrmMain* ui = w()->ui();
    ui->ComboBoxQuality->setCurrentIndex(ui->ComboBoxQuality->findText("Small"));
    AddRows({Fixture("ok.avi")});
    platform::QueueAnswer(QMessageBox::No);
    Convert();

    const std::string log = LogText();
    EXPECT_NE(log.find("libx265"), std::string::npos) << log;
    EXPECT_NE(log.find("-crf " + std::to_string(engine::QualityFor("libx265", "small")->Crf) + " "), std::string::npos)
        << log;
    EXPECT_EQ(log.find(" -b "), std::string::npos) << "no bitrate beside the step: " << log;
    // The run locked the boxes and unlocked them: the step still keeps the bitrate box out.
    EXPECT_EQ(ui->ComboBoxQuality->currentText(), "Small");
    EXPECT_TRUE(ui->ComboBoxQuality->isEnabled());
    EXPECT_FALSE(ui->comboBoxVideoBitrate->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace
