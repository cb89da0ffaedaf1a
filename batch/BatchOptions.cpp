/*
 * Turns corvane-batch's arguments into one BatchOptions, and throws UsageError at the first
 * argument it can't take. ParseBatchOptions walks the arguments once. Bare words, and anything
 * after "--", become inputs; each option takes its value either inline after '=' or from the next
 * argument, and the small readers in the unnamed namespace check that value. A repeated option
 * overrides the earlier one, but inputs accumulate. The profile, inputs and output folder are
 * required only after the walk, and not at all when help, the version or the profile list is asked
 * for.
 */
#include "BatchOptions.h"

#include "engine/QualitySteps.h"
#include "engine/SizeLimitText.h"

#include <charconv>
#include <cstdio>

namespace batch {
namespace {

using profiles::Setting;

// The long options that set one of a profile's panel settings; none has a short form. The map is
// built on the first call and shared by every later call, so a find and an end taken from separate
// calls refer to the same map.
const std::map<std::string, Setting>& SettingOptions()
{
    static const std::map<std::string, Setting> options = {{"--video-bitrate", Setting::VideoBitrate},
                                                           {"--frame-rate", Setting::FrameRate},
                                                           {"--size", Setting::VideoSize},
                                                           {"--aspect", Setting::Aspect},
                                                           {"--audio-bitrate", Setting::AudioBitrate},
                                                           {"--sample-rate", Setting::SampleRate},
                                                           {"--channels", Setting::Channels},
                                                           {"--quality", Setting::Quality}};
    return options;
}

// HH:MM:SS with minutes and seconds below 60, as the list's time columns take them.
std::string TimeValue(const std::string& option, const std::string& text)
{
    int h = 0, m = 0, s = 0;
    char tail = 0;
    // sscanf must fill exactly three fields, because the tail character is read only when
    // something follows the seconds. "00:01:30" gives 0, 1 and 30 and passes, while "00:01:30x"
    // returns 4 and is refused. The size check turns away short forms such as "0:1:30", and %2d
    // reads at most two digits for minutes and seconds.
    if (text.size() < 8 || std::sscanf(text.c_str(), "%d:%2d:%2d%c", &h, &m, &s, &tail) != 3 || h < 0 || m > 59
        || s > 59 || m < 0 || s < 0)
        throw UsageError(option + " takes a time as HH:MM:SS, such as 00:01:30, not \"" + text + "\"");
    // The text is returned as typed, not rebuilt from the numbers.
    return text;
}

int JobsValue(const std::string& text)
{
    // "auto" becomes 0, which BatchOptions reads as one job per processor.
    if (text == "auto") return 0;
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars must consume the whole text. "4x" stops before the x and is refused, and so are a
    // leading sign or blank, which from_chars does not read; "100" parses but is above 64.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 64)
        throw UsageError("--jobs takes a number from 1 to 64 or \"auto\", not \"" + text + "\"");
    return n;
}

int SplitValue(const std::string& text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The same whole-text rule as for --jobs, with no "auto" and a range of 1 to 16.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 16)
        throw UsageError("--split takes a number of parts to encode at once, from 1 to 16, not \"" + text + "\"");
    return n;
}

} // namespace

