/*
 * Holds the rules that keep items, classes and set rows consistent when one of them changes. An
 * item's fSetFlg is "1" for the head of a set and "2" for a member, and the set table links the
 * two by code. Each function opens its own tables through ItemMasterTable, and those that change
 * several rows work inside a transaction. The hooks run after a row was posted or deleted: they
 * compare old and new values, then rename, drop or renumber the set rows. The rest turns codes,
 * classes and fields into texts and back.
 */
#include "masters/itemmaster.h"

#include <algorithm>
#include <utility>

#include "core/linecode.h"
#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"

namespace masters {

namespace {

// A table object of the item master, open, released with its scope.
class ItemMasterTable : public db::Table {
public:
    // Opening in the constructor lets each function use a table as a plain local. The index
    // decides what findKey and setRange search by: "ix2" the part number, "fHinCD" the member of a
    // set row, and the default one the code, followed by the row number in the set table.
    ItemMasterTable(const ItemMasterTables& tables, std::string_view file, std::string index = {})
        : db::Table(tables.session, tables.database, std::string(file), std::move(index)) {
        open();
    }
};

std::int32_t codeOf(const db::Field& f) {
    return static_cast<std::int32_t>(f.asInteger());
}

// Pads but never cuts: with width 2, 7 becomes " 7", 12 stays "12" and 123 stays "123".
std::string padLeft(int code, std::size_t width) {
    std::string s = std::to_string(code);
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// The set rows of an item that leaves the item master: its own set, or its memberships.
void dropSetRowsOf(const ItemMasterTables& tables, std::int32_t code, std::string_view flag) {
    // The flag tells on which side of the set table the item stands. An item with any other flag
    // has nothing dropped.
    if (flag == "1") {
        core::DeleteItemSet(tables, code);
    } else if (flag == "2") {
        core::RemoveItemFromSets(tables, code);
    }
}

}  // namespace

bool SameField(std::string_view a, std::string_view b) {
    return text::equalsNoCase(a, b);
}

// --- item codes and the class filter ----------------------------------------------------------------

int ClassOfFilterText(std::string_view text) {
    // Reads back what ClassFilterEntry wrote: the first two characters hold the padded class, so "
    // 7 name" gives 7 and "12 name" gives 12. A text without a number there, or an empty one,
    // gives 0, which CodeLimitsOfClass takes as no particular class.
    const std::optional<int> c = text::parseInt(text::trimBlanks(text.substr(0, 2)));
    return c.value_or(0);
}

CodeLimits CodeLimitsOfClass(int c) {
    // Class 0 gets the default limits of CodeLimits instead of those of one class.
    if (c == 0) {
        return {};
    }
    return {core::FirstCodeOfClass(c), core::LastCodeOfClass(c)};
}

// The width of 2 is tied to ClassOfFilterText, which cuts exactly two characters; change both
// together.
std::string ClassFilterEntry(int code, std::string_view name) {
    return padLeft(code, 2) + " " + std::string(name);
}

std::string FolderChoiceEntry(int code, std::string_view name) {
    return padLeft(code, 4) + " " + std::string(name);
}

// Returns the message to show, or nullopt when the code is accepted. The range comes first, so the
// class is worked out only for a code within the limits. classExists is asked only when allClasses
// is set.
std::optional<std::string> ItemCodeRefusal(std::int64_t code, CodeLimits limits, bool allClasses,
                                           const std::function<bool(int)>& classExists) {
    if (code < limits.min || code > limits.max) {
        return std::to_string(code) + " は範囲外の値です。" + std::to_string(limits.min) + "～" +
               std::to_string(limits.max) + " の値を入力してください。";
    }
    const int c = core::ClassOfCode(code);
    if (allClasses && !classExists(c)) {
        const std::string s = std::to_string(c);
        return "このコードが属する分類 '" + s + "' がありません。分類 '" + s + "' を先に登録してください";
    }
    return std::nullopt;
}

// --- find ------------------------------------------------------------------------------------------

FindRequest ParseFindAnswer(std::string_view answer) {
    FindRequest request;
    // An empty answer does not count as digits and ends as an empty part number.
    const bool digits = !answer.empty() && text::allDigits(answer);
    // Ten digits at most can stay at or below the limit; longer digit strings are part numbers.
    if (digits && answer.size() <= 10) {
        const std::int64_t value = std::stoll(std::string(answer));
        // Ten digits can still exceed the limit: 9999999999 is searched as a part number, while
        // 123456 is taken as a code.
        if (value <= 999'990'000) {
            request.byCode = true;
            request.code = value;
            return request;
        }
    }
    request.partNumber = std::string(answer);
    return request;
}

std::optional<std::int64_t> FindItemCode(const ItemMasterTables& tables, const FindRequest& request) {
    // A code is handed back without looking it up, so the caller cannot conclude from it that the
    // item exists. Only the part number search reads the table.
    if (request.byCode) {
        return request.code;
    }
    ItemMasterTable byPartNumber(tables, core::tablefile::M8HINMEI, "ix2");
    if (byPartNumber.isEmpty()) {
        return std::nullopt;
    }
    // With no part number at or after it the search stays on the last one, as the grid does.
    byPartNumber.findNearest({db::Value(request.partNumber)});
    return byPartNumber.field("fCD").asLargeInt();
}

// --- the item row ----------------------------------------------------------------------------------

void PrepareItemForPost(db::Table& item) {
    // Empty number fields are stored as 0, so later readers meet no null in them. Text fields keep
    // their nulls.
    for (int i = 0; i < item.fieldCount(); ++i) {
        const db::Field f = item.field(i);
        const db::FieldCategory kind = f.category();
        if ((kind == db::FieldCategory::Integer || kind == db::FieldCategory::Float) && f.isNull()) {
            f.setInteger(0);
        }
    }
    // Has to follow the loop, which would put a 0 back into the field if it is a numeric one.
    item.field("fColor").clear();
}

void TakeClassCategory(const ItemMasterTables& tables, db::Table& item) {
    const db::Field category = item.field("fHinsyu");
    // Only a missing category is filled in; null and 0 both count as missing, so it makes no
    // difference whether PrepareItemForPost has already turned the null into 0. Without a code
    // there is no class to ask.
    if ((!category.isNull() && category.asInteger() != 0) || item.field("fCD").isNull()) {
        return;
    }
    ItemMasterTable classes(tables, core::tablefile::M7HIMST);
    // If the class has no row, or its row has no category, the item is left as it is.
    if (classes.findKey({core::ClassOfCode(codeOf(item.field("fCD")))}) &&
        !classes.field("fHinsyu").isNull()) {
        category.setInteger(classes.field("fHinsyu").asInteger());
    }
}

std::string SetFlagText(std::string_view flag) {
    if (flag == "1") {
        return "ｾｯﾄ";
    }
    if (flag == "2") {
        return "子品番";
    }
    return {};
}

// Not the inverse of SetFlagText: "ｾｯﾄ" and "子品番" both give an empty flag here. "2" cannot be
// entered either, since membership follows from the set rows, through SetRowPosted.
std::string SetFlagFromText(std::string_view text) {
    return text == "1" || text == "1 ｾｯﾄ" ? "1" : "";
}

// Besides the editing keys (0x1B is Escape), only "1" to set the flag and a blank to clear it get
// through.
bool SetColumnKeyAllowed(char32_t key) {
    return key == U'\b' || key == U'\t' || key == U'\r' || key == U'\n' || key == 0x1B || key == U' ' ||
           key == U'1';
}

// Brings the set rows in line with an item just posted, by comparing its flag and code before and
// after. Returns true only when the item has newly become a head, so that the caller can open the
// set dialog. An item with no flag before or after has no set rows to adjust, and returns before a
// table is opened.
bool ItemAfterPost(const ItemMasterTables& tables, const ItemPostChange& change) {
    const std::string& n = change.newFlag;
    const std::string& o = change.oldFlag;
    if (n.empty() && o.empty()) {
        return false;
    }
    // Opened for its database, on which the transaction runs; the rows themselves are changed
    // through the table objects of the functions called below.
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    bool openDialog = false;
    if (o != "1" && n == "1") {
        // A member made a head leaves every set first: a head cannot be a member.
        if (o == "2") {
            core::RemoveItemFromSets(tables, change.oldCode);
        }
        // Clears rows that may still lie under this code, so the new head starts with an empty
        // set.
        core::DeleteItemSet(tables, change.newCode);
        openDialog = true;
    } else if (o == "1" && n.empty()) {
        core::DeleteItemSet(tables, change.oldCode);
        core::DeleteItemSet(tables, change.newCode);
    } else if (o == "1" && n == "1" && change.newCode != change.oldCode) {
        // The order matters: rows already under the new code go first, otherwise the renamed rows
        // would mix with them. When 10010 becomes 10020, the set of 10020 is deleted and then the
        // rows of 10010 move there.
        core::DeleteItemSet(tables, change.newCode);
        RenameSetCode(tables, change.oldCode, change.newCode);
    } else if (o == "2" && n.empty()) {
        core::RemoveItemFromSets(tables, change.oldCode);
    } else if (o == "2" && n == "2" && change.newCode != change.oldCode) {
        RenameSetMember(tables, change.oldCode, change.newCode);
    }
    tx.commit();
    return openDialog;
}

void ItemAfterDelete(const ItemMasterTables& tables, std::int32_t oldCode, std::string_view oldFlag) {
    // The item row is already gone, so the caller passes the code and flag it had before.
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    dropSetRowsOf(tables, oldCode, oldFlag);
    tx.commit();
}

void RenameSetCode(const ItemMasterTables& tables, std::int32_t oldCode, std::int32_t newCode) {
    // Needed for more than speed: with equal codes a posted row would stay in the range, and the
    // loop below would not end.
    if (oldCode == newCode) {
        return;
    }
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    set.setRange({oldCode}, {oldCode});
    // Each post moves the row out of the range, so the range's first row is always the next one.
    for (set.first(); !set.isEmpty(); set.first()) {
        set.edit();
        // Both fields carry the code of the set and must change together.
        set.field("fCD").setInteger(newCode);
        set.field("foCD").setInteger(newCode);
        set.post();
    }
    tx.commit();
}

void RenameSetMember(const ItemMasterTables& tables, std::int32_t oldCode, std::int32_t newCode) {
    if (oldCode == newCode) {
        return;
    }
    // Opened by member, so the range covers the item's rows in all sets, not just in one.
    ItemMasterTable byMember(tables, core::tablefile::M6HINSET, "fHinCD");
    db::Transaction tx(byMember.database());
    byMember.setRange({oldCode}, {oldCode});
    for (byMember.first(); !byMember.isEmpty(); byMember.first()) {
        byMember.edit();
        byMember.field("fHinCD").setInteger(newCode);
        byMember.field("foHinCD").setInteger(newCode);
        byMember.post();
    }
    tx.commit();
}

// --- classes -------------------------------------------------------------------------------------------

int CountClassCollisions(const ItemMasterTables& tables, int oldClass, int newClass) {
    // Two objects on the same table: one walks the old class while the other searches, so a lookup
    // does not disturb the position of the walk.
    ItemMasterTable items(tables, core::tablefile::M8HINMEI);
    ItemMasterTable target(tables, core::tablefile::M8HINMEI);
    items.setRange({core::ClassBaseCode(oldClass)}, {core::LastCodeOfClass(oldClass)});
    int count = 0;
    for (items.first(); !items.eof(); items.next()) {
        // An item keeps its running number and changes only the base: base of the old class + 25
        // moves to base of the new class + 25. ChangeClassCode computes the same target, so this
        // count is the number of items it would delete.
        const std::int32_t moved =
            core::ClassBaseCode(newClass) + core::RunningNumberOf(codeOf(items.field("fCD")));
        if (target.findKey({moved})) {
            ++count;
        }
    }
    return count;
}

std::string ClassCollisionQuestion(int newClass, int count) {
    return "分類ｺｰﾄﾞ '" + std::to_string(newClass) + "' には移動先と同じｺｰﾄﾞの品名ﾏｽﾀが " +
           std::to_string(count) + " 件あります。\r\nこれらの品名ﾏｽﾀを削除して分類ｺｰﾄﾞを変更しますか？";
}

// Moves a class with its items and their set rows to another class code, in one transaction. The
// two classes must differ, since the loop ends only because each posted item leaves the old range.
// An item already at a target code is deleted, so the user is expected to have agreed to
// ClassCollisionQuestion beforehand.
void ChangeClassCode(const ItemMasterTables& tables, int oldClass, int newClass,
                     const std::function<void(db::Table& classRow)>& fillClassRow,
                     ui::RunProgress* progress) {
    ItemMasterTable classes(tables, core::tablefile::M7HIMST);
    ItemMasterTable items(tables, core::tablefile::M8HINMEI);
    ItemMasterTable target(tables, core::tablefile::M8HINMEI);
    db::Transaction tx(classes.database());

    items.setRange({core::ClassBaseCode(oldClass)}, {core::LastCodeOfClass(oldClass)});
    // A stop unwinds through the transaction: no item, set row or class row has moved.
    ui::ProgressSteps steps(progress, "分類ｺｰﾄﾞを変更しています", "行",
                            static_cast<std::size_t>(items.recordCount()));
    for (items.first(); !items.isEmpty(); items.first()) {
        steps.step();
        const std::int32_t oldCode = codeOf(items.field("fCD"));
        const std::int32_t newCode = core::ClassBaseCode(newClass) + core::RunningNumberOf(oldCode);
        // The target code has to be free before the item is posted to it. The set rows of the item
        // in the way go first, while its flag can still be read.
        if (target.findKey({newCode})) {
            dropSetRowsOf(tables, newCode, target.field("fSetFlg").asString());
            target.del();
        }
        // The set rows follow the item on the side its flag names: as a head under fCD, as a
        // member under fHinCD.
        const std::string flag = items.field("fSetFlg").asString();
        if (flag == "1") {
            RenameSetCode(tables, oldCode, newCode);
        } else if (flag == "2") {
            RenameSetMember(tables, oldCode, newCode);
        }
        items.edit();
        items.field("fCD").setInteger(newCode);
        items.post();  // leaves the range
    }
    items.cancelRange();

    // The new class code is not written here; what changes in the class row is up to fillClassRow.
    // Without a row for the old class the items have still moved.
    if (classes.findKey({oldClass})) {
        classes.edit();
        fillClassRow(classes);
        classes.post();
    }
    tx.commit();
}

void DeleteClassItems(const ItemMasterTables& tables, int code, ui::RunProgress* progress) {
    ItemMasterTable items(tables, core::tablefile::M8HINMEI);
    db::Transaction tx(items.database());
    items.setRange({core::ClassBaseCode(code)}, {core::LastCodeOfClass(code)});
    ui::ProgressSteps steps(progress, "分類の品名ﾏｽﾀを削除しています", "行",
                            static_cast<std::size_t>(items.recordCount()));
    // Deleting the row takes it out of the range, so the loop returns to the first row rather than
    // stepping on. The class row itself is not touched.
    for (items.first(); !items.isEmpty(); items.first()) {
        steps.step();
        // Must precede del, as the code and the flag are read from the row about to go.
        dropSetRowsOf(tables, codeOf(items.field("fCD")), items.field("fSetFlg").asString());
        items.del();
    }
    tx.commit();
}

// --- set rows of the set dialog ----------------------------------------------------------------------

std::optional<std::string> SetMemberRefusal(const ItemMasterTables& tables, std::string_view text,
                                            std::int32_t code) {
    // The lookup goes by code, while the messages repeat the text as it was typed. An item already
    // flagged "2" is accepted, because an item may belong to several sets.
    ItemMasterTable items(tables, core::tablefile::M8HINMEI);
    const std::string shown(text);
    if (!items.findKey({code})) {
        return "品名ﾏｽﾀ ｺｰﾄﾞ '" + shown + "'" + " は存在しません。";
    }
    if (items.field("fSetFlg").asString() == "1") {
        return "品名ﾏｽﾀ ｺｰﾄﾞ '" + shown + "'" + " はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。";
    }
    return std::nullopt;
}

// Gives the row number to display while a new row is being inserted and the stored numbers have
// not moved yet. With setRowPos 3, rows 1 and 2 keep their numbers, the new row without a number
// shows 3, and the stored row 3 shows 4.
int ShownSetRowNumber(bool setEmpty, bool inserting, std::optional<int> gyo, int setRowPos) {
    if (setEmpty) {
        return 1;
    }
    if (!inserting) {
        return gyo.value_or(0);
    }
    if (!gyo) {
        return setRowPos;
    }
    return *gyo < setRowPos ? *gyo : *gyo + 1;
}

int NextSetRowNumber(const ItemMasterTables& tables, std::int32_t code) {
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    set.setRange({code}, {code});
    set.last();
    // Counts on from the highest number and leaves gaps alone: rows 1, 2 and 5 give 6.
    return set.isEmpty() ? 1 : set.field("fGyo").asInteger() + 1;
}

// Moves a row up within its set, so `to` must be below `from`, as SetRowPosted ensures. From 5 to
// 2: row 5 waits at 0, then 4 becomes 5, 3 becomes 4, 2 becomes 3, and 0 becomes 2.
void MoveSetRow(const ItemMasterTables& tables, std::int32_t code, int from, int to) {
    if (from == to) {
        return;
    }
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    // The moved row waits at row 0, which no row of a set holds, while the others make room.
    if (!set.findKey({code, from})) {
        // Nothing has been written yet, so leaving without a commit loses nothing.
        return;
    }
    set.edit();
    set.field("fGyo").setInteger(0);
    set.post();
    set.setRange({code}, {code});
    // The numbers are collected first and changed afterwards, because a post during the walk would
    // move rows within the order being walked.
    std::vector<int> shifted;
    for (set.first(); !set.eof(); set.next()) {
        const int gyo = set.field("fGyo").asInteger();
        if (gyo >= to && gyo < from) {
            shifted.push_back(gyo);
        }
    }
    // The searches below use the full key of code and row number and are to run on the whole table
    // again.
    set.cancelRange();
    // From the highest down: each row takes the number the row above it has just given up.
    for (auto it = shifted.rbegin(); it != shifted.rend(); ++it) {
        if (set.findKey({code, *it})) {
            set.edit();
            set.field("fGyo").setInteger(*it + 1);
            set.post();
        }
    }
    if (set.findKey({code, 0})) {
        set.edit();
        set.field("fGyo").setInteger(to);
        set.post();
    }
    tx.commit();
}

// Closes the gaps in a set: rows 1, 3 and 4 become 1, 2 and 3. The order of the rows stays the
// same.
void RenumberSet(const ItemMasterTables& tables, std::int32_t code) {
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    set.setRange({code}, {code});
    std::vector<int> numbers;
    for (set.first(); !set.eof(); set.next()) {
        numbers.push_back(set.field("fGyo").asInteger());
    }
    set.cancelRange();
    // Rows only move down in number, and upward in order, so no number is held twice.
    int next = 1;
    for (const int gyo : numbers) {
        // A row that already has its number is not written; next still advances for it.
        if (gyo != next && set.findKey({code, gyo})) {
            set.edit();
            set.field("fGyo").setInteger(next);
            set.post();
        }
        ++next;
    }
    tx.commit();
}

// Runs after the set row was posted, so the set table already shows the new member. oldMember is 0
// when the row had none before.
void SetRowPosted(const ItemMasterTables& tables, std::int32_t code, int gyo, std::int32_t member,
                  std::int32_t oldMember, bool isNew, int setRowPos) {
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    // The former member loses its flag only if no row of any set names it any more.
    if (oldMember != 0 && oldMember != member && !IsSetMember(tables, oldMember)) {
        SetItemFlag(tables, oldMember, "");
    }
    SetItemFlag(tables, member, "2");
    // A new row posted as number 5 with setRowPos 3 is moved up to 3. A position below 1, or not
    // above the row's present number, leaves it at the end.
    if (isNew && setRowPos >= 1 && setRowPos < gyo) {
        MoveSetRow(tables, code, gyo, setRowPos);
    }
    tx.commit();
}

void SetRowDeleted(const ItemMasterTables& tables, std::int32_t code, std::int32_t oldMember) {
    ItemMasterTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(set.database());
    // The row must already be deleted when this runs, otherwise it would itself count as a
    // membership and the flag would stay.
    if (oldMember != 0 && !IsSetMember(tables, oldMember)) {
        SetItemFlag(tables, oldMember, "");
    }
    RenumberSet(tables, code);
    tx.commit();
}

bool IsSetMember(const ItemMasterTables& tables, std::int32_t item) {
    ItemMasterTable byMember(tables, core::tablefile::M6HINSET, "fHinCD");
    // Searches by member alone, so a row in any set is enough.
    return byMember.findKey({item});
}

void SetItemFlag(const ItemMasterTables& tables, std::int32_t item, std::string_view flag) {
    ItemMasterTable items(tables, core::tablefile::M8HINMEI);
    // An unknown code is passed over without an error, and an unchanged flag causes no post.
    if (items.findKey({item}) && items.field("fSetFlg").asString() != flag) {
        items.edit();
        items.field("fSetFlg").setString(flag);
        items.post();
    }
}

// --- guidance -----------------------------------------------------------------------------------------

namespace {

// Both pointers refer to string literals in the tables below, so nothing here is owned or freed.
struct Guidance {
    const char* field;
    const char* text;
};

// Returns the text of the first entry whose field matches, regardless of case, and an empty string
// for a field not listed.
std::string guidanceOf(std::string_view field, std::initializer_list<Guidance> table) {
    for (const Guidance& g : table) {
        if (SameField(field, g.field)) {
            return g.text;
        }
    }
    return {};
}

}  // namespace

// Each column of DefaultItemColumns has an entry here. A column added there without one gets an
// empty guidance text.
std::string ItemGuidance(std::string_view field) {
    return guidanceOf(field, {
                                 {"fCD", "コード番号入力"},
                                 {"fHinban", "品番 入力（半角６４文字以内）"},
                                 {"fMei", "品名 入力（４０文字以内）"},
                                 {"fTani", "単位入力／Ｆ１ 単位選択"},
                                 {"fTanka", "単価 入力"},
                                 {"fGenka", "原価 入力"},
                                 {"fKake1", "歩掛１ 入力"},
                                 {"fKake2", "歩掛２ 入力"},
                                 {"fKake3", "歩掛３ 入力"},
                                 {"fKake4", "歩掛４ 入力"},
                                 {"fKake5", "歩掛５ 入力"},
                                 {"fHinsyu", "品種コード 入力／Ｆ１ 品種選択"},
                                 {"fSetFlg", "ｾｯﾄ品番設定／１…ｾｯﾄ、空白…解除"},
                                 {"fURL", "ＵＲＬ 入力（半角１２８文字以内）"},
                                 {"fImage", "画像　○：有り　　空白：無し"},
                                 {"fTiiki", "単価地域名 入力（１０文字以内）"},
                                 {"fExpCD1", "外部ｺｰﾄﾞ1 入力（半角３２文字以内）"},
                                 {"fExpCD2", "外部ｺｰﾄﾞ2 入力（半角１８文字以内）"},
                                 {"fHokyu", "補給率 入力"},
                                 {"fRi1", "率1 入力"},
                                 {"fRi2", "率2 入力"},
                                 {"fTeika", "定価 入力"},
                             });
}

// Separate tables are needed because the same field name, such as fCD, calls for a different text
// in each grid. The ranges and lengths named in the texts are not checked here.
std::string ClassGuidance(std::string_view field) {
    return guidanceOf(field, {
                                 {"fCD", "コード（１～９０）入力"},
                                 {"fHinsyu", "品種コード番号 入力"},
                                 {"fMei", "分類名称 入力（３０文字以内）"},
                             });
}

// Covers the columns of DefaultCategoryColumns; fFTanMei asks for a selection rather than typing,
// matching its read-only column.
std::string CategoryGuidance(std::string_view field) {
    return guidanceOf(field, {
                                 {"fCD", "品種コード番号（数字４桁以内 重複はできません。）"},
                                 {"fMei", "品種名称（１５文字以内）"},
                                 {"fRi1", "雑材率 １ 入力 ０～９９９（単位％）"},
                                 {"fRi2", "雑材率 ２ 入力 ０～９９９（単位％）"},
                                 {"fFTanCD", "複合単価の計算式Ｎｏ入力"},
                                 {"fFTanMei", "複合単価計算式を選択"},
                                 {"fKakeMei1", "歩掛名称１（１６文字以内）"},
                                 {"fKakeMei2", "歩掛名称２（１６文字以内）"},
                                 {"fKakeMei3", "歩掛名称３（１６文字以内）"},
                                 {"fKakeMei4", "歩掛名称４（１６文字以内）"},
                                 {"fKakeMei5", "歩掛名称５（１６文字以内）"},
                                 {"fHokyu", "補給率 入力"},
                             });
}

// Serves the list of item masters, where fCD numbers a master and fPath says where it lies.
std::string FolderGuidance(std::string_view field) {
    return guidanceOf(field, {
                                 {"fCD", "品名ﾏｽﾀ番号（数字４桁以内 重複はできません。）"},
                                 {"fMei", "ﾏｽﾀ名称（全角１０文字以内）"},
                                 {"fPath", "品名ﾏｽﾀのﾊﾟｽ情報（２５５文字以内）"},
                             });
}

}  // namespace masters
