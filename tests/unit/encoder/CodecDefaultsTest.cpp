// Our defaults for the slow library encoders, and the sample entry of HEVC in MP4.
#include "CodecDefaults.h"
#include "Libav.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/opt.h>
}

namespace encoder {
namespace {

// Returns null when the named encoder is not in this build of the libraries, so callers can skip
// rather than fail; otherwise the fresh context is held by CodecContextPtr.
CodecContextPtr ContextFor(const char* name)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return nullptr;
    return CodecContextPtr(avcodec_alloc_context3(codec));
}

// AV_OPT_SEARCH_CHILDREN lets the lookup reach the encoder's private options, where settings such
// as preset live; the string av_opt_get allocates is copied and then freed with av_free, and a
// failed lookup yields "?", which matches no expected value.
std::string Option(AVCodecContext* c, const char* name)
{
    uint8_t* value = nullptr;
    if (av_opt_get(c, name, AV_OPT_SEARCH_CHILDREN, &value) < 0) return "?";
    std::string text = reinterpret_cast<char*>(value);
    av_free(value);
    return text;
}

TEST(CodecDefaults, SlowEncodersGetFastSettings)
{
    const struct
    {
        const char* encoder;
        const char* option;
        const char* value;
    } cases[] = {{"libx265", "preset", "faster"},
                 {"libsvtav1", "preset", "10"},
                 {"libvpx-vp9", "cpu-used", "5"},
                 {"libvpx-vp9", "row-mt", "true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " " + c.option);
        CodecContextPtr enc = ContextFor(c.encoder);
        // GTEST_SKIP returns from the whole test, so one missing encoder leaves the remaining
        // cases unchecked too.
        if (!enc) GTEST_SKIP() << c.encoder << " is not in this build of the libraries";
        ApplyCodecDefaults(enc.get(), av_guess_format("matroska", nullptr, nullptr));
        EXPECT_EQ(Option(enc.get(), c.option), c.value);
    }
}

TEST(CodecDefaults, OtherEncodersAreLeftAsTheyAre)
{
    CodecContextPtr enc = ContextFor("libx264");
    // Unlike the slow encoders, libx264 is required here: the test asserts instead of skipping.
    ASSERT_TRUE(enc);
    const std::string before = Option(enc.get(), "preset");
    ApplyCodecDefaults(enc.get(), av_guess_format("mp4", nullptr, nullptr));
    EXPECT_EQ(Option(enc.get(), "preset"), before);
    // A zero tag after an mp4 container shows the hvc1 rule touches only HEVC.
    EXPECT_EQ(enc->codec_tag, 0u);
}

TEST(CodecDefaults, HevcInTheMp4FamilyIsWrittenAsHvc1UnlessATagWasNamed)
{
    const struct
    {
        const char* format;
        // given is the codec_tag set before the call; a nonzero one must survive unchanged, as the
        // hev1 case checks.
        uint32_t given, expected;
    } cases[] = {{"mp4", 0, MKTAG('h', 'v', 'c', '1')},
                 {"mov", 0, MKTAG('h', 'v', 'c', '1')},
                 {"ipod", 0, MKTAG('h', 'v', 'c', '1')},
                 {"mp4", MKTAG('h', 'e', 'v', '1'), MKTAG('h', 'e', 'v', '1')},
                 {"matroska", 0, 0},
                 {"mpegts", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        CodecContextPtr enc = ContextFor("libx265");
        if (!enc) GTEST_SKIP() << "libx265 is not in this build of the libraries";
        enc->codec_tag = c.given;
        ApplyCodecDefaults(enc.get(), av_guess_format(c.format, nullptr, nullptr));
        EXPECT_EQ(enc->codec_tag, c.expected);
    }
}

} // namespace
} // namespace encoder
