#pragma once
// How one file of a run ended, and why: the state its row shows, the kind of failure the
// end-of-run report sorts it by, and the reason the user reads.
#include <cstdint>
#include <optional>
#include <string>

class TConsoleIO;

namespace engine {

// The numbers are kept in the window's list store (sources/ListStore.h): a new state goes at
// the end, and none is renumbered.
enum class RowState {
    None,       // not part of a run
    Waiting,    // its turn has not come
    Converting, // its encoder runs
    Converted,
    // Converted to the end of what could be read, far less than the source says it lasts: the
    // file has its final name, and the reason says how much of the source it holds.
    Short,
    Failed,
    Skipped, // an existing output was kept, as the user chose
    Stopped, // stopped before its end; what was converted is kept under a "(partial)" name
    LeftOut, // the user took it out of the run before it started
    NotStarted, // the run ended (stopped) before this row's turn came
    // Stopped and kept for later: its finished parts wait in its parts folder, and the next run
    // of the row continues from them.
    Kept,
    // Converted, but the output read back does not hold what was asked (its length, a stream,
    // the sound's step against the picture, pictures unlike the source's): the file has its
    // final name for the user to look at, and the reason says what is wrong.
    Suspicious,
};

enum class FailureKind {
    None,
    Input,   // the source is media, but can't be read or holds nothing the encoder can decode
    NotMedia, // the source is no video or audio file at all (random bytes, a text, a document)
    Output,  // the output can't be written: folder missing, read-only, disk full, rename failed
    Options, // the settings or the row's times ask for something impossible
    Other,   // the encoder could not start, crashed or was ended from outside
};

struct RowVerdict
{
    RowState State = RowState::None;
    FailureKind Kind = FailureKind::None;
    std::string Reason; // Failed, Short, Suspicious: the encoder's own words where it gave any, else ours
    // Converted: the encoder read the output back and found it as asked ("verified"), with the
    // lowest likeness of its sampled pictures to the source's when it has pictures.
    bool Verified = false;
    std::optional<double> Ssim;
};

// How the encoder ended, as the runner reports it.
struct EncoderEnd
{
    enum class How {
        Exited,
        Killed,
        Crashed,
        Unknown
    } how = How::Unknown;
    int exitCode = 0;
    int signal = 0;
};

EncoderEnd EncoderEndOf(const TConsoleIO& runner);

// The reason given for a source that is no media file at all.
inline constexpr const char* kNotMediaReason = "not a video or audio file Corvane can read";

// The verdict on a file from how its encoder ended, whether the run had asked it to stop, and
// what it wrote to its error stream. The encoder's exit status (encoder/EncoderError.h) tells
// the kind of failure, or that the file converted but holds far less than the source claims
// (Short, with the encoder's warning as the reason), or that its output does not read back as
// asked (Suspicious, with the encoder's "suspicious: " line as the reason). A converted file the
// encoder verified says so, with its "verified: ssim=" figure. A stop the run asked for gives
// Stopped however the encoder ended.
RowVerdict JudgeEncoderEnd(const EncoderEnd& end, bool stopRequested, const std::string& errorText);

// The encoder's reason for failing: the text of its last "error: " line in `errorText`, else
// its last line that is not a progress marker; "" when it wrote neither.
std::string EncoderReason(const std::string& errorText);

// Keeps the end of an error stream: at most `limit` bytes, cut at a line start where it can.
void AppendBounded(std::string& tail, const std::string& piece, std::size_t limit = 16384);

} // namespace engine
