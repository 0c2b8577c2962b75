#pragma once

#include "shell/documentwindow.h"

namespace estimate {
class TFrmMis;
}

namespace shell {

// The estimate window as the main window's key hook sees it. It points at the current estimate
// window of the moment; the main window re-targets it before each use, since windows come and go.
class MisDocumentWindow : public DocumentWindow {
public:
    void setWindow(estimate::TFrmMis* window) { window_ = window; }
    estimate::TFrmMis* window() const { return window_; }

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
    estimate::TFrmMis* window_ = nullptr;
};

}  // namespace shell
