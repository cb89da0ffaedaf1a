/*
 * Holds the encoder's input types as one semicolon-separated text of patterns and tests a path's
 * extension against it. The QString form passes its path on to the std::string test.
 */
#include "SupportedExtensions.h"

#include "platform/AppPaths.h"
#include "platform/TextSplit.h"

#include <cstring>

namespace sources {

const char* const SupportedExtensions =
    "*.3gp;*.3g2;*.avi;*.dv;*.dif;*.mov;*.qt;*.swf;*.mp2;*.mp3;*.ogg;*.aac;*.m4a;*.nut;*.ac3;"
    "*.h261;*.h264;*.m4v;*.yuv;*.mp4;*.mts;"
    "*.rm;*.ra;*.ram;*.rmvb;*.wma;*.wmv;*.asf;*.mpg;*.mpeg;*.mpa;*.vob;*.dat;*.ape;*.cue;*.mkv;"
    "*.wav;*.aiff;*.au;*.cda;*.avs;*.psp;*.smk;*.nsv";

std::string LowerExtensionOf(const std::string& path) { return platform::AsciiLower(platform::ExtensionOf(path)); }

bool HasSupportedExtension(const std::string& path)
{
    const std::string ext = LowerExtensionOf(path);
    // The extension keeps its dot, so "Clip.MP4" gives ".mp4", which occurs in "*.mp4;". A path
    // with no extension gives an empty string and fails.
    return !ext.empty() && std::strstr(SupportedExtensions, ext.c_str()) != nullptr;
}

bool HasSupportedExtension(const QString& path)
{
    // Only the extension matters and every supported one is ASCII, so UTF-8 is enough here.
    return HasSupportedExtension(path.toStdString());
}

} // namespace sources
