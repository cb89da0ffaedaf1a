#pragma once
// roza9d.exe -version: what the encoder is built on, as the libraries it runs with report it.
#include <string>

namespace encoder {

// key=value lines: "ffmpeg=" the FFmpeg release, and for each library NAME of libavutil,
// libavcodec, libavformat, libavfilter, libswscale and libswresample "NAME.version=" its
// major.minor.micro and "NAME.license=" the licence its build was configured under; then
// "encoders=" the external encoders of another licence that libavcodec carries (libx264,
// libx265, libxvid), blank-separated, possibly none.
std::string LibraryVersionsText();

} // namespace encoder
