/*
 * Makes and tracks the media the encoder tests run on, all inside one temporary work folder per
 * run that is deleted when the program exits. Fixture builds each named input once through
 * MakeMedia, remembers its path, and for some names then joins or edits the bytes; ShiftOnePesTime
 * rewrites one time in a transport stream for that. RunEncoder passes arguments one by one, while
 * SystemCommandLine builds one string the way the converter does. CheckMarkers reads the duration
 * and time marker lines from an encoder's standard error. Every path here is built under
 * WorkFolder, whose first call creates the folder.
 */
#include "EncoderFixtures.h"

#include <cstdlib>
#include <ftw.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace e2e {
namespace {

// nftw callback: a nonzero result from remove stops the walk, and with FTW_DEPTH a folder's
// entries come before the folder, so the folder is already empty when it is removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Owns the run's folder; the single instance lives in WorkFolder's static, so its destructor
// deletes the tree at normal program exit.
struct WorkFolderHolder
{
    std::string path;
    WorkFolderHolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only when it is set and not empty. mkdtemp rewrites the six trailing X's
        // in place, which is why the pattern is copied into a writable, NUL-terminated buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/roza9d-e2e-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // This throws from a static initializer, so the exception reaches WorkFolder's first
        // caller.
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a work folder");
        path = buf.data();
    }
    // FTW_PHYS keeps the walk from following symbolic links out of the folder; 16 is the most
    // descriptors nftw may keep open.
    ~WorkFolderHolder() { nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
};

// An empty source adds no input, so an audio-only fixture has exactly one input. Example: Lavfi(v,
// "", 2) gives {"-f","lavfi","-i",v,"-t","2.000000"}, and the -t bounds the output whose options
// follow it.
std::vector<std::string> Lavfi(const std::string& video, const std::string& audio, double seconds)
{
    std::vector<std::string> args;
    if (!video.empty()) args.insert(args.end(), {"-f", "lavfi", "-i", video});
    if (!audio.empty()) args.insert(args.end(), {"-f", "lavfi", "-i", audio});
    args.insert(args.end(), {"-t", std::to_string(seconds)});
    return args;
}

// The left list is taken by value, so the caller's list is left unchanged and the copy is
// extended.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 33-bit 90 kHz time in a PES header's five bytes, and back with its marker bits.
int64_t ReadPesTime(const std::string& d, size_t at)
{
    auto b = [&](size_t i) { return static_cast<int64_t>(static_cast<unsigned char>(d[at + i])); };
    // The 33 bits lie in byte 0 (bits 32–30), byte 1 (29–22), the top seven bits of byte 2
    // (21–15), byte 3 (14–7) and the top seven bits of byte 4 (6–0). The marker bits drop out in
    // the shifts. Example: bytes 0x?1 00 05 BF 21 give 2<<15 + 0xBF<<7 + 16 = 65536 + 24448 + 16 =
    // 90000, one second.
    return ((b(0) >> 1) & 7) << 30 | b(1) << 22 | (b(2) >> 1) << 15 | b(3) << 7 | b(4) >> 1;
}

void WritePesTime(std::string& d, size_t at, int64_t t)
{
    // Masking to 33 bits wraps a time past the clock's top, or below zero, the way the 90 kHz
    // clock itself wraps.
    t &= (int64_t{1} << 33) - 1;
    // The four-bit prefix that says whether this is a PTS or a DTS field is kept, and each marker
    // bit is set to 1.
    const int prefix = (static_cast<unsigned char>(d[at]) >> 4) & 0xF;
    d[at] = static_cast<char>(prefix << 4 | ((t >> 30) & 7) << 1 | 1);
    d[at + 1] = static_cast<char>((t >> 22) & 0xFF);
    d[at + 2] = static_cast<char>(((t >> 15) & 0x7F) << 1 | 1);
    d[at + 3] = static_cast<char>((t >> 7) & 0xFF);
    d[at + 4] = static_cast<char>((t & 0x7F) << 1 | 1);
}

} // namespace

// nth counts from 1. The search starts at 0, then each time one byte past the last hit. It looks
// for the PES start code of video stream 0xE0 anywhere in the raw bytes.
std::string ShiftOnePesTime(std::string ts, int nth, int64_t seconds)
{
    size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) {
        at = ts.find(std::string("\x00\x00\x01\xE0", 4), at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) throw std::runtime_error("the stream has fewer video packets than asked");
    }
    // Byte 7 of the PES header holds the flags for whether a PTS (0x80) and a DTS (0x40) are
    // present. The PTS starts at byte 9 and the DTS right after it, at byte 14.
    const unsigned char flags = static_cast<unsigned char>(ts[at + 7]);
    // Seconds become 90 kHz ticks. The damagedts shift, 20 × 3600 s, is 6,480,000,000 ticks:
    // beyond 32 bits but within 33, so it does not wrap.
    const int64_t shift = seconds * 90000;
    if (flags & 0x80) WritePesTime(ts, at + 9, ReadPesTime(ts, at + 9) + shift);
    if (flags & 0x40) WritePesTime(ts, at + 14, ReadPesTime(ts, at + 14) + shift);
    return ts;
}

