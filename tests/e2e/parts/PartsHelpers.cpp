/*
 * Builds the encoder command lines that the parts tests run, and reads back their results through
 * ffprobe, ffmpeg, the parts journal and the process table. LongSource makes the shared long
 * source once per process and hands its path to every later caller. FirstSeconds, EncoderArgs and
 * PartsArgs stack options in the order the encoder receives them: program, -i source, time limit,
 * profile options, part options, output. PacketCount, PictureSimilarity and DecodeErrors check an
 * output file, JournalOf and JournalHasPart read a parts folder's journal, and EncodersLeftIn
 * looks for encoders still running.
 */
#include "PartsHelpers.h"

#include "support/Processes.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

namespace e2e {

std::string LongSource()
{
    // call_once makes the file once even when several threads ask for it. Later calls return the
    // same path without checking that the file still exists.
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        path = WorkFolder() + "/long-moving.mp4";
        // The pan filter copies the tone into both channels. With -g 250 at 25 pictures a second
        // there is a key frame every ten seconds.
        MakeMedia({"-f",       "lavfi",
                   "-i",       "testsrc2=size=160x120:rate=" + std::to_string(kSourceRate),
                   "-f",       "lavfi",
                   "-i",       "sine=frequency=440:sample_rate=44100,pan=stereo|c0=c0|c1=c0",
                   "-t",       std::to_string(kLongSourceSeconds),
                   "-c:v",     "libx264",
                   "-preset",  "ultrafast",
                   "-g",       "250",
                   "-pix_fmt", "yuv420p",
                   "-c:a",     "aac"},
                  path);
    });
    return path;
}

std::vector<std::string> FirstSeconds(int seconds, const std::vector<std::string>& options)
{
    // EncoderArgs places these words after -i, so the limit applies to the output;
    // FirstSeconds(60, kH264) starts with -t 60.
    std::vector<std::string> limited = {"-t", std::to_string(seconds)};
    limited.insert(limited.end(), options.begin(), options.end());
    return limited;
}

ProcessResult KeptAfterFirstPart(const std::vector<std::string>& args, const std::string& partsFolder)
{
    RunRequest run;
    run.argv = args;
    run.input = "keep\n";
    run.afterCondition = [partsFolder] { return JournalHasPart(partsFolder, 1); };
    return RunProgram(run);
}

CasePaths NewCase(const std::string& name, const std::string& extension)
{
    const std::string folder = CaseFolder(name);
    return {folder, folder + "/out." + extension, folder + "/parts"};
}

std::vector<std::string> EncoderArgs(const std::string& source, const std::vector<std::string>& options,
                                     const std::string& output)
{
    std::vector<std::string> args{EncoderPath(), "-i", source};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(output);
    return args;
}

std::vector<std::string> PartsArgs(const std::string& source, const std::vector<std::string>& options,
                                   const std::string& partsFolder, int partSeconds, int partWorkers,
                                   const std::string& output)
{
    std::vector<std::string> withParts = options;
    // Part options go after the profile options and before the output; partSeconds 10 and
    // partWorkers 2 add -part_seconds 10 -part_workers 2.
    withParts.insert(withParts.end(), {"-parts", partsFolder, "-part_seconds", std::to_string(partSeconds),
                                       "-part_workers", std::to_string(partWorkers)});
    return EncoderArgs(source, withParts, output);
}

int64_t PacketCount(const std::string& path, const std::string& type)
{
    const ProcessResult r = RunProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", type,
                                        "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path});
    // A failed probe or an empty answer gives -1, which never equals a real count.
    if (r.exitStatus != 0 || r.standardOutput.empty()) return -1;
    // atoll reads the leading number and stops at the newline.
    return std::atoll(r.standardOutput.c_str());
}

std::vector<double> PictureSimilarity(const std::string& a, const std::string& b)
{
    // Both sides numbered picture by picture, so that the filter pairs them by their place.
    const ProcessResult r = RunProgram(
        {"ffmpeg", "-v", "error", "-i", a, "-i", b, "-lavfi",
         "[0:v]settb=1/25,setpts=N[a];[1:v]settb=1/25,setpts=N[b];[a][b]ssim=stats_file=-", "-f", "null", "-"});
    std::vector<double> values;
    std::istringstream lines(r.standardOutput);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t all = line.find("All:");
        // atof starts at the four characters after "All:" and reads the number there.
        if (all != std::string::npos) values.push_back(std::atof(line.c_str() + all + 4));
    }
    return values;
}

std::string DecodeErrors(const std::string& path)
{
    const ProcessResult r = RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"});
    // A clean decode exits 0, and under -v error it usually prints nothing. A failing exit is
    // prefixed with its status so that it is never empty.
    return r.exitStatus == 0 ? r.standardError : "exit " + std::to_string(r.exitStatus) + ": " + r.standardError;
}

std::string JournalOf(const std::string& partsFolder) { return ReadFile(partsFolder + "/journal"); }

bool JournalHasPart(const std::string& partsFolder, int part)
{
    // Only a line starting with "part N " counts. The trailing blank keeps part 1 from matching
    // part 10, and the leading newline means the journal's first line is never matched.
    return JournalOf(partsFolder).find("\npart " + std::to_string(part) + " ") != std::string::npos;
}

std::vector<std::string> EncodersLeftIn(const std::string& folder)
{
    std::vector<std::string> left;
    // Polls every 50 ms for up to five seconds. A process counts when it is a live roza9d.exe with
    // some argument that begins with folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        left.clear();
        for (const test_support::ProcStat& p : test_support::Processes()) {
            if (p.name != "roza9d.exe" || p.state == 'Z') continue;
            for (const std::string& word : test_support::CommandLineOf(p.pid))
                if (word.rfind(folder, 0) == 0) {
                    left.push_back(std::to_string(p.pid) + " " + p.state);
                    break;
                }
        }
        if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (!left.empty() && std::chrono::steady_clock::now() < deadline);
    return left;
}

} // namespace e2e
