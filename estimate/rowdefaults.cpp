/*
 * Passes blank-number filling on to docfiles.
 */
#include "estimate/rowdefaults.h"

#include "docfiles/mi6rows.h"

namespace estimate {

void ZeroNullNumbers(db::Table& table) {
    // Without the qualifier this would call itself endlessly.
    docfiles::ZeroNullNumbers(table);
}

}  // namespace estimate
