/*
 * Runs the bulk commands on the item master rows: moving codes, emptying fields, recalculating
 * prices or factors, and replacing text. A command opens its own cursors, starts a transaction,
 * changes the rows one by one while collecting undo records, then commits and puts the undo files
 * in place. An undo record is marked '0' for a row taken out, '1' for a row put back under a new
 * code and '2' for the state before a change in place. CheckCodeChange must pass before
 * ChangeItemCodes runs, since the move repeats none of its tests. Price and factor changes share
 * one row loop and differ in the value they compute.
 */
#include "masters/itembulk.h"

#include <cmath>
#include <map>
#include <tuple>

#include "core/linecode.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "masters/itemmaster.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {

namespace fs = std::filesystem;

namespace {

class BulkTable : public db::Table {
public:
    // Opens the table at once, so a command's cursors live only as long as the command. Without an
    // index name the rows come in key order, which the range walks below rely on when they stop at
    // the first code past the end.
    BulkTable(const ItemMasterTables& tables, std::string_view file, std::string index = {})
        : db::Table(tables.session, tables.database, std::string(file), std::move(index)) {
        open();
    }
};

// The position is the meaning: `target` and `source` of ChangeFactors index this list, so
// reordering it would redirect the change to another factor.
const char* const kFactorFields[5] = {"fKake1", "fKake2", "fKake3", "fKake4", "fKake5"};

// Writes the undo files of a command that changes rows but no set rows: its item records, and an
// empty set-row undo. Placed after `tx` commits.
void commitBulkWithUndo(db::Transaction& tx, const fs::path& workFolder,
                        const std::vector<ItemRecord>& undo) {
    // Both files are prepared before the commit, so an exception here leaves the transaction
    // uncommitted, and they take their places only once the rows are really changed. The empty
    // set-row file matters: without it the set rows of an earlier code change would stay beside
    // item records they do not belong to.
    StagedFile undoFile(workFolder / std::string(kItemUndoFile), EncodeItemRecords(undo));
    StagedFile setFile(workFolder / std::string(kSetUndoFile), std::string_view());
    tx.commit();
    undoFile.place();
    setFile.place();
}

std::optional<int> bulkIntOf(std::string_view text) {
    return text::parseInt(text);
}

}  // namespace

// --- code change ------------------------------------------------------------------------------------

std::optional<CodeChangeRefusal> CheckCodeChange(const ItemMasterTables& tables, std::string_view startText,
                                                 std::string_view endText, std::string_view newText,
                                                 bool renumber) {
    // The new code is tested first, then start and end, so with several bad entries the new code
    // is the one reported. Once the loop is through, all three texts are known to be integers and
    // can be dereferenced below.
    for (const auto& [text, focus, name] :
         {std::tuple{newText, 2, "新ｺｰﾄﾞ"}, std::tuple{startText, 0, "開始品ｺｰﾄﾞ"},
          std::tuple{endText, 1, "終了品ｺｰﾄﾞ"}}) {
        if (!bulkIntOf(text)) {
            return CodeChangeRefusal{
                "\r\n" + NotAnIntegerText(text) + "\r\n" + name + "は 1001 から 90999 の整数で入力して下さい",
                focus};
        }
    }
    const int start = *bulkIntOf(startText);
    int end = *bulkIntOf(endText);
    const int newCode = *bulkIntOf(newText);
    if (core::ClassOfCode(start) != core::ClassOfCode(end)) {
        return CodeChangeRefusal{"\r\n開始と終了の品名ﾏｽﾀは同じ分類でなければなりません", 0};
    }
    if (!core::IsItemCode(newCode)) {
        return CodeChangeRefusal{"\r\n新ｺｰﾄﾞは 1001 から 90999 の範囲で入力して下さい", 2};
    }
    // Only the start row has to exist; the end may be a code without an item.
    BulkTable items(tables, core::tablefile::M8HINMEI);
    if (!items.findKey({start})) {
        return CodeChangeRefusal{"\r\n開始品ｺｰﾄﾞが存在しません", 0};
    }
    BulkTable classes(tables, core::tablefile::M7HIMST);
    if (!classes.findKey({core::ClassOfCode(newCode)})) {
        return CodeChangeRefusal{"\r\n新ｺｰﾄﾞの分類が存在しません", 2};
    }
    std::vector<int> codes;
    // Collects the codes that really exist in the range, in ascending order; their number decides
    // how far a renumbering reaches.
    for (items.findNearest({start}); !items.eof(); items.next()) {
        const int code = items.field("fCD").asInteger();
        if (code > end) {
            break;
        }
        codes.push_back(code);
    }
    // From here `end` is the last existing code of the range, not the one typed. With items 1001,
    // 1003 and 1005 and a typed end of 1010 it becomes 1005.
    end = codes.empty() ? start : codes.back();
    const int offset = newCode - start;
    BulkTable other(tables, core::tablefile::M8HINMEI);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Must give the same targets as ChangeItemCodes. For items 1001, 1003 and 1007 with new
        // code 2001, renumbering gives 2001, 2002, 2003; shifting adds 1000 and gives 2001, 2003,
        // 2007.
        const int target = renumber ? newCode + static_cast<int>(i) : codes[i] + offset;
        // A target between start and end is either free or held by an item that moves away itself,
        // so it is no collision. Shifting 1001, 1003 and 1005 by 2 gives 1003, 1005 and 1007, of
        // which only 1007 is looked up.
        if (target >= start && target <= end) {
            continue;
        }
        if (core::ClassOfCode(target) != core::ClassOfCode(newCode)) {
            return CodeChangeRefusal{"\r\n変更後の品ｺｰﾄﾞが同じ分類内に収まりません", 0, true};
        }
        if (other.findKey({target})) {
            return CodeChangeRefusal{"\r\n変更後の品ｺｰﾄﾞと同じ品名ﾏｽﾀが存在します", 0, true};
        }
    }
    return std::nullopt;
}

