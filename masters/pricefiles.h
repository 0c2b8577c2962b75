#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The price files of the two price publications, 建設物価 (CSV or fixed-length records, matched by
// `fExpCD1`) and 積算資料 (CSV, matched by `fExpCD2`): their layouts, one line's values, and the
// name rules of the import.
namespace masters {

// Widths of the item fields the import writes, in CP932 bytes.
inline constexpr std::size_t kItemNameWidth = 80;  // fMei
inline constexpr std::size_t kItemUnitWidth = 4;   // fTani
inline constexpr std::size_t kItemAreaWidth = 20;  // fTiiki
inline constexpr std::size_t kExpCD1Width = 32;    // fExpCD1
inline constexpr std::size_t kExpCD2Width = 18;    // fExpCD2

// A decimal text as ten-thousandths, divided by 10^`shift` first (建設物価 prices come in
// hundredths of a yen: shift 2). Blanks around the number are ignored; a sign is allowed; digits
// beyond the fourth decimal are rounded half away from zero. nullopt for anything that is not such
// a number, or a value beyond the 64-bit range.
std::optional<std::int64_t> PriceTicks(std::string_view text, int shift = 0);

// The four layouts of a 建設物価 file, chosen by its first line.
enum class KBLayout { CsvShort, CsvLong, FixedShort, FixedLong };
// CSV: fewer than 12 comma-text items is the short layout. Fixed: at most 60 bytes (without the
// line end) is the short layout. `firstLine`: CP932 bytes without the line end.
KBLayout DetectKBLayout(bool fixed, std::string_view firstLine);
inline bool IsLongLayout(KBLayout layout) {
    return layout == KBLayout::CsvLong || layout == KBLayout::FixedLong;
}

// One line of a price file, UTF-8. When `reason` is not empty the line is unusable and the other
// values are not to be read.
struct PriceLine {
    std::string key;              // the publication's item code: fExpCD1 or fExpCD2
    std::string name;             // 品目名 (建設物価 long layouts, 積算資料)
    std::string standard;         // 規格
    std::optional<int> unitCode;  // 建設物価: the unit code, none when blank
    std::string unit;             // 積算資料: the unit text
    std::int64_t priceTicks = 0;  // the unit price in ten-thousandths of a yen
    std::string area;             // 積算資料: 地域名
    std::string classKey;         // 積算資料: 分類２ + 表コード, the key of the conversion rows
    std::string reason;
};

// `bytes`: one line as read (CP932), without its line end.
PriceLine ParseKBLine(KBLayout layout, std::string_view bytes);
PriceLine ParseSKLine(std::string_view bytes);

// The 6-digit number of a 建設物価 key: its first six characters; nullopt when they are not six
// digits.
std::optional<int> KBKeyNumber(std::string_view key);

// `s` without the full-width blanks (U+3000) at its end.
std::string TrimFullWidthBlanks(std::string_view s);

// Full-width ASCII and the full-width blank, katakana (a voiced or semi-voiced one becomes its
// base and ﾞ or ﾟ), 。「」、・ー゛゜ to their half-width forms; every other character is kept.
std::string ToHalfWidth(std::string_view utf8);

// The 積算資料 half-width option: 0 always, 1 only a name longer than `fMei`, 2 never.
enum class HalfWidthMode { Always = 0, WhenTooLong = 1, Never = 2 };
std::string ConvertName(HalfWidthMode mode, std::string_view name);

}  // namespace masters
