// Every file name converts, however the file came into the list: the folder scan, a drop from
// a file manager (a text/uri-list with the name's bytes percent-encoded) and the open-file
// dialog (names as text). Each output must appear under the source's own name, byte for byte,
// and be readable media.
//
// Each name also reaches the encoder's argument list byte for byte (read back from the kernel),
// with nothing written in its place (no alias, no script), and the line the log shows for it,
// pasted into sh, converts it again.
//
// The same table runs twice: under C.UTF-8, where the Latin-1 and GBK names are not valid text,
// and under zh_CN.GBK (the ctest entry sets LC_ALL), where the GBK name is the locale's own.
#include "RunHarness.h"

#include "app/AppForms.h"
#include "platform/Desktop.h"
#include "platform/TempFolder.h"
#include "support/Processes.h"
#include "support/RunProgram.h"
#include "sources/OpenFileDialog.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <clocale>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace run_e2e;

namespace {

struct Name
{
    const char* what;
    std::string stem; // the source is "<stem>.avi", the output "<stem>.mp4"
};

const std::vector<Name>& Names()
{
    static const std::vector<Name> names = {
        {"blank", "clip with blank"},
        {"double quote", "say \"hi\""},
        {"tab", "tab\there"},
        {"line feed", "line\nfeed"},
        {"leading dash", "-dash first"},
        {"Latin-1 byte 0xE9", "caf\xe9"},
        {"GBK bytes", "\xb6\xcc\xc6\xac \xb6\xfe"}, // "短片 二" in GBK
        {"emoji", "clip \xf0\x9f\x8e\xac"},
        // 250 bytes in all: whole three-byte characters, so the working and partial names the
        // run derives from it must shorten it to stay within the file system's 255 bytes.
        {"250 bytes",
         [] {
             std::string s;
             for (int i = 0; i < 82; ++i) s += "\xe5\xbd\xb1"; // 影
             return s;
         }()},
    };
    return names;
}

enum class Way {
    Scan,
    Drop,
    OpenFile
};

std::string WayName(Way way)
{
    switch (way) {
    case Way::Scan: return "scan";
    case Way::Drop: return "drop";
    case Way::OpenFile: return "open-file";
    }
    return {};
}

// A folder holding one short clip under every name of the table.
std::string SourceFolder(Way way)
{
    const std::string folder = fs::path(Fixture("plain.avi")).parent_path().string() + "/names-" + WayName(way) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const Name& n : Names()) fs::copy_file(Fixture("plain.avi"), folder + n.stem + ".avi");
    return folder;
}

// A file manager's drop: the URL list with each name's bytes percent-encoded.
QByteArray UriList(const std::string& folder)
{
    QByteArray list;
    for (const Name& n : Names()) {
        const QByteArray path = QByteArray::fromStdString(folder + n.stem + ".avi");
        list += "file://" + path.toPercentEncoding("/") + "\r\n";
    }
    return list;
}

class NamesRun : public RunWindowTest, public ::testing::WithParamInterface<Way>
{
protected:
    void AddBy(Way way, const std::string& folder)
    {
        switch (way) {
        case Way::Scan: {
            w()->ActionFileBatchAddExecute(); // as the menu item does: shows the dialog
            sources::TFrmBatchAdd* scan = FrmBatchAdd;
            ASSERT_TRUE(scan->SelectFolder(QFile::decodeName(QByteArray::fromStdString(folder))));
            scan->findChild<QLineEdit*>("editExt")->setText("avi");
            scan->findChild<QCheckBox*>("checkBoxIsSubDirectorie")->setChecked(false);
            scan->findChild<QPushButton*>("buttonOK")->click();
            while (scan->Scanning()) QApplication::processEvents();
            break;
        }
        case Way::Drop: {
            QMimeData data;
            data.setData("text/uri-list", UriList(folder));
            // As a drag from a file manager arrives: entering, then the drop.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w(), &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w(), &drop);
            // The files are added once the drop has returned to the program they came from.
            QApplication::processEvents();
            break;
        }
        case Way::OpenFile: {
            // The dialog hands over text, decoded the way Qt decodes file names.
            QStringList chosen;
            for (const Name& n : Names())
                chosen << QFile::decodeName(QByteArray::fromStdString(folder + n.stem + ".avi"));
            sources::QueueOpenFileAnswer(chosen);
            w()->ActionFileAddExecute();
            break;
        }
        }
    }
};

