#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/linecode.h"
#include "core/setitems.h"
#include "platform/db/table.h"
#include "platform/ui/runprogress.h"

// The rules of the item master window that need no window: item codes and the class filter, the
// find answer, the class code change and delete, the set column and the upkeep of set rows, the
// set dialog's row numbers and the guidance texts. Every multi-row change runs in one transaction
// of the item master's database.
namespace masters {

using core::ItemMasterTables;

// --- item codes and the class filter ----------------------------------------------------------

struct CodeLimits {
    int min = core::code::kFirstItem;
    int max = core::code::kLastItem;
};

// The class number of a class filter entry: the first two characters, trimmed, as a number; 0 for
// "0  全分類" and for a text that is no number.
int ClassOfFilterText(std::string_view text);
// The codes of class `c`, c×1000+1 … c×1000+999; for 0 every item code.
CodeLimits CodeLimitsOfClass(int c);
// A class filter entry: the code padded with blanks to 2 characters, a blank, the name.
std::string ClassFilterEntry(int code, std::string_view name);
inline constexpr std::string_view kAllClassesEntry = "0  全分類";
// An item-master choice entry: the code padded with blanks to 4 characters, a blank, the name.
std::string FolderChoiceEntry(int code, std::string_view name);

// Why an item code typed into the grid is refused; nothing when it is accepted. Outside `limits` it
// is refused; with every class shown (`allClasses`) its class must also exist.
std::optional<std::string> ItemCodeRefusal(std::int64_t code, CodeLimits limits, bool allClasses,
                                           const std::function<bool(int)>& classExists);

// --- find ----------------------------------------------------------------------------------------

// The answer of the find box: a code when every character is a digit and the value is at most
// 999,990,000, else a part number.
struct FindRequest {
    bool byCode = false;
    std::int64_t code = 0;
    std::string partNumber;
};
FindRequest ParseFindAnswer(std::string_view answer);
// The code to go to: the code typed, or the code of the first part number at or after the one
// typed (case-insensitive; the last one when none lies after it); nothing without items.
std::optional<std::int64_t> FindItemCode(const ItemMasterTables& tables, const FindRequest& request);

// --- the item row ---------------------------------------------------------------------------------

// Before an item row is posted: every blank number becomes 0, then the colour mark is removed.
void PrepareItemForPost(db::Table& item);
// A new item row left without a category (blank or 0) takes its class's category, so the item
// master stores the category an estimate line of the item gets.
void TakeClassCategory(const ItemMasterTables& tables, db::Table& item);

// The set column: "1" shows "ｾｯﾄ", "2" "子品番", anything else nothing; "1" and "1 ｾｯﾄ" store
// "1", any other text stores nothing.
std::string SetFlagText(std::string_view flag);
std::string SetFlagFromText(std::string_view text);
// Characters the set column takes: Backspace, Tab, Enter, Esc, space and "1".
bool SetColumnKeyAllowed(char32_t key);
inline constexpr std::string_view kMemberToHeadQuestion =
    "この品ｺｰﾄﾞは子品番として使用されています。子品番を解除しますか？";

// An item row as it was when its edit began (code 0 and no flag for a new row) and as posted.
struct ItemPostChange {
    std::int32_t oldCode = 0;
    std::string oldFlag;
    std::int32_t newCode = 0;
    std::string newFlag;
};

// The set rows after an item row was posted; true when the item just became a set head (the set
// dialog is to open on it). One transaction.
bool ItemAfterPost(const ItemMasterTables& tables, const ItemPostChange& change);
// The set rows after an item row was deleted. One transaction.
void ItemAfterDelete(const ItemMasterTables& tables, std::int32_t oldCode, std::string_view oldFlag);

// The rows of set `oldCode` become rows of set `newCode`; the memberships of item `oldCode` become
// memberships of `newCode`. Previous codes follow. Nothing when the codes are equal.
void RenameSetCode(const ItemMasterTables& tables, std::int32_t oldCode, std::int32_t newCode);
void RenameSetMember(const ItemMasterTables& tables, std::int32_t oldCode, std::int32_t newCode);

// --- classes ----------------------------------------------------------------------------------------

// How many items of class `newClass` hold a code that an item of class `oldClass` moves to.
int CountClassCollisions(const ItemMasterTables& tables, int oldClass, int newClass);
// Moves class `oldClass` to `newClass` in one transaction: the class row (`fillClassRow` stores the
// row's new values into the class row being edited, which is then posted), every item with its
// set rows, and the removal of the items already at the codes taken. A failure anywhere leaves
// everything as it was. `progress` counts the items moved; a stop throws ui::RunStopped with
// everything as it was.
void ChangeClassCode(const ItemMasterTables& tables, int oldClass, int newClass,
                     const std::function<void(db::Table& classRow)>& fillClassRow,
                     ui::RunProgress* progress = nullptr);
// Deletes the items of class `code` and their set rows in one transaction. `progress` counts the
// items deleted; a stop throws ui::RunStopped with every item kept.
void DeleteClassItems(const ItemMasterTables& tables, int code, ui::RunProgress* progress = nullptr);
std::string ClassCollisionQuestion(int newClass, int count);

// --- set rows of the set dialog -------------------------------------------------------------------

// Why a member code typed into the set dialog is refused; nothing when it is accepted.
std::optional<std::string> SetMemberRefusal(const ItemMasterTables& tables, std::string_view text,
                                            std::int32_t code);
// The number the row-number column shows: "1" for an empty set; while a row is inserted at
// `setRowPos` the new row (no number) shows `setRowPos` and the rows from there on their number + 1.
int ShownSetRowNumber(bool setEmpty, bool inserting, std::optional<int> gyo, int setRowPos);
// The number a row appended to set `code` takes: one past the highest.
int NextSetRowNumber(const ItemMasterTables& tables, std::int32_t code);
// Moves row `from` of set `code` to `to`, shifting the rows from `to` on down by one: one transaction.
void MoveSetRow(const ItemMasterTables& tables, std::int32_t code, int from, int to);
// Numbers the rows of set `code` 1…n in row order: one transaction.
void RenumberSet(const ItemMasterTables& tables, std::int32_t code);
// After a row of set `code` was posted in the set dialog, in one transaction: the member code it
// had before (`oldMember`, 0 for none) loses its member flag when it is in no set any more, the
// member gets "2", and a new row (posted at the end as row `gyo`) moves to `setRowPos`.
void SetRowPosted(const ItemMasterTables& tables, std::int32_t code, int gyo, std::int32_t member,
                  std::int32_t oldMember, bool isNew, int setRowPos);
// After a row of set `code` was deleted in the set dialog, in one transaction: `oldMember` loses
// its member flag when it is in no set any more, and the rows are numbered 1…n again.
void SetRowDeleted(const ItemMasterTables& tables, std::int32_t code, std::int32_t oldMember);
// Whether item `item` is a member of any set.
bool IsSetMember(const ItemMasterTables& tables, std::int32_t item);
// Stores `flag` into the set flag of item `item` (nothing when the item is missing).
void SetItemFlag(const ItemMasterTables& tables, std::int32_t item, std::string_view flag);

// --- guidance -----------------------------------------------------------------------------------------

inline constexpr std::string_view kRowSelectGuidance =
    "行選択モード  行移動 ↑↓ [複数行選択 ： Shift＋↑↓] [離れた行を選択 ： Ctrl＋ﾏｳｽ左ｸﾘｯｸ] "
    "[選択解除 ： Esc]";
// The guidance of a grid column by its field; empty for a field without one.
std::string ItemGuidance(std::string_view field);
std::string ClassGuidance(std::string_view field);
std::string CategoryGuidance(std::string_view field);
std::string FolderGuidance(std::string_view field);

// Whether two field names are the same, whatever their case.
bool SameField(std::string_view a, std::string_view b);

}  // namespace masters
