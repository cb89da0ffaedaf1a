/*
 * Builds the -version text: an FFmpeg release line, then a version line and a licence line for
 * each of six libraries, as the loaded libraries report them, then one line listing which of three
 * external encoders libavcodec can find.
 */
#include "LibraryVersions.h"

#include "Libav.h"

extern "C" {
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace encoder {
namespace {

std::string Version(unsigned version)
{
    // Splits a packed library version into its three parts, joined by dots.
    return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "."
           + std::to_string(AV_VERSION_MICRO(version));
}

} // namespace

std::string LibraryVersionsText()
{
    struct Library
    {
        const char* name;
        unsigned version;
        const char* license;
    };
    // Asked of the libraries loaded now, not of the headers we were built with: a system
    // update may have brought newer ones.
    const Library libraries[] = {
        {"libavutil", avutil_version(), avutil_license()},
        {"libavcodec", avcodec_version(), avcodec_license()},
        {"libavformat", avformat_version(), avformat_license()},
        {"libavfilter", avfilter_version(), avfilter_license()},
        {"libswscale", swscale_version(), swscale_license()},
        {"libswresample", swresample_version(), swresample_license()},
    };
    // Each line ends in a newline, so the text can be read line by line as key=value pairs.
    std::string text = std::string("ffmpeg=") + av_version_info() + "\n";
    for (const Library& l : libraries) {
        text += std::string(l.name) + ".version=" + Version(l.version) + "\n";
        text += std::string(l.name) + ".license=" + l.license + "\n";
    }
    std::string encoders;
    // Names are joined by single blanks; when libavcodec finds none of the three, the line reads
    // just "encoders=".
    for (const char* name : {"libx264", "libx265", "libxvid"})
        if (avcodec_find_encoder_by_name(name)) encoders += (encoders.empty() ? "" : " ") + std::string(name);
    return text + "encoders=" + encoders + "\n";
}

} // namespace encoder
