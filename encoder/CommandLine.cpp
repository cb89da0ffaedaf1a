/*
 * Turns an ffmpeg-style argument list into EncoderOptions, checking each value as it is read.
 * ParseCommandLine walks the words itself. It handles -i and -f inline, rejects refused options by
 * name, and looks everything else up in a table built once. Each table entry says whether the
 * option consumes the next word and holds a lambda that checks the value and stores it. Many
 * values are not interpreted here but queued as name/value pairs for the encoder, the decoder or
 * the muxer. WithoutOutputOptions reuses the same table only to know which words are option
 * values, and every failure goes through Fail as an EncoderError with ExitBadOptions.
 */
#include "CommandLine.h"

#include "EncoderError.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <unordered_map>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
}

namespace encoder {
namespace {

// Being [[noreturn]] lets value parsers such as ParseTarget end on a call to Fail without a return
// statement.
[[noreturn]] void Fail(const std::string& message) { throw EncoderError(message, ExitBadOptions); }

// Rejects an empty text, trailing characters ("12x" stops at 'x'), overflow of long long and
// anything outside [min, max]. strtoll still skips leading blanks and accepts a leading '+', so "
// +5" parses as 5.
int ParseInt(const std::string& option, const std::string& value, int min, int max)
{
    // strtoll sets errno only on overflow, so a stale ERANGE left by an earlier call would
    // otherwise reject a good value.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || n < min || n > max)
        Fail("invalid value '" + value + "' for -" + option + ": expected a whole number from " + std::to_string(min)
             + " to " + std::to_string(max));
    return static_cast<int>(n);
}

double ParseNumber(const std::string& option, const std::string& value)
{
    char* end = nullptr;
    double d = std::strtod(value.c_str(), &end);
    // strtod accepts "inf" and "nan", which the isfinite test turns away.
    if (value.empty() || *end != '\0' || !std::isfinite(d))
        Fail("invalid value '" + value + "' for -" + option + ": expected a number");
    return d;
}

Rational ParseFrameRate(const std::string& option, const std::string& value)
{
    AVRational r{0, 0};
    // av_parse_video_rate also accepts fractions, so "30000/1001" gives {30000, 1001} (about
    // 29.97). Zero, negative and above-1000 rates fail.
    if (av_parse_video_rate(&r, value.c_str()) < 0 || r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000.0)
        Fail("invalid frame rate '" + value + "' for -" + option + ": expected a rate such as 25 or 30000/1001");
    return {r.num, r.den};
}

void ParseFrameSize(const std::string& value, int& width, int& height)
{
    // Each side is limited to 1 to 16384 pixels; the frame is not checked against any crop or pad
    // values here.
    if (av_parse_video_size(&width, &height, value.c_str()) < 0 || width <= 0 || height <= 0 || width > 16384
        || height > 16384)
        Fail("invalid frame size '" + value + "' for -s: expected WIDTHxHEIGHT, such as 320x240");
}

Rational ParseAspect(const std::string& value)
{
    AVRational r{0, 0};
    // Accepts "4:3" as well as a decimal, which av_parse_ratio turns into a fraction with terms
    // bounded by 1000. The result must lie between 0.1 and 10.
    if (av_parse_ratio(&r, value.c_str(), 1000, 0, nullptr) < 0 || r.num <= 0 || r.den <= 0 || av_q2d(r) < 0.1
        || av_q2d(r) > 10.0)
        Fail("invalid aspect ratio '" + value + "' for -aspect: expected a ratio such as 4:3 or 1.7777");
    return {r.num, r.den};
}

StreamMapping ParseMap(const std::string& value)
{
    // "0:1" as today, "0.1" as in older releases.
    size_t sep = value.find_first_of(":.");
    // The split is at the first ':' or '.', so the stream part must be a plain integer: "0:1.2"
    // fails in ParseInt.
    if (sep == std::string::npos) Fail("invalid stream '" + value + "' for -map: expected INPUT:STREAM, such as 0:1");
    StreamMapping m;
    // The input index may only be 0, because ParseCommandLine allows a single -i. "1:0" therefore
    // fails.
    m.input = ParseInt("map", value.substr(0, sep), 0, 0);
    m.stream = ParseInt("map", value.substr(sep + 1), 0, 1023);
    return m;
}

std::string ParseTarget(const std::string& value)
{
    static const char* const kTargets[] = {"vcd", "svcd", "dvd"};
    std::string kind = value;
    // Each prefix is stripped if present, and the original text, prefix included, is returned:
    // "pal-dvd" is checked as "dvd" but stored as "pal-dvd".
    for (const char* prefix : {"pal-", "ntsc-", "film-"})
        if (kind.rfind(prefix, 0) == 0) kind = kind.substr(std::string(prefix).size());
    for (const char* t : kTargets)
        if (kind == t) return value;
    Fail("unknown target '" + value
         + "' for -target: expected vcd, svcd or dvd, optionally "
           "with a pal-, ntsc- or film- prefix");
}

// One entry of the option table, keyed by the option name without its dash.
struct OptionRule
{
    // Tells the parser whether the next word is consumed as this option's value. Flags receive an
    // empty string instead.
    bool takesValue;
    std::function<void(EncoderOptions&, const std::string&)> apply;
};

using Table = std::unordered_map<std::string, OptionRule>;

// Options that older encoders took and that today's libraries cannot honour. They are refused
// by name so that a profile relying on one fails visibly instead of converting differently.
const std::unordered_map<std::string, std::pair<bool, const char*>>& RefusedOptions()
{
    // The second member of each pair is the reason appended to the "is not supported" error in
    // ParseCommandLine.
    static const std::unordered_map<std::string, std::pair<bool, const char*>> refused = {
        {"vhook", {true, "video hooks were removed from the libraries; no filter replaces them here"}},
        {"sameq", {false, "'same quality' was removed from the libraries; use -qscale instead"}},
        {"vd", {true, "capturing from a video device is not supported by this encoder"}},
        {"vc", {true, "capturing from a video device is not supported by this encoder"}},
        {"tvstd", {true, "capturing from a video device is not supported by this encoder"}},
        {"av", {true, "capturing from an audio device is not supported by this encoder"}},
        {"dv1394", {false, "capturing from a DV1394 device is not supported by this encoder"}},
    };
    return refused;
}

void AddVideoOption(EncoderOptions& o, const char* avName, const std::string& value)
{
    // Pairs keep command-line order, and duplicates are kept too. -4mv and -interlace each add
    // their own "flags" entry rather than replacing one another.
    o.videoCodecOptions.emplace_back(avName, value);
}

const Table& OptionTable()
{
    // A function-local static, so the table is built once on first use, and C++ makes that
    // initialisation thread-safe.
    static const Table table = [] {
        Table t;
        auto value = [&t](const char* name, std::function<void(EncoderOptions&, const std::string&)> f) {
            // emplace does not overwrite, so if a name were registered twice the first rule would
            // stay.
            t.emplace(name, OptionRule{true, std::move(f)});
        };
        auto flag = [&t](const char* name, std::function<void(EncoderOptions&)> f) {
            // Wraps a value-less setter in the common signature; the string argument is ignored.
            t.emplace(name, OptionRule{false, [f](EncoderOptions& o, const std::string&) { f(o); }});
        };
        // -i and -f are handled by the parser itself (-f depends on its position).
        flag("y", [](EncoderOptions& o) { o.overwrite = true; });
        value("t", [](EncoderOptions& o, const std::string& v) {
            // av_parse_time yields microseconds, so "1.5" stores 1500000. Negative values are
            // refused by the false argument and zero by the next line.
            o.duration = ParseTimeValue("t", v, false);
            if (*o.duration == 0) Fail("the duration -t " + v + " is zero: there is nothing to convert");
        });
        value("ss", [](EncoderOptions& o, const std::string& v) { o.start = ParseTimeValue("ss", v, false); });
        value("itsoffset", [](EncoderOptions& o, const std::string& v) {
            // The only time option where a negative value is accepted.
            o.inputTimeOffset = ParseTimeValue("itsoffset", v, true);
        });
        flag("vn", [](EncoderOptions& o) { o.disableVideo = true; });
        flag("an", [](EncoderOptions& o) { o.disableAudio = true; });
        // These older per-field options become ordinary metadata pairs under their own names as
        // keys.
        value("title", [](EncoderOptions& o, const std::string& v) { o.metadata.emplace_back("title", v); });
        value("author", [](EncoderOptions& o, const std::string& v) { o.metadata.emplace_back("author", v); });
        value("copyright", [](EncoderOptions& o, const std::string& v) { o.metadata.emplace_back("copyright", v); });
        value("comment", [](EncoderOptions& o, const std::string& v) { o.metadata.emplace_back("comment", v); });
        value("metadata", [](EncoderOptions& o, const std::string& v) {
            // The split is at the first '=', so "title=a=b" gives key "title" and value "a=b". An
            // empty key fails but an empty value is allowed.
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) Fail("invalid value '" + v + "' for -metadata: expected KEY=VALUE");
            o.metadata.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        });
        value("target", [](EncoderOptions& o, const std::string& v) { o.target = ParseTarget(v); });
        flag("hq", [](EncoderOptions& o) { o.highQuality = true; });
        // "0" asks for no bitrate target at all, which libvpx-vp9 needs for its constant quality.
        auto videoBitrate = [](EncoderOptions& o, const std::string& v) {
            // Only the exact text "0" means no target. "0k" goes to ParseBitrateValue and fails,
            // because its minimum is 1.
            o.noVideoBitrate = v == "0";
            // Suffixes are expanded here, so "768k" stores 768000.
            o.videoBitrate = o.noVideoBitrate ? 0 : ParseBitrateValue("b", v);
        };
        value("b", videoBitrate);
        value("b:v", videoBitrate);
        value("r", [](EncoderOptions& o, const std::string& v) { o.frameRate = ParseFrameRate("r", v); });
        value("s", [](EncoderOptions& o, const std::string& v) { ParseFrameSize(v, o.width, o.height); });
        value("aspect", [](EncoderOptions& o, const std::string& v) { o.aspect = ParseAspect(v); });
        // The four crop sides are checked one by one against 0 to 16384; nothing compares them
        // with each other or with the frame size here.
        value("croptop", [](EncoderOptions& o, const std::string& v) { o.cropTop = ParseInt("croptop", v, 0, 16384); });
        value("cropbottom",
              [](EncoderOptions& o, const std::string& v) { o.cropBottom = ParseInt("cropbottom", v, 0, 16384); });
        value("cropleft",
              [](EncoderOptions& o, const std::string& v) { o.cropLeft = ParseInt("cropleft", v, 0, 16384); });
        value("cropright",
              [](EncoderOptions& o, const std::string& v) { o.cropRight = ParseInt("cropright", v, 0, 16384); });
        value("padtop", [](EncoderOptions& o, const std::string& v) { o.padTop = ParseInt("padtop", v, 0, 16384); });
        value("padbottom",
              [](EncoderOptions& o, const std::string& v) { o.padBottom = ParseInt("padbottom", v, 0, 16384); });
        value("padleft", [](EncoderOptions& o, const std::string& v) { o.padLeft = ParseInt("padleft", v, 0, 16384); });
        value("padright",
              [](EncoderOptions& o, const std::string& v) { o.padRight = ParseInt("padright", v, 0, 16384); });
        value("padcolor", [](EncoderOptions& o, const std::string& v) {
            // The rgba result is discarded; the parse only validates the text.
            uint8_t rgba[4];
            // Older releases took the colour as six hex digits without a prefix.
            std::string colour = v;
            // Six hex digits get "0x" so av_parse_color reads them as hex rather than as a colour
            // name: "ff8800" becomes "0xff8800", and that prefixed text is what gets stored.
            if (colour.size() == 6 && colour.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
                colour = "0x" + colour;
            if (av_parse_color(rgba, colour.c_str(), -1, nullptr) < 0)
                Fail("invalid colour '" + v + "' for -padcolor: expected RRGGBB hex digits or a colour name");
            o.padColor = colour;
        });
        value("bt", [](EncoderOptions& o, const std::string& v) {
            // Rate-control sizes are handed to the encoder as plain bits per second, so "1M"
            // arrives as "1000000".
            AddVideoOption(o, "bt", std::to_string(ParseBitrateValue("bt", v)));
        });
        value("maxrate", [](EncoderOptions& o, const std::string& v) {
            AddVideoOption(o, "maxrate", std::to_string(ParseBitrateValue("maxrate", v)));
        });
        value("minrate", [](EncoderOptions& o, const std::string& v) {
            AddVideoOption(o, "minrate", std::to_string(ParseBitrateValue("minrate", v)));
        });
        value("bufsize", [](EncoderOptions& o, const std::string& v) {
            AddVideoOption(o, "bufsize", std::to_string(ParseBitrateValue("bufsize", v)));
        });
        // -vcodec, -c:v and -codec:v are synonyms; the last one given wins.
        auto videoCodec = [](EncoderOptions& o, const std::string& v) { o.videoCodec = v; };
        value("vcodec", videoCodec);
        value("c:v", videoCodec);
        value("codec:v", videoCodec);
        value("pass", [](EncoderOptions& o, const std::string& v) { o.pass = ParseInt("pass", v, 1, 2); });
        value("passlogfile", [](EncoderOptions& o, const std::string& v) { o.passLogFile = v; });
        value("g", [](EncoderOptions& o, const std::string& v) {
            // The value is re-printed from the parsed integer, so "+12" reaches the encoder as
            // "12".
            AddVideoOption(o, "g", std::to_string(ParseInt("g", v, 0, 100000)));
        });
        flag("intra", [](EncoderOptions& o) { o.intraOnly = true; });
        // The constant quality of libx264, libx265, libvpx-vp9 and libsvtav1 (their "crf"); each
        // encoder checks the value against its own range when it is set.
        value("crf", [](EncoderOptions& o, const std::string& v) {
            // The check covers the union of the encoders' ranges, but the original text is passed
            // on unrounded, so "23.5" keeps its fraction.
            const double crf = ParseNumber("crf", v);
            if (crf < 0 || crf > 63) Fail("invalid value '" + v + "' for -crf: expected a quality from 0 to 63");
            AddVideoOption(o, "crf", v);
        });
        value("qscale", [](EncoderOptions& o, const std::string& v) {
            double q = ParseNumber("qscale", v);
            if (q < 0 || q > 255) Fail("invalid value '" + v + "' for -qscale: expected a quality from 0 to 255");
            // Stored as a double in 0 to 255; this table queues no encoder option for it.
            o.qscale = q;
        });
        // Plain rate-control and motion settings pass through to the encoder under their
        // current names; the encoder checks the values.
        for (const auto& [opt, avName] :
             std::vector<std::pair<const char*, const char*>>{{"qmin", "qmin"},
                                                              {"qmax", "qmax"},
                                                              {"qdiff", "qdiff"},
                                                              {"qblur", "qblur"},
                                                              {"qcomp", "qcomp"},
                                                              {"rc_init_cplx", "rc_init_cplx"},
                                                              {"b_qfactor", "b_qfactor"},
                                                              {"i_qfactor", "i_qfactor"},
                                                              {"b_qoffset", "b_qoffset"},
                                                              {"i_qoffset", "i_qoffset"},
                                                              {"rc_eq", "rc_eq"},
                                                              {"me", "motion_est"},
                                                              {"dct_algo", "dct"},
                                                              {"bf", "bf"},
                                                              {"mdb", "mbd"},
                                                              {"strict", "strict"}}) {
            // Copied into a std::string that each lambda captures by value, so every rule carries
            // its own target name. Some names differ from the option: -me sets motion_est,
            // -dct_algo sets dct, and -mdb sets mbd.
            std::string avOption = avName;
            value(opt, [avOption](EncoderOptions& o, const std::string& v) { AddVideoOption(o, avOption.c_str(), v); });
        }
        for (const auto& [opt, avName] : std::vector<std::pair<const char*, const char*>>{
                 {"idct_algo", "idct"}, {"er", "err_detect"}, {"ec", "ec"}, {"bug", "bug"}}) {
            std::string avOption = avName;
            // These go to the decoder's options rather than the encoder's, again unchecked here.
            value(opt,
                  [avOption](EncoderOptions& o, const std::string& v) { o.decoderOptions.emplace_back(avOption, v); });
        }
        // The '+' form adds mv4 to the flags rather than replacing them.
        flag("4mv", [](EncoderOptions& o) { AddVideoOption(o, "flags", "+mv4"); });
        flag("part", [](EncoderOptions& o) { AddVideoOption(o, "data_partitioning", "1"); });
        flag("aic", [](EncoderOptions& o) { AddVideoOption(o, "aic", "1"); });
        flag("umv", [](EncoderOptions& o) { AddVideoOption(o, "umv", "1"); });
        flag("deinterlace", [](EncoderOptions& o) { o.deinterlace = true; });
        flag("verify", [](EncoderOptions& o) { o.verifyOnly = true; });
        // Each repetition adds one quarter turn modulo 4, so five -turnleft equal one.
        flag("turnleft", [](EncoderOptions& o) { o.quarterTurnsLeft = (o.quarterTurnsLeft + 1) % 4; });
        flag("interlace", [](EncoderOptions& o) { AddVideoOption(o, "flags", "+ildct+ilme"); });
        flag("psnr", [](EncoderOptions& o) { o.psnr = true; });
        flag("vstats", [](EncoderOptions& o) { o.videoStats = true; });
        value("vtag", [](EncoderOptions& o, const std::string& v) { o.videoTag = ParseCodecTag("vtag", v); });
        auto audioBitrate = [](EncoderOptions& o, const std::string& v) {
            o.audioBitrate = ParseBitrateValue("ab", v);
        };
        value("ab", audioBitrate);
        value("b:a", audioBitrate);
        // Sample rates run from 1000 to 768000 Hz and channel counts from 1 to 64.
        value("ar", [](EncoderOptions& o, const std::string& v) { o.sampleRate = ParseInt("ar", v, 1000, 768000); });
        value("ac", [](EncoderOptions& o, const std::string& v) { o.channels = ParseInt("ac", v, 1, 64); });
        auto audioCodec = [](EncoderOptions& o, const std::string& v) { o.audioCodec = v; };
        value("acodec", audioCodec);
        value("c:a", audioCodec);
        value("codec:a", audioCodec);
        // Repeated -map options accumulate in command-line order.
        value("map", [](EncoderOptions& o, const std::string& v) { o.maps.push_back(ParseMap(v)); });
        flag("debug", [](EncoderOptions& o) { o.debug = true; });
        flag("benchmark", [](EncoderOptions& o) { o.benchmark = true; });
        flag("hex", [](EncoderOptions& o) { o.hexDump = true; });
        flag("bitexact", [](EncoderOptions& o) { o.bitExact = true; });
        // As ffmpeg takes it: the chapters of input 0 (the default) or none (-1).
        value("map_chapters", [](EncoderOptions& o, const std::string& v) {
            // The range -1 to 0 leaves only two answers: 0 copies the chapters and -1 copies none.
            o.copyChapters = ParseInt("map_chapters", v, -1, 0) == 0;
        });
        value("ps", [](EncoderOptions& o, const std::string& v) {
            // Stored as the muxer option "packetsize", re-printed from the parsed integer.
            o.muxerOptions.emplace_back("packetsize", std::to_string(ParseInt("ps", v, 1, INT_MAX)));
        });
        flag("re", [](EncoderOptions& o) { o.readAtNativeRate = true; });
        value("threads", [](EncoderOptions& o, const std::string& v) { o.threads = ParseInt("threads", v, 0, 256); });
        flag("loop", [](EncoderOptions& o) { o.loop = true; });
        value("vframes",
              [](EncoderOptions& o, const std::string& v) { o.maxVideoFrames = ParseInt("vframes", v, 1, INT_MAX); });
        value("parts", [](EncoderOptions& o, const std::string& v) {
            // Checked explicitly because the parser accepts an empty word as an option's value.
            if (v.empty()) Fail("option -parts needs a folder");
            o.partsFolder = v;
        });
        value("part_seconds",
              [](EncoderOptions& o, const std::string& v) { o.partSeconds = ParseInt("part_seconds", v, 1, 3600); });
        flag("part_restart", [](EncoderOptions& o) { o.partRestart = true; });
        value("max_size", [](EncoderOptions& o, const std::string& v) { o.maxSizeBytes = ParseByteSize("max_size", v); });
        value("part_workers",
              [](EncoderOptions& o, const std::string& v) { o.partWorkers = ParseInt("part_workers", v, 1, 64); });
        return t;
    }();
    return table;
}

} // namespace

// With its duration flag, av_parse_time takes "[HH:]MM:SS[.fraction]" or plain seconds and returns
// microseconds. "01:00:02.5" gives 3602500000.
int64_t ParseTimeValue(const std::string& option, const std::string& value, bool allowNegative)
{
    int64_t us = 0;
    if (value.empty() || av_parse_time(&us, value.c_str(), 1) < 0 || (!allowNegative && us < 0))
        Fail("invalid time '" + value + "' for -" + option + ": expected HH:MM:SS[.fraction] or a number of seconds");
    return us;
}

namespace {

// A number with k, M (and G where `giga`) for thousands, millions and billions; -1 for a text
// that is no such number.
double ScaledNumber(const std::string& value, bool giga)
{
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    // end equals the start when no digits were read at all.
    if (value.empty() || end == value.c_str() || !std::isfinite(d)) return -1;
    const std::string suffix = end;
    if (suffix.empty()) return d;
    if (suffix == "k" || suffix == "K") return d * 1e3;
    if (suffix == "M") return d * 1e6;
    if (suffix == "G" && giga) return d * 1e9;
    return -1;
}

} // namespace

int64_t ParseByteSize(const std::string& option, const std::string& value)
{
    const double d = ScaledNumber(value, true);
    // Below 10 kB no picture fits beside a container's own bookkeeping.
    if (d < 1e4 || d > 1e13)
        Fail("invalid size '" + value + "' for -" + option
             + ": expected bytes from 10k up, such as 8M (8,000,000 bytes) or 25000000");
    // llround turns a fractional text such as "1.5k" into a whole count; here it would fail the
    // 10k minimum.
    return static_cast<int64_t>(std::llround(d));
}

int64_t ParseBitrateValue(const std::string& option, const std::string& value)
{
    const double d = ScaledNumber(value, false);
    // G is not accepted for rates, so "1G" fails. The range is 1 bit/s to 1e10 bit/s, and "768k"
    // returns 768000.
    if (d < 1 || d > 1e10)
        Fail("invalid bitrate '" + value + "' for -" + option + ": expected bits per second, such as 768k or 128000");
    return static_cast<int64_t>(std::llround(d));
}

uint32_t ParseCodecTag(const std::string& option, const std::string& value)
{
    // Exactly four characters are always taken as characters, even digits: "1234" is the tag
    // '1','2','3','4', not the number 1234. The first character goes into the low byte, so "XVID"
    // is 'X' | 'V'<<8 | 'I'<<16 | 'D'<<24.
    if (value.size() == 4)
        return static_cast<uint32_t>(static_cast<unsigned char>(value[0]))
               | static_cast<uint32_t>(static_cast<unsigned char>(value[1])) << 8
               | static_cast<uint32_t>(static_cast<unsigned char>(value[2])) << 16
               | static_cast<uint32_t>(static_cast<unsigned char>(value[3])) << 24;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal.
    unsigned long long n = std::strtoull(value.c_str(), &end, 0);
    // strtoull would otherwise accept "-5" by negating it into a huge value. Values beyond 32 bits
    // are also refused.
    if (value.empty() || *end != '\0' || errno == ERANGE || n > 0xFFFFFFFFull || value[0] == '-')
        Fail("invalid codec tag '" + value + "' for -" + option + ": expected four characters, such as XVID");
    return static_cast<uint32_t>(n);
}

// Trace: "-i in.avi -b 768k out.mp4 -y" sets the input and 768000 bit/s, collects "out.mp4" as the
// only free word, and still applies -y after it.
EncoderOptions ParseCommandLine(const std::vector<std::string>& args)
{
    EncoderOptions o;
    std::vector<std::string> files;
    bool inputSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Words that do not start with '-', or are shorter than two characters, are candidates for
        // the output name; "-" alone is singled out with its own message.
        if (word.size() < 2 || word[0] != '-') {
            if (word == "-") Fail("writing to standard output is not supported: name an output file");
            files.push_back(word);
            continue;
        }
        // Only one dash is stripped, so "--help" becomes "-help", which the help check below
        // matches.
        std::string name = word.substr(1);
        // Advances i past the value so it is never reread as a word. The next word is taken even
        // if it starts with '-', so "-metadata -x" has "-x" as its value.
        auto valueOf = [&]() -> const std::string& {
            if (i + 1 >= args.size()) Fail("option -" + name + " needs a value");
            return args[++i];
        };
        if (name == "i") {
            // The value is read before the duplicate check so the message can name the second
            // file.
            const std::string& v = valueOf();
            if (inputSeen) Fail("only one input can be converted at a time; a second -i was given (" + v + ")");
            if (v.empty()) Fail("option -i needs a file name");
            o.input = v;
            inputSeen = true;
            continue;
        }
        if (name == "f") {
            const std::string& v = valueOf();
            // As in ffmpeg, -f before -i forces the input's format, -f after it the output's.
            (inputSeen ? o.outputFormat : o.inputFormat) = v;
            continue;
        }
        // The usage text is thrown as an error, so -h ends with the bad-options exit status.
        if (name == "h" || name == "help" || name == "-help") Fail(UsageText());
        // Refused names fail before any value is consumed, whatever the pair says.
        if (auto r = RefusedOptions().find(name); r != RefusedOptions().end()) {
            Fail("option -" + name + " is not supported: " + r->second.second);
        }
        auto it = OptionTable().find(name);
        if (it == OptionTable().end()) Fail("unknown option -" + name + "; run roza9d.exe -h for the list of options");
        if (it->second.takesValue)
            it->second.apply(o, valueOf());
        else
            it->second.apply(o, std::string());
    }
    if (!inputSeen) Fail("no input file: name it with -i FILE");
    if (files.empty()) Fail("no output file: name it as the last word of the command line");
    // Exactly one free word is allowed. The last two are named, because a name with a blank
    // arrives as two words.
    if (files.size() > 1)
        Fail("more than one output file given ('" + files[files.size() - 2] + "' and '" + files.back()
             + "'); file names must not contain blanks");
    o.output = files.back();
    if (o.disableVideo && o.disableAudio) Fail("both -vn and -an were given: the output would have no streams");
    return o;
}

