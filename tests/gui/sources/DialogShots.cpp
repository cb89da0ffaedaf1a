// Shows the folder batch add, the output folder and the file-exists dialogs and saves a
// picture of each into the given folder, for a person to check that no text is clipped.
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>

namespace {
bool Shoot(QWidget& w, const QString& file)
{
    w.show();
    // Let the folder trees read their folders and the window manager map the window.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool ok = w.grab().save(file);
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(file), w.width(), w.height());
    w.hide();
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    sources::TFrmBatchAdd batch;
    sources::TFrmDirectory directory;
    sources::TfrmOverWrite overwrite;
    bool ok = Shoot(batch, out + "/FrmBatchAdd.png");
    ok = Shoot(directory, out + "/FrmDirectory.png") && ok;
    ok = Shoot(overwrite, out + "/frmOverWrite.png") && ok;
    return ok ? 0 : 1;
}
