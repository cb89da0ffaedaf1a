/*
 * Provides the harness behind RunWindowTest: one QApplication and one scratch folder per process,
 * a program folder linked to the build's, and media fixtures made and read back with the ffmpeg
 * and ffprobe commands. SetUp clears the program folder's config, log and database, gives each
 * test its own work folder, routes the error and address hooks into the test's lists, and shows
 * the main window with a watchdog that rejects modal dialogs. Tests fill the list, press Convert
 * and wait in the event loop. TearDown closes the windows, then checks that no modal went
 * unanswered and no encoder child remains.
 */
#include "support/Processes.h"
#include "support/ProgramFolder.h"
#include "support/RunProgram.h"
#include "RunHarness.h"
#include <QRegularExpression>
#include "app/ui_TfrmMain.h"

#include "app/AppForms.h"
#include "app/TfrmCommon.h"

#include "console/TConsoleIO.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/TempFolder.h"
#include "sources/SourceList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace run_e2e {
namespace {

using testsupport::RunProgram;

QTemporaryDir& Scratch()
{
    // A static local, so it is made on the first call and every test in the process shares it; Qt
    // replaces the XXXXXX with a unique suffix.
    static QTemporaryDir dir(QDir::tempPath() + "/corvane-run-e2e-XXXXXX");
    return dir;
}

// The trailing slash lets callers append names directly.
std::string ScratchPath() { return Scratch().path().toStdString() + "/"; }

} // namespace

namespace {
// Made lazily by App() and deleted by AppEnvironment::TearDown after the last test.
QApplication* g_app = nullptr;

// The application goes before the program's static objects do: Qt's clean-up at its end
// reaches into them.
class AppEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
        // The program removes its private temporary folder (short-path aliases, the wrapper)
        // as it ends; so does this one.
        platform::RemoveTempFolder();
    }
};
// Registered during static initialisation so the environment's TearDown runs once all tests are
// done; the pointer is kept only to force the registration.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

QApplication& App()
{
    // Static because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "corvane-run-e2e";
    static char* argv[] = {name, nullptr};
    if (!g_app) {
        g_app = new QApplication(argc, argv);
        // A test that runs the application's loop ends it itself; a quit left pending by a
        // closed last window would end the nested loops of the next test at once.
        g_app->setQuitOnLastWindowClosed(false);
    }
    return *g_app;
}

const std::string& ProgramFolder()
{
    // The lambda runs once, so the links are made on the first call only.
    static const std::string folder = [] {
        const std::string dir = ScratchPath() + "program/";
        testsupport::LinkProgramFolder(dir, CORVANE_BIN_DIR);
        return dir;
    }();
    return folder;
}

std::string Fixture(const std::string& name, int seconds)
{
    // Cache keyed by name and length, e.g. "long clip.avi#60", so a repeated request returns the
    // same path without running ffmpeg again.
    static std::map<std::string, std::string> made;
    const std::string key = name + "#" + std::to_string(seconds);
    if (auto it = made.find(key); it != made.end()) return it->second;
    // The folder depends on the length (media1/, media60/), so one name at two lengths gives two
    // distinct files.
    const std::string dir = ScratchPath() + "media" + std::to_string(seconds) + "/";
    fs::create_directories(dir);
    const std::string path = dir + name;
    const QString s = QString::number(seconds);
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "testsrc=duration=" + s + ":size=160x120:rate=25",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=" + s};
    const std::string ext = fs::path(name).extension().string();
    // The extension picks the codecs; any other extension, such as .mkv, gets mpeg4 video with aac
    // sound.
    if (ext == ".avi")
        args << "-c:v"
             << "mpeg4"
             << "-c:a"
             << "pcm_s16le";
    else if (ext == ".webm")
        args << "-c:v"
             << "libvpx"
             << "-deadline"
             << "realtime"
             << "-c:a"
             << "libopus";
    else if (ext == ".ts")
        args << "-c:v"
             << "mpeg2video"
             << "-c:a"
             << "mp2";
    else
        args << "-c:v"
             << "mpeg4"
             << "-c:a"
             << "aac";
    args << QString::fromStdString(path);
    QByteArray err;
    const int rc = RunProgram("ffmpeg", args, nullptr, &err);
    // A failed encode fails the test, but the path is still cached and returned.
    EXPECT_EQ(rc, 0) << "ffmpeg could not make " << path << ": " << err.toStdString();
    made.emplace(key, path);
    return path;
}

