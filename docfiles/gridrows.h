#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/zeio6.h"

// The stored column layouts of the estimates' detail grids: the rows of "M7Grid.DB", keyed by the
// estimate key `fMisNo`, the display pattern `fPHyo` and the column position `fNo` from 1. The
// estimate window stores its live grid here and the main window moves layouts between pattern files,
// these rows and the grid; this is the one writer of the rows, so both store them alike.
namespace docfiles {

inline constexpr std::string_view kGridTable = "M7Grid.DB";

// Title alignment numbers of `fTAlign`.
inline constexpr int kTitleLeft = 0;
inline constexpr int kTitleRight = 1;
inline constexpr int kTitleCentre = 2;

// One stored column. A colour the column does not set itself (it shows the grid's own) is stored
// blank, as the rows read from an estimate file have it: files carry no colours.
struct LayoutRow {
    std::string fieldName;
    int width = 0;  // pixels
    bool readOnly = false;
    std::optional<std::int32_t> fontColor;  // fFColor, 0x00BBGGRR
    std::optional<std::int32_t> cellColor;  // fCColor
    int titleAlign = kTitleLeft;
    bool operator==(const LayoutRow&) const = default;
};

// `columns` become the layout rows 1..n of (`key`, `pattern`), each row edited in place or
// appended; the stored positions after n are deleted. One transaction.
void StoreGridLayoutRows(const WorkTables& tables, std::string_view key, int pattern,
                         std::span<const LayoutRow> columns);

// The layout rows of (`key`, `pattern`) in position order.
std::vector<LayoutRow> ReadGridLayoutRows(const WorkTables& tables, std::string_view key, int pattern);

// Deletes the stored column `no` of (`key`, `pattern`) when it exists; returns whether it did.
bool DeleteGridLayoutRow(const WorkTables& tables, std::string_view key, int pattern, int no);

}  // namespace docfiles
