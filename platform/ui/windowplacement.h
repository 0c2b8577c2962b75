#pragma once

#include <QRect>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

// `r` moved, and shrunk where it is larger, so that it lies within `bounds`.
QRect fittedInto(const QRect& r, const QRect& bounds);

// The height of a top-level window with its frame; before the window system has framed it, the
// title bar's height is allowed for from the style.
int frameHeightOf(const QWidget& window);

// A top-level window moved (and shrunk where needed) so that the whole of it, its title bar
// included, lies within the available area of the screen it is on. Before a window is first shown
// its frame is not known yet; the title bar's height is then allowed for from the style.
void keepOnScreen(QWidget& window);

// Where a window whose frame is `size` goes beside the windows `avoid`, clear of all of them and
// within `screen`: beside the first it can be put next to, tried in their order, to its right,
// else to its left (each level with its lower, then its upper edge), else below or above it. Where
// it fits nowhere whole, it is narrowed, down to `narrowest`, to the room right or left of one.
// Nothing when no such place is free.
std::optional<QRect> placeBeside(QSize size, const std::vector<QRect>& avoid, const QRect& screen,
                                 int narrowest = 0);

}  // namespace ui
