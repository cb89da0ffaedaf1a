#include "EncoderCommand.h"

#include "PictureFit.h"
#include "QualitySteps.h"
#include "TimeText.h"
#include "platform/AppPaths.h"
#include "platform/TextSplit.h"

#include <cstdlib>
#include <unistd.h>

namespace engine {
namespace {

bool IsAuto(const std::string& text) { return platform::AsciiLower(text) == "auto"; }

// The box's text, or "" when it says "auto".
std::string BoxValue(const std::string& text, const char* suffix = "")
{
    return IsAuto(text) ? std::string() : text + suffix;
}

// Frame sizes of portrait screens: the picture is turned so it fills them.
bool NeedsTurning(const std::string& frameSize)
{
    return frameSize == "176x224" || frameSize == "176x220" || frameSize == "213x240";
}

// A picture that already stands upright taller than wide (a phone held upright, which the
// encoder stands upright before anything else) fills a portrait screen as it is; turning it
// would lay it on its side. Known only when the source was probed, for the aspect "auto".
bool TurnsForPortraitScreen(const std::string& frameSize, const SourceShape* shape)
{
    if (!NeedsTurning(frameSize)) return false;
    return !(shape && shape->HasVideo && shape->DisplayHeight > shape->DisplayWidth);
}

std::string AspectFor(const std::string& frameSize)
{
    if (frameSize == "480x272" || frameSize == "432x240") return "16:9";
    if (frameSize == "400x240") return "16:10";
    return "4:3"; // 176x220, 176x224, 320x240 and everything else
}

std::string Pixels(int value) { return value > 0 ? std::to_string(value) : std::string(); }

// The aspect "auto" with what the probe learnt: the picture as a player shows it, upright,
// fitted into the frame size, or, where the frame is only a limit, inside it at no more than
// its own size. A picture that is turned for a portrait screen lies on its side
// in the frame, so its sides swap places before the fit.
void KeepShape(TFFMpeg& ffmpeg, const SourceShape& shape, bool frameIsLimit)
{
    int displayWidth = shape.DisplayWidth, displayHeight = shape.DisplayHeight;
    if (TurnsForPortraitScreen(ffmpeg.FrameSize, &shape)) std::swap(displayWidth, displayHeight);
    if (ffmpeg.FrameSize.empty()) { // the encoder keeps the source's size: only the shape
        const std::string own = ShapeText(displayWidth, displayHeight);
        if (!own.empty()) ffmpeg.Aspect = own;
        return;
    }
    int frameWidth = 0, frameHeight = 0;
    if (!ParseFrameSize(ffmpeg.FrameSize, frameWidth, frameHeight)) return; // left as typed
    const std::optional<PictureFit> fit = frameIsLimit
                                              ? FitPictureWithin(displayWidth, displayHeight, frameWidth, frameHeight)
                                              : FitPicture(displayWidth, displayHeight, frameWidth, frameHeight);
    if (!fit) return;
    ffmpeg.FrameSize = std::to_string(fit->ImageWidth) + "x" + std::to_string(fit->ImageHeight);
    ffmpeg.PadTop = Pixels(fit->PadTop);
    ffmpeg.PadBottom = Pixels(fit->PadBottom);
    ffmpeg.PadLeft = Pixels(fit->PadLeft);
    ffmpeg.PadRight = Pixels(fit->PadRight);
    ffmpeg.Aspect = fit->Aspect;
}

} // namespace

EncoderJob BuildEncoderJob(TFFMpeg& ffmpeg, const EncoderCommandInputs& in, const std::string& sourcePath,
                           const std::string& outputPath, const std::string& startText, const std::string& durationText,
                           const SourceShape* shape)
{
    const std::string start = TrimText(startText);
    const std::string duration = TrimText(durationText);

    ffmpeg.VideoCodec = BoxValue(in.Boxes.VideoCodec);
    // The XviD tag belongs to libxvid alone: a value left over from an earlier file would
    // mislabel an H.264 or MPEG-4 stream.
    ffmpeg.VideoTag = ffmpeg.VideoCodec == "libxvid" ? "XVID" : "";
    ffmpeg.VideoBitrate = BoxValue(in.Boxes.VideoBitrate, "k");
    // A quality step stands in for the bitrate box; the box's text is then left out, as a
    // bitrate would turn the encoder's constant quality into a target it aims at instead.
    // A size limit sets the video's rate itself, in the encoder: a constant quality would
    // override it there.
    const bool limited = in.MaxSizeBytes > 0 && in.VideoEnabled;
    const std::optional<QualityValue> quality =
        limited ? std::nullopt : QualityFor(ffmpeg.VideoCodec, in.Boxes.Quality);
    ffmpeg.Crf = quality ? std::to_string(quality->Crf) : std::string();
    if (quality) ffmpeg.VideoBitrate = quality->NeedsZeroBitrate ? "0" : "";
    ffmpeg.FrameRate = BoxValue(in.Boxes.FrameRate);

    ffmpeg.FrameSize = IsAuto(in.Boxes.VideoSize) ? std::string() : BareFrameSize(in.Boxes.VideoSize);

    // The encoder opens every source itself (RealMedia and Matroska included) and turns the
    // picture for a portrait screen on its own option; a user's .avs script is its input as it
    // is, and the turn comes on top of the script's own.
    const SourceShape* probed = in.Boxes.Aspect == "auto" && in.VideoEnabled ? shape : nullptr;
    ffmpeg.TurnLeft = !sourcePath.empty() && TurnsForPortraitScreen(ffmpeg.FrameSize, probed);

    const std::string& aspect = in.Boxes.Aspect;
    // Bars are only ever asked for by the shape-keeping fit below; a value from an earlier
    // file must not frame this one.
    ffmpeg.PadTop = ffmpeg.PadBottom = ffmpeg.PadLeft = ffmpeg.PadRight = "";
    if (aspect == "auto") {
        ffmpeg.Aspect = AspectFor(ffmpeg.FrameSize);
        if (shape && shape->HasVideo && in.VideoEnabled) KeepShape(ffmpeg, *shape, in.FrameIsLimit);
    } else if (aspect == "4:3" || aspect == "16:9" || aspect == "16:10") {
        ffmpeg.Aspect = aspect;
    }

    ffmpeg.InputFile = AsPathArgument(sourcePath);
    ffmpeg.OutputFile = AsPathArgument(outputPath);
    ffmpeg.Overwrite = true; // whether to write at all was decided before
    ffmpeg.StartTime = start;
    ffmpeg.Duration = duration;
    ffmpeg.OutputFormat = in.CurrentFormat;
    ffmpeg.DisableVideo = !in.VideoEnabled;
    ffmpeg.AudioCodec = BoxValue(in.Boxes.AudioCodec);
    ffmpeg.AudioBitrate = BoxValue(in.Boxes.AudioBitrate, "k");
    ffmpeg.SampleRate = BoxValue(in.Boxes.SampleRate);
    ffmpeg.Channels = BoxValue(in.Boxes.Channel);

    EncoderJob job;
    job.Program = platform::WithTrailingSlash(in.ProgramDir) + TFFMpeg::ExecutableName();
    job.Arguments = ffmpeg.BuildArguments();
    const std::size_t outputAt = job.Arguments.size() - 1;
    job.Target = outputPath;
    std::string shown = ffmpeg.BuildCommandLine().substr(std::string(TFFMpeg::ExecutableName()).size());
    const auto add = [&](const char* option, const std::string& value) {
        job.Arguments.push_back(option);
        job.Arguments.push_back(value);
        shown += std::string(" ") + option + " " + value;
    };
    if (in.CurrentExtension == "asf") add("-vtag", "MP4S");
    if (in.Threads > 0) add("-threads", std::to_string(in.Threads));
    job.Shown = EncoderJob::LineFor(job.Program, shown);
    // Options that go before the output, which stays the last word; the line shown is then made
    // from the arguments themselves, quoted where sh needs it.
    std::vector<std::string> beforeOutput;
    if (limited) {
        // Met in passes over the whole range, which parts can't take.
        beforeOutput = {"-max_size", std::to_string(in.MaxSizeBytes)};
    } else if (!in.PartsFolder.empty() && in.VideoEnabled) {
        beforeOutput = {"-parts", AsPathArgument(in.PartsFolder)};
        if (in.PartWorkers > 1) beforeOutput.insert(beforeOutput.end(), {"-part_workers", std::to_string(in.PartWorkers)});
        if (in.RestartParts) beforeOutput.push_back("-part_restart");
    }
    if (!beforeOutput.empty()) {
        job.Arguments.insert(job.Arguments.begin() + static_cast<long>(outputAt), beforeOutput.begin(),
                             beforeOutput.end());
        job.Shown.clear();
    }
    return job;
}

std::string BuildEncoderCommand(TFFMpeg& ffmpeg, const EncoderCommandInputs& in, const std::string& sourcePath,
                                const std::string& outputPath, const std::string& startText,
                                const std::string& durationText, const SourceShape* shape)
{
    return BuildEncoderJob(ffmpeg, in, sourcePath, outputPath, startText, durationText, shape).CommandLine();
}

bool UsesSourceShape(const EncoderCommandInputs& inputs)
{
    return inputs.VideoEnabled && inputs.Boxes.Aspect == "auto";
}

void AnnounceEncoderParent() { ::setenv(kEncoderParentVariable, std::to_string(::getpid()).c_str(), 1); }

} // namespace engine
