#pragma once
// The output-format list of the main window (ComboBoxFormatSelect): one entry per profile
// file of the profile folder, labelled "Name(*.ext)" and carrying the file's full path as its
// data (Qt::UserRole, a QString). Applying an entry loads its profile into the window's
// TVideoProfile and fills the settings panel from it.
//
// Programmatic changes of the list's selection made here emit no signals, so the window may
// connect either `activated` or `currentIndexChanged` to ActionChangeProfileExecute without
// a profile being applied twice.
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QString;

namespace profiles {

class TSettingsPanel;
class TVideoProfile;

// The setting that remembers the selected entry between runs.
inline constexpr const char* kFormatIndexSection = "setting";
inline constexpr const char* kFormatIndexKey = "iComboxFormatIndex";

class TFormatList
{
public:
    TFormatList(QComboBox* comboBoxFormatSelect, TSettingsPanel& panel, TVideoProfile& profile);

    // The folder searched for *.pf files (see ProfilePaths), with a trailing "/"; by default
    // DefaultProfileFolder().
    void SetProfileFolder(const std::string& folder) { folder_ = folder; }
    const std::string& ProfileFolder() const { return folder_; }

    // Builds the list (appending to what it holds) and applies its first entry. A profile that
    // fails to load stops the build there: its error is shown, the entries added so far stay
    // and none is selected. An empty list is reported as an error too. Errors are shown in the
    // error box, never thrown; the result tells whether a profile was applied.
    bool ActionLoadProfileExecute();

    // Loads the selected entry's profile and fills the panel from it. On failure the error
    // box shows why, the panel keeps its contents and the profile object keeps whatever the
    // failed load assigned. Returns whether a profile was applied.
    bool ActionChangeProfileExecute();

    // The names a language gives the formats. `nameOf` gets an entry's profile file name
    // without ".pf" ("26-mp4-hevc") and returns the name to show instead of the profile's own,
    // or "" to keep that; the "(*.ext)" after the name stays. The entries keep their order,
    // paths and selection, and nothing is applied.
    void ApplyDisplayNames(const std::function<QString(const std::string& profileStem)>& nameOf);

    // At the first show: selects and applies the remembered entry from `configFile`; an index
    // past the last entry means the first; a negative one leaves no entry selected.
    void RestoreRememberedIndex(const std::string& configFile);
    // At close: writes the selected index, -1 when none. Throws when the file can't be written.
    void SaveRememberedIndex(const std::string& configFile) const;

private:
    QComboBox* combo_;
    TSettingsPanel& panel_;
    TVideoProfile& profile_;
    std::string folder_;
    bool applying_ = false;
};

} // namespace profiles