// Walks the words as ParseCommandLine does but applies nothing. It uses the table only to learn
// which options take a value, and unknown names count as flags. Example: "-f avi -i a.avi -f mp4
// -b 1M out.mp4" with drop {"f","b"} keeps "-f avi -i a.avi".
std::vector<std::string> WithoutOutputOptions(const std::vector<std::string>& args, const std::set<std::string>& drop)
{
    std::vector<std::string> kept;
    bool inputSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Every free word is skipped, not only the final one.
        if (word.size() < 2 || word[0] != '-') continue; // the output name
        const std::string name = word.substr(1);
        auto rule = OptionTable().find(name);
        // -i and -f are not in the table, so their value-taking is stated here.
        const bool takesValue = name == "i" || name == "f" || (rule != OptionTable().end() && rule->second.takesValue);
        // inputSeen is updated only after this test, so a -f before -i is judged as the input's
        // format and kept.
        const bool dropped = drop.count(name) > 0 && !(name == "f" && !inputSeen);
        if (name == "i") inputSeen = true;
        if (!dropped) kept.push_back(word);
        // A value-taking option at the very end has no word to consume, and only the option itself
        // is kept.
        if (takesValue && i + 1 < args.size()) {
            ++i;
            if (!dropped) kept.push_back(args[i]);
        }
    }
    return kept;
}

