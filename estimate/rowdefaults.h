#pragma once

namespace db {
class Table;
}

namespace estimate {

// Every blank field of type small integer, integer, float or currency of the table object's edit
// buffer becomes 0, so that posted header and item rows never carry blank numbers.
void ZeroNullNumbers(db::Table& table);

}  // namespace estimate
