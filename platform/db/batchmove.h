#pragma once

#include "platform/db/table.h"

namespace db {

enum class BatchMapping : int {
    ByName,      // each destination field takes the source field of the same name, if any
    ByPosition,  // destination field i takes source field i
};

// Appends rows of `source` (its range and filter) to `destination`, converting each value to the
// destination field's type. recordCount 0 moves every row from the first; n > 0 moves at most n rows
// from the source's current row. Both table objects are opened when closed. No row events run and
// both table objects keep their positions. The move is one transaction: a key violation
// (db::KeyViolation) leaves the destination unchanged. Returns the number of rows moved.
int batchMove(Table& source, Table& destination, BatchMapping mapping = BatchMapping::ByName,
              int recordCount = 0);

}  // namespace db
