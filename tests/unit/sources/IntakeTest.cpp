// Which paths the list and corvane-batch take, why the others are turned away, and the one
// message that tells it.
#include "TreeFixture.h"
#include "sources/Intake.h"
#include "sources/IntakeReport.h"
#include "support/NoRootFileAccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace Intake = sources::Intake;
using Intake::Verdict;

// IsSupportedExtension compares the text after the last dot of the last path part, in any case,
// with whole patterns. So "x.tar.mkv" passes, while "x.mp" fails though it begins "mp2" and "mp4".
// A name ending in a dot, a dot only in a folder name, and the empty path all fail.
TEST(Intake, ExtensionMustEqualAWholePatternInAnyCase)
{
    struct Case
    {
        const char* path;
        bool supported;
    };
    const Case cases[] = {
        {"/v/a.avi", true},
        {"/v/clip.MP4", true},
        {"/v/Clip.WebM", true},
        {"/v/x.tar.mkv", true}, // the last dot counts
        {"relative.flac", true},
        // Parts of longer patterns ("*.mp2", "*.mov", "*.3gp", "*.ac3", "*.h264") are no match.
        {"/v/x.mp", false},
        {"/v/x.m", false},
        {"/v/x.3g", false},
        {"/src/main.c", false},
        {"/src/notes.a", false},
        {"/src/x.h", false},
        {"/v/x.p4", false},
        {"/v/x.mp5", false},
        {"/v/x.mp4.txt", false},
        {"/v/noext", false},
        {"/v/clip.", false},
        {"/v/dir.avi/clip", false}, // the dot is in a folder name only
        {"", false},
    };
    // The path is streamed so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(Intake::IsSupportedExtension(c.path), c.supported) << c.path;
}

// Each of the 62 extensions must pass in lower and upper case. The dialog's pattern string must
// then hold the same set, each as one "*."-prefixed entry.
TEST(Intake, TakesTheOldTypesAndWhatTheEncoderReadsBesides)
{
    // The 44 types Corvane always took, then the ones the encoder's libavformat reads as well.
    const char* const wanted[] = {"3gp", "3g2",  "avi",  "dv",  "dif",  "mov",  "qt",  "swf",  "mp2", "mp3",  "ogg",
                                  "aac", "m4a",  "nut",  "ac3", "h261", "h264", "m4v", "yuv",  "mp4", "mts",  "rm",
                                  "ra",  "ram",  "rmvb", "wma", "wmv",  "asf",  "mpg", "mpeg", "mpa", "vob",  "dat",
                                  "ape", "cue",  "mkv",  "wav", "aiff", "au",   "cda", "avs",  "psp", "smk",  "nsv",
                                  "flv", "f4v",  "webm", "mka", "ts",   "m2ts", "m2t", "ogv",  "oga", "opus", "flac",
                                  "m4b", "3gpp", "mxf",  "wtv", "divx", "xvid", "amr"};
    for (const char* ext : wanted) {
        EXPECT_TRUE(Intake::IsSupportedExtension(std::string("/v/clip.") + ext)) << ext;
        std::string upper = ext;
        // The cast to unsigned char keeps std::toupper defined for every char value.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(Intake::IsSupportedExtension("/v/CLIP." + upper)) << upper;
    }
    // The dialog's pattern text is the same list, one pattern each, no duplicates.
    const std::string patterns = Intake::SupportedPatterns();
    // The loop runs while from <= size, so the piece after the last ';' is read too. For "*.a;*.b"
    // (size 7) the first piece is "*.a" and from becomes 4. find then gives npos, clamped to 7, so
    // "*.b" is read and from becomes 8, which ends the loop. A trailing ';' would yield an empty
    // piece that fails the "*." check.
    std::set<std::string> seen;
    std::size_t from = 0;
    while (from <= patterns.size()) {
        const std::size_t semi = std::min(patterns.find(';', from), patterns.size());
        const std::string pattern = patterns.substr(from, semi - from);
        // rfind from position 0 returns 0 only when the piece starts with "*.".
        ASSERT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
        // insert reports false for an extension already seen, which marks a duplicate pattern.
        EXPECT_TRUE(seen.insert(pattern.substr(2)).second) << pattern << " twice";
        from = semi + 1;
    }
    // The parsed set must equal SupportedExtensions, and its size must equal the 62 wanted
    // entries.
    EXPECT_EQ(seen, std::set<std::string>(Intake::SupportedExtensions().begin(), Intake::SupportedExtensions().end()));
    EXPECT_EQ(seen.size(), std::size(wanted));
}

// Each test gets a fresh temporary folder. At only builds a path in it, while Touch creates the
// file and returns its path.
class IntakeCheck : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string At(const char* name) const { return dir.path().toStdString() + "/" + name; }
    std::string Touch(const char* name) const { return sources_test::Touch(dir.path(), name).toStdString(); }
    QTemporaryDir dir;
};

