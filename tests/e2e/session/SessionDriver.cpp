// Corvane as the program starts it, on a program folder given on the command line, telling on
// standard output what its list holds whenever that changes: the process the session test
// kills and starts again.
//   corvane_session_driver PROGRAM_DIR yes|no [--convert] [FILE...]
// yes|no answers the question about a cut-short run, should it come; --convert starts a run
// over the list once the files are in.
// Each line: "list <running 0|1> <hex path>:<state> ..." (the state as engine::RowState numbers it),
// or "said <hex text>" for a message the window showed.
#include "app/StartUp.h"
#include "app/TApplication.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "engine/EncoderCommand.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "sources/SourceList.h"

#include <QTimer>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvane_session_driver PROGRAM_DIR yes|no [--convert] [FILE...]\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    engine::AnnounceEncoderParent();
    TApplication app(argc, argv);
    platform::QueueAnswer(std::string(argv[2]) == "yes" ? QMessageBox::Yes : QMessageBox::No);
    platform::SetErrorHook([](const QString& message) {
        std::printf("said %s\n", message.toUtf8().toHex().constData());
        std::fflush(stdout);
    });
    int first = 3;
    const bool convert = argc > 3 && std::string(argv[3]) == "--convert";
    if (convert) ++first;
    StartUp(argv[1]);
    frmMain->AddStartupArguments(std::vector<std::string>(argv + first, argv + argc));
    if (convert) QTimer::singleShot(0, [] { frmMain->ui()->ActionConvertNow->trigger(); });

    QTimer tell;
    std::string told;
    QObject::connect(&tell, &QTimer::timeout, [&told] {
        if (!frmMain || !frmMain->FirstPaintDone) return;
        std::string line = std::string("list ") + (frmMain->Converting() ? "1" : "0");
        for (int row = 0; row < frmMain->Sources->RowCount(); ++row)
            line += " " + QByteArray::fromStdString(frmMain->Sources->PathBytesAt(row)).toHex().toStdString() + ":"
                    + std::to_string(frmMain->Sources->RowStateCodeAt(row));
        if (line == told) return;
        told = line;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    tell.start(50);
    const int rc = app.exec();
    ShutDown();
    return rc;
}
