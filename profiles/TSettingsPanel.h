#pragma once
// The settings panel of the main window: eight boxes filled from the applied profile, the
// fixed aspect box, and the applied profile's container format and extension. The window
// hands over its controls; everything here works on them without needing the window.
#include "ProfileSettings.h"

#include <QObject>
#include <QString>

#include <map>
#include <string>

class QComboBox;
class QLabel;

namespace profiles {

class TVideoProfile;

// The controls, by their names on the main window's form. The codec labels are optional.
struct SettingsBoxes
{
    QComboBox* ComboBoxVideoCodec = nullptr;
    QComboBox* comboBoxVideoBitrate = nullptr;
    QComboBox* comboBoxFrameRate = nullptr;
    QComboBox* comboBoxVideoSize = nullptr;
    QComboBox* ComboBoxAspect = nullptr;
    QComboBox* ComboBoxAudioCodec = nullptr;
    QComboBox* comboBoxAudioBitrate = nullptr;
    QComboBox* comboBoxSampleRate = nullptr;
    QComboBox* comboBoxChannel = nullptr;
    QLabel* labelVideoCodec = nullptr;
    QLabel* labelAudioCodec = nullptr;
    // The quality steps; disabled for a profile that offers none.
    QComboBox* ComboBoxQuality = nullptr;
};

class TSettingsPanel
{
public:
    // Hides the codec boxes and their labels (the profile fixes the codecs) and gives the
    // aspect box its four fixed entries with "auto" selected.
    explicit TSettingsPanel(const SettingsBoxes& boxes);
    // The quality box calls back into the panel; the call ends with the panel, whichever of the
    // two goes first.
    ~TSettingsPanel();
    TSettingsPanel(const TSettingsPanel&) = delete;
    TSettingsPanel& operator=(const TSettingsPanel&) = delete;

    // Fills one box from one profile setting: the choices cut at ";" with empty pieces dropped,
    // "-1" shown as "auto"; the entry equal to `defaultText` (as written in the profile, the
    // last one when several are) is selected. Without such an entry an editable box shows
    // `defaultText` as typed text and a list-only box is left with nothing selected.
    // The box is enabled exactly when `enabled` is true.
    static void FillSettingBox(const std::string& defaultText, const std::string& choices, QComboBox* box,
                               bool enabled);

    // Fills the eight boxes and the quality box from `profile` and takes its container format
    // and extension. A profile without quality steps leaves the quality box disabled, saying
    // "bitrate"; while a step is chosen the video bitrate box is disabled, as the step replaces it.
    void Apply(const TVideoProfile& profile);

    // The quality box lists each step by the name the language gives it (high, normal, small,
    // bitrate); a step without a name shows its word. Renames the entries already listed.
    void SetQualityNames(const std::map<std::string, QString>& names);

    // Enables or disables every box at once (a conversion run locks them and unlocks them all,
    // whatever the profile said; the profile's flags count again at the next Apply). The
    // bitrate box stays disabled while a quality step is chosen.
    void SetAllEnabled(bool enabled);

    const SettingsBoxes& Boxes() const { return boxes_; }
    // The boxes as they stand: each one's entries, its text (what the user typed into an
    // editable box included), and whether it is enabled and editable. A missing box leaves
    // its setting empty.
    ProfileSettings CurrentSettings() const;
    // The applied profile's ContainerFormat and Extension; empty until a profile is applied.
    const std::string& CurrentFormat() const { return currentFormat_; }
    const std::string& CurrentExtension() const { return currentExtension_; }

private:
    void FillQualityBox(const SettingChoices& choices);
    QString QualityName(const std::string& step) const;
    // The bitrate box as the quality box leaves it: usable only when no step stands in for it.
    void UpdateBitrateBox();

    SettingsBoxes boxes_;
    QMetaObject::Connection qualityChanged_;
    std::map<std::string, QString> qualityNames_;
    bool bitrateEnabled_ = false; // what the profile (or the last SetAllEnabled) allows
    bool qualityOffered_ = false; // the applied profile has quality steps for its codec
    std::string currentFormat_;
    std::string currentExtension_;
};

} // namespace profiles
