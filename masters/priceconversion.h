#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The conversion rows of the price imports, which map ranges of a price publication's
// classification codes to ranges of item classes, their settings files, and the new item code a
// line gets through them.
namespace masters {

enum class PricePublication { Kensetsu, Sekisan };  // 建設物価, 積算資料

inline constexpr std::string_view kKBSettingsFile = "hinload_KB.dat";
inline constexpr std::string_view kSKSettingsFile = "hinload_SK.dat";

// The cells of one conversion row, as the dialog's grid holds them (UTF-8):
// 0 number, 1 the code range as shown, 2 "→", 3 the class range as typed, 4 and 5 the start and
// end code (建設物価: 6 digits; 積算資料: the 9-character key), 6 and 7 the first and last class,
// and for 積算資料 8 the item code last assigned through the row.
using PriceRow = std::vector<std::string>;
int PriceRowCells(PricePublication publication);  // 8 or 9
// A row with no code and no class cell: the untouched first row.
bool IsEmptyPriceRow(const PriceRow& row);
PriceRow EmptyPriceRow(PricePublication publication);

// The boxes of the dialogs, in the order they are checked. 建設物価: start 大, 中, 小, end 大, 中,
// 小, first class, last class. 積算資料: start 分類２, start 表コード, end 分類２, end 表コード, first
// class, last class.
using KBBoxes = std::array<std::string, 8>;
using SKBoxes = std::array<std::string, 6>;

// The first box that is empty or not what it takes (digits; 表コード digits and letters); nullopt
// when every box is good.
std::optional<int> KBBadBox(const KBBoxes& boxes);
std::optional<int> SKBadBox(const SKBoxes& boxes);
// The row the boxes make, numbered `number`. The boxes must have passed the check above.
PriceRow KBRowFromBoxes(int number, const KBBoxes& boxes);
PriceRow SKRowFromBoxes(int number, const SKBoxes& boxes);
// The boxes a row fills when it is clicked; nullopt for a row without a code range.
std::optional<KBBoxes> KBBoxesFromRow(const PriceRow& row);
std::optional<SKBoxes> SKBoxesFromRow(const PriceRow& row);
// A 分類２ box left with fewer than 4 digits: leading zeros (an empty box gives "0000").
std::string PadClass2(std::string_view box);
// The 9-character key of a 分類２ and a 表コード: filled with zeros on the right.
std::string SKRowKey(std::string_view class2, std::string_view tableCode);

// "追加": the row goes in place of the only, empty row, else after the last one.
void AddPriceRow(std::vector<PriceRow>& rows, PriceRow row);
// "削除": the row at `index` goes, the rows below move up and are numbered again; the table keeps
// one empty row when it becomes empty. Nothing for a row without a code range.
void DeletePriceRow(std::vector<PriceRow>& rows, std::size_t index, PricePublication publication);

// The options and rows of "hinload_KB.dat" / "hinload_SK.dat".
struct PriceLoadSettings {
    int kind = 0;        // 建設物価: 0 CSV, 1 fixed; 積算資料: the half-width option 0-2
    int nameUpdate = 0;  // 0 する, 1 しない
    int joining = 0;     // 0 underscore, 1 join text
    std::string joinText;
    std::vector<PriceRow> rows;
    bool operator==(const PriceLoadSettings&) const = default;
};
// The file's bytes: CP932 lines in the comma-text form, CR LF.
std::string FormatPriceLoadSettings(const PriceLoadSettings& settings);
// Reads the file over `current`: line 1 is applied when it has exactly four items; every further
// line is one row, cell by cell (積算資料: the last-assigned cell emptied); a file without rows
// leaves one empty row.
PriceLoadSettings ParsePriceLoadSettings(PricePublication publication, std::string_view bytes,
                                         const PriceLoadSettings& current);

// A conversion row as the import reads it.
struct PriceRule {
    int row = 0;    // its number in the grid, from 1
    int start = 0;  // 建設物価: the 6-digit codes
    int end = 0;
    std::string startKey;  // 積算資料: the keys
    std::string endKey;
    int firstClass = 0;
    int lastClass = 0;
    int lastAssigned = 0;  // 積算資料: 0 none
};

// A conversion row that cannot be read: refused before anything is imported.
class PriceRowError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The rules of the rows; empty rows are passed over. Throws PriceRowError naming the first row
// whose code or class cell is empty or not a number.
std::vector<PriceRule> PriceRulesFromRows(PricePublication publication, const std::vector<PriceRow>& rows);

// Finds new item codes through the rules. `classes`: the classes of the item master; `used`: the
// codes in use (every code it hands out is added). Each class message is shown once per row.
class PriceCodeAllocator {
public:
    using Warn = std::function<void(const std::string& message)>;
    PriceCodeAllocator(std::vector<PriceRule> rules, const std::set<int>& classes, std::vector<bool> used,
                       Warn warn);

    // 建設物価: the first rule whose code range holds the key's 6-digit number, the first free
    // code of its classes in order; 0 when no rule gives one (or the key has no 6-digit number).
    int NewCodeForKB(std::string_view key);
    // 積算資料: rules hold a key when start ≤ key ≤ end as texts; a rule continues upward from the
    // code it last assigned.
    int NewCodeForSK(std::string_view key);

    bool isUsed(int code) const;
    const std::vector<PriceRule>& rules() const { return rules_; }

private:
    // False when the rule can give no code (its last class lies below its first).
    bool checkClasses(const PriceRule& rule);
    // The first free code of class `c` from number `from`, 0 when there is none.
    int freeCode(int c, int from);
    int take(int code);

    std::vector<PriceRule> rules_;
    std::array<bool, 100> classes_{};
    std::array<int, 100> hint_{};  // per class: every number below it is used
    std::vector<bool> used_;
    Warn warn_;
    std::set<int> warnedRows_;
};

}  // namespace masters
