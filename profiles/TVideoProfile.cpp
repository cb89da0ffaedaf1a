/*
 * Reads a profile file's first line and deciphers it when it holds no field separator. The fields
 * are assigned to the members in order: four texts, four video settings of the form
 * default|values|flag, the video flag, four audio settings and the audio flag. The optional frame
 * fit in field 14 and quality setting in field 15 come last. Every lookup goes through At, so a
 * line or setting with too few pieces raises ProfileError naming the missing index. Fields()
 * returns the members as name/value pairs in the same order, which the show command prints.
 */
#include "TVideoProfile.h"

#include "ProfileError.h"
#include "TextSplit.h"

#include "engine/QualitySteps.h"
#include "platform/RegularFile.h"

namespace profiles {
namespace {

// Only "0" turns a flag off; every other text, the empty one included, leaves it on.
bool FlagOf(const std::string& text) { return text != "0"; }

// For a line of 10 fields, loading stops at At(pieces, 10) with "List index out of bounds (10)",
// after the settings up to field 9 were assigned.
const std::string& At(const std::vector<std::string>& list, std::size_t index)
{
    if (index >= list.size()) throw ProfileError("List index out of bounds (" + std::to_string(index) + ")");
    return list[index];
}

// A step no encoder command knows would convert at some value nobody chose: refused by name.
void CheckQualitySteps(const std::string& defaultText, const std::string& choices)
{
    // The default is checked along with the choices, and empty pieces pass, so an empty default in
    // field 15 is allowed.
    std::vector<std::string> words = SplitFields(choices, ";");
    words.push_back(defaultText);
    for (const std::string& word : words) {
        if (word.empty() || engine::IsQualityChoice(word)) continue;
        throw ProfileError("Invalid quality step \"" + word
                           + "\" in field 15: the steps are high, normal, small and bitrate");
    }
}

} // namespace

std::string ReadFirstLine(const std::string& path)
{
    // Only the first line counts, so a longer file is read up to the bound and its first
    // line taken from there.
    const platform::RegularFileRead read = platform::ReadRegularFile(path, kMaxProfileLineBytes, true);
    if (!read.ok() && read.status != platform::RegularFileRead::Status::TooLarge)
        throw ProfileError("Cannot read the profile file \"" + path + "\": " + read.reason);
    const std::size_t lineBreak = read.data.find_first_of("\r\n");
    // A file read in full with no line break is one whole line. A file cut off at the bound with
    // no break has a first line longer than the bound.
    if (lineBreak == std::string::npos && !read.ok())
        throw ProfileError("Cannot read the profile file \"" + path + "\": its first line is longer than "
                           + platform::SizeText(kMaxProfileLineBytes));
    // The line ends at the first CR or LF, so CRLF endings leave no trailing "\r". With no break,
    // substr(0, npos) takes everything.
    return read.data.substr(0, lineBreak);
}

std::vector<std::string> TVideoProfile::SplitFields(const std::string& text, const std::string& separator)
{
    return profiles::SplitFields(text, separator);
}

// When key_ is unset, the settings file is read on each call.
DesKey TVideoProfile::Key() const { return key_ ? *key_ : ReadProfileKey(ProfileKeySettingsFile()); }

void TVideoProfile::AssignSetting(const std::vector<std::string>& pieces, std::size_t index, Setting s)
{
    // The setting field "1500|1000;1500|1" gives the default "1500", the values "1000;1500" and
    // the flag on. Fewer than three pieces throws, and pieces after the third are ignored.
    const std::vector<std::string> sub = profiles::SplitFields(At(pieces, index), "|");
    *s.defaultText = At(sub, 0);
    *s.values = At(sub, 1);
    *s.enabled = FlagOf(At(sub, 2));
}

void TVideoProfile::LoadFromFile(const std::string& path)
{
    std::string line = ReadFirstLine(path);
    // The key is read only for an enciphered line.
    if (line.find(kFieldSeparator) == std::string::npos) line = DecipherProfileText(line, Key());

    // Fields are assigned one by one, so a failure keeps what was assigned before it.
    const std::vector<std::string> pieces = profiles::SplitFields(line, kFieldSeparator);
    ProfileName_ = At(pieces, 0);
    Remark_ = At(pieces, 1);
    Extension_ = At(pieces, 2);
    ContainerFormat_ = At(pieces, 3);
    AssignSetting(pieces, 4, {&VideoCodecDefault_, &VideoCodecValues_, &VideoCodecEnabled_});
    AssignSetting(pieces, 5, {&VideoBitrateDefault_, &VideoBitrateValues_, &VideoBitrateEnabled_});
    AssignSetting(pieces, 6, {&FrameRateDefault_, &FrameRateValues_, &FrameRateEnabled_});
    AssignSetting(pieces, 7, {&VideoSizeDefault_, &VideoSizeValues_, &VideoSizeEnabled_});
    VideoEnabled_ = FlagOf(At(pieces, 8));
    AssignSetting(pieces, 9, {&AudioCodecDefault_, &AudioCodecValues_, &AudioCodecEnabled_});
    AssignSetting(pieces, 10, {&AudioBitrateDefault_, &AudioBitrateValues_, &AudioBitrateEnabled_});
    AssignSetting(pieces, 11, {&SampleRateDefault_, &SampleRateValues_, &SampleRateEnabled_});
    AssignSetting(pieces, 12, {&ChannelsDefault_, &ChannelsValues_, &ChannelsEnabled_});
    AudioEnabled_ = FlagOf(At(pieces, 13));
    // Profiles written before the field existed end at field 13 and keep their exact frame.
    FrameFit_ = pieces.size() > 14 && pieces[14] == kFrameWithin ? kFrameWithin : kFrameExact;
    // And those written before the quality steps existed end before field 15: bitrate only.
    HasQuality_ = pieces.size() > 15;
    // These are reset on every load so that a profile without field 15 does not keep the previous
    // profile's steps.
    QualityDefault_.clear();
    QualityValues_.clear();
    QualityEnabled_ = false;
    if (HasQuality_) {
        AssignSetting(pieces, 15, {&QualityDefault_, &QualityValues_, &QualityEnabled_});
        // The check runs after assignment, so a refused step leaves the quality members set from
        // this file.
        CheckQualitySteps(QualityDefault_, QualityValues_);
    }
}

std::vector<std::pair<std::string, std::string>> TVideoProfile::Fields() const
{
    // Flags print as "1" or "0". FlagOf reads "0" as off and "1" as on, so the printed text maps
    // back to the same flags.
    auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    return {
        {"ProfileName", ProfileName_},
        {"Remark", Remark_},
        {"Extension", Extension_},
        {"ContainerFormat", ContainerFormat_},
        {"VideoCodecDefault", VideoCodecDefault_},
        {"VideoCodecValues", VideoCodecValues_},
        {"VideoCodecEnabled", flag(VideoCodecEnabled_)},
        {"VideoBitrateDefault", VideoBitrateDefault_},
        {"VideoBitrateValues", VideoBitrateValues_},
        {"VideoBitrateEnabled", flag(VideoBitrateEnabled_)},
        {"FrameRateDefault", FrameRateDefault_},
        {"FrameRateValues", FrameRateValues_},
        {"FrameRateEnabled", flag(FrameRateEnabled_)},
        {"VideoSizeDefault", VideoSizeDefault_},
        {"VideoSizeValues", VideoSizeValues_},
        {"VideoSizeEnabled", flag(VideoSizeEnabled_)},
        {"VideoEnabled", flag(VideoEnabled_)},
        {"AudioCodecDefault", AudioCodecDefault_},
        {"AudioCodecValues", AudioCodecValues_},
        {"AudioCodecEnabled", flag(AudioCodecEnabled_)},
        {"AudioBitrateDefault", AudioBitrateDefault_},
        {"AudioBitrateValues", AudioBitrateValues_},
        {"AudioBitrateEnabled", flag(AudioBitrateEnabled_)},
        {"SampleRateDefault", SampleRateDefault_},
        {"SampleRateValues", SampleRateValues_},
        {"SampleRateEnabled", flag(SampleRateEnabled_)},
        {"ChannelsDefault", ChannelsDefault_},
        {"ChannelsValues", ChannelsValues_},
        {"ChannelsEnabled", flag(ChannelsEnabled_)},
        {"AudioEnabled", flag(AudioEnabled_)},
        {"FrameFit", FrameFit_},
        {"QualityDefault", QualityDefault_},
        {"QualityValues", QualityValues_},
        {"QualityEnabled", flag(QualityEnabled_)},
    };
}

} // namespace profiles
