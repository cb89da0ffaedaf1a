// corvane-batch as a script uses it: the real program, the real encoder, the shipped profiles.
#include "support/Processes.h"
#include "support/LyingMp3.h"
#include "support/ProfileCommand.h"
#include "support/ProgramFolder.h"
#include "support/RunProgram.h"
#include "engine/RowCommand.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using profiles::Setting;
using testsupport::RunProgram;

const QString kBatch = CORVANE_BIN_DIR "/corvane-batch";

struct Result
{
    int status = -1;
    std::string out, err;
};

Result Batch(const QStringList& args)
{
    QByteArray out, err;
    Result r;
    r.status = RunProgram(kBatch, args, &out, &err);
    r.out = out.toStdString();
    r.err = err.toStdString();
    return r;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The lines with the figure of a verified output (" (verified, SSIM 0.987)") taken off the
// "converted" lines, which must each carry one: the figure depends on the codec's build.
std::vector<std::string> VerifiedLines(const std::string& text)
{
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) {
        if (line.rfind("converted  ", 0) != 0) continue;
        const std::size_t at = line.rfind(" (verified, SSIM 0.");
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos && line.back() == ')') line.resize(at);
    }
    return lines;
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class BatchE2E : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_batch";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        fs::create_directories(root + "/in/sub/deeper");
        fs::create_directories(root + "/out");
        MakeClip(root + "/in/a.avi", 1);
    }
    // QTemporaryDir can't name what is not UTF-8, so it would leave such files behind.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static void MakeClip(const std::string& path, int seconds)
    {
        QByteArray err;
        const QString d = QString::number(seconds);
        ASSERT_EQ(RunProgram("ffmpeg",
                             {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d,
                              "-f", "lavfi", "-i", "sine=duration=" + d, "-c:v", "mpeg4", "-c:a", "mp3",
                              QString::fromStdString(path)},
                             nullptr, &err),
                  0)
            << err.toStdString();
    }
    QTemporaryDir dir;
    std::string root;
};

TEST_F(BatchE2E, ConvertsAFolderTreeTwoAtATimeWithJsonEvents)
{
    fs::copy_file(root + "/in/a.avi", root + "/in/sub/b.avi");
    fs::copy_file(root + "/in/a.avi", root + "/in/sub/deeper/c.avi");
    std::ofstream(root + "/in/sub/broken.avi") << "not a video";

    const Result r = Batch({"--profile", "01-mp4-mpeg4", "--recursive", "--jobs", "2", "--json", "--output",
                            QString::fromStdString(root + "/out"), QString::fromStdString(root + "/in")});
    EXPECT_EQ(r.status, 1) << r.err;
    std::map<std::string, QJsonObject> ended;
    QJsonObject summary;
    for (const std::string& line : Lines(r.out)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        const QJsonObject o = doc.object();
        if (o["event"] == "ended") ended[fs::path(o["file"].toString().toStdString()).filename()] = o;
        if (o["event"] == "summary") summary = o;
    }
    EXPECT_EQ(summary["converted"].toInt(), 3);
    EXPECT_EQ(summary["verified"].toInt(), 3);
    EXPECT_GT(summary["lowest_ssim"].toDouble(), 0.8);
    EXPECT_EQ(summary["suspicious"].toInt(-1), 0);
    EXPECT_EQ(summary["failed"].toInt(), 1);
    EXPECT_EQ(summary["exit"].toInt(), 1);
    ASSERT_EQ(ended.size(), 4u);
    EXPECT_EQ(ended["broken.avi"]["verdict"], "failed");
    // Random bytes are no media at all: said so, not blamed on a missing decoder.
    EXPECT_EQ(ended["broken.avi"]["reason"], "not a video or audio file Corvane can read");
    EXPECT_EQ(ended["broken.avi"]["kind"], "not_media");
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(ended[std::string(name) + ".avi"]["verdict"], "converted") << name;
        // Each output was read back and its pictures held against the source's.
        EXPECT_EQ(ended[std::string(name) + ".avi"]["verified"], true) << name;
        EXPECT_GT(ended[std::string(name) + ".avi"]["ssim"].toDouble(), 0.8) << name;
        QByteArray out;
        EXPECT_EQ(RunProgram("ffprobe",
                             {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                              QString::fromStdString(root + "/out/" + name + ".mp4")},
                             &out),
                  0);
        EXPECT_NE(out.toStdString().find("mpeg4"), std::string::npos) << name;
    }
}

TEST_F(BatchE2E, AnExistingOutputIsReplacedOnlyWhenAskedTo)
{
    struct Case
    {
        const char* mode;
        int status;
        bool replaced;
        bool renamed;
    };
    for (const Case& c : {Case{"skip", 0, false, false}, Case{"overwrite", 0, true, false},
                          Case{"rename", 0, false, true}, Case{"fail", 1, false, false}}) {
        SCOPED_TRACE(c.mode);
        const std::string existing = root + "/out/a.mp4";
        fs::remove(root + "/out/a(1).mp4");
        std::ofstream(existing, std::ios::trunc) << "the user's own file";
        const Result r = Batch({"-p", "01-mp4-mpeg4", "--if-exists", c.mode, "--json", "-o",
                                QString::fromStdString(root + "/out"), QString::fromStdString(root + "/in/a.avi")});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(Read(existing) != "the user's own file", c.replaced);
        EXPECT_EQ(fs::exists(root + "/out/a(1).mp4"), c.renamed);
        if (std::string(c.mode) == "fail") {
            EXPECT_NE(r.out.find("exists already"), std::string::npos) << r.out;
        }
    }
}

