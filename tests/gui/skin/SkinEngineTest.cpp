// The engine: a skin becomes the whole application's look, also for windows made later; a
// missing file changes nothing; a broken one clears the skin and throws a useful error.
#include "SkinTestSupport.h"

#include "app/skin/SkinFileError.h"

#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>

using skin::SkinFileError;

namespace {
// Polishing first makes the widget take up the application's palette and style sheet; reading the
// palette before that could give a colour the skin has not reached yet.
QColor WindowColourOf(QWidget& w)
{
    w.ensurePolished();
    return w.palette().color(QPalette::Window);
}
} // namespace

class SkinEngine : public skintest::ProgramFolder
{
};

TEST_F(SkinEngine, SkinReachesWindowsCreatedLater)
{
    engine.SetSkinFile(SkinPath("SportsBlack.ssk"));
    EXPECT_EQ(engine.SkinFile(), SkinPath("SportsBlack.ssk"));
    EXPECT_EQ(engine.property("SkinFile").toString(), SkinPath("SportsBlack.ssk"));
    // The skin's window colour is set on the application palette, which is why the dialogs made
    // below get it without being told.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#141414"));

    QDialog dialog;
    EXPECT_EQ(WindowColourOf(dialog), QColor("#141414"));
    QMessageBox box;
    EXPECT_EQ(WindowColourOf(box), QColor("#141414"));

    // Through the property, as a form designer or a script would set it.
    engine.setProperty("SkinFile", SkinPath("Warm.ssk"));
    QDialog later;
    EXPECT_EQ(WindowColourOf(later), QColor("#efe2d0"));
    // The Warm colour is in the application sheet and the SportsBlack one is gone, so a new skin
    // replaces the old sheet rather than adding to it.
    EXPECT_TRUE(qApp->styleSheet().contains("#efe2d0"));
    EXPECT_FALSE(qApp->styleSheet().contains("#141414"));
}

TEST_F(SkinEngine, MissingFileLeavesTheSkinInForceSilently)
{
    engine.SetSkinFile(SkinPath("Silver.ssk"));
    const QString sheet = qApp->styleSheet();
    QSignalSpy changed(&engine, &skin::TsuiSkinEngine::SkinFileChanged);
    // A missing file must not throw, change the path or the sheet, or emit SkinFileChanged.
    EXPECT_NO_THROW(engine.SetSkinFile(SkinPath("Gone.ssk")));
    EXPECT_EQ(engine.SkinFile(), SkinPath("Silver.ssk"));
    EXPECT_EQ(qApp->styleSheet(), sheet);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SkinEngine, BrokenFileClearsTheSkinAndNamesFileAndFault)
{
    // Taken before any skin is applied, so the checks below show that a broken file brings back
    // this unskinned look.
    const QPalette plain = QApplication::palette();
    const QString plainStyle = qApp->style()->name();
    engine.SetSkinFile(SkinPath("Silver.ssk"));
    ASSERT_FALSE(qApp->styleSheet().isEmpty());

    const struct
    {
        const char* what;
        QByteArray text;
        const char* fault;
    } cases[] = {
        {"bad colour", "name = Warm\nwindow = sand\n", "line 2: \"sand\" of \"window\" is not a colour"},
        {"empty file", "", "required keys are missing"},
        {"not a skin", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), "is not"},
    };
    for (const auto& c : cases) {
        // Silver is applied again before each case; otherwise the later cases would start already
        // cleared and prove nothing about clearing.
        engine.SetSkinFile(SkinPath("Silver.ssk"));
        WriteSkin("Warm.ssk", c.text);
        try {
            engine.SetSkinFile(SkinPath("Warm.ssk"));
            // Reached only when SetSkinFile returns instead of throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SkinFileError& e) {
            const std::string message = e.what();
            // The message has to name both the full path and the fault text, so the user can tell
            // which file to fix and why.
            EXPECT_NE(message.find(SkinPath("Warm.ssk").toStdString()), std::string::npos) << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_EQ(engine.SkinFile(), QString()) << c.what;
        EXPECT_EQ(qApp->styleSheet(), QString()) << c.what;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), plain.color(QPalette::Window));
        EXPECT_EQ(qApp->style()->name(), plainStyle);
    }
}

TEST_F(SkinEngine, EmptyPathClearsAndTellsListeners)
{
    engine.SetSkinFile(SkinPath("MP10.ssk"));
    QSignalSpy changed(&engine, &skin::TsuiSkinEngine::SkinFileChanged);
    engine.SetSkinFile(QString());
    EXPECT_EQ(engine.SkinFile(), QString());
    EXPECT_EQ(qApp->styleSheet(), QString());
    // ASSERT rather than EXPECT, because the at(0) calls below need one recorded emission.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QString());
}
