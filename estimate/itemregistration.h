#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/setitems.h"

namespace db {
class Table;
}

// 品登録: one detail line of the item shown copied into the current item master as an item of a
// code the user chooses, so that a line typed by hand can be picked from the master later.
namespace estimate {

// The box a refusal sends the focus to.
enum class RegistrationBox { Line, Code };

struct RegistrationRefusal {
    std::string text;  // with its leading CR LF where the message has one
    RegistrationBox box = RegistrationBox::Line;
    bool conversionError = false;  // an error box rather than a warning
};

// The warning for a line number outside 1..lineCount.
std::string LineNumberRange(int lineCount);
// The warning for a link, heading or special line.
inline constexpr std::string_view kNotAnItemLine = "\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません";

// A line code that may be registered: 1000..90999.
bool RegistrableLineCode(std::optional<int> code);

// The checks of OK in their order: the line number (`lineText`, 1..lines of the item), the target
// code (`codeText`, 1001..90999), its class in `classes` ("M7HIMST.DB"), then the line itself,
// which `lines` (the window's line table, ranged to the item shown) is moved to. nullopt when the
// registration may go on.
std::optional<RegistrationRefusal> CheckItemRegistration(std::string_view lineText, std::string_view codeText,
                                                         db::Table& lines, db::Table& classes);

// The item fields taken from the current record of `line`, written into `item` (in edit or
// insert state) with `code` as fCD: prices as numbers, the line's labour factor over the master
// factor of its kind, the picture, blank numbers as 0 and no colour. Throws on a price that is no
// number.
void CopyLineToItem(db::Table& line, db::Table& item, int code);

// Writes the current line into the item master as item `code`. An existing item is overwritten
// only when `overwrite` answers true; false when nothing was written.
bool RegisterLineAsItem(db::Table& line, const core::ItemMasterTables& items, int code,
                        const std::function<bool()>& overwrite);

}  // namespace estimate
