#pragma once
// The welcome dialog: offers the online help page when the program starts.
#include <QDialog>
#include <memory>

namespace Ui { class TfrmHelpDialog; }

class TfrmHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHelpDialog(QWidget* parent = nullptr);
    ~TfrmHelpDialog() override;

    Ui::TfrmHelpDialog* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfrmHelpDialog> m_ui;
};
