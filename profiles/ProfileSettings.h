#pragma once
// What the settings panel offers for a profile, without the panel: for each of the ten
// settings the entries a user can pick, the one selected at first and whether it may be
// changed. The window fills its boxes from it; the command-line converter checks a user's
// choice against it. Both then hand the selected texts to the engine.
#include "engine/SettingsBoxes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace profiles {

class TVideoProfile;

enum class Setting {
    VideoCodec,
    VideoBitrate,
    FrameRate,
    VideoSize,
    Aspect,
    AudioCodec,
    AudioBitrate,
    SampleRate,
    Channels,
    Quality // the quality steps; no entries for a profile or a codec without them
};
inline constexpr std::size_t kSettingCount = 10;

struct SettingChoices
{
    std::vector<std::string> Entries; // as the box lists them ("-1" shown as "auto")
    std::string Selected;             // the box's text at first; "" when a list-only box has none
    bool Enabled = false;
    bool Editable = false; // the user may type a value of their own
    // The entry equal to `text` (a size's entry also by the size after its "[label]"); nothing
    // when the profile offers no such entry.
    std::optional<std::string> Accept(const std::string& text) const;
};

// The entries and first selection of one setting: `choices` cut at ";" with empty pieces
// dropped, "-1" (how a profile leaves a setting to the encoder) shown as "auto"; the entry
// equal to `defaultText` as written in the profile (the last one when several are) is selected.
// Without such an entry an editable setting shows `defaultText` as typed and a list-only one
// shows nothing. Returns the index of the selected entry in `selectedIndex` (-1 for none).
SettingChoices ChoicesFor(const std::string& defaultText, const std::string& choices, bool editable, bool enabled,
                          int* selectedIndex = nullptr);

// The aspect setting's entries, the same for every profile; "auto" selected.
SettingChoices AspectChoices();

// The settings a user can type into on the main window's form.
bool IsEditable(Setting s);

// The quality steps of `profile`: its field 15 when its video codec has steps
// (engine/QualitySteps.h); otherwise no entries, so only the bitrate applies.
SettingChoices QualityChoices(const TVideoProfile& profile);

// Whether `quality` (a Quality setting's selected text) puts a step in place of the bitrate.
bool QualityReplacesBitrate(const std::string& quality);

class ProfileSettings
{
public:
    // Nothing offered, nothing selected.
    ProfileSettings() = default;
    explicit ProfileSettings(const TVideoProfile& profile);
    const SettingChoices& operator[](Setting s) const { return settings_[static_cast<std::size_t>(s)]; }
    SettingChoices& operator[](Setting s) { return settings_[static_cast<std::size_t>(s)]; }

private:
    std::array<SettingChoices, kSettingCount> settings_;
};

// What a conversion is made with: each setting's selected text. The window and the
// command-line converter both hand their settings to the engine through this.
engine::SettingsBoxes SelectedTexts(const ProfileSettings& settings);

} // namespace profiles
