#pragma once

#include <span>
#include <string_view>

namespace shell {

// When a document button acts, besides an active estimate window.
enum class ButtonWhen {
    Always,
    DetailPage,    // the window's detail page is showing
    CodeColumn,    // the detail grid's selected field is "fHinCD"
    FactorColumn,  // ... is "fKake"
    PriceColumn,   // ... is "fMTan" or "fMGen"
};

// A tool button of the main window that runs a command of the current estimate window.
struct DocumentButton {
    std::string_view button;   // the tool button
    std::string_view command;  // the estimate window's command it runs (EstimateWindow::commands)
    // The estimate window's menu item passed as the command's sender; empty: the button itself.
    std::string_view sender;
    ButtonWhen when;
};

// Every document button, in tool-bar order.
std::span<const DocumentButton> documentButtons();
// The entry of a tool button; null for a button that is no document button.
const DocumentButton* documentButton(std::string_view button);

}  // namespace shell
