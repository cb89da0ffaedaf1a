#include "RowVerdict.h"

#include "ProgressParser.h"
#include "TimeText.h"
#include "console/TConsoleIO.h"
#include "encoder/EncoderError.h"

#include <charconv>

namespace engine {
namespace {

bool IsMarkerLine(const std::string& line)
{
    return line.find(ProgressParser::kTimeClosing) != std::string::npos
           || line.find(ProgressParser::kDurationClosing) != std::string::npos
           || line.find(ProgressParser::kTimeOpening) != std::string::npos
           || line.find(ProgressParser::kDurationOpening) != std::string::npos;
}

std::string Abnormal(const EncoderEnd& end)
{
    switch (end.how) {
    case EncoderEnd::How::Killed: return "the encoder was ended by force";
    case EncoderEnd::How::Crashed: return "the encoder ended abnormally (signal " + std::to_string(end.signal) + ")";
    default: return "the encoder's end could not be told";
    }
}

// The text after `tag` on the last line of `errorText` that starts with it, else the last line
// that is not a progress marker; "" when there is neither.
std::string LastLineTagged(const std::string& errorText, const std::string& tag)
{
    std::string lastTagged, lastLine;
    std::size_t from = 0;
    while (from < errorText.size()) {
        std::size_t to = errorText.find_first_of("\r\n", from);
        if (to == std::string::npos) to = errorText.size();
        const std::string line = TrimText(errorText.substr(from, to - from));
        if (!line.empty() && !IsMarkerLine(line)) {
            lastLine = line;
            if (line.compare(0, tag.size(), tag) == 0) lastTagged = TrimText(line.substr(tag.size()));
        }
        from = to + 1;
    }
    return lastTagged.empty() ? lastLine : lastTagged;
}

// The encoder's "verified" line after a conversion that ended well: "verified: ssim=0.987", or
// "verified" alone for an output without pictures. An encoder that checked nothing (a single
// picture) wrote none.
void ReadVerification(const std::string& errorText, RowVerdict& v)
{
    static const std::string kTag = "verified", kSsim = "verified: ssim=";
    std::size_t at = errorText.rfind(kTag);
    while (at != std::string::npos && at > 0 && errorText[at - 1] != '\n' && errorText[at - 1] != '\r')
        at = errorText.rfind(kTag, at - 1);
    if (at == std::string::npos) return;
    v.Verified = true;
    if (errorText.compare(at, kSsim.size(), kSsim) != 0) return;
    // from_chars reads the encoder's '.' whatever the locale's decimal sign.
    const char* first = errorText.data() + at + kSsim.size();
    double ssim = 0;
    const auto read = std::from_chars(first, errorText.data() + errorText.size(), ssim);
    if (read.ec == std::errc() && ssim >= -1 && ssim <= 1) v.Ssim = ssim;
}

} // namespace

EncoderEnd EncoderEndOf(const TConsoleIO& runner)
{
    EncoderEnd end;
    switch (runner.LastEnd()) {
    case TProcessEnd::Exited: end.how = EncoderEnd::How::Exited; break;
    case TProcessEnd::Killed: end.how = EncoderEnd::How::Killed; break;
    case TProcessEnd::Crashed: end.how = EncoderEnd::How::Crashed; break;
    default: end.how = EncoderEnd::How::Unknown; break;
    }
    end.exitCode = runner.LastExitCode();
    end.signal = runner.LastSignal();
    return end;
}

RowVerdict JudgeEncoderEnd(const EncoderEnd& end, bool stopRequested, const std::string& errorText)
{
    RowVerdict v;
    if (end.how == EncoderEnd::How::Exited && end.exitCode == encoder::ExitKept) {
        v.State = RowState::Kept;
        return v;
    }
    if (stopRequested) {
        v.State = RowState::Stopped;
        return v;
    }
    if (end.how == EncoderEnd::How::Exited && end.exitCode == 0) {
        v.State = RowState::Converted;
        ReadVerification(errorText, v);
        return v;
    }
    if (end.how == EncoderEnd::How::Exited && end.exitCode == encoder::ExitShort) {
        // Its last words are the warning that says how much of how much the output holds.
        v.State = RowState::Short;
        v.Reason = LastLineTagged(errorText, "warning: ");
        if (v.Reason.empty()) v.Reason = "the output is far shorter than the source says it lasts";
        return v;
    }
    if (end.how == EncoderEnd::How::Exited && end.exitCode == encoder::ExitSuspicious) {
        // The output is there and whole as written; its last words say what it lacks.
        v.State = RowState::Suspicious;
        v.Reason = LastLineTagged(errorText, "suspicious: ");
        if (v.Reason.empty()) v.Reason = "the output does not read back as the conversion asked";
        return v;
    }
    v.State = RowState::Failed;
    v.Reason = EncoderReason(errorText);
    if (end.how != EncoderEnd::How::Exited) {
        v.Kind = FailureKind::Other;
        if (v.Reason.empty()) v.Reason = Abnormal(end);
        return v;
    }
    switch (end.exitCode) {
    case encoder::ExitBadOptions: v.Kind = FailureKind::Options; break;
    case encoder::ExitScriptError:
    case encoder::ExitInput: v.Kind = FailureKind::Input; break;
    case encoder::ExitNotMedia:
        // The encoder's words name the file and its own view; the user needs to hear that this
        // is no media file, not that a decoder is missing.
        v.Kind = FailureKind::NotMedia;
        v.Reason = kNotMediaReason;
        break;
    case encoder::ExitOutput: v.Kind = FailureKind::Output; break;
    case encoder::ExitSignal:
        v.Kind = FailureKind::Other;
        if (v.Reason.empty()) v.Reason = "the encoder was stopped from outside the program";
        break;
    default: v.Kind = FailureKind::Other; break;
    }
    if (v.Reason.empty()) v.Reason = "the encoder failed with exit status " + std::to_string(end.exitCode);
    return v;
}

std::string EncoderReason(const std::string& errorText) { return LastLineTagged(errorText, "error: "); }

void AppendBounded(std::string& tail, const std::string& piece, std::size_t limit)
{
    tail += piece;
    if (tail.size() <= limit) return;
    std::size_t cut = tail.size() - limit;
    const std::size_t lineStart = tail.find('\n', cut);
    if (lineStart != std::string::npos) cut = lineStart + 1;
    tail.erase(0, cut);
}

} // namespace engine
