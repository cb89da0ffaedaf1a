/*
 * Runs the folder batch-add dialog. OK takes the folder from the chooser, hides the dialog and
 * walks the folder inside the click handler. Each found path goes out through FileFound with one
 * IntakeReport shared by the whole scan, and that report is then sent once through ScanEnded. The
 * folder is saved on each OK but read back only on the first showing.
 */
#include "TFrmBatchAdd.h"

#include "FolderScan.h"
#include "FolderChooser.h"
#include "OpenFileDialog.h"
#include "platform/CodePage.h"
#include "ui_FrmBatchAdd.h"

#include <QDir>

namespace sources {

TFrmBatchAdd::TFrmBatchAdd(QWidget* parent, std::string configFile)
    : QDialog(parent), m_ui(std::make_unique<Ui::FrmBatchAdd>()), m_configFile(std::move(configFile))
{
    m_ui->setupUi(this);
    m_chooser = m_ui->folderChooser;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    connect(m_ui->buttonOK, &QPushButton::clicked, this, &TFrmBatchAdd::buttonOKClick);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &TFrmBatchAdd::buttonCancelClick);
}

TFrmBatchAdd::~TFrmBatchAdd() = default;

void TFrmBatchAdd::ShowModeless()
{
    // Later showings keep where the user left the tree.
    if (!m_shownOnce) {
        m_shownOnce = true;
        const QString last = RememberedAddFolder(m_configFile);
        m_chooser->SelectFolder(last.isEmpty() ? QDir::homePath() : last);
    }
    show();
    raise();
    activateWindow();
}

QString TFrmBatchAdd::SelectedFolder() const { return m_chooser->SelectedFolder(); }

bool TFrmBatchAdd::SelectFolder(const QString& folder) { return m_chooser->SelectFolder(folder); }

void TFrmBatchAdd::buttonOKClick()
{
    const QString folder = m_chooser->FolderForOk();
    if (folder.isEmpty()) return;
    hide();
    RememberAddFolder(m_configFile, folder);
    // The extension becomes system bytes so that it matches file names given as bytes.
    const std::string ext = platform::ToSystemBytes(m_ui->editExt->text().trimmed());
    const bool subfolders = m_ui->checkBoxIsSubDirectorie->isChecked();
    // A counter is used instead of a flag because a handler may let OK run again. The outer scan
    // keeps its count until it returns.
    ++m_scanning;
    m_stopRequested = false;
    IntakeReport report;
    ScanFolder(platform::PathBytesOf(folder), subfolders, ext, [this, &report](const std::string& path) {
        emit FileFound(QByteArray::fromStdString(path), &report);
        // Returning false after StopScan makes ScanFolder stop after the current entry.
        return !m_stopRequested;
    });
    --m_scanning;
    // After a stop, ScanEnded is not sent, so no message appears while the window closes.
    if (!m_stopRequested) emit ScanEnded(report);
}

void TFrmBatchAdd::buttonCancelClick() { hide(); }

void TFrmBatchAdd::reject() { buttonCancelClick(); }

} // namespace sources
