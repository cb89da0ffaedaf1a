#pragma once
// One start of the encoder as data: the program, its arguments as exact bytes, and the files it
// writes. The run starts the encoder from exactly this list; the command line is only its
// rendering for people (the log, a dry run), never split again.
#include <string>
#include <vector>

namespace engine {

struct EncoderJob
{
    std::string Program;                // the encoder's full path
    std::vector<std::string> Arguments; // after the program; the output is the last one
    std::string Target;                 // the file the encoder writes ("" when not known yet)
    std::string Final;                  // the name that file gets once the encoder ended well
    // The line as the option model spaces it (see CommandLine), made with the arguments; ""
    // for a job put together by hand.
    std::string Shown;

    // The program followed by its arguments, as a process gets them.
    std::vector<std::string> Argv() const;
    // The line shown for this job: Shown, or the program and its arguments joined by blanks.
    // Either way the program comes in double quotes (as the line has always begun), or
    // shell-quoted when its folder holds a character double quotes don't keep, and each argument
    // is shell-quoted where sh would not read it back as itself. Run with sh, it starts this job.
    std::string CommandLine() const;

    // The line for `program` followed by `renderedArguments` (already quoted, each after a blank).
    static std::string LineFor(const std::string& program, const std::string& renderedArguments);
};

// A path handed to a program as an argument, in a form no program takes for an option: a
// relative path that starts with "-" gets "./" in front. Anything else is returned as it is.
std::string AsPathArgument(const std::string& path);

} // namespace engine
