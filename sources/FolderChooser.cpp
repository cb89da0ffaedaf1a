#include "FolderChooser.h"

#include "FolderPlaces.h"

#include <QAbstractFileIconProvider>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sources {

// Hides dot folders unless asked to show them. The file model itself always lists them: it
// keeps folders it has once handed out visible whatever its filter says later.
class DotFolderFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    bool ShowsHidden() const { return m_show; }
    void SetShowHidden(bool show)
    {
        m_show = show;
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return m_show || !sourceModel()->index(row, 0, parent).data().toString().startsWith(u'.');
    }

private:
    bool m_show = false;
};

namespace {
QString Clean(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// True when a part of `path` below the root starts with a dot.
bool InDotFolder(const QString& path)
{
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (part.startsWith(u'.')) return true;
    return false;
}

QString Fill(QString pattern, const QStringList& values)
{
    for (const QString& v : values) {
        const int at = pattern.indexOf(QLatin1String("%s"));
        if (at < 0) break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}
} // namespace

FolderChooser::FolderChooser(QWidget* parent)
    : QWidget(parent), m_files(new QFileSystemModel(this)), m_shown(new DotFolderFilter(this)),
      m_path(new QLineEdit(this)), m_places(new QListWidget(this)), m_tree(new QTreeView(this)),
      m_hidden(new QCheckBox(QStringLiteral("Show hidden folders"), this)),
      m_newFolder(new QPushButton(QStringLiteral("New Folder"), this))
{
    m_path->setObjectName(QStringLiteral("editPath"));
    m_places->setObjectName(QStringLiteral("listPlaces"));
    m_tree->setObjectName(QStringLiteral("treeFolders"));
    m_hidden->setObjectName(QStringLiteral("checkBoxShowHidden"));
    m_newFolder->setObjectName(QStringLiteral("buttonNewFolder"));
    m_newFolder->setAutoDefault(false);

    // The model watches the folders the tree has read, so folders made or removed while the
    // dialog is open appear and go.
    m_files->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_files->setReadOnly(true);
    m_files->setRootPath(QStringLiteral("/"));
    m_shown->setSourceModel(m_files);
    m_tree->setModel(m_shown);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_files->columnCount(); ++column) m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Not ResizeToContents: sizing the column to its contents asks the filter for the rows of a
    // folder while the file system model removes it (a folder deleted on disk while the dialog
    // is open), and the filter then reads a row that is already gone and the program crashes.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setMinimumSize(300, 300);
    m_places->setMaximumWidth(180);
    m_places->setMinimumWidth(120);

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_places);
    lists->addWidget(m_tree, 1);
    auto* below = new QHBoxLayout;
    below->addWidget(m_hidden);
    below->addStretch(1);
    below->addWidget(m_newFolder);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_path);
    layout->addLayout(lists, 1);
    layout->addLayout(below);

    FillPlaces();
    connect(this, &FolderChooser::TextsChanged, this, &FolderChooser::FillPlaces);
    connect(m_places, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QString path = item->data(Qt::UserRole).toString();
        if (SelectFolder(path)) m_tree->expand(m_shown->mapFromSource(m_files->index(path)));
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        m_path->setText(SelectedFolder());
        m_pathEdited = false;
    });
    connect(m_path, &QLineEdit::textEdited, this, [this] { m_pathEdited = true; });
    connect(m_hidden, &QCheckBox::toggled, this, &FolderChooser::SetShowHidden);
    connect(m_newFolder, &QPushButton::clicked, this, &FolderChooser::NewFolder);
    // Enter in the path field goes to the folder instead of pressing the dialog's OK.
    m_path->installEventFilter(this);

    SelectFolder(QDir::homePath());
}