// Works in two phases: first all rows of the range are taken out and kept in `moved`, then they
// are appended under their targets. Old and new codes may therefore overlap without a key clash,
// and the walk never meets a row it has just put back. Set rows follow in the same way, with foCD
// and foHinCD carrying the new codes between the phases.
RowCommandResult ChangeItemCodes(const ItemMasterTables& tables, const fs::path& workFolder,
                                 std::int32_t start, std::int32_t end, std::int32_t newCode, bool renumber,
                                 ui::RunProgress* progress) {
    RowCommandResult result;
    BulkTable items(tables, core::tablefile::M8HINMEI);
    BulkTable set(tables, core::tablefile::M6HINSET);
    BulkTable byMember(tables, core::tablefile::M6HINSET, "fHinCD");
    // Each row is counted as it is taken out and as it is put back under its new code.
    ui::ProgressSteps steps(progress, "品ｺｰﾄﾞを変更しています", "行", 0);
    db::Transaction tx(items.database());

    std::vector<ItemRecord> moved;
    std::vector<std::int32_t> targets;
    const std::int32_t offset = newCode - start;
    items.findNearest({start});
    while (!items.eof() && !items.isEmpty()) {
        const std::int32_t code = static_cast<std::int32_t>(items.field("fCD").asInteger());
        if (code < start || code > end) {
            break;
        }
        steps.step();
        // `moved.size()` is the number of rows taken out so far, so the renumbered codes run
        // without gaps even where the old ones had them.
        const std::int32_t target =
            renumber ? newCode + static_cast<std::int32_t>(moved.size()) : code + offset;
        // Taken before the delete, as this record is the only source for writing the row back,
        // picture included.
        ItemRecord rec = RecordOfRow(items, '0');
        const std::string flag = rec.row.fSetFlg;
        // The item is the head of a set: its set rows are found by fCD. Only foCD is written, so
        // the field the range is set on does not change during the walk.
        if (flag == "1") {
            set.setRange({code}, {code});
            for (set.first(); !set.eof(); set.next()) {
                set.edit();
                set.field("foCD").setInteger(target);
                set.post();
            }
            set.cancelRange();
        } else if (flag == "2") {
            // The item is a member of sets, so the rows are found by fHinCD through the second
            // cursor. A row whose head and member both move gets foCD and foHinCD from separate
            // passes.
            byMember.setRange({code}, {code});
            for (byMember.first(); !byMember.eof(); byMember.next()) {
                byMember.edit();
                byMember.field("foHinCD").setInteger(target);
                byMember.post();
            }
            byMember.cancelRange();
        }
        items.findKey({code});
        items.del();
        moved.push_back(std::move(rec));
        targets.push_back(target);
        // The row is gone, so this lands on the next higher code, which is the next item to move.
        items.findNearest({code});
    }

    // The undo list holds all old rows ('0') first and then all new ones ('1').
    std::vector<ItemRecord> undo = moved;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        steps.step();
        items.append();
        WriteItemRow(items, moved[i].row, false);
        // The kept row still carries its old code, so the target has to be written after
        // WriteItemRow.
        items.field("fCD").setInteger(targets[i]);
        if (!moved[i].picture.empty()) {
            items.field("fImage").setBlob(moved[i].picture);
        }
        items.post();
        // Finds the row again after the post, so that the undo record is read from the row as it
        // is stored.
        items.findKey({targets[i]});
        undo.push_back(RecordOfRow(items, '1'));
        result.lastCode = targets[i];
        ++result.rows;
    }

    // Set rows whose codes are to change: taken out under their old codes, put back under the new.
    std::vector<TSetRow> changed;
    // Goes through the whole set table. After a delete the cursor already stands on the following
    // row, so next() is called only when the row stays; calling it in both cases would skip rows.
    for (set.first(); !set.eof();) {
        TSetRow row;
        core::ReadSetRow(set, row);
        // Relies on foCD and foHinCD being equal to fCD and fHinCD in rows this command has not
        // marked; a difference is the sign that a code is to change.
        if (row.fCD != row.foCD || row.fHinCD != row.foHinCD) {
            TSetRow rec = row;
            // In the undo record the pairs are swapped: fCD and fHinCD hold the new codes, foCD
            // and foHinCD the old ones. Moving head 1001 to 2001 is recorded as fCD 2001, foCD
            // 1001.
            rec.kind = 2;
            rec.fCD = row.foCD;
            rec.fHinCD = row.foHinCD;
            rec.foCD = row.fCD;
            rec.foHinCD = row.fHinCD;
            changed.push_back(rec);
            set.del();
        } else {
            set.next();
        }
    }
    for (const TSetRow& rec : changed) {
        TSetRow row = rec;
        // Makes both pairs equal again, so that the next code change does not take this row for a
        // marked one.
        row.foCD = rec.fCD;
        row.foHinCD = rec.fHinCD;
        set.append();
        core::WriteSetRow(set, row, true);
        set.post();
    }

    // `moved` holds the rows as they were under their old codes. All three files are prepared
    // before the commit and placed after it.
    StagedFile scratch(workFolder / std::string(kCodeChangeFile), EncodeItemRecords(moved));
    StagedFile undoFile(workFolder / std::string(kItemUndoFile), EncodeItemRecords(undo));
    StagedFile setFile(workFolder / std::string(kSetUndoFile), EncodeSetRows(changed));
    tx.commit();
    scratch.place();
    undoFile.place();
    setFile.place();
    return result;
}

