#pragma once

#include "core/colour.h"

namespace db {
class Table;
}

// ｵｰﾄﾏｽﾀ: a detail line that is posted while the switch is on writes its values back to the item
// master, creating the item when its code is new. Items written this way carry the settings
// record's automatic-registration colour so that the item master window shows them for review.
namespace estimate {

// What the registration reads besides the line and the item master.
struct AutoRegisterSettings {
    int fHikCD = 0;                            // the current item-master location (settings record)
    core::Colour fAColor = core::colour::Red;  // colour of automatically registered items
    int fTRitsu = 0;                           // the estimate's unit-price rate in percent
};

// Whether a line's prices are left out of the registration: a price-text line (kind 7) or a lump
// sum (estimate quantity 1 in the unit "式").
bool PriceProtected(db::Table& line);

// Registers the current record of `line` (in edit or insert state, completed for posting) in the
// item master `items` (a table object on "M8HINMEI.DB"; opened when closed, put on its primary
// index without range). Only codes 1000 to 89999 of
// the current item-master location are registered. A field of the item that differs from the line
// takes the line's value; the labour factor of the line's kind goes to the item and to the line's
// own master factor of that kind. A changed or new item gets the colour `fAColor` and zeros in its
// blank number fields and is posted; an item without differences is left as it was. Returns
// whether the item master was written. When the item master cannot be read or written, the item
// is left unchanged and the exception passes on.
bool AutoRegisterItem(db::Table& line, db::Table& items, const AutoRegisterSettings& settings);

}  // namespace estimate
