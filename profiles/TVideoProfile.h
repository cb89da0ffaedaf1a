#pragma once
// One device profile: an output format with its name, extension, container and, for each of
// eight encoder settings, the default choice, the list of choices and whether the user may
// change it. The main window keeps one instance and reloads it whenever it needs a profile.
#include "ProfileCipher.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace profiles {

// Separates the fields of a profile line; "|" separates the sub-fields of a setting.
inline constexpr const char* kFieldSeparator = "[QUORVEL]";

class TVideoProfile
{
public:
    // Reads the first line of the file (up to CR or LF) and assigns the 34 fields in order.
    // A line holding kFieldSeparator is plain; any other line is enciphered (ProfileCipher.h).
    // Nothing is cleared first: a failure leaves the fields assigned before it with their new
    // values and every later field as it was, and throws ProfileError with the message to show
    // ("Invalid Base64 Character", "Invalid file format", "List index out of bounds (n)", a
    // quality step that is none of the known words, or the system's reason why the file could
    // not be read).
    void LoadFromFile(const std::string& path);

    // The key for enciphered lines; without it the key setting of config.ini is read at the
    // time an enciphered line needs it (plain profiles need no key at all).
    void SetCipherKey(const DesKey& key) { key_ = key; }

    // Fields 0 to 3.
    const std::string& ProfileName() const { return ProfileName_; }
    const std::string& Remark() const { return Remark_; }
    const std::string& Extension() const { return Extension_; }
    const std::string& ContainerFormat() const { return ContainerFormat_; }
    // Fields 4 to 7.
    const std::string& VideoCodecDefault() const { return VideoCodecDefault_; }
    const std::string& VideoCodecValues() const { return VideoCodecValues_; }
    bool VideoCodecEnabled() const { return VideoCodecEnabled_; }
    const std::string& VideoBitrateDefault() const { return VideoBitrateDefault_; }
    const std::string& VideoBitrateValues() const { return VideoBitrateValues_; }
    bool VideoBitrateEnabled() const { return VideoBitrateEnabled_; }
    const std::string& FrameRateDefault() const { return FrameRateDefault_; }
    const std::string& FrameRateValues() const { return FrameRateValues_; }
    bool FrameRateEnabled() const { return FrameRateEnabled_; }
    const std::string& VideoSizeDefault() const { return VideoSizeDefault_; }
    const std::string& VideoSizeValues() const { return VideoSizeValues_; }
    bool VideoSizeEnabled() const { return VideoSizeEnabled_; }
    // Field 8: false for an audio-only format.
    bool VideoEnabled() const { return VideoEnabled_; }
    // Fields 9 to 12.
    const std::string& AudioCodecDefault() const { return AudioCodecDefault_; }
    const std::string& AudioCodecValues() const { return AudioCodecValues_; }
    bool AudioCodecEnabled() const { return AudioCodecEnabled_; }
    const std::string& AudioBitrateDefault() const { return AudioBitrateDefault_; }
    const std::string& AudioBitrateValues() const { return AudioBitrateValues_; }
    bool AudioBitrateEnabled() const { return AudioBitrateEnabled_; }
    const std::string& SampleRateDefault() const { return SampleRateDefault_; }
    const std::string& SampleRateValues() const { return SampleRateValues_; }
    bool SampleRateEnabled() const { return SampleRateEnabled_; }
    const std::string& ChannelsDefault() const { return ChannelsDefault_; }
    const std::string& ChannelsValues() const { return ChannelsValues_; }
    bool ChannelsEnabled() const { return ChannelsEnabled_; }
    // Field 13: kept with the profile, read by nothing.
    bool AudioEnabled() const { return AudioEnabled_; }
    // Field 14, optional: "within" makes the frame size a limit for formats whose players take
    // any size (a smaller picture keeps its own size, none gets bars); anything else, and a file
    // without the field, asks for the exact frame with bars, as devices with a fixed screen need.
    const std::string& FrameFit() const { return FrameFit_; }
    bool FrameIsLimit() const { return FrameFit_ == kFrameWithin; }
    static constexpr const char* kFrameWithin = "within";
    static constexpr const char* kFrameExact = "exact";
    // Field 15, optional: the quality steps offered in place of the video bitrate, a setting
    // such as "normal|high;normal;small;bitrate|1" of the words in engine/QualitySteps.h. A file
    // without the field offers none (empty default and choices, not enabled): bitrate only.
    bool HasQuality() const { return HasQuality_; }
    const std::string& QualityDefault() const { return QualityDefault_; }
    const std::string& QualityValues() const { return QualityValues_; }
    bool QualityEnabled() const { return QualityEnabled_; }

    // The 34 fields in order as name and value, flags as "1" or "0" (for the profile tool).
    std::vector<std::pair<std::string, std::string>> Fields() const;

    static std::vector<std::string> SplitFields(const std::string& text, const std::string& separator);

private:
    struct Setting
    {
        std::string* defaultText;
        std::string* values;
        bool* enabled;
    };
    void AssignSetting(const std::vector<std::string>& pieces, std::size_t index, Setting s);
    DesKey Key() const;

    std::optional<DesKey> key_;

    std::string ProfileName_, Remark_, Extension_, ContainerFormat_;
    std::string VideoCodecDefault_, VideoCodecValues_;
    bool VideoCodecEnabled_ = false;
    std::string VideoBitrateDefault_, VideoBitrateValues_;
    bool VideoBitrateEnabled_ = false;
    std::string FrameRateDefault_, FrameRateValues_;
    bool FrameRateEnabled_ = false;
    std::string VideoSizeDefault_, VideoSizeValues_;
    bool VideoSizeEnabled_ = false;
    bool VideoEnabled_ = false;
    std::string AudioCodecDefault_, AudioCodecValues_;
    bool AudioCodecEnabled_ = false;
    std::string AudioBitrateDefault_, AudioBitrateValues_;
    bool AudioBitrateEnabled_ = false;
    std::string SampleRateDefault_, SampleRateValues_;
    bool SampleRateEnabled_ = false;
    std::string ChannelsDefault_, ChannelsValues_;
    bool ChannelsEnabled_ = false;
    bool AudioEnabled_ = false;
    std::string FrameFit_ = kFrameExact;
    bool HasQuality_ = false;
    std::string QualityDefault_, QualityValues_;
    bool QualityEnabled_ = false;
};

// Longest first line of a profile file; the shipped ones are a few hundred bytes.
constexpr std::size_t kMaxProfileLineBytes = 1024 * 1024;

// Reads a file's first line, up to the first CR or LF, as bytes. Throws ProfileError with the
// path and the reason when the file can't be read, is no regular file (a pipe, device or
// folder) or its first line is longer than kMaxProfileLineBytes.
std::string ReadFirstLine(const std::string& path);

} // namespace profiles
