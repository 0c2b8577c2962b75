#pragma once

#include "shell/documentwindow.h"

namespace estimate {
class EstimateWindow;
}

namespace shell {

// The estimate window as the main window's key hook sees it. It points at the current estimate
// window of the moment; the main window re-targets it before each use, since windows come and go.
class MisDocumentWindow : public DocumentWindow {
public:
    void setWindow(estimate::EstimateWindow* window) { window_ = window; }
    estimate::EstimateWindow* window() const { return window_; }

    QWidget* documentWidget() override;
    FocusKind focusedControlKind() const override;
    // The window's cell-editing flag: Enter moves on in the grid only while cells are edited; in
    // row mode it stays Enter, which starts editing the line.
    bool tableInput() const override;
    bool tableFormChecked() const override;
    bool detailInserting() const override;
    int errorColumn() const override;
    void setLastKey(int key) override;

private:
    estimate::EstimateWindow* window_ = nullptr;
};

}  // namespace shell
