#pragma once
// The encoder option model: the options of one encoder invocation as named texts and flags,
// and the command line they make. It knows nothing of files, profiles or windows and checks
// nothing: a value is stored as written and reaches the command line unchanged. The main
// window keeps one instance for its whole life and never resets it, so a value written for
// one file stays in force until a caller writes it again.
#include <string>
#include <vector>

namespace engine {

class TFFMpeg
{
public:
    // The bare file name of the encoder; callers put the program directory in front of it.
    static const char* ExecutableName() { return "roza9d.exe"; }

    // The arguments for the current values (without the executable): one option per non-empty
    // text, followed by its value as one argument of exact bytes, and one per true flag, in a
    // fixed order; the output file is the last argument. DisableVideo drops the whole video
    // block. Changes nothing; any number of calls give the same list.
    std::vector<std::string> BuildArguments() const;
    // The same as one line to show: the executable name, then the options in the spacing they
    // have always had; a value sh would not read back as itself (a blank, a quote, a byte that
    // is not UTF-8) is shell-quoted, so a line copied from the log runs in a shell.
    std::string BuildCommandLine() const;

    // The options, declared in command-line order except that OutputFile follows InputFile,
    // HighQuality and Overwrite follow InputTimeOffset, and DisableVideo follows PadColor.
    std::string InputFile;
    std::string OutputFile;
    std::string OutputFormat;
    std::string Duration;
    std::string StartTime;
    std::string Title;
    std::string Author;
    std::string CopyrightNotice;
    std::string Comment;
    std::string Target;
    std::string InputTimeOffset;
    bool HighQuality = false;
    bool Overwrite = false;
    std::string VideoBitrate;
    std::string FrameRate;
    std::string FrameSize;
    std::string Aspect;
    std::string CropTop;
    std::string CropBottom;
    std::string PadTop;
    std::string PadBottom;
    std::string PadLeft;
    std::string PadRight;
    std::string PadColor;
    bool DisableVideo = false;
    std::string BitrateTolerance;
    std::string MaxRate;
    std::string MinRate;
    std::string BufferSize;
    std::string VideoCodec;
    // -crf: the encoder's constant quality, in place of a bitrate target.
    std::string Crf;
    bool SameQuality = false;
    std::string Pass;
    std::string PassLogFile;
    std::string GopSize;
    bool IntraOnly = false;
    std::string QScale;
    std::string QMin;
    std::string QMax;
    std::string QDiff;
    std::string QBlur;
    std::string QComp;
    std::string RcInitComplexity;
    std::string BQFactor;
    std::string IQFactor;
    std::string BQOffset;
    std::string IQOffset;
    std::string RcEquation;
    std::string MotionEstimation;
    std::string DctAlgorithm;
    std::string IdctAlgorithm;
    std::string ErrorResilience;
    std::string ErrorConcealment;
    std::string BFrames;
    std::string Mdb;
    bool FourMotionVectors = false;
    bool DataPartitioning = false;
    std::string BugWorkaround;
    std::string Strictness;
    bool AdvancedIntraCoding = false;
    bool UnlimitedMotionVectors = false;
    bool Deinterlace = false;
    bool Interlace = false;
    bool Psnr = false;
    bool VideoStats = false;
    std::string VideoHook;
    std::string VideoTag;
    // Turns the picture a quarter to the left before it is scaled, for portrait screens.
    bool TurnLeft = false;
    std::string AudioBitrate;
    std::string SampleRate;
    std::string Channels;
    bool DisableAudio = false;
    std::string AudioCodec;
    std::string VideoDevice;
    std::string VideoChannel;
    std::string TvStandard;
    bool DV1394 = false;
    std::string AudioDevice;
    std::string StreamMap;
    bool Debug = false;
    bool Benchmark = false;
    bool HexDump = false;
    bool BitExact = false;
    std::string PacketSize;
    bool ReadAtNativeRate = false;
    bool Loop = false;
};

} // namespace engine
