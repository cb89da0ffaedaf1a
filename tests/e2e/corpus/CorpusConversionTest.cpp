// Real media made by other software (phones, camcorders, broadcast, old formats, files cut
// short) through the shipped profiles that every user meets first, with the command built as a
// conversion builds it. Each output must hold the source's content: its length within half a
// second of the source's, and the sound where it was against the picture within 40 ms.
// A file that is known not to convert must fail, with the reason a user is shown.
#include "MediaFacts.h"

#include "support/ProfileCommand.h"
#include "support/RunProgram.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using corpustest::MediaFacts;
using corpustest::ProbeMedia;

const fs::path kMedia = fs::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media";

// The profiles a new user picks first: two MP4 flavours and the phone format for pictures, MP3
// for sound alone.
const std::vector<std::string> kVideoProfiles = {"01-mp4-mpeg4", "02-mp4-h264", "05-3gp-h263"};
const std::string kAudioProfile = "20-mp3";

struct KnownFailure
{
    std::string file, profile, reason; // reason: a piece of the encoder's message
};
// Files the encoder can't convert through a profile, and why.
const std::vector<KnownFailure> kKnownFailures = {};

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kMedia, ec))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Without the corpus one case stands for all of them and says why it skips.
    if (names.empty()) names.push_back("");
    return names;
}

// The length the container's header claims, in seconds from the file's start time (some
// headers give the end's time); 0 when it claims none.
double ClaimedSeconds(const std::string& path)
{
    QByteArray out;
    testsupport::RunProgram("ffprobe",
                            {"-v", "error", "-show_entries", "format=start_time,duration", "-of",
                             "default=noprint_wrappers=1", QString::fromStdString(path)},
                            &out);
    double start = 0, duration = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> pair = line.trimmed().split('=');
        if (pair.size() != 2) continue;
        bool ok = false;
        const double value = pair[1].toDouble(&ok);
        if (!ok) continue;
        if (pair[0] == "start_time") start = std::max(value, 0.0);
        if (pair[0] == "duration") duration = value;
    }
    return duration - start;
}

std::string ProfilePath(const std::string& stem)
{
    for (const std::string& path : testsupport::ProfileCommandBuilder::ShippedProfiles())
        if (fs::path(path).stem() == stem) return path;
    return {};
}

class CorpusConversion : public ::testing::TestWithParam<std::string>
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_corpus";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // Converts `source` through the profile and checks the output against the source.
    void Convert(const std::string& source, const std::string& profile, const MediaFacts& facts)
    {
        SCOPED_TRACE("profile " + profile);
        const std::string profilePath = ProfilePath(profile);
        ASSERT_FALSE(profilePath.empty()) << "no shipped profile " << profile;
        testsupport::ProfileCommandBuilder builder;
        const testsupport::ProfileCommand command =
            builder.Build(profilePath, source, dir.path().toStdString() + "/" + profile);
        SCOPED_TRACE(command.Line);
        QStringList args;
        for (std::size_t i = 1; i < command.Words.size(); ++i) args << QString::fromStdString(command.Words[i]);
        QByteArray out, err;
        const int status = testsupport::RunProgram(QString::fromStdString(command.Words.at(0)), args, &out, &err);

        const std::string file = fs::path(source).filename().string();
        const auto known = std::find_if(kKnownFailures.begin(), kKnownFailures.end(),
                                        [&](const KnownFailure& k) { return k.file == file && k.profile == profile; });
        if (known != kKnownFailures.end()) {
            EXPECT_NE(status, 0) << "converts now: take it off the list of known failures";
            EXPECT_NE(err.toStdString().find(known->reason), std::string::npos) << err.toStdString();
            EXPECT_FALSE(fs::exists(command.OutputPath));
            return;
        }
        // A file cut far short of the length its header claims converts to its end and says so
        // with its own status; every other file converts plainly.
        const bool claimsTwiceItsContent = ClaimedSeconds(source) > 2 * facts.ContentSeconds() + 0.5;
        ASSERT_EQ(status, claimsTwiceItsContent ? 6 : 0) << err.toStdString();
        if (claimsTwiceItsContent) {
            EXPECT_NE(err.toStdString().find("says it lasts"), std::string::npos) << err.toStdString();
        }

        std::string error;
        const auto written = ProbeMedia(command.OutputPath, false, corpustest::ReadBy::Frames, &error);
        ASSERT_TRUE(written) << error;
        EXPECT_NEAR(written->ContentSeconds(), facts.ContentSeconds(), 0.5)
            << "output length against the source's content";
        const auto before = facts.AudioStartOffset(), after = written->AudioStartOffset();
        if (before && after) {
            // An encoder's first sound frame may be its start-up delay (AAC's 1024 samples), which
            // a player plays as near silence just before the content: one frame more is allowed.
            EXPECT_NEAR(*after, *before, 0.040 + written->audio->firstSpan) << "sound against picture";
        }
        fs::remove(command.OutputPath);
    }

    QTemporaryDir dir;
};

TEST_P(CorpusConversion, ConvertsThroughTheFirstProfilesAUserPicks)
{
    if (GetParam().empty()) GTEST_SKIP() << "no media corpus at " << kMedia.string() << ": nothing to convert";
    ASSERT_TRUE(dir.isValid());
    const std::string source = (kMedia / GetParam()).string();

    std::string error;
    const auto facts = ProbeMedia(source, false, corpustest::ReadBy::Packets, &error);
    ASSERT_TRUE(facts) << error;
    if (facts->video)
        for (const std::string& profile : kVideoProfiles) Convert(source, profile, *facts);
    if (facts->audio) {
        const auto sound = ProbeMedia(source, true, corpustest::ReadBy::Packets, &error);
        ASSERT_TRUE(sound) << error;
        Convert(source, kAudioProfile, *sound);
    }
    if (!facts->video && !facts->audio) ADD_FAILURE() << "ffprobe finds nothing to convert in " << source;
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info)
{
    if (info.param.empty()) return "NoCorpus";
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Media, CorpusConversion, ::testing::ValuesIn(CorpusFiles()), CaseName);

} // namespace