const std::string& WorkFolder()
{
    // A function-local static is built once, thread-safely, on the first call.
    static WorkFolderHolder holder;
    return holder.path;
}

std::string CaseFolder(const std::string& name)
{
    std::string folder = WorkFolder() + "/" + name;
    // Deleting first means a name that is reused, as keeps-rm is for each cut, starts empty each
    // time.
    RunProgram({"rm", "-rf", folder});
    RunProgram({"mkdir", "-p", folder});
    return folder;
}

std::string CorpusFile(const std::string& name)
{
    // An empty result tells callers the corpus is absent so they can skip.
    std::string path = std::string(CORVANE_SOURCE_DIR) + "/../shared/media/" + name;
    return Exists(path) ? path : std::string();
}

std::string EncoderPath() { return std::string(CORVANE_BIN_DIR) + "/roza9d.exe"; }

std::string HostileName(const std::string& extension)
{
    return "-say \"hi\" 'to'\ncaf\xe9." + extension;
}

ProcessResult RunEncoder(const std::string& input, const std::vector<std::string>& options,
                         const std::string& output)
{
    // -y comes before the caller's options and the output comes last. Each element is one
    // argument, so names with blanks or quotes need no escaping here.
    std::vector<std::string> argv = {EncoderPath(), "-i", input, "-y"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(output);
    return RunProgram(argv);
}

std::string Fixture(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    // The lock spans the lookup and the build, so concurrent requests for one name make the file
    // once. A cached path is returned without checking that the file still exists.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;

    const std::string video = "testsrc2=size=160x120:rate=25";
    const std::string stereo = "sine=frequency=440:sample_rate=44100,pan=stereo|c0=c0|c1=c0";
    const auto av = Lavfi(video, stereo, kFixtureSeconds);
    const auto audioOnly = Lavfi("", stereo, kFixtureSeconds);
    // Maps a name to the file name under the work folder and the ffmpeg arguments that make it;
    // names handled below never reach this table.
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> recipes = {
        {"avi", {"src.avi", av + std::vector<std::string>{"-c:v", "mpeg4", "-c:a", "libmp3lame"}}},
        {"mp4",
         {"src.mp4", av
                         + std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                    "-c:a", "aac"}}},
        {"mkv",
         {"src.mkv", av
                         + std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                    "-c:a", "libvorbis"}}},
        {"mov", {"src.mov", av + std::vector<std::string>{"-c:v", "mpeg4", "-c:a", "aac"}}},
        {"flv", {"src.flv", av + std::vector<std::string>{"-c:v", "flv", "-c:a", "libmp3lame"}}},
        {"3gp",
         {"src.3gp",
          Lavfi("testsrc2=size=176x144:rate=25", "sine=frequency=440:sample_rate=8000", kFixtureSeconds)
              + std::vector<std::string>{"-c:v", "h263", "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1"}}},
        // RealVideo wants sizes in multiples of 16.
        {"rm",
         {"src.rm", Lavfi("testsrc2=size=176x144:rate=25", stereo, kFixtureSeconds)
                        + std::vector<std::string>{"-c:v", "rv10", "-c:a", "ac3"}}},
        {"rmvb",
         {"src.rmvb", Lavfi("testsrc2=size=176x144:rate=25", stereo, kFixtureSeconds)
                          + std::vector<std::string>{"-c:v", "rv20", "-c:a", "ac3", "-f", "rm"}}},
        {"mpg", {"src.mpg", av + std::vector<std::string>{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}}},
        {"wav", {"src.wav", audioOnly + std::vector<std::string>{"-c:a", "pcm_s16le"}}},
        {"mp3", {"src.mp3", audioOnly + std::vector<std::string>{"-c:a", "libmp3lame"}}},
        {"ogg", {"src.ogg", audioOnly + std::vector<std::string>{"-c:a", "libvorbis"}}},
        // Long enough to stop midway; a keyframe only at the start makes every seek land far
        // before the requested time, so a cut that is not exact shows.
        {"long",
         {"long.mp4", Lavfi(video, stereo, 20)
                          + std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                     "-c:a", "aac"}}},
        {"sparsekeys",
         {"sparse.mp4", Lavfi(video, stereo, 6)
                            + std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-g", "300",
                                                       "-pix_fmt", "yuv420p", "-c:a", "aac"}}},
        // PCM in AVI carries no channel layout, only a count: the decoder's frames say
        // "2 channels" where the graph was built for stereo.
        {"avipcm", {"pcm.avi", av + std::vector<std::string>{"-c:v", "mpeg4", "-c:a", "pcm_s16le"}}},
        // Left half white, right half black: shows which way a picture was turned.
        // A forward jump of ten days after one second, as a damaged or paused recording has.
        {"gap",
         {"gap.mkv",
          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-vf",
           "setpts='PTS+if(gte(N,25),864000/TB,0)'", "-fps_mode", "passthrough", "-c:v", "libx264", "-pix_fmt",
           "yuv420p", "-bf", "0"}}},
        // One picture, then the next 4.8 s later: a gap short enough to be filled by repeating the
        // first picture, which at a large size and rate takes the encoder a while.
        {"fill",
         {"fill.mkv",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.08", "-vf",
           "setpts='PTS+if(gte(N,1),4.8/TB,0)'", "-fps_mode", "passthrough", "-c:v", "libx264", "-pix_fmt", "yuv420p",
           "-bf", "0"}}},
        // A slide show: pictures 8 s apart (each stated as one frame long) over 16 s of sound.
        {"slides",
         {"slides.mkv", Lavfi(video, stereo, 16)
                            + std::vector<std::string>{"-vf", "select='not(mod(n\\,200))'", "-fps_mode", "passthrough",
                                                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}}},
        {"halves",
         {"halves.avi", Lavfi("color=black:size=160x120:rate=25,drawbox=x=0:y=0:w=80:h=120:color=white:t=fill", "", 2)
                            + std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "2"}}},
    };
    // The parts start at clock offsets 30 and 7 (30 − 7 = 23 s back) or 3610 (3580 s ahead of the
    // first's start). Each part stays in the work folder as name-offset.ts.
    if (name == "joinback" || name == "joinahead") {
        // Two transport stream recordings joined byte for byte; the second one's clock starts
        // 23 s before the first one's (a recorder that restarted) or an hour after it.
        const std::string second = name == "joinback" ? "7" : "3610";
        std::string parts;
        for (const std::string& offset : {std::string("30"), second}) {
            std::string part = WorkFolder() + "/" + name + "-" + offset + ".ts";
            MakeMedia(av
                          + std::vector<std::string>{"-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", offset,
                                                     "-f", "mpegts"},
                      part);
            parts += ReadFile(part);
        }
        std::string path = WorkFolder() + "/" + name + ".ts";
        WriteFile(path, parts);
        made[name] = path;
        return path;
    }
    // The text after "rot" becomes the tag value, so rot90 gives rotate=90. The picture is encoded
    // first, and the tag is added in a separate stream copy.
    if (name.rfind("rot", 0) == 0) {
        // The old "rotate" tag, which a stream copy into QuickTime turns into the display matrix
        // that phones write; encoding in the same step would leave it out.
        std::string plain = WorkFolder() + "/" + name + "-plain.mkv";
        MakeMedia(Lavfi("testsrc2=size=320x240:rate=25", stereo, 2)
                      + std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac"},
                  plain);
        std::string path = WorkFolder() + "/" + name + ".mov";
        MakeMedia({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=" + name.substr(3)}, path);
        made[name] = path;
        return path;
    }
    if (name == "damagedts") {
        // A transport stream in which one picture's time is a day off, as a damaged byte makes it.
        std::string clean = WorkFolder() + "/clean.ts";
        // The clean stream goes to a fixed name, clean.ts, and is then read back and edited.
        MakeMedia(av + std::vector<std::string>{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}, clean);
        std::string path = WorkFolder() + "/damagedts.ts";
        // The 30th video PES packet gets its present times moved 20 hours forward.
        WriteFile(path, ShiftOnePesTime(ReadFile(clean), 30, 20 * 3600));
        made[name] = path;
        return path;
    }
    if (name == "ratechange") {
        // MPEG audio whose second half has another sample rate and channel count, as a stream
        // cut together from two sources has: the decoder changes format midway.
        std::string first = WorkFolder() + "/rate44-stereo.mp2", second = WorkFolder() + "/rate48-mono.mp2";
        // Each half lasts kFixtureSeconds / 2 = 1.5 s. MPEG audio frames carry their own headers,
        // so joining the bytes yields one playable stream whose format changes.
        MakeMedia(Lavfi("", stereo, kFixtureSeconds / 2) + std::vector<std::string>{"-c:a", "mp2", "-b:a", "128k"},
                  first);
        MakeMedia(Lavfi("", "sine=frequency=660:sample_rate=48000", kFixtureSeconds / 2)
                      + std::vector<std::string>{"-c:a", "mp2", "-b:a", "128k"},
                  second);
        std::string path = WorkFolder() + "/ratechange.mp2";
        WriteFile(path, ReadFile(first) + ReadFile(second));
        made[name] = path;
        return path;
    }
    auto recipe = recipes.find(name);
    // A name in neither the special cases nor the table throws, and nothing is cached for it.
    if (recipe == recipes.end()) throw std::runtime_error("no fixture " + name);
    std::string path = WorkFolder() + "/" + recipe->second.first;
    MakeMedia(recipe->second.second, path);
    made[name] = path;
    return path;
}

std::string WriteWrapper(const std::string& source, bool turnLeft, const std::string& name)
{
    std::string path = WorkFolder() + "/" + name;
    // The source goes inside the quotes as it is, and lines end in CR LF.
    std::string text = "DirectShowSource(\"" + source + "\",convertfps=true)\r\n";
    if (turnLeft) text += "turnleft()\r\n";
    WriteFile(path, text);
    return path;
}

std::string SystemCommandLine(const std::string& input, const std::vector<std::pair<std::string, std::string>>& options,
                              const std::string& output, const std::string& trailing)
{
    std::string line = "\"" + EncoderPath() + "\"";
    line += " -i " + input + " ";
    // Only the program path is quoted; the input, values and output go in as they are. Example:
    // input a.mp4, {{"y",""},{"f","mp3"}} and o.mp3 give "P" -i a.mp4  -y  -f mp3  o.mp3, with
    // doubled blanks.
    for (const auto& [name, value] : options) line += " -" + name + (value.empty() ? " " : " " + value + " ");
    line += " " + output;
    return line + trailing;
}

namespace {

bool Digits(const std::string& s, size_t minimum)
{
    // With a minimum of 0, an empty string counts as digits.
    return s.size() >= minimum && s.find_first_not_of("0123456789") == std::string::npos;
}

// "prefix" value "suffix" filling the whole line; returns the value or nullopt.
std::optional<std::string> Marker(const std::string& line, const std::string& prefix, const std::string& suffix)
{
    // The size check comes first, so the suffix comparison never starts before the line does;
    // "a=a" against "a=" and "=a" fails there.
    if (line.size() < prefix.size() + suffix.size() || line.rfind(prefix, 0) != 0
        || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    return line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
}

} // namespace

std::string CheckMarkers(const std::string& err, double& durationSeconds, double& lastTime)
{
    int durations = 0, times = 0;
    // -1 lets the first time marker pass the ordering check. A line matters only if it names a
    // marker, and such a line must be a whole, well-formed marker or the check fails.
    lastTime = -1;
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("ffmpeg_release_duration") != std::string::npos) {
            // HH:MM:SS.ff, hours with two digits or more
            auto v = Marker(line, "ffmpeg_release_duration=", "=ffmpeg_release_duration");
            // Each position is npos once an earlier step fails, so the checks below stop at dot
            // before dereferencing an empty v.
            size_t c1 = v ? v->find(':') : std::string::npos;
            size_t c2 = v && c1 != std::string::npos ? v->find(':', c1 + 1) : std::string::npos;
            size_t dot = v && c2 != std::string::npos ? v->find('.', c2 + 1) : std::string::npos;
            // Example: "01:02:03.50" gives c1 = 2, c2 = 5, dot = 8; the hours may be longer, but
            // minutes and seconds take exactly two digits each.
            if (dot == std::string::npos || !Digits(v->substr(0, c1), 2) || !Digits(v->substr(c1 + 1, c2 - c1 - 1), 2)
                || c2 - c1 != 3 || dot - c2 != 3 || !Digits(v->substr(c2 + 1, 2), 2) || !Digits(v->substr(dot + 1), 1))
                return "malformed duration marker line: " + line;
            ++durations;
            // The seconds part keeps its fraction, so the example gives 3600 + 120 + 3.5 = 3723.5.
            // A later duration marker would overwrite an earlier one, but the count check below
            // rejects that.
            durationSeconds = std::stod(v->substr(0, c1)) * 3600 + std::stod(v->substr(c1 + 1, 2)) * 60
                              + std::stod(v->substr(c2 + 1));
        } else if (line.find("ffmpeg_release_time") != std::string::npos) {
            auto v = Marker(line, "ffmpeg_release_time=", "=ffmpeg_release_time");
            size_t dot = v ? v->find('.') : std::string::npos;
            // A time must be digits, a dot, then digits, such as "12.34"; with no sign allowed, a
            // time is never negative.
            if (dot == std::string::npos || !Digits(v->substr(0, dot), 1) || !Digits(v->substr(dot + 1), 1))
                return "malformed time marker line: " + line;
            double t = std::stod(*v);
            // An equal time passes; only a strictly earlier one fails.
            if (t < lastTime) return "time marker went back from " + std::to_string(lastTime) + " to " + *v;
            lastTime = t;
            ++times;
        }
    }
    // A non-empty result names the first fault found; "" means the markers are well formed.
    if (durations != 1) return "expected one duration marker, found " + std::to_string(durations);
    if (times == 0) return "no time marker";
    return "";
}

} // namespace e2e
