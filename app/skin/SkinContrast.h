#pragma once
// Legibility of a skin's colours, measured as the contrast ratio of the Web Content
// Accessibility Guidelines (1:1 for equal colours up to 21:1 for black on white).
#include "SkinDefinition.h"

#include <QColor>
#include <QStringList>

namespace skin {

// Text needs 4.5:1 against its background; shapes such as a progress bar's filled part
// against the groove, or a frame against its surroundings, need 3:1.
constexpr double kTextContrast = 4.5;
constexpr double kShapeContrast = 3.0;
// Disabled controls should look disabled yet still be readable.
constexpr double kDisabledTextContrast = 3.0;
// A scroll bar handle is found by its shape and place as well as its colour.
constexpr double kScrollHandleContrast = 2.0;

double RelativeLuminance(const QColor& c);
double ContrastRatio(const QColor& a, const QColor& b);

// Every pair of colours the skin draws on each other that falls short of its ratio, each as
// "base_text on base: 3.1 (needs 4.5)". Empty for a legible skin.
QStringList ContrastProblems(const SkinDefinition& skin);

} // namespace skin
