#include "TFrmBatchAdd.h"

#include "FolderScan.h"
#include "FolderTreeModel.h"
#include "platform/CodePage.h"
#include "ui_FrmBatchAdd.h"

#include <QDir>

namespace sources {

TFrmBatchAdd::TFrmBatchAdd(QWidget* parent, const QString& rootFolder, const QString& startFolder)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FrmBatchAdd>())
    , m_tree(new FolderTreeModel(rootFolder, QString(), this))
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    m_tree->Attach(m_ui->ShellTreeView);
    m_tree->SelectFolder(m_ui->ShellTreeView,
                         startFolder.isEmpty() ? QDir::homePath() : startFolder);
    connect(m_ui->buttonOK, &QPushButton::clicked, this, &TFrmBatchAdd::buttonOKClick);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &TFrmBatchAdd::buttonCancelClick);
}

TFrmBatchAdd::~TFrmBatchAdd() = default;

void TFrmBatchAdd::ShowModeless()
{
    show();
    raise();
    activateWindow();
}

QString TFrmBatchAdd::SelectedFolder() const { return m_tree->SelectedFolder(m_ui->ShellTreeView); }

bool TFrmBatchAdd::SelectFolder(const QString& folder)
{
    return m_tree->SelectFolder(m_ui->ShellTreeView, folder);
}

void TFrmBatchAdd::buttonOKClick()
{
    const QString folder = SelectedFolder();
    if (folder.isEmpty()) return;
    hide();
    const std::string ext = platform::ToSystemBytes(m_ui->editExt->text().trimmed());
    const bool subfolders = m_ui->checkBoxIsSubDirectorie->isChecked();
    ++m_scanning;
    m_stopRequested = false;
    ScanFolder(platform::PathBytesOf(folder), subfolders, ext, [this](const std::string& path) {
        emit FileFound(QByteArray::fromStdString(path));
        return !m_stopRequested;
    });
    --m_scanning;
}

void TFrmBatchAdd::buttonCancelClick() { hide(); }

void TFrmBatchAdd::reject() { buttonCancelClick(); }

} // namespace sources
