/*
 * Builds the settings panel over the form's setting boxes and the format list over the format box,
 * then ties a chosen format to applying its profile and to the size limit box. The remaining
 * handlers forward to the format list and the settings panel.
 */
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "SizeLimitBox.h"
#include "TfrmCommon.h"

#include "platform/Desktop.h"
#include "profiles/TFormatList.h"
#include "profiles/TSettingsPanel.h"

// SettingsPanel must exist before FormatList, which keeps a reference to it. Both connections
// below listen to the same signal and run in the order they were made, so the size limit reads
// VideoEnabled after the profile is applied.
void TfrmMain::ConnectProfiles()
{
    profiles::SettingsBoxes boxes;
    boxes.ComboBoxVideoCodec = m_ui->ComboBoxVideoCodec;
    boxes.comboBoxVideoBitrate = m_ui->comboBoxVideoBitrate;
    boxes.comboBoxFrameRate = m_ui->comboBoxFrameRate;
    boxes.comboBoxVideoSize = m_ui->comboBoxVideoSize;
    boxes.ComboBoxAspect = m_ui->ComboBoxAspect;
    boxes.ComboBoxAudioCodec = m_ui->ComboBoxAudioCodec;
    boxes.comboBoxAudioBitrate = m_ui->comboBoxAudioBitrate;
    boxes.comboBoxSampleRate = m_ui->comboBoxSampleRate;
    boxes.comboBoxChannel = m_ui->comboBoxChannel;
    boxes.labelVideoCodec = m_ui->labelVideoCodec;
    boxes.labelAudioCodec = m_ui->labelAudioCodec;
    boxes.ComboBoxQuality = m_ui->ComboBoxQuality;
    SettingsPanel = std::make_unique<profiles::TSettingsPanel>(boxes);
    FormatList = std::make_unique<profiles::TFormatList>(m_ui->ComboBoxFormatSelect, *SettingsPanel, VideoProfile);
    // A user's choice applies the profile; the list's own changes emit nothing.
    connect(m_ui->ComboBoxFormatSelect, &QComboBox::currentIndexChanged, this,
            [this] { platform::Guarded([this] { ActionChangeProfileExecute(); }); });
    // After the profile is applied: only a format with video takes a size limit.
    m_sizeLimit = std::make_unique<SizeLimitBox>(m_ui->ComboBoxSizeLimit);
    connect(m_ui->ComboBoxFormatSelect, &QComboBox::currentIndexChanged, this,
            [this] { m_sizeLimit->SetVideoEnabled(VideoProfile.VideoEnabled()); });
}

// With the shared context, profiles are read from "profile/" under the program folder; without it,
// the format list keeps the folder it had.
void TfrmMain::ActionLoadProfileExecute()
{
    if (frmCommon) FormatList->SetProfileFolder(frmCommon->ProgramDir + "profile/");
    FormatList->ActionLoadProfileExecute();
}

void TfrmMain::ActionChangeProfileExecute() { FormatList->ActionChangeProfileExecute(); }

std::string TfrmMain::CurrentFormat() const { return SettingsPanel->CurrentFormat(); }
std::string TfrmMain::CurrentExtension() const { return SettingsPanel->CurrentExtension(); }
