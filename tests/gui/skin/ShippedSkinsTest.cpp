// The eighteen shipped skins: each one parses, is legible by the contrast measure (also where
// its own rules paint gradients under text), is its own look, and gives Qt a style sheet it
// accepts — Qt drops a sheet it can't parse with only a console warning.
#include "SkinTestSupport.h"

#include "app/skin/SkinContrast.h"
#include "app/skin/SkinFileError.h"
#include "app/skin/SkinOperations.h"
#include "app/skin/SkinParser.h"
#include "app/skin/SkinStyleSheet.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <set>

using namespace skin;

namespace {

QString ShippedPath(int number) { return QStringLiteral(SKINS_SOURCE_DIR "/") + SkinFileName(number); }

// Which text colour a skin's own rule draws over its background, by the rule's selector.
struct TextOn
{
    const char* selectorStart;
    const char* textKey;
    double needed;
};
constexpr TextOn kTextOn[] = {
    {"QPushButton:disabled", "disabled_text", kDisabledTextContrast},
    {"QComboBox:disabled", "disabled_text", kDisabledTextContrast},
    {"QPushButton", "button_text", kTextContrast},
    {"QComboBox", "button_text", kTextContrast},
    {"QMenuBar", "menubar_text", kTextContrast},
    {"QHeaderView::section", "header_text", kTextContrast},
};

// Background colours in the skin's own rules that fall short against the text drawn on them.
QStringList RuleContrastProblems(const SkinDefinition& s)
{
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    static const QRegularExpression background(QStringLiteral("background(-color)?\\s*:([^;]*)"));
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
    QStringList problems;
    for (auto r = rule.globalMatch(s.rules); r.hasNext();) {
        const auto m = r.next();
        for (QString selector : m.captured(1).split(',')) {
            selector = selector.trimmed();
            const TextOn* on = nullptr;
            for (const TextOn& t : kTextOn)
                if (selector.startsWith(t.selectorStart)) {
                    on = &t;
                    break;
                }
            if (!on) continue;
            for (auto b = background.globalMatch(m.captured(2)); b.hasNext();)
                for (auto h = hex.globalMatch(b.next().captured(2)); h.hasNext();) {
                    const QString colour = h.next().captured();
                    const double ratio = ContrastRatio(s.colour(on->textKey), QColor(colour));
                    if (ratio < on->needed)
                        problems << QStringLiteral("%1 on %2 in \"%3\": %4")
                                        .arg(on->textKey, colour, selector)
                                        .arg(ratio, 0, 'f', 2);
                }
        }
    }
    return problems;
}

// Qt's complaints while it takes an application style sheet into use.
QStringList StyleSheetWarnings(const QString& sheet)
{
    static QStringList* sink = nullptr;
    QStringList warnings;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) { sink->append(msg); });
    qApp->setStyleSheet(sheet);
    QTreeView tree;
    QPushButton button(&tree);
    tree.ensurePolished();
    button.ensurePolished();
    QApplication::processEvents();
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);
    sink = nullptr;
    return warnings;
}

} // namespace

TEST(ShippedSkins, EveryFileParsesAndIsNamedAfterItself)
{
    for (int n = 1; n <= kSkinCount; ++n) {
        try {
            const SkinDefinition s = LoadSkin(ShippedPath(n));
            EXPECT_EQ(s.name + ".ssk", SkinFileName(n));
        } catch (const SkinFileError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(ShippedSkins, EveryFileIsLegible)
{
    for (int n = 1; n <= kSkinCount; ++n) {
        const SkinDefinition s = LoadSkin(ShippedPath(n));
        const QStringList problems = ContrastProblems(s) + RuleContrastProblems(s);
        EXPECT_TRUE(problems.isEmpty()) << SkinFileName(n).toStdString() << ":\n" << problems.join('\n').toStdString();
    }
}

TEST(ShippedSkins, RuleContrastCheckSeesGradientsUnderText)
{
    SkinDefinition s = LoadSkin(ShippedPath(10));
    s.rules += "QPushButton:hover { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 #ffffff, stop:1 #202020); }";
    EXPECT_EQ(RuleContrastProblems(s).size(), 1) << RuleContrastProblems(s).join('\n').toStdString();
}

TEST(ShippedSkins, EverySkinLooksDifferent)
{
    // Two skins that share their window, selection and button colours would look the same.
    std::set<QString> looks;
    for (int n = 1; n <= kSkinCount; ++n) {
        const SkinDefinition s = LoadSkin(ShippedPath(n));
        const QString look = s.colour("window").name() + s.colour("highlight").name() + s.colour("button").name();
        EXPECT_TRUE(looks.insert(look).second) << SkinFileName(n).toStdString();
    }
}

TEST(ShippedSkins, QtAcceptsEverySheet)
{
    skintest::App();
    ASSERT_FALSE(StyleSheetWarnings("QPushButton { color: red; ").isEmpty())
        << "a broken sheet should be noticed, or this test proves nothing";
    for (int n = 1; n <= kSkinCount; ++n) {
        const QStringList warnings = StyleSheetWarnings(BuildStyleSheet(LoadSkin(ShippedPath(n))));
        EXPECT_TRUE(warnings.isEmpty()) << SkinFileName(n).toStdString() << ": " << warnings.join('\n').toStdString();
    }
}
