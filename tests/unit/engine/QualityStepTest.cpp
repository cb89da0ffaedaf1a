// What the encoder command carries for each codec with quality steps, at each step and by
// bitrate: a step replaces the bitrate with the codec's -crf (and -b 0 where the codec needs
// it); "bitrate", a profile without steps and a codec without steps keep the bitrate.
#include "engine/EncoderCommand.h"
#include "engine/QualitySteps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::EncoderCommandInputs;

EncoderCommandInputs Inputs(const std::string& codec, const std::string& quality)
{
    EncoderCommandInputs in;
    in.Boxes = {codec, "1500", "auto", "1280x720", "16:9", "aac", "128", "48000", "2", quality};
    in.CurrentFormat = "mp4";
    in.CurrentExtension = "mp4";
    in.ProgramDir = "/opt/corvane/";
    return in;
}

std::vector<std::string> Arguments(engine::TFFMpeg& model, const EncoderCommandInputs& in)
{
    return engine::BuildEncoderJob(model, in, "/m/in.mov", "/o/out.mp4", "00:00:00", "").Arguments;
}

// The value after `option`, or "" when the option is not there.
std::string ValueOf(const std::vector<std::string>& args, const std::string& option)
{
    const auto at = std::find(args.begin(), args.end(), option);
    return at == args.end() || at + 1 == args.end() ? std::string() : *(at + 1);
}

TEST(QualityStepCommand, EachCodecAndStep)
{
    for (const engine::CodecQuality& codec : engine::kCodecQuality) {
        const std::string encoder(codec.Encoder);
        for (const auto& [step, crf] :
             {std::pair{engine::kQualityHigh, codec.High}, std::pair{engine::kQualityNormal, codec.Normal},
              std::pair{engine::kQualitySmall, codec.Small}}) {
            SCOPED_TRACE(encoder + " " + std::string(step));
            engine::TFFMpeg model;
            const auto args = Arguments(model, Inputs(encoder, std::string(step)));
            EXPECT_EQ(ValueOf(args, "-crf"), std::to_string(crf));
            EXPECT_EQ(ValueOf(args, "-vcodec"), encoder);
            // A bitrate beside -crf would make libx264/libx265 aim at the bitrate and VP9 cap at it.
            EXPECT_EQ(ValueOf(args, "-b"), encoder == "libvpx-vp9" ? "0" : "");
            EXPECT_EQ(ValueOf(args, "-ab"), "128k") << "the sound keeps its bitrate";
        }
        SCOPED_TRACE(encoder + " by bitrate");
        engine::TFFMpeg model;
        const auto args = Arguments(model, Inputs(encoder, std::string(engine::kQualityByBitrate)));
        EXPECT_EQ(ValueOf(args, "-b"), "1500k");
        EXPECT_EQ(ValueOf(args, "-crf"), "");
    }
}

TEST(QualityStepCommand, StepsGoFromLargerToSmallerFiles)
{
    // A larger CRF is a coarser picture for every one of these encoders.
    for (const engine::CodecQuality& codec : engine::kCodecQuality) {
        EXPECT_LT(codec.High, codec.Normal) << codec.Encoder;
        EXPECT_LT(codec.Normal, codec.Small) << codec.Encoder;
        const bool x26x = codec.Encoder == "libx264" || codec.Encoder == "libx265";
        EXPECT_LE(codec.Small, x26x ? 51 : 63) << codec.Encoder << ": beyond what the encoder takes";
    }
}

TEST(QualityStepCommand, WithoutStepsTheBitrateApplies)
{
    struct Case
    {
        const char* name;
        const char* codec;
        const char* quality;
    };
    const Case cases[] = {
        {"a profile without the quality field", "libx264", ""},
        {"a codec without steps (a user's own profile)", "mpeg4", "normal"},
        {"an unknown step", "libx264", "best"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TFFMpeg model;
        const auto args = Arguments(model, Inputs(c.codec, c.quality));
        EXPECT_EQ(ValueOf(args, "-b"), "1500k");
        EXPECT_EQ(ValueOf(args, "-crf"), "");
    }
}

TEST(QualityStepCommand, TheWindowsModelForgetsTheLastFilesStep)
{
    // The window keeps one option model for its whole life: a step chosen for one file must
    // not carry over to a file converted by bitrate, nor its "-b 0".
    engine::TFFMpeg model;
    Arguments(model, Inputs("libvpx-vp9", "high"));
    const auto args = Arguments(model, Inputs("libvpx-vp9", "bitrate"));
    EXPECT_EQ(ValueOf(args, "-crf"), "");
    EXPECT_EQ(ValueOf(args, "-b"), "1500k");
}

} // namespace
