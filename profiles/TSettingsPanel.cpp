/*
 * Keeps the main window's setting boxes in line with the applied profile. Apply fills each of the
 * eight boxes through ChoicesFor and the quality box through QualityChoices. It then records the
 * profile's video bitrate flag, its container format and its extension. The quality box drives the
 * video bitrate box: its currentIndexChanged signal calls UpdateBitrateBox, which keeps the
 * bitrate box disabled while the chosen step replaces the bitrate. CurrentSettings reads the boxes
 * back into a ProfileSettings and takes the quality steps from the item data, so the language's
 * step names never reach the engine.
 */
#include "TSettingsPanel.h"

#include "ProfileSettings.h"
#include "TVideoProfile.h"
#include "engine/QualitySteps.h"
#include "platform/CodePage.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <utility>

namespace profiles {

TSettingsPanel::TSettingsPanel(const SettingsBoxes& boxes) : boxes_(boxes)
{
    // The codec boxes are only hidden: Apply still fills them and CurrentSettings still reads
    // them. Widgets that were not handed over are skipped.
    for (QWidget* w :
         {static_cast<QWidget*>(boxes_.ComboBoxVideoCodec), static_cast<QWidget*>(boxes_.ComboBoxAudioCodec),
          static_cast<QWidget*>(boxes_.labelVideoCodec), static_cast<QWidget*>(boxes_.labelAudioCodec)})
        if (w) w->setVisible(false);
    if (QComboBox* aspect = boxes_.ComboBoxAspect) {
        aspect->clear();
        const SettingChoices choices = AspectChoices();
        for (const std::string& entry : choices.Entries) aspect->addItem(QString::fromStdString(entry));
        aspect->setCurrentIndex(0);
    }
    if (QComboBox* quality = boxes_.ComboBoxQuality)
        qualityChanged_ =
            QObject::connect(quality, &QComboBox::currentIndexChanged, quality, [this] { UpdateBitrateBox(); });
    // Until a profile is applied, the quality box holds only the bitrate entry, disabled.
    FillQualityBox({});
}

TSettingsPanel::~TSettingsPanel() { QObject::disconnect(qualityChanged_); }

QString TSettingsPanel::QualityName(const std::string& step) const
{
    const auto name = qualityNames_.find(step);
    return name != qualityNames_.end() && !name->second.isEmpty() ? name->second : QString::fromStdString(step);
}

void TSettingsPanel::FillQualityBox(const SettingChoices& choices)
{
    QComboBox* box = boxes_.ComboBoxQuality;
    if (!box) return;
    {
        // The signals are blocked so that clearing and refilling never call UpdateBitrateBox on a
        // half-filled box; Apply calls it once afterwards.
        const QSignalBlocker quiet(box);
        box->clear();
        // The step's word is the item's data: what the engine gets, whatever the language.
        for (const std::string& step : choices.Entries) box->addItem(QualityName(step), QString::fromStdString(step));
        // findData gives -1 when the selected text is not one of the steps, which leaves no step
        // selected.
        box->setCurrentIndex(box->findData(QString::fromStdString(choices.Selected)));
        // A profile without steps converts by its bitrate: the box says so and can't be changed,
        // as the video boxes of an audio profile can't; the form keeps its shape.
        qualityOffered_ = !choices.Entries.empty();
        if (!qualityOffered_) {
            const QString byBitrate =
                QString::fromUtf8(engine::kQualityByBitrate.data(), static_cast<int>(engine::kQualityByBitrate.size()));
            box->addItem(QualityName(byBitrate.toStdString()), byBitrate);
            box->setCurrentIndex(0);
        }
    }
    box->setEnabled(qualityOffered_ && choices.Enabled);
}

void TSettingsPanel::SetQualityNames(const std::map<std::string, QString>& names)
{
    qualityNames_ = names;
    if (QComboBox* box = boxes_.ComboBoxQuality)
        for (int i = 0; i < box->count(); ++i)
            box->setItemText(i, QualityName(box->itemData(i).toString().toStdString()));
}

void TSettingsPanel::UpdateBitrateBox()
{
    const QComboBox* quality = boxes_.ComboBoxQuality;
    // With no entries or no selection, the step text is empty. QualityReplacesBitrate decides from
    // that text whether the bitrate box is locked.
    const bool stepChosen =
        quality && quality->count() > 0 && QualityReplacesBitrate(quality->currentData().toString().toStdString());
    if (boxes_.comboBoxVideoBitrate) boxes_.comboBoxVideoBitrate->setEnabled(bitrateEnabled_ && !stepChosen);
}

void TSettingsPanel::FillSettingBox(const std::string& defaultText, const std::string& choices, QComboBox* box,
                                    bool enabled)
{
    int selected = -1;
    // `box` must be non-null. Apply passes the eight boxes as they were handed over, so each must
    // be set before a profile is applied. ChoicesFor writes the selected entry's index into
    // `selected`, or -1 for none.
    const SettingChoices s = ChoicesFor(defaultText, choices, box->isEditable(), enabled, &selected);
    box->clear();
    for (const std::string& entry : s.Entries) box->addItem(platform::FromSystemBytes(entry));
    box->setCurrentIndex(selected);
    if (selected < 0 && box->isEditable()) box->setEditText(platform::FromSystemBytes(s.Selected));
    // No signal blocker is used here, so each box emits its change signals while it is refilled.
    box->setEnabled(enabled);
}

void TSettingsPanel::Apply(const TVideoProfile& p)
{
    FillSettingBox(p.VideoCodecDefault(), p.VideoCodecValues(), boxes_.ComboBoxVideoCodec, p.VideoCodecEnabled());
    FillSettingBox(p.VideoBitrateDefault(), p.VideoBitrateValues(), boxes_.comboBoxVideoBitrate,
                   p.VideoBitrateEnabled());
    FillSettingBox(p.FrameRateDefault(), p.FrameRateValues(), boxes_.comboBoxFrameRate, p.FrameRateEnabled());
    FillSettingBox(p.VideoSizeDefault(), p.VideoSizeValues(), boxes_.comboBoxVideoSize, p.VideoSizeEnabled());
    FillSettingBox(p.AudioCodecDefault(), p.AudioCodecValues(), boxes_.ComboBoxAudioCodec, p.AudioCodecEnabled());
    FillSettingBox(p.AudioBitrateDefault(), p.AudioBitrateValues(), boxes_.comboBoxAudioBitrate,
                   p.AudioBitrateEnabled());
    FillSettingBox(p.SampleRateDefault(), p.SampleRateValues(), boxes_.comboBoxSampleRate, p.SampleRateEnabled());
    FillSettingBox(p.ChannelsDefault(), p.ChannelsValues(), boxes_.comboBoxChannel, p.ChannelsEnabled());
    FillQualityBox(QualityChoices(p));
    // This is set after the quality box is filled. UpdateBitrateBox then overrides the enabled
    // state FillSettingBox gave the bitrate box, so a selected step locks that box even when the
    // profile allows a bitrate.
    bitrateEnabled_ = p.VideoBitrateEnabled();
    UpdateBitrateBox();
    currentFormat_ = p.ContainerFormat();
    currentExtension_ = p.Extension();
}

ProfileSettings TSettingsPanel::CurrentSettings() const
{
    // The quality box is left out of this table because its entries are read from item data below.
    const std::pair<Setting, const QComboBox*> boxes[] = {{Setting::VideoCodec, boxes_.ComboBoxVideoCodec},
                                                          {Setting::VideoBitrate, boxes_.comboBoxVideoBitrate},
                                                          {Setting::FrameRate, boxes_.comboBoxFrameRate},
                                                          {Setting::VideoSize, boxes_.comboBoxVideoSize},
                                                          {Setting::Aspect, boxes_.ComboBoxAspect},
                                                          {Setting::AudioCodec, boxes_.ComboBoxAudioCodec},
                                                          {Setting::AudioBitrate, boxes_.comboBoxAudioBitrate},
                                                          {Setting::SampleRate, boxes_.comboBoxSampleRate},
                                                          {Setting::Channels, boxes_.comboBoxChannel}};
    ProfileSettings settings;
    for (const auto& [setting, box] : boxes) {
        if (!box) continue;
        SettingChoices& choices = settings[setting];
        // Entries and text are converted back with ToSystemBytes, reversing the FromSystemBytes
        // used when filling; an entry shown as "auto" stays "auto".
        for (int i = 0; i < box->count(); ++i) choices.Entries.push_back(platform::ToSystemBytes(box->itemText(i)));
        choices.Selected = platform::ToSystemBytes(box->currentText());
        choices.Enabled = box->isEnabled();
        choices.Editable = box->isEditable();
    }
    // A profile without steps leaves the Quality setting empty, so the lone bitrate entry is not
    // passed on as a step. Its Editable stays false.
    if (const QComboBox* box = boxes_.ComboBoxQuality; box && qualityOffered_) {
        SettingChoices& quality = settings[Setting::Quality];
        for (int i = 0; i < box->count(); ++i) quality.Entries.push_back(box->itemData(i).toString().toStdString());
        quality.Selected = box->currentData().toString().toStdString();
        quality.Enabled = box->isEnabled();
    }
    return settings;
}

void TSettingsPanel::SetAllEnabled(bool enabled)
{
    for (QComboBox* box : {boxes_.ComboBoxVideoCodec, boxes_.comboBoxVideoBitrate, boxes_.comboBoxFrameRate,
                           boxes_.comboBoxVideoSize, boxes_.ComboBoxAspect, boxes_.ComboBoxAudioCodec,
                           boxes_.comboBoxAudioBitrate, boxes_.comboBoxSampleRate, boxes_.comboBoxChannel})
        if (box) box->setEnabled(enabled);
    if (boxes_.ComboBoxQuality) boxes_.ComboBoxQuality->setEnabled(enabled && qualityOffered_);
    // The next Apply replaces this with the profile's own flag. Until then the bitrate box follows
    // `enabled` and the quality selection.
    bitrateEnabled_ = enabled;
    UpdateBitrateBox();
}

} // namespace profiles