std::string BrokenFixture(const std::string& name)
{
    const std::string path = ScratchPath() + "media-broken/" + name;
    fs::create_directories(fs::path(path).parent_path());
    // The fixed seed gives the same 64 KiB on every call and run. Nothing is cached, so each call
    // rewrites the file.
    std::mt19937 random(42);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    WriteFile(path, bytes);
    return path;
}

std::vector<Stream> Probe(const std::string& path)
{
    QByteArray out, err;
    // A nonzero exit from ffprobe gives an empty list.
    if (RunProgram("ffprobe", {"-v", "error", "-show_streams", "-of", "json", QString::fromStdString(path)}, &out, &err)
        != 0)
        return {};
    std::vector<Stream> streams;
    // Output without a "streams" array yields an empty list as well.
    for (const QJsonValue& v : QJsonDocument::fromJson(out).object().value("streams").toArray()) {
        const QJsonObject o = v.toObject();
        streams.push_back(
            {o.value("codec_type").toString().toStdString(), o.value("codec_name").toString().toStdString()});
    }
    return streams;
}

double ProbeDuration(const std::string& path)
{
    QByteArray out;
    if (RunProgram("ffprobe",
                   {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                    QString::fromStdString(path)},
                   &out)
        != 0)
        return -1;
    // -1 only for a failed run; output that is not a number converts to 0.
    return out.trimmed().toDouble();
}

std::string ReadFile(const std::string& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

QStringList FolderEntries(const std::string& folder)
{
    QStringList names;
    // Not recursive; a missing folder makes directory_iterator throw.
    for (const auto& e : fs::directory_iterator(folder)) names << QString::fromStdString(e.path().filename().string());
    names.sort();
    return names;
}

int LiveEncoderChildren()
{
    int count = 0;
    for (const test_support::ProcStat& p : test_support::Processes())
        if (p.name == "roza9d.exe" && p.ppid == ::getpid()) ++count;
    return count;
}

void RunWindowTest::SetUp()
{
    // The QApplication must exist before any widget is made.
    App();
    ::unlink((ProgramFolder() + "config.ini").c_str());
    ::unlink((ProgramFolder() + "logFile.txt").c_str());
    // Each test starts with an empty list, not the one the test before kept.
    for (const char* part : {"corvane.db", "corvane.db-wal", "corvane.db-shm"})
        ::unlink((ProgramFolder() + part).c_str());
    // Counts across the whole process, so successive tests get test1/, test2/ and so on.
    static int serial = 0;
    m_work = ScratchPath() + "test" + std::to_string(++serial) + "/";
    fs::create_directories(m_work);

    // Reinstalled for each test so the lambdas capture the current fixture.
    platform::SetErrorHook([this](const QString& m) { errors << m; });
    platform::SetOpenAddressHook([this](const QString& a) { opened << a; });

    frmCommon = new TfrmCommon(ProgramFolder());
    // The welcome dialog would only get in the way.
    platform::WriteIniInt(frmCommon->ConfigFile, "setting", "displayHelpDialog", 0);
    CreateApplicationWindows();
    frmMain->show();

    // A question that nobody answered in advance would wait for a click for ever.
    auto* watchdog = new QTimer(frmMain);
    // Every 200 ms, each open modal dialog is rejected and counted. The timer is a child of
    // frmMain, so it goes away with the window.
    watchdog->setInterval(200);
    QObject::connect(watchdog, &QTimer::timeout, [this] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++unansweredModals;
            modal->reject();
        }
    });
    watchdog->start();
}

