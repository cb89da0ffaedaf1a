#pragma once
// Test helpers: run a program without a shell (as the converter does), read its standard
// error, send lines to its standard input; read media facts back with ffprobe.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessResult
{
    int exitStatus = -1; // -1 when killed by a signal
    int signal = 0;
    std::string standardError;
    std::string standardOutput;
    double secondsAfterInput = 0; // from writing the stdin text to the exit
};

struct RunRequest
{
    std::vector<std::string> argv;
    // Written to standard input after `inputDelay`; standard input is closed afterwards.
    std::string input;
    std::chrono::milliseconds inputDelay{0};
    // When set, `inputDelay` counts from the moment standard error first holds this text.
    std::string afterText;
    // When set instead, `inputDelay` counts from the moment this first answers true: a state the
    // program shows in its files rather than on standard error. It is asked every few
    // milliseconds while the program runs.
    std::function<bool()> afterCondition;
    // When set, this signal is sent after `inputDelay` too (after the input, if any).
    int signal = 0;
    // The same signal again, each this long after the first (a second stop, say).
    std::vector<std::chrono::milliseconds> signalRepeats;
    std::chrono::seconds timeout{120};
};

ProcessResult RunProgram(const RunRequest& request);
ProcessResult RunProgram(const std::vector<std::string>& argv);

// Splits a command line the way the converter's runner does for the lines the encoder gets:
// a leading double-quoted program path, then words separated by runs of blanks.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Streams and format of a media file as ffprobe reports them: one map per stream
// ("codec_type", "codec_name", "width", ...) plus the format's.
struct Probe
{
    bool ok = false;
    std::string error;
    std::map<std::string, std::string> format;
    std::vector<std::map<std::string, std::string>> streams;
    const std::map<std::string, std::string>* Stream(const std::string& type) const;
};
Probe ProbeFile(const std::string& path);

// The time a stream's packets cover (end of the last minus start of the first), in seconds;
// independent of the duration a container header claims. type is "v" or "a".
double StreamSeconds(const std::string& path, const std::string& type);

// One video frame as 8-bit gray pixels, taken with the ffmpeg command at a time position.
std::vector<unsigned char> GrayFrame(const std::string& path, double seconds, int width, int height);
// The same with ffmpeg's own input options (such as "-noautorotate") and filters applied
// before the scaling (such as a crop or a turn).
std::vector<unsigned char> GrayFrame(const std::string& path, double seconds, int width, int height,
                                     const std::vector<std::string>& inputOptions, const std::string& filters);

// Creates a media file with the ffmpeg command; throws on failure.
void MakeMedia(const std::vector<std::string>& ffmpegArgs, const std::string& output);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace e2e
