#pragma once
// The dialog offered after a run in which files failed: the codec page for their formats and
// an error report with the encoder log.
#include <QDialog>
#include <memory>
#include <string>

namespace Ui { class TfrmUnSupportFormat; }

class TfrmUnSupportFormat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUnSupportFormat(QWidget* parent = nullptr);
    ~TfrmUnSupportFormat() override;

    Ui::TfrmUnSupportFormat* ui() const { return m_ui.get(); }

    std::string ExtensionList;        // ".rm,.mkv": the failed files' extensions
    std::string UnsupportedPattern;   // notice pattern with one "%s"
    std::string PleaseInputEmailText; // message for a missing e-mail address

private:
    std::unique_ptr<Ui::TfrmUnSupportFormat> m_ui;
};
