#pragma once
// A scroll area that asks for the whole of the panel it holds, so a window with room shows the
// panel whole and a scroll bar comes only when the window is shorter than the panel (a small or
// strongly scaled screen). QScrollArea's own size hint stops at a few dozen lines of text. It
// scrolls up and down only: it is never narrower than the panel and its scroll bar.
#include <QScrollArea>

class PanelScrollArea : public QScrollArea
{
public:
    // Takes `panel`, which keeps its own fixed size, centred across the area.
    PanelScrollArea(QWidget* panel, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
