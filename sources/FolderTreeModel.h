#pragma once
// The folder tree of the two folder dialogs: folders only, under one top node (a given folder
// shown under a given caption), sorted by name, with the full path as tool tip. It stands in
// for the shell folder tree of the desktop.
#include <QSortFilterProxyModel>
#include <QString>

class QFileSystemModel;
class QTreeView;

namespace sources {

class FolderTreeModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // `rootFolder` is an absolute path; "/" gives the whole file system under one node.
    FolderTreeModel(const QString& rootFolder, const QString& rootCaption,
                    QObject* parent = nullptr);

    // Puts the model into `view` (one column, no header) with the top node expanded.
    void Attach(QTreeView* view);
    // The absolute path of the view's selected folder; empty when nothing is selected.
    QString SelectedFolder(const QTreeView* view) const;
    // Selects `folder` in the view, opening its parents; false when it is not in the tree.
    bool SelectFolder(QTreeView* view, const QString& folder);

    QString RootFolder() const { return m_root; }
    QModelIndex RootIndex() const;

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel* m_files;
    QString m_root;
    QString m_caption;
};

} // namespace sources
