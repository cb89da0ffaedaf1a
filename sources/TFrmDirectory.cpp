#include "TFrmDirectory.h"

#include "FolderTreeModel.h"
#include "ui_FrmDirectory.h"

#include <QDir>
#include <QLineEdit>
#include <deque>

namespace sources {
namespace {
std::deque<QString>& Answers()
{
    static std::deque<QString> answers;
    return answers;
}
} // namespace

TFrmDirectory::TFrmDirectory(QWidget* parent, const QString& rootFolder, const QString& rootCaption)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FrmDirectory>())
    , m_tree(new FolderTreeModel(rootFolder.isEmpty() ? QDir::homePath() : rootFolder,
                                 rootCaption, this))
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_tree->Attach(m_ui->ShellTreeView1);
    m_tree->SelectFolder(m_ui->ShellTreeView1, m_tree->RootFolder());
    connect(m_ui->ButtonOK, &QPushButton::clicked, this, &TFrmDirectory::ButtonOKClick);
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, &TFrmDirectory::ButtonCancelClick);
}

TFrmDirectory::~TFrmDirectory() = default;

QString TFrmDirectory::SelectedFolder() const { return m_tree->SelectedFolder(m_ui->ShellTreeView1); }

bool TFrmDirectory::SelectFolder(const QString& folder)
{
    return m_tree->SelectFolder(m_ui->ShellTreeView1, folder);
}

void TFrmDirectory::ButtonOKClick()
{
    const QString folder = SelectedFolder();
    if (folder.isEmpty()) return;
    m_chosenFolder = folder;
    done(Accepted);
}

void TFrmDirectory::ButtonCancelClick()
{
    m_chosenFolder.clear();
    done(Rejected);
}

void TFrmDirectory::reject() { ButtonCancelClick(); }

bool TFrmDirectory::ChooseInto(QLineEdit* field)
{
    int result = Rejected;
    if (!Answers().empty()) {
        const QString folder = Answers().front();
        Answers().pop_front();
        setResult(Rejected);
        if (!folder.isEmpty() && SelectFolder(folder)) ButtonOKClick();
        else ButtonCancelClick();
        result = this->result();
    } else {
        result = exec();
    }
    if (result != Accepted) return false;
    field->setText(m_chosenFolder);
    return true;
}

void TFrmDirectory::QueueAnswer(const QString& folder) { Answers().push_back(folder); }

} // namespace sources
