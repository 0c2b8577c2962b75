#pragma once

#include <functional>
#include <string>
#include <string_view>

// The one-line input guidance of the main window's status bar: for the input field the user has
// just entered, a guidance text (panel 0) and the keys that act there (panel 1). The texts live
// here; the status bar and the state of the current estimate window are reached through hooks
// that the main window fills in at start-up, since this library sits below the shell.
namespace core {

// The guidance text of an input field (0 to 65); empty for the numbers without one.
std::string_view InputGuideText(int fieldNo);

// The key help of an input field. `lineNavigationBrowsing`: the current estimate window's
// line-navigation flag is set and its line data source is browsing, not editing.
std::string_view InputKeyHelp(int fieldNo, bool lineNavigationBrowsing);

struct InputGuideHooks {
    // Writes a text into a panel of the main window's status bar.
    std::function<void(int panel, const std::string& text)> setStatusPanel;
    // Whether the current estimate window navigates its lines and its line data source browses;
    // false when there is no estimate window.
    std::function<bool()> lineNavigationBrowsing;
};

// Installs the hooks and returns the previous ones.
InputGuideHooks setInputGuideHooks(InputGuideHooks hooks);

// Shows the guidance and the key help of an input field in the main window's status bar; does
// nothing while no status bar is hooked in.
void ShowInputGuide(int fieldNo);

}  // namespace core
