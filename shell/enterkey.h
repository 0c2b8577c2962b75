#pragma once

#include <optional>

// The Enter-key translation of the main window's message hook: in an estimate window the Enter
// key moves on like Tab, or down a row in table-form input.
namespace shell {

// Key codes as the estimate window keeps them in its last-key field.
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyDown = 40;
// The estimate window's error column when no field is in error.
inline constexpr int kNoErrorColumn = 999;

enum class FocusKind { DataGrid, DataEdit, RadioButton, Other };

struct EnterContext {
    FocusKind focus = FocusKind::Other;
    bool tableInput = false;        // the window's table-form input flag
    bool tableFormChecked = false;  // its menu item "表形式で入力" is checked
    bool inserting = false;         // its detail lines are in insert state
    int errorColumn = kNoErrorColumn;
};

// The key code an Enter becomes (kKeyEnter when it stays Enter), which is also the window's new
// last key; nullopt while a field is in error, when neither the key nor the last key change.
std::optional<int> translateEnter(const EnterContext& context);

}  // namespace shell
