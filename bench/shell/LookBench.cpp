// The list's look at many files: N names of one clip (hard links, so every name is a file of
// its own to the cache) added to a shown list, then the time until the last length and the last
// picture are in, and the longest the window's event loop went without turning meanwhile (a
// stall the user would feel). Run twice: with an empty picture cache, then with the cache the
// first pass filled.
//
//   bench_list_looks CLIP [N]    (N: 1000)
#include "app/SourceLooker.h"
#include "sources/SourceList.h"
#include "sources/SourceRows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <unistd.h>

namespace {

struct Pass
{
    double addSeconds = 0, lengthsSeconds = 0, picturesSeconds = 0, longestStallMs = 0;
};

Pass Run(const QStringList& names, const QString& cache)
{
    QTreeView view;
    view.resize(640, 400);
    view.show();
    sources::SourceList list(&view);
    view.setIconSize(QSize(SourceLooker::kPictureWidth, SourceLooker::kPictureHeight));
    SourceLooker looker(list.Rows(), CORVANE_BIN_DIR, cache);
    Pass pass;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        pass.longestStallMs = std::max<double>(pass.longestStallMs, now - lastTick);
        lastTick = now;
    });
    int lengths = 0;
    QObject::connect(list.Rows(), &QAbstractItemModel::dataChanged, [&](const QModelIndex&, const QModelIndex& to) {
        if (to.column() == sources::SourceRows::SizeColumn && ++lengths == names.size())
            pass.lengthsSeconds = clock.elapsed() / 1000.0;
    });
    // The files come as from a drop, in one go; the event loop turns between the adds only as
    // the list lets it.
    for (const QString& name : names) list.AddSourceFile(name);
    pass.addSeconds = clock.elapsed() / 1000.0;
    lastTick = clock.elapsed();
    tick.start(5);
    while (looker.Pending() > 0 || lengths < names.size()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    pass.picturesSeconds = clock.elapsed() / 1000.0;
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_list_looks CLIP [N]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString clip = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir folder;
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const QString name = folder.filePath(QStringLiteral("clip%1.").arg(i, 4, 10, QLatin1Char('0')) + QFileInfo(clip).suffix());
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(name).constData()) != 0) {
            std::fprintf(stderr, "cannot link %s: the clip and the temporary folder must be on one file system\n",
                         QFile::encodeName(name).constData());
            return 1;
        }
        names.push_back(name);
    }
    const QString cache = folder.filePath(QStringLiteral("cache"));
    std::printf("%d files of %s\n", n, QFile::encodeName(clip).constData());
    std::printf("%-12s %8s %10s %11s %14s\n", "cache", "added s", "lengths s", "pictures s", "longest stall");
    for (const char* which : {"empty", "filled"}) {
        const Pass p = Run(names, cache);
        std::printf("%-12s %8.2f %10.1f %11.1f %11.0f ms\n", which, p.addSeconds, p.lengthsSeconds, p.picturesSeconds,
                    p.longestStallMs);
        std::fflush(stdout);
    }
    return 0;
}
