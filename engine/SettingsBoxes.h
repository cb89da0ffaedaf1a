#pragma once
// The ten settings a conversion is made with, as texts; a plain value, so the window and the
// command-line converter can both fill it without the engine knowing where the texts came from.
#include <string>

namespace engine {

// The texts of the ten settings boxes as they stand ("auto" in any case means "let the
// encoder choose").
struct SettingsBoxes
{
    std::string VideoCodec;   // ComboBoxVideoCodec
    std::string VideoBitrate; // comboBoxVideoBitrate, kbit/s
    std::string FrameRate;    // comboBoxFrameRate
    std::string VideoSize;    // comboBoxVideoSize, may carry a "[label]" in front
    std::string Aspect;       // ComboBoxAspect: "auto", "4:3", "16:9" or "16:10"
    std::string AudioCodec;   // ComboBoxAudioCodec
    std::string AudioBitrate; // comboBoxAudioBitrate, kbit/s
    std::string SampleRate;   // comboBoxSampleRate
    std::string Channel;      // comboBoxChannel
    // ComboBoxQuality: a step of QualitySteps.h ("high", "normal", "small") that replaces the
    // video bitrate, or "bitrate" or "" (a profile without steps) for the bitrate box.
    std::string Quality;
};

// A frame size as the encoder takes it: an entry such as "[QVGA]320x240" without the label in
// square brackets that names it for people; any other text as it is.
inline std::string BareFrameSize(const std::string& entry)
{
    const std::size_t bracket = entry.find(']');
    return bracket == std::string::npos ? entry : entry.substr(bracket + 1);
}

} // namespace engine