TEST_P(NamesRun, EveryNameConvertsUnderItsOwnName)
{
    if (std::getenv("CORVANE_TEST_GBK") && !std::setlocale(LC_ALL, ""))
        GTEST_SKIP() << "the zh_CN.GBK locale is not installed (scripts/setup.sh makes it)";

    const std::string folder = SourceFolder(GetParam());
    const std::string out = NewOutputFolder(true);
    SetOutputFolder(out);
    AddBy(GetParam(), folder);
    ASSERT_EQ(w()->Sources->RowCount(), static_cast<int>(Names().size()));

    SetLogging(true);
    test_support::EncoderArgvRecorder recorder(::getpid());
    platform::QueueAnswer(QMessageBox::No);
    Convert();
    const std::vector<std::vector<std::string>> started = recorder.Seen();

    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    for (int row = 0; row < w()->Sources->RowCount(); ++row)
        EXPECT_TRUE(ShowsConverted(w()->Sources->RowStateAt(row)))
            << w()->Sources->PathAt(row).toStdString() << ": " << w()->Sources->RowReasonAt(row).toStdString();

    std::set<std::string> expected, found;
    for (const Name& n : Names()) expected.insert(n.stem + ".mp4");
    for (const auto& entry : fs::directory_iterator(out)) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);

    for (const Name& n : Names()) {
        const std::string output = out + n.stem + ".mp4";
        if (!fs::exists(output)) continue; // the set comparison above reports it
        // ffprobe gets a plain name: its own argument handling is not under test here.
        const std::string probe = out + "../probe-" + WayName(GetParam()) + ".mp4";
        fs::remove(probe);
        fs::create_symlink(output, probe);
        bool video = false;
        for (const Stream& s : Probe(probe)) video = video || s.type == "video";
        EXPECT_TRUE(video) << n.what;
        EXPECT_NEAR(ProbeDuration(probe), 1.0, 0.2) << n.what;
    }

    // What the encoders were started with: each source and its working file as one argument.
    ASSERT_EQ(started.size(), Names().size());
    std::map<std::string, std::vector<std::string>> bySource; // the rows come in the list's order
    for (const std::vector<std::string>& argv : started) {
        ASSERT_GE(argv.size(), 4u);
        EXPECT_EQ(argv[0], ProgramFolder() + "roza9d.exe");
        EXPECT_EQ(argv[1], "-i");
        EXPECT_EQ(fs::path(argv.back()).parent_path().string() + "/", out);
        EXPECT_NE(argv.back().find(".converting"), std::string::npos) << argv.back();
        bySource[argv[2]] = argv;
    }
    for (const Name& n : Names()) EXPECT_EQ(bySource.count(folder + n.stem + ".avi"), 1u) << n.what;
    // Nothing stood in for a name: the private temporary folder holds nothing.
    EXPECT_TRUE(fs::is_empty(platform::TempFolder()));

    // The log's line for each file, run with sh, starts the same argument list and converts.
    if (GetParam() != Way::Drop) return; // one way is enough: the lines are the same
    const std::string log = LogText();
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", from)) {
        const std::string entry = log.substr(from, end - from);
        if (entry.rfind("\"" + ProgramFolder(), 0) == 0) lines.push_back(entry);
        from = end + 2;
    }
    ASSERT_EQ(lines.size(), started.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(started[i][2]);
        EXPECT_EQ(testsupport::WordsShReads(lines[i]), started[i]);
        QProcess sh;
        sh.start("sh", {});
        sh.write(QByteArray::fromStdString(lines[i] + "\n"));
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished(60000));
        EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
        // ffprobe gets a plain name, as above.
        const std::string written = started[i].back();
        const std::string probe = out + "../probe-line.mp4";
        fs::remove(probe);
        fs::create_symlink(written, probe);
        EXPECT_NEAR(ProbeDuration(probe), 1.0, 0.2);
        fs::remove(written);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NamesRun, ::testing::Values(Way::Scan, Way::Drop, Way::OpenFile),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             std::string name = WayName(info.param);
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
