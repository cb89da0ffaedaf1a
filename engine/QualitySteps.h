#pragma once
// The quality steps a profile may offer in place of a fixed video bitrate, and the constant
// quality each one asks of the encoders that have such a mode. The values were picked by
// measuring size and SSIM on real clips (bench/quality/README.md); this table is the only place
// they are written, so the window, corvane-batch and the tests all get the same numbers.
// Header only: the profiles library checks a profile's steps without linking the engine.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The words a profile and corvane-batch use; "bitrate" keeps the bitrate box in force.
inline constexpr std::string_view kQualityHigh = "high";
inline constexpr std::string_view kQualityNormal = "normal";
inline constexpr std::string_view kQualitySmall = "small";
inline constexpr std::string_view kQualityByBitrate = "bitrate";
inline constexpr std::array<std::string_view, 4> kQualityChoices = {kQualityHigh, kQualityNormal, kQualitySmall,
                                                                    kQualityByBitrate};

inline bool IsQualityChoice(std::string_view word)
{
    for (std::string_view c : kQualityChoices)
        if (c == word) return true;
    return false;
}

// One encoder's constant-quality values (its "crf" option) for the three steps.
struct CodecQuality
{
    std::string_view Encoder; // as a profile's video codec setting names it
    int High;
    int Normal;
    int Small;
    // libvpx-vp9 takes -crf as a cap under its bitrate unless the bitrate is 0; only then is
    // it constant quality. The other encoders leave their bitrate at 0 unless one is given.
    bool NeedsZeroBitrate;
};

// Each step is the largest CRF (the smallest file) whose SSIM against the source reaches its
// mark on the hardest clip measured, a camcorder's 1080i scaled to 720p: High 0.985, Normal
// 0.980, Small 0.965. Easier clips come out higher at the same values.
inline constexpr std::array<CodecQuality, 4> kCodecQuality = {{
    {"libx264", 20, 23, 27, false},
    {"libx265", 20, 24, 28, false},
    {"libvpx-vp9", 28, 32, 40, true},
    {"libsvtav1", 25, 33, 45, false},
}};

// The encoder's table entry, or nullptr for an encoder without quality steps.
inline const CodecQuality* CodecQualityOf(std::string_view videoCodec)
{
    for (const CodecQuality& c : kCodecQuality)
        if (c.Encoder == videoCodec) return &c;
    return nullptr;
}

struct QualityValue
{
    int Crf = 0;
    bool NeedsZeroBitrate = false;
};

// What `step` asks of `videoCodec`'s encoder; nothing for "bitrate", for an empty or unknown
// step and for an encoder without quality steps (the bitrate then applies, as before steps).
inline std::optional<QualityValue> QualityFor(std::string_view videoCodec, std::string_view step)
{
    const CodecQuality* c = CodecQualityOf(videoCodec);
    if (!c) return std::nullopt;
    if (step == kQualityHigh) return QualityValue{c->High, c->NeedsZeroBitrate};
    if (step == kQualityNormal) return QualityValue{c->Normal, c->NeedsZeroBitrate};
    if (step == kQualitySmall) return QualityValue{c->Small, c->NeedsZeroBitrate};
    return std::nullopt;
}

} // namespace engine
