#pragma once

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTableView>
#include <algorithm>

// The text of a grid cell that a grid paints itself. A figure never shows with digits missing:
// the columns that hold figures are made as wide as their texts, and a text that is still wider
// than its cell (a column narrowed by hand) is drawn cut with the ellipsis, its leading digits
// kept, never clipped at the left edge where it would read as a smaller figure.
namespace ui {

// The room a cell's text takes beside it: `margins` pixels of padding, and the grid line.
inline int cellTextWidth(const QFontMetrics& metrics, const QString& text, int margins) {
    return metrics.horizontalAdvance(text) + margins + 1;
}

// Draws `text` in `rect` with `flags` (alignment); cut with "…" at its end when it does not fit.
inline void drawCellText(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    if (metrics.horizontalAdvance(text) <= rect.width()) {
        painter.drawText(rect, flags, text);
        return;
    }
    painter.drawText(rect, (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft,
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

// Widens `column` of `view` so that each of `texts` fits beside `margins` pixels of padding (the
// column keeps its width when they fit already).
template <typename Texts>
void fitColumnToTexts(QTableView& view, int column, const Texts& texts, int margins) {
    const QFontMetrics metrics(view.font());
    int needed = 0;
    for (const QString& text : texts) {
        needed = std::max(needed, cellTextWidth(metrics, text, margins));
    }
    if (needed > view.columnWidth(column)) {
        view.setColumnWidth(column, needed);
    }
}

}  // namespace ui
