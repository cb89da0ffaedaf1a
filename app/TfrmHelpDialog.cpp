/*
 * Runs the welcome dialog's buttons: Yes opens the help page through the shared context and hides
 * the dialog, No only hides it, and the tick box writes the start-up setting at once.
 */
#include "TfrmHelpDialog.h"
#include "ui_TfrmHelpDialog.h"

#include "TfrmCommon.h"

#include "platform/Desktop.h"
#include "platform/IniFile.h"

TfrmHelpDialog::TfrmHelpDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TfrmHelpDialog>())
{
    m_ui->setupUi(this);
    // The designed size is fixed, so the dialog can't be resized.
    setFixedSize(size());
    setModal(false);
    connect(m_ui->ButtonYes, &QPushButton::clicked, this, [this] { platform::Guarded([this] { ButtonYesClick(); }); });
    connect(m_ui->ButtonNo, &QPushButton::clicked, this, [this] { platform::Guarded([this] { ButtonNoClick(); }); });
    // `clicked` comes from the user only, never from a programmatic change of the box.
    connect(m_ui->CheckBoxDontDisplay, &QCheckBox::clicked, this,
            [this] { platform::Guarded([this] { CheckBoxDontDisplayClick(); }); });
}

TfrmHelpDialog::~TfrmHelpDialog() = default;

void TfrmHelpDialog::ButtonYesClick()
{
    if (frmCommon) frmCommon->OpenHelpPage();
    hide();
}

void TfrmHelpDialog::ButtonNoClick() { hide(); }

void TfrmHelpDialog::CheckBoxDontDisplayClick()
{
    // Without the shared context there is no settings file to write, so the click changes nothing
    // stored.
    if (!frmCommon) return;
    platform::WriteIniInt(frmCommon->ConfigFile, "setting", "displayHelpDialog",
                          m_ui->CheckBoxDontDisplay->isChecked() ? 0 : 1);
}
