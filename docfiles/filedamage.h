#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "docfiles/zeio6.h"

// What tells that an estimate file of the older formats has lost records. None of them counts its
// records, but their records refer to each other: the header and totals records must be there,
// at least one item record (the writers always write the root item's), every item that a link
// line of the tree names has its record, and an item whose link line carries an amount has lines
// of its own.
namespace docfiles {

// A file that is laid out as an estimate file but is not whole. what() names the file and what
// is missing; missing() is that part alone, for a log line that names the file itself.
class DamagedFileError : public Mi6FormatError {
public:
    DamagedFileError(const std::string& path, std::string missing);
    const std::string& missing() const { return missing_; }

private:
    std::string missing_;
};

// "ファイルが途中で切れています（<what>）"
std::string CutShortBecause(std::string_view what);

// Collects the item records and lines a reader meets and names the first thing that never came.
class ItemTreeCheck {
public:
    void item(std::int64_t kouNo) { items_.insert(kouNo); }
    // A line of item `kouNo` with the code `code`; `amount` when its amount or cost is not 0.
    void line(std::int64_t kouNo, std::int64_t code, bool amount);
    // Nothing when the tree is whole; else what is missing, in the user's words. Reached only
    // through link lines from the root (item 0): an item no line links is not checked.
    std::optional<std::string> missing() const;

private:
    std::set<std::int64_t> items_;
    std::set<std::int64_t> withLines_;
    struct Link {
        std::int64_t item;
        bool amount;
    };
    std::multimap<std::int64_t, Link> links_;  // by the item whose line it is
};

}  // namespace docfiles
