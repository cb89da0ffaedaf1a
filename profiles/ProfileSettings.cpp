/*
 * Builds one SettingChoices per Setting from a TVideoProfile, with entries taken from the
 * profile's ;-separated lists, the aspect list fixed, and quality offered only for a codec that
 * has one. The selected texts are then copied into engine::SettingsBoxes.
 */
#include "ProfileSettings.h"

#include "TVideoProfile.h"
#include "engine/QualitySteps.h"
#include "platform/TextSplit.h"

namespace profiles {

std::optional<std::string> SettingChoices::Accept(const std::string& text) const
{
    for (const std::string& e : Entries) {
        // A size may carry a "[label]" in front; the bare size names it too.
        if (e == text || engine::BareFrameSize(e) == text) return e;
    }
    return std::nullopt;
}

SettingChoices ChoicesFor(const std::string& defaultText, const std::string& choices, bool editable, bool enabled,
                          int* selectedIndex)
{
    SettingChoices s;
    s.Enabled = enabled;
    s.Editable = editable;
    int selected = -1;
    // For choices -1;128;192 and default 192 the entries are auto, 128, 192 and the index is 2;
    // the default is matched against the raw piece, so a default of -1 selects auto.
    for (const std::string& piece : platform::SplitNonEmpty(choices, ";")) {
        s.Entries.push_back(piece == "-1" ? "auto" : piece);
        if (piece == defaultText) selected = static_cast<int>(s.Entries.size()) - 1;
    }
    // A default missing from the list stays selected only in an editable box; otherwise Selected
    // is left as made and the index is -1.
    if (selected >= 0)
        s.Selected = s.Entries[static_cast<std::size_t>(selected)];
    else if (editable)
        s.Selected = defaultText;
    if (selectedIndex) *selectedIndex = selected;
    return s;
}

SettingChoices AspectChoices()
{
    SettingChoices s;
    s.Entries = {"auto", "4:3", "16:9", "16:10"};
    s.Selected = "auto";
    s.Enabled = true;
    return s;
}

bool IsEditable(Setting s)
{
    // These boxes take typed text; codec and channel boxes offer only their list.
    return s == Setting::VideoBitrate || s == Setting::FrameRate || s == Setting::VideoSize
           || s == Setting::AudioBitrate || s == Setting::SampleRate;
}

SettingChoices QualityChoices(const TVideoProfile& p)
{
    // Empty choices when the profile has no quality, its video is off, or CodecQualityOf gives
    // nothing for the default video codec.
    if (!p.HasQuality() || !p.VideoEnabled() || !engine::CodecQualityOf(p.VideoCodecDefault())) return {};
    return ChoicesFor(p.QualityDefault(), p.QualityValues(), false, p.QualityEnabled());
}

bool QualityReplacesBitrate(const std::string& quality)
{
    // An empty quality or the by-bitrate choice leaves the bitrate box in charge.
    return !quality.empty() && quality != engine::kQualityByBitrate;
}

ProfileSettings::ProfileSettings(const TVideoProfile& p)
{
    const auto fill = [this](Setting s, const std::string& defaultText, const std::string& choices, bool enabled) {
        (*this)[s] = ChoicesFor(defaultText, choices, IsEditable(s), enabled);
    };
    fill(Setting::VideoCodec, p.VideoCodecDefault(), p.VideoCodecValues(), p.VideoCodecEnabled());
    fill(Setting::VideoBitrate, p.VideoBitrateDefault(), p.VideoBitrateValues(), p.VideoBitrateEnabled());
    fill(Setting::FrameRate, p.FrameRateDefault(), p.FrameRateValues(), p.FrameRateEnabled());
    fill(Setting::VideoSize, p.VideoSizeDefault(), p.VideoSizeValues(), p.VideoSizeEnabled());
    (*this)[Setting::Aspect] = AspectChoices();
    fill(Setting::AudioCodec, p.AudioCodecDefault(), p.AudioCodecValues(), p.AudioCodecEnabled());
    fill(Setting::AudioBitrate, p.AudioBitrateDefault(), p.AudioBitrateValues(), p.AudioBitrateEnabled());
    fill(Setting::SampleRate, p.SampleRateDefault(), p.SampleRateValues(), p.SampleRateEnabled());
    fill(Setting::Channels, p.ChannelsDefault(), p.ChannelsValues(), p.ChannelsEnabled());
    (*this)[Setting::Quality] = QualityChoices(p);
}

engine::SettingsBoxes SelectedTexts(const ProfileSettings& s)
{
    engine::SettingsBoxes b;
    b.VideoCodec = s[Setting::VideoCodec].Selected;
    b.VideoBitrate = s[Setting::VideoBitrate].Selected;
    b.FrameRate = s[Setting::FrameRate].Selected;
    b.VideoSize = s[Setting::VideoSize].Selected;
    b.Aspect = s[Setting::Aspect].Selected;
    b.AudioCodec = s[Setting::AudioCodec].Selected;
    b.AudioBitrate = s[Setting::AudioBitrate].Selected;
    b.SampleRate = s[Setting::SampleRate].Selected;
    // The Channels choice fills the box named Channel.
    b.Channel = s[Setting::Channels].Selected;
    b.Quality = s[Setting::Quality].Selected;
    return b;
}

} // namespace profiles