// --- data delete --------------------------------------------------------------------------------------

RowCommandResult ClearItemData(const ItemMasterTables& tables, const fs::path& workFolder, std::int32_t start,
                               std::int32_t end, ClearFields fields, ui::RunProgress* progress) {
    RowCommandResult result;
    BulkTable items(tables, core::tablefile::M8HINMEI);
    ui::ProgressSteps steps(progress, "ﾃﾞｰﾀを削除しています", "行", 0);
    db::Transaction tx(items.database());
    std::vector<ItemRecord> undo;
    const auto has = [&fields](ClearField f) { return fields.test(static_cast<std::size_t>(f)); };
    // The two lists together cover the 21 boxes of ClearField: these fields, the picture among
    // them, are cleared, the others set to 0. A new box needs an entry in one of them, or ticking
    // it has no effect.
    const std::pair<ClearField, const char*> texts[] = {
        {ClearField::Mei, "fMei"},       {ClearField::Tani, "fTani"},     {ClearField::Hinban, "fHinban"},
        {ClearField::Color, "fColor"},   {ClearField::Tiiki, "fTiiki"},   {ClearField::URL, "fURL"},
        {ClearField::ExpCD1, "fExpCD1"}, {ClearField::ExpCD2, "fExpCD2"}, {ClearField::Image, "fImage"},
    };
    const std::pair<ClearField, const char*> numbers[] = {
        {ClearField::Tan, "fTanka"},   {ClearField::Gen, "fGenka"},     {ClearField::Kake1, "fKake1"},
        {ClearField::Kake2, "fKake2"}, {ClearField::Kake3, "fKake3"},   {ClearField::Kake4, "fKake4"},
        {ClearField::Kake5, "fKake5"}, {ClearField::Hinsyu, "fHinsyu"}, {ClearField::Ri1, "fRi1"},
        {ClearField::Ri2, "fRi2"},     {ClearField::Hokyu, "fHokyu"},   {ClearField::Teika, "fTeika"},
    };
    for (items.findNearest({start}); !items.eof() && !items.isEmpty(); items.next()) {
        const std::int32_t code = static_cast<std::int32_t>(items.field("fCD").asInteger());
        // Also ends the run at the first row when `start` lies above `end`; the result then counts
        // no rows.
        if (code > end) {
            break;
        }
        steps.step();
        // Recorded before the edit, so the undo holds the values about to be emptied.
        undo.push_back(RecordOfRow(items, '2'));
        items.edit();
        for (const auto& [box, name] : texts) {
            if (has(box)) {
                items.field(name).clear();
            }
        }
        for (const auto& [box, name] : numbers) {
            if (has(box)) {
                items.field(name).setInteger(0);
            }
        }
        // As a post of the item window: blank numbers 0, the colour mark gone.
        PrepareItemForPost(items);
        items.post();
        result.lastCode = code;
        ++result.rows;
    }
    commitBulkWithUndo(tx, workFolder, undo);
    return result;
}

