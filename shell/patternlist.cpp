/*
 * Turns a stored column pattern into the list of display names that the column dialog edits, and
 * back again. Both directions go through positions in the column catalogue, and a width table
 * indexed by those positions carries the widths, so reordering names leaves them alone. The three
 * moves share one scheme: check the selection, take the selected entries out, and insert them as
 * one block.
 */
#include "shell/patternlist.h"

#include <algorithm>

namespace shell {

WidthTable DefaultWidths() {
    WidthTable widths{};
    const auto catalogue = ColumnCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        widths[i] = catalogue[i].width;
    }
    return widths;
}

std::vector<std::string> DefaultColumnList(int kind) {
    std::vector<std::string> list = {"行番号", "品ｺｰﾄﾞ", "名称", "見積数", "原価数",
                                     "単位",   "単価",   "原価", "金額",   "原価金額",
                                     "歩掛",   "品番",   "品種", "行区分", "備考"};
    if (kind == kPatternComposite) {
        list.insert(list.end(), {"複合単価ｺｰﾄﾞ", "複合単価式(単価)", "複合単価式(原価)"});
    }
    return list;
}

bool IsFixedEntry(std::string_view displayName) {
    return displayName == "行番号" || displayName == "品ｺｰﾄﾞ" || IsTaxIncludedEntry(displayName);
}

bool IsTaxIncludedEntry(std::string_view displayName) {
    return displayName == "税込単価" || displayName == "税込金額";
}

std::vector<std::string> ListOfPattern(const std::vector<PatternColumn>& columns, WidthTable& widths) {
    std::vector<std::string> list;
    const auto catalogue = ColumnCatalogue();
    for (const PatternColumn& c : columns) {
        if (c.field == "fSouTan" || c.field == "fSouKin") {
            continue;
        }
        const int i = CatalogueIndexOfField(c.field);
        if (i < 0) {
            continue;
        }
        list.emplace_back(catalogue[static_cast<std::size_t>(i)].displayName);
        // Only listed columns are written; the other positions keep the width the caller put in.
        widths[static_cast<std::size_t>(i)] = c.width;
    }
    return list;
}

std::vector<PatternColumn> PatternOfList(const std::vector<std::string>& entries, const WidthTable& widths) {
    std::vector<PatternColumn> columns;
    const auto catalogue = ColumnCatalogue();
    for (const std::string& entry : entries) {
        const int i = CatalogueIndexOfName(entry);
        if (i < 0) {
            continue;
        }
        const auto at = static_cast<std::size_t>(i);
        // The width comes from the catalogue position, not from the place in the list, so an entry
        // listed twice gives two columns of the same width.
        columns.push_back({catalogue[at].field, widths[at]});
    }
    return columns;
}

// Splits the entries in one pass and keeps the order inside both halves. `first` stays -1 when
// nothing is selected, so the callers make sure beforehand that something is.
std::vector<std::string> ChosenList::takeSelected(int& first) {
    first = -1;
    std::vector<std::string> moved;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i < selected.size() && selected[i]) {
            if (first < 0) {
                first = static_cast<int>(i);
            }
            moved.push_back(entries[i]);
        } else {
            kept.push_back(entries[i]);
        }
    }
    entries = std::move(kept);
    selected.assign(entries.size(), false);
    return moved;
}

void ChosenList::insertSelected(std::size_t at, std::vector<std::string> moved) {
    at = std::min(at, entries.size());
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
    // The flags go in at the same place as the entries, which keeps both vectors the same length
    // and leaves the moved block selected for the next move.
    selected.insert(selected.begin() + static_cast<std::ptrdiff_t>(at), moved.size(), true);
}

bool ChosenList::moveUp() {
    selected.resize(entries.size(), false);
    const auto firstSelected = std::find(selected.begin(), selected.end(), true);
    if (firstSelected == selected.end() || firstSelected == selected.begin()) {
        return false;
    }
    // The entry above the first selected one is not selected and keeps its index once the
    // selected entries (all below it) are taken out.
    const auto above = static_cast<std::size_t>(firstSelected - selected.begin()) - 1;
    // With B and D selected in A B C D, `above` is 0, A C remain, and the result is B D A C.
    int first = 0;
    auto moved = takeSelected(first);
    insertSelected(above, std::move(moved));
    return true;
}

bool ChosenList::moveDown() {
    selected.resize(entries.size(), false);
    if (entries.empty() || selected.back() ||
        std::find(selected.begin(), selected.end(), true) == selected.end()) {
        return false;
    }
    // With A and C selected in A B C D, B D remain and `first` is 0, so the block goes in at 1: B
    // A C D.
    int first = 0;
    auto moved = takeSelected(first);
    // Once taken out, the entry that followed the first selected one stands at its index.
    insertSelected(static_cast<std::size_t>(first) + 1, std::move(moved));
    return true;
}

bool ChosenList::dropOn(int target) {
    selected.resize(entries.size(), false);
    if (target < 0 || target >= static_cast<int>(entries.size()) ||
        selected[static_cast<std::size_t>(target)] ||
        std::find(selected.begin(), selected.end(), true) == selected.end()) {
        return false;
    }
    // The target's index once the selected entries above it are taken out.
    const auto targetAt =
        static_cast<std::size_t>(target - std::count(selected.begin(), selected.begin() + target, true));
    // Dropping A and C of A B C D on D: two selected entries lie above it, so `targetAt` is 1 in
    // the remaining B D; the block goes in at 2 and gives B D A C.
    int first = 0;
    auto moved = takeSelected(first);
    insertSelected(first > target ? targetAt : targetAt + 1, std::move(moved));
    return true;
}

}  // namespace shell
