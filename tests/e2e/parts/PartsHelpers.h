#pragma once
// What the tests of conversions made in parts (-parts DIR) share: a long source with moving
// pictures, the command lines of the shipped profiles for it, and the checks that a joined
// output is the conversion made in one piece: as many pictures, as long, its sound where it was,
// and no seam where one part meets the next.
#include "EncoderFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

constexpr int kSourceRate = 25;
constexpr double kLongSourceSeconds = 180;

// The shipped profiles' settings for each codec (02-mp4-h264, 26-mp4-hevc, 08-avi-mpeg4 with
// 07-avi-xvid's tag, 27-webm-vp9), at the source's small size.
inline const std::vector<std::string> kH264 = {"-y",    "-f",      "mp4",     "-b",      "512k", "-r",
                                               "25",    "-vcodec", "libx264", "-ab",     "128k", "-ar",
                                               "44100", "-ac",     "2",       "-acodec", "aac"};
inline const std::vector<std::string> kHevc = {"-y",   "-f",  "mp4",   "-b",  "1500k", "-vcodec", "libx265", "-ab",
                                               "128k", "-ar", "48000", "-ac", "2",     "-acodec", "aac"};
inline const std::vector<std::string> kXvid = {"-y",      "-f",    "avi",   "-b",      "768k",      "-r",   "25",
                                               "-vcodec", "mpeg4", "-vtag", "XVID",    "-ab",       "128k", "-ar",
                                               "44100",   "-ac",   "2",     "-acodec", "libmp3lame"};
inline const std::vector<std::string> kVp9 = {"-y",   "-f",  "webm",  "-b",  "1200k", "-vcodec", "libvpx-vp9", "-ab",
                                              "128k", "-ar", "48000", "-ac", "2",     "-acodec", "libopus"};

// `options` for the first `seconds` of the source.
std::vector<std::string> FirstSeconds(int seconds, const std::vector<std::string>& options);

// Three minutes of ffmpeg's moving test picture at 160x120 and 25 pictures a second with a
// steady tone, H.264 and AAC in MP4 with a key frame every ten seconds; made once per run.
std::string LongSource();

// A run stopped with "keep" as soon as the journal has the first part.
ProcessResult KeptAfterFirstPart(const std::vector<std::string>& args, const std::string& partsFolder);

// A test's own folder, new and empty, with the paths of its output (out.EXTENSION) and of its
// parts folder in it.
struct CasePaths
{
    std::string folder, output, parts;
};
CasePaths NewCase(const std::string& name, const std::string& extension = "mp4");

// The encoder's arguments: the program, -i `source`, `options`, then `output`.
std::vector<std::string> EncoderArgs(const std::string& source, const std::vector<std::string>& options,
                                     const std::string& output);
// The same with -parts `partsFolder` and the part settings before the output.
std::vector<std::string> PartsArgs(const std::string& source, const std::vector<std::string>& options,
                                   const std::string& partsFolder, int partSeconds, int partWorkers,
                                   const std::string& output);

// How many packets of one stream ("v" or "a") the file holds, counted by ffprobe; -1 when it
// can't be read.
int64_t PacketCount(const std::string& path, const std::string& type);

// The structural similarity of each picture of `a` to the picture of `b` at the same place in
// the order (not at the same time), from ffmpeg's ssim filter; as many values as the shorter
// file has pictures.
std::vector<double> PictureSimilarity(const std::string& a, const std::string& b);

// A decode of the whole file by the ffmpeg command: "" when it plays to its end, else what
// ffmpeg said.
std::string DecodeErrors(const std::string& path);

// The lines of a parts folder's journal ("" when there is none).
std::string JournalOf(const std::string& partsFolder);
// Whether the journal names `part` as finished.
bool JournalHasPart(const std::string& partsFolder, int part);

// The encoders (roza9d.exe) still alive that were started with an argument inside `folder`,
// as "pid state" texts, after waiting up to a few seconds for them to end. Zombies do not count:
// nothing reaps the children of a killed encoder in the sandbox the tests run in.
std::vector<std::string> EncodersLeftIn(const std::string& folder);

} // namespace e2e
