#include "TreeFixture.h"
#include "sources/FolderScan.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

using sources::MatchesScanPattern;
using sources::ScanFolder;

namespace {

std::vector<std::string> Scan(const std::string& root, bool subfolders, const std::string& ext)
{
    std::vector<std::string> found;
    ScanFolder(root, subfolders, ext, [&](const std::string& p) {
        found.push_back(p.substr(root.size() + 1));
        return true;
    });
    return found;
}

struct ScanCase
{
    const char* ext;
    bool subfolders;
    std::vector<std::string> expected; // relative to the scanned folder, in scan order
};

class ScanFolderTable : public testing::TestWithParam<ScanCase>
{
};

TEST_P(ScanFolderTable, FindsEntriesInNameOrder)
{
    sources_test::ScanTree tree;
    ASSERT_TRUE(tree.IsValid());
    const ScanCase& c = GetParam();
    EXPECT_EQ(Scan(tree.Path().toStdString(), c.subfolders, c.ext), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanFolderTable,
    testing::Values(
        // Without the flag folders are passed over, x.avi too: the user chose to leave them
        // out, and handing them on would only have them turned away as folders.
        ScanCase{"*", false, {"a.avi", "b.mp4", "c.txt"}}, ScanCase{"", false, {"a.avi", "b.mp4", "c.txt"}},
        ScanCase{"avi", false, {"a.avi"}}, ScanCase{"AVI", false, {"a.avi"}},
        // With the flag, hidden and read-only folders are entered like any other.
        ScanCase{"*", true, {".hidden/e.avi", "a.avi", "b.mp4", "c.txt", "ro/f.avi", "Sub/d.avi", "x.avi/g.avi"}},
        // "avi" does not descend Sub (its name does not match *.avi) but does descend x.avi.
        ScanCase{"avi", true, {"a.avi", "x.avi/g.avi"}},
        // A typed dot becomes part of the pattern and matches nothing here.
        ScanCase{".avi", false, {}}, ScanCase{"mp?", false, {"b.mp4"}}));

TEST(ScanFolder, MissingFolderFindsNothing) { EXPECT_TRUE(Scan("/nonexistent/corvane-scan", true, "*").empty()); }

TEST(ScanFolder, FolderWithTrailingSlashGivesSingleSlashPaths)
{
    QTemporaryDir dir;
    sources_test::Touch(dir.path(), "a.avi");
    std::vector<std::string> found;
    ScanFolder(dir.path().toStdString() + "/", false, "*", [&](const std::string& p) {
        found.push_back(p);
        return true;
    });
    EXPECT_EQ(found, std::vector<std::string>{dir.path().toStdString() + "/a.avi"});
}

TEST(ScanFolder, LinkBackToAnOpenFolderIsNotEnteredAgain)
{
    QTemporaryDir dir;
    sources_test::Touch(dir.path(), "Sub/d.avi");
    ASSERT_EQ(symlink("..", (dir.path() + "/Sub/up").toLocal8Bit().constData()), 0);
    EXPECT_EQ(Scan(dir.path().toStdString(), true, "*"), std::vector<std::string>{"Sub/d.avi"});
}

// Twenty links to one folder, at two depths and none leading back up: the folder's file is
// found once, under the first path the scan comes to.
TEST(ScanFolder, AFolderReachedByManyLinksIsScannedOnce)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    sources_test::Touch(dir.path(), "b/clips/c.avi");
    sources_test::Touch(dir.path(), "other.avi");
    sources_test::MakeFolder(dir.path(), "a/deeper");
    sources_test::MakeFolder(dir.path(), "links");
    ASSERT_EQ(symlink("../../b/clips", (root + "/a/deeper/clips").c_str()), 0);
    for (int i = 0; i < 19; ++i) ASSERT_EQ(symlink("../b/clips", (root + "/links/l" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(Scan(root, true, "*"), (std::vector<std::string>{"a/deeper/clips/c.avi", "other.avi"}));
}

TEST(ScanFolder, SinkCanStopTheScan)
{
    sources_test::ScanTree tree;
    int calls = 0;
    ScanFolder(tree.Path().toStdString(), true, "*", [&](const std::string&) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

TEST(MatchesScanPattern, Table)
{
    struct Case
    {
        const char* name;
        const char* ext;
        bool match;
    };
    const Case cases[] = {
        {"noext", "*", true}, // "*.*" takes names without a dot as well
        {"a.avi", "*", true},   {"A.AVI", "avi", true},   {"a.avi.txt", "avi", false}, {"avi", "avi", false},
        {"x.mp4", "mp?", true}, {"x.mp44", "mp?", false}, {".avi", "avi", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesScanPattern(c.name, c.ext), c.match) << c.name << " / " << c.ext;
    }
}

} // namespace
