/*
 * Scores a skin's legibility: each colour becomes a relative luminance, two luminances give a
 * contrast ratio, and ContrastProblems applies that ratio to a fixed table of foreground and
 * background keys, listing every pair that falls below its threshold.
 */
#include "SkinContrast.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {
// Undoes the sRGB gamma of one channel in 0..1. Very dark values are linear and the rest follow
// the 2.4 power curve, so mid grey 0.5 gives about 0.214.
double Channel(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

struct Pair
{
    const char* foreground;
    const char* background;
    double needed;
};

// Each pair is text (or a shape) that the style sheet draws directly on the other colour.
constexpr Pair kPairs[] = {
    {"text", "window", kTextContrast},
    {"title", "window", kTextContrast},
    {"base_text", "base", kTextContrast},
    {"base_text", "alternate_base", kTextContrast},
    {"base_text", "readonly_base", kTextContrast},
    {"button_text", "button", kTextContrast},
    {"button_text", "button_hover", kTextContrast},
    {"button_text", "button_pressed", kTextContrast},
    {"highlight_text", "highlight", kTextContrast},
    {"header_text", "header", kTextContrast},
    {"menubar_text", "menubar", kTextContrast},
    {"menu_text", "menu", kTextContrast},
    {"progress_text", "progress_groove", kTextContrast},
    {"progress_chunk_text", "progress_chunk", kTextContrast},
    {"progress_chunk", "progress_groove", kShapeContrast},
    {"disabled_text", "disabled_base", kDisabledTextContrast},
    {"disabled_text", "window", kDisabledTextContrast},
    {"scrollbar_handle", "scrollbar", kScrollHandleContrast},
};
} // namespace

double RelativeLuminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    // Green weighs most and blue least; white gives 1.0 and black 0.0.
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The 0.05 on both sides keeps black from dividing by zero. White on black gives 1.05 / 0.05 =
    // 21, and the order of the two colours makes no difference.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList ContrastProblems(const SkinDefinition& skin)
{
    QStringList problems;
    for (const Pair& p : kPairs) {
        const double ratio = ContrastRatio(skin.colour(p.foreground), skin.colour(p.background));
        // The small tolerance keeps a pair that meets its ratio exactly from failing through
        // rounding.
        if (ratio + 1e-9 < p.needed)
            problems << QStringLiteral("%1 on %2: %3 (needs %4)")
                            .arg(p.foreground, p.background)
                            .arg(ratio, 0, 'f', 2)
                            .arg(p.needed, 0, 'f', 1);
    }
    return problems;
}

} // namespace skin
