#pragma once
// Short media files made at test time by the ffmpeg command, shared by the encoder tests of
// one run, and the way the converter shapes an encoder command line.
#include "EncoderProcess.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

constexpr double kFixtureSeconds = 3.0;
constexpr int kFixtureRate = 25;

// The folder for this test run (created on first use, removed at exit).
const std::string& WorkFolder();
// A folder of a test's own under the work folder, new and empty.
std::string CaseFolder(const std::string& name);

// A fixture by name (avi, avipcm, mp4, mkv, mov, flv, 3gp, rm, rmvb, mpg, wav, mp3, ogg,
// ratechange, long, sparsekeys, halves, gap, fill, joinback, joinahead, damagedts, slides,
// rot90, rot180, rot270: a QuickTime file whose display matrix turns the picture),
// made on first use.
std::string Fixture(const std::string& name);

// A file name with what names may hold: a leading dash, a blank, quotes, a line feed and a byte
// that is not UTF-8, then `extension`.
std::string HostileName(const std::string& extension);

// A file of the real-media corpus (../shared/media beside the repository), or "" when the
// corpus is not there; tests then skip.
std::string CorpusFile(const std::string& name);

// A transport stream with the time of its nth video packet (from 1) moved by `seconds`.
std::string ShiftOnePesTime(std::string ts, int nth, int64_t seconds);

// What the converter writes for RealMedia and Matroska sources: a one-line script, and the
// second line when the picture is to be turned.
std::string WriteWrapper(const std::string& source, bool turnLeft, const std::string& name = "d9a.avs");

std::string EncoderPath();

// Runs the encoder on `input` with `options` (given before the output) into `output`, replacing
// what is there.
ProcessResult RunEncoder(const std::string& input, const std::vector<std::string>& options,
                         const std::string& output);

// Builds the encoder command line as the converter does: the quoted program path, then each
// option as " -name value " (a flag as " -name "), then " " and the output, then `trailing`.
std::string SystemCommandLine(const std::string& input, const std::vector<std::pair<std::string, std::string>>& options,
                              const std::string& output, const std::string& trailing = "");

// Checks the markers in an encoder's standard error; returns "" when they are well formed
// (one duration marker, time markers non-decreasing, each on its own line) or the fault.
// lastTime gets the last time value.
std::string CheckMarkers(const std::string& standardError, double& durationSeconds, double& lastTime);

} // namespace e2e
