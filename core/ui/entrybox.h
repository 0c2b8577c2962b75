#pragma once

#include <string>
#include <string_view>

#include "platform/ui/messagebox.h"

class QWidget;

// The keys of a dialog built around one entry box: the box has them when the dialog opens, and
// again after OK has refused what it holds, with its text selected so that what is typed next
// replaces it.
namespace core {

// Focus to the box, its whole text selected.
void GiveKeys(QWidget* box);

// The box has the keys each time its dialog is shown, whatever control comes first in Tab order.
void KeysOnOpen(QWidget* box);

// A refusal that says which entry it is about: the message, then the field's name in brackets.
std::string NamingField(std::string_view message, std::string_view field);

// The refusal of OK: the message box, then the keys back in the box at fault.
void RefuseEntry(QWidget* box, std::string_view message, ui::MessageKind kind = ui::MessageKind::Warning);

}  // namespace core
