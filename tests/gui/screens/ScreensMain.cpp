// Starts Corvane as its entry does, on a private copy of a program folder, fills the main
// window as a user would see it during a run (three rows, the item editor open over the
// second, a progress value and a status line) and saves pictures of the main window, its
// menus and every dialog, so a person can check the forms for clipped or missing text.
//
//   corvane_screens --out DIR [--lang en|gb] [--skin N] [--bin PROGRAM_FOLDER]
//
// Run it under xvfb-run to get the real fonts; scripts/screenshots.sh does that for both
// languages and makes contact sheets. The program folder (default: the build's) is copied to
// a temporary folder first, so its config.ini is never written.
#include "ScreenGrabber.h"

#include "app/AppForms.h"
#include "app/QtTranslations.h"
#include "app/TApplication.h"
#include "app/TfrmCommon.h"
#include "app/TfrmAbout.h"
#include "app/TfrmHelpDialog.h"
#include "app/TfrmOpenAddress.h"
#include "app/RunView.h"
#include "app/TfrmMain.h"
#include "app/TfrmUnSupportFormat.h"
#include "app/ui_TfrmMain.h"
#include "app/ui_TfrmUnSupportFormat.h"

#include "engine/ConversionRun.h"
#include "engine/RunSummary.h"
#include "engine/ProgressParser.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/TempFolder.h"
#include "sources/IntakeReport.h"
#include "sources/OpenFileDialog.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"
#include "sources/TfrmOverWrite.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options
{
    QString out;
    std::string lang = "en";
    std::optional<int> skin;
    std::string bin = CORVANE_BIN_DIR;
};

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s --out DIR [--lang en|gb] [--skin N] [--bin PROGRAM_FOLDER]\n", program);
    return 2;
}

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return std::nullopt;
        if (!std::strcmp(a, "--out"))
            o.out = QString::fromLocal8Bit(v);
        else if (!std::strcmp(a, "--lang"))
            o.lang = v;
        else if (!std::strcmp(a, "--skin"))
            o.skin = std::atoi(v);
        else if (!std::strcmp(a, "--bin"))
            o.bin = v;
        else
            return std::nullopt;
        ++i;
    }
    if (o.out.isEmpty() || (o.lang != "en" && o.lang != "gb")) return std::nullopt;
    return o;
}

