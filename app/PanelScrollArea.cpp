#include "PanelScrollArea.h"

#include <QScrollBar>

PanelScrollArea::PanelScrollArea(QWidget* panel, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(panel);
    // The window's own background shows round the panel, skin and all, as it did without the
    // area; the panel itself is painted by its group boxes.
    viewport()->setAutoFillBackground(false);
    panel->setAutoFillBackground(false);
    // Never taller than the panel: the list above it takes what a taller window gives.
    setMaximumHeight(panel->height() + 2 * frameWidth());
}

QSize PanelScrollArea::sizeHint() const
{
    return widget() ? widget()->size() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
}

QSize PanelScrollArea::minimumSizeHint() const
{
    // The scroll bar's width as the skin in force draws it.
    const int width = widget() ? widget()->width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() : 0;
    return QSize(width, minimumHeight());
}