// Check ranks the reasons. A folder is Folder whatever its name, "Movies" included. A supported
// name that is missing, a dangling link or a pipe is Unreadable. A file that would be taken comes
// out Listed when the listed flag is set.
TEST_F(IntakeCheck, SaysWhyAPathIsTurnedAway)
{
    const std::string clip = Touch("a.webm");
    Touch("notes.txt");
    sources_test::MakeFolder(dir.path(), "Movies");
    sources_test::MakeFolder(dir.path(), "x.avi");
    sources_test::MakeFolder(dir.path(), "dir.avi");
    Touch("dir.avi/clip");
    // A named pipe with a supported extension, the case Check must turn away before the encoder
    // opens it.
    ASSERT_EQ(::mkfifo(At("pipe.avi").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(clip.c_str(), At("link.mp4").c_str()), 0);
    ASSERT_EQ(::symlink(At("nowhere.mp4").c_str(), At("dangling.mp4").c_str()), 0);

    struct Case
    {
        const char* name;
        bool listed;
        Verdict verdict;
    };
    const Case cases[] = {
        {"a.webm", false, Verdict::Taken},
        {"a.webm", true, Verdict::Listed},
        {"link.mp4", false, Verdict::Taken}, // a link is the file it points to
        {"notes.txt", false, Verdict::NotSupported},
        {"Movies", false, Verdict::Folder},
        {"x.avi", false, Verdict::Folder}, // a folder, whatever its name says
        {"dir.avi/clip", false, Verdict::NotSupported},
        {"gone.avi", false, Verdict::Unreadable},
        {"gone.txt", false, Verdict::NotSupported}, // its type says no before the disk is asked
        {"dangling.mp4", false, Verdict::Unreadable},
        {"pipe.avi", false, Verdict::Unreadable}, // would stall the encoder
    };
    // The second argument says whether the path is already in the list.
    for (const Case& c : cases) EXPECT_EQ(Intake::Check(At(c.name), c.listed), c.verdict) << c.name;
    // The one-argument form is used here, and the empty path is refused as NotSupported.
    EXPECT_EQ(Intake::Check(""), Verdict::NotSupported);
}

TEST_F(IntakeCheck, AFileWithoutReadPermissionIsUnreadable)
{
    const std::string locked = Touch("locked.mp4");
    // Mode 0200 leaves the owner write but no read permission.
    ASSERT_EQ(::chmod(locked.c_str(), 0200), 0);
    testsupport::NoRootFileAccess asUser;
    // Root can read a file whatever its mode bits, so the test is skipped where NoRootFileAccess
    // can't take that away.
    if (!asUser.Effective()) GTEST_SKIP() << "runs as root and can't give up reading every file";
    EXPECT_EQ(Intake::Check(locked), Verdict::Unreadable);
}

// Taken has an empty reason; each of the four refusals must have a non-empty one.
TEST(Intake, EveryRefusalHasAnEnglishReason)
{
    EXPECT_STREQ(Intake::Reason(Verdict::Taken), "");
    for (Verdict v : {Verdict::NotSupported, Verdict::Folder, Verdict::Unreadable, Verdict::Listed})
        EXPECT_STRNE(Intake::Reason(v), "") << static_cast<int>(v);
}

// "Open with" offers Corvane for the types in the menu entry: each must stand for files the
// list takes, or the user's choice ends in "Corvane does not read this type".
TEST(Intake, TheMenuEntryOffersOnlyTypesTheListTakes)
{
    // Each offered type and the extension its files usually carry.
    const std::map<std::string, std::string> offered = {
        {"video/3gpp", "3gp"},
        {"video/3gpp2", "3g2"},
        {"video/x-msvideo", "avi"},
        {"video/avi", "avi"},
        {"video/dv", "dv"},
        {"video/quicktime", "mov"},
        {"application/x-shockwave-flash", "swf"},
        {"application/vnd.adobe.flash.movie", "swf"},
        {"audio/mpeg", "mp3"},
        {"audio/x-mpeg", "mp3"},
        {"audio/mp2", "mp2"},
        {"audio/x-mp2", "mp2"},
        {"audio/ogg", "oga"},
        {"video/ogg", "ogv"},
        {"audio/x-vorbis+ogg", "ogg"},
        {"audio/x-opus+ogg", "opus"},
        {"audio/x-flac+ogg", "oga"},
        {"video/x-theora+ogg", "ogg"},
        {"audio/aac", "aac"},
        {"audio/mp4", "m4a"},
        {"audio/x-m4a", "m4a"},
        {"audio/x-m4b", "m4b"},
        {"video/x-nut", "nut"},
        {"audio/ac3", "ac3"},
        {"video/h264", "h264"},
        {"video/x-m4v", "m4v"},
        {"video/mp4", "mp4"},
        {"video/mp2t", "ts"},
        {"application/vnd.rn-realmedia", "rm"},
        {"application/vnd.rn-realmedia-vbr", "rmvb"},
        {"audio/vnd.rn-realaudio", "ra"},
        {"audio/x-pn-realaudio", "ra"},
        {"application/ram", "ram"},
        {"audio/x-ms-wma", "wma"},
        {"video/x-ms-wmv", "wmv"},
        {"application/vnd.ms-asf", "asf"},
        {"video/x-ms-asf", "asf"},
        {"video/mpeg", "mpg"},
        {"video/x-mpeg", "mpg"},
        {"video/x-ms-vob", "vob"},
        {"audio/x-ape", "ape"},
        {"application/x-cue", "cue"},
        {"video/x-matroska", "mkv"},
        {"audio/x-matroska", "mka"},
        {"video/webm", "webm"},
        {"video/x-flv", "flv"},
        {"audio/flac", "flac"},
        {"audio/x-flac", "flac"},
        {"application/mxf", "mxf"},
        {"audio/AMR", "amr"},
        {"audio/x-wav", "wav"},
        {"audio/wav", "wav"},
        {"audio/x-aiff", "aiff"},
        {"audio/basic", "au"},
        {"video/x-nsv", "nsv"},
        {"video/vnd.radgamettools.smacker", "smk"},
    };
    // The desktop file is read from the source tree. Only the last line starting "MimeType=" is
    // kept, minus those 9 characters.
    std::ifstream in(CORVANE_SOURCE_DIR "/packaging/org.corvane.Corvane.desktop");
    std::string line, list;
    while (std::getline(in, line))
        if (line.rfind("MimeType=", 0) == 0) list = line.substr(9);
    ASSERT_FALSE(list.empty());
    std::set<std::string> types;
    // Only pieces ended by ';' are taken, so a last type with no ';' after it is not read.
    for (std::size_t from = 0, semi; (semi = list.find(';', from)) != std::string::npos; from = semi + 1)
        types.insert(list.substr(from, semi - from));
    // Every offered type must appear in the map and its extension must pass IsSupportedExtension.
    // The check at the end demands every map entry be offered, so both hold the same set.
    for (const std::string& type : types) {
        const auto it = offered.find(type);
        ASSERT_NE(it, offered.end()) << type << " is offered; which extension does it stand for?";
        EXPECT_TRUE(Intake::IsSupportedExtension("x." + it->second)) << type;
    }
    for (const auto& [type, ext] : offered) EXPECT_TRUE(types.count(type)) << type << " (." << ext << ") not offered";
}

// ---- The message ------------------------------------------------------------------------

const sources::IntakeTexts kTexts{"Not added:",         "Not a type Corvane reads:", "Folders:",
                                  "Could not be read:", "In the list already:",      "... and %s more"};

// A report of only taken paths has no refusals and an empty message. Refusals are then grouped as
// NotSupported, Folder, Unreadable, Listed, whatever order they were noted in. Paths keep their
// noted order and are indented four spaces, groups are split by a blank line, and there is no
// final newline.
TEST(IntakeReport, GroupsByReasonInAFixedOrderAndSaysNothingWhenAllWereTaken)
{
    sources::IntakeReport report;
    report.Note("/v/a.webm", Verdict::Taken);
    EXPECT_FALSE(report.HasRefusals());
    EXPECT_EQ(report.Message(kTexts), QString());

    report.Note("/v/b.avi", Verdict::Listed);
    report.Note("/v/Movies", Verdict::Folder);
    report.Note("/v/notes.txt", Verdict::NotSupported);
    report.Note("/v/gone.avi", Verdict::Unreadable);
    report.Note("/v/x.h", Verdict::NotSupported);
    report.Note("/v/c.ts", Verdict::Taken);
    EXPECT_TRUE(report.HasRefusals());
    EXPECT_EQ(report.TakenCount(), 2);
    EXPECT_EQ(report.Refused(Verdict::NotSupported), (std::vector<std::string>{"/v/notes.txt", "/v/x.h"}));
    EXPECT_EQ(report.Message(kTexts).toStdString(), "Not added:\n\n"
                                                    "Not a type Corvane reads:\n    /v/notes.txt\n    /v/x.h\n\n"
                                                    "Folders:\n    /v/Movies\n\n"
                                                    "Could not be read:\n    /v/gone.avi\n\n"
                                                    "In the list already:\n    /v/b.avi");
}

// With kNamesShown + 5 refusals, the group shows photo0 to photo19, then "... and 5 more", so
// kNamesShown is 20. The count replaces %s in the last text. Refused still returns every path.
TEST(IntakeReport, ALongListShowsItsFirstNamesAndCountsTheRest)
{
    sources::IntakeReport report;
    const int many = static_cast<int>(sources::IntakeReport::kNamesShown) + 5;
    for (int i = 0; i < many; ++i) report.Note("/v/photo" + std::to_string(i) + ".jpg", Verdict::NotSupported);
    report.Note("/v/gone.avi", Verdict::Unreadable);
    const QString message = report.Message(kTexts);
    EXPECT_TRUE(message.contains("/v/photo19.jpg\n    ... and 5 more\n\nCould not be read:\n    /v/gone.avi"))
        << message.toStdString();
    EXPECT_FALSE(message.contains("photo20.jpg"));
    EXPECT_EQ(report.Refused(Verdict::NotSupported).size(), static_cast<std::size_t>(many));
}

} // namespace
