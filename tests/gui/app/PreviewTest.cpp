// The preview with the real encoder: the source's picture upright, the result as the profile
// makes it (a turned phone clip inside a 4:3 frame gets bars at its sides), following a change
// of the settings, and a profile without picture saying so.
#include "app/TfrmPreview.h"
#include "app/ui_TfrmPreview.h"

#include "../../e2e/encoder/EncoderFixtures.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

engine::EncoderCommandInputs Mpeg4In4By3(const std::string& size)
{
    engine::EncoderCommandInputs in;
    in.Boxes.VideoCodec = "mpeg4";
    in.Boxes.VideoBitrate = "800";
    in.Boxes.FrameRate = "25";
    in.Boxes.VideoSize = size;
    in.Boxes.Aspect = "auto";
    in.Boxes.AudioCodec = "aac";
    in.Boxes.AudioBitrate = "128";
    in.Boxes.SampleRate = "44100";
    in.Boxes.Channel = "2";
    in.CurrentFormat = "mp4";
    in.CurrentExtension = "mp4";
    in.ProgramDir = CORVANE_BIN_DIR;
    return in;
}

// The share of nearly black pixels in the columns [from, to) of `image`.
double DarkShare(const QImage& image, int from, int to)
{
    int dark = 0, all = 0;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y, ++all) {
            const QRgb p = image.pixel(x, y);
            dark += qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    return all ? double(dark) / all : 0;
}

TEST(Preview, ShowsTheSourceAndTheResultAndFollowsTheSettings)
{
    static int argc = 1;
    static char name[] = "preview";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    engine::EncoderCommandInputs inputs = Mpeg4In4By3("640x480");
    TfrmPreview preview(nullptr, [&] { return inputs; });
    const std::string turned = e2e::Fixture("rot90");
    preview.ShowFor(QByteArray::fromStdString(turned), QString::fromStdString(turned), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.Waiting(); }, 30000));
    const PreviewPictures& shown = preview.Shown();
    ASSERT_FALSE(shown.Source.isNull());
    ASSERT_FALSE(shown.Result.isNull());
    EXPECT_GT(shown.Length, 1.0); // the slider learns the length from the probe
    EXPECT_GT(preview.ui()->sliderMoment->maximum(), 0);
    // The source as the viewer sees it: upright, so taller than wide.
    EXPECT_GT(shown.Source.height(), shown.Source.width());
    // The result fills the profile's frame; the upright picture keeps its shape with bars left
    // and right.
    EXPECT_EQ(shown.Result.size(), QSize(640, 480));
    EXPECT_GT(DarkShare(shown.Result, 0, 40), 0.95);
    EXPECT_GT(DarkShare(shown.Result, 600, 640), 0.95);
    EXPECT_LT(DarkShare(shown.Result, 300, 340), 0.5);

    // A new size is shown without asking again.
    inputs = Mpeg4In4By3("320x240");
    preview.SettingsChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.Waiting(); }, 30000));
    EXPECT_EQ(preview.Shown().Result.size(), QSize(320, 240));

    // A later moment.
    preview.ui()->sliderMoment->setValue(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.Waiting(); }, 30000));
    EXPECT_FALSE(preview.Shown().Result.isNull());

    // A profile that makes sound only.
    inputs.VideoEnabled = false;
    preview.SettingsChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.Waiting(); }, 30000));
    EXPECT_TRUE(preview.Shown().SoundOnly);
    EXPECT_TRUE(preview.Shown().Result.isNull());
    EXPECT_FALSE(preview.ui()->labelResultPicture->text().isEmpty());
}

} // namespace
