#pragma once
// The file-exists dialog (frmOverWrite): overwrite, ignore or auto-name, with a check box
// that stops the question for the rest of the program's life. Made once; the check box and
// Choice keep their values between showings.
#include <QDialog>
#include <memory>

namespace Ui {
class frmOverWrite;
}

namespace sources {

class TfrmOverWrite : public QDialog
{
    Q_OBJECT
public:
    // What a test answers in advance: one of the three buttons, or the close box.
    enum class Answer {
        OverWrite,
        Ignore,
        AutoName,
        CloseBox
    };

    explicit TfrmOverWrite(QWidget* parent = nullptr);
    ~TfrmOverWrite() override;

    // The code of the last button pressed (see OverwriteCode); 0 until a button is pressed.
    // Closing the dialog otherwise leaves it as it was.
    int Choice() const { return m_choice; }

    // Shows the dialog modally about the file `fileText` names (its output path, and the
    // source where that helps) and returns Choice when it closes.
    int AskChoice(const QString& fileText = QString());
    // What the dialog says of the file it asks about (also when answered in advance).
    QString FileText() const;
    void SetFileText(const QString& fileText);

    // Tests: the next AskChoice sets the check box to `notice` and presses the given button
    // (or the close box) instead of showing the dialog.
    static void QueueAnswer(Answer answer, bool notice = false);

signals:
    // The question is being put (shown, or answered from the queue): what the window shows
    // while it is open is in place.
    void Asking();

public slots:
    void buttonOverWriteClick();
    void buttonIgnoreClick();
    void buttonAutoNameClick();

private:
    bool NoticeTicked() const;

    std::unique_ptr<Ui::frmOverWrite> m_ui;
    int m_choice = 0;
};

} // namespace sources