// A file is told as converting once its encoder starts: one whose output is kept gets its
// "skipped" line alone, in plain lines and in JSON events alike.
TEST_F(BatchE2E, ASkippedFileIsToldOnce)
{
    MakeClip(root + "/in/b.avi", 1);
    std::ofstream(root + "/out/a.mp4") << "the user's own file";
    const QStringList args{"-p",
                           "01-mp4-mpeg4",
                           "-o",
                           QString::fromStdString(root + "/out"),
                           QString::fromStdString(root + "/in/a.avi"),
                           QString::fromStdString(root + "/in/b.avi")};
    const Result plain = Batch(args);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(VerifiedLines(plain.out), (std::vector<std::string>{"skipped    " + root + "/in/a.avi -> " + root + "/out/a.mp4",
                                                          "converting " + root + "/in/b.avi",
                                                          "converted  " + root + "/in/b.avi -> " + root + "/out/b.mp4",
                                                          "1 converted, 1 skipped, 0 failed"}));
    fs::remove(root + "/out/b.mp4");
    const Result json = Batch(QStringList{"--json"} + args);
    EXPECT_EQ(json.status, 0) << json.err;
    std::vector<std::string> events;
    for (const std::string& line : Lines(json.out)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o["event"] == "progress") continue;
        events.push_back(o["event"].toString().toStdString() + " "
                         + fs::path(o["file"].toString().toStdString()).filename().string());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ended a.avi", "started b.avi", "ended b.avi", "summary "}));
}

