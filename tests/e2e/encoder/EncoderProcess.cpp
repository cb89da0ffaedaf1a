/*
 * Runs programs without a shell by fork and execvp, with three pipes for standard input, output
 * and error. RunProgram polls the two output pipes until both reach end of file, and meanwhile
 * sends the requested input and signals at the times the RunRequest gives. ProbeFile,
 * StreamSeconds, GrayFrame and MakeMedia build ffprobe or ffmpeg command lines, run them through
 * RunProgram and parse the text or raw bytes that come back. ReadFile, WriteFile, Exists and
 * ListFolder are small file-system helpers that the tests use to check what was left on disk.
 */
#include "EncoderProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {
using Clock = std::chrono::steady_clock;
}

ProcessResult RunProgram(const std::vector<std::string>& argv)
{
    RunRequest r;
    r.argv = argv;
    return RunProgram(r);
}

ProcessResult RunProgram(const RunRequest& request)
{
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps these pipe ends out of the programs that exec starts; the child's dup2
    // copies on 0, 1 and 2 do not carry the flag, so only those survive.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> args;
        for (const std::string& a : request.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // When exec fails, exit status 127 is what the caller sees.
        _exit(127);
    }
    // The parent must drop the child's ends, or the reads below would never see end of file after
    // the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ProcessResult result;
    const auto start = Clock::now();
    const auto deadline = start + request.timeout;
    bool inputDone = false;
    std::size_t repeatsSent = 0;
    // With neither trigger set, the trigger counts as met at the start, so inputDelay runs from
    // launch; afterCondition takes precedence over afterText when both are set.
    bool textSeen = request.afterText.empty() && !request.afterCondition;
    Clock::time_point textTime = start;
    Clock::time_point inputTime = start;
    int fds[2] = {out[0], err[0]};
    bool open[2] = {true, true};
    while (open[0] || open[1]) {
        auto now = Clock::now();
        if (!textSeen
            && (request.afterCondition ? request.afterCondition()
                                       : result.standardError.find(request.afterText) != std::string::npos)) {
            textSeen = true;
            textTime = now;
        }
        if (!inputDone && textSeen && now >= textTime + request.inputDelay) {
            if (!request.input.empty() && write(in[1], request.input.data(), request.input.size()) < 0) {
                // the child may already be gone
            }
            // The signal follows the input, and closing standard input gives the child end of file
            // on it.
            if (request.signal) kill(pid, request.signal);
            close(in[1]);
            inputDone = true;
            inputTime = Clock::now();
        }
        // Repeat times count from the first signal, not from each other: {500 ms, 1500 ms} sends
        // the signal again at +0.5 s and +1.5 s.
        while (inputDone && request.signal && repeatsSent < request.signalRepeats.size()
               && now >= inputTime + request.signalRepeats[repeatsSent]) {
            kill(pid, request.signal);
            ++repeatsSent;
        }
        if (now > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p[2] = {{open[0] ? fds[0] : -1, POLLIN, 0}, {open[1] ? fds[1] : -1, POLLIN, 0}};
        // The poll interval is 2 ms while repeats are set or a condition is still awaited, so that
        // timing stays close; otherwise it is 20 ms. poll ignores entries whose fd is -1.
        poll(p, 2, request.signalRepeats.empty() && (textSeen || !request.afterCondition) ? 20 : 2);
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[8192];
            ssize_t n = read(fds[i], buf, sizeof buf);
            // A read of 0 (a hangup) or an error marks that stream finished.
            if (n <= 0)
                open[i] = false;
            else
                (i == 0 ? result.standardOutput : result.standardError).append(buf, static_cast<size_t>(n));
        }
    }
    if (!inputDone) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Without any input step, inputTime stays at the start, so this is then the whole run time.
    result.secondsAfterInput = std::chrono::duration<double>(Clock::now() - inputTime).count();
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    // Only a leading quoted program path may hold blanks; later words split at whitespace, so
    // "\"/a b/enc\" -f mp4" gives ["/a b/enc", "-f", "mp4"].
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        words.push_back(line.substr(1, close - 1));
        i = close + 1;
    }
    std::istringstream rest(line.substr(i));
    std::string w;
    while (rest >> w) words.push_back(w);
    return words;
}

