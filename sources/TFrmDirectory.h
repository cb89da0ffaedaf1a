#pragma once
// The choose-folder dialog for the output folder (FrmDirectory). Made once; the tree keeps
// its expansion and selection between showings.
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

class FolderTreeModel;

class TFrmDirectory : public QDialog
{
    Q_OBJECT
public:
    // The tree's top node is `rootFolder` shown as `rootCaption`: the home folder stands for
    // the desktop of the system this program came from.
    explicit TFrmDirectory(QWidget* parent = nullptr, const QString& rootFolder = QString(),
                           const QString& rootCaption = QStringLiteral("Desktop"));
    ~TFrmDirectory() override;

    // The folder chosen by the last OK; empty after Cancel.
    QString ChosenFolder() const { return m_chosenFolder; }
    QString SelectedFolder() const;
    bool SelectFolder(const QString& folder);

    // ActionSetDirectory: shows the dialog modally and, when it ends with OK, puts
    // ChosenFolder into `field`. Cancel leaves the field as it was. Returns true on OK.
    bool ChooseInto(QLineEdit* field);

    // Tests: the next ChooseInto does not show the dialog but selects `folder` and presses
    // OK, or presses Cancel when `folder` is empty.
    static void QueueAnswer(const QString& folder);

public slots:
    // Esc and the close box: the same as Cancel.
    void reject() override;
    // ChosenFolder := the selected folder's path, then close with OK. With no folder selected
    // it does nothing, so the dialog stays open.
    void ButtonOKClick();
    // ChosenFolder := empty, then close with Cancel (Esc and the close box do the same).
    void ButtonCancelClick();

private:
    std::unique_ptr<Ui::FrmDirectory> m_ui;
    FolderTreeModel* m_tree;
    QString m_chosenFolder;
};

} // namespace sources
