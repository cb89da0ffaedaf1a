#include "PreviewJob.h"

#include "RowCommand.h"
#include "TFFMpeg.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace engine {
namespace {
// What shapes the picture: these stay; everything about codecs, rates, sound, the container and
// the parts goes, as one picture in a JPEG has none of it. The run's own start goes too (the
// moment is the preview's), and so does "-target", which names a container along with a frame
// size that the run's job spells out with "-s" as well.
const std::set<std::string> kPictureOptions = {"-s",        "-aspect",   "-padtop",     "-padbottom",
                                               "-padleft",  "-padright", "-padcolor",   "-croptop",
                                               "-cropbottom", "-cropleft", "-cropright"};
const std::set<std::string> kPictureFlags = {"-turnleft", "-deinterlace"};
// The encoder's flags: options without a value.
const std::set<std::string> kFlags = {"-y", "-vn", "-an", "-turnleft", "-deinterlace", "-part_restart"};
} // namespace

EncoderJob PreviewJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& inputs, const std::string& source, double second,
                      const SourceShape* shape, const std::string& jpeg)
{
    EncoderCommandInputs one = inputs;
    one.InParts = false;
    one.PartsFolder.clear();
    one.MaxSizeBytes = 0; // one picture has no length to share bytes over
    const RowPaths paths{source, jpeg};
    EncoderJob job = RowJob(ffmpeg, one, paths, jpeg, "00:00:00", "", shape);

    std::vector<std::string> kept{"-y"};
    std::ostringstream at;
    at.imbue(std::locale::classic());
    at.precision(3);
    at << std::fixed << (second > 0 ? second : 0.0);
    kept.insert(kept.end(), {"-ss", at.str()});
    const std::vector<std::string>& a = job.Arguments;
    // The output is the last argument; the input follows "-i".
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        const std::string& name = a[i];
        if (name == "-i" && i + 1 < a.size() - 1) {
            kept.insert(kept.end(), {"-i", a[i + 1]});
            ++i;
        } else if (kFlags.count(name)) {
            if (kPictureFlags.count(name)) kept.push_back(name);
        } else if (!name.empty() && name[0] == '-' && i + 2 < a.size()) {
            if (kPictureOptions.count(name)) kept.insert(kept.end(), {name, a[i + 1]});
            ++i;
        }
    }
    kept.insert(kept.end(), {"-vframes", "1", "-an", "-vcodec", "mjpeg", "-strict", "-1", "-f", "mjpeg", jpeg});
    job.Arguments = std::move(kept);
    job.Target = jpeg;
    job.Final = jpeg;
    job.Shown.clear();
    return job;
}

double AspectOf(const EncoderJob& job)
{
    const std::vector<std::string>& a = job.Arguments;
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        if (a[i] != "-aspect") continue;
        int w = 0, h = 0;
        if (std::sscanf(a[i + 1].c_str(), "%d:%d", &w, &h) == 2 && w > 0 && h > 0) return double(w) / h;
    }
    return 0;
}

} // namespace engine
