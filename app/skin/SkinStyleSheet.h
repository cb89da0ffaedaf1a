#pragma once
// Turns a skin into what Qt draws with: one application style sheet and a palette. The sheet
// names every kind of widget Corvane shows, so dialogs and message boxes opened later wear
// the skin too; the palette covers what style sheets don't reach (check marks, focus frames,
// the parts the base style paints itself).
#include "SkinDefinition.h"

#include <QPalette>
#include <QString>

namespace skin {

QString BuildStyleSheet(const SkinDefinition& skin);
QPalette BuildPalette(const SkinDefinition& skin);

} // namespace skin
