#pragma once
#include <stdexcept>
#include <string>

namespace encoder {

// Exit statuses of roza9d.exe. The converter counts any status but 0, 6 (a converted file that
// is short of what its source claims), 8 (a converted file that does not read back as asked)
// and 255 after its own stop as a failed file; the kind of failure tells a script, a log reader or a support request at once where to look: the command
// line, the input or the output.
enum ExitStatus : int {
    ExitOk = 0,
    // The command line asks something impossible: an unknown option, codec or format, a value
    // out of range, a start time beyond the end of the input, a rate or size the chosen
    // encoder cannot take. Failures inside the encoder that fit no other kind (out of memory,
    // a library that fails for no reason it gives) end with this status too.
    ExitBadOptions = 1,
    ExitScriptError = 2, // a wrapper script that this encoder cannot read
    // The input is unreadable or unsupported: missing, empty, not media, damaged or cut, a
    // stream without a decoder, no stream to convert, nothing decodable, a named pipe or a
    // device, timestamps that would make the video run far past its content or lose part of it.
    ExitInput = 3,
    // The output cannot be written: its folder is missing or read-only, the disk is full, any
    // write error, an existing target that is not a regular file.
    ExitOutput = 4,
    // The input is no video or audio file at all: no reader recognises it (random bytes, a text,
    // a document under a media name). Told apart from ExitInput so that the converter does not
    // blame a missing decoder for it.
    ExitNotMedia = 5,
    // Converted to the end of what could be read, which is less than half of what the input
    // says it lasts (a file cut short, damage that ends the reading, a length that lies). The
    // output is complete and in place; the run must not pass it off as the whole source.
    ExitShort = 6,
    // A conversion made in parts stopped with "keep": no output was made, its finished parts
    // and their journal stay in the parts folder, and the same command continues from them.
    ExitKept = 7,
    // Converted, but the output read back does not hold what the job asked for: its length, a
    // stream that should be there, sound out of step with the picture, or pictures unlike the
    // source's. The output is kept under its final name for the user to look at; the last line
    // on standard error, "suspicious: <reason>", says what is wrong.
    ExitSuspicious = 8,
    // Stopped by SIGINT/SIGTERM; the output was still finalised. Also a stop ("q" too) that
    // came while the input was being opened, before any output existed.
    ExitSignal = 255,
};

// Every failure travels as this exception up to main(), which prints its one-line message
// and exits with its status. The message is meant for the user: what failed and why. Every
// place that throws says which kind of failure it is.
class EncoderError : public std::runtime_error
{
public:
    EncoderError(const std::string& message, ExitStatus exitStatus)
        : std::runtime_error(message), m_exitStatus(exitStatus)
    {}
    int exitStatus() const { return m_exitStatus; }

private:
    int m_exitStatus;
};

} // namespace encoder