TEST_F(BatchE2E, BadUsageEndsWithStatusTwoAndOneLine)
{
    struct Case
    {
        QStringList args;
        const char* says;
    };
    const QString in = QString::fromStdString(root + "/in");
    for (const Case& c :
         {Case{{"-p", "no such profile", in}, "--list-profiles"},
          Case{{"-p", "01-mp4-mpeg4", "--video-bitrate", "5", in}, "offers"},
          Case{{"-p", "01-mp4-mpeg4", "--size", "999x1", in}, "offers"},
          Case{{"-p", "01-mp4-mpeg4", QString::fromStdString(root + "/missing")}, "no file or folder"},
          Case{{"-p", QString::fromStdString(root + "/missing.pf"), in}, "no profile file"},
          Case{{"-p", "01-mp4-mpeg4", "-o", QString::fromStdString(root + "/nowhere"), in}, "no output folder"},
          Case{{"-p", "01-mp4-mpeg4", "--jobs", "many", in}, "--jobs"},
          Case{{"-p", "01-mp4-mpeg4", "--start", "1:2", in}, "HH:MM:SS"}, Case{{"--frobnicate", in}, "unknown option"},
          Case{{"-p", "01-mp4-mpeg4", "--max-size", "big", in}, "--max-size takes megabytes"},
          Case{{"-p", "01-mp4-mpeg4", "--max-size", "0.001", in}, "--max-size takes megabytes"},
          Case{{"-p", "20-mp3", "--max-size", "8", in}, "--max-size is for video profiles"},
          Case{{"-p", "02-mp4-h264", "--quality", "best", in}, "high, normal, small or bitrate"},
          Case{{"-p", "01-mp4-mpeg4", "--quality", "high", in}, "has no quality steps"},
          Case{{"-p", "02-mp4-h264", "--quality", "small", "--video-bitrate", "768", in}, "exclude each other"},
          Case{{in}, "--profile"}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Batch(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The dry run prints exactly what the window's run would start for the same rows and the same
// choices in its settings boxes.
TEST_F(BatchE2E, DryRunPrintsTheWindowsCommandLines)
{
    struct Case
    {
        const char* profile;
        std::map<Setting, std::string> chosen;
        std::string start, duration;
    };
    const std::vector<Case> cases = {
        {"01-mp4-mpeg4", {}, "", ""},
        // A bitrate alone converts by it, as the window does with "By bitrate" chosen.
        {"02-mp4-h264",
         {{Setting::VideoSize, "640x480"},
          {Setting::VideoBitrate, "1500"},
          {Setting::Aspect, "16:9"},
          {Setting::Quality, "bitrate"}},
         "",
         ""},
        {"26-mp4-hevc", {}, "", ""},
        {"27-webm-vp9", {{Setting::Quality, "high"}}, "", ""},
        {"05-3gp-h263", {}, "00:00:01", "00:00:02"},
        {"20-mp3", {{Setting::AudioBitrate, "192"}, {Setting::SampleRate, "48000"}}, "", "00:00:05"},
    };
    const std::string out = root + "/out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // A fresh window's boxes: the aspect box keeps its choice from one profile to the next.
        testsupport::ProfileCommandBuilder builder;
        std::string profilePath;
        for (const std::string& p : testsupport::ProfileCommandBuilder::ShippedProfiles())
            if (fs::path(p).stem() == c.profile) profilePath = p;
        ASSERT_FALSE(profilePath.empty());
        engine::EncoderCommandInputs in = builder.InputsFor(profilePath, c.chosen);
        in.InParts = true; // as the window converts

        engine::TFFMpeg ffmpeg;
        const std::string source = root + "/in/a.avi";
        const engine::RowPaths paths = engine::RowPathsFor(source, engine::OutputFoldersFor(out), in.CurrentExtension);
        const std::string expected = engine::RowJob(ffmpeg, in, paths, engine::EncoderTargetFor(paths),
                                                    c.start.empty() ? "00:00:00" : c.start, c.duration)
                                         .CommandLine();

        QStringList args = {"--dry-run", "-p", c.profile, "-o", QString::fromStdString(out)};
        static const std::map<Setting, QString> options = {
            {Setting::VideoSize, "--size"},         {Setting::VideoBitrate, "--video-bitrate"},
            {Setting::Aspect, "--aspect"},          {Setting::AudioBitrate, "--audio-bitrate"},
            {Setting::SampleRate, "--sample-rate"}, {Setting::Quality, "--quality"}};
        for (const auto& [setting, text] : c.chosen) {
            // The bitrate says "by bitrate" by itself; --quality goes along only with a step.
            if (setting == Setting::Quality && c.chosen.count(Setting::VideoBitrate)) continue;
            args << options.at(setting) << QString::fromStdString(text);
        }
        if (!c.start.empty()) args << "--start" << QString::fromStdString(c.start);
        if (!c.duration.empty()) args << "--duration" << QString::fromStdString(c.duration);
        args << QString::fromStdString(source);
        const Result r = Batch(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected + "\n");
        EXPECT_FALSE(fs::exists(out + "/a.mp4"));
    }
}

// A profile is found by the name --list-profiles prints, even one with a '/' in it, and gives the
// same command line as its file does; a file is a profile path with or without ".pf".
// --list-profiles as a table: a line naming the folder, a heading, then per profile its file's
// stem, then the columns, the name as the format list shows it last. Returns the rows by stem,
// each as its columns (the name as one).
std::map<std::string, std::vector<std::string>> ListedProfiles(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    std::map<std::string, std::vector<std::string>> rows;
    if (lines.size() < 2) return rows;
    const std::size_t nameColumn = lines[1].find("NAME");
    for (std::size_t i = 2; i < lines.size() && nameColumn != std::string::npos; ++i) {
        std::istringstream columns(lines[i].substr(0, nameColumn));
        std::vector<std::string> row;
        for (std::string column; columns >> column;) row.push_back(column);
        if (row.empty()) continue;
        row.push_back(lines[i].substr(nameColumn));
        rows[row[0]] = row;
    }
    return rows;
}

// Each shipped profile with what it makes unless told otherwise, as the profile tool reads
// the same file: the container, the video codec, frame size ("<=" where the size is a limit),
// bitrate and rate, and the audio codec, bitrate, rate and channels ("auto" for what the
// profile leaves to the encoder, "-" for the video of an audio format).
TEST_F(BatchE2E, ListProfilesShowsWhatEachMakes)
{
    const Result list = Batch({"--list-profiles"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Profiles in " CORVANE_BIN_DIR "/profile/ (choose one with -p and its PROFILE or its NAME):");
    std::istringstream heading(lines[1]);
    std::vector<std::string> columns{std::istream_iterator<std::string>(heading), {}};
    EXPECT_EQ(columns, (std::vector<std::string>{"PROFILE", "FORMAT", "VIDEO", "SIZE", "KBIT/S", "QUALITY", "FPS",
                                                 "AUDIO", "KBIT/S", "HZ", "CH", "NAME"}));
    const auto rows = ListedProfiles(list.out);
    std::size_t shipped = 0;
    for (const auto& entry : fs::directory_iterator(CORVANE_BIN_DIR "/profile")) {
        const std::string stem = entry.path().stem();
        SCOPED_TRACE(stem);
        ++shipped;
        QByteArray shown;
        ASSERT_EQ(
            RunProgram(CORVANE_BIN_DIR "/corvane-profile", {"show", QString::fromStdString(entry.path())}, &shown), 0);
        std::map<std::string, std::string> field;
        for (const std::string& line : Lines(shown.toStdString()))
            field[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        const auto value = [&](const std::string& name) {
            const std::string v = field[name + "Default"];
            return v == "-1" ? std::string("auto") : v.substr(v.find(']') == std::string::npos ? 0 : v.find(']') + 1);
        };
        const bool video = field["VideoEnabled"] == "1";
        const auto ifVideo = [video](const std::string& text) { return video ? text : std::string("-"); };
        const std::string size = value("VideoSize");
        ASSERT_TRUE(rows.count(stem)) << list.out;
        EXPECT_EQ(rows.at(stem),
                  (std::vector<std::string>{
                      stem, field["ContainerFormat"], ifVideo(value("VideoCodec")),
                      ifVideo((field["FrameFit"] == "within" ? "<=" : "") + size), ifVideo(value("VideoBitrate")),
                      ifVideo(field["QualityDefault"].empty() ? "-" : field["QualityDefault"]),
                      ifVideo(value("FrameRate")), value("AudioCodec"), value("AudioBitrate"), value("SampleRate"),
                      value("Channels"), field["ProfileName"] + "(*." + field["Extension"] + ")"}));
    }
    EXPECT_EQ(rows.size(), shipped);
    // The help says what the listing holds.
    const Result help = Batch({"--help"});
    EXPECT_NE(help.out.find("--list-profiles       print each profile with its format and the video and audio"),
              std::string::npos)
        << help.out;
}

TEST_F(BatchE2E, AProfileIsChosenByItsListedNameEvenWithASlash)
{
    const Result list = Batch({"--list-profiles"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::pair<std::string, std::string>> slashed; // name, file
    for (const auto& [stem, row] : ListedProfiles(list.out))
        if (row.back().find('/') != std::string::npos)
            slashed.emplace_back(row.back(), CORVANE_BIN_DIR "/profile/" + stem + ".pf");
    ASSERT_FALSE(slashed.empty()) << list.out;
    bool ipod = false;
    const auto dryRun = [&](const std::string& profile) {
        return Batch({"--dry-run", "-p", QString::fromStdString(profile), "-o", QString::fromStdString(root + "/out"),
                      QString::fromStdString(root + "/in/a.avi")});
    };
    for (const auto& [name, file] : slashed) {
        ipod = ipod || name == "iPod / iPhone(*.mp4)";
        const Result byFile = dryRun(file);
        ASSERT_EQ(byFile.status, 0) << byFile.err;
        fs::copy_file(file, root + "/profile without ending", fs::copy_options::overwrite_existing);
        const std::string bare = name.substr(0, name.rfind("(*."));
        for (const std::string& profile : {name, bare, root + "/profile without ending"}) {
            SCOPED_TRACE(profile);
            const Result r = dryRun(profile);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, byFile.out);
        }
    }
    EXPECT_TRUE(ipod) << list.out;
}

// The summary names each file that did not convert, with the reason it failed: a file of random
// bytes under a video's name is no video at all.
TEST_F(BatchE2E, TheSummaryListsEachFailedFileWithItsReason)
{
    std::string junk(64 * 1024, '\0');
    std::mt19937 bytes(7);
    for (char& c : junk) c = static_cast<char>(bytes());
    std::ofstream(root + "/in/clip.mp4", std::ios::binary) << junk;
    const QStringList args = {"-p",
                              "01-mp4-mpeg4",
                              "-o",
                              QString::fromStdString(root + "/out"),
                              QString::fromStdString(root + "/in/a.avi"),
                              QString::fromStdString(root + "/in/clip.mp4")};

    const Result json = Batch(QStringList(args) << "--json");
    EXPECT_EQ(json.status, 1) << json.err;
    QJsonObject summary, ended;
    for (const std::string& line : Lines(json.out)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o["event"] == "summary") summary = o;
        if (o["event"] == "ended" && o["file"].toString().endsWith("clip.mp4")) ended = o;
    }
    ASSERT_FALSE(summary.isEmpty()) << json.out;
    for (const auto& [key, count] : std::map<QString, int>{
             {"converted", 1}, {"skipped", 0}, {"failed", 1}, {"stopped", 0}, {"left_out", 0}, {"not_started", 0}}) {
        EXPECT_EQ(summary[key].toInt(-1), count) << key.toStdString();
    }
    const QJsonArray files = summary["files"].toArray();
    ASSERT_EQ(files.size(), 1) << json.out;
    const QJsonObject failed = files[0].toObject();
    EXPECT_EQ(failed["row"].toInt(), 2);
    EXPECT_EQ(failed["file"].toString().toStdString(), root + "/in/clip.mp4");
    EXPECT_EQ(failed["verdict"], "failed");
    EXPECT_FALSE(failed["reason"].toString().isEmpty()) << json.out;
    EXPECT_EQ(failed["reason"], ended["reason"]);
    EXPECT_EQ(failed["kind"], "not_media") << json.out;

    // Once more as plain lines: a.mp4 is there now and kept.
    const Result text = Batch(args);
    EXPECT_EQ(text.status, 1) << text.err;
    ASSERT_FALSE(Lines(text.out).empty());
    EXPECT_EQ(Lines(text.out).back(), "0 converted, 1 skipped, 1 failed") << text.out;
}

// An MP3 of five seconds whose header claims ten hours converts to its end: the output is
// complete and under its final name, and the run says it is short of its source, in JSON and in
// plain lines (with --quiet too), with an exit status of its own. Later rows may not replace it,
// and a failure outranks it in the exit status.
TEST_F(BatchE2E, AFileFarShorterThanItClaimsIsToldAsShort)
{
    const std::string honest = root + "/honest.mp3", lying = root + "/in/radio show.mp3";
    QByteArray err;
    ASSERT_EQ(RunProgram("ffmpeg",
                         {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=5",
                          "-c:a", "libmp3lame", "-b:a", "64k", QString::fromStdString(honest)},
                         nullptr, &err),
              0)
        << err.toStdString();
    std::ofstream(lying, std::ios::binary) << testsupport::ClaimingTenHours(Read(honest));
    const QString out = QString::fromStdString(root + "/out");
    const std::string output = root + "/out/radio show.mp3";
    const auto seconds = [&output] {
        QByteArray probed;
        RunProgram(
            "ffprobe",
            {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", QString::fromStdString(output)},
            &probed);
        return probed.trimmed().toDouble();
    };

    const Result json = Batch({"--json", "-p", "20-mp3", "-o", out, QString::fromStdString(lying),
                               QString::fromStdString(root + "/in/a.avi")});
    EXPECT_EQ(json.status, 3) << json.out << json.err;
    QJsonObject ended, summary;
    for (const std::string& line : Lines(json.out)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o["event"] == "ended" && o["row"].toInt() == 1) ended = o;
        if (o["event"] == "summary") summary = o;
    }
    EXPECT_EQ(ended["verdict"], "short") << json.out;
    EXPECT_EQ(ended["output"].toString().toStdString(), output);
    const std::string reason = ended["reason"].toString().toStdString();
    EXPECT_NE(reason.find("the output holds only 00:00:0"), std::string::npos) << reason;
    EXPECT_NE(reason.find(" that " + lying + " says it lasts"), std::string::npos) << reason;
    EXPECT_FALSE(ended.contains("kind")) << "a short file is no failure";
    EXPECT_EQ((std::vector<std::string>{"a.mp3", "radio show.mp3"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root + "/out")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }()) << "the short file has its final name, and no working or partial file is left";
    EXPECT_NEAR(seconds(), 5.0, 0.5) << "all that could be read is converted";

    for (const auto& [key, count] : std::map<QString, int>{{"converted", 1}, {"short", 1}, {"failed", 0}})
        EXPECT_EQ(summary[key].toInt(-1), count) << key.toStdString();
    EXPECT_EQ(summary["exit"].toInt(), 3);
    const QJsonArray files = summary["files"].toArray();
    ASSERT_EQ(files.size(), 1) << json.out;
    const QJsonObject told = files[0].toObject();
    EXPECT_EQ(told["row"].toInt(), 1);
    EXPECT_EQ(told["verdict"], "short");
    EXPECT_EQ(told["reason"], ended["reason"]);
    EXPECT_EQ(told["output"].toString().toStdString(), output);

    // Plain and quiet, overwriting: the short file's line is printed all the same; a second
    // source of the same output name may not replace it, and that failure decides the status.
    fs::create_directories(root + "/in/again");
    fs::copy_file(root + "/in/a.avi", root + "/in/again/radio show.avi");
    const Result text =
        Batch({"--quiet", "--if-exists", "overwrite", "-p", "20-mp3", "-o", out, QString::fromStdString(lying),
               QString::fromStdString(root + "/in/again/radio show.avi")});
    EXPECT_EQ(text.status, 1) << text.out << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 3u) << text.out;
    EXPECT_EQ(lines[0].rfind("short      " + lying + " -> " + output + ": the output holds only ", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("was converted from " + lying + " earlier in this run"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "0 converted, 0 skipped, 1 failed, 1 short");
    EXPECT_NEAR(seconds(), 5.0, 0.5) << "the one-second clip did not replace the short file";
}

// An output that does not read back as asked: corvane-batch runs the real encoder, whose output
// loses its sound before the encoder's own check reads it back (a stand-in in the program folder
// converts, takes the sound out, then has the real encoder check the file as after a conversion).
// The file keeps its final name, the JSON events and the plain line say why, and the status says
// that not every output is to be trusted.
TEST_F(BatchE2E, AnOutputThatDoesNotReadBackAsAskedIsSuspicious)
{
    const testsupport::TestFolders folders = testsupport::MakeTestFolders("batch-suspicious", CORVANE_BIN_DIR);
    const std::string program = folders.program;
    fs::copy_file(kBatch.toStdString(), program + "corvane-batch");
    fs::remove(program + "roza9d.exe");
    std::ofstream(program + "roza9d.exe")
        << "#!/bin/sh\n"
           "real='" CORVANE_BIN_DIR "/roza9d.exe'\n"
           // The questions about the source (its shape, for the aspect) go to the real one as they are.
           "case \"$1\" in -probe|-version) exec \"$real\" \"$@\";; esac\n"
           // The conversion runs under the shell, not as corvane-batch's own child.
           "env -u ROZA9D_PARENT_PID \"$real\" \"$@\" || exit $?\n"
           "for a; do out=$a; done\n"
           "ffmpeg -v error -y -i \"$out\" -map 0:v -c copy -f mp4 \"$out.nosound\" && mv \"$out.nosound\" \"$out\"\n"
           "exec \"$real\" -verify \"$@\"\n";
    fs::permissions(program + "roza9d.exe", fs::perms::owner_all);
    const QString batch = QString::fromStdString(program + "corvane-batch");
    const std::string output = folders.out + "a.mp4";
    const auto run = [&](const QStringList& more) {
        QByteArray out, err;
        Result r;
        r.status = RunProgram(batch,
                              QStringList{"-p", "01-mp4-mpeg4", "--if-exists", "overwrite", "-o",
                                          QString::fromStdString(folders.out), QString::fromStdString(root + "/in/a.avi")}
                                  + more,
                              &out, &err);
        r.out = out.toStdString();
        r.err = err.toStdString();
        return r;
    };

    const Result json = run({"--json"});
    EXPECT_EQ(json.status, 3) << json.out << json.err;
    QJsonObject ended, summary;
    for (const std::string& line : Lines(json.out)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o["event"] == "ended") ended = o;
        if (o["event"] == "summary") summary = o;
    }
    const QString reason = "the output has no sound, though the source has sound and the job keeps it";
    EXPECT_EQ(ended["verdict"], "suspicious") << json.out;
    EXPECT_EQ(ended["suspicious"], reason) << json.out;
    EXPECT_EQ(ended["reason"], reason);
    EXPECT_FALSE(ended.contains("verified"));
    EXPECT_EQ(ended["output"].toString().toStdString(), output);
    EXPECT_TRUE(fs::exists(output)) << "a suspicious output is kept under its final name";
    EXPECT_EQ(summary["suspicious"].toInt(), 1);
    EXPECT_EQ(summary["converted"].toInt(-1), 0);
    const QJsonArray files = summary["files"].toArray();
    ASSERT_EQ(files.size(), 1) << json.out;
    EXPECT_EQ(files[0].toObject()["verdict"], "suspicious");
    EXPECT_EQ(files[0].toObject()["reason"], reason);
    EXPECT_EQ(files[0].toObject()["output"].toString().toStdString(), output);

    // Plain and quiet: told all the same, as a short file is.
    const Result text = run({"--quiet"});
    EXPECT_EQ(text.status, 3) << text.out << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 2u) << text.out;
    EXPECT_EQ(lines[0], "suspicious " + root + "/in/a.avi -> " + output + ": " + reason.toStdString());
    EXPECT_EQ(lines[1], "0 converted, 0 skipped, 0 failed, 1 suspicious");
    fs::remove_all(folders.work);
}

// A verified file's plain line carries its likeness to the source.
TEST_F(BatchE2E, APlainLineTellsTheVerifiedLikeness)
{
    const Result r = Batch({"-p", "01-mp4-mpeg4", "-o", QString::fromStdString(root + "/out"),
                            QString::fromStdString(root + "/in/a.avi")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("converted  ", 0) == 0; });
    ASSERT_NE(line, lines.end()) << r.out;
    EXPECT_NE(line->find(" -> " + root + "/out/a.mp4 (verified, SSIM 0."), std::string::npos) << *line;
}

// The window's folder scan takes clip.MP4 and movie.flv from this folder and nothing else
// (tests/gui/sources); so does corvane-batch. A file named on the command line that the rule
// turns away is said on standard error, and the others are converted all the same.
TEST_F(BatchE2E, TakesTheFilesTheWindowTakes)
{
    const std::string mixed = root + "/mixed";
    fs::create_directories(mixed);
    for (const char* name : {"main.c", "notes.a", "x.h", "movie.flv", "clip.MP4"})
        std::ofstream(mixed + "/" + name) << "x";
    const QString out = QString::fromStdString(root + "/out");

    Result r = Batch({"--dry-run", "-p", "01-mp4-mpeg4", "-o", out, QString::fromStdString(mixed)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> commands = Lines(r.out);
    ASSERT_EQ(commands.size(), 2u) << r.out;
    EXPECT_NE(commands[0].find(mixed + "/clip.MP4"), std::string::npos) << commands[0];
    EXPECT_NE(commands[1].find(mixed + "/movie.flv"), std::string::npos) << commands[1];
    EXPECT_EQ(r.err, "") << "what a folder scan leaves out is passed over";

    r = Batch({"--dry-run", "-p", "01-mp4-mpeg4", "-o", out, QString::fromStdString(mixed + "/notes.a"),
               QString::fromStdString(root + "/in/a.avi")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "corvane-batch: not converting " + mixed + "/notes.a: it is not a type of file Corvane reads\n");
    commands = Lines(r.out);
    ASSERT_EQ(commands.size(), 1u) << r.out;
    EXPECT_NE(commands[0].find(root + "/in/a.avi"), std::string::npos) << commands[0];
}

TEST_F(BatchE2E, CtrlCStopsTheRunAndKeepsThePartialOutput)
{
    MakeClip(root + "/in/long.avi", 60);
    QProcess batch;
    batch.start(kBatch, {"-p", "01-mp4-mpeg4", "--json", "--jobs", "1", "-o", QString::fromStdString(root + "/out"),
                         QString::fromStdString(root + "/in/long.avi"), QString::fromStdString(root + "/in/a.avi")});
    ASSERT_TRUE(batch.waitForStarted());
    // Once the encoder reports progress past the start it is well under way (a stop before the
    // first packet leaves no file at all).
    std::string seen;
    const auto underWay = [&seen] {
        for (const std::string& line : Lines(seen))
            if (line.find("\"progress\"") != std::string::npos && line.find("\"percent\":0,") == std::string::npos)
                return true;
        return false;
    };
    while (!underWay() && batch.waitForReadyRead(20000)) seen += batch.readAllStandardOutput().toStdString();
    ASSERT_TRUE(underWay()) << seen;
    ::kill(static_cast<pid_t>(batch.processId()), SIGINT);
    ASSERT_TRUE(batch.waitForFinished(20000));
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 130);
    seen += batch.readAllStandardOutput().toStdString();
    EXPECT_NE(seen.find("\"stopped\""), std::string::npos) << seen;
    EXPECT_FALSE(fs::exists(root + "/out/long.mp4"));
    EXPECT_TRUE(fs::exists(root + "/out/long (partial).mp4"));
    EXPECT_FALSE(fs::exists(root + "/out/a.mp4"));

    // The summary tells how far the stopped file got and where it is, and the file never begun.
    QJsonObject summary;
    for (const std::string& line : Lines(seen))
        if (line.find("\"summary\"") != std::string::npos)
            summary = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    EXPECT_EQ(summary["stopped"].toInt(), 1) << seen;
    EXPECT_EQ(summary["not_started"].toInt(), 1) << seen;
    const QJsonArray files = summary["files"].toArray();
    ASSERT_EQ(files.size(), 2) << seen;
    const QJsonObject stopped = files[0].toObject(), notStarted = files[1].toObject();
    EXPECT_EQ(stopped["verdict"], "stopped");
    EXPECT_EQ(stopped["output"].toString().toStdString(), root + "/out/long (partial).mp4");
    EXPECT_EQ(stopped["span_seconds"].toInt(), 60);
    EXPECT_GE(stopped["reached_seconds"].toInt(-1), 0);
    EXPECT_LT(stopped["reached_seconds"].toInt(), 60);
    EXPECT_EQ(notStarted["verdict"], "not_started");
    EXPECT_EQ(notStarted["file"].toString().toStdString(), root + "/in/a.avi");
}

// The events of a --json run, each line parsed.
std::vector<QJsonObject> Events(const std::string& out)
{
    std::vector<QJsonObject> events;
    for (const std::string& line : Lines(out)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        events.push_back(doc.object());
    }
    return events;
}

// A name that is not UTF-8 can only be shown with replacement characters; the JSON gives its
// bytes as well, so a script finds the file again. UTF-8 names get the text alone.
TEST_F(BatchE2E, JsonGivesTheExactBytesOfANameThatIsNotUtf8)
{
    const std::string in = root + "/latin1/";
    fs::create_directories(in);
    const std::string clip = in + "caf\xe9.avi", junk = in + "d\xe9j\xe0.avi";
    fs::copy_file(root + "/in/a.avi", clip);
    fs::copy_file(root + "/in/a.avi", in + "plain.avi");
    std::ofstream(junk) << "not a video";

    const Result r = Batch(
        {"-p", "01-mp4-mpeg4", "--json", "-o", QString::fromStdString(root + "/out"), QString::fromStdString(in)});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto bytes = [](const QJsonObject& o, const char* key) {
        return QByteArray::fromBase64(o[key].toString().toLatin1()).toStdString();
    };
    std::map<std::string, std::vector<QJsonObject>> byFile; // by the exact bytes
    QJsonObject summary;
    for (const QJsonObject& o : Events(r.out)) {
        if (o["event"] == "summary") {
            summary = o;
            continue;
        }
        if (o.contains("file_bytes")) {
            EXPECT_TRUE(o["file"].toString().contains(QChar::ReplacementCharacter)) << "shown as text as well";
            byFile[bytes(o, "file_bytes")].push_back(o);
        } else {
            byFile[o["file"].toString().toStdString()].push_back(o);
        }
    }
    ASSERT_EQ(byFile.size(), 3u) << r.out;
    for (const QJsonObject& o : byFile[clip]) {
        if (o["event"] != "ended") continue;
        EXPECT_EQ(o["verdict"], "converted");
        EXPECT_EQ(bytes(o, "output_bytes"), root + "/out/caf\xe9.mp4");
        EXPECT_TRUE(fs::exists(bytes(o, "output_bytes")));
    }
    for (const QJsonObject& o : byFile[in + "plain.avi"]) {
        EXPECT_FALSE(o.contains("file_bytes")) << "valid UTF-8 stays plain";
        EXPECT_FALSE(o.contains("output_bytes"));
    }
    for (const auto& [file, events] : byFile) EXPECT_GE(events.size(), 2u) << file << ": started and ended";
    const QJsonArray files = summary["files"].toArray();
    ASSERT_EQ(files.size(), 1) << r.out;
    EXPECT_EQ(bytes(files[0].toObject(), "file_bytes"), junk);
    EXPECT_EQ(files[0].toObject()["verdict"], "failed");
}

// A name may hold an escape sequence or a line break; a plain line shows them written out, so
// the name can neither drive the terminal nor pass for a line of its own.
TEST_F(BatchE2E, PlainLinesWriteOutControlCharacters)
{
    const std::string in = root + "/odd/";
    fs::create_directories(in);
    const std::string name = "e\x1b[2Jvil\nline";
    const std::string shown = "e\\e[2Jvil\\nline";
    fs::copy_file(root + "/in/a.avi", in + name + ".avi");
    std::ofstream(root + "/\x1b[2J.txt") << "x";
    const QString out = QString::fromStdString(root + "/out");

    const Result run = Batch({"-p", "01-mp4-mpeg4", "-o", out, QString::fromStdString(in)});
    EXPECT_EQ(run.status, 0) << testing::PrintToString(run.out + run.err);
    const Result dry = Batch({"--dry-run", "-p", "01-mp4-mpeg4", "--if-exists", "overwrite", "-o", out,
                              QString::fromStdString(in), QString::fromStdString(root + "/\x1b[2J.txt")});
    EXPECT_EQ(dry.status, 0) << testing::PrintToString(dry.out + dry.err);
    // Printed through PrintToString, so a failure does not clear the screen of whoever reads it.
    for (const std::string& text : {run.out, dry.out, dry.err})
        EXPECT_EQ(text.find_first_of("\x1b\r"), std::string::npos) << testing::PrintToString(text);
    EXPECT_EQ(VerifiedLines(run.out),
              (std::vector<std::string>{"converting " + in + shown + ".avi",
                                        "converted  " + in + shown + ".avi -> " + root + "/out/" + shown + ".mp4",
                                        "1 converted, 0 skipped, 0 failed"}));
    ASSERT_EQ(Lines(dry.out).size(), 1u) << testing::PrintToString(dry.out);
    EXPECT_NE(dry.out.find(in + shown + ".avi"), std::string::npos) << testing::PrintToString(dry.out);
    EXPECT_EQ(dry.err,
              "corvane-batch: not converting " + root + "/\\e[2J.txt: it is not a type of file Corvane reads\n");
    EXPECT_TRUE(fs::exists(root + "/out/" + name + ".mp4"));
}

// Twenty links to the one folder that holds a clip: twenty paths, one file, one row.
TEST_F(BatchE2E, AFileReachedThroughManyLinksIsOneRow)
{
    const std::string tree = root + "/linked/";
    fs::create_directories(tree + "clips");
    fs::copy_file(root + "/in/a.avi", tree + "clips/a.avi");
    for (int i = 0; i < 20; ++i) fs::create_directory_symlink("clips", tree + "link" + std::to_string(i));

    const Result r = Batch({"--dry-run", "--recursive", "-p", "01-mp4-mpeg4", "-o",
                            QString::fromStdString(root + "/out"), QString::fromStdString(tree)});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find(tree + "clips/a.avi"), std::string::npos) << r.out;
}

// A source name of 251 bytes, converted again and again with --if-exists rename: each new name
// gives up whole characters of the stem for its "(1)" and stays within 255 bytes, and no
// working file is left behind.
TEST_F(BatchE2E, RenameMakesRoomInALongName)
{
    std::string stem = "x";
    for (int i = 0; i < 123; ++i) stem += "\xc3\xa9"; // 247 bytes of é
    fs::copy_file(root + "/in/a.avi", root + "/in/" + stem + ".avi");
    const std::string out = root + "/out/";
    for (const char* numbers : {"", "(1)", "(1)(1)", "(1)(1)(1)"}) {
        SCOPED_TRACE(numbers);
        const Result r = Batch({"-p", "01-mp4-mpeg4", "--if-exists", "rename", "-o", QString::fromStdString(out),
                                QString::fromStdString(root + "/in/" + stem + ".avi")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string ending = std::string(numbers) + ".mp4";
        std::vector<std::string> made;
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".converting"), std::string::npos) << name;
            EXPECT_LE(name.size(), 255u) << name;
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0
                && name.find(std::string(numbers) + "(1)") == std::string::npos)
                made.push_back(name);
        }
        ASSERT_EQ(made.size(), 1u) << r.out;
        const std::string kept = made[0].substr(0, made[0].size() - ending.size());
        EXPECT_EQ(stem.compare(0, kept.size(), kept), 0) << made[0];
        EXPECT_EQ(kept.size() % 2, 1u) << "cut inside a character: " << made[0];
        EXPECT_GT(fs::file_size(out + made[0]), 0u);
    }
}

} // namespace

namespace {

// Nothing of the user's is replaced behind their back, even with --if-exists overwrite: not a
// source of the run (the output folder is the source folder), not what another row of the same
// run wrote (a.avi and a.mkv both make a.mp4), not a link, FIFO or device under the output name;
// a replaced regular file keeps its permissions and owner.
TEST_F(BatchE2E, OverwriteReplacesOnlyTheUsersRegularFiles)
{
    const std::string out = root + "/out/";
    const auto run = [&](const QStringList& inputs, const std::string& to) {
        QStringList args = {"-p", "01-mp4-mpeg4", "--if-exists", "overwrite", "-o", QString::fromStdString(to), "--"};
        return Batch(args << inputs);
    };

    // The output folder is the source folder: each source would be replaced by its own
    // conversion, whatever its name holds.
    const std::string self = root + "/self/";
    fs::create_directories(self);
    MakeClip(self + "a.mp4", 1);
    const std::string before = Read(self + "a.mp4");
    const std::vector<std::string> names = {"a.mp4",     "a b.mp4",    "say \"hi\".mp4", "line\nfeed.mp4",
                                            "-dash.mp4", "caf\xe9.mp4"}; // the folder scan hands the bytes over
    for (const std::string& name : names)
        if (name != "a.mp4") fs::copy_file(self + "a.mp4", self + name);
    Result r = run({QString::fromStdString(self)}, self);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(std::to_string(names.size()) + " failed"), std::string::npos) << r.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Read(self + name), before);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(self), {}), static_cast<std::ptrdiff_t>(names.size()));

    // a.avi and a.mkv both make a.mp4: the first is written, the second refused.
    MakeClip(root + "/in/a.mkv", 2);
    r = run({QString::fromStdString(root + "/in/a.avi"), QString::fromStdString(root + "/in/a.mkv")}, out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("was converted from " + root + "/in/a.avi earlier in this run"), std::string::npos) << r.out;
    QByteArray duration;
    RunProgram(
        "ffprobe",
        {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", QString::fromStdString(out + "a.mp4")},
        &duration);
    EXPECT_NEAR(duration.trimmed().toDouble(), 1.0, 0.2) << "a.mp4 is a.avi's, not a.mkv's";

    // A regular file replaced keeps its mode and owner.
    ASSERT_EQ(::chmod((out + "a.mp4").c_str(), 0600), 0);
    ASSERT_EQ(::chown((out + "a.mp4").c_str(), 0, 1), 0); // root:daemon
    r = run({QString::fromStdString(root + "/in/a.avi")}, out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((out + "a.mp4").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_gid, 1u);

    // A link and a FIFO under output names stay as they are, and so does what the link names.
    MakeClip(root + "/in/b.avi", 1);
    MakeClip(root + "/in/c.avi", 1);
    std::ofstream(root + "/victim.txt") << "keep me";
    fs::create_symlink(root + "/victim.txt", out + "b.mp4");
    ASSERT_EQ(::mkfifo((out + "c.mp4").c_str(), 0644), 0);
    r = run({QString::fromStdString(root + "/in/b.avi"), QString::fromStdString(root + "/in/c.avi")}, out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("is a symbolic link, which Corvane never replaces"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("is a named pipe (FIFO), which Corvane never replaces"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(out + "b.mp4"));
    EXPECT_EQ(Read(root + "/victim.txt"), "keep me");
    EXPECT_TRUE(fs::is_fifo(out + "c.mp4"));
}

// The encoders still running whose argument list names something under `folder`.
std::vector<pid_t> EncodersWorkingIn(const std::string& folder)
{
    std::vector<pid_t> found;
    for (const test_support::ProcStat& p : test_support::Processes()) {
        if (p.name != "roza9d.exe" || p.state == 'Z') continue;
        for (const std::string& arg : test_support::CommandLineOf(p.pid))
            if (arg.find(folder) != std::string::npos) {
                found.push_back(p.pid);
                break;
            }
    }
    return found;
}

// `corvane-batch ... | head -1`: the reader takes the first line and closes the pipe while
// several real files convert. The run stops as on Ctrl+C, its encoders finish their outputs,
// and it ends with status 1 and a word on standard error instead of dying of SIGPIPE with
// encoders, working files and its temporary folder left behind.
TEST_F(BatchE2E, AReaderThatClosesTheOutputStopsTheRunAndLeavesNothingBehind)
{
    const std::string media = std::string(CORVANE_SOURCE_DIR) + "/../shared/media/";
    if (!fs::exists(media + "mkv-600s-1fps.mkv")) GTEST_SKIP() << "the media corpus is not there (" << media << ")";
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
    };
    for (const Case& c : {Case{"json", {"--json"}}, Case{"plain", {}}}) {
        SCOPED_TRACE(c.name);
        const std::string out = root + "/out-" + c.name, tmp = root + "/tmp-" + c.name;
        const std::string errFile = root + "/err-" + c.name + ".txt";
        fs::create_directories(out);
        fs::create_directories(tmp);
        std::vector<std::string> args = {kBatch.toStdString(), "-p", "01-mp4-mpeg4", "--jobs", "2", "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        for (const char* file : {"mkv-600s-1fps.mkv", "msmpeg4v3-wma-160x120.asf", "coremedia-h263-amrnb.3gp",
                                 "panasonic-mjpeg-pcm-u8.mov"})
            args.push_back(media + file);
        // Its private temporary folder goes where this test can see it.
        std::vector<std::string> env = {"TMPDIR=" + tmp};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t batch = 0;
        const int spawned = ::posix_spawn(&batch, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        ASSERT_EQ(spawned, 0) << std::strerror(spawned);

        // The reader: one line, then the pipe is closed, once the encoders have written
        // something that a stop must finish.
        std::string firstLine;
        char ch = 0;
        while (::read(pipeFds[0], &ch, 1) == 1 && ch != '\n') firstLine += ch;
        EXPECT_FALSE(firstLine.empty());
        const auto written = [&out] {
            std::uintmax_t bytes = 0;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(out, ec)) bytes += e.is_regular_file(ec) ? e.file_size(ec) : 0;
            return bytes;
        };
        for (int i = 0; i < 1500 && written() < 64 * 1024; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(pipeFds[0]);

        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(batch, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(batch, SIGKILL);
                ::waitpid(batch, &status, 0);
                ADD_FAILURE() << "corvane-batch still ran 60 s after its reader went away";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::vector<pid_t> left = EncodersWorkingIn(out);
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        const std::string err = Read(errFile);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << err;
        EXPECT_NE(err.find("cannot write to standard output"), std::string::npos) << err;
        EXPECT_TRUE(left.empty()) << left.size() << " encoder(s) outlived corvane-batch";
        EXPECT_TRUE(fs::is_empty(tmp)) << "a temporary folder was left in " << tmp;
        // Each file in the output folder is finished, under its name or a "(partial)" one; an
        // encoder stopped as it began may keep no more than the container's header.
        int playing = 0;
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            // The run's working name, "NAME.converting.mp4", or the encoder's, ".NAME.roza9d-PID@HOST".
            const bool working =
                name.find(".converting") != std::string::npos || name.find(".roza9d-") != std::string::npos;
            EXPECT_FALSE(working) << "a working file was left: " << name;
            if (working) continue;
            QByteArray duration;
            EXPECT_EQ(RunProgram("ffprobe",
                                 {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                  QString::fromStdString(e.path().string())},
                                 &duration),
                      0)
                << name << " is no media file";
            if (duration.trimmed().toDouble() > 0.0) ++playing;
        }
        EXPECT_GT(playing, 0) << "what the encoders had written was not kept";
    }
}

} // namespace

// A file long enough to be converted in parts, under a name that is every kind of trouble, comes
// out whole with every video profile: the right number of pictures, no parts folder left. (The
// containers that are not joined from parts convert in one piece, as before.)
TEST_F(BatchE2E, EveryVideoProfileConvertsALongFileInPartsUnderAHostileName)
{
    const std::string source = root + "/in/-dash \"q\" \xb2\xe2 line\nbreak.avi";
    MakeClip(source, 45);
    const std::string out = root + "/o ut";
    fs::create_directories(out);
    testsupport::ProfileCommandBuilder builder;
    for (const std::string& profile : testsupport::ProfileCommandBuilder::ShippedProfiles()) {
        if (!builder.InputsFor(profile, {}).VideoEnabled) continue;
        SCOPED_TRACE(profile);
        for (const auto& e : fs::directory_iterator(out)) fs::remove_all(e.path());
        const Result r = Batch({"-q", "-p", QString::fromStdString(profile), "-o", QString::fromStdString(out), "--",
                                QString::fromStdString(source)});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        ASSERT_EQ(names.size(), 1u) << "a parts folder or working file is left";
        QByteArray probed;
        ASSERT_EQ(RunProgram("ffprobe",
                             {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_packets,r_frame_rate", "-of", "csv=p=0",
                              QString::fromStdString(out + "/" + names[0])},
                             &probed),
                  0);
        const QList<QByteArray> fields = probed.trimmed().split(',');
        ASSERT_GE(fields.size(), 2) << probed.toStdString();
        const QList<QByteArray> rate = fields[0].split('/');
        ASSERT_EQ(rate.size(), 2);
        EXPECT_NEAR(fields[1].toDouble(), 45.0 * rate[0].toDouble() / rate[1].toDouble(), 1.5);
    }
}
