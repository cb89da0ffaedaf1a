#pragma once
// The dialog offered after a run in which files failed: the codec page for their formats and
// an error report with the encoder log. It is created once, shown without waiting and keeps
// what the user typed for as long as the program runs.
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TfrmUnSupportFormat;
}

class TfrmUnSupportFormat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUnSupportFormat(QWidget* parent = nullptr);
    ~TfrmUnSupportFormat() override;

    Ui::TfrmUnSupportFormat* ui() const { return m_ui.get(); }

    // Texts as bytes in the locale's charset.
    std::string ExtensionList;        // ".rm,.mkv": the extensions of the files that could not be read
    std::string FailedFiles;          // the run's summary and "file: reason" for every failed file
    std::string UnsupportedPattern;   // notice pattern with one "%s"
    std::string PleaseInputEmailText; // message for a missing e-mail address

    // Runs at every show: the notice from the pattern; the error box from the failed files and,
    // after them, the encoder log when there is one.
    void FormShow();
    void ButtonDownloadCodecsClick();
    void ButtonCancelClick();
    void ButtonSendErrorReportClick();

    // The error box's text as the report sends it: lines joined by CR LF.
    std::string DebugText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmUnSupportFormat> m_ui;
    bool m_sending = false;
};
