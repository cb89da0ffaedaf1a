#pragma once
// The choose-folder dialog for the output folder (FrmDirectory). Made once; the tree keeps
// its expansion and selection between showings, and each showing starts at the folder the
// field names. Any folder can be chosen: the home folder, the root, mounted volumes, dot
// folders on request, or a typed path.
//
// Main window: ActionSetDirectoryExecute -> frmDirectory->ChooseInto(ui->editOutputFolder).
#include <QDialog>
#include <QString>
#include <memory>

class QLineEdit;

namespace Ui {
class FrmDirectory;
}

namespace sources {

class FolderChooser;

class TFrmDirectory : public QDialog
{
    Q_OBJECT
public:
    // The home folder is selected at first.
    explicit TFrmDirectory(QWidget* parent = nullptr);
    ~TFrmDirectory() override;

    // The folder chosen by the last OK; empty after Cancel.
    QString ChosenFolder() const { return m_chosenFolder; }
    QString SelectedFolder() const;
    bool SelectFolder(const QString& folder);

    // ActionSetDirectory: selects the folder `field` names when it exists, shows the dialog
    // modally and, when it ends with OK, puts ChosenFolder into `field`. Cancel leaves the field as it was. Returns true on OK.
    bool ChooseInto(QLineEdit* field);

    // Tests: the next ChooseInto does not show the dialog but selects `folder` and presses
    // OK, or presses Cancel when `folder` is empty.
    static void QueueAnswer(const QString& folder);

public slots:
    // Esc and the close box: the same as Cancel.
    void reject() override;
    // ChosenFolder := the typed path when the path field was edited, else the selected
    // folder, then close with OK. With no folder selected, or a typed folder that does not
    // exist (said in a message), the dialog stays open.
    void ButtonOKClick();
    // ChosenFolder := empty, then close with Cancel (Esc and the close box do the same).
    void ButtonCancelClick();

private:
    std::unique_ptr<Ui::FrmDirectory> m_ui;
    FolderChooser* m_chooser;
    QString m_chosenFolder;
};

} // namespace sources
