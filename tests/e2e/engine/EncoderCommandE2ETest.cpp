// Builds the command line for real media from a real profile, as the run does, and runs the
// real encoder through it: the output must exist and carry the profile's codecs.
#include "support/RunProgram.h"
#include "engine/EncoderCommand.h"
#include "platform/CodePage.h"
#include "platform/TempFolder.h"
#include "profiles/TSettingsPanel.h"
#include "profiles/TVideoProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using testsupport::RunProgram;

// The program folder comes from CORVANE_BIN_DIR at build time and ends in a slash, so the encoder
// name and the "profile" folder can be appended to it directly.
const std::string kBinDir = CORVANE_BIN_DIR "/";

// A few seconds of test picture and tone, made by the system's ffmpeg.
void MakeFixture(const std::string& path, const QStringList& codecs)
{
    // There are two lavfi inputs: a 320x240 test picture at 25 pictures a second, and a 440 Hz
    // tone, each three seconds long. The option -y overwrites an existing file, and -v error
    // limits ffmpeg's output to the errors that the assertion prints.
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "testsrc=duration=3:size=320x240:rate=25",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=3"};
    // The caller's codec options come after both inputs so that they apply to the output, and the
    // path is the last argument.
    args << codecs << QString::fromStdString(path);
    QByteArray err;
    // An ASSERT in a void helper only leaves this function, so the calling test goes on; a failed
    // fixture then shows up as a failed conversion or probe.
    ASSERT_EQ(RunProgram("ffmpeg", args, nullptr, &err), 0) << err.toStdString();
}

// One stream as ffprobe reports it. The width and height stay 0 when the JSON has no such keys, as
// for audio.
struct Stream
{
    std::string type, codec;
    int width = 0, height = 0;
};

// Runs ffprobe with JSON output and keeps the streams array in file order. EXPECT lets the
// function still return: on failure the JSON does not parse, the object is empty and the vector is
// empty.
std::vector<Stream> Probe(const std::string& path)
{
    QByteArray out, err;
    EXPECT_EQ(RunProgram("ffprobe", {"-v", "error", "-show_streams", "-of", "json", QString::fromStdString(path)}, &out,
                         &err),
              0)
        << err.toStdString();
    std::vector<Stream> streams;
    for (const QJsonValue& v : QJsonDocument::fromJson(out).object().value("streams").toArray()) {
        const QJsonObject o = v.toObject();
        streams.push_back({o.value("codec_type").toString().toStdString(),
                           o.value("codec_name").toString().toStdString(), o.value("width").toInt(),
                           o.value("height").toInt()});
    }
    return streams;
}

// The name ffprobe gives to what an encoder name produces.
std::string ProbedCodecName(const std::string& encoderName)
{
    // Maps encoder names to the codec name that ffprobe reports: libx264 gives h264, and all three
    // AAC encoders give aac. An unlisted name such as mpeg4 is returned unchanged.
    static const std::map<std::string, std::string> names = {{"libxvid", "mpeg4"},
                                                             {"libx264", "h264"},
                                                             {"libmp3lame", "mp3"},
                                                             {"libvo_aacenc", "aac"},
                                                             {"libfaac", "aac"},
                                                             {"libfdk_aac", "aac"},
                                                             {"libopencore_amrnb", "amr_nb"},
                                                             {"libvo_amrwbenc", "amr_wb"},
                                                             {"libvorbis", "vorbis"},
                                                             {"libtheora", "theora"},
                                                             {"libopus", "opus"}};
    const auto it = names.find(encoderName);
    return it == names.end() ? encoderName : it->second;
}

// Converts a box's shown text with platform::ToSystemBytes into the std::string form that
// SettingsBoxes holds.
std::string Text(QComboBox& box) { return platform::ToSystemBytes(box.currentText()); }

