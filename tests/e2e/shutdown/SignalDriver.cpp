// Corvane's start-up and shutdown as the program has them, on a program folder given on the
// command line, converting one file as soon as the window shows: the process that the
// shutdown test ends with a signal in the middle of a run, or at any other moment.
//   corvane_signal_driver PROGRAM_DIR [SOURCE]
// The output folder and the format come from PROGRAM_DIR/config.ini. Without SOURCE the window
// just waits. Each modal window that comes up is told on standard output as a line
// "modal: TEXT", so the test knows when a box is open.
#include "app/AppForms.h"
#include "app/StartUp.h"
#include "app/TApplication.h"
#include "app/CloseOnTerminationSignal.h"
#include "console/TerminationSignals.h"
#include "app/TfrmCommon.h"
#include "app/TfrmMain.h"
#include "app/TfrmSplash.h"
#include "app/ui_TfrmMain.h"

#include "engine/EncoderCommand.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: corvane_signal_driver PROGRAM_DIR [SOURCE]\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    engine::AnnounceEncoderParent();
    TApplication app(argc, argv);
    TerminationSignals signalWatch(CloseOnTerminationSignal);
    QTimer modalWatch;
    QPointer<QWidget> shown;
    QObject::connect(&modalWatch, &QTimer::timeout, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == shown) return;
        shown = modal;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        const QString text = box ? box->text() : modal->windowTitle();
        std::printf("modal: %s\n", text.simplified().toLocal8Bit().constData());
        std::fflush(stdout);
    });
    modalWatch.start(20);
    StartUp(argv[1]);
    if (argc == 3) {
        const QString source = QString::fromLocal8Bit(argv[2]);
        QTimer::singleShot(0, [source] {
            frmMain->AddSourceFile(source);
            frmMain->ui()->ActionConvertNow->trigger();
        });
    }
    const int rc = app.exec();
    ShutDown();
    return rc;
}
