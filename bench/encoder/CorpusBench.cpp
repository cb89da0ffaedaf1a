// Every file of the media corpus through nine shipped profiles, converted by our encoder with
// the command a conversion builds and by the ffmpeg command asking for the same output, in
// paired runs whose order alternates. Prints per profile the summed wall times, their ratio and
// how many files each converted, then the files where only one of the two succeeded.
//
//   bench_encoder_corpus [MEDIA_FOLDER] [PROFILE_STEM...]
#include "support/ProfileCommand.h"
#include "support/RunProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The same request in the ffmpeg command's words: our older option names spelled its way, codec
// names it does not know replaced, the source itself instead of the wrapper script some
// sources get (ffmpeg reads no such script), and the bars of the aspect "auto" as its filters
// (ffmpeg has no -pad options, and its -s would scale after them).
QStringList ForFfmpeg(const std::vector<std::string>& words, const std::string& source)
{
    static const std::map<std::string, std::string> options = {
        {"-b", "-b:v"}, {"-ab", "-b:a"}, {"-vcodec", "-c:v"}, {"-acodec", "-c:a"}};
    static const std::map<std::string, std::string> codecs = {
        {"xvid", "libxvid"}, {"amr_nb", "libopencore_amrnb"}, {"vorbis", "libvorbis"}};
    std::map<std::string, int> pad;
    std::string size;
    std::vector<std::string> kept;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool hasValue = i + 1 < words.size();
        if (w.rfind("-pad", 0) == 0 && w != "-padcolor" && hasValue) {
            pad[w] = std::stoi(words[++i]);
        } else if (w == "-s" && hasValue) {
            size = words[++i];
        } else if (w == "-i" && hasValue) {
            kept.push_back(w);
            kept.push_back(source);
            ++i;
        } else {
            kept.push_back(w);
        }
    }
    if (!pad.empty() && !size.empty()) {
        const std::size_t x = size.find('x');
        const int w = std::stoi(size.substr(0, x)), h = std::stoi(size.substr(x + 1));
        const int l = pad["-padleft"], r = pad["-padright"], t = pad["-padtop"], b = pad["-padbottom"];
        kept.insert(kept.end() - 1, {"-vf", "scale=" + size.substr(0, x) + ":" + size.substr(x + 1)
                                                + ",pad=" + std::to_string(w + l + r) + ":" + std::to_string(h + t + b)
                                                + ":" + std::to_string(l) + ":" + std::to_string(t)});
    } else if (!size.empty()) {
        kept.insert(kept.end() - 1, {"-s", size});
    }
    QStringList args = {"-hide_banner", "-nostdin", "-v", "error"};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::string w = kept[i];
        if (const auto o = options.find(w); o != options.end())
            w = o->second;
        else if (i > 0 && (kept[i - 1] == "-vcodec" || kept[i - 1] == "-acodec"))
            if (const auto c = codecs.find(w); c != codecs.end()) w = c->second;
        args << QString::fromStdString(w);
    }
    return args;
}

struct Tally
{
    double ours = 0, theirs = 0; // seconds, over files both converted
    int both = 0, onlyOurs = 0, onlyTheirs = 0, neither = 0;
    std::vector<std::string> notes;
};

double Timed(const QString& program, const QStringList& args, bool* ok, std::string* err)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray e;
    *ok = testsupport::RunProgram(program, args, nullptr, &e, 600000) == 0;
    const double s = timer.nsecsElapsed() / 1e9;
    // The last line says why a conversion failed.
    const QList<QByteArray> lines = e.trimmed().split('\n');
    *err = lines.isEmpty() ? std::string() : lines.back().left(160).toStdString();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path media = argc > 1 ? fs::path(argv[1]) : fs::path(CORVANE_SOURCE_DIR) / ".." / "shared" / "media";
    std::vector<std::string> stems = {"01-mp4-mpeg4", "02-mp4-h264", "05-3gp-h263", "07-avi-xvid", "10-wmv",
                                      "11-flv",       "20-mp3",      "22-m4a",      "24-ogg"};
    if (argc > 2) stems.assign(argv + 2, argv + argc);

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(media))
        if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no media files in %s\n", media.c_str());
        return 1;
    }

    QTemporaryDir dir;
    const std::string work = dir.path().toStdString();
    testsupport::ProfileCommandBuilder builder;
    std::printf("%-14s %9s %9s %6s %5s %9s %11s %7s\n", "profile", "ours_s", "ffmpeg_s", "ratio", "both", "only_ours",
                "only_ffmpeg", "neither");
    int pair = 0;
    for (const std::string& stem : stems) {
        std::string profilePath;
        for (const std::string& p : testsupport::ProfileCommandBuilder::ShippedProfiles())
            if (fs::path(p).stem() == stem) profilePath = p;
        if (profilePath.empty()) {
            std::fprintf(stderr, "no shipped profile %s\n", stem.c_str());
            return 1;
        }
        Tally t;
        for (const fs::path& file : files) {
            const auto ours = builder.Build(profilePath, file.string(), work + "/ours");
            const auto theirs = builder.Build(profilePath, file.string(), work + "/theirs");
            QStringList ourArgs;
            for (std::size_t i = 1; i < ours.Words.size(); ++i) ourArgs << QString::fromStdString(ours.Words[i]);
            bool okOurs = false, okTheirs = false;
            std::string errOurs, errTheirs;
            double sOurs = 0, sTheirs = 0;
            // Alternate who goes first so that warm caches favour neither.
            for (int k = 0; k < 2; ++k) {
                if ((k + pair) % 2 == 0)
                    sOurs = Timed(QString::fromStdString(ours.Words[0]), ourArgs, &okOurs, &errOurs);
                else
                    sTheirs = Timed("ffmpeg", ForFfmpeg(theirs.Words, file.string()), &okTheirs, &errTheirs);
            }
            ++pair;
            const std::string name = file.filename().string();
            if (okOurs && okTheirs) {
                ++t.both;
                t.ours += sOurs;
                t.theirs += sTheirs;
            } else if (okOurs) {
                ++t.onlyOurs;
                t.notes.push_back(stem + " " + name + ": only ours converts it; ffmpeg said: " + errTheirs);
            } else if (okTheirs) {
                ++t.onlyTheirs;
                t.notes.push_back(stem + " " + name + ": only ffmpeg converts it; ours said: " + errOurs);
            } else {
                ++t.neither;
                t.notes.push_back(stem + " " + name + ": neither converts it; ours said: " + errOurs);
            }
            fs::remove(ours.OutputPath);
            fs::remove(theirs.OutputPath);
        }
        std::printf("%-14s %9.2f %9.2f %6.2f %5d %9d %11d %7d\n", stem.c_str(), t.ours, t.theirs,
                    t.theirs > 0 ? t.ours / t.theirs : 0.0, t.both, t.onlyOurs, t.onlyTheirs, t.neither);
        for (const std::string& n : t.notes) std::printf("  %s\n", n.c_str());
        std::fflush(stdout);
    }
    return 0;
}
