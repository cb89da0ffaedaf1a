#pragma once
// The encoder's command line for a shipped profile at its defaults, built the way a conversion
// builds it: the profile fills the settings boxes as the main window's form has them, and the
// boxes' texts go through the same command assembly. Tests and benchmarks use it to drive the
// real encoder exactly as the converter would. Needs a QApplication.
#include "engine/EncoderCommand.h"
#include "profiles/ProfileSettings.h"
#include "engine/SourceProbe.h"
#include "profiles/TVideoProfile.h"

#include <QComboBox>

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace profiles {
class TSettingsPanel;
}

namespace testsupport {

struct ProfileCommand
{
    std::string Line;               // as the log shows it
    std::vector<std::string> Words; // the arguments the encoder is started with; the encoder first
    std::string OutputPath;         // `outputStem` with the profile's extension
    // The source's shape, when it was probed as for the aspect "auto" and the probe answered.
    std::optional<engine::SourceShape> Shape;
};

class ProfileCommandBuilder
{
public:
    ProfileCommandBuilder();
    ~ProfileCommandBuilder();

    // Loads the profile at `profilePath` and builds the command that converts `source` to
    // `outputStem` + "." + the profile's extension, from the start of the file to its end.
    ProfileCommand Build(const std::string& profilePath, const std::string& source, const std::string& outputStem);

    // Loads the profile, picks each `chosen` setting in its box as a user would (an entry the
    // box lists, by its text or, for a size, by the size after its "[label]"; typed into an
    // editable box otherwise; a quality step by its word) and returns what a conversion hands
    // the command assembly.
    engine::EncoderCommandInputs InputsFor(const std::string& profilePath,
                                           const std::map<profiles::Setting, std::string>& chosen = {});

    // The profile loaded by the last Build or InputsFor.
    const profiles::TVideoProfile& Profile() const { return profile_; }

    // The shipped profile files in the program folder, in the order the program lists them.
    static std::vector<std::string> ShippedProfiles();

private:
    QComboBox videoCodec_, videoBitrate_, frameRate_, videoSize_, aspect_, audioCodec_, audioBitrate_, sampleRate_,
        channel_, quality_;
    std::unique_ptr<profiles::TSettingsPanel> panel_;
    profiles::TVideoProfile profile_;
};

} // namespace testsupport
