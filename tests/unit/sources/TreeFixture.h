#pragma once
// Builds small folder trees for scan tests.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace sources_test {

// Creates an empty file (and its folders) at `relative` below `root`; returns its path.
inline QString Touch(const QString& root, const QString& relative)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

inline void MakeFolder(const QString& root, const QString& relative) { QDir().mkpath(root + u'/' + relative); }

// a.avi, b.mp4, c.txt at the top; Sub/d.avi; a hidden folder .hidden/e.avi; a read-only
// folder ro/f.avi; a folder named x.avi holding g.avi.
inline void MakeScanTree(const QString& root)
{
    Touch(root, "a.avi");
    Touch(root, "b.mp4");
    Touch(root, "c.txt");
    Touch(root, "Sub/d.avi");
    Touch(root, ".hidden/e.avi");
    Touch(root, "ro/f.avi");
    QFile::setPermissions(root + "/ro", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::ExeOther);
    Touch(root, "x.avi/g.avi");
}

// A temporary folder holding MakeScanTree's tree; makes "ro" writable again so it can go.
class ScanTree
{
public:
    ScanTree() { MakeScanTree(m_dir.path()); }
    ~ScanTree() { QFile::setPermissions(m_dir.path() + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    QString Path() const { return m_dir.path(); }
    bool IsValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

} // namespace sources_test
