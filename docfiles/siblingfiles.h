#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "docfiles/mi6record.h"
#include "docfiles/zeio6.h"

// The estimate formats of the two sibling products: .bk2 (539-byte records), .bk1 (514) and .ne1
// (546). Written only, for handing an estimate to a user of those products. Their records are the
// 346-byte format's record kinds with larger slots; .bk2 also carries the pictures, the link
// addresses, the selected print patterns and their report layouts.
namespace docfiles {

inline constexpr std::size_t kBk2RecordSize = 539;
inline constexpr std::size_t kBk1RecordSize = 514;
inline constexpr std::size_t kNe1RecordSize = 546;

// Records of .bk2 only.
inline constexpr int kSiblingUrlRecord = 10;
inline constexpr int kSiblingChunkRecord = 11;

// The report layout extensions .bk2 looks for in the report folder, in order.
inline constexpr std::string_view kBk2LayoutExtensions[] = {".rp3", ".rp1", ".rp5", ".rp4", ".rp2", ".mrp"};

// Each writes the estimate `key` to `path`, written beside it and renamed over it when complete.
// `gridColumns` are the columns of the window's detail grid in display order; `repDir` ("RepDir"
// of the settings file) the folder of the report layouts .bk2 embeds (empty: none). Throws
// FileError, ConversionError, db::Error; std::runtime_error when the estimate has no header row.
void WriteBk2File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns, const std::string& repDir);
void WriteBk1File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns);
void WriteNe1File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns);

}  // namespace docfiles
