#include "docfiles/filedamage.h"

#include <utility>
#include <vector>

#include "core/linecode.h"

namespace docfiles {

DamagedFileError::DamagedFileError(const std::string& path, std::string missing)
    : Mi6FormatError("見積ファイルが壊れています: " + path + "\r\n" + missing),
      missing_(std::move(missing)) {}

std::string CutShortBecause(std::string_view what) {
    return "ファイルが途中で切れています（" + std::string(what) + "）";
}

void ItemTreeCheck::line(std::int64_t kouNo, std::int64_t code, bool amount) {
    withLines_.insert(kouNo);
    if (code >= core::code::kFirstLink && code <= core::code::kLastLink) {
        links_.emplace(kouNo, Link{code, amount});
    }
}

std::optional<std::string> ItemTreeCheck::missing() const {
    // Every writer writes the root item's record, but files of the earliest versions may lack
    // it (the opening adds it); a file with lines and no item record at all was cut before them.
    if (items_.empty()) {
        return CutShortBecause("工事項目のレコードがありません");
    }
    // Breadth first from the root; a link that comes back to an item already met is not followed,
    // so a damaged file with a loop of links ends too.
    std::set<std::int64_t> met = {0};
    std::vector<std::int64_t> next = {0};
    for (std::size_t at = 0; at < next.size(); ++at) {
        const auto [first, last] = links_.equal_range(next[at]);
        for (auto it = first; it != last; ++it) {
            const Link& link = it->second;
            if (!items_.contains(link.item)) {
                return CutShortBecause("工事項目 " + std::to_string(link.item) + " のレコードがありません");
            }
            if (link.amount && !withLines_.contains(link.item)) {
                return CutShortBecause("工事項目 " + std::to_string(link.item) + " の明細行がありません");
            }
            if (met.insert(link.item).second) {
                next.push_back(link.item);
            }
        }
    }
    return std::nullopt;
}

}  // namespace docfiles