// The program folder without the settings and log a previous run may have left in it.
bool CopyProgramFolder(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        std::fprintf(stderr, "corvane_screens: no program folder at %s (build target corvane_resources)\n",
                     from.c_str());
        return false;
    }
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == "config.ini" || name == "logFile.txt") continue;
        fs::copy(entry.path(), fs::path(to) / name, fs::copy_options::recursive, ec);
        if (ec) {
            std::fprintf(stderr, "corvane_screens: cannot copy %s: %s\n", entry.path().c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Rows a user might have: a path far longer than its column, one in Chinese, plain ones.
const char* const kRows[] = {
    "/home/user/Videos/Family holidays 2023/Summer trip to the seaside with the grandparents/"
    "Day three - the lighthouse, the harbour and the long walk home at dusk.avi",
    "/home/user/视频/家庭聚会/春节联欢晚会（第一部分）.mp4",
    "/home/user/Music/concert.mp3",
    "/home/user/Videos/broken download.mkv",
    "/home/user/Videos/interview.mov",
    "/home/user/Videos/lecture 03.mp4",
    "/home/user/Music/radio show.mp3",
};

// What the encoder log holds after a run in which files failed.
const char* const kEncoderLog = "roza9d.exe -i \"/home/user/Videos/clip.rm\" -y \"/home/user/out/clip.mp4\"\r\n"
                                "/home/user/Videos/clip.rm: Invalid data found when processing input\r\n"
                                "roza9d.exe -i \"/home/user/视频/电影.mkv\" -y \"/home/user/out/电影.mp4\"\r\n"
                                "Decoder (codec none) not found for input stream #0:0\r\n";

// A language text with its "%s" filled in, as the program fills it.
QString Fill(const QString& pattern, const std::vector<std::string>& arguments)
{
    return platform::FromSystemBytes(engine::FormatTexts(platform::ToSystemBytes(pattern), arguments));
}

// The list takes only files that are there: the rows are made below `root`, a folder of the
// program's own, as empty files.
void FillMainWindow(TfrmMain& w, const std::string& root)
{
    for (const char* row : kRows) {
        const std::string path = root + row;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream made(path);
        w.Sources->AddSourceFile(path);
    }
    if (w.Sources->RowCount() != 7)
        std::fprintf(stderr, "corvane_screens: only %d of the 7 rows were taken\n", w.Sources->RowCount());
    // Each state a row can show after and during a run.
    const TLanguageTexts& t = w.Texts;
    w.Sources->SetRowState(0, t.msgStateConverted);
    w.Sources->SetRowState(1, Fill(t.msgStateConverting, {"42%"}));
    w.Sources->SetRowState(2, t.msgStateSkipped);
    w.Sources->SetRowState(3, t.msgStateFailed, "cannot read input: Invalid data found when processing input");
    w.Sources->SetRowState(4, Fill(t.msgStateStopped, {"00:01:04", "00:05:00"}));
    w.Sources->SetRowState(5, t.msgStateWaiting);
    w.Sources->SetRowState(6, t.msgStateShort,
                           "the output holds only 00:00:25.00 of the 10:00:00.00 that radio show.mp3 says it lasts");

    // The second row as the one being converted, with the encoder 42% through it.
    w.Sources->SelectRow(1);
    w.UpdateProgress("ffmpeg_release_duration=00:10:00.00=ffmpeg_release_duration "
                     "ffmpeg_release_time=252.00=ffmpeg_release_time");
}

// The item editor opened on the second row, as a double click on it does.
void OpenItemEditor(TfrmMain& w)
{
    w.Sources->SelectRow(1);
    w.ItemEditor->OpenOnSelectedRow();
}

// Opens `menu` from the menu bar as a click on its title would, and returns the menus shown.
QList<QMenu*> OpenMenu(TfrmMain& w, QMenu* menu, QMenu* submenu = nullptr)
{
    w.menuBar()->setActiveAction(menu->menuAction());
    ScreenGrabber::Settle(300);
    QList<QMenu*> shown{menu};
    if (submenu) {
        const QRect item = menu->actionGeometry(submenu->menuAction());
        menu->setActiveAction(submenu->menuAction());
        submenu->popup(menu->mapToGlobal(item.topRight()));
        ScreenGrabber::Settle(300);
        shown << submenu;
    }
    return shown;
}

void CloseMenus(const QList<QMenu*>& menus)
{
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) (*it)->close();
    ScreenGrabber::Settle(150);
}

// A real run, three files at once, caught while it goes on: a file converted, one failed, three
// converting, one left out, one waiting; the whole batch's bar and its time left. The media are
// made by the ffmpeg command in `folder`; the run is stopped once the pictures are taken.
void ShootParallelRun(ScreenGrabber& shots, const std::string& folder)
{
    TfrmMain& w = *frmMain;
    const auto make = [&](const std::string& name, int seconds) {
        const std::string path = folder + name;
        QProcess::execute("ffmpeg",
                          {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc=size=640x480:rate=25:duration=%1").arg(seconds), "-f", "lavfi", "-i",
                           QStringLiteral("sine=duration=%1").arg(seconds), "-shortest", QString::fromStdString(path)});
        return path;
    };
    std::vector<std::string> rows = {make("opening titles.avi", 2), folder + "damaged download.avi",
                                     make("holiday 1.avi", 60),     make("holiday 2.avi", 60),
                                     make("holiday 3.avi", 60),     make("bonus.avi", 60),
                                     make("credits.avi", 60)};
    WriteFile(rows[1], std::string(4096, 'x'));
    if (!std::filesystem::exists(rows[2])) {
        std::fprintf(stderr, "corvane_screens: the ffmpeg command made no media; no picture of a run\n");
        return;
    }
    w.Sources->Clear();
    for (const std::string& row : rows) w.AddSourceFile(platform::FromSystemBytes(row));
    std::filesystem::create_directories(folder + "out");
    w.ui()->editOutputFolder->setText(platform::FromSystemBytes(folder + "out"));
    w.N_ParallelJobsClick(3);

    bool shot = false;
    QElapsedTimer since;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        engine::ConversionRun& run = *w.Run();
        if (!run.Active() || shot) return;
        const auto& results = run.Results();
        const bool settled = results[0].Verdict.State == engine::RowState::Converted
                             && results[1].Verdict.State == engine::RowState::Failed
                             && run.ConvertingRows().size() == 3;
        if (!settled) return;
        if (!since.isValid()) {
            run.LeaveOut(5);
            since.start();
        }
        if (since.elapsed() < 3500) return; // the time left needs work done to go on
        shot = true;
        shots.SaveWidget("15-parallel-run", &w);
        QTreeView* list = w.ui()->listViewFiles;
        const QPoint at = list->visualRect(list->model()->index(3, 0)).center();
        w.ShowListMenu(at);
        ScreenGrabber::Settle(300);
        shots.SaveWithMenus("15b-parallel-row-menu", &w, {w.PopupMenuRunRow()});
        w.PopupMenuRunRow()->close();
        w.StopConversion();
    });
    watch.start(100);
    QTimer::singleShot(60000, &w, [&w] { w.StopConversion(); }); // never hang the driver
    platform::QueueAnswer(QMessageBox::No); // the summary is shot on its own below
    w.ActionConvertNowExecute();
    while (w.Converting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    watch.stop();
    // The summary the stopped run ended with: converted, failed, stopped, left out, not started;
    // and, as a run may end, a file that came out far shorter than its source claims.
    std::vector<engine::RowResult> ended = w.Run()->Results();
    engine::RowResult cut;
    cut.Source = folder + "radio show.mp3";
    cut.OutputPath = folder + "out/radio show.mp4";
    cut.Verdict.State = engine::RowState::Short;
    cut.Verdict.Reason = "the output holds only 00:00:25.00 of the 10:00:00.00 that " + cut.Source
                         + " says it lasts; the rest could not be read (the file is cut short, damaged or gives a "
                           "wrong length)";
    ended.insert(ended.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(ended.size())), cut);
    const auto summary = platform::MakeMessageBox(
        QMessageBox::Warning, w.Runs()->SummaryText(engine::RunSummary(ended)) + "\n\n" + w.Texts.msgFinishInfo,
        QMessageBox::Yes | QMessageBox::No, &w);
    summary->show();
    ScreenGrabber::Settle(400);
    shots.SaveWidget("15c-stopped-run-summary", summary.get());
    summary->hide();
    if (!shot) {
        std::fprintf(stderr, "corvane_screens: the run ended before its picture was taken; its rows ended as");
        for (const engine::RowResult& r : w.Run()->Results())
            std::fprintf(stderr, " %d(%s)", static_cast<int>(r.Verdict.State), r.Verdict.Reason.c_str());
        std::fprintf(stderr, "\n");
    }
    w.N_ParallelJobsClick(1);
}

