#include "TFFMpeg.h"

#include "platform/ShellWords.h"

#include <array>

namespace engine {
namespace {

// One option of the command line. A text option emits `before` + value + `after` when its
// value is non-empty (a value of blanks counts); a flag emits `before` when it is true.
struct Option
{
    std::string TFFMpeg::*text;
    bool TFFMpeg::*flag;
    const char* before;
    const char* after;
};

constexpr Option Text(std::string TFFMpeg::*text, const char* before, const char* after = " ")
{
    return {text, nullptr, before, after};
}
constexpr Option Flag(bool TFFMpeg::*flag, const char* text) { return {nullptr, flag, text, ""}; }

// Options that come before the video block.
const std::array kHead = {
    Text(&TFFMpeg::InputFile, " -i "), Flag(&TFFMpeg::Overwrite, " -y "),  Text(&TFFMpeg::OutputFormat, " -f "),
    Text(&TFFMpeg::Duration, " -t "),  Text(&TFFMpeg::StartTime, " -ss "),
};

// The video block: emitted only while DisableVideo is false. The metadata options sit in it
// too, so an audio-only command carries none of them.
const std::array kVideoBlock = {
    Text(&TFFMpeg::Title, " -title "),
    Text(&TFFMpeg::Author, " -author "),
    Text(&TFFMpeg::CopyrightNotice, " -copyright "),
    Text(&TFFMpeg::Comment, " -comment "),
    Text(&TFFMpeg::Target, " -target "),
    Flag(&TFFMpeg::HighQuality, " -hq "),
    Text(&TFFMpeg::InputTimeOffset, " -itsoffset "),
    Text(&TFFMpeg::VideoBitrate, " -b "),
    Text(&TFFMpeg::FrameRate, " -r "),
    Text(&TFFMpeg::FrameSize, " -s "),
    Text(&TFFMpeg::Aspect, " -aspect "),
    Text(&TFFMpeg::CropTop, " -croptop "),
    Text(&TFFMpeg::CropBottom, " -cropbottom "),
    Text(&TFFMpeg::PadTop, " -padtop "),
    Text(&TFFMpeg::PadBottom, " -padbottom "),
    Text(&TFFMpeg::PadLeft, " -padleft "),
    Text(&TFFMpeg::PadRight, " -padright "),
    Text(&TFFMpeg::PadColor, " -padcolor "),
    Text(&TFFMpeg::BitrateTolerance, " -bt "),
    Text(&TFFMpeg::MaxRate, " -maxrate "),
    Text(&TFFMpeg::MinRate, " -minrate "),
    Text(&TFFMpeg::BufferSize, " -bufsize "),
    Text(&TFFMpeg::VideoCodec, " -vcodec "),
    Text(&TFFMpeg::Crf, " -crf "),
    Flag(&TFFMpeg::SameQuality, " -sameq "),
    Text(&TFFMpeg::Pass, " -pass "),
    Text(&TFFMpeg::PassLogFile, " -passlogfile "),
    Text(&TFFMpeg::GopSize, " -g "),
    Flag(&TFFMpeg::IntraOnly, " -intra "),
    Text(&TFFMpeg::QScale, " -qscale "),
    Text(&TFFMpeg::QMin, " -qmin "),
    Text(&TFFMpeg::QMax, " -qmax "),
    Text(&TFFMpeg::QDiff, " -qdiff "),
    Text(&TFFMpeg::QBlur, " -qblur "),
    Text(&TFFMpeg::QComp, " -qcomp "),
    Text(&TFFMpeg::RcInitComplexity, " -rc_init_cplx "),
    Text(&TFFMpeg::BQFactor, " -b_qfactor "),
    Text(&TFFMpeg::IQFactor, " -i_qfactor "),
    Text(&TFFMpeg::BQOffset, " -b_qoffset "),
    Text(&TFFMpeg::IQOffset, " -i_qoffset "),
    Text(&TFFMpeg::RcEquation, " -rc_eq "),
    Text(&TFFMpeg::MotionEstimation, " -me "),
    Text(&TFFMpeg::DctAlgorithm, " -dct_algo "),
    Text(&TFFMpeg::IdctAlgorithm, " -idct_algo "),
    Text(&TFFMpeg::ErrorResilience, " -er "),
    Text(&TFFMpeg::ErrorConcealment, " -ec "),
    Text(&TFFMpeg::BFrames, " -bf "),
    Text(&TFFMpeg::Mdb, " -mdb "),
    Flag(&TFFMpeg::FourMotionVectors, " -4mv "),
    Flag(&TFFMpeg::DataPartitioning, " -part "),
    Text(&TFFMpeg::BugWorkaround, " -bug "),
    Text(&TFFMpeg::Strictness, " -strict "),
    Flag(&TFFMpeg::AdvancedIntraCoding, " -aic "),
    Flag(&TFFMpeg::UnlimitedMotionVectors, " -umv "),
    Flag(&TFFMpeg::Deinterlace, " -deinterlace "),
    Flag(&TFFMpeg::Interlace, " -interlace "),
    Flag(&TFFMpeg::Psnr, " -psnr "),
    Flag(&TFFMpeg::VideoStats, " -vstats "),
    Text(&TFFMpeg::VideoHook, " -vhook "),
    Text(&TFFMpeg::VideoTag, " -vtag "),
    Flag(&TFFMpeg::TurnLeft, " -turnleft "),
};

// Options after the video block, always considered. The output file comes last with no
// trailing blank, so it is the last word of the line.
const std::array kTail = {
    Text(&TFFMpeg::AudioBitrate, " -ab "),     Text(&TFFMpeg::SampleRate, " -ar "),
    Text(&TFFMpeg::Channels, " -ac "),         Flag(&TFFMpeg::DisableAudio, " -an "),
    Text(&TFFMpeg::AudioCodec, " -acodec "),   Text(&TFFMpeg::VideoDevice, " -vd "),
    Text(&TFFMpeg::VideoChannel, " -vc "),     Text(&TFFMpeg::TvStandard, " -tvstd "),
    Flag(&TFFMpeg::DV1394, " -dv1394 "),       Text(&TFFMpeg::AudioDevice, " -av "),
    Text(&TFFMpeg::StreamMap, " -map "),       Flag(&TFFMpeg::Debug, " -debug "),
    Flag(&TFFMpeg::Benchmark, " -benchmark "), Flag(&TFFMpeg::HexDump, " -hex "),
    Flag(&TFFMpeg::BitExact, " -bitexact "),   Text(&TFFMpeg::PacketSize, " -ps "),
    Flag(&TFFMpeg::ReadAtNativeRate, " -re "), Flag(&TFFMpeg::Loop, " -loop "),
    Text(&TFFMpeg::OutputFile, " ", ""),
};

// The option's own word: its text without the blanks around it.
std::string OptionWord(const char* before)
{
    std::string word = before;
    while (!word.empty() && word.front() == ' ') word.erase(word.begin());
    while (!word.empty() && word.back() == ' ') word.pop_back();
    return word;
}

// Both forms from one walk over the options, so the line shown can never say other than the
// arguments the encoder gets: `line` (when given) in the spacing the option table has always
// had, each value as sh reads it back; `words` (when given) the exact arguments.
template <std::size_t N>
void Emit(const TFFMpeg& model, const std::array<Option, N>& options, std::string* line,
          std::vector<std::string>* words)
{
    for (const Option& o : options) {
        if (o.text) {
            const std::string& value = model.*o.text;
            if (value.empty()) continue;
            if (line) {
                *line += o.before;
                *line += platform::ShellQuoted(value);
                *line += o.after;
            }
            if (words) {
                const std::string option = OptionWord(o.before);
                if (!option.empty()) words->push_back(option);
                words->push_back(value); // exact bytes: "%", blanks and quotes included
            }
        } else if (model.*o.flag) {
            if (line) *line += o.before;
            if (words) words->push_back(OptionWord(o.before));
        }
    }
}

void EmitAll(const TFFMpeg& model, std::string* line, std::vector<std::string>* words)
{
    Emit(model, kHead, line, words);
    if (model.DisableVideo) {
        if (line) *line += " -vn ";
        if (words) words->push_back("-vn");
    } else {
        Emit(model, kVideoBlock, line, words);
    }
    Emit(model, kTail, line, words);
}

} // namespace

std::string TFFMpeg::BuildCommandLine() const
{
    std::string line = ExecutableName();
    EmitAll(*this, &line, nullptr);
    return line;
}

std::vector<std::string> TFFMpeg::BuildArguments() const
{
    std::vector<std::string> words;
    EmitAll(*this, nullptr, &words);
    return words;
}

} // namespace engine
