/*
 * Tests ReadRegularFile, which reads a file up to a byte bound and returns a status, the data and
 * a reason. A table of cases each builds one kind of entry at a path in a fresh folder: a file, a
 * link, nothing, a pipe, a device or a folder. The expected status, bytes and part of the reason
 * are then checked. Links are followed, any entry that is not a regular file is refused without
 * blocking, and with prefixOnly a file over the bound still gives its first bound bytes.
 */
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/NoRootFileAccess.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Status = platform::RegularFileRead::Status;

// A captureless lambda in each case converts to the make function pointer.
struct Case
{
    const char* name;
    // Makes what lies at `path`; the folder exists.
    void (*make)(const std::string& path);
    // Largest size in bytes that reads as Ok: three bytes with bound 3 pass, four do not.
    std::size_t bound;
    bool prefixOnly;
    Status status;
    const char* data;   // expected bytes (Ok and TooLarge with prefixOnly)
    // An empty text matches any reason, since find of "" gives 0.
    const char* reason; // part of the reason
};

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class RegularFileTest : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir dir;
};

TEST_P(RegularFileTest, ReadsOnlyABoundedRegularFileAndNeverBlocks)
{
    const Case& c = GetParam();
    const std::string path = dir.path().toStdString() + "/file";
    c.make(path);
    // A pipe or device that blocked would hang here until the suite's time limit.
    const platform::RegularFileRead r = platform::ReadRegularFile(path, c.bound, c.prefixOnly);
    EXPECT_EQ(r.status, c.status) << r.reason;
    // Without prefixOnly, the data of a failed read is not checked. dev_zero sets prefixOnly, so
    // it must also give no bytes.
    if (c.status == Status::Ok || c.prefixOnly) {
        EXPECT_EQ(r.data, c.data);
    }
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
}

// Example, prefix_of_a_larger_file: four bytes with bound 3 give TooLarge, but prefixOnly keeps
// "abc". one_byte_too_many gives TooLarge with no data checked and names the bound as larger than
// 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegularFileTest,
    ::testing::Values(Case{"regular", [](const std::string& p) { Write(p, "abc"); }, 3, false, Status::Ok, "abc", ""},
                      Case{"empty", [](const std::string& p) { Write(p, ""); }, 3, false, Status::Ok, "", ""},
                      Case{"link_to_regular",
                           [](const std::string& p) {
                               Write(p + ".real", "x");
                               symlink((p + ".real").c_str(), p.c_str());
                           },
                           3, false, Status::Ok, "x", ""},
                      Case{"missing", [](const std::string&) {}, 3, false, Status::Missing, "", "No such file"},
                      Case{"dangling_link", [](const std::string& p) { symlink((p + ".gone").c_str(), p.c_str()); }, 3,
                           false, Status::Missing, "", "does not exist"},
                      Case{"one_byte_too_many", [](const std::string& p) { Write(p, "abcd"); }, 3, false,
                           Status::TooLarge, "", "larger than 3 bytes"},
                      Case{"prefix_of_a_larger_file", [](const std::string& p) { Write(p, "abcd"); }, 3, true,
                           Status::TooLarge, "abc", "larger than"},
                      Case{"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, 3, false, Status::NotRegular,
                           "", "named pipe"},
                      Case{"dev_zero", [](const std::string& p) { symlink("/dev/zero", p.c_str()); }, 3, true,
                           Status::NotRegular, "", "device"},
                      Case{"folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, 3, false, Status::NotRegular,
                           "", "folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, UnreadableFileNamesTheSystemReason)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/config.ini";
    Write(path, "[s]\nk=v\n");
    chmod(path.c_str(), 0200);
    testsupport::NoRootFileAccess noRoot;
    ASSERT_TRUE(noRoot.Effective());
    // Called without prefixOnly, so that argument has a default.
    const platform::RegularFileRead r = platform::ReadRegularFile(path, 100);
    // The file exists and is regular, so the status is Unreadable rather than Missing, with the
    // system's own text in the reason.
    EXPECT_EQ(r.status, Status::Unreadable);
    EXPECT_NE(r.reason.find("Permission denied"), std::string::npos) << r.reason;
}

TEST(RegularFile, SizeTextNamesTheBound)
{
    // Whole MiB and KiB are named in those units; 1000, not a multiple of 1024, is given in bytes.
    EXPECT_EQ(platform::SizeText(4 * 1024 * 1024), "4 MiB");
    EXPECT_EQ(platform::SizeText(256 * 1024), "256 KiB");
    EXPECT_EQ(platform::SizeText(1000), "1000 bytes");
}

} // namespace
