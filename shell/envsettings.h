#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/colour.h"
#include "platform/db/location.h"

namespace db {
class Table;
}

// What the environment settings dialog checks and writes at OK, without its widgets.
namespace shell {

// A master location of the settings file made absolute: a relative folder is taken from
// `programFolder`, as the data module takes it at start-up, and is shown and kept ending in "/". A
// server address and the empty location stay as they are.
db::Location AbsoluteFolder(const std::filesystem::path& programFolder, const db::Location& folder);

// Why OK is refused: the text of the warning and the record field that gets the focus.
struct SettingsRefusal {
    std::string text;
    std::string field;
    bool operator==(const SettingsRefusal&) const = default;
};

// The ten expense ranges of the settings record's current row, checked in order; the first
// failing test of the first failing range, or nothing when every range is empty or valid.
std::optional<SettingsRefusal> CheckExpenseRanges(db::Table& drv);

// The text refusing a master folder without its customer table.
std::string MasterFolderRefusal(const db::Location& folder);

// Makes `folder` (absolute, or a server address) ready to be the master location
// without changing any setting: refused (the text) when it has no table database or no customer
// table, or when the address holds a password; the other master tables it lacks are created empty. Throws
// when the database cannot be read or a table created; the text then names the folder.
std::optional<std::string> PrepareMasterFolder(const db::Location& folder);

// Fills the empty fields of the settings record's row (in edit state) with the values the dialog
// shows for them, so that an untouched OK stores what the user saw.
void FillEmptySettings(db::Table& drv);

// The colours of one line kind in the dialog's list.
struct LineKindSlot {
    core::Colour font = core::colour::WindowText;
    core::Colour back = core::colour::Window;
    bool bold = false;
    bool operator==(const LineKindSlot&) const = default;
};
using LineKindSlots = std::array<LineKindSlot, 9>;

// The nine slots from the record; a field that is empty keeps the slot's default.
LineKindSlots ReadLineKindSlots(db::Table& drv);
// Writes the slots into the row (in edit state); a white font colour is stored empty, so that the
// grid draws that kind in its ordinary text colour.
void WriteLineKindSlots(db::Table& drv, const LineKindSlots& slots);

}  // namespace shell
