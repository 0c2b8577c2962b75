#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/itemrows.h"
#include "platform/ui/runprogress.h"

// The bulk commands on item rows: code change, data delete, price, cost and list-price change,
// labour-factor change and text replacement. Each is one transaction of the item master that
// writes the item master's undo records (itemrows.h) and puts them in place after the commit.
namespace masters {

// --- code change ------------------------------------------------------------------------------------

// Why a code change is refused; the focus is 0 start, 1 end, 2 new code.
struct CodeChangeRefusal {
    std::string text;
    int focus = 0;
    bool warning = false;  // a warning box rather than an error box
};
// The checks after the range was accepted: classes, the new code, the start row, the new class,
// and every target code (inside the class of the new code, not held by an item that stays).
std::optional<CodeChangeRefusal> CheckCodeChange(const ItemMasterTables& tables, std::string_view start,
                                                 std::string_view end, std::string_view newCode,
                                                 bool renumber);
// Moves the items start…end to newCode (renumbered newCode, newCode + 1, … or shifted by the
// same offset) with their set rows, in one transaction. Returns the rows moved and the last code.
// `progress` counts the rows; a stop throws ui::RunStopped and changes nothing.
RowCommandResult ChangeItemCodes(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                                 std::int32_t start, std::int32_t end, std::int32_t newCode, bool renumber,
                                 ui::RunProgress* progress = nullptr);

// --- data delete --------------------------------------------------------------------------------------

// The check boxes of "ﾃﾞｰﾀ削除" in their order.
enum class ClearField {
    Mei,
    Tani,
    Tan,
    Gen,
    Kake1,
    Kake2,
    Kake3,
    Kake4,
    Kake5,
    Hinsyu,
    Hinban,
    Color,
    Tiiki,
    URL,
    Image,
    ExpCD1,
    ExpCD2,
    Ri1,
    Ri2,
    Hokyu,
    Teika,
};
inline constexpr std::size_t kClearFieldCount = 21;
using ClearFields = std::bitset<kClearFieldCount>;
// Empties the checked fields of the items start…end (texts blank, numbers 0). `progress` as for
// ChangeItemCodes.
RowCommandResult ClearItemData(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                               std::int32_t start, std::int32_t end, ClearFields fields,
                               ui::RunProgress* progress = nullptr);

// --- prices and factors --------------------------------------------------------------------------------

// The price fields by the choice of "単価一括変更": 0 単価, 1 原価, 2 定価.
const char* PriceField(int index);
// The percentage typed: empty is nothing (the target becomes 0); a text that is no integer is
// refused with its conversion error.
struct Percentage {
    std::optional<int> value;
    std::optional<std::string> refusal;
};
Percentage ParsePercentage(std::string_view text);
// `TFrmTan5.RoundResult`: `keta` is the index of "有効桁" (小数点第一位, 整数値, 10 … 10,000,000),
// `mode` 1 half up, 2 truncate, 3 round up. A power-of-ten unit u rounds to one decimal while
// v ≤ u, else to whole units of u.
double RoundResult(double v, int keta, int mode);
// Sets `target` := percent × `source` / 100 rounded by RoundResult, or 0 without a percentage, on
// the rows `codes`. `progress` counts the rows; a stop throws ui::RunStopped and changes nothing.
RowCommandResult ChangePrices(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                              const std::vector<std::int32_t>& codes, const std::string& target,
                              const std::string& source, std::optional<int> percent, int keta, int mode,
                              ui::RunProgress* progress = nullptr);
// The labour-factor change: `keta` the index of "0.0001" … "整数値" (4 − keta decimals).
RowCommandResult ChangeFactors(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                               const std::vector<std::int32_t>& codes, int target, int source,
                               std::optional<int> percent, int keta, int mode,
                               ui::RunProgress* progress = nullptr);

// --- replace ------------------------------------------------------------------------------------------

// `TFrmRpl.ReplaceText`: every occurrence of `search` in `text` replaced, matches starting only at
// a character (never on the second byte of a double-byte character); without `caseSensitive` the
// ASCII letters of both texts compare upper-cased. Nothing when nothing was replaced.
std::optional<std::string> ReplaceText(std::string_view text, std::string_view search,
                                       std::string_view replacement, bool caseSensitive);
struct ReplaceRequest {
    bool name = true;        // 品名 fMei
    bool partNumber = true;  // 品番 fHinban
    bool unit = true;        // 単位 fTani
    std::string search;
    std::string replacement;
    bool caseSensitive = false;
};
// Replaces in the rows `codes`; a lengthened text is cut at a character boundary to its field.
// `progress` as for ChangeItemCodes.
RowCommandResult ReplaceItemTexts(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                                  const std::vector<std::int32_t>& codes, const ReplaceRequest& request,
                                  ui::RunProgress* progress = nullptr);

}  // namespace masters
