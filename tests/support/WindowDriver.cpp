// Corvane as the program starts it, on a program folder given on the command line, telling on
// standard output what its list holds and where its window stands whenever that changes: the
// process the window tests start, on whatever display the environment names (X11, Wayland),
// kill and start again.
//   corvane_window_driver PROGRAM_DIR yes|no [--convert] [FILE...]
// yes|no answers the question about a cut-short run, should it come; --convert starts a run
// over the list once the files are in. A line "close" on standard input closes the window as
// its close box does.
// Each line: "list <running 0|1> <hex path>:<state> ..." (the state as engine::RowState numbers it),
// "said <hex text>" for a message the window showed, or, once the window is painted,
// "window <platform> frame <x,y,w,h> convert <x,y,w,h> <whole 0|1> area <x,y,w,h> id <X window>"
// in the window's own pixels: the frame with its title bar, the Convert button on the screen
// (whole when no part of it is clipped), the screen's available area.
#include "app/StartUp.h"
#include "app/TApplication.h"
#include "app/TfrmMain.h"
#include "app/ui_TfrmMain.h"

#include "engine/EncoderCommand.h"
#include "platform/Desktop.h"
#include "platform/Errors.h"
#include "sources/SourceList.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + ","
           + std::to_string(r.height());
}

std::string ListLine()
{
    std::string line = std::string("list ") + (frmMain->Converting() ? "1" : "0");
    for (int row = 0; row < frmMain->Sources->RowCount(); ++row)
        line += " " + QByteArray::fromStdString(frmMain->Sources->PathBytesAt(row)).toHex().toStdString() + ":"
                + std::to_string(frmMain->Sources->RowStateCodeAt(row));
    return line;
}

std::string WindowLine()
{
    const QPushButton* convert = frmMain->ui()->buttonConvert;
    const QRect button(convert->mapToGlobal(QPoint(0, 0)), convert->size());
    const bool whole = convert->isVisible() && convert->visibleRegion() == QRegion(convert->rect());
    const QScreen* screen = frmMain->screen();
    return "window " + QGuiApplication::platformName().toStdString() + " frame " + Rect(frmMain->frameGeometry())
           + " convert " + Rect(button) + " " + (whole ? "1" : "0") + " area "
           + Rect(screen ? screen->availableGeometry() : QRect()) + " id "
           + std::to_string(static_cast<unsigned long long>(frmMain->winId()));
}

// Prints `line` when it differs from what was printed last under `told`.
void Tell(std::string& told, const std::string& line)
{
    if (line == told) return;
    told = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvane_window_driver PROGRAM_DIR yes|no [--convert] [FILE...]\n");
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

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&commands] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            commands.setEnabled(false); // the test let go of the pipe
            return;
        }
        if (std::string(line, static_cast<size_t>(n)).rfind("close", 0) == 0 && frmMain) frmMain->close();
    });

    QTimer tell;
    std::string toldList, toldWindow;
    QObject::connect(&tell, &QTimer::timeout, [&] {
        if (!frmMain || !frmMain->FirstPaintDone) return;
        Tell(toldList, ListLine());
        Tell(toldWindow, WindowLine());
    });
    tell.start(50);
    const int rc = app.exec();
    ShutDown();
    return rc;
}
