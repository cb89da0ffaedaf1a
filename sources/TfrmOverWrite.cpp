/*
 * Asks what to do about an existing output file and returns a code for the answer. Each button
 * stores the "Always" code when the check box is ticked and the "Once" code otherwise, then
 * accepts the dialog. AskChoice shows the file text and emits Asking. It then either runs the
 * dialog modally or replays a queued test answer by setting the check box and calling the same
 * slot. The close box leaves m_choice untouched, so it keeps its value from the previous question.
 */
#include "TfrmOverWrite.h"

#include "OverwritePolicy.h"
#include "ui_frmOverWrite.h"

#include "platform/TestSeams.h"

#include <QFontMetrics>
#include <QStringList>

#include <utility>

namespace sources {
namespace {
using QueuedAnswer = std::pair<TfrmOverWrite::Answer, bool>;
platform::TestAnswers<QueuedAnswer>& Answers()
{
    static platform::TestAnswers<QueuedAnswer> answers(
        "sources::TfrmOverWrite::QueueAnswer", [](const QueuedAnswer& a) {
            // The names are indexed by the enum's value and must stay in Answer's declaration
            // order. For example, {AutoName, true} yields "AutoName with the check box ticked".
            static const char* const kNames[] = {"OverWrite", "Ignore", "AutoName", "CloseBox"};
            return std::string(kNames[int(a.first)]) + (a.second ? " with the check box ticked" : "");
        });
    return answers;
}
} // namespace

TfrmOverWrite::TfrmOverWrite(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::frmOverWrite>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->buttonOverWrite, &QPushButton::clicked, this, &TfrmOverWrite::buttonOverWriteClick);
    connect(m_ui->buttonIgnore, &QPushButton::clicked, this, &TfrmOverWrite::buttonIgnoreClick);
    connect(m_ui->buttonAutoName, &QPushButton::clicked, this, &TfrmOverWrite::buttonAutoNameClick);
}

TfrmOverWrite::~TfrmOverWrite() = default;

bool TfrmOverWrite::NoticeTicked() const { return m_ui->checkBoxNotice->isChecked(); }

void TfrmOverWrite::buttonOverWriteClick()
{
    m_choice = NoticeTicked() ? OverwriteAlways : OverwriteOnce;
    accept();
}

void TfrmOverWrite::buttonIgnoreClick()
{
    m_choice = NoticeTicked() ? IgnoreAlways : IgnoreOnce;
    accept();
}

void TfrmOverWrite::buttonAutoNameClick()
{
    m_choice = NoticeTicked() ? AutoNameAlways : AutoNameOnce;
    accept();
}

QString TfrmOverWrite::FileText() const { return m_ui->labelFile->toolTip(); }

void TfrmOverWrite::SetFileText(const QString& fileText)
{
    // A path has no blanks to wrap at; long ones lose their middle, so the folder's start and
    // the file name stay readable. The whole text is the tooltip.
    QStringList shown;
    const QFontMetrics metrics(m_ui->labelFile->font());
    // Each line is elided on its own to 520 pixels in the label's font, with the middle cut out.
    for (const QString& line : fileText.split(u'\n')) shown << metrics.elidedText(line, Qt::ElideMiddle, 520);
    m_ui->labelFile->setText(shown.join(u'\n'));
    m_ui->labelFile->setToolTip(fileText);
    // An empty text hides the label, while the tooltip keeps the full text for FileText.
    m_ui->labelFile->setVisible(!fileText.isEmpty());
}

int TfrmOverWrite::AskChoice(const QString& fileText)
{
    SetFileText(fileText);
    // The signal fires before exec and before any queued answer, once the label already shows this
    // file.
    emit Asking();
    const auto queued = Answers().Take();
    if (!queued) {
        m_ui->buttonAutoName->setFocus();
        exec();
        // The result of exec is ignored. After the close box, this returns the earlier choice, or
        // 0 on the first question.
        return m_choice;
    }
    const auto [answer, notice] = *queued;
    // The check box is set before the slot runs, because the slots read it. It stays ticked for
    // later showings.
    m_ui->checkBoxNotice->setChecked(notice);
    switch (answer) {
    case Answer::OverWrite: buttonOverWriteClick(); break;
    case Answer::Ignore: buttonIgnoreClick(); break;
    case Answer::AutoName: buttonAutoNameClick(); break;
    // reject closes without setting m_choice, so the previous code is returned.
    case Answer::CloseBox: reject(); break;
    }
    return m_choice;
}

void TfrmOverWrite::QueueAnswer(Answer answer, bool notice) { Answers().Queue({answer, notice}); }

} // namespace sources
