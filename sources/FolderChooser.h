#pragma once
// The folder picker both folder dialogs are built from: a path field, the starting places
// (home, the root, mounted volumes), a tree of the whole file system that follows changes on
// disk, a check box for dot folders and a button that makes a new folder.
//
// Its texts are properties so the language file can set them (section of the owning dialog).
#include <QString>
#include <QWidget>

class QCheckBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

namespace sources {

class FolderChooser : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString placeHome MEMBER m_placeHome NOTIFY TextsChanged)
    Q_PROPERTY(QString placeRoot MEMBER m_placeRoot NOTIFY TextsChanged)
    // "%s" stands for the typed path.
    Q_PROPERTY(QString msgFolderNotFound MEMBER m_msgFolderNotFound)
    Q_PROPERTY(QString msgNewFolderName MEMBER m_msgNewFolderName)
    // The first "%s" stands for the folder, the second for the system's reason.
    Q_PROPERTY(QString msgNewFolderFailed MEMBER m_msgNewFolderFailed)
public:
    explicit FolderChooser(QWidget* parent = nullptr);

    // The absolute path of the tree's selected folder; empty when nothing is selected.
    QString SelectedFolder() const;
    // Selects `folder` in the tree, opening its parents (and showing dot folders when it is
    // one or lies in one); false when it is not an existing folder.
    bool SelectFolder(const QString& folder);

    // What OK takes: the typed path when the field was edited (after going there), else the
    // selected folder. Empty, with a message naming the path, when the typed folder does not
    // exist; empty with no message when nothing is selected.
    QString FolderForOk();
    // Enter in the path field: selects the typed folder or says that it does not exist.
    bool GoToTypedPath();
    // The new-folder button: asks for a name and makes the folder in the selected one.
    void NewFolder();
    // Makes `name` inside the selected folder and selects it; on failure says why.
    bool MakeFolder(const QString& name);

    bool ShowsHidden() const;
    void SetShowHidden(bool show);
    QStringList PlacePaths() const;

signals:
    void TextsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The dialogs live as long as the program: volumes mounted since the last showing appear.
    void showEvent(QShowEvent* event) override;

private:
    void FillPlaces();
    void Warn(const QString& text);

    QFileSystemModel* m_files;
    class DotFolderFilter* m_shown; // the tree's view of m_files
    QLineEdit* m_path;
    QListWidget* m_places;
    QTreeView* m_tree;
    QCheckBox* m_hidden;
    QPushButton* m_newFolder;
    bool m_pathEdited = false;

    QString m_placeHome = QStringLiteral("Home");
    QString m_placeRoot = QStringLiteral("File system");
    QString m_msgFolderNotFound =
        QStringLiteral("There is no folder \"%s\". Check the path, or choose a folder in the tree and press New "
                       "Folder to make one.");
    QString m_msgNewFolderName = QStringLiteral("Name of the new folder:");
    QString m_msgNewFolderFailed =
        QStringLiteral("Could not make the folder \"%s\": %s. Choose another name or a folder you may write to.");
};

} // namespace sources
