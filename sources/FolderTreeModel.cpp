#include "FolderTreeModel.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

namespace sources {
namespace {
QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// True when `path` is `folder` or lies below it.
bool IsUnder(const QString& path, const QString& folder)
{
    if (path == folder) return true;
    if (folder == QLatin1String("/")) return path.startsWith(u'/');
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == u'/';
}
} // namespace

FolderTreeModel::FolderTreeModel(const QString& rootFolder, const QString& rootCaption,
                                 QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_files(new QFileSystemModel(this))
    , m_root(Clean(rootFolder))
    , m_caption(rootCaption)
{
    m_files->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The tree is read when opened; it does not follow later changes on disk.
    m_files->setOption(QFileSystemModel::DontWatchForChanges, true);
    m_files->setReadOnly(true);
    m_files->setRootPath(QStringLiteral("/"));
    setSourceModel(m_files);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
    sort(0);
}

bool FolderTreeModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QString path = m_files->filePath(m_files->index(sourceRow, 0, sourceParent));
    // The way down to the top node, the top node and everything below it.
    return IsUnder(path, m_root) || IsUnder(m_root, path);
}

bool FolderTreeModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const
{
    return sourceColumn == 0;
}

QModelIndex FolderTreeModel::RootIndex() const
{
    return mapFromSource(m_files->index(m_root));
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ToolTipRole) return m_files->filePath(mapToSource(index));
    if (role == Qt::DisplayRole && !m_caption.isEmpty()
        && m_files->filePath(mapToSource(index)) == m_root) {
        return m_caption;
    }
    return QSortFilterProxyModel::data(index, role);
}

void FolderTreeModel::Attach(QTreeView* view)
{
    view->setModel(this);
    view->setHeaderHidden(true);
    // The view shows the top node itself, so its root is the top node's parent.
    view->setRootIndex(RootIndex().parent());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(false);
    view->expand(RootIndex());
}

QString FolderTreeModel::SelectedFolder(const QTreeView* view) const
{
    const QModelIndexList selected = view->selectionModel()
        ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) return {};
    return m_files->filePath(mapToSource(selected.first()));
}

bool FolderTreeModel::SelectFolder(QTreeView* view, const QString& folder)
{
    const QString path = Clean(folder);
    if (!IsUnder(path, m_root)) return false;
    // index(path) reads the folders on the way, so the node exists even before the view
    // has opened its parents.
    const QModelIndex index = mapFromSource(m_files->index(path));
    if (!index.isValid()) return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) view->expand(up);
    view->setCurrentIndex(index);
    view->scrollTo(index);
    return true;
}

} // namespace sources