std::string UsageText()
{
    return "usage: roza9d.exe -i INPUT [-y] [-f FORMAT] [-ss START] [-t DURATION] [-vn|video options] "
           "[-ab RATE] [-ar HZ] [-ac N] [-an] [-acodec CODEC] [-threads N] OUTPUT; video options: -b RATE -r FPS "
           "-s WxH -aspect W:H -vcodec CODEC -crf Q (with -b 0 for libvpx-vp9) -vtag TAG -g N -bf N -qscale Q -qmin Q "
           "-qmax Q -maxrate RATE "
           "-minrate RATE -bufsize SIZE -croptop/-cropbottom/-cropleft/-cropright N "
           "-padtop/-padbottom/-padleft/-padright N -padcolor RRGGBB -deinterlace -turnleft -target vcd|svcd|dvd "
           "-vframes N -map_chapters 0|-1 -max_size BYTES; in resumable parts: -parts DIR [-part_seconds N] [-part_workers N] [-part_restart]; "
           "-verify with the same options checks an OUTPUT made earlier against INPUT, converting nothing\n"
           "       roza9d.exe -probe INPUT   prints key=value lines about INPUT (size, pixel shape, "
           "rotation, display size, duration, streams, codecs)\n"
           "       roza9d.exe -version       prints key=value lines about the FFmpeg libraries it runs on "
           "(versions, licences, encoders of another licence)";
}

} // namespace encoder