void ShootAll(ScreenGrabber& shots)
{
    TfrmMain& w = *frmMain;
    QTemporaryDir rows;
    FillMainWindow(w, rows.path().toStdString());
    ScreenGrabber::Settle(500);
    shots.SaveWidget("01-main", &w);
    OpenItemEditor(w);
    ScreenGrabber::Settle(300);
    shots.SaveWidget("01b-item-editor", &w);
    // Resized: the list takes the room, the panel keeps its size.
    const QSize designed = w.size();
    w.resize(1100, 820);
    ScreenGrabber::Settle(300);
    shots.SaveWidget("01c-resized", &w);
    w.resize(designed);
    ScreenGrabber::Settle(300);

    Ui::TfrmMain& ui = *w.ui();
    const struct
    {
        const char* name;
        QMenu* menu;
        QMenu* submenu;
    } menus[] = {
        {"02-menu-file", ui.N_1, nullptr},
        {"03-menu-skin", ui.N_Skin, nullptr},
        {"04-menu-tools", ui.N_Tools, ui.N_OtherProducts},
        {"04b-menu-tools-language", ui.N_Tools, ui.N_Language},
        {"04c-menu-tools-parallel", ui.N_Tools, ui.N_ParallelJobs},
        {"05-menu-help", ui.N_Help, nullptr},
    };
    for (const auto& m : menus) {
        const QList<QMenu*> open = OpenMenu(w, m.menu, m.submenu);
        shots.SaveWithMenus(QString::fromLatin1(m.name), &w, open);
        CloseMenus(open);
    }

    // The dialogs one at a time, as the program shows them.
    frmHelpDialog->show();
    ScreenGrabber::Settle(400);
    shots.SaveWidget("06-welcome", frmHelpDialog);
    frmHelpDialog->hide();

    // What the user gets where nothing on the desktop opens an address, and Help -> About.
    frmOpenAddress->ShowAddress(QString::fromStdString(frmCommon->HelpPageUrl));
    ScreenGrabber::Settle(400);
    shots.SaveWidget("17-open-it-yourself", frmOpenAddress);
    frmOpenAddress->hide();
    frmAbout->ShowAbout();
    for (int waited = 0; waited < 50 && !frmAbout->EncoderAnswered(); ++waited) ScreenGrabber::Settle(100);
    ScreenGrabber::Settle(400);
    shots.SaveWidget("18-about", frmAbout);
    frmAbout->hide();

    WriteFile(frmCommon->LogFile(), kEncoderLog);
    frmUnSupportFormat->ExtensionList = ".rm,.mkv";
    frmUnSupportFormat->FailedFiles =
        platform::ToSystemBytes(Fill(w.Texts.msgRunSummary, {"4", "1", "2"}) + "\n" + w.Texts.msgFailedFiles
                                + "\n/home/user/Videos/clip.rm: cannot read input clip.rm: Invalid data found"
                                + "\n/home/user/视频/电影.mkv: no decoder for the video codec rv40");
    frmUnSupportFormat->show();
    ScreenGrabber::Settle(400);
    shots.SaveWidget("07-unsupported-format", frmUnSupportFormat);
    frmUnSupportFormat->hide();

    frmOverWrite->SetFileText(Fill(w.Texts.msgOverWriteFile, {"/home/user/Videos/converted/interview.mp4"}));
    frmOverWrite->show();
    ScreenGrabber::Settle(400);
    shots.SaveWidget("08-file-exists", frmOverWrite);
    frmOverWrite->hide();

    // The plain report of a run whose failures were no missing decoder.
    const auto report = platform::MakeMessageBox(
        QMessageBox::Warning,
        Fill(w.Texts.msgRunSummary, {"4", "0", "2"}) + "\n\n" + w.Texts.msgFailedFiles
            + "\n/home/user/Videos/lecture 03.mp4: cannot write "
              "/media/usb/lecture 03.mp4: no space left on the disk\n/home/user/Music/concert.mp3: "
              "the start time 00:10:00.00 lies beyond the end of the input (00:04:12.31)\n\n"
            + w.Texts.msgFinishInfo,
        QMessageBox::Yes | QMessageBox::No, &w);
    report->show();
    ScreenGrabber::Settle(400);
    shots.SaveWidget("11-run-report", report.get());
    report->hide();

    // A run stopped before any file finished: the first file stopped part-way, the rest never
    // started, each told by name.
    {
        std::vector<engine::RowResult> results(3);
        const char* names[] = {"/home/user/Videos/wedding.mov", "/home/user/Videos/rehearsal.mov",
                               "/home/user/Videos/speeches.mov"};
        for (std::size_t i = 0; i < results.size(); ++i) {
            results[i].Source = names[i];
            results[i].Verdict.State = i == 0 ? engine::RowState::Stopped : engine::RowState::NotStarted;
        }
        results[0].ReachedSeconds = 754;
        results[0].SpanSeconds = 3812;
        results[0].OutputPath = "/home/user/Converted/wedding (partial).mp4";
        const auto stopped = platform::MakeMessageBox(
            QMessageBox::NoIcon, w.Runs()->SummaryText(engine::RunSummary(results)), QMessageBox::Ok, &w);
        stopped->show();
        ScreenGrabber::Settle(400);
        shots.SaveWidget("11b-stopped-before-any-finished", stopped.get());
        stopped->hide();
    }

    // The small boxes of the Help and Tools menus, as platform::Ask shows them.
    struct Box
    {
        const char* name;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    std::vector<Box> boxes = {
        {"12-update-from-package", w.Texts.msgUpdateFromPackage, QMessageBox::Yes | QMessageBox::No},
        {"13-language-restart", w.Texts.msgLanguageRestart, QMessageBox::Ok},
    };
    // What a drop did not add, as SourceList::TellRefusals words it.
    sources::IntakeReport notAdded;
    notAdded.Note("/home/user/Downloads/readme.txt", sources::Intake::Verdict::NotSupported);
    notAdded.Note("/home/user/Downloads/cover.jpg", sources::Intake::Verdict::NotSupported);
    notAdded.Note("/home/user/Videos/Family holidays 2023", sources::Intake::Verdict::Folder);
    notAdded.Note("/home/user/Videos/interview.mov", sources::Intake::Verdict::Listed);
    boxes.push_back({"16-not-added", notAdded.Message(w.Texts.NotAdded), QMessageBox::Ok});
    for (const auto& b : boxes) {
        const auto box = platform::MakeMessageBox(QMessageBox::Information, b.text, b.buttons, &w);
        box->show();
        ScreenGrabber::Settle(400);
        shots.SaveWidget(QString::fromLatin1(b.name), box.get());
        box->hide();
    }

    // The open-file dialog of the Add button, in Qt's own texts.
    QFileDialog open(&w);
    sources::SetUpOpenFileDialog(open);
    open.setDirectory(QDir::homePath());
    open.show();
    ScreenGrabber::Settle(900);
    shots.SaveWidget("14-open-file", &open);
    open.hide();

    FrmBatchAdd->ShowModeless();
    ScreenGrabber::Settle(900);
    shots.SaveWidget("09-folder-scan", FrmBatchAdd);
    FrmBatchAdd->hide();

    // As Browse... opens it: at the current output folder.
    FrmDirectory->SelectFolder(w.ui()->editOutputFolder->text());
    FrmDirectory->show();
    ScreenGrabber::Settle(900);
    shots.SaveWidget("10-output-folder", FrmDirectory);
    FrmDirectory->hide();
    QTemporaryDir media;
    if (media.isValid()) ShootParallelRun(shots, media.path().toStdString() + "/");
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) return Usage(argv[0]);

    std::setlocale(LC_ALL, "");
    TApplication app(argc, argv);

    QTemporaryDir programFolder;
    if (!programFolder.isValid()) {
        std::fprintf(stderr, "corvane_screens: cannot make a temporary folder: %s\n",
                     qPrintable(programFolder.errorString()));
        return 1;
    }
    const std::string dir = programFolder.path().toStdString() + "/";
    if (!CopyProgramFolder(options->bin, dir)) return 1;
    // The welcome dialog is shot on its own, not over the main window.
    std::string config = "[common]\r\nlanguage=" + std::string(options->lang == "gb" ? "1" : "2")
                         + "\r\n[setting]\r\ndisplayHelpDialog=0\r\n";
    if (options->skin) config += "[skin]\r\nskin=" + std::to_string(*options->skin) + "\r\n";
    WriteFile(dir + "config.ini", config);

    frmCommon = new TfrmCommon(dir);
    InstallQtTranslations(frmCommon->LanguageId);
    CreateApplicationWindows();
    frmMain->show();
    ScreenGrabber::Settle(600);

    ScreenGrabber shots(options->out, QString::fromStdString(options->lang));
    ShootAll(shots);

    frmMain->close();
    DestroyApplicationWindows();
    delete frmCommon;
    frmCommon = nullptr;
    platform::RemoveTempFolder();

    if (!shots.Failed().isEmpty()) {
        std::fprintf(stderr, "corvane_screens: no picture of %s\n", qPrintable(shots.Failed().join(", ")));
        return 1;
    }
    return 0;
}
