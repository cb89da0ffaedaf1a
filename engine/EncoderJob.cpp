#include "EncoderJob.h"

#include "platform/ShellWords.h"

namespace engine {

std::vector<std::string> EncoderJob::Argv() const
{
    std::vector<std::string> argv;
    argv.reserve(Arguments.size() + 1);
    argv.push_back(Program);
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    return argv;
}

std::string EncoderJob::LineFor(const std::string& program, const std::string& renderedArguments)
{
    // Inside double quotes sh still reads $, `, \ and "; a folder with one of those is quoted
    // the safe way instead.
    const bool plainInDoubleQuotes = program.find_first_of("$`\\\"!") == std::string::npos;
    return (plainInDoubleQuotes ? "\"" + program + "\"" : platform::ShellQuoted(program)) + renderedArguments;
}

std::string EncoderJob::CommandLine() const
{
    if (!Shown.empty()) return Shown;
    std::string line;
    for (const std::string& a : Arguments) line += " " + platform::ShellQuoted(a);
    return LineFor(Program, line);
}

std::string AsPathArgument(const std::string& path)
{
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

} // namespace engine
