/*
 * Places texts and names in fixed-width record slots and tells by name which grid columns the
 * older formats leave out.
 */
#include "docfiles/recordfields.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text/cp932.h"

namespace docfiles {

void CopyTextField(char* destination, std::string_view sjis, std::size_t width) {
    // A 4-byte text in a 10-byte slot leaves the last 6 bytes as the caller filled them; a 12-byte
    // text gives its first 10.
    std::memcpy(destination, sjis.data(), std::min(sjis.size(), width));
}

void CopyFieldName(char* destination, std::string_view name, std::size_t limit) {
    text::writeSlot(destination, limit, name);
}

bool IsNewerGridField(std::string_view name) {
    static constexpr std::array<std::string_view, 11> names = {"fBikou2", "fKake1",  "fExpCD1", "fExpCD2",
                                                               "fMasTan", "fMasGen", "fFSiki1", "fFSiki2",
                                                               "fTeiTan", "fTeiKin", "fFTanCD"};
    // The listed names must match whole, the last two anywhere in the name: "fKaMei3" counts,
    // "fBikou21" does not.
    return std::find(names.begin(), names.end(), name) != names.end() ||
           name.find("fKaMei") != std::string_view::npos || name.find("fMKake") != std::string_view::npos;
}

}  // namespace docfiles