class EncoderCommandE2E : public ::testing::Test
{
protected:
    // Any QComboBox needs a QApplication first. The argc and argv values are static because
    // QApplication keeps references to them for its whole life. An application that already exists
    // is reused, and then s_app stays null.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "engine_e2e_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) s_app = new QApplication(argc, argv);
    }
    // Deleting a null s_app does nothing, so an application made elsewhere is left alone.
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
        platform::RemoveTempFolder();
    }

    // A fatal failure here skips the test body, so no test runs without a usable folder or a built
    // encoder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(std::filesystem::exists(kBinDir + "roza9d.exe"))
            << "The encoder is not in the program folder " << kBinDir << "; build the roza9d.exe target first.";
    }

    // Returns the test's folder with a trailing slash. QTemporaryDir removes the folder and its
    // content when the fixture is destroyed after each test.
    std::string Dir() const { return m_dir.path().toStdString() + "/"; }

    // A plain profile line written by the test: name, remark, extension, container, the eight
    // settings as default|choices|enabled, the video flag and the audio flag.
    std::string WriteProfile(const std::string& name, const std::vector<std::string>& fields)
    {
        std::string line;
        // Fields are joined with [QUORVEL] between them and nothing before the first, so {"a","b"}
        // gives a[QUORVEL]b.
        for (const std::string& f : fields) line += (line.empty() ? "" : "[QUORVEL]") + f;
        const std::string path = Dir() + name + ".pf";
        // Binary mode writes the CRLF ending exactly as given on every platform.
        std::ofstream(path, std::ios::binary) << line << "\r\n";
        return path;
    }

    // What the window does for one file: apply the profile to the settings panel, read the
    // boxes, build the command, start the encoder with it.
    struct Result
    {
        std::string line;
        std::string output; // the stem + "." + the profile's extension
        engine::SettingsBoxes boxes;
        profiles::TVideoProfile profile;
        int exitCode = -1;
        std::string errorOutput;
    };
    Result Convert(const std::string& profilePath, const std::string& source, const std::string& outputStem,
                   const std::string& duration)
    {
        Result r;
        r.profile.LoadFromFile(profilePath);
        QComboBox vc, vb, fr, vs, asp, ac, ab, sr, ch;
        for (QComboBox* editable : {&vb, &fr, &vs, &ab, &sr, &ch}) editable->setEditable(true);
        // The same nine boxes go to the panel and come back into SettingsBoxes in the same order,
        // so the two lists must stay matched.
        profiles::TSettingsPanel panel({&vc, &vb, &fr, &vs, &asp, &ac, &ab, &sr, &ch});
        panel.Apply(r.profile);
        // The boxes are read after Apply, so the command is built from what the profile put in
        // them. They are kept in the Result so that tests can compare the probed codecs with the
        // chosen ones.
        r.boxes = {Text(vc), Text(vb), Text(fr), Text(vs), Text(asp), Text(ac), Text(ab), Text(sr), Text(ch)};

        engine::EncoderCommandInputs in;
        in.Boxes = r.boxes;
        // Format and extension come from the panel, while the video and frame flags come from the
        // loaded profile.
        in.CurrentFormat = panel.CurrentFormat();
        in.CurrentExtension = panel.CurrentExtension();
        in.VideoEnabled = r.profile.VideoEnabled();
        in.FrameIsLimit = r.profile.FrameIsLimit();
        in.ProgramDir = kBinDir;

        // With stem "out" and panel extension mp4, the output is DIR/out.mp4.
        r.output = Dir() + outputStem + "." + panel.CurrentExtension();
        engine::TFFMpeg ffmpeg;
        // The start is always 00:00:00, and the duration is whatever the test passes, which is
        // empty in the Matroska test.
        const engine::EncoderJob job = engine::BuildEncoderJob(ffmpeg, in, source, r.output, "00:00:00", duration);
        r.line = job.CommandLine();
        const std::vector<std::string> words = job.Argv();
        QStringList args;
        // Word 0 is the program; each remaining word becomes its own list entry, so a path with a
        // blank, such as "clip one.avi", stays one entry.
        for (std::size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
        QByteArray err;
        // at(0) throws on an empty Argv instead of reading past the end.
        r.exitCode = RunProgram(QString::fromStdString(words.at(0)), args, nullptr, &err);
        r.errorOutput = err.toStdString();
        return r;
    }

    QTemporaryDir m_dir;
    static QApplication* s_app;
};
QApplication* EncoderCommandE2E::s_app = nullptr;

