// The paths of one row: the names the user gets (the very names the encoder is handed), the
// working names, and the final rename that never replaces a file unless told to.
#include "engine/RowPaths.h"

#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

class RowPathsTest : public ::testing::Test
{
protected:
    // A missing folder's stand-in is named inside the private temporary folder.
    static void TearDownTestSuite() { platform::RemoveTempFolder(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString() + "/";
    }
    static void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    QTemporaryDir m_dir{QDir::tempPath() + "/corvane-rowpaths-XXXXXX"};
    std::string root;
};

TEST_F(RowPathsTest, FolderWithAndWithoutTrailingSlashGiveTheSamePaths)
{
    for (const char* name : {"out", "out put"}) {
        const std::string folder = root + name;
        fs::create_directories(folder);
        const OutputFolders a = OutputFoldersFor(folder), b = OutputFoldersFor(folder + "/");
        EXPECT_EQ(a.Long, folder + "/");
        EXPECT_EQ(b.Long, a.Long);
    }
}

// A missing folder must make the encoder fail, not write elsewhere: it stays the folder the
// user named, and no folder at all is a folder that does not exist, not the current one.
TEST_F(RowPathsTest, MissingFolderKeepsAFormThatDoesNotExist)
{
    EXPECT_EQ(OutputFoldersFor(root + "gone away").Long, root + "gone away/");
    const OutputFolders none = OutputFoldersFor("");
    EXPECT_NE(none.Long, "/");
    EXPECT_NE(none.Long, "");
    EXPECT_FALSE(fs::exists(none.Long));
}

TEST_F(RowPathsTest, WithExtensionReplacesOrAppends)
{
    const struct
    {
        const char* name;
        const char* result;
    } cases[] = {{"clip.avi", "clip.mp4"},
                 {"clip.tar.avi", "clip.tar.mp4"},
                 {"clip", "clip.mp4"},
                 {".hidden", ".mp4"},
                 {"", ".mp4"},
                 {"clip.", "clip.mp4"}};
    for (const auto& c : cases) EXPECT_EQ(WithExtension(c.name, "mp4"), c.result) << c.name;
}

TEST_F(RowPathsTest, RowPathsKeepTheNamesAsTheyAre)
{
    const std::string out = root + "out put/";
    fs::create_directories(out);
    const OutputFolders folders = OutputFoldersFor(out);
    for (const std::string name : {"my clip.rmvb", "caf\xE9 \"x\".mkv", "-dash"}) {
        const RowPaths p = RowPathsFor(root + "in/" + name, folders, "mp4");
        EXPECT_EQ(p.LongSource, root + "in/" + name);
        EXPECT_EQ(p.LongOutput, out + WithExtension(name, "mp4"));
    }
}

TEST_F(RowPathsTest, EncoderWritesUnderAWorkingNameNeverTheUsers)
{
    const std::string out = root + "out/";
    fs::create_directories(out);
    RowPaths p;
    p.LongOutput = out + "clip.mp4";
    EXPECT_EQ(EncoderTargetFor(p), out + "clip.converting.mp4");
    // Taken (an earlier run cut off, or a file of the user's): a free variant.
    Write(out + "clip.converting.mp4", "someone else's");
    EXPECT_EQ(EncoderTargetFor(p), out + "clip.converting(1).mp4");
    EXPECT_EQ(Read(out + "clip.converting.mp4"), "someone else's");
}

TEST_F(RowPathsTest, PartialOutputGoesBesideTheFinalName)
{
    const std::string out = root + "out/";
    fs::create_directories(out);
    EXPECT_EQ(PartialOutputPath(out + "my clip.mp4"), out + "my clip (partial).mp4");
    Write(out + "my clip (partial).mp4", "earlier");
    EXPECT_EQ(PartialOutputPath(out + "my clip.mp4"), out + "my clip (partial)(1).mp4");
    EXPECT_EQ(PartialOutputPath(out + "noext"), out + "noext (partial)");
}

// What an encoder left under its working name when Corvane was killed becomes the partial
// file of the output it was made for, whatever number had made the working name free, and
// never takes a name that is there; anything but a regular file stays as it is.
TEST_F(RowPathsTest, LeftoverWorkingFileBecomesThePartialFile)
{
    const std::string out = root + "out/";
    fs::create_directories(out);
    Write(out + "taken (partial).mp4", "the user's");
    const struct
    {
        const char* working;
        const char* partial;
    } cases[] = {
        {"clip.converting.mp4", "clip (partial).mp4"},
        // The numbers go with the mark; the first case's partial holds the name.
        {"clip.converting(1)(1).mp4", "clip (partial)(1).mp4"},
        {"my.film.converting.mkv", "my.film (partial).mkv"},
        {"noext.converting", "noext (partial)"},
        {"taken.converting.mp4", "taken (partial)(1).mp4"},
        // Names as users have them: the bytes pass through untouched.
        {"-dash.converting.mp4", "-dash (partial).mp4"},
        {" blank \"quoted\"\nline .converting.mp4", " blank \"quoted\"\nline  (partial).mp4"},
        {"gbk-\xb2\xe2\xca\xd4.converting.mkv", "gbk-\xb2\xe2\xca\xd4 (partial).mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.working);
        Write(out + c.working, c.working);
        const std::string partial = KeepLeftoverAsPartial(out + c.working);
        EXPECT_EQ(partial, out + c.partial);
        EXPECT_EQ(Read(partial), c.working);
        EXPECT_FALSE(fs::exists(out + c.working));
    }
    EXPECT_EQ(Read(out + "taken (partial).mp4"), "the user's");

    // Nothing there, a folder, a link: nothing happens.
    EXPECT_EQ(KeepLeftoverAsPartial(out + "gone.converting.mp4"), "");
    EXPECT_EQ(KeepLeftoverAsPartial(""), "");
    fs::create_directories(out + "folder.converting.mp4");
    EXPECT_EQ(KeepLeftoverAsPartial(out + "folder.converting.mp4"), "");
    Write(root + "elsewhere.mp4", "not ours");
    fs::create_symlink(root + "elsewhere.mp4", out + "link.converting.mp4");
    EXPECT_EQ(KeepLeftoverAsPartial(out + "link.converting.mp4"), "");
    EXPECT_TRUE(fs::is_symlink(out + "link.converting.mp4"));
    EXPECT_FALSE(fs::exists(out + "link (partial).mp4"));
}

// A source name near the file system's 255 bytes still gets working and partial names: the
// stem is shortened by whole characters, never cut inside one.
TEST_F(RowPathsTest, DerivedNamesOfALongNameStayValid)
{
    const std::string out = root + "out/";
    fs::create_directories(out);
    std::string stem;
    for (int i = 0; i < 82; ++i) stem += "\xe5\xbd\xb1"; // 246 bytes of three-byte characters
    RowPaths p;
    p.LongOutput = out + stem + ".mp4";
    for (const std::string& derived : {EncoderTargetFor(p), PartialOutputPath(out + stem + ".mp4")}) {
        const std::string name = fs::path(derived).filename().string();
        EXPECT_LE(name.size(), 255u) << name;
        const std::string kept =
            name.substr(0, name.find(name.find(".converting") != std::string::npos ? ".converting" : " (partial)"));
        EXPECT_EQ(kept.size() % 3, 0u) << "cut inside a character: " << name;
        EXPECT_EQ(stem.compare(0, kept.size(), kept), 0) << name;
        Write(derived, "x"); // the file system takes it
        EXPECT_EQ(Read(derived), "x");
    }
}

TEST_F(RowPathsTest, FinalRenameReplacesOnlyWhenTold)
{
    const std::string out = root + "out/";
    Write(out + "new.mp4", "new");
    Write(out + "my clip.mp4", "old");
    EXPECT_NE(MoveOutputToResolved(out + "new.mp4", out + "my clip.mp4", false), 0);
    EXPECT_EQ(Read(out + "my clip.mp4"), "old");
    EXPECT_EQ(Read(out + "new.mp4"), "new");

    EXPECT_EQ(MoveOutputToResolved(out + "new.mp4", out + "my clip.mp4", true), 0);
    EXPECT_EQ(Read(out + "my clip.mp4"), "new");
    EXPECT_FALSE(fs::exists(out + "new.mp4"));

    // The encoder wrote nothing: the old file stays, also when overwriting was chosen.
    EXPECT_NE(MoveOutputToResolved(out + "missing.mp4", out + "my clip.mp4", true), 0);
    EXPECT_EQ(Read(out + "my clip.mp4"), "new");

    Write(out + "free.mp4", "f");
    EXPECT_EQ(MoveOutputToResolved(out + "free.mp4", out + "free name.mp4", false), 0);
    EXPECT_EQ(Read(out + "free name.mp4"), "f");
    EXPECT_EQ(MoveOutputToResolved(out + "free name.mp4", out + "free name.mp4", false), 0);
}

} // namespace
