#pragma once
// The folder batch add dialog (FrmBatchAdd): pick a folder, type one extension, choose
// whether subfolders count, and OK scans the folder. It is modeless and made once; its
// controls keep their values between showings.
//
// Main window: connect(frmBatchAdd, &TFrmBatchAdd::FileFound, &sources,
// &SourceList::AddSourceFile) once; ActionFileBatchAddExecute -> frmBatchAdd->ShowModeless().
#include <QDialog>
#include <memory>

namespace Ui {
class FrmBatchAdd;
}

namespace sources {

class FolderTreeModel;

class TFrmBatchAdd : public QDialog
{
    Q_OBJECT
public:
    // The tree shows the whole file system from `rootFolder` down, with the home folder (or
    // `startFolder` when given) selected at first.
    explicit TFrmBatchAdd(QWidget* parent = nullptr, const QString& rootFolder = QStringLiteral("/"),
                          const QString& startFolder = QString());
    ~TFrmBatchAdd() override;

    // Shows the dialog without blocking the main window.
    void ShowModeless();
    // The folder selected in the tree; empty when none.
    QString SelectedFolder() const;
    bool SelectFolder(const QString& folder);
    // True while an OK press is scanning.
    bool Scanning() const { return m_scanning > 0; }

signals:
    // One found entry, as the file system names it (exact bytes), for AddSourceFile to take
    // or turn away.
    void FileFound(const QByteArray& path);

public slots:
    // Esc and the close box: the same as Cancel.
    void reject() override;
    // Hides the dialog, then scans the selected folder with the typed extension (trimmed; an
    // empty field means "*") and the subfolder flag. With no folder selected it does nothing.
    void buttonOKClick();
    void buttonCancelClick();
    // Ends a running scan after the current entry (the main window calls it when closing).
    void StopScan() { m_stopRequested = true; }

private:
    std::unique_ptr<Ui::FrmBatchAdd> m_ui;
    FolderTreeModel* m_tree;
    int m_scanning = 0;   // scans run nested when OK is pressed again during one
    bool m_stopRequested = false;
};

} // namespace sources
