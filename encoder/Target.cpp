/*
 * Fills in the options that a VCD, SVCD or DVD target needs, but only where the user left them
 * unset. It then puts the target's encoder settings in front of the user's own. A "pal-", "ntsc-"
 * or "film-" prefix picks the norm; without one, the input's frame rate picks it. Any kind other
 * than vcd and svcd is handled as dvd.
 */
#include "Target.h"

#include <cmath>

namespace encoder {

void ApplyTarget(EncoderOptions& o, double inputFrameRate)
{
    if (o.target.empty()) return;
    std::string kind = o.target;
    std::string norm;
    // norm is the prefix without its dash: "ntsc-dvd" gives the norm "ntsc" and the kind "dvd".
    for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
        std::string p = prefix;
        if (kind.rfind(p, 0) == 0) {
            norm = p.substr(0, p.size() - 1);
            kind = kind.substr(p.size());
        }
    }
    if (norm.empty()) {
        // Within 0.01 of 25 or 50 counts as PAL; any other rate, including an unknown 0, gives
        // NTSC.
        bool pal = std::fabs(inputFrameRate - 25) < 0.01 || std::fabs(inputFrameRate - 50) < 0.01;
        norm = pal ? "pal" : "ntsc";
    }
    const bool pal = norm == "pal";
    // film keeps NTSC's 480 lines, but at 24000/1001 pictures per second.
    const Rational rate = pal ? Rational{25, 1} : norm == "film" ? Rational{24000, 1001} : Rational{30000, 1001};
    const int lines = pal ? 576 : 480;

    std::vector<std::pair<std::string, std::string>> video;
    // Writes the value only when the field tests false, so a value the user gave is kept.
    auto setDefault = [](auto& field, auto value) {
        if (!field) field = value;
    };
    if (!o.frameRate.valid()) o.frameRate = rate;
    // Goes into the encoder option list, which is placed ahead of the user's options at the end,
    // so a user's g overrides it.
    video.emplace_back("g", pal ? "15" : "18");
    if (kind == "vcd") {
        if (o.outputFormat.empty()) o.outputFormat = "vcd";
        if (o.videoCodec.empty()) o.videoCodec = "mpeg1video";
        if (o.audioCodec.empty()) o.audioCodec = "mp2";
        setDefault(o.width, 352);
        setDefault(o.height, pal ? 288 : 240);
        setDefault(o.videoBitrate, int64_t{1150000});
        video.emplace_back("maxrate", "1150000");
        video.emplace_back("minrate", "1150000");
        video.emplace_back("bufsize", std::to_string(40 * 1024 * 8));
        setDefault(o.audioBitrate, int64_t{224000});
        setDefault(o.sampleRate, 44100);
        // Inserted at the front, so the user's muxer options that follow override these.
        o.muxerOptions.insert(o.muxerOptions.begin(), {{"packetsize", "2324"}, {"muxrate", "1411200"}});
    } else if (kind == "svcd") {
        if (o.outputFormat.empty()) o.outputFormat = "svcd";
        if (o.videoCodec.empty()) o.videoCodec = "mpeg2video";
        if (o.audioCodec.empty()) o.audioCodec = "mp2";
        setDefault(o.width, 480);
        setDefault(o.height, lines);
        setDefault(o.videoBitrate, int64_t{2040000});
        video.emplace_back("maxrate", "2516000");
        video.emplace_back("bufsize", std::to_string(224 * 1024 * 8));
        video.emplace_back("scan_offset", "1");
        setDefault(o.audioBitrate, int64_t{224000});
        setDefault(o.sampleRate, 44100);
        o.muxerOptions.insert(o.muxerOptions.begin(), {"packetsize", "2324"});
    } else { // dvd
        if (o.outputFormat.empty()) o.outputFormat = "dvd";
        if (o.videoCodec.empty()) o.videoCodec = "mpeg2video";
        if (o.audioCodec.empty()) o.audioCodec = "ac3";
        setDefault(o.width, 720);
        setDefault(o.height, lines);
        setDefault(o.videoBitrate, int64_t{6000000});
        video.emplace_back("maxrate", "9000000");
        video.emplace_back("bufsize", std::to_string(224 * 1024 * 8));
        setDefault(o.audioBitrate, int64_t{448000});
        setDefault(o.sampleRate, 48000);
        o.muxerOptions.insert(o.muxerOptions.begin(), {{"packetsize", "2048"}, {"muxrate", "10080000"}});
    }
    setDefault(o.channels, 2);
    // The picture aspect defaults to 4:3 for every kind of target.
    if (!o.aspect.valid()) o.aspect = Rational{4, 3};
    // The target's settings come first so that the command line's own ones win.
    o.videoCodecOptions.insert(o.videoCodecOptions.begin(), video.begin(), video.end());
}

} // namespace encoder