void FolderChooser::FillPlaces()
{
    m_places->clear();
    for (const FolderPlace& place : FolderPlaces(m_placeHome, m_placeRoot)) {
        auto* item = new QListWidgetItem(m_files->iconProvider()->icon(QFileInfo(place.path)), place.caption, m_places);
        item->setData(Qt::UserRole, place.path);
        item->setToolTip(place.path);
    }
}

QStringList FolderChooser::PlacePaths() const
{
    QStringList paths;
    for (int i = 0; i < m_places->count(); ++i) paths << m_places->item(i)->data(Qt::UserRole).toString();
    return paths;
}

bool FolderChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_path && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GoToTypedPath();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FolderChooser::showEvent(QShowEvent* event)
{
    FillPlaces();
    QWidget::showEvent(event);
}

QString FolderChooser::SelectedFolder() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return {};
    return m_files->filePath(m_shown->mapToSource(selected.first()));
}

bool FolderChooser::SelectFolder(const QString& folder)
{
    if (folder.isEmpty()) return false;
    const QString path = Clean(folder);
    if (!QFileInfo(path).isDir()) return false;
    if (!ShowsHidden() && InDotFolder(path)) m_hidden->setChecked(true);
    // index(path) reads the folders on the way, so the node exists even before the tree has
    // opened its parents.
    const QModelIndex index = m_shown->mapFromSource(m_files->index(path));
    if (!index.isValid()) return false;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) m_tree->expand(up);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

bool FolderChooser::GoToTypedPath()
{
    QString typed = m_path->text().trimmed();
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) typed = QDir::homePath() + typed.mid(1);
    // A relative path is read from the selected folder, so a subfolder's name is enough.
    const QString base = SelectedFolder().isEmpty() ? QDir::homePath() : SelectedFolder();
    const QString path = typed.isEmpty() ? QString() : Clean(QDir(base).absoluteFilePath(typed));
    if (!SelectFolder(path)) {
        Warn(Fill(m_msgFolderNotFound, {typed}));
        m_path->setFocus();
        return false;
    }
    m_tree->expand(m_shown->mapFromSource(m_files->index(path)));
    return true;
}

QString FolderChooser::FolderForOk()
{
    if (m_pathEdited && m_path->text().trimmed() != SelectedFolder() && !GoToTypedPath()) return {};
    return SelectedFolder();
}

void FolderChooser::NewFolder()
{
    QString title = m_newFolder->text();
    title.remove(u'&');
    bool ok = false;
    const QString name = QInputDialog::getText(this, title, m_msgNewFolderName, QLineEdit::Normal, title, &ok);
    if (ok && !name.trimmed().isEmpty()) MakeFolder(name.trimmed());
}

bool FolderChooser::MakeFolder(const QString& name)
{
    const QString parent = SelectedFolder().isEmpty() ? QDir::homePath() : SelectedFolder();
    const QString path = QDir(parent).filePath(name);
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        Warn(Fill(m_msgNewFolderFailed, {path, QString::fromLocal8Bit(std::strerror(EINVAL))}));
        return false;
    }
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        Warn(Fill(m_msgNewFolderFailed, {path, QString::fromLocal8Bit(std::strerror(errno))}));
        return false;
    }
    SelectFolder(path);
    return true;
}

bool FolderChooser::ShowsHidden() const { return m_hidden->isChecked(); }

void FolderChooser::SetShowHidden(bool show)
{
    if (m_hidden->isChecked() != show) m_hidden->setChecked(show); // toggled comes back here
    if (m_shown->ShowsHidden() == show) return;
    const QString selected = SelectedFolder();
    m_shown->SetShowHidden(show);
    // Hiding dot folders may hide the selection: fall back to its nearest shown parent.
    if (!selected.isEmpty()) {
        QString path = selected;
        while (!show && InDotFolder(path) && path != QLatin1String("/")) path = QFileInfo(path).path();
        SelectFolder(path);
    }
}

void FolderChooser::Warn(const QString& text) { QMessageBox::warning(this, window()->windowTitle(), text); }

} // namespace sources
