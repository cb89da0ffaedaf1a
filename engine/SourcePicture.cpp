#include "SourcePicture.h"

#include "AskEncoder.h"
#include "PictureFit.h"

#include <cstdio>
#include <sstream>

namespace engine {

double PictureSecond(const SourceShape& shape)
{
    if (!(shape.DurationSeconds > 0)) return 0;
    return shape.DurationSeconds / 10;
}

bool MakeSourcePicture(const std::string& programDir, const std::string& sourcePath, const SourceShape& shape,
                       double second, int boxWidth, int boxHeight, const std::string& outputPath,
                       std::chrono::milliseconds timeout)
{
    if (!shape.HasVideo || sourcePath.empty() || outputPath.empty()) return false;
    const std::optional<PictureFit> fit =
        FitPictureWithin(shape.DisplayWidth, shape.DisplayHeight, boxWidth, boxHeight);
    if (!fit) return false;
    std::ostringstream at;
    at.imbue(std::locale::classic());
    at.precision(3);
    at << std::fixed << (second > 0 ? second : 0.0);
    // The encoder turns the picture upright as it does for a conversion. JPEG's pictures are
    // full range by rule; a video's limited range is taken as it is, which a picture this
    // small does not show.
    const bool made = AskEncoder(programDir,
                                        {"-y", "-ss", at.str(), "-i", sourcePath, "-vframes", "1", "-an", "-s",
                                         std::to_string(fit->ImageWidth) + "x" + std::to_string(fit->ImageHeight),
                                         "-vcodec", "mjpeg", "-strict", "-1", "-f", "mjpeg", outputPath},
                                        timeout)
                          .has_value();
    if (!made) std::remove(outputPath.c_str());
    return made;
}

} // namespace engine
