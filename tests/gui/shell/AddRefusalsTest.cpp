// What the window says about files it did not add, in the language it was started in: one
// message for a whole drop or for the whole command line.
#include "ShellFixture.h"

#include "app/TfrmMain.h"

#include "platform/Desktop.h"
#include "sources/SourceList.h"

#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test gets media/ under programDir with a.webm, b.ts and notes.txt, each holding "x", and an
// empty Movies folder. Media builds the same absolute paths the list stores, so Rows can be
// compared with them.
class AddRefusalsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, before anything is written below programDir.
        ShellFixture::SetUp();
        fs::create_directories(programDir + "media/Movies");
        for (const char* name : {"a.webm", "b.ts", "notes.txt"}) WriteFile(std::string("media/") + name, "x");
    }
    QString Media(const char* name) const { return QString::fromStdString(programDir + "media/") + name; }
    // The list's paths in row order, for comparing with what the test expects to be taken.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < frmMain->Sources->RowCount(); ++i) rows << frmMain->Sources->PathAt(i);
        return rows;
    }
};

// The heading must match exactly; type and folder only need to begin their blocks, because each
// block goes on to list paths.
struct LanguageCase
{
    const char* file;
    const char* heading;
    const char* type;   // the start of the line over notes.txt
    const char* folder; // the start of the line over the folder
};

TEST_F(AddRefusalsTest, ADropIsToldOnceInTheInterfaceLanguage)
{
    const LanguageCase cases[] = {
        {"language/en.ini", "These files were not added to the list:", "Corvane does not read files of these types.",
         "These are folders."},
        {"language/gb.ini", "以下文件没有添加到列表中：", "Corvane 无法读取这些类型的文件。", "这些是文件夹。"},
    };
    Start();
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.file);
        // The list and the recorded questions are cleared on each pass, so the second language
        // sees only its own message.
        frmMain->Sources->Clear();
        platform::AskedQuestions().clear();
        frmMain->LoadLanguage(programDir + c.file);
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(Media("a.webm")), QUrl::fromLocalFile(Media("b.ts")),
                      QUrl::fromLocalFile(Media("notes.txt")), QUrl::fromLocalFile(Media("Movies"))});
        // One queued Ok answers the single box that the drop should raise.
        platform::QueueAnswer(QMessageBox::Ok);
        frmMain->Sources->AddDropped(&drop);
        // Only the two media files are taken, in drop order; the text file and the folder are
        // refused.
        EXPECT_EQ(Rows(), QStringList({Media("a.webm"), Media("b.ts")}));
        ASSERT_EQ(platform::AskedQuestions().size(), 1);
        // The message is split on blank lines into heading, type block and folder block, and each
        // block ends with its refused path on its own line, indented by four spaces.
        const QStringList blocks = platform::AskedQuestions()[0].split("\n\n");
        ASSERT_EQ(blocks.size(), 3) << platform::AskedQuestions()[0].toStdString();
        EXPECT_EQ(blocks[0], QString::fromUtf8(c.heading));
        EXPECT_TRUE(blocks[1].startsWith(QString::fromUtf8(c.type))) << blocks[1].toStdString();
        EXPECT_TRUE(blocks[1].endsWith("\n    " + Media("notes.txt"))) << blocks[1].toStdString();
        EXPECT_TRUE(blocks[2].startsWith(QString::fromUtf8(c.folder))) << blocks[2].toStdString();
        EXPECT_TRUE(blocks[2].endsWith("\n    " + Media("Movies"))) << blocks[2].toStdString();
    }
}

// "Open with" on several files, or `corvane FILE... FOLDER...`: one message for all of them.
TEST_F(AddRefusalsTest, TheCommandLineIsToldOnce)
{
    Start();
    frmMain->LoadLanguage(programDir + "language/en.ini");
    platform::QueueAnswer(QMessageBox::Ok);
    // The folder brings in its files, so b.ts arrives twice: first from media, then by name as a
    // duplicate. gone.mkv does not exist, and notes.txt is refused by type, so all three end up in
    // one message.
    frmMain->AddStartupArguments({programDir + "media", programDir + "media/gone.mkv", programDir + "media/b.ts"});
    EXPECT_EQ(Rows(), QStringList({Media("a.webm"), Media("b.ts")}));
    ASSERT_EQ(platform::AskedQuestions().size(), 1);
    const QString asked = platform::AskedQuestions()[0];
    for (const char* name : {"notes.txt", "gone.mkv", "b.ts"})
        EXPECT_TRUE(asked.contains("\n    " + Media(name))) << name << " in " << asked.toStdString();
    // The unreadable and duplicate groups are checked by their wording only, not by where they
    // stand in the message.
    EXPECT_TRUE(asked.contains("These could not be read")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("These are in the list already.")) << asked.toStdString();
}

} // namespace
