// Shows a window with every kind of widget Corvane uses, in one skin, and saves a picture of
// it (with an open menu, an open drop-down list and a message box beside it) so a person can
// judge the skin. Usage: skin-gallery <file.ssk> <out.png>
#include "app/skin/TsuiSkinEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Fills the main window with one example of each widget state the skin has to draw: a selected
// tree row, a default button and a disabled button, enabled and disabled drop-downs, editable,
// read-only and disabled text fields, a ticked check box, a disabled label, two progress bars, a
// read-only log and a menu bar. Each widget is parented to `central` or to a group box, and
// `setCentralWidget` hands `central` to `w`, so the whole set is destroyed with the window.
QWidget* BuildWindowContents(QMainWindow& w)
{
    auto* central = new QWidget(&w);
    auto* outer = new QVBoxLayout(central);

    auto* files = new QGroupBox(QStringLiteral("Source files"), central);
    auto* fl = new QVBoxLayout(files);
    auto* tree = new QTreeView(files);
    // Starts with no rows and three columns, and is parented to the tree so it is destroyed with
    // it.
    auto* rows = new QStandardItemModel(0, 3, tree);
    rows->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Start"), QStringLiteral("Duration")});
    tree->setModel(rows);
    tree->setRootIsDecorated(false);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each of the nine names becomes one row of three cells: the full path, a start time and a
    // duration.
    const char* names[] = {"holiday.mp4",  "concert.mkv", "lecture.avi", "song.wav",    "clip.mov",
                           "interview.rm", "trailer.mpg", "podcast.mp3", "birthday.3gp"};
    for (const char* n : names)
        rows->appendRow({new QStandardItem(QString("/home/user/Videos/") + n), new QStandardItem("00:00:00"),
                         new QStandardItem("00:01:30")});
    // Selecting row 1 (concert.mkv) makes the picture show the skin's selection colours.
    tree->setCurrentIndex(rows->index(1, 0));
    // Widens the first column to 260 px so that most of each path is visible and not cut short.
    tree->header()->resizeSection(0, 260);
    tree->setMinimumHeight(150);
    fl->addWidget(tree);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Add..."), files));
    // Marking one button as the default and disabling the next puts both of those button looks
    // into the same row.
    auto* def = new QPushButton(QStringLiteral("Convert"), files);
    def->setDefault(true);
    buttons->addWidget(def);
    auto* disabled = new QPushButton(QStringLiteral("Stop"), files);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch();
    fl->addLayout(buttons);
    outer->addWidget(files);

    auto* settings = new QGroupBox(QStringLiteral("Output settings"), central);
    auto* g = new QGridLayout(settings);
    g->addWidget(new QLabel(QStringLiteral("Format:"), settings), 0, 0);
    auto* format = new QComboBox(settings);
    format->addItems({"MP4 for portable players", "3GP for phones", "AVI (XviD)", "MP3 audio"});
    g->addWidget(format, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Video bitrate:"), settings), 1, 0);
    auto* bitrate = new QComboBox(settings);
    bitrate->addItems({"768 kbps", "1024 kbps"});
    g->addWidget(bitrate, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Audio:"), settings), 2, 0);
    // A disabled drop-down sits beside the enabled ones so that both looks can be compared.
    auto* off = new QComboBox(settings);
    off->addItem("128 kbps");
    off->setEnabled(false);
    g->addWidget(off, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Output folder:"), settings), 3, 0);
    auto* folder = new QLineEdit(QStringLiteral("/home/user/Converted"), settings);
    // Three text fields show three states: read-only here, editable next, and disabled last.
    folder->setReadOnly(true);
    g->addWidget(folder, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Start time:"), settings), 4, 0);
    auto* start = new QLineEdit(QStringLiteral("00:00:10"), settings);
    g->addWidget(start, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("Duration:"), settings), 5, 0);
    auto* dur = new QLineEdit(QStringLiteral("00:02:00"), settings);
    dur->setEnabled(false);
    g->addWidget(dur, 5, 1);
    auto* check = new QCheckBox(QStringLiteral("Don't show this again"), settings);
    check->setChecked(true);
    // The check box and the disabled label each span both grid columns.
    g->addWidget(check, 6, 0, 1, 2);
    auto* disabledLabel = new QLabel(QStringLiteral("(disabled label)"), settings);
    disabledLabel->setEnabled(false);
    g->addWidget(disabledLabel, 7, 0, 1, 2);
    outer->addWidget(settings);

    auto* bar = new QProgressBar(central);
    // Two bars at different values (60 and 25 in the default range of 0 to 100) show the filled
    // and empty parts at two widths.
    bar->setValue(60);
    outer->addWidget(bar);
    auto* bar2 = new QProgressBar(central);
    bar2->setValue(25);
    outer->addWidget(bar2);
    auto* status = new QLabel(QStringLiteral("Converting concert.mkv: 00:01:12 of 00:02:00"), central);
    outer->addWidget(status);
    auto* log = new QPlainTextEdit(central);
    log->setPlainText("frame=  420 fps= 96 q=4.0 size=  2048kB time=00:00:14.00\nlog text, read-only");
    log->setReadOnly(true);
    log->setMaximumHeight(60);
    outer->addWidget(log);

    auto* file = w.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Add files..."));
    file->addAction(QStringLiteral("Add folder..."));
    file->addSeparator();
    // Disabling Exit gives the open File menu a greyed entry to draw.
    file->addAction(QStringLiteral("Exit"))->setEnabled(false);
    auto* skins = w.menuBar()->addMenu(QStringLiteral("Skin"));
    // Adds 18 entries, Skin1 to Skin18, so the Skin menu is long.
    for (int i = 1; i <= 18; ++i) skins->addAction(QStringLiteral("Skin%1").arg(i));
    w.menuBar()->addMenu(QStringLiteral("&Help"));
    w.setCentralWidget(central);
    return central;
}

// Runs pending events first so that layout and painting are done before the widget is rendered
// into a pixmap.
QImage Grab(QWidget* w)
{
    QApplication::processEvents();
    return w->grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A wrong argument count exits with 2, a skin that fails to load exits with 1, and a failed
    // save also returns 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin-gallery <file.ssk> <out.png>\n");
        return 2;
    }
    // The engine is declared before every widget, so it is destroyed after all of them.
    // `SetSkinFile` reports a bad skin by throwing, and its message is printed.
    skin::TsuiSkinEngine engine;
    try {
        engine.SetSkinFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Corvane"));
    BuildWindowContents(w);
    // Sets the main window to a fixed 520 by 640 so that pictures of different skins can be
    // compared.
    w.resize(520, 640);
    w.show();
    const QImage main = Grab(&w);

    // The menu, drop-down list and message box are separate windows; picture them too.
    QMenu* menu = w.menuBar()->actions().first()->menu();
    // Opens the File menu, which is the first action on the menu bar, at window point (10, 30).
    // The menu is then grabbed as a window of its own.
    menu->popup(w.mapToGlobal(QPoint(10, 30)));
    // Highlights the second entry ("Add folder...") so that the picture includes the hover look.
    menu->setActiveAction(menu->actions().at(1));
    const QImage menuShot = Grab(menu);
    menu->hide();

    // Shows the Format drop-down's four entries in a separate 220 by 90 list window, with row 1
    // selected.
    QListView list;
    QStringListModel model({"MP4 for portable players", "3GP for phones", "AVI (XviD)", "MP3 audio"});
    list.setModel(&model);
    list.setCurrentIndex(model.index(1));
    list.resize(220, 90);
    list.show();
    const QImage listShot = Grab(&list);

    QMessageBox box(QMessageBox::Question, QStringLiteral("Corvane"),
                    QStringLiteral("Output file exists. Overwrite it?"), QMessageBox::Yes | QMessageBox::No);
    // `show()` does not block the way `exec()` does, so `main` can grab the box and go on.
    box.show();
    const QImage boxShot = Grab(&box);

    // The sheet puts the main window at (8, 8) and the three small pictures in one column to its
    // right, with 8 px margins and 16 px between pictures. For example, a 520x640 main picture and
    // side pictures of 200x150, 220x90 and 300x120 give side = 300, a width of 520+300+24 = 844
    // and a height of max(640, 360+48) + 24 = 664.
    const int side = std::max({menuShot.width(), listShot.width(), boxShot.width()});
    QImage sheet(main.width() + side + 24,
                 std::max(main.height(), menuShot.height() + listShot.height() + boxShot.height() + 48) + 24,
                 QImage::Format_RGB32);
    // The mid-grey fill shows in the margins and gaps so the edges of each picture stand out.
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    p.drawImage(8, 8, main);
    int y = 8;
    for (const QImage* img : {&menuShot, &listShot, &boxShot}) {
        // Each picture starts 16 px below the bottom of the one before it, and `y` begins at the
        // top margin of 8.
        p.drawImage(main.width() + 16, y, *img);
        y += img->height() + 16;
    }
    // Painting must end before the image is saved.
    p.end();
    // `QImage::save` picks the file format from the name's suffix. The exit code is 0 only if the
    // file was written.
    return sheet.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
