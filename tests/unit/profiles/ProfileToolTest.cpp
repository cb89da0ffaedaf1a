// corvane-profile against the profiles we ship, and the shipped profiles' own soundness.
#include "platform/TextSplit.h"
#include "profiles/ProfileCipher.h"
#include "profiles/TVideoProfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace profiles;

namespace {

// Exit code, standard output and standard error of one run of the tool.
struct ToolRun
{
    int exitCode;
    std::string out, err;
};

// Waits up to 30 seconds. A run that did not end normally, such as a crash, reports -1 so it
// cannot pass as a clean exit.
ToolRun RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

std::string FirstLine(const QString& path) { return ReadFirstLine(path.toStdString()); }

QStringList ShippedProfiles()
{
    // Lists only the .pf files, sorted by name, so the order is stable and value(0) picks the same
    // profile on every run.
    const QDir dir(QStringLiteral(CORVANE_BIN_DIR "/profile"));
    QStringList paths;
    for (const QString& name : dir.entryList({"*.pf"}, QDir::Files, QDir::Name)) paths << dir.filePath(name);
    return paths;
}

// The tool copied into a folder of its own, so the config.ini beside it is the test's.
class ProfileToolTest : public ::testing::Test
{
protected:
    // A failed copy stops the test before any run could use the build folder's settings file.
    void SetUp() override
    {
        tool = dir.filePath("corvane-profile");
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_BIN_DIR "/corvane-profile"), tool));
    }
    QTemporaryDir dir;
    QString tool;
};

} // namespace

TEST(ShippedProfilesTest, EveryProfileLoadsAndItsDefaultsAreAmongItsChoices)
{
    const QStringList paths = ShippedProfiles();
    // At least twenty are required, so an empty or wrong folder cannot make the loop pass with
    // nothing checked.
    ASSERT_GE(paths.size(), 20);
    QSet<QString> labels;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Shipped plain, so users can read and copy them.
        EXPECT_NE(FirstLine(path).find(kFieldSeparator), std::string::npos);
        TVideoProfile p;
        ASSERT_NO_THROW(p.LoadFromFile(path.toStdString()));
        EXPECT_FALSE(p.ProfileName().empty());
        EXPECT_FALSE(p.Extension().empty());
        EXPECT_FALSE(p.ContainerFormat().empty());
        // The label is name plus "(*.ext)", and no two shipped profiles may share one.
        const QString label = QString::fromStdString(p.ProfileName() + "(*." + p.Extension() + ")");
        EXPECT_FALSE(labels.contains(label)) << "two entries read " << label.toStdString();
        labels.insert(label);
        // A default outside the choices would leave a list-only box empty, and the encoder
        // would then get no value at all.
        const std::pair<std::string, std::string> settings[] = {
            {p.VideoCodecDefault(), p.VideoCodecValues()}, {p.VideoBitrateDefault(), p.VideoBitrateValues()},
            {p.FrameRateDefault(), p.FrameRateValues()},   {p.VideoSizeDefault(), p.VideoSizeValues()},
            {p.AudioCodecDefault(), p.AudioCodecValues()}, {p.AudioBitrateDefault(), p.AudioBitrateValues()},
            {p.SampleRateDefault(), p.SampleRateValues()}, {p.ChannelsDefault(), p.ChannelsValues()},
        };
        // The quality steps must include their own default and the step "bitrate".
        if (p.HasQuality()) {
            const auto steps = platform::SplitNonEmpty(p.QualityValues(), ";");
            EXPECT_NE(std::find(steps.begin(), steps.end(), p.QualityDefault()), steps.end());
            // The steps replace the bitrate but never take it away.
            EXPECT_NE(std::find(steps.begin(), steps.end(), "bitrate"), steps.end());
        }
        // Choices are split on ";" with empty pieces dropped, and each default must be one of
        // them.
        for (const auto& [def, values] : settings) {
            const auto choices = platform::SplitNonEmpty(values, ";");
            EXPECT_NE(std::find(choices.begin(), choices.end(), def), choices.end()) << def << " not in " << values;
        }
        // The codec is fixed by the profile: its box is hidden and must not be editable.
        EXPECT_FALSE(p.VideoCodecEnabled());
        EXPECT_FALSE(p.AudioCodecEnabled());
        EXPECT_TRUE(p.AudioEnabled());
    }
}

