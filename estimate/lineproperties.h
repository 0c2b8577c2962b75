#pragma once

#include <string>
#include <string_view>

#include "core/setitems.h"

namespace db {
class Table;
}

// 明細ﾌﾟﾛﾊﾟﾃｨ without its window: the texts it shows beside the line's fields and the write-back of
// the line's master values into the item master (品名マスタ更新).
namespace estimate {

// The name of a line kind fGyoKu ("通常", "複合単価", ... "入金"); empty for an unknown kind.
std::string LineKindName(int gyoKu);

// A calculation formula (M6KIS.DB fSiki1/fSiki2) with its letters spelled out: A 単価, B 原価,
// V 定価, T the letter of the line's factor kind `kake1` (1 C ... 5 S), C..S the factors and labour
// prices, J..P the rate and the item sums. Letters are replaced case-sensitively.
std::string CalcFormulaLegend(std::string_view formula, int kake1);

// Whether a line of code `code` may be written back into the item master: item codes
// 1001..90999 only, so that link lines and lines without a code never become items.
bool ItemMasterUpdateAllowed(std::string_view code);

// Writes the current record of `line` into the item master as the item of the line's code (an
// existing item is edited, a missing one appended): name, unit, master prices, the five master
// factors, category, item number, URL, supply rate, rates, external codes, region; blank numbers
// become 0 and the item loses its colour. The line's own price, list price, picture and set flag
// are not written.
void SaveToItemMaster(db::Table& line, const core::ItemMasterTables& items);

}  // namespace estimate
