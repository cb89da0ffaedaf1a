#pragma once
// What the skin window tests share: one QApplication for the whole test program, and a
// throw-away program folder with a copy of the shipped skins and its own config.ini.
#include "app/skin/TsuiSkinEngine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace skintest {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "skin_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_dir.isValid());
        programDir = m_dir.path().toStdString() + "/";
        configFile = programDir + "config.ini";
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("skins"));
        const QDir shipped(SKINS_SOURCE_DIR);
        for (const QString& f : shipped.entryList({"*.ssk"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(f), SkinPath(f)));
    }
    void TearDown() override
    {
        engine.SetSkinFile(QString()); // give the next test a plain application
    }

    QString SkinPath(const QString& name) const { return QString::fromStdString(programDir) + "skins/" + name; }
    void WriteSkin(const QString& name, const QByteArray& text) const
    {
        QFile f(SkinPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir m_dir;
    std::string programDir;
    std::string configFile;
    skin::TsuiSkinEngine engine;
};

} // namespace skintest