TEST_F(ProfileToolTest, ShowPrintsEveryShippedProfileAndEncipheringKeepsItsFields)
{
    for (const QString& path : ShippedProfiles()) {
        SCOPED_TRACE(path.toStdString());
        // The expected output is built from an in-process load, one "Name=value" line per field in
        // list order.
        const ToolRun shown = RunTool(tool, {"show", path});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        // Thirty Name=value lines, names in field order.
        std::string expected;
        TVideoProfile p;
        p.LoadFromFile(path.toStdString());
        for (const auto& [name, value] : p.Fields()) expected += name + "=" + value + "\n";
        EXPECT_EQ(shown.out, expected);

        // Round trip: an enciphered file has no separator on its first line, shows the same
        // fields, and deciphers back to the shipped first line.
        const QString enciphered = dir.filePath("enc.pf");
        const QString plain = dir.filePath("plain.pf");
        ASSERT_EQ(RunTool(tool, {"encipher", path, enciphered}).exitCode, 0);
        EXPECT_EQ(FirstLine(enciphered).find(kFieldSeparator), std::string::npos);
        EXPECT_EQ(RunTool(tool, {"show", enciphered}).out, shown.out);
        ASSERT_EQ(RunTool(tool, {"decipher", enciphered, plain}).exitCode, 0);
        EXPECT_EQ(FirstLine(plain), FirstLine(path));
    }
}

TEST_F(ProfileToolTest, FailuresAreReportedWithTheLoadsMessage)
{
    const auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir.filePath(name).toStdString(), std::ios::binary) << content;
        return dir.filePath(name);
    };
    const QString emptyFile = write("empty.pf", "");
    // Valid enciphered text followed by a blank and then a newline. Only the newline ends the
    // line, so the blank makes decoding fail.
    const QString blank = write("blank.pf", "dJEPcF2suk8= \n");
    const QString encName = write("name.pf", EncipherProfileText("Name only", kDefaultProfileKey));
    const QString shipped = ShippedProfiles().value(0);
    const QString out = dir.filePath("out.pf");
    struct Case
    {
        QStringList args;
        int exitCode;
        std::string inError;
    };
    // Load and format failures exit with 1 and carry the load's message. Encipher refuses an
    // already enciphered input and decipher a plain one. Missing arguments, extra arguments and an
    // unknown command exit with 2 and print the usage text.
    const Case cases[] = {
        {{"show", dir.filePath("missing.pf")}, 1, "No such file or directory"},
        {{"show", emptyFile}, 1, "Invalid file format"},
        {{"show", blank}, 1, "Invalid Base64 Character"},
        {{"show", encName}, 1, "List index out of bounds (1)"},
        {{"encipher", encName, out}, 1, "not a plain profile"},
        {{"encipher", write("short.pf", "A[QUORVEL]B\n"), out}, 1, "List index out of bounds (2)"},
        {{"decipher", shipped, out}, 1, "already plain"},
        {{"decipher", blank, out}, 1, "Invalid Base64 Character"},
        {{}, 2, "Usage"},
        {{"show"}, 2, "Usage"},
        {{"show", shipped, "extra"}, 2, "Usage"},
        {{"encipher", shipped}, 2, "Usage"},
        {{"convert", shipped, out}, 2, "Usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = RunTool(tool, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
        // A failing run must print nothing to standard output.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_FALSE(QFile::exists(out)); // nothing written by a failed command

    // Help exits with 0 and names the key setting.
    const ToolRun help = RunTool(tool, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find(kProfileKeyName), std::string::npos);
}

TEST_F(ProfileToolTest, TheKeySettingBesideTheToolIsUsed)
{
    const QString shipped = ShippedProfiles().value(0);
    const QString enciphered = dir.filePath("enc.pf");
    // The setting beside the copied tool gives it a key other than the default.
    std::ofstream(dir.filePath("config.ini").toStdString()) << "[" << kProfileKeySection << "]\n"
                                                            << kProfileKeyName << "=0011223344556677\n";
    ASSERT_EQ(RunTool(tool, {"encipher", shipped, enciphered}).exitCode, 0);
    DesKey key;
    ASSERT_TRUE(ParseDesKey("0011223344556677", key));
    // The output deciphers with that key, and it differs from what the default key would give.
    EXPECT_EQ(DecipherProfileText(FirstLine(enciphered), key), FirstLine(shipped));
    EXPECT_NE(FirstLine(enciphered), EncipherProfileText(FirstLine(shipped), kDefaultProfileKey));

    // A malformed key is fatal for an enciphered file: exit 1 with the format hint.
    std::ofstream(dir.filePath("config.ini").toStdString()) << "[" << kProfileKeySection << "]\n"
                                                            << kProfileKeyName << "=not-a-key\n";
    const ToolRun r = RunTool(tool, {"show", enciphered});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("16 hexadecimal digits"), std::string::npos) << r.err;
}

