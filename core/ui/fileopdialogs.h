#pragma once

#include "core/tfileoperation.h"

class QWidget;

namespace core {

// The questions, progress and failures of the file operations shown to the user: message boxes
// for the questions and failures, and a progress window (only when an operation takes a while)
// that can be cancelled. The main window installs it at start-up with setFileOpPrompter; the boxes
// go through the platform's message boxes, so tests answer them.
FileOpPrompter desktopFileOpPrompter(QWidget* owner = nullptr);

}  // namespace core
