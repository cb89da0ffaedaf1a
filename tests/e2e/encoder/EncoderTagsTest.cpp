// Where and when a phone clip was filmed reaches the output in every container that keeps it,
// also when the phone wrote it only under its own names (as an iPhone writes its location).
#include "EncoderFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace e2e {
namespace {

// The container's tags as ffprobe reads them back, names in lower case (Matroska's are upper).
std::map<std::string, std::string> TagsOf(const std::string& path)
{
    const ProcessResult r =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
    EXPECT_EQ(r.exitStatus, 0) << r.standardError;
    std::map<std::string, std::string> tags;
    std::istringstream lines(r.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("TAG:", 0) != 0 || line.find('=') == std::string::npos) continue;
        std::string key = line.substr(4, line.find('=') - 4);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        tags[key] = line.substr(line.find('=') + 1);
    }
    return tags;
}

// A QuickTime clip tagged as an iPhone tags it: the time in the header, the place and the
// local time only under Apple's names.
const std::string& PhoneClip()
{
    static const std::string path = [] {
        const std::string clip = CaseFolder("tags-source") + "/phone.mov";
        MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
                   "-metadata", "creation_time=2023-05-09T11:48:30Z", "-metadata",
                   "com.apple.quicktime.location.ISO6709=+51.5334-000.1255+026.756/", "-metadata",
                   "com.apple.quicktime.creationdate=2023-05-09T12:41:46+0100", "-movflags", "use_metadata_tags"},
                  clip);
        return clip;
    }();
    return path;
}

TEST(EncoderTags, WhereAndWhenAPhoneFilmedGoAlong)
{
    const std::string place = "+51.5334-000.1255", day = "2023-05-09", utc = "2023-05-09T11:48:30";
    const struct
    {
        const char* name;
        std::vector<std::string> options; // before the output
        const char* extension;
        std::map<std::string, std::string> expected; // tag: the start of its value
    } cases[] = {
        {"MP4", {"-f", "mp4", "-vcodec", "mpeg4", "-acodec", "aac"}, "mp4",
         {{"location", place}, {"date", day}, {"creation_time", utc}}},
        {"3GP", {"-f", "3gp", "-vcodec", "h263", "-acodec", "libopencore_amrnb", "-ar", "8000", "-ac", "1"}, "3gp",
         {{"location", place}, {"creation_time", utc}}},
        {"Matroska", {"-f", "matroska", "-vcodec", "mpeg4", "-acodec", "libvorbis"}, "mkv",
         {{"location", place}, {"date", day}, {"creation_time", utc}}},
        {"AVI", {"-f", "avi", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", {{"date", day}}},
        {"MP3, sound alone", {"-f", "mp3", "-vn", "-acodec", "libmp3lame"}, "mp3", {{"date", day}}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = CaseFolder("tags-" + std::to_string(++number)) + "/out." + c.extension;
        const ProcessResult r = RunEncoder(PhoneClip(), c.options, output);
        ASSERT_EQ(r.exitStatus, 0) << r.standardError;
        const std::map<std::string, std::string> tags = TagsOf(output);
        for (const auto& [key, start] : c.expected) {
            ASSERT_TRUE(tags.count(key)) << "no " << key << " tag";
            EXPECT_EQ(tags.at(key).substr(0, start.size()), start) << key << "=" << tags.at(key);
        }
    }
}

TEST(EncoderTags, ATagUnderTheCommonNameIsNeverReplaced)
{
    const std::string clip = CaseFolder("tags-own") + "/own.mov";
    MakeMedia({"-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25:duration=1", "-c:v", "mpeg4", "-metadata",
               "location=+40.7388-074.0002+035.880/", "-metadata", "date=2012-05-09", "-metadata",
               "com.apple.quicktime.location.ISO6709=+51.5334-000.1255+026.756/", "-metadata",
               "com.apple.quicktime.creationdate=2023-05-09T12:41:46+0100", "-movflags", "use_metadata_tags"},
              clip);
    const std::string output = CaseFolder("tags-own-out") + "/out.mkv";
    const ProcessResult r = RunEncoder(clip, {"-f", "matroska", "-vcodec", "mpeg4", "-an"}, output);
    ASSERT_EQ(r.exitStatus, 0) << r.standardError;
    std::map<std::string, std::string> tags = TagsOf(output);
    EXPECT_EQ(tags["location"].substr(0, 17), "+40.7388-074.0002"); // the source's muxer may reword the height
    EXPECT_EQ(tags["date"], "2012-05-09");
}

} // namespace
} // namespace e2e