// OUT is written only as a regular file: a link, device, FIFO or folder there is refused and
// stays as it was (a FIFO must not hang the tool); "-" is standard output.
TEST_F(ProfileToolTest, OutputIsARegularFileOrStandardOutput)
{
    const QString shipped = ShippedProfiles().value(0);
    const std::string d = dir.path().toStdString() + "/";
    std::ofstream(d + "victim.pf") << "precious\n";
    ASSERT_EQ(symlink((d + "victim.pf").c_str(), (d + "link.pf").c_str()), 0);
    // The link points at the tool's own standard output. It must still be refused as a link, with
    // its target text in the message.
    ASSERT_EQ(symlink("/proc/self/fd/1", (d + "stdout.pf").c_str()), 0);
    ASSERT_EQ(mkfifo((d + "fifo.pf").c_str(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pf"));
    // A null device of our own, never the system's: a fault here must not replace /dev/null.
    const bool haveDevice = mknod((d + "device.pf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!haveDevice) std::cout << "device case skipped: this system lets us make no device node\n";
    struct Case
    {
        std::string out;
        const char* words;
    };
    const Case cases[] = {
        {d + "link.pf", "it is a symbolic link to "},
        {d + "stdout.pf", "it is a symbolic link to /proc/self/fd/1"},
        {d + "fifo.pf", "it is a FIFO"},
        {d + "folder.pf", "it is a folder"},
        {d + "device.pf", "it is a device"},
    };
    // Made first, so decipher has an enciphered input.
    ASSERT_EQ(RunTool(tool, {"encipher", shipped, dir.filePath("enc.pf")}).exitCode, 0);
    for (const char* command : {"encipher", "decipher"}) {
        // Each command refuses every kind of bad OUT with the same message.
        const QString in = QString(command) == "encipher" ? shipped : dir.filePath("enc.pf");
        for (const Case& c : cases) {
            if (c.out == d + "device.pf" && !haveDevice) continue;
            SCOPED_TRACE(std::string(command) + " " + c.out);
            const ToolRun r = RunTool(tool, {command, in, QString::fromStdString(c.out)});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("cannot write " + c.out + ": " + c.words), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    EXPECT_EQ(ReadFirstLine(d + "victim.pf"), "precious");
    struct stat st;
    ASSERT_EQ(lstat((d + "link.pf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((d + "fifo.pf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveDevice) {
        ASSERT_EQ(lstat((d + "device.pf").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // The exact sorted listing shows that no working file or new entry remains. device.pf sorts
    // just after corvane-profile, so it goes at index 1.
    QStringList expected{"corvane-profile", "enc.pf", "fifo.pf", "folder.pf", "link.pf", "stdout.pf", "victim.pf"};
    if (haveDevice) expected.insert(1, "device.pf");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              expected);

    // "-" sends the line to standard output with one newline, and creates no file named "-".
    const ToolRun enciphered = RunTool(tool, {"encipher", shipped, "-"});
    EXPECT_EQ(enciphered.exitCode, 0) << enciphered.err;
    EXPECT_EQ(enciphered.out, FirstLine(dir.filePath("enc.pf")) + "\n");
    const ToolRun plain = RunTool(tool, {"decipher", dir.filePath("enc.pf"), "-"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, FirstLine(shipped) + "\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("-")));
}

// A new file gets the mode the umask gives (files were 0600 whatever the umask); a replaced
// file keeps its own.
TEST_F(ProfileToolTest, OutputModeFollowsTheUmask)
{
    const QString shipped = ShippedProfiles().value(0);
    const std::string kept = dir.filePath("kept.pf").toStdString();
    std::ofstream(kept) << "old\n";
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    struct Case
    {
        mode_t umask;
        const char* name;
        mode_t mode;
    };
    // 002 gives 0664. kept.pf was 0640 and keeps that under 022.
    const Case cases[] = {{022, "a.pf", 0644}, {077, "b.pf", 0600}, {002, "c.pf", 0664}, {022, "kept.pf", 0640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child process inherits the umask set here. It is restored before any ASSERT could
        // leave the loop.
        const mode_t old = umask(c.umask);
        const ToolRun r = RunTool(tool, {"encipher", shipped, dir.filePath(c.name)});
        umask(old);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(dir.filePath(c.name).toStdString().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}
