#pragma once

#include "shell/enterkey.h"

class QWidget;

namespace shell {

// What the main window's key hook reads of the current estimate window and writes back to it.
// The estimate window implements it; the main window finds the current one through
// TFrmMain::CurrentDocument.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    // The widget that is the MDI child's content.
    virtual QWidget* documentWidget() = 0;
    // The kind of the window's focused control.
    virtual FocusKind focusedControlKind() const = 0;
    // FTableInput: table-form input flag set at creation.
    virtual bool tableInput() const = 0;
    // The window's menu item MnDEdit (表形式で入力) is checked.
    virtual bool tableFormChecked() const = 0;
    // The detail data source is in insert state.
    virtual bool detailInserting() const = 0;
    // FErrCol: the grid column of a rejected entry, kNoErrorColumn when none.
    virtual int errorColumn() const = 0;
    // FLastKey.
    virtual void setLastKey(int key) = 0;
};

}  // namespace shell
