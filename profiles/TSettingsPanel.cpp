#include "TSettingsPanel.h"

#include "TVideoProfile.h"
#include "TextSplit.h"
#include "platform/CodePage.h"

#include <QComboBox>
#include <QLabel>

namespace profiles {

TSettingsPanel::TSettingsPanel(const SettingsBoxes& boxes) : boxes_(boxes)
{
    for (QWidget* w : {static_cast<QWidget*>(boxes_.ComboBoxVideoCodec),
                       static_cast<QWidget*>(boxes_.ComboBoxAudioCodec),
                       static_cast<QWidget*>(boxes_.labelVideoCodec),
                       static_cast<QWidget*>(boxes_.labelAudioCodec)})
        if (w) w->setVisible(false);
    if (QComboBox* aspect = boxes_.ComboBoxAspect) {
        aspect->clear();
        aspect->addItems({QStringLiteral("auto"), QStringLiteral("4:3"), QStringLiteral("16:9"),
                          QStringLiteral("16:10")});
        aspect->setCurrentIndex(0);
    }
}

void TSettingsPanel::FillSettingBox(const std::string& defaultText, const std::string& choices,
                                    QComboBox* box, bool enabled)
{
    box->clear();
    int selected = -1;
    for (const std::string& piece : SplitNonEmpty(choices, ";")) {
        // "-1" is how a profile leaves a setting to the encoder; the user sees "auto".
        box->addItem(piece == "-1" ? QStringLiteral("auto") : platform::FromSystemBytes(piece));
        if (piece == defaultText) selected = box->count() - 1;
    }
    if (selected >= 0) {
        box->setCurrentIndex(selected);
    } else {
        box->setCurrentIndex(-1);
        if (box->isEditable()) box->setEditText(platform::FromSystemBytes(defaultText));
    }
    box->setEnabled(enabled);
}

void TSettingsPanel::Apply(const TVideoProfile& p)
{
    FillSettingBox(p.VideoCodecDefault(), p.VideoCodecValues(), boxes_.ComboBoxVideoCodec,
                   p.VideoCodecEnabled());
    FillSettingBox(p.VideoBitrateDefault(), p.VideoBitrateValues(), boxes_.comboBoxVideoBitrate,
                   p.VideoBitrateEnabled());
    FillSettingBox(p.FrameRateDefault(), p.FrameRateValues(), boxes_.comboBoxFrameRate,
                   p.FrameRateEnabled());
    FillSettingBox(p.VideoSizeDefault(), p.VideoSizeValues(), boxes_.comboBoxVideoSize,
                   p.VideoSizeEnabled());
    FillSettingBox(p.AudioCodecDefault(), p.AudioCodecValues(), boxes_.ComboBoxAudioCodec,
                   p.AudioCodecEnabled());
    FillSettingBox(p.AudioBitrateDefault(), p.AudioBitrateValues(), boxes_.comboBoxAudioBitrate,
                   p.AudioBitrateEnabled());
    FillSettingBox(p.SampleRateDefault(), p.SampleRateValues(), boxes_.comboBoxSampleRate,
                   p.SampleRateEnabled());
    FillSettingBox(p.ChannelsDefault(), p.ChannelsValues(), boxes_.comboBoxChannel,
                   p.ChannelsEnabled());
    currentFormat_ = p.ContainerFormat();
    currentExtension_ = p.Extension();
}

void TSettingsPanel::SetAllEnabled(bool enabled)
{
    for (QComboBox* box : {boxes_.ComboBoxVideoCodec, boxes_.comboBoxVideoBitrate,
                           boxes_.comboBoxFrameRate, boxes_.comboBoxVideoSize,
                           boxes_.ComboBoxAspect, boxes_.ComboBoxAudioCodec,
                           boxes_.comboBoxAudioBitrate, boxes_.comboBoxSampleRate,
                           boxes_.comboBoxChannel})
        if (box) box->setEnabled(enabled);
}

} // namespace profiles
