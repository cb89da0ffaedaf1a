#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace encoder {

struct Rational
{
    int num = 0;
    int den = 0;
    bool valid() const { return num > 0 && den > 0; }
};

// One stream chosen with -map: input number (always 0, there is one input) and stream index.
struct StreamMapping
{
    int input = 0;
    int stream = 0;
};

// Everything the command line asked for, parsed and checked for form. Whether a codec or a
// container can take a value is decided later, when the libraries are asked.
struct EncoderOptions
{
    std::string input;
    std::string output;
    std::string inputFormat;  // -f before -i
    std::string outputFormat; // -f after -i
    bool overwrite = false;

    // Range of the input to convert, in microseconds.
    std::optional<int64_t> start;
    std::optional<int64_t> duration;
    int64_t inputTimeOffset = 0; // -itsoffset

    bool disableVideo = false;
    bool disableAudio = false;

    std::string videoCodec;
    std::string audioCodec;
    int64_t videoBitrate = 0;
    bool noVideoBitrate = false; // -b 0: the encoder gets no bitrate target (constant quality)
    int64_t audioBitrate = 0;
    Rational frameRate;
    int width = 0;
    int height = 0;
    Rational aspect; // display aspect ratio
    std::optional<uint32_t> videoTag;
    int sampleRate = 0;
    int channels = 0;

    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    std::string padColor;
    bool deinterlace = false;
    // -turnleft, once per quarter turn: the picture turned to the left before it is scaled (on
    // top of any turn a wrapper script asks for), so a portrait screen is filled.
    int quarterTurnsLeft = 0;

    // Codec settings handed to the video encoder as AVOptions, in command-line order.
    std::vector<std::pair<std::string, std::string>> videoCodecOptions;
    std::vector<std::pair<std::string, std::string>> audioCodecOptions;
    // Settings for the decoders (-er, -ec, -bug, -idct_algo).
    std::vector<std::pair<std::string, std::string>> decoderOptions;
    std::optional<double> qscale;
    bool highQuality = false;
    bool intraOnly = false;
    int pass = 0;
    std::string passLogFile;

    // Settings for the muxer (-ps, and what -target implies).
    std::vector<std::pair<std::string, std::string>> muxerOptions;
    std::vector<std::pair<std::string, std::string>> metadata;
    std::string target; // vcd, svcd, dvd with optional pal-/ntsc-/film- prefix
    std::vector<StreamMapping> maps;

    bool psnr = false;
    bool videoStats = false;
    bool debug = false;
    bool benchmark = false;
    bool hexDump = false;
    bool bitExact = false;
    bool copyChapters = true; // -map_chapters: the input's chapters go along (-1: none)
    bool readAtNativeRate = false;
    bool loop = false;
    // -threads: threads for each decoder and encoder; 0 lets the libraries choose (one per
    // processor). A converter running several encoders at once gives each a share.
    int threads = 0;

    // -vframes: at most this many pictures in the output (0: no limit).
    int64_t maxVideoFrames = 0;
    // -parts DIR: the conversion is made as parts that each decode on their own, with a journal
    // in DIR, so that a conversion cut short continues from its last finished part when started
    // again on the same DIR. -part_seconds sets the length of a part in source time,
    // -part_workers how many parts are encoded at once.
    std::string partsFolder;
    int partSeconds = 20;
    int partWorkers = 1;
    bool partRestart = false; // -part_restart: the parts of an earlier run are thrown away
    // -verify: nothing is converted; the output that the same job made earlier is read back
    // and checked against the source as after a conversion.
    bool verifyOnly = false;

    // -max_size BYTES: the output must not be larger (0: no limit). The video's bitrate is
    // worked out from it, and the conversion made again when the output misses.
    int64_t maxSizeBytes = 0;
    // Where this conversion's progress markers fall when it is one of several passes over the
    // same range: from `progressFrom` of `progressLength` (microseconds, 0: the markers are the
    // output's own time), each second of output counting `progressWeight` seconds. Not
    // options of the command line: the size limit's passes set them.
    double progressFrom = 0;
    double progressWeight = 1;
    int64_t progressLength = 0;
    // A pass or attempt after the first: the input's duration was told already, and no
    // marker goes below `progressFloor`, where the one before got to.
    bool repeatRun = false;
    int64_t progressFloor = 0;
    // The output is read back by whoever runs this conversion as one of several, once it
    // knows which one is kept.
    bool checkLater = false;
};

// The time a progress marker shows for `position` of output (see progressFrom).
inline int64_t ShownProgress(const EncoderOptions& o, int64_t position)
{
    if (o.progressLength <= 0) return position;
    const auto shown = static_cast<int64_t>(o.progressFrom * static_cast<double>(o.progressLength)
                                            + o.progressWeight * static_cast<double>(position));
    return std::max(shown, o.progressFloor);
}

// Where a moment of the input (microseconds on its timeline, which begins at inputStart) falls
// in the output: moved by the input's start, -itsoffset and -ss, and held at -t.
inline int64_t OutputTimeOf(int64_t inputTime, int64_t inputStart, const EncoderOptions& o)
{
    int64_t t = inputTime - inputStart + o.inputTimeOffset - o.start.value_or(0);
    if (o.duration) t = std::min(t, *o.duration);
    return t;
}

} // namespace encoder
