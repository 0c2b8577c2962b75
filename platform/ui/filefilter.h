#pragma once

#include <QStringList>
#include <string_view>

namespace ui {

// The name filters of a file dialog from a filter text of the form "text|patterns|text|patterns"
// (patterns separated by ";"; a trailing "|" and empty pairs are ignored). Qt takes the patterns
// from a parenthesised list at the end of each entry, separated by blanks, so each entry becomes
// "text (p1 p2 ...)": a list of the same patterns already closing the text is not repeated.
QStringList fileDialogFilters(std::string_view filter);

}  // namespace ui
