// Files and folders named on the command line ("Open with", `corvane FILE... FOLDER...`) land in
// the list as the dialog and the folder scan would put them there, and what is left out is
// told once.
#include "RunHarness.h"

#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace run_e2e;

namespace {

class StartupArguments : public RunWindowTest
{
};

TEST_F(StartupArguments, FilesAreAddedAndFoldersScannedWithTheirSubfolders)
{
    const fs::path top = fs::path(Fixture("plain.avi")).parent_path() / "arguments";
    fs::remove_all(top);
    fs::create_directories(top / "folder" / "deeper");
    for (const fs::path& p : {top / "folder" / "a.avi", top / "folder" / "deeper" / "b mp4.mp4", top / "single.avi"})
        fs::copy_file(Fixture("plain.avi"), p);
    WriteFile((top / "folder" / "notes.txt").string(), "not media");

    const fs::path before = fs::current_path();
    fs::current_path(top);
    platform::AskedQuestions().clear();
    platform::QueueAnswer(QMessageBox::Ok);
    w()->AddStartupArguments({(top / "folder").string() + "/", "./single.avi", "missing.avi", "single.avi"});
    fs::current_path(before);

    std::set<std::string> rows;
    for (int row = 0; row < w()->Sources->RowCount(); ++row) rows.insert(w()->Sources->PathAt(row).toStdString());
    // Relative names are made absolute (and the same file twice is one row); the text file is
    // not media and a missing file can't be converted: neither becomes a row, and the user is
    // told of both, and of the file named twice, in one message.
    EXPECT_EQ(rows, (std::set<std::string>{(top / "folder" / "a.avi").string(),
                                           (top / "folder" / "deeper" / "b mp4.mp4").string(),
                                           (top / "single.avi").string()}));
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    const std::string asked = platform::AskedQuestions()[0].toStdString();
    for (const fs::path& p : {top / "folder" / "notes.txt", top / "missing.avi", top / "single.avi"})
        EXPECT_NE(asked.find("    " + p.string()), std::string::npos) << p << " in " << asked;
}

} // namespace