// The shipped profiles with video, or a profile of the same form written here when none ship.
std::vector<std::string> ShippedVideoProfiles()
{
    std::vector<std::string> found;
    const std::string folder = kBinDir + "profile";
    // A missing profile folder yields an empty list, and the first test answers that by writing
    // its own profile.
    if (!std::filesystem::is_directory(folder)) return found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".pf") continue;
        try {
            profiles::TVideoProfile p;
            p.LoadFromFile(e.path().string());
            // Profiles without video are left out because the first test requires a video stream
            // in the output.
            if (p.VideoEnabled()) found.push_back(e.path().string());
        } catch (const std::exception&) {
            // A profile the test can't read is the profile tests' business.
        }
    }
    // Directory order is not specified, so sorting makes front() the same profile on every run.
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(EncoderCommandE2E, VideoProfileConvertsASourceWithABlankInItsName)
{
    // The blank in the name checks that the command keeps the source path as one argument.
    const std::string source = Dir() + "clip one.avi";
    MakeFixture(source, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"});

    std::vector<std::string> profilesToTry = ShippedVideoProfiles();
    if (profilesToTry.empty()) {
        profilesToTry.push_back(
            WriteProfile("mp4", {"MP4 player", "written by the test", "mp4", "mp4", "mpeg4|mpeg4;libx264|0",
                                 "512|384;512;768|1", "25|-1;15;25|1", "[QVGA]320x240|[QVGA]320x240;176x144|1", "1",
                                 "aac|aac|0", "128|96;128|1", "44100|22050;44100|1", "2|1;2|1", "1"}));
    }
    // One shipped profile is enough to show the command works; take the first by name.
    const std::string profilePath = profilesToTry.front();
    // Every failure below is reported together with the profile path.
    SCOPED_TRACE(profilePath);

    // Only two of the fixture's three seconds are converted.
    const Result r = Convert(profilePath, source, "out", "00:00:02");
    ASSERT_EQ(r.exitCode, 0) << r.line << "\n" << r.errorOutput;
    ASSERT_TRUE(std::filesystem::exists(r.output)) << r.line;

    const std::vector<Stream> streams = Probe(r.output);
    // find_if takes the first stream of each type. The ASSERT_NE checks below stop the test before
    // an end() iterator would be dereferenced.
    const auto video = std::find_if(streams.begin(), streams.end(), [](const Stream& s) { return s.type == "video"; });
    const auto audio = std::find_if(streams.begin(), streams.end(), [](const Stream& s) { return s.type == "audio"; });
    ASSERT_NE(video, streams.end()) << r.line;
    ASSERT_NE(audio, streams.end()) << r.line;
    // With "auto" in a box there is no encoder name to map, so only the stream's presence is
    // checked.
    if (r.boxes.VideoCodec != "auto") {
        EXPECT_EQ(video->codec, ProbedCodecName(r.boxes.VideoCodec));
    }
    if (r.boxes.AudioCodec != "auto") {
        EXPECT_EQ(audio->codec, ProbedCodecName(r.boxes.AudioCodec));
    }
}

// A Matroska source for a portrait screen: the encoder opens it itself, turns the picture on its
// own option and scales it to the profile's size; nothing is written beside it.
TEST_F(EncoderCommandE2E, MatroskaForPortraitScreenIsTurnedByTheEncoder)
{
    const std::string source = Dir() + "film.mkv";
    // The source is MPEG-4 video and FLAC sound in Matroska, converted to an avi profile with a
    // 176x220 size.
    MakeFixture(source, {"-c:v", "mpeg4", "-c:a", "flac"});
    const std::string profile =
        WriteProfile("portrait", {"Portrait player", "", "avi", "avi", "mpeg4|mpeg4|0", "256|256|1", "-1|-1|1",
                                  "176x220|176x220;320x240|1", "1", "libmp3lame|libmp3lame|0", "64|64|1",
                                  "22050|22050|1", "1|1|1", "1"});

    const Result r = Convert(profile, source, "film", "");
    ASSERT_EQ(r.exitCode, 0) << r.line << "\n" << r.errorOutput;
    // The source path must appear after -i exactly as given. The blanks around it make the match a
    // whole argument.
    EXPECT_NE(r.line.find(" -i " + source + " "), std::string::npos) << r.line;
    // The blanks keep -turnleft from matching inside a longer option.
    EXPECT_NE(r.line.find(" -turnleft "), std::string::npos) << r.line;

    const std::vector<Stream> streams = Probe(r.output);
    // Exactly two streams, with video first. The 176x220 size, against the 320x240 source, shows
    // the picture was scaled to the profile's size.
    ASSERT_EQ(streams.size(), 2u) << r.line;
    EXPECT_EQ(streams[0].type, "video");
    EXPECT_EQ(streams[0].codec, "mpeg4");
    EXPECT_EQ(streams[0].width, 176);
    EXPECT_EQ(streams[0].height, 220);
    EXPECT_EQ(streams[1].codec, "mp3");
}

// An audio-only profile: "-vn" and no video option, so the output holds sound alone.
TEST_F(EncoderCommandE2E, AudioOnlyProfileWritesSoundAlone)
{
    const std::string source = Dir() + "song.avi";
    MakeFixture(source, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    const std::string profile =
        WriteProfile("mp3", {"MP3 audio", "", "mp3", "mp3", "-1|-1|0", "-1|-1|0", "-1|-1|0", "-1|-1|0", "0",
                             "libmp3lame|libmp3lame|0", "128|96;128|1", "44100|44100|1", "2|1;2|1", "1"});

    const Result r = Convert(profile, source, "song", "00:00:02");
    ASSERT_EQ(r.exitCode, 0) << r.line << "\n" << r.errorOutput;
    // The blanks make -vn match only as a whole word.
    EXPECT_NE(r.line.find(" -vn "), std::string::npos) << r.line;

    const std::vector<Stream> streams = Probe(r.output);
    // A single audio stream shows that no video was written.
    ASSERT_EQ(streams.size(), 1u) << r.line;
    EXPECT_EQ(streams[0].type, "audio");
    EXPECT_EQ(streams[0].codec, "mp3");
}

} // namespace
