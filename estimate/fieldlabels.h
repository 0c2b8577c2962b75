#pragma once

#include <string>
#include <string_view>

namespace estimate {

// The display label of a line field as the estimate window's line table names it: the grid's
// column title and the name in the field's messages. The two extra cost groups take the names the
// settings record gives them (`fBunMei1`, `fBunMei2`; empty: not named). Empty for a field without
// a label of its own, which the caller names from its column catalogue.
std::string LineFieldLabel(std::string_view field, std::string_view bunMei1, std::string_view bunMei2);

// The display label of every field of the window's line table, as LineFieldLabel where that gives
// one and the table's own label otherwise ("品　番", "ﾏｽﾀ歩掛3"); `fHatMei` is the supplier name the
// table looks up. Empty for the fields that are never shown (the key, the picture, the hidden
// bookkeeping fields) and for a name that is no field of the table.
std::string LineTableFieldLabel(std::string_view field, std::string_view bunMei1, std::string_view bunMei2);

}  // namespace estimate
