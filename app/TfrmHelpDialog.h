#pragma once
// The welcome dialog: offers the online help page when the program starts, and lets the user
// choose not to see it at the next starts.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmHelpDialog;
}

class TfrmHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHelpDialog(QWidget* parent = nullptr);
    ~TfrmHelpDialog() override;

    Ui::TfrmHelpDialog* ui() const { return m_ui.get(); }

    // Opens the help page, then hides the dialog.
    void ButtonYesClick();
    // Hides the dialog.
    void ButtonNoClick();
    // Writes displayHelpDialog at once: 0 when the box is now ticked, 1 when it is clear.
    void CheckBoxDontDisplayClick();

private:
    std::unique_ptr<Ui::TfrmHelpDialog> m_ui;
};