// --- prices and factors --------------------------------------------------------------------------------

const char* PriceField(int index) {
    static const char* const kFields[3] = {"fTanka", "fGenka", "fTeika"};
    // An index outside 0 to 2 falls back to fTanka.
    return kFields[index >= 0 && index < 3 ? index : 0];
}

// Three outcomes: both members empty for an empty text, which is accepted, a value, or a refusal.
// Callers have to look at `refusal`, because a missing value alone does not mean an error.
Percentage ParsePercentage(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const std::optional<int> p = bulkIntOf(text);
    if (!p) {
        return {std::nullopt, "\r\n" + NotAnIntegerText(text) + "\r\n率は ％ の整数で入力してください。"};
    }
    return {p, std::nullopt};
}

// With `keta` 3 the unit is 100: in mode 1, 1260 becomes 1300, while 87.64 is not above the unit
// and becomes 87.6. Exactly 100 still takes the one-decimal branch, and so does any negative
// amount from `keta` 2 up.
double RoundResult(double v, int keta, int mode) {
    if (v == 0) {
        return 0;
    }
    if (keta <= 0) {
        return core::RoundAmount(mode, 1, v);
    }
    if (keta == 1) {
        return core::RoundAmount(mode, 0, v);
    }
    if (v <= std::pow(10.0, keta - 1)) {
        return core::RoundAmount(mode, 1, v);
    }
    return core::RoundToPlace(mode, keta - 1, v);
}

namespace {

// Sets one number field of each row `codes` from `compute` (given the row), recording "2" first.
RowCommandResult changeRowNumbers(const ItemMasterTables& tables, const fs::path& workFolder,
                                  const std::vector<std::int32_t>& codes, const std::string& target,
                                  ui::RunProgress* progress,
                                  const std::function<double(db::Table&)>& compute) {
    RowCommandResult result;
    BulkTable items(tables, core::tablefile::M8HINMEI);
    // A stop unwinds through the transaction: no row is changed and no undo record written.
    ui::ProgressSteps steps(progress, "一括変更しています", "行", codes.size());
    db::Transaction tx(items.database());
    std::vector<ItemRecord> undo;
    for (const std::int32_t code : codes) {
        steps.step();
        // A code whose row no longer exists is passed over: it advances the progress but is
        // neither recorded nor counted.
        if (!items.findKey({code})) {
            continue;
        }
        undo.push_back(RecordOfRow(items, '2'));
        // Computed from the stored row before the edit starts, so source and target may be the
        // same field. A code listed twice is changed twice.
        const double v = compute(items);
        items.edit();
        items.field(target).setFloat(v);
        PrepareItemForPost(items);
        items.post();
        result.lastCode = code;
        ++result.rows;
    }
    commitBulkWithUndo(tx, workFolder, undo);
    return result;
}

}  // namespace

RowCommandResult ChangePrices(const ItemMasterTables& tables, const fs::path& workFolder,
                              const std::vector<std::int32_t>& codes, const std::string& target,
                              const std::string& source, std::optional<int> percent, int keta, int mode,
                              ui::RunProgress* progress) {
    return changeRowNumbers(tables, workFolder, codes, target, progress, [&](db::Table& row) {
        // Without a percentage the target becomes 0 and the source is not read.
        if (!percent) {
            return 0.0;
        }
        const double base = row.field(source).asFloat();
        // The product is a double, so nothing is cut before the rounding: 110 percent of 250 gives
        // 275.
        return RoundResult(*percent * base / 100, keta, mode);
    });
}