BatchOptions ParseBatchOptions(const std::vector<std::string>& args)
{
    BatchOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // After "--" every argument is an input even if it starts with '-'. An empty argument or a
        // lone "-" is always an input, never an option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        // Only long options split at '='. "--output=out" gives arg "--output" and value "out",
        // while "-o=out" stays whole and ends as an unknown option. The value may be empty, as in
        // "--output=".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // next hands back the inline value, or consumes the following argument by advancing i so
        // the loop skips it; an option at the end with nothing after it throws. Only value-taking
        // options call it, so a word after a flag stays an input.
        const auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value; see corvane-batch --help");
            return args[++i];
        };
        // A flag refuses an inline value, so "--json=1" throws instead of being read as true.
        const auto flag = [&](bool& b) {
            if (inlineValue) throw UsageError(arg + " takes no value");
            b = true;
        };
        if (const auto s = SettingOptions().find(arg); s != SettingOptions().end()) {
            o.Settings[s->second] = next();
            // The value is stored before it is checked. Only --quality is checked here; the other
            // settings are checked against the profile once it is loaded.
            if (s->second == Setting::Quality && !engine::IsQualityChoice(o.Settings[s->second]))
                throw UsageError("--quality takes high, normal, small or bitrate, not \"" + o.Settings[s->second]
                                 + "\"");
        } else if (arg == "--profile" || arg == "-p")
            o.Profile = next();
        else if (arg == "--output" || arg == "-o")
            o.OutputFolder = next();
        else if (arg == "--if-exists") {
            const std::string v = next();
            if (v == "skip")
                o.WhenExists = IfExists::Skip;
            else if (v == "overwrite")
                o.WhenExists = IfExists::Overwrite;
            else if (v == "rename")
                o.WhenExists = IfExists::Rename;
            else if (v == "fail")
                o.WhenExists = IfExists::Fail;
            else
                throw UsageError("--if-exists takes skip, overwrite, rename or fail, not \"" + v + "\"");
        } else if (arg == "--recursive" || arg == "-r")
            flag(o.Recursive);
        else if (arg == "--ext") {
            o.Extension = next();
            // "*.avi" and ".avi" both become "avi", and "*" stays as it is. "*." or "." is left
            // empty and refused below.
            if (o.Extension.rfind("*.", 0) == 0)
                o.Extension = o.Extension.substr(2);
            else if (!o.Extension.empty() && o.Extension[0] == '.')
                o.Extension = o.Extension.substr(1);
            if (o.Extension.empty()) throw UsageError("--ext needs an extension such as avi, or * for every file");
        } else if (arg == "--start")
            o.StartText = TimeValue(arg, next());
        else if (arg == "--duration")
            o.DurationText = TimeValue(arg, next());
        else if (arg == "--jobs" || arg == "-j")
            o.Jobs = JobsValue(next());
        else if (arg == "--resume" || arg == "--no-resume") {
            // Both spellings share this branch, and which one was typed is the value, so neither
            // takes an inline one.
            if (inlineValue) throw UsageError(arg + " takes no value");
            o.Resume = arg == "--resume";
        } else if (arg == "--split")
            o.Split = SplitValue(next());
        else if (arg == "--max-size") {
            const std::string v = next();
            // ParseSizeLimit returns no value for a text it can't read. Its byte count replaces
            // the default 0, which means no limit.
            const std::optional<int64_t> bytes = engine::ParseSizeLimit(v);
            if (!bytes)
                throw UsageError("--max-size takes megabytes (millions of bytes) from 0.01 up, such as 8 or 7.5, not \""
                                 + v + "\"");
            o.MaxSizeBytes = *bytes;
        }
        else if (arg == "--dry-run")
            flag(o.DryRun);
        else if (arg == "--json")
            flag(o.Json);
        else if (arg == "--quiet" || arg == "-q")
            flag(o.Quiet);
        else if (arg == "--list-profiles")
            flag(o.ListProfiles);
        else if (arg == "--help" || arg == "-h")
            flag(o.Help);
        else if (arg == "--version")
            flag(o.Version);
        else
            throw UsageError("unknown option " + arg + "; see corvane-batch --help");
    }
    // Help, the version and the profile list need no profile, inputs or output folder, so they
    // return before those checks; "--help" alone is a full command line.
    if (o.Help || o.Version || o.ListProfiles) return o;
    if (o.Profile.empty())
        throw UsageError("choose a profile with --profile NAME (corvane-batch --list-profiles shows them)");
    if (o.Inputs.empty()) throw UsageError("name at least one file or folder to convert");
    // OutputFolder starts as ".", so it is empty only when given empty, as in "--output=".
    if (o.OutputFolder.empty()) throw UsageError("--output needs a folder");
    return o;
}

std::string BatchUsage()
{
    return R"(Usage: corvane-batch [options] FILE|FOLDER...
Converts video and audio files with Corvane's profiles, without a window. A named
file of a type Corvane does not read is left out, with a line on standard error.

  -p, --profile NAME|FILE   a profile as the format list shows it, or a .pf file
      --list-profiles       print each profile with its format and the video and audio
                            it makes unless told otherwise (the settings below)
      --video-bitrate K     --frame-rate R   --size WxH   --aspect auto|4:3|16:9|16:10
      --audio-bitrate K     --sample-rate HZ --channels N
                            the profile's settings; each must be one the profile offers
      --max-size MB         every output at most MB megabytes (millions of bytes),
                            sound included, for mail or a messenger's limit: the
                            video's bitrate is worked out for it (video profiles)
      --quality high|normal|small|bitrate
                            the quality step in place of the video bitrate, for the
                            profiles that offer steps (H.264, HEVC, VP9, AV1); bitrate
                            converts by the video bitrate instead, which --video-bitrate
                            alone also chooses
  -o, --output DIR          where the outputs go (default: the current folder)
      --if-exists skip|overwrite|rename|fail
                            when an output name is taken (default: skip); never asks
  -r, --recursive           scan folders' subfolders too
      --ext EXT             scan folders for *.EXT only (default: every file of a
                            type Corvane reads, as the window's folder scan takes)
      --start HH:MM:SS      convert from this time of each file
      --duration HH:MM:SS   convert this long
  -j, --jobs N|auto         convert N files at once (default: 1)
      --split N             encode N parts of each file at once (for one long file
                            with a slow codec, such as HEVC or AV1)
      --resume, --no-resume a video conversion cut short (a crash, a kill, Ctrl+C
                            twice) leaves its finished parts in a hidden folder beside
                            the output, ".NAME.EXT.parts"; the next run of the same
                            file continues from them (default), or starts afresh
      --dry-run             print each encoder command line and convert nothing
      --json                one JSON object per line for each event, then a summary
  -q, --quiet               print only failures, short files and the summary
  -h, --help                this text
      --version             the version

Exit status: 0 when every file converted or was skipped, 1 when any failed or
standard output could not be written (the run stops then, as on Ctrl+C), 3 when
none failed but any came out short (converted to the end of what could be read,
far less than the file says it lasts), 2 for bad usage, 130 when stopped by
Ctrl+C (unfinished outputs are kept as "NAME (partial).EXT"; a run killed
outright keeps its finished parts instead, for the next run to continue).
)";
}

} // namespace batch
