#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "sources/OutputFolder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using sources::LoadOutputFolder;
using sources::LoadOutputFolderInto;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "unit_sources_output";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at static destruction time Qt's own globals may be gone already.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(OutputFolder, MissingKeyGivesTheHomeFolder)
{
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString() + "/config.ini";
    EXPECT_EQ(LoadOutputFolder(config).toStdString(), platform::HomeDir());
    platform::WriteIniString(config, "setting", "other", "1");
    EXPECT_EQ(LoadOutputFolder(config).toStdString(), platform::HomeDir());
}

TEST(OutputFolder, FieldWritesBackOnlyWhatChanged)
{
    App();
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString() + "/config.ini";
    platform::WriteIniString(config, "setting", "outputFolder", "/srv/out");

    // The saved value equals the field's text: nothing is written.
    QFile::remove(QString::fromStdString(config));
    QLineEdit same(QString::fromStdString(platform::HomeDir()));
    LoadOutputFolderInto(&same, config);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(config)));

    // A different value lands in the field and is written back; later changes follow.
    platform::WriteIniString(config, "setting", "outputFolder", "/srv/out");
    QLineEdit field(QStringLiteral("C:\\"));
    LoadOutputFolderInto(&field, config);
    EXPECT_EQ(field.text(), QStringLiteral("/srv/out"));
    field.setText(QStringLiteral("/srv/other/"));
    EXPECT_EQ(platform::ReadIniString(config, "setting", "outputFolder", ""), "/srv/other/");
}

// A folder whose name is not text in the locale (GBK bytes on a UTF-8 desktop) shows with
// replacement characters; what is written back still names that folder, byte for byte.
TEST(OutputFolder, AFolderNameTheLocaleCantShowIsWrittenBackAsItsOwnBytes)
{
    App();
    QTemporaryDir dir;
    const std::string config = dir.path().toStdString() + "/config.ini";
    const std::string gbk = dir.path().toStdString() + "/\xb6\xcc\xc6\xac"; // "短片" in GBK
    ASSERT_EQ(::mkdir(gbk.c_str(), 0755), 0);
    platform::WriteIniString(config, "setting", "outputFolder", gbk);
    QLineEdit field;
    LoadOutputFolderInto(&field, config);
    field.setText(field.text() + "/"); // the user touches the field: it is written back
    EXPECT_EQ(platform::ReadIniString(config, "setting", "outputFolder", ""), gbk + "/");
}

TEST(OutputFolder, FailedWriteIsReportedAndTheFieldKeepsItsText)
{
    App();
    QTemporaryDir dir;
    // A settings "folder" that is a file: the write must fail whoever runs the test.
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string config = dir.path().toStdString() + "/blocker/config.ini";
    QStringList errors;
    platform::SetErrorHook([&](const QString& m) { errors << m; });
    QLineEdit field(QStringLiteral("C:\\"));
    LoadOutputFolderInto(&field, config);
    platform::SetErrorHook({});
    EXPECT_EQ(field.text().toStdString(), platform::HomeDir());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Unable to write to"))) << errors[0].toStdString();
}

} // namespace
