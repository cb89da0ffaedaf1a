#include "platform/AppPaths.h"
#include "platform/CommandLinePaths.h"
#include "platform/FileOps.h"
#include "platform/TempFolder.h"
#include "platform/WorkingFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Paths, ExtensionIsTakenAfterTheLastSlash)
{
    EXPECT_EQ(platform::ExtensionOf("/v/a.avi"), ".avi");
    EXPECT_EQ(platform::ExtensionOf("/v.d/a"), "");
    EXPECT_EQ(platform::ExtensionOf("/v/a.tar.gz"), ".gz");
    EXPECT_EQ(platform::ExtensionOf("a"), "");
    EXPECT_EQ(platform::DirectoryOf("/v/a.avi"), "/v/");
    EXPECT_EQ(platform::FileNameOf("/v/a.avi"), "a.avi");
}

TEST(Paths, TrailingSlashIsAddedOnceAndAnEmptyFolderStaysEmpty)
{
    const struct
    {
        const char* path;
        const char* with;
    } cases[] = {
        {"", ""}, // the current folder, as an empty program folder setting means: not the root
        {"/", "/"}, {"/v", "/v/"}, {"/v/", "/v/"}, {"/v//", "/v//"}, {"rel", "rel/"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::WithTrailingSlash(c.path), c.with) << c.path;
}

// An output name is taken by anything there, a dangling link too: writing through it would land
// wherever it points.
TEST(Paths, NameTakenCountsEveryEntryADanglingLinkToo)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    std::ofstream(root + "file") << "x";
    ASSERT_EQ(::mkdir((root + "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((root + "gone").c_str(), (root + "dangling").c_str()), 0);
    for (const char* taken : {"file", "folder", "dangling"}) EXPECT_TRUE(platform::NameTaken(root + taken)) << taken;
    EXPECT_FALSE(platform::NameTaken(root + "gone"));
    EXPECT_FALSE(platform::NameTaken(""));
}

TEST(Paths, SettingsFolderIsTheProgramFolderWhenWritable)
{
    QTemporaryDir prog;
    EXPECT_EQ(platform::SettingsDirFor(prog.path().toStdString()), prog.path().toStdString() + "/");
}

TEST(Paths, SettingsFolderMovesToXdgConfigWhenProgramFolderIsReadOnly)
{
    // root may write in any folder whatever its mode, so as root a folder that cannot be
    // written stands in: one that is not there.
    QTemporaryDir prog, config;
    const std::string readOnly = geteuid() == 0 ? prog.path().toStdString() + "/absent" : prog.path().toStdString();
    if (geteuid() != 0) chmod(readOnly.c_str(), 0500);
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const std::string dir = platform::SettingsDirFor(readOnly);
    unsetenv("XDG_CONFIG_HOME");
    if (geteuid() != 0) chmod(readOnly.c_str(), 0700);
    EXPECT_EQ(dir, config.path().toStdString() + "/corvane/");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TempFolder, IsPrivateAndBlankFree)
{
    const std::string& t = platform::TempFolder();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '/');
    EXPECT_EQ(t.find(' '), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(&platform::TempFolder(), &t);
}

TEST(TempFolder, WriteFileReplacingNeverFollowsALink)
{
    QTemporaryDir dir;
    const std::string victim = dir.path().toStdString() + "/victim";
    const std::string path = dir.path().toStdString() + "/script.avs";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    platform::WriteFileReplacing(path, "new\r\n");
    std::ifstream v(victim);
    std::string s;
    v >> s;
    EXPECT_EQ(s, "keep");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(ShortPath, BlankFreePathIsItsOwnShortForm)
{
    QTemporaryDir dir;
    const std::string p = dir.path().toStdString() + "/clip.avi";
    std::ofstream(p) << "x";
    EXPECT_EQ(platform::ShortPath(p), p);
    EXPECT_EQ(platform::ShortPath(dir.path().toStdString() + "/missing.avi"), "");
}

TEST(ShortPath, PathWithBlanksGetsAReusedBlankFreeAlias)
{
    QTemporaryDir dir;
    const std::string p = dir.path().toStdString() + "/my clip.rmvb";
    std::ofstream(p) << "data";
    const std::string a = platform::ShortPath(p);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.find(' '), std::string::npos);
    EXPECT_EQ(platform::ExtensionOf(a), ".rmvb");
    EXPECT_EQ(platform::ShortPath(p), a);
    std::ifstream in(a);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "data");
}

TEST(RenameNoReplace, NeverReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const std::string a = dir.path().toStdString() + "/a", b = dir.path().toStdString() + "/b";
    std::ofstream(a) << "new";
    std::ofstream(b) << "old";
    EXPECT_EQ(platform::RenameNoReplace(a, b), EEXIST);
    std::ifstream in(b);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "old");
    const std::string c = dir.path().toStdString() + "/c";
    EXPECT_EQ(platform::RenameNoReplace(a, c), 0);
    EXPECT_FALSE(platform::FileExists(a));
    EXPECT_TRUE(platform::FileExists(c));
}

} // namespace

// The one rule for what the encoder's command line carries as it is; everything else reaches
// the encoder through an alias.
TEST(CommandLineCanCarry, Table)
{
    struct Case
    {
        std::string path;
        bool carried;
    };
    const std::vector<Case> cases = {
        {"/v/clip.avi", true},
        {"/v/春节 快乐.avi", false},       // blank
        {"/v/春节.avi", true},             // UTF-8 is fine
        {"/v/\xF0\x9F\x8E\xAC.avi", true}, // emoji
        {"/v/a\"b.avi", false},
        {"/v/a\tb.avi", false},
        {"/v/a\nb.avi", false},
        {"/v/a\rb.avi", false},
        {"/v/a\x7F"
         "b.avi",
         false},
        {"/v/-i.avi", false}, // the encoder would read it as an option
        {"-i.avi", false},
        {"/v/a-b.avi", true},
        {"/v/caf\xE9.avi", false},          // Latin-1
        {"/v/\xB4\xBA\xBD\xDA.avi", false}, // GBK
        {"/v/\xC0\xAF.avi", false},         // overlong "/"
        {"/v/\xED\xA0\x80.avi", false},     // a surrogate
        {"/v/\xE6\x98.avi", false},         // cut short
        {"/v/" + std::string(246, 'a') + ".avi", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::CommandLineCanCarry(c.path), c.carried) << c.path;
}

TEST(ShortPath, EveryNameTheCommandLineCantCarryGetsAnAliasItCan)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    for (const std::string name : {"a\tb.avi", "-x.avi", "caf\xE9.avi", "\xB4\xBA.mkv", "q\"t.mp4"}) {
        std::ofstream(root + name) << "x";
        const std::string alias = platform::ShortPath(root + name);
        EXPECT_TRUE(platform::CommandLineCanCarry(alias)) << name << " -> " << alias;
        EXPECT_EQ(platform::ExtensionOf(alias), platform::ExtensionOf(name)) << name;
        char target[4096] = {};
        ASSERT_GT(::readlink(alias.c_str(), target, sizeof target - 1), 0) << name;
        EXPECT_EQ(std::string(target), root + name);
    }
    platform::RemoveTempFolder();
}
