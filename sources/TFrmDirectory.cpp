/*
 * Shows a folder chooser in a dialog and hands back the folder picked with OK. OK asks the chooser
 * for its folder and closes only when that folder is not empty. Cancel, Esc and the close box all
 * clear the kept folder. ChooseInto starts the tree at the field's folder and writes the field
 * only when the dialog ends accepted. The dialog either runs modally or, when a test answer is
 * queued, presses OK or Cancel itself without showing.
 */
#include "TFrmDirectory.h"

#include "FolderChooser.h"
#include "ui_FrmDirectory.h"

#include "platform/TestSeams.h"

#include <QLineEdit>

namespace sources {
namespace {
platform::TestAnswers<QString>& Answers()
{
    // Made on the first call, this one queue serves every dialog. The lambda renders a queued
    // folder as text: an empty one as "Cancel", and "/tmp" as "\"/tmp\"".
    static platform::TestAnswers<QString> answers("sources::TFrmDirectory::QueueAnswer", [](const QString& folder) {
        return folder.isEmpty() ? std::string("Cancel") : ("\"" + folder + "\"").toStdString();
    });
    return answers;
}
} // namespace

TFrmDirectory::TFrmDirectory(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::FrmDirectory>())
{
    m_ui->setupUi(this);
    m_chooser = m_ui->folderChooser;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->ButtonOK, &QPushButton::clicked, this, &TFrmDirectory::ButtonOKClick);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &TFrmDirectory::ButtonCancelClick);
}

TFrmDirectory::~TFrmDirectory() = default;

QString TFrmDirectory::SelectedFolder() const { return m_chooser->SelectedFolder(); }

bool TFrmDirectory::SelectFolder(const QString& folder) { return m_chooser->SelectFolder(folder); }

void TFrmDirectory::ButtonOKClick()
{
    const QString folder = m_chooser->FolderForOk();
    // An empty folder keeps the dialog open, and m_chosenFolder keeps its old value.
    if (folder.isEmpty()) return;
    m_chosenFolder = folder;
    done(Accepted);
}

void TFrmDirectory::ButtonCancelClick()
{
    m_chosenFolder.clear();
    done(Rejected);
}

// Routing through ButtonCancelClick clears m_chosenFolder for Esc and the close box as well.
void TFrmDirectory::reject() { ButtonCancelClick(); }

bool TFrmDirectory::ChooseInto(QLineEdit* field)
{
    int result = Rejected;
    // The output folder is usually the place to start; a folder that is gone leaves the
    // tree where it was.
    SelectFolder(field->text());
    if (const auto answer = Answers().Take()) {
        const QString folder = *answer;
        // ButtonOKClick can return without calling done(). Resetting first keeps result() from
        // carrying the previous showing's Accepted into this one.
        setResult(Rejected);
        // A folder the chooser cannot select is answered as Cancel.
        if (!folder.isEmpty() && SelectFolder(folder))
            ButtonOKClick();
        else
            ButtonCancelClick();
        result = this->result();
    } else {
        result = exec();
    }
    // Only an accepted dialog touches the field, so after Cancel it keeps its text.
    if (result != Accepted) return false;
    field->setText(m_chosenFolder);
    return true;
}

void TFrmDirectory::QueueAnswer(const QString& folder) { Answers().Queue(folder); }

} // namespace sources