// Returns the first stream whose codec_type matches, or nullptr. The pointer refers into streams
// and holds only while this Probe and its vector are unchanged.
const std::map<std::string, std::string>* Probe::Stream(const std::string& type) const
{
    for (const auto& s : streams)
        if (s.count("codec_type") && s.at("codec_type") == type) return &s;
    return nullptr;
}

Probe ProbeFile(const std::string& path)
{
    ProcessResult r = RunProgram(
        {"ffprobe", "-v", "error", "-show_entries",
         "stream=index,codec_type,codec_name,codec_tag_string,width,height,r_frame_rate,avg_frame_rate,"
         "sample_rate,channels,start_time,duration,nb_frames,display_aspect_ratio:format=format_name,duration",
         "-of", "compact=nk=0", path});
    Probe probe;
    // ok reflects only ffprobe's exit status; the maps may still be partly filled.
    probe.ok = r.exitStatus == 0;
    probe.error = r.standardError;
    std::istringstream lines(r.standardOutput);
    std::string line;
    // The compact writer with nk=0 prints each section as one line,
    // "stream|index=0|codec_type=video|…", with the section name first; lines of other sections
    // are ignored.
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string section, part;
        std::getline(parts, section, '|');
        while (std::getline(parts, part, '|')) {
            size_t eq = part.find('=');
            if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        if (section == "stream")
            probe.streams.push_back(fields);
        else if (section == "format")
            probe.format = fields;
    }
    return probe;
}

double StreamSeconds(const std::string& path, const std::string& type)
{
    ProcessResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", type, "-show_entries",
                                  "packet=pts_time,duration_time", "-of", "csv=p=0", path});
    std::istringstream lines(r.standardOutput);
    std::string line;
    // Each packet line holds its pts and its duration; for example, 25 packets at 0.00 to 0.96
    // with 0.04 each give 1.00 − 0.00 = 1.0 s.
    double first = 1e18, last = -1e18, sum = 0;
    bool timed = true;
    while (std::getline(lines, line)) {
        size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        std::string pts = line.substr(0, comma), dur = line.substr(comma + 1);
        double d = dur == "N/A" ? 0 : std::atof(dur.c_str());
        sum += d;
        if (pts == "N/A") {
            timed = false;
            continue;
        }
        double p = std::atof(pts.c_str());
        first = std::min(first, p);
        last = std::max(last, p + d);
    }
    // When any pts is "N/A", or there are no packets, the sum of the durations is returned
    // instead.
    return timed && last > first ? last - first : sum;
}

std::vector<unsigned char> GrayFrame(const std::string& path, double seconds, int width, int height)
{
    return GrayFrame(path, seconds, width, height, {}, "");
}

std::vector<unsigned char> GrayFrame(const std::string& path, double seconds, int width, int height,
                                     const std::vector<std::string>& inputOptions, const std::string& filters)
{
    std::vector<std::string> argv = {"ffmpeg", "-v", "error"};
    argv.insert(argv.end(), inputOptions.begin(), inputOptions.end());
    std::string scale = "scale=" + std::to_string(width) + ":" + std::to_string(height);
    argv.insert(argv.end(),
                {"-ss", std::to_string(seconds), "-i", path, "-frames:v", "1", "-vf",
                 filters.empty() ? scale : filters + "," + scale, "-pix_fmt", "gray", "-f", "rawvideo", "-"});
    ProcessResult r = RunProgram(argv);
    return std::vector<unsigned char>(r.standardOutput.begin(), r.standardOutput.end());
}

void MakeMedia(const std::vector<std::string>& ffmpegArgs, const std::string& output)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-v", "error", "-y"};
    argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    // The output goes last, so ffmpegArgs should hold only inputs and options; "-y" overwrites an
    // existing file.
    argv.push_back(output);
    ProcessResult r = RunProgram(argv);
    if (r.exitStatus != 0) throw std::runtime_error("ffmpeg could not make " + output + ": " + r.standardError);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    // lstat is used so that a symbolic link counts as existing even when its target is missing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        // The order is whatever readdir gives, which is why callers sort; a folder that cannot be
        // opened yields an empty list.
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

} // namespace e2e
