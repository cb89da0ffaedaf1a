#include "FilterChain.h"

#include "EncoderError.h"

#include <algorithm>
#include <cstdlib>

namespace encoder {
namespace {

void Append(std::string& chain, const std::string& filter)
{
    if (!chain.empty()) chain += ',';
    chain += filter;
}

// Cutting first keeps every later filter from working on frames that are thrown away; the
// timestamps are then moved so that the start of the range becomes 0 for every stream alike,
// which keeps audio and video in step. `lead` keeps frames from that much before the start.
void AppendTrim(std::string& chain, const char* prefix, const std::optional<int64_t>& start,
                const std::optional<int64_t>& end, int64_t lead = 0)
{
    if (!start && !end) return;
    std::string trim = std::string(prefix) + "trim=";
    bool first = true;
    if (start) {
        trim += "start=" + FilterSeconds(*start - std::min(lead, std::max<int64_t>(*start, 0)));
        first = false;
    }
    if (end) trim += std::string(first ? "" : ":") + "end=" + FilterSeconds(*end);
    Append(chain, trim);
    if (start && *start > 0) Append(chain, std::string(prefix) + "setpts=PTS-" + FilterSeconds(*start) + "/TB");
}

} // namespace

std::string FilterSeconds(int64_t us)
{
    std::string sign = us < 0 ? "-" : "";
    int64_t a = std::llabs(us);
    std::string frac = std::to_string(a % 1000000);
    frac.insert(0, 6 - frac.size(), '0');
    return sign + std::to_string(a / 1000000) + "." + frac;
}

void ApplyPictureGeometry(VideoChain& chain, const EncoderOptions& o, const Orientation& upright, int decodedWidth,
                          int decodedHeight, int quarterTurnsLeft)
{
    chain.upright = upright;
    chain.cropTop = o.cropTop;
    chain.cropBottom = o.cropBottom;
    chain.cropLeft = o.cropLeft;
    chain.cropRight = o.cropRight;
    chain.quarterTurnsLeft = quarterTurnsLeft;
    int uprightWidth = decodedWidth, uprightHeight = decodedHeight;
    if (upright.swapsSides()) std::swap(uprightWidth, uprightHeight);
    int w = uprightWidth - o.cropLeft - o.cropRight;
    int h = uprightHeight - o.cropTop - o.cropBottom;
    if (w <= 0 || h <= 0)
        throw EncoderError("the crop options remove the whole picture (" + std::to_string(uprightWidth) + "x"
                               + std::to_string(uprightHeight) + ")",
                           ExitBadOptions);
    if (quarterTurnsLeft % 2) std::swap(w, h);
    chain.width = o.width > 0 ? o.width : w;
    chain.height = o.height > 0 ? o.height : h;
    chain.padTop = o.padTop;
    chain.padBottom = o.padBottom;
    chain.padLeft = o.padLeft;
    chain.padRight = o.padRight;
    chain.padColor = o.padColor;
    chain.aspect = o.aspect;
}

std::string VideoFilterDescription(const VideoChain& c)
{
    std::string chain;
    // The rate filter shows at each picture the latest frame that began by then (rounded to the
    // picture): at the first picture of the range that may be a frame that began before the
    // range, as the same picture of a conversion of the whole shows it. The filter itself drops
    // the frames before that one, so they are let through from up to a second before the start.
    const int64_t lead = c.frameRate.valid() && c.trimStart ? int64_t{1000000} : 0;
    AppendTrim(chain, "", c.trimStart, c.trimEnd, lead);
    if (c.deinterlace) Append(chain, "yadif");
    const std::string rate = !c.frameRate.valid()
                                 ? std::string()
                                 : "fps=fps=" + std::to_string(c.frameRate.num) + "/" + std::to_string(c.frameRate.den)
                                       + (c.trimStart ? ":start_time=0" : "");
    if (!rate.empty() && !c.rateLast) Append(chain, rate);
    if (!c.upright.upright()) Append(chain, c.upright.Filters());
    if (c.cropTop || c.cropBottom || c.cropLeft || c.cropRight)
        Append(chain, "crop=w=iw-" + std::to_string(c.cropLeft + c.cropRight) + ":h=ih-"
                          + std::to_string(c.cropTop + c.cropBottom) + ":x=" + std::to_string(c.cropLeft)
                          + ":y=" + std::to_string(c.cropTop));
    switch (((c.quarterTurnsLeft % 4) + 4) % 4) {
    case 1: Append(chain, "transpose=dir=cclock"); break;
    case 2: Append(chain, "hflip,vflip"); break;
    case 3: Append(chain, "transpose=dir=clock"); break;
    default: break;
    }
    if (c.width > 0 && c.height > 0)
        Append(chain, "scale=w=" + std::to_string(c.width) + ":h=" + std::to_string(c.height) + ":flags=bicubic");
    if (c.padTop || c.padBottom || c.padLeft || c.padRight)
        Append(chain, "pad=w=iw+" + std::to_string(c.padLeft + c.padRight) + ":h=ih+"
                          + std::to_string(c.padTop + c.padBottom) + ":x=" + std::to_string(c.padLeft) + ":y="
                          + std::to_string(c.padTop) + (c.padColor.empty() ? std::string() : ":color=" + c.padColor));
    // setdar rounds the shape to terms of at most 100 unless told otherwise: 203:360 (an upright
    // phone picture at 406x720) would come out as 53:94, pixels no longer square.
    if (c.aspect.valid())
        Append(chain, "setdar=dar=" + std::to_string(c.aspect.num) + "/" + std::to_string(c.aspect.den)
                          + ":max=1048576");
    if (!c.pixelFormats.empty()) {
        std::string formats;
        for (const std::string& f : c.pixelFormats) formats += (formats.empty() ? "" : "|") + f;
        Append(chain, "format=pix_fmts=" + formats);
    }
    if (!rate.empty() && c.rateLast) Append(chain, rate);
    // Counted on the output's constant rate: a part of a conversion holds exactly its share.
    if (c.maxFrames > 0) Append(chain, "trim=end_frame=" + std::to_string(c.maxFrames));
    if (chain.empty()) chain = "null";
    return chain;
}

std::string AudioFilterDescription(const AudioChain& c)
{
    std::string chain;
    AppendTrim(chain, "a", c.trimStart, c.trimEnd);
    std::string format;
    if (!c.sampleFormat.empty()) format += "sample_fmts=" + c.sampleFormat;
    if (c.sampleRate > 0)
        format += std::string(format.empty() ? "" : ":") + "sample_rates=" + std::to_string(c.sampleRate);
    if (!c.channelLayout.empty())
        format += std::string(format.empty() ? "" : ":") + "channel_layouts=" + c.channelLayout;
    if (!format.empty()) Append(chain, "aformat=" + format);
    if (chain.empty()) chain = "anull";
    return chain;
}

} // namespace encoder
