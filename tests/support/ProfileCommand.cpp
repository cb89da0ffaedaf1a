/*
 * Builds the encoder command for a shipped profile the way the form does, using combo boxes that
 * are never shown and a TSettingsPanel bound to them. InputsFor loads the profile, lets the panel
 * fill the boxes, applies any chosen settings and reads the inputs back. Build then probes the
 * source when the settings need its shape and has TFFMpeg turn the inputs into a job.
 */
#include "ProfileCommand.h"

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "profiles/ProfileFolder.h"
#include "profiles/TSettingsPanel.h"

namespace testsupport {

ProfileCommandBuilder::ProfileCommandBuilder()
{
    // The boxes the user can type into are editable on the form too.
    for (QComboBox* b : {&videoBitrate_, &frameRate_, &videoSize_, &audioBitrate_, &sampleRate_}) b->setEditable(true);
    // The boxes are given in the order of SettingsBoxes' fields; quality is set on its own
    // afterwards.
    profiles::SettingsBoxes boxes{&videoCodec_, &videoBitrate_, &frameRate_,  &videoSize_, &aspect_,
                                  &audioCodec_, &audioBitrate_, &sampleRate_, &channel_};
    boxes.ComboBoxQuality = &quality_;
    panel_ = std::make_unique<profiles::TSettingsPanel>(boxes);
}

ProfileCommandBuilder::~ProfileCommandBuilder() = default;

engine::EncoderCommandInputs ProfileCommandBuilder::InputsFor(const std::string& profilePath,
                                                              const std::map<profiles::Setting, std::string>& chosen)
{
    profile_.LoadFromFile(profilePath);
    panel_->Apply(profile_);
    const std::map<profiles::Setting, QComboBox*> boxes = {
        {profiles::Setting::VideoBitrate, &videoBitrate_}, {profiles::Setting::FrameRate, &frameRate_},
        {profiles::Setting::VideoSize, &videoSize_},       {profiles::Setting::Aspect, &aspect_},
        {profiles::Setting::AudioBitrate, &audioBitrate_}, {profiles::Setting::SampleRate, &sampleRate_},
        {profiles::Setting::Channels, &channel_}};
    for (const auto& [setting, text] : chosen) {
        if (setting == profiles::Setting::Quality) { // listed by name, picked by its word
            // Quality is matched by item data rather than text; when no item matches, findData
            // gives -1 and the selection is cleared.
            quality_.setCurrentIndex(quality_.findData(QString::fromStdString(text)));
            continue;
        }
        // at throws std::out_of_range for a setting missing from this map, such as the video
        // codec.
        QComboBox* box = boxes.at(setting);
        const QString wanted = platform::FromSystemBytes(text);
        int index = -1;
        for (int i = 0; i < box->count() && index < 0; ++i) {
            const QString item = box->itemText(i);
            // The text after the last ']' also counts, so "[HQ]128" matches "128"; with no ']',
            // lastIndexOf gives -1 and mid(0) is the whole text.
            if (item == wanted || item.mid(item.lastIndexOf(u']') + 1) == wanted) index = i;
        }
        // Text no item matches is typed into an editable box; other boxes keep what the panel
        // chose.
        if (index >= 0)
            box->setCurrentIndex(index);
        else if (box->isEditable())
            box->setEditText(wanted);
    }
    engine::EncoderCommandInputs in;
    in.Boxes = profiles::SelectedTexts(panel_->CurrentSettings());
    in.CurrentFormat = panel_->CurrentFormat();
    in.CurrentExtension = panel_->CurrentExtension();
    in.VideoEnabled = profile_.VideoEnabled();
    in.FrameIsLimit = profile_.FrameIsLimit();
    // CORVANE_BIN_DIR is a string literal that is joined to "/" at compile time.
    in.ProgramDir = CORVANE_BIN_DIR "/";
    return in;
}

ProfileCommand ProfileCommandBuilder::Build(const std::string& profilePath, const std::string& source,
                                            const std::string& outputStem)
{
    const engine::EncoderCommandInputs in = InputsFor(profilePath);
    ProfileCommand command;
    command.OutputPath = outputStem + "." + in.CurrentExtension;
    // As the run does: the aspect "auto" asks the encoder about the source first.
    if (engine::UsesSourceShape(in)) command.Shape = engine::ProbeSource(in.ProgramDir, source);
    engine::TFFMpeg ffmpeg;
    // The probed shape is passed only when the probe ran; otherwise a null pointer is passed.
    const engine::EncoderJob job = engine::BuildEncoderJob(ffmpeg, in, source, command.OutputPath, "00:00:00", "",
                                                           command.Shape ? &*command.Shape : nullptr);
    command.Line = job.CommandLine();
    command.Words = job.Argv();
    return command;
}

std::vector<std::string> ProfileCommandBuilder::ShippedProfiles()
{
    return profiles::ProfilePaths(CORVANE_BIN_DIR "/profile/");
}

} // namespace testsupport
