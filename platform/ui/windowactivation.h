#pragma once

class QWidget;

namespace ui {

// Shows a tool window (a guide beside the window being typed into) without taking the keys from
// the window that has them. Some window systems activate every window that is shown whatever it
// asks for; there the activation goes straight back to the window that was active.
void showWithoutActivating(QWidget& window);

}  // namespace ui
