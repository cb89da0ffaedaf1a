// The list's look at each file, with the real encoder on real files: lengths, sizes and
// pictures come back to their rows without the window waiting, pictures are kept in the cache
// and made anew for a changed file, and no encoder outlives the looker.
#include "app/SourceLooker.h"
#include "sources/SourceRows.h"

#include "../../e2e/encoder/EncoderFixtures.h"
#include "support/Processes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "looker";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

sources::SourceRow Row(const std::string& path)
{
    sources::SourceRow row;
    static quint64 next = 1;
    row.PathBytes = QByteArray::fromStdString(path);
    row.Path = QString::fromStdString(path);
    row.Start = "00:00:00";
    row.Id = next++;
    return row;
}

bool WaitUntilLooked(const SourceLooker& looker) { return QTest::qWaitFor([&] { return looker.Pending() == 0; }, 60000); }

int Encoders()
{
    int n = 0;
    for (const auto& p : test_support::Processes())
        if (p.ppid == ::getpid() && p.name.rfind("roza9d", 0) == 0) ++n;
    return n;
}

class SourceLookerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(cache.isValid());
    }
    QTemporaryDir cache;
    sources::SourceRows rows;
};

TEST_F(SourceLookerTest, LengthSizeAndPictureReachTheirRows)
{
    const std::string video = e2e::Fixture("mp4"), turned = e2e::Fixture("rot90"), song = e2e::Fixture("mp3");
    const std::string junk = e2e::CaseFolder("looker-junk") + "/not-media.avi";
    // A name with a leading dash, blanks, quotes, a line feed and a byte that is not UTF-8.
    const std::string hostile = e2e::CaseFolder("looker-hostile") + "/" + e2e::HostileName(".mp4");
    ASSERT_TRUE(std::filesystem::copy_file(video, hostile));
    std::ofstream(junk) << "this is not a video";
    for (const std::string& path : {video, turned, song, junk, hostile}) rows.Append(Row(path));
    SourceLooker looker(&rows, CORVANE_BIN_DIR, cache.path());
    ASSERT_TRUE(WaitUntilLooked(looker));
    QApplication::processEvents();

    struct Case
    {
        const char* name;
        int row;
        const char* length;
        bool picture;
        bool portrait;
    };
    const Case cases[] = {
        {"video", 0, "00:00:03", true, false},
        {"turned phone clip", 1, "00:00:02", true, true},
        {"song", 2, "00:00:03", false, false},
        {"not media", 3, "", false, false},
        {"hostile name", 4, "00:00:03", true, false},
    };
    for (const Case& c : cases) {
        const sources::SourceRow& r = rows.At(c.row);
        EXPECT_EQ(rows.index(c.row, sources::SourceRows::LengthColumn).data().toString(), c.length) << c.name;
        EXPECT_EQ(r.SizeBytes, static_cast<qint64>(std::filesystem::file_size(r.PathBytes.toStdString()))) << c.name;
        EXPECT_FALSE(rows.index(c.row, sources::SourceRows::SizeColumn).data().toString().isEmpty()) << c.name;
        const QImage picture = r.Picture.value<QImage>();
        // Every row has a picture of the box's size, so the paths line up; a made picture is
        // opaque where it lies, the rest (and the place holder) see-through.
        ASSERT_EQ(picture.size(), QSize(SourceLooker::kPictureWidth, SourceLooker::kPictureHeight)) << c.name;
        const auto opaque = [&](int x, int y) { return qAlpha(picture.pixel(x, y)) == 255; };
        EXPECT_EQ(opaque(picture.width() / 2, picture.height() / 2), c.picture) << c.name;
        // Upright and its shape kept: a portrait picture is less wide than high.
        int wide = 0, high = 0;
        for (int x = 0; x < picture.width(); ++x) wide += opaque(x, picture.height() / 2);
        for (int y = 0; y < picture.height(); ++y) high += opaque(picture.width() / 2, y);
        if (c.picture) EXPECT_EQ(wide < high, c.portrait) << c.name << " " << wide << "x" << high;
    }
    EXPECT_EQ(QDir(cache.path()).entryList({"*.jpg"}, QDir::Files).size(), 3);
    EXPECT_TRUE(QDir(cache.path()).entryList({"*.making"}, QDir::Files).isEmpty());
}

TEST_F(SourceLookerTest, PicturesComeFromTheCacheUntilTheFileChanges)
{
    const std::string folder = e2e::CaseFolder("looker-cache");
    const std::string video = folder + "/clip.mp4";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(e2e::Fixture("mp4")), QString::fromStdString(video)));
    rows.Append(Row(video));
    {
        SourceLooker looker(&rows, CORVANE_BIN_DIR, cache.path());
        ASSERT_TRUE(WaitUntilLooked(looker));
    }
    const QString cached = SourceLooker::CacheFileOf(cache.path(), QByteArray::fromStdString(video));
    ASSERT_TRUE(QFile::exists(cached));
    // Made again from the cache: a picture written there is what the row gets.
    QImage marked(8, 6, QImage::Format_RGB32);
    marked.fill(Qt::red);
    ASSERT_TRUE(marked.save(cached, "JPG"));
    sources::SourceRows again;
    again.Append(Row(video));
    {
        SourceLooker looker(&again, CORVANE_BIN_DIR, cache.path());
        ASSERT_TRUE(WaitUntilLooked(looker));
        QApplication::processEvents();
    }
    const QImage fromCache = again.At(0).Picture.value<QImage>();
    const QPoint middle(fromCache.width() / 2, fromCache.height() / 2);
    EXPECT_GT(qRed(fromCache.pixel(middle)), 200);
    EXPECT_LT(qGreen(fromCache.pixel(middle)), 60);

    // A changed file is another entry.
    ASSERT_EQ(::truncate(video.c_str(), QFileInfo(QString::fromStdString(video)).size() - 1), 0);
    EXPECT_NE(SourceLooker::CacheFileOf(cache.path(), QByteArray::fromStdString(video)), cached);
}

// Many files, and the looker gone after the first: it waits for the encoder under way, and
// none is left behind.
TEST_F(SourceLookerTest, NoEncoderOutlivesTheLooker)
{
    const std::string video = e2e::Fixture("mp4");
    const std::string folder = e2e::CaseFolder("looker-many");
    for (int i = 0; i < 20; ++i) {
        const std::string copy = folder + "/clip" + std::to_string(i) + ".mp4";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(video), QString::fromStdString(copy)));
        rows.Append(Row(copy));
    }
    auto looker = std::make_unique<SourceLooker>(&rows, CORVANE_BIN_DIR, cache.path());
    QTest::qWait(150);
    QElapsedTimer timer;
    timer.start();
    looker.reset();
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_EQ(Encoders(), 0);
    // What came back before the end went to its rows; nothing arrives later.
    QApplication::processEvents();
    int looked = 0;
    for (int i = 0; i < rows.Count(); ++i) looked += rows.At(i).SizeBytes >= 0;
    EXPECT_LT(looked, 20);
}

} // namespace
