/*
 * Decides what an Enter press becomes from a snapshot of the window's state, without touching the
 * window.
 */
#include "shell/enterkey.h"

namespace shell {

std::optional<int> translateEnter(const EnterContext& context) {
    if (context.errorColumn != kNoErrorColumn) {
        return std::nullopt;
    }
    switch (context.focus) {
        case FocusKind::DataGrid:
            if (!context.tableInput) {
                return kKeyEnter;
            }
            // During an insert Enter acts as Tab, even with the table form checked.
            return context.tableFormChecked && !context.inserting ? kKeyDown : kKeyTab;
        case FocusKind::DataEdit:
        case FocusKind::RadioButton:
            return kKeyTab;
        case FocusKind::Other:
            break;
    }
    return kKeyEnter;
}

}  // namespace shell
