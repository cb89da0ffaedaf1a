// roza9d.exe: the encoder executable that the converter starts once per file.
#include "CommandLine.h"
#include "CommandReader.h"
#include "EncoderError.h"
#include "Libav.h"
#include "LibraryVersions.h"
#include "OutputCheck.h"
#include "PartsRun.h"
#include "RunControl.h"
#include "SizeLimit.h"
#include "SourceProbe.h"
#include "StderrWriter.h"
#include "Transcoder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// A closed standard descriptor would be handed out again by the next open() and the output
// file could end up as "standard error"; park /dev/null on any that is missing.
void EnsureStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
}

// The stop signals wait, blocked, until the command reader takes them: one that comes while
// the libraries load or the options are read would otherwise end us with its default action.
void HoldStopSignals()
{
    const sigset_t set = encoder::StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Nobody reads our output once the converter is gone: the kernel sends SIGTERM when the
// process that started us dies, and we finish the output as "q" would instead of running on
// to the end of the file. The request holds for the process that exec'd us, so a script
// between the converter and us must exec us. The converter names itself in
// ROZA9D_PARENT_PID, which catches a converter that died before the request was made; without
// it, only a death while we asked is caught.
pid_t StopWithParent()
{
    const pid_t parentBefore = ::getppid();
    // A part of a conversion made in parts dies with its conductor outright (see PartChild).
    const char* dieWith = std::getenv("ROZA9D_DIE_WITH_PARENT");
    const bool outright = dieWith && std::string(dieWith) == "1";
    ::prctl(PR_SET_PDEATHSIG, outright ? SIGKILL : SIGTERM);
    pid_t expected = parentBefore;
    if (const char* named = std::getenv("ROZA9D_PARENT_PID")) {
        char* end = nullptr;
        const long pid = std::strtol(named, &end, 10);
        if (end != named && *end == '\0' && pid > 0) expected = static_cast<pid_t>(pid);
    }
    if (::getppid() != expected) ::kill(::getpid(), outright ? SIGKILL : SIGTERM); // SIGTERM waits for the reader
    return expected;
}

// Runs `work` and turns what it throws into the error line and exit status the converter reads.
template <class Work>
int Reported(Work&& work)
{
    try {
        return work();
    } catch (const encoder::EncoderError& e) {
        encoder::WriteStderrLine(std::string("error: ") + e.what());
        return e.exitStatus();
    } catch (const std::bad_alloc&) {
        encoder::WriteStderrLine("error: out of memory");
        return encoder::ExitBadOptions;
    } catch (const std::exception& e) {
        encoder::WriteStderrLine(std::string("error: internal failure: ") + e.what());
        return encoder::ExitBadOptions;
    }
}

// The questions (-probe, -version) write nothing and read no command, so the stop signals get
// their default action back: whoever asked can end us at any time.
void AnswerOnly()
{
    const sigset_t set = encoder::StopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Writes a question's answer to standard output.
int Answer(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        encoder::WriteStderrLine("error: cannot write the answer to standard output");
        return encoder::ExitOutput;
    }
    return encoder::ExitOk;
}

// -probe FILE: describe the source on standard output and end.
int Probe(const std::vector<std::string>& args)
{
    AnswerOnly();
    if (args.size() != 2 || args[1].empty()) {
        encoder::WriteStderrLine("error: -probe takes exactly one file: roza9d.exe -probe FILE");
        return encoder::ExitBadOptions;
    }
    return Reported([&] { return Answer(encoder::ProbeText(encoder::ProbeSource(args[1]))); });
}

// -version: the libraries the encoder runs on, their versions and licences.
int Version(const std::vector<std::string>& args)
{
    AnswerOnly();
    if (args.size() != 1) {
        encoder::WriteStderrLine("error: -version takes nothing more: roza9d.exe -version");
        return encoder::ExitBadOptions;
    }
    return Reported([] { return Answer(encoder::LibraryVersionsText()); });
}

} // namespace

int main(int argc, char** argv)
{
    HoldStopSignals();
    const pid_t parent = StopWithParent();
    EnsureStandardDescriptors();
    // A converter that closed its end of the pipes must not kill us mid-write of the output.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails with EFBIG, which we report as a failed write and
    // clean up after; the signal's default would end us and leave the temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "-help" || args[0] == "--help") {
        encoder::WriteStderrLine(encoder::UsageText());
        return args.empty() ? encoder::ExitBadOptions : encoder::ExitOk;
    }
    // Value parsers of the libraries log their complaints; route them through our log at once.
    encoder::InstallLibavLog(false);
    if (args[0] == "-probe") return Probe(args);
    if (args[0] == "-version") return Version(args);
    return Reported([&] {
        encoder::EncoderOptions options = encoder::ParseCommandLine(args);
        encoder::InstallLibavLog(options.debug);
        if (options.verifyOnly) return encoder::VerifyExistingOutput(options);
        encoder::RunControl control;
        control.SetParent(parent);
        encoder::CommandReader commands(control);
        if (options.maxSizeBytes > 0) return encoder::RunWithinSize(std::move(options), control);
        if (!options.partsFolder.empty()) return encoder::RunInParts(args, options, control);
        encoder::Transcoder transcoder(std::move(options));
        transcoder.SetExitAfterRun(true);
        return transcoder.Run(control);
    });
}
