#pragma once
// The libraries the encoder runs on, with their versions and licences, as roza9d.exe -version
// tells them: what the About dialog lists besides the program's own libraries.
#include "SourceProbe.h"

#include <chrono>
#include <string>
#include <vector>

namespace engine {

struct LibraryLicence
{
    std::string Name;    // "FFmpeg", "libavcodec", "x264", ...
    std::string Version; // as the library reports it; "" when it reports none
    std::string Licence; // an SPDX identifier where LicenceIdentifier knows the words
};

// FFmpeg (its release, and the licences its libraries' build was configured under, each named
// once), its six libraries in the encoder's order, then each encoder of another licence that libavcodec carries (x264,
// x265, Xvid). Empty when the answer names no library.
std::vector<LibraryLicence> ParseEncoderLibraries(const std::string& answer);

// Asks the encoder of `programDir`; empty when it does not answer (missing, broken, too slow).
std::vector<LibraryLicence> AskEncoderLibraries(const std::string& programDir,
                                                std::chrono::milliseconds timeout = kProbeTimeout);

// A licence as FFmpeg's libraries word it ("LGPL version 2.1 or later") as its SPDX identifier
// ("LGPL-2.1-or-later"), which reads the same in every language; other words come back as
// they are.
std::string LicenceIdentifier(const std::string& words);

} // namespace engine
