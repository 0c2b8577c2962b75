/*
 * Builds design-object names, reads parts of them back, and filters print-item numbers by range.
 * NewObjectName depends on NextObjectNumber, which only probes the layout and reserves nothing, so
 * a new object must be in the layout before the next name is requested.
 */
#include "layouteditor/objectnames.h"

namespace layouteditor {

int NextObjectNumber(std::string_view prefix, const LayoutDocument& layout) {
    for (int n = 1; n <= kMaxObjectNumber; ++n) {
        const std::string number = std::to_string(n);
        bool taken = false;
        // A number used on one layout is skipped for all: once LPrt31 exists, LPrt gets at least
        // 2, even for layout 1.
        for (int d = 1; d <= kLayoutCount && !taken; ++d) {
            taken = layout.Exists(std::string(prefix) + std::to_string(d) + number);
        }
        if (!taken) {
            return n;
        }
    }
    return kMaxObjectNumber + 1;
}

std::string NewObjectName(std::string_view prefix, int layoutNo, const LayoutDocument& layout) {
    const int n = NextObjectNumber(prefix, layout);
    if (n > kMaxObjectNumber) {
        throw LayoutEditError("この種類のオブジェクトは " + std::to_string(kMaxObjectNumber) +
                              " 個までです。これ以上作成できません。");
    }
    return std::string(prefix) + std::to_string(layoutNo) + std::to_string(n);
}

bool IsDesignObjectName(std::string_view name) {
    return name.size() >= 4 && name.substr(1, 3) == "Prt";
}

int LayoutDigitOf(std::string_view name) {
    // The length test must precede the index.
    return name.size() >= 5 && name[4] >= '0' && name[4] <= '9' ? name[4] - '0' : 0;
}

bool ReadableItemNo(int ItemNo) {
    return !((ItemNo >= 170 && ItemNo <= 173) || (ItemNo >= 178 && ItemNo <= 180) ||
             (ItemNo >= 186 && ItemNo <= 271) || (ItemNo >= 288 && ItemNo <= 290));
}

bool OldFormatItemNo(int ItemNo) {
    return !((ItemNo >= 113 && ItemNo <= 120) || (ItemNo >= 293 && ItemNo <= 299));
}

}  // namespace layouteditor
