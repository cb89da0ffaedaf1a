#include "app/QtTranslations.h"

#include "platform/Desktop.h"
#include "sources/OpenFileDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

int argc = 1;
char arg0[] = "gui_qt_translations";
char* argv[] = {arg0, nullptr};

QStringList ButtonTexts(QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text();
    texts.sort();
    return texts;
}

bool HasChinese(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// In one test, in this order, because the translation stays installed once it is.
TEST(QtTranslations, ChineseInterfaceGetsQtsOwnTextsInChinese)
{
    QApplication app(argc, argv);
    if (!QFileInfo::exists(QtTranslationsFolder() + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qt6-translations-l10n; run scripts/setup.sh)";

    // English: nothing is installed, Qt's texts stay as they are.
    EXPECT_FALSE(InstallQtTranslations(2));
    auto english = platform::MakeMessageBox(QMessageBox::Question, "?", QMessageBox::Yes | QMessageBox::No, nullptr);
    EXPECT_EQ(ButtonTexts(*english), QStringList({"&No", "&Yes"}));

    ASSERT_TRUE(InstallQtTranslations(1));
    auto chinese = platform::MakeMessageBox(QMessageBox::Question, "?", QMessageBox::Yes | QMessageBox::No, nullptr);
    for (const QString& text : ButtonTexts(*chinese)) EXPECT_TRUE(HasChinese(text)) << text.toStdString();
    auto ok = platform::MakeMessageBox(QMessageBox::Information, "!", QMessageBox::Ok | QMessageBox::Cancel, nullptr);
    for (const QString& text : ButtonTexts(*ok)) EXPECT_TRUE(HasChinese(text)) << text.toStdString();

    // The open-file dialog of the Add button: its labels and buttons are Qt's.
    QFileDialog open;
    sources::SetUpOpenFileDialog(open);
    const auto* lookIn = open.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_TRUE(HasChinese(lookIn->text())) << lookIn->text().toStdString();
    const auto* buttons = open.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* b : buttons->buttons()) EXPECT_TRUE(HasChinese(b->text())) << b->text().toStdString();
}

// A short message under a long title: the box grows to the title's width, where Qt's own box
// would leave the window manager too little room and cut the title.
TEST(QtTranslations, AMessageBoxIsWideEnoughForItsTitle)
{
    QApplication app(argc, argv);
    platform::SetApplicationTitle(QString::fromUtf8("Corvane 视频转换器 — 批量转换视频和音频文件"));
    auto box = platform::MakeMessageBox(QMessageBox::Information, "OK?", QMessageBox::Ok, nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QMessageBox plain(QMessageBox::Information, platform::ApplicationTitle(), "OK?", QMessageBox::Ok);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const int needed = platform::WidthForTitle(platform::ApplicationTitle());
    EXPECT_GE(box->width(), needed);
    EXPECT_LT(plain.width(), needed) << "the case does not show the fault: Qt's own box is wide enough";
}

} // namespace
