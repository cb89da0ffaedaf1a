/*
 * Builds Qt's two skin inputs from one SkinDefinition. The style sheet is a fixed template with
 * its @key names replaced by the skin's colours, followed by the skin's own rules. The palette
 * maps the same colours onto palette roles for whatever is painted without the sheet. Both only
 * read the definition, so they can be built in either order and as often as needed.
 */
#include "SkinStyleSheet.h"

#include "SkinParser.h"

namespace skin {
namespace {

// The sheet every skin shares; @key stands for the skin's colour of that key. The progress
// bar sets only its selection colours, so the base style draws the label in two colours, one
// over the filled part and one over the empty groove, and both stay readable.
// Windows lay their controls out at fixed places, so the sheet keeps Fusion's sizes: no
// minimum sizes and only small paddings, or texts would be cut off.
const char* const kTemplate = R"CSS(
QMainWindow, QDialog, QMessageBox { background-color: @window; color: @text; }
QLabel, QCheckBox, QRadioButton { color: @text; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: @disabled_text; }
QToolTip { background-color: @base; color: @base_text; border: 1px solid @border; }

QMenuBar { background-color: @menubar; color: @menubar_text; border-bottom: 1px solid @border; }
QMenuBar::item { background: transparent; color: @menubar_text; padding: 3px 8px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background-color: @highlight; color: @highlight_text; }
QMenu { background-color: @menu; color: @menu_text; border: 1px solid @border; padding: 2px; }
QMenu::item { padding: 4px 24px 4px 20px; background: transparent; color: @menu_text; }
QMenu::item:selected { background-color: @highlight; color: @highlight_text; }
QMenu::item:disabled { color: @disabled_text; }
QMenu::separator { height: 1px; background: @border; margin: 3px 6px; }

QGroupBox { border: 1px solid @border; border-radius: 4px; margin-top: 0.6em; padding-top: 0.4em; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; color: @title; background-color: @window; }
QGroupBox:disabled::title { color: @disabled_text; }

QPushButton { background-color: @button; color: @button_text; border: 1px solid @button_border; border-radius: 3px; padding: 3px 6px; }
QPushButton:hover { background-color: @button_hover; }
QPushButton:pressed, QPushButton:checked { background-color: @button_pressed; }
QPushButton:default { border: 2px solid @highlight; }
QPushButton:focus { border: 2px solid @highlight; }
QPushButton:disabled { background-color: @disabled_base; color: @disabled_text; border-color: @border; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QAbstractSpinBox { background-color: @base; color: @base_text; border: 1px solid @border; border-radius: 2px; selection-background-color: @highlight; selection-color: @highlight_text; }
QLineEdit { padding: 2px 4px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid @highlight; }
QLineEdit[readOnly="true"], QPlainTextEdit[readOnly="true"], QTextEdit[readOnly="true"] { background-color: @readonly_base; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled { background-color: @disabled_base; color: @disabled_text; }

QComboBox { background-color: @button; color: @button_text; border: 1px solid @button_border; border-radius: 3px; padding: 1px 6px; selection-background-color: @highlight; selection-color: @highlight_text; }
QComboBox:hover { background-color: @button_hover; }
QComboBox:editable { background-color: @base; color: @base_text; }
QComboBox:disabled { background-color: @disabled_base; color: @disabled_text; border-color: @border; }
QComboBox QAbstractItemView { background-color: @base; color: @base_text; border: 1px solid @border; selection-background-color: @highlight; selection-color: @highlight_text; outline: 0; }

QAbstractItemView { background-color: @base; color: @base_text; alternate-background-color: @alternate_base; border: 1px solid @border; selection-background-color: @highlight; selection-color: @highlight_text; }
QAbstractItemView:disabled { background-color: @disabled_base; color: @disabled_text; }
QTreeView::item:selected, QListView::item:selected, QTableView::item:selected { background-color: @highlight; color: @highlight_text; }
QHeaderView { background-color: @header; border: none; }
QHeaderView::section { background-color: @header; color: @header_text; border: none; border-right: 1px solid @border; border-bottom: 1px solid @border; padding: 3px 6px; }

QProgressBar { background-color: @progress_groove; color: @progress_text; selection-background-color: @progress_chunk; selection-color: @progress_chunk_text; }

QScrollBar:vertical { background: @scrollbar; width: 14px; margin: 0; border: none; }
QScrollBar:horizontal { background: @scrollbar; height: 14px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: @scrollbar_handle; min-height: 24px; margin: 2px; border-radius: 4px; }
QScrollBar::handle:horizontal { background: @scrollbar_handle; min-width: 24px; margin: 2px; border-radius: 4px; }
QScrollBar::handle:hover { background: @button_pressed; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QStatusBar { background-color: @window; color: @text; }
QMessageBox QLabel { color: @text; }
)CSS";

} // namespace

QString BuildStyleSheet(const SkinDefinition& skin)
{
    QString sheet =
        SubstituteColours(QString::fromLatin1(kTemplate), skin.colours, QStringLiteral("(built-in sheet)"), 1);
    // The skin's rules come after the template, so at equal specificity they override it. A
    // comment with the skin's name marks where they begin, and rules that are only whitespace add
    // nothing.
    if (!skin.rules.trimmed().isEmpty()) sheet += QStringLiteral("\n/* %1 */\n").arg(skin.name) + skin.rules + '\n';
    return sheet;
}

QPalette BuildPalette(const SkinDefinition& skin)
{
    const QColor window = skin.colour("window");
    // This constructor derives every role, including the light, dark and mid shades, from the
    // button and window colours. The calls below then override the roles the skin names.
    QPalette p(skin.colour("button"), window);
    // `all` sets a role in every colour group, active, inactive and disabled alike; `disabled`
    // changes only the disabled group.
    auto all = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(role, c); };
    auto disabled = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::Disabled, role, c); };
    all(QPalette::Window, window);
    all(QPalette::WindowText, skin.colour("text"));
    all(QPalette::Base, skin.colour("base"));
    all(QPalette::AlternateBase, skin.colour("alternate_base"));
    all(QPalette::Text, skin.colour("base_text"));
    all(QPalette::Button, skin.colour("button"));
    all(QPalette::ButtonText, skin.colour("button_text"));
    all(QPalette::Highlight, skin.colour("highlight"));
    all(QPalette::HighlightedText, skin.colour("highlight_text"));
    // Tool tips use the same pair as input fields, matching the sheet's QToolTip rule.
    all(QPalette::ToolTipBase, skin.colour("base"));
    all(QPalette::ToolTipText, skin.colour("base_text"));
    // Placeholder text in empty fields takes the disabled text colour, and links take the group
    // box title colour.
    all(QPalette::PlaceholderText, skin.colour("disabled_text"));
    all(QPalette::Link, skin.colour("title"));
    all(QPalette::BrightText, skin.colour("highlight_text"));
    // These disabled overrides must follow every `all` call, or those calls would overwrite the
    // disabled group with the normal colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        disabled(role, skin.colour("disabled_text"));
    disabled(QPalette::Base, skin.colour("disabled_base"));
    disabled(QPalette::Button, skin.colour("disabled_base"));
    // A disabled selection is drawn in the border colour, which sets it apart from the active
    // highlight.
    disabled(QPalette::Highlight, skin.colour("border"));
    return p;
}

} // namespace skin
