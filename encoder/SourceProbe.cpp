/*
 * Opens a source through InputSource and describes it as ordered key/value fields: the container,
 * its length, and the first video and audio stream that a conversion into Matroska would pick. The
 * reported rotation combines the stream's own orientation with a wrapper script's quarter turns,
 * and the display size applies the pixel aspect ratio before that rotation. ProbeText renders the
 * fields as key=value lines.
 */
#include "SourceProbe.h"

#include "Orientation.h"

#include "InputSource.h"

#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>

extern "C" {
#include <libavutil/display.h>
}

namespace encoder {
namespace {

std::string Ratio(int num, int den) { return std::to_string(num) + ":" + std::to_string(den); }

// Whole seconds and a six-digit fraction; for example, 2500000 gives "2.500000".
std::string Seconds(int64_t microseconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%06lld", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(std::llabs(microseconds % 1000000)));
    return buf;
}

// Audio, or pictures that are not an attached picture such as cover art.
bool Convertible(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return type == AVMEDIA_TYPE_AUDIO
           || (type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC));
}

} // namespace

// Rounds to the nearest quarter turn and folds it into 0..270. For example, -90 gives quarters -1,
// then ((-1 % 4) + 4) % 4 = 3, so 270; 405 rounds half away from zero to 5 quarters, so 90.
int QuarterTurnDegrees(double clockwiseDegrees)
{
    const long quarters = std::lround(clockwiseDegrees / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

// Only the width is stretched by the pixel shape. For example, 720x576 at 16:15 gives 768 wide,
// and a 90-degree rotation then reports {576, 768}.
std::pair<int, int> DisplaySize(int width, int height, Rational sar, int rotationDegrees)
{
    int w = width;
    if (sar.valid() && sar.num != sar.den)
        w = static_cast<int>(std::lround(static_cast<double>(width) * sar.num / sar.den));
    if (rotationDegrees % 180 != 0) return {height, w};
    return {w, height};
}

ProbeFields ProbeSource(const std::string& path)
{
    EncoderOptions options;
    options.input = path;
    InputSource source(options);
    AVFormatContext* ic = source.context();

    ProbeFields f;
    f.emplace_back("format", ic->iformat->name);
    // An unknown length is reported as an empty value.
    f.emplace_back("duration", source.duration() == AV_NOPTS_VALUE ? std::string() : Seconds(source.duration()));

    // The streams a conversion into a container that takes any codec would choose.
    std::vector<int> chosen;
    // SelectStreams runs only when some stream could be converted; otherwise chosen stays empty
    // and both has_ fields are 0.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (Convertible(ic->streams[i])) {
            chosen = source.SelectStreams(options, av_guess_format("matroska", nullptr, nullptr));
            break;
        }
    const AVStream* video = nullptr;
    const AVStream* audio = nullptr;
    for (int index : chosen) {
        const AVStream* st = ic->streams[index];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video) video = st;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audio) audio = st;
    }

    f.emplace_back("has_video", video ? "1" : "0");
    if (video) {
        const AVCodecParameters* p = video->codecpar;
        AVRational sar = av_guess_sample_aspect_ratio(ic, const_cast<AVStream*>(video), nullptr);
        // An unknown or invalid ratio counts as square pixels; av_reduce then shows, for example,
        // 32:30 as 16:15.
        Rational pixel = sar.num > 0 && sar.den > 0 ? Rational{sar.num, sar.den} : Rational{1, 1};
        av_reduce(&pixel.num, &pixel.den, pixel.num, pixel.den, INT_MAX);
        // A wrapper script's turns come on top of the file's own.
        const int rotation = (OrientationOf(video).degrees + 270 * (((source.quarterTurnsLeft() % 4) + 4) % 4)) % 360;
        const auto [displayWidth, displayHeight] = DisplaySize(p->width, p->height, pixel, rotation);
        f.emplace_back("video_codec", avcodec_get_name(p->codec_id));
        // The coded size, before the aspect ratio or rotation is applied.
        f.emplace_back("width", std::to_string(p->width));
        f.emplace_back("height", std::to_string(p->height));
        f.emplace_back("sample_aspect_ratio", Ratio(pixel.num, pixel.den));
        f.emplace_back("rotation", std::to_string(rotation));
        f.emplace_back("display_width", std::to_string(displayWidth));
        f.emplace_back("display_height", std::to_string(displayHeight));
        const AVRational rate = av_guess_frame_rate(ic, const_cast<AVStream*>(video), nullptr);
        // A frame rate that cannot be worked out is reported as an empty value.
        f.emplace_back("frame_rate", rate.num > 0 && rate.den > 0
                                         ? std::to_string(rate.num) + "/" + std::to_string(rate.den)
                                         : std::string());
    }
    f.emplace_back("has_audio", audio ? "1" : "0");
    if (audio) {
        const AVCodecParameters* p = audio->codecpar;
        f.emplace_back("audio_codec", avcodec_get_name(p->codec_id));
        f.emplace_back("sample_rate", std::to_string(p->sample_rate));
        f.emplace_back("channels", std::to_string(p->ch_layout.nb_channels));
    }
    return f;
}

std::string ProbeText(const ProbeFields& fields)
{
    std::string text;
    // Fields come out in the order ProbeSource added them, one per line.
    for (const auto& [key, value] : fields) text += key + "=" + value + "\n";
    return text;
}

} // namespace encoder
