// The names the user knows the numeric values of an estimate file by, for the readers' messages.
#pragma once

#include <string>
#include <string_view>

namespace docfiles {

// The column or box caption of a numeric field of the work tables ("fKin" → "金額"), for a
// message about a value read from a file; "数値" for a field the user never sees by name.
std::string ValueCaption(std::string_view field);

}  // namespace docfiles
