#pragma once
// The folder batch add dialog (FrmBatchAdd): pick a folder, type one extension, choose
// whether subfolders count, and OK scans the folder. It is modeless and made once; its
// controls keep their values between showings.
//
// Main window, once: connect(frmBatchAdd, &TFrmBatchAdd::FileFound, &sources,
// &SourceList::AddSourceBytes) and connect(frmBatchAdd, &TFrmBatchAdd::ScanEnded, &sources,
// &SourceList::TellRefusals); ActionFileBatchAddExecute -> frmBatchAdd->ShowModeless().
#include "IntakeReport.h"

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class FrmBatchAdd;
}

namespace sources {

class FolderChooser;

class TFrmBatchAdd : public QDialog
{
    Q_OBJECT
public:
    // `configFile` keeps the folder files were last added from (RememberedAddFolder), the
    // folder scanned and the Add dialog's alike; empty: this session's only.
    explicit TFrmBatchAdd(QWidget* parent = nullptr, std::string configFile = {});
    ~TFrmBatchAdd() override;

    // Shows the dialog without blocking the main window. The first time, the folder files were
    // last added from is selected, or the home folder when that is gone.
    void ShowModeless();
    // The folder selected in the tree; empty when none.
    QString SelectedFolder() const;
    bool SelectFolder(const QString& folder);
    // True while an OK press is scanning.
    bool Scanning() const { return m_scanning > 0; }

signals:
    // One found file, as the file system names it (exact bytes), for AddSourceFile to take or
    // turn away; `report` is the scan's own, so that what the scan turned away is told once.
    void FileFound(const QByteArray& path, sources::IntakeReport* report);
    // The scan has gone through the folder; `report` holds what it turned away. Not emitted
    // after StopScan: the window is closing, and a message then would hold it open.
    void ScanEnded(const sources::IntakeReport& report);

public slots:
    // Esc and the close box: the same as Cancel.
    void reject() override;
    // Hides the dialog, then scans the chosen folder (the typed path when the path field was
    // edited, else the selected one) with the typed extension (trimmed; an empty field means
    // "*") and the subfolder flag. With no folder selected, or a typed folder that does not
    // exist (said in a message), it does nothing. The folder is remembered for the next start.
    void buttonOKClick();
    void buttonCancelClick();
    // Ends a running scan after the current entry (the main window calls it when closing).
    void StopScan() { m_stopRequested = true; }

private:
    std::unique_ptr<Ui::FrmBatchAdd> m_ui;
    FolderChooser* m_chooser;
    std::string m_configFile;
    bool m_shownOnce = false;
    int m_scanning = 0; // scans run nested when OK is pressed again during one
    bool m_stopRequested = false;
};

} // namespace sources