void RunWindowTest::TearDown()
{
    // Closing() keeps a window that the test already closed from being closed again.
    if (frmMain && !frmMain->Closing()) frmMain->close();
    DestroyApplicationWindows();
    delete frmCommon;
    frmCommon = nullptr;
    EXPECT_EQ(unansweredModals, 0) << "a modal question came that the test did not expect";
    EXPECT_EQ(LiveEncoderChildren(), 0) << "an encoder outlived the window";
}

std::string RunWindowTest::NewOutputFolder(bool withBlank)
{
    static int serial = 0;
    // Has its own counter, separate from SetUp's, e.g. "out put 3/" with blanks or "out3/"
    // without.
    const std::string dir = m_work + (withBlank ? "out put " : "out") + std::to_string(++serial) + "/";
    fs::create_directories(dir);
    return dir;
}

void RunWindowTest::SetOutputFolder(const std::string& folder)
{
    w()->ui()->editOutputFolder->setText(QString::fromStdString(folder));
}

void RunWindowTest::AddRows(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths) w()->Sources->AddSourceFile(QString::fromStdString(p));
    // Compares the total row count with this call's paths, so the list must be empty beforehand
    // and every file must be accepted.
    ASSERT_EQ(w()->Sources->RowCount(), static_cast<int>(paths.size()));
}

void RunWindowTest::SetLogging(bool on)
{
    platform::WriteIniInt(frmCommon->ConfigFile, "setting", "logfile", on ? 1 : 0);
}

void RunWindowTest::SelectFormat(const QString& caption)
{
    QComboBox* box = w()->ui()->ComboBoxFormatSelect;
    for (int i = 0; i < box->count(); ++i) {
        // A prefix match, and the first matching entry wins.
        if (box->itemText(i).startsWith(caption)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // FAIL returns from this function, so it stays the last statement.
    FAIL() << "no format entry " << caption.toStdString();
}

void RunWindowTest::Convert()
{
    w()->ui()->ActionConvertNow->trigger();
    // Convert returns at once and the run goes on from the event loop: wait for its end (and its
    // summary) as a user watching the window would.
    QElapsedTimer waited;
    waited.start();
    // Gives up after 240000 ms (four minutes). frmMain is tested each pass because the window may
    // be gone before the run ends.
    while (frmMain && frmMain->Converting() && waited.elapsed() < 240000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void RunWindowTest::AtFirstProgressOfRow(int row, std::function<void()> action)
{
    // Shared by the output and error wrappers, so whichever stream shows the marker first fires,
    // and the other never does.
    auto fired = std::make_shared<bool>(false);
    auto wrap = [row, action, fired](TReceiveEvent inner) {
        // The old handler runs first, so the window has handled the text before the action is
        // queued.
        return [row, action, fired, inner](TConsoleIO* sender, const std::string& text) {
            inner(sender, text);
            if (*fired || !frmMain || frmMain->Sources->SelectedRow() != row) return;
            if (text.find("ffmpeg_release_time=") == std::string::npos) return;
            *fired = true;
            // Queued with zero delay, so the action runs after the handler returns, not inside the
            // encoder's callback.
            QTimer::singleShot(0, frmMain, action);
        };
    };
    // Each call wraps the current handlers again, adding one more layer.
    w()->ConsoleIO()->OnReceiveOutput = wrap(w()->ConsoleIO()->OnReceiveOutput);
    w()->ConsoleIO()->OnReceiveError = wrap(w()->ConsoleIO()->OnReceiveError);
}

bool RunWindowTest::ShowsConverted(const QString& state) const
{
    const auto& t = w()->Texts;
    QString pattern = QRegularExpression::escape(t.msgStateVerifiedSsim);
    // The escaped "%s" becomes a pattern for one digit, a point and three digits, e.g. "0.987",
    // matched against the whole state.
    pattern.replace(QRegularExpression::escape("%s"), "[0-9]\\.[0-9]{3}");
    return state == t.msgStateConverted || state == t.msgStateVerified
           || QRegularExpression("^" + pattern + "$").match(state).hasMatch();
}

// Empty when logging was off and no log exists.
std::string RunWindowTest::LogText() const { return ReadFile(ProgramFolder() + "logFile.txt"); }

} // namespace run_e2e
