// The contrast measure that keeps the shipped skins legible must itself be right.
#include "app/skin/SkinContrast.h"

#include <gtest/gtest.h>

using namespace skin;

TEST(SkinContrast, RatioMatchesKnownValues)
{
    const struct
    {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#ffffff", 21.0}, {"#ffffff", "#000000", 21.0}, // order doesn't matter
        {"#808080", "#808080", 1.0},  {"#777777", "#ffffff", 4.48}, // the well-known grey just short of 4.5
        {"#767676", "#ffffff", 4.54}, {"#0000ff", "#ffffff", 8.59},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ContrastRatio(QColor(c.a), QColor(c.b)), c.ratio, 0.01) << c.a << " on " << c.b;
}

TEST(SkinContrast, ReportsEveryPairThatFallsShort)
{
    SkinDefinition s;
    for (const QString& key : ColourKeys()) s.colours[key] = QColor("#000000");
    // Light backgrounds for the dark texts, so only the pairs broken below remain.
    for (const char* key :
         {"window", "base", "alternate_base", "readonly_base", "button", "button_hover", "button_pressed", "highlight",
          "header", "menubar", "menu", "progress_groove", "disabled_base", "scrollbar"})
        s.colours[key] = QColor("#ffffff");
    s.colours["progress_chunk"] = QColor("#808080");
    s.colours["progress_chunk_text"] = QColor("#ffffff");
    s.colours["disabled_text"] = QColor("#777777");
    s.colours["highlight_text"] = QColor("#ffffff"); // white on white
    s.colours["scrollbar_handle"] = QColor("#808080");
    s.colours["title"] = QColor("#8a8a8a"); // 3.4 on white
    const QStringList problems = ContrastProblems(s);
    EXPECT_EQ(problems,
              QStringList({"title on window: 3.45 (needs 4.5)", "highlight_text on highlight: 1.00 (needs 4.5)",
                           "progress_chunk_text on progress_chunk: 3.95 (needs 4.5)"}))
        << problems.join("\n").toStdString();
}
