// Corvane's start-up and shutdown as the program has them, on a program folder given on the
// command line, converting one file as soon as the window shows: the process that the
// shutdown test ends with a signal in the middle of a run.
//   corvane_signal_driver PROGRAM_DIR SOURCE
// The output folder and the format come from PROGRAM_DIR/config.ini.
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

#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_signal_driver PROGRAM_DIR SOURCE\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    engine::AnnounceEncoderParent();
    TApplication app(argc, argv);
    TerminationSignals signalWatch(CloseOnTerminationSignal);
    StartUp(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(0, [source] {
        frmMain->AddSourceFile(source);
        frmMain->ui()->ActionConvertNow->trigger();
    });
    const int rc = app.exec();
    ShutDown();
    return rc;
}
