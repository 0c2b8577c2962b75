#pragma once

#include <string_view>

#include "platform/db/tabledef.h"

// The work-folder table of the price publications' unit codes, read by the item text import and
// kept by its own code master dialog.
namespace masters {

inline constexpr std::string_view kTaniTbl = "TaniTbl.db";
// Its layout: `fCD` smallint (the key), `fTan` text 4. The dialogs that use it create it, empty,
// when the work folder lacks it.
const db::TableDef& TaniTblDef();

}  // namespace masters