RowCommandResult ChangeFactors(const ItemMasterTables& tables, const fs::path& workFolder,
                               const std::vector<std::int32_t>& codes, int target, int source,
                               std::optional<int> percent, int keta, int mode, ui::RunProgress* progress) {
    // Indexes outside 0 to 4 fall back to the first factor, for the target as well as the source.
    const std::string targetField = kFactorFields[target >= 0 && target < 5 ? target : 0];
    const std::string sourceField = kFactorFields[source >= 0 && source < 5 ? source : 0];
    return changeRowNumbers(tables, workFolder, codes, targetField, progress, [&](db::Table& row) {
        if (!percent) {
            return 0.0;
        }
        const double base = row.field(sourceField).asFloat();
        // 110 percent of 0.125 is 0.1375; with `keta` 1 three decimals remain, and truncation
        // (mode 2) gives 0.137.
        return core::RoundAmount(mode, 4 - keta, *percent * base / 100);
    });
}

// --- replace ------------------------------------------------------------------------------------------

namespace {

// The CP932 bytes with the single-byte ASCII letters upper-cased; double-byte characters as they are.
std::string upperSingleBytes(std::string_view sjis) {
    // Steps by whole characters because the second byte of a double-byte character can have the
    // value of a lower-case letter; changing it would make another character. The length stays the
    // same, which ReplaceText needs to use one index for both texts.
    std::string out(sjis);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = text::sjisCharLength(out, i);
        if (n == 1 && out[i] >= 'a' && out[i] <= 'z') {
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        }
        i += n;
    }
    return out;
}

}  // namespace

std::optional<std::string> ReplaceText(std::string_view text, std::string_view search,
                                       std::string_view replacement, bool caseSensitive) {
    // An empty search text would match everywhere without advancing, so it must not reach the
    // loop.
    if (text.empty() || search.empty()) {
        return std::nullopt;
    }
    const std::string source = text::toSjis(text);
    const std::string find = text::toSjis(search);
    const std::string with = text::toSjis(replacement);
    // Matching runs on `hay` and `needle`, copying on `source`, so text outside the matches keeps
    // its case. Without case sensitivity, replacing "aa" by "b" in "aAa" gives "ba".
    const std::string hay = caseSensitive ? source : upperSingleBytes(source);
    const std::string needle = caseSensitive ? find : upperSingleBytes(find);
    std::string out;
    bool replaced = false;
    std::size_t i = 0;
    while (i < hay.size()) {
        // Near the end compare() takes only the bytes that are left, so a longer needle simply
        // does not match. After a match the search goes on behind it: matches do not overlap, and
        // the inserted text is not searched again.
        if (hay.compare(i, needle.size(), needle) == 0) {
            out += with;
            i += needle.size();
            replaced = true;
            continue;
        }
        const std::size_t n = text::sjisCharLength(hay, i);
        out.append(source, i, n);
        i += n;
    }
    // Tells "no match" apart from a match that left the text empty or unchanged; the latter still
    // returns a text, and the caller posts the row.
    if (!replaced) {
        return std::nullopt;
    }
    return text::fromSjis(out);
}

RowCommandResult ReplaceItemTexts(const ItemMasterTables& tables, const fs::path& workFolder,
                                  const std::vector<std::int32_t>& codes, const ReplaceRequest& request,
                                  ui::RunProgress* progress) {
    RowCommandResult result;
    BulkTable items(tables, core::tablefile::M8HINMEI);
    ui::ProgressSteps steps(progress, "置換しています", "行", codes.size());
    db::Transaction tx(items.database());
    std::vector<ItemRecord> undo;
    std::vector<const char*> fields;
    if (request.name) {
        fields.push_back("fMei");
    }
    if (request.partNumber) {
        fields.push_back("fHinban");
    }
    if (request.unit) {
        fields.push_back("fTani");
    }
    for (const std::int32_t code : codes) {
        steps.step();
        if (!items.findKey({code})) {
            continue;
        }
        // One undo record per row, taken before its first post. A record per field would hold the
        // fields already replaced, not the original row.
        bool recorded = false;
        for (const char* name : fields) {
            const db::Field f = items.field(name);
            const std::optional<std::string> text =
                ReplaceText(f.asString(), request.search, request.replacement, request.caseSensitive);
            if (!text) {
                continue;
            }
            if (!recorded) {
                undo.push_back(RecordOfRow(items, '2'));
                recorded = true;
            }
            items.edit();
            items.field(name).setString(text::fitSjis(*text, static_cast<std::size_t>(f.size())));
            PrepareItemForPost(items);
            items.post();
        }
        // Only rows with at least one replacement are counted, however many of their fields
        // changed.
        if (recorded) {
            result.lastCode = code;
            ++result.rows;
        }
    }
    commitBulkWithUndo(tx, workFolder, undo);
    return result;
}

}  // namespace masters
