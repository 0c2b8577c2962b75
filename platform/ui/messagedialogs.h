#pragma once

namespace ui {

// Makes the Qt message, input and save-file dialogs the boxes shown where no presenter is set. The
// application object does this when it is made; the box logic itself needs no widgets.
void installMessageDialogs();

}  // namespace ui
