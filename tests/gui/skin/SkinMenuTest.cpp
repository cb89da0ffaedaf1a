// The skin menu as the main window uses it: the number is stored at the click, the skin
// changes once the click has returned to the event loop, and a start applies the stored skin.
#include "SkinTestSupport.h"

#include "app/skin/SkinOperations.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QMainWindow>

#include <memory>

using namespace skin;

class SkinMenu : public skintest::ProgramFolder
{
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        platform::SetErrorHook([this](const QString& m) { errors << m; });
    }

    // What the main window's first show does.
    void Start() { ApplySkin(engine, programDir, ReadSkinNumber(configFile)); }

    // A menu entry wired the way the main window wires N_Skin1..N_Skin18: the handler is one
    // call, and the queued apply is what WMApplySkin does.
    QAction* AddEntry(int n)
    {
        auto* action = new QAction(&window);
        QObject::connect(action, &QAction::triggered, &window, [this, n] {
            RequestSkin(&window, configFile, n, [this](int number) { ApplySkin(engine, programDir, number); });
            inHandler = {engine.SkinFile(), ReadSkinNumber(configFile)};
        });
        return action;
    }

    std::string ConfigText() const
    {
        QFile f(QString::fromStdString(configFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void WriteConfig(const char* text) const
    {
        QFile f(QString::fromStdString(configFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QMainWindow window;
    QStringList errors;
    struct Seen
    {
        QString skinFile;
        int storedNumber = 0;
    } inHandler;
};

TEST_F(SkinMenu, NoSkinKeyStartsInSilver)
{
    WriteConfig("[common]\nlanguage=2\n");
    Start();
    EXPECT_EQ(engine.SkinFile(), SkinPath("Silver.ssk"));
    EXPECT_EQ(ConfigText(), "[common]\nlanguage=2\n"); // reading writes nothing
}

TEST_F(SkinMenu, StrayStoredNumbersStartInSilverAndStayStored)
{
    for (const char* config : {"[skin]\nskin=0\n", "[skin]\nskin=19\n", "[skin]\nskin=-1\n", "[skin]\nskin=x\n"}) {
        engine.SetSkinFile(SkinPath("MP10.ssk"));
        WriteConfig(config);
        Start();
        EXPECT_EQ(engine.SkinFile(), SkinPath("Silver.ssk")) << config;
        EXPECT_EQ(ConfigText(), config);
    }
}

TEST_F(SkinMenu, ChoosingEntry3StoresItAtOnceAndAppliesAfterTheClick)
{
    Start();
    const QString silverSheet = qApp->styleSheet();
    AddEntry(3)->trigger();

    // Inside the handler and right after it the number is stored but the skin is unchanged.
    EXPECT_EQ(inHandler.skinFile, SkinPath("Silver.ssk"));
    EXPECT_EQ(inHandler.storedNumber, 3);
    EXPECT_EQ(engine.SkinFile(), SkinPath("Silver.ssk"));
    EXPECT_EQ(qApp->styleSheet(), silverSheet);
    EXPECT_EQ(platform::ReadIniString(configFile, "skin", "skin", ""), "3");

    QApplication::processEvents();
    EXPECT_EQ(engine.SkinFile(), SkinPath("DiamondGreen.ssk"));
    EXPECT_NE(qApp->styleSheet(), silverSheet);

    // The next start applies it again.
    engine.SetSkinFile(QString());
    Start();
    EXPECT_EQ(engine.SkinFile(), SkinPath("DiamondGreen.ssk"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SkinMenu, RemovedSkinFileLeavesTheSkinQuietlyAndStoresTheNumber)
{
    ASSERT_TRUE(QFile::remove(SkinPath("Warm.ssk")));
    Start();
    const QString sheet = qApp->styleSheet();
    AddEntry(15)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(engine.SkinFile(), SkinPath("Silver.ssk"));
    EXPECT_EQ(qApp->styleSheet(), sheet);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(ReadSkinNumber(configFile), 15);
}

TEST_F(SkinMenu, BrokenSkinFileReachesTheErrorBoxClearsAndKeepsTheNumber)
{
    WriteSkin("Warm.ssk", "name = Warm\nwindow = #efe2d0\nglow = #ffffff\n");
    Start();
    AddEntry(15)->trigger();
    EXPECT_TRUE(errors.isEmpty());
    QApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(SkinPath("Warm.ssk"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("\"glow\" is not a known key")) << errors[0].toStdString();
    EXPECT_EQ(engine.SkinFile(), QString());
    EXPECT_EQ(qApp->styleSheet(), QString());
    EXPECT_EQ(ReadSkinNumber(configFile), 15);
}

TEST_F(SkinMenu, ApplyIsDroppedWhenTheWindowIsGoneFirst)
{
    Start();
    auto doomed = std::make_unique<QObject>();
    bool applied = false;
    RequestSkin(doomed.get(), configFile, 7, [&](int) { applied = true; });
    doomed.reset();
    QApplication::processEvents();
    EXPECT_FALSE(applied);
    EXPECT_EQ(ReadSkinNumber(configFile), 7);
}
