#pragma once

#include <span>
#include <string_view>

class QObject;

namespace estimate {
class EstimateWindow;
}

namespace shell {

// When a document button acts, besides an active estimate window.
enum class ButtonWhen {
    Always,
    DetailPage,    // the window's detail page is showing
    CodeColumn,    // the detail grid's selected field is "fHinCD"
    FactorColumn,  // ... is "fKake"
    PriceColumn,   // ... is "fMTan" or "fMGen"
};

// A tool button of the main window that calls a handler of the current estimate window.
struct DocumentButton {
    std::string_view button;   // the tool button
    std::string_view handler;  // the estimate window's handler it calls
    // The estimate window's menu item passed as the handler's sender; empty: the button itself.
    std::string_view sender;
    ButtonWhen when;
    // Calls the handler; null while the estimate window does not have it yet: the button is then
    // never enabled.
    void (*run)(estimate::EstimateWindow& window, QObject* sender);
};

// Every document button, in tool-bar order.
std::span<const DocumentButton> documentButtons();
// The entry of a tool button; null for a button that is no document button.
const DocumentButton* documentButton(std::string_view button);

}  // namespace shell
