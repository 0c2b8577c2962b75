// Whole item rows: the 463-byte record and its files, cut, copy, paste and undo with pictures and
// set rows, each as one transaction.

#include "masters/itemrows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/stoppingprogress.h"

namespace {

namespace fs = std::filesystem;
using masters::ItemRecord;
using masters::PasteField;
using masters::TItemRow;
using masters::TSetRow;

// Overwrites bytes in place and does not grow the string, so at plus the size of T must lie within
// it.
template <class T>
void putAt(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));  // the test machine is little-endian
}

// Lays down the CP932 bytes without a terminator. The end of the text is marked by the zeros the
// buffer was filled with.
void putSjis(std::string& bytes, std::size_t at, std::string_view utf8) {
    const std::string sjis = text::toSjis(utf8);
    std::memcpy(bytes.data() + at, sjis.data(), sjis.size());
}

// A file that cannot be opened reads as an empty string. Tests that compare a file before and
// after therefore first assert that it was not empty.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream is a temporary, so it is closed by the end of the statement
// and the next read sees every byte.
void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs cut, copy, paste and undo against the tables and a work folder, where temphin.dat holds the
// clipboard and hinundo1.dat the undo data. Tests take items() and setRows() before a command and
// compare them afterwards, so a change to a row nobody named is noticed as well.
class ItemRows : public hintest::ItemMasterFixture {
protected:
    // Classes 1 and 2 own the codes 1001 to 1999 and 2001 to 2999, which the tests add items to or
    // paste into.
    ItemRows() {
        for (int c : {1, 2}) {
            addClass(c);
        }
    }
    fs::path work() const { return root_ / "work"; }

    // Writes the field directly, without the set upkeep that follows a posted item. ASSERT_TRUE
    // leaves only this helper when the code is missing; the test goes on with a failure recorded.
    void setField(int code, const char* field, const db::Value& value) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        ASSERT_TRUE(t.findKey({code}));
        t.edit();
        t.field(field).setValue(value);
        t.post();
    }
    // The bytes need not be a real image, because the tests only compare them.
    void setPicture(int code, const std::string& bytes) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        ASSERT_TRUE(t.findKey({code}));
        t.edit();
        t.field("fImage").setBlob(bytes);
        t.post();
    }
    // A missing item and an item without a picture give different texts, so an expectation cannot
    // mistake one for the other.
    std::string pictureOf(int code) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        if (!t.findKey({code})) {
            return "(none)";
        }
        return t.field("fImage").isNull() ? std::string("(null)") : t.field("fImage").asBlob();
    }
    // Every item as (code, name, flag, picture, colour null, price), in code order.
    using ItemView = std::tuple<int, std::string, std::string, std::string, bool, double>;
    // Code order lets a test pick an item by position. A null picture reads as "(null)", which
    // keeps it apart from an empty one.
    std::vector<ItemView> items() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        std::vector<ItemView> out;
        for (t.first(); !t.eof(); t.next()) {
            out.emplace_back(t.field("fCD").asInteger(), t.field("fMei").asString(),
                             t.field("fSetFlg").asString(),
                             t.field("fImage").isNull() ? std::string("(null)") : t.field("fImage").asBlob(),
                             t.field("fColor").isNull(), t.field("fTanka").asFloat());
        }
        return out;
    }

    // Items 1001 (set head with a picture), 1002 (member, picture), 1003; sets 1001 = 1002, 3001,
    // 3002 and 3005 = 3001, 1002, 3002.
    void addSets() {
        addItem(1001, "H-1", "セット", "1");
        addItem(1002, "M-2", "部材", "2");
        addItem(1003, "P-3", "単品");
        setPicture(1001, "JPEG1001");
        setPicture(1002, "JPEG1002");
        // 3001, 3002 and 3005 exist already, so they get just their flags here.
        setField(3001, "fSetFlg", "2");
        setField(3002, "fSetFlg", "2");
        setField(3005, "fSetFlg", "1");
        addSetRow(1001, 1, 1002);
        addSetRow(1001, 2, 3001);
        addSetRow(1001, 3, 3002);
        // The same three members stand in another order than in set 1001. Cutting one member thus
        // touches two sets, often at different row numbers.
        addSetRow(3005, 1, 3001);
        addSetRow(3005, 2, 1002);
        addSetRow(3005, 3, 3002);
    }

    // The last argument decides between the two commands: true removes the rows after saving them,
    // false leaves them in the table.
    void cut(std::vector<std::int32_t> codes) { masters::CutItemRows(tables(), work(), codes, true); }
    void copy(std::vector<std::int32_t> codes) { masters::CutItemRows(tables(), work(), codes, false); }
    void paste(std::int32_t at, masters::PasteFields fields = masters::AllPasteFields()) {
        masters::PasteItemRows(tables(), work(), at, fields);
    }
    void undo() { masters::UndoItemRows(tables(), work()); }
};

// --- the record ---------------------------------------------------------------------------------------

TEST_F(ItemRows, RecordBytesFollowTheOffsetTable) {
    // 81 bytes of name: cut at a character boundary to 80 and NUL-terminated.
    const std::string name = "a" + [] {
        std::string s;
        // Each character is 3 bytes in UTF-8 but 2 in CP932, so the name is 1 + 40 * 2 = 81 bytes
        // there, one more than fits.
        for (int i = 0; i < 40; ++i) {
            s += "あ";
        }
        return s;
    }();
    addItem(1005, "HB-64", name.c_str(), "2");
    setField(1005, "fTani", "ｍ");
    setField(1005, "fTanka", 1234.5);
    setField(1005, "fKake5", 0.125);
    setField(1005, "fHinsyu", 310);
    setField(1005, "fType1", "K");
    setField(1005, "fSymbol", "SYM");
    setField(1005, "fExpCD2", "EXP2");
    setField(1005, "fRi2", 12);
    setField(1005, "fTeika", 99.0);
    // A null colour has no form of its own in the record: it is written as 0.
    setField(1005, "fColor", db::Value());
    setPicture(1005, "PIC");

    // Starting from zeros covers null numbers, unused bytes and string ends, so only fields with a
    // value are put in below.
    std::string want(TItemRow::kSize, '\0');
    want[0] = '0';
    putAt<std::int32_t>(want, 1, 1005);
    // 39 characters of 3 UTF-8 bytes are kept: 1 + 39 * 2 = 79 bytes from offset 5. A 40th
    // character would end at 81, and half of one must not be written.
    putSjis(want, 5, "a" + name.substr(1, 39 * 3));  // 79 bytes, then NUL
    putSjis(want, 86, "ｍ");
    putAt<double>(want, 91, 1234.5);
    putAt<double>(want, 139, 0.125);
    putAt<std::int16_t>(want, 147, 310);
    putSjis(want, 149, "HB-64");
    want[239] = 'K';
    putSjis(want, 248, "SYM");
    want[257] = '2';
    // The length of the picture, whose 3 bytes follow the fixed part. The record is thus 463 + 3 =
    // 466 bytes long.
    putAt<std::int32_t>(want, 387, 3);
    putSjis(want, 424, "EXP2");
    putAt<std::int16_t>(want, 445, 12);
    putAt<double>(want, 455, 99.0);
    want += "PIC";

    db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
    t.open();
    ASSERT_TRUE(t.findKey({1005}));
    const ItemRecord rec = masters::RecordOfRow(t, '0');
    const std::string bytes = masters::EncodeItemRecords({rec});
    // Equal sizes must be certain before the loop indexes both strings. Comparing byte by byte
    // then names the offset that differs.
    ASSERT_EQ(bytes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(bytes[i], want[i]) << "byte " << i;
    }

    // Read back from the laid-out bytes: null numbers 0, one-character fields, the picture.
    const std::vector<ItemRecord> back = masters::DecodeItemRecords(want + want);
    // The second record begins at byte 466, so it reads correctly only if the decoder steps over
    // the first record's picture. That is why the checks use back[1].
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[1].row.fCD, 1005);
    EXPECT_EQ(text::sjisWidth(back[1].row.fMei), 79U);
    EXPECT_EQ(back[1].row.fTani, "ｍ");
    EXPECT_EQ(back[1].row.fType1, "K");
    EXPECT_EQ(back[1].row.fSetFlg, "2");
    EXPECT_EQ(back[1].row.fColor, 0);
    // Index 4 of the array is the table's fKake5: the array counts from 0, the field names from 1.
    EXPECT_EQ(back[1].row.fKake[4], 0.125);
    EXPECT_EQ(back[1].picture, "PIC");

    // Written into a row: the colour only when not 0, the picture never.
    t.edit();
    // The record's colour is 0, so this 77 must survive the write below.
    t.field("fColor").setInteger(77);
    EXPECT_EQ(masters::WriteItemRow(t, back[1].row, false), 3);
    EXPECT_EQ(t.field("fColor").asInteger(), 77);
    EXPECT_EQ(t.field("fHinsyu").asInteger(), 310);
    // The row was only a place to write into; cancelling drops the edit, so nothing is posted.
    t.cancel();
}

TEST_F(ItemRows, DamagedFilesAreRefusedWhole) {
    TItemRow row;
    row.fCD = 3001;
    row.marker = '0';
    ItemRecord rec{row, "JPEG"};
    const std::string good = masters::EncodeItemRecords({rec, rec});
    // One byte short: the second record still gives a picture length of 4 but just 3 bytes remain.
    const std::string lengthBeyondEnd = good.substr(0, good.size() - 1);
    // After two whole records come 100 bytes, too few for the fixed part of a third.
    const std::string partialRecord = good + std::string(100, '\0');
    std::string negative = good;
    // Offset 387 is the picture length of the first record, which must not be negative.
    putAt<std::int32_t>(negative, 387, -5);
    for (const std::string& bytes : {lengthBeyondEnd, partialRecord, negative}) {
        EXPECT_THROW(masters::DecodeItemRecords(bytes, "temphin.dat"), masters::ItemFileError);
    }
    EXPECT_THROW(masters::DecodeSetRows(std::string(30, '\0')), masters::ItemFileError);

    // A clipboard cut short pastes nothing and says so.
    writeFile(work() / "temphin.dat", lengthBeyondEnd);
    const auto before = items();
    // The first record in the file is complete, yet it must not be pasted either: the file is
    // refused before any row is written.
    EXPECT_THROW(paste(2001), masters::ItemFileError);
    EXPECT_EQ(items(), before);
}

// --- cut, copy, undo ---------------------------------------------------------------------------------

TEST_F(ItemRows, CutThenUndoThenUndoAgain) {
    addSets();
    // A file of another use in the same work folder, which neither cut nor undo may touch.
    writeFile(work() / "temp001.dat", "ESTIMATE-SNAPSHOT");
    const auto itemsBefore = items();
    const auto setsBefore = setRows();

    cut({1001, 1002, 1003});
    const auto itemsCut = items();
    const auto setsCut = setRows();
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    // Set 1001 went with its head. In set 3005 the cut member 1002 is gone and 3002 moved up from
    // row 3 to row 2.
    EXPECT_EQ(setsCut, (std::vector<SetRowView>{{3005, 1, 3001, 3005, 3001}, {3005, 2, 3002, 3005, 3002}}));
    EXPECT_EQ(readFile(work() / "temp001.dat"), "ESTIMATE-SNAPSHOT");
    EXPECT_EQ(masters::ClipboardRowCount(work()), 3);

    undo();
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(setRows(), setsBefore);
    EXPECT_EQ(pictureOf(1002), "JPEG1002");

    // An undo leaves its own inverse as the new undo data, so undoing again acts as a redo and
    // leads back to the state after the cut.
    undo();
    EXPECT_EQ(items(), itemsCut);
    EXPECT_EQ(setRows(), setsCut);
    EXPECT_EQ(readFile(work() / "temp001.dat"), "ESTIMATE-SNAPSHOT");
}

TEST_F(ItemRows, MembersOfOneSetCutInAnyOrderComeBackAtTheirRows) {
    addSets();
    const auto setsBefore = setRows();
    // 3002 is row 3 and 1002 row 2 of set 3005; 3001 is row 2 of set 1001.
    cut({3002, 1002, 3001});
    // Both heads are still there, but each has lost its three members, so the set table is empty.
    EXPECT_EQ(setRows(), (std::vector<SetRowView>{}));
    undo();
    // Rows renumber as members leave. Taken in the order given, 3001 is row 2 of set 1001 at first
    // and row 1 once 1002 has gone. The undo has to allow for such shifts to give each row its
    // first number.
    EXPECT_EQ(setRows(), setsBefore);
}

TEST_F(ItemRows, CopyAfterCutLeavesNothingToUndo) {
    addSets();
    cut({1003});
    copy({3001});
    const auto before = items();
    // The copy replaced the undo data of the cut, so this undo does nothing and 1003 does not come
    // back.
    undo();
    EXPECT_EQ(items(), before);
    EXPECT_EQ(masters::ClipboardRowCount(work()), 1);
}

TEST_F(ItemRows, UndoSetRowsReplaysEachMarker) {
    addSets();
    // Row 2 of set 3005 removed (and the rest renumbered), a row added as row 3 of set 1001, and
    // set 1001's rows moved to 1009 by a code change.
    struct Case {
        const char* name;
        std::vector<TSetRow> records;
        std::vector<SetRowView> after;
    };
    // Builds one undo record. Kind 0 puts a removed row back, kind 1 deletes an added one, and
    // kind 2 moves a row to the previous codes in foCD and foHinCD.
    const auto rec = [](std::uint8_t kind, int cd, int gyo, int member, int ocd, int omember) {
        TSetRow r;
        r.kind = kind;
        r.fCD = cd;
        r.fGyo = static_cast<std::int16_t>(gyo);
        r.fHinCD = member;
        r.fBai = 1;
        r.foCD = ocd;
        r.foHinCD = omember;
        return r;
    };
    // The first case inserts 4001 at row 2 of set 3005, so 1002 and 3002 shift to rows 3 and 4.
    // The second deletes row 2 of set 1001 and 3002 moves up from 3 to 2. The third takes row 1
    // from set 3005 to 3009 without renumbering: rows 2 and 3 keep their numbers.
    const Case cases[] = {
        {"put back at its row",
         {rec(0, 3005, 2, 4001, 3005, 4001)},
         {{1001, 1, 1002, 1001, 1002},
          {1001, 2, 3001, 1001, 3001},
          {1001, 3, 3002, 1001, 3002},
          {3005, 1, 3001, 3005, 3001},
          {3005, 2, 4001, 3005, 4001},
          {3005, 3, 1002, 3005, 1002},
          {3005, 4, 3002, 3005, 3002}}},
        {"added row deleted, set renumbered",
         {rec(1, 1001, 2, 3001, 1001, 3001)},
         {{1001, 1, 1002, 1001, 1002},
          {1001, 2, 3002, 1001, 3002},
          {3005, 1, 3001, 3005, 3001},
          {3005, 2, 1002, 3005, 1002},
          {3005, 3, 3002, 3005, 3002}}},
        {"moved back under the previous codes",
         {rec(2, 3005, 1, 3001, 3009, 3001)},
         {{1001, 1, 1002, 1001, 1002},
          {1001, 2, 3001, 1001, 3001},
          {1001, 3, 3002, 1001, 3002},
          {3005, 2, 1002, 3005, 1002},
          {3005, 3, 3002, 3005, 3002},
          {3009, 1, 3001, 3009, 3001}}},
    };
    // Taken once for the whole loop, as each case ends back in this state and the next one starts
    // from it.
    const auto original = setRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TSetRow> inverse;
        {
            db::Table set(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M6HINSET));
            set.open();
            db::Transaction tx(set.database());
            // The records handed back undo this very call. The second block applies them and must
            // arrive at the original rows.
            inverse = masters::UndoSetRows(tables(), c.records);
            // The transaction is the caller's here, around the call, and it is committed before
            // setRows reads the table.
            tx.commit();
        }
        EXPECT_EQ(setRows(), c.after);
        {
            db::Table set(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M6HINSET));
            set.open();
            db::Transaction tx(set.database());
            masters::UndoSetRows(tables(), inverse);
            tx.commit();
        }
        EXPECT_EQ(setRows(), original);
    }
}

// --- paste ---------------------------------------------------------------------------------------------

TEST_F(ItemRows, PasteStopsAtTheEndOfTheClass) {
    copy({3001, 3002, 3005, 4001});
    paste(1998);
    // Four rows are on the clipboard, but from 1998 only 1998 and 1999 lie in class 1. The other
    // two are left out rather than running on into class 2.
    EXPECT_EQ(itemCodes(), (std::vector<int>{1998, 1999, 3001, 3002, 3005, 4001}));
    EXPECT_EQ(masters::PasteOverflowQuestion(1998, 4),
              "複写先の品ｺｰﾄﾞが 1999 を越えます。全てのﾚｺｰﾄﾞを複写できません。続行しますか？");
    // Four rows from 1996 end exactly at 1999, so there is nothing to ask. From 1998 they would
    // end at 2001.
    EXPECT_EQ(masters::PasteOverflowQuestion(1996, 4), std::nullopt);
    // Undo removes the new rows again.
    undo();
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
}

TEST_F(ItemRows, PasteOverARowIsUndoneWithItsPicture) {
    setPicture(3001, "NEW");
    setPicture(3002, "OLD");
    setField(3001, "fTanka", 500.0);
    copy({3001});
    paste(3002);
    EXPECT_EQ(pictureOf(3002), "NEW");
    undo();
    EXPECT_EQ(pictureOf(3002), "OLD");
    // Undoing the undo brings the pasted picture back, so the first undo must have saved "NEW"
    // before putting "OLD" in its place.
    undo();
    EXPECT_EQ(pictureOf(3002), "NEW");
}

TEST_F(ItemRows, PasteWithoutPictureKeepsTheTargetsAndLeavesNewRowsEmpty) {
    setPicture(3001, "SRC");
    setPicture(3002, "KEEP");
    // The same code twice gives two clipboard rows: one lands on the existing 3002, the other
    // makes the new item 3003.
    copy({3001, 3001});
    masters::PasteFields fields = masters::AllPasteFields();
    // Clearing a bit leaves that field out of the paste; the other fields are still written.
    fields.reset(static_cast<std::size_t>(PasteField::Image));
    fields.reset(static_cast<std::size_t>(PasteField::Mei));
    paste(3002, fields);
    EXPECT_EQ(pictureOf(3002), "KEEP");
    EXPECT_EQ(pictureOf(3003), "(null)");
    // An unchecked name stays on the existing row and is empty on the new one; numbers are 0.
    const auto all = items();
    // Items are in code order, so all[1] is 3002 and all[2] the new 3003.
    EXPECT_EQ(std::get<1>(all[1]), "ボルト");
    EXPECT_EQ(std::get<1>(all[2]), "");
    EXPECT_EQ(std::get<5>(all[2]), 0.0);
}

TEST_F(ItemRows, PastedSetFlagsAndSets) {
    addSets();
    copy({1001, 1002});
    // 1001 becomes 2001 and 1002 becomes 2002.
    paste(2001);
    EXPECT_EQ(flagOf(2001), "1");
    EXPECT_EQ(flagOf(2002), "");  // a pasted member belongs to no set
    std::vector<SetRowView> copied;
    for (const SetRowView& r : setRows()) {
        if (r.fCD == 2001) {
            copied.push_back(r);
        }
    }
    // The copied set keeps the original members: row 1 still names 1002, not the 2002 pasted
    // beside it.
    EXPECT_EQ(copied,
              (std::vector<SetRowView>{
                  {2001, 1, 1002, 2001, 1002}, {2001, 2, 3001, 2001, 3001}, {2001, 3, 3002, 2001, 3002}}));
    // A copied head pasted over itself keeps its set.
    const auto before = setRows();
    copy({1001});
    // Source and target set are the same here. Clearing the target's rows before the source's are
    // read would lose them.
    paste(1001);
    EXPECT_EQ(setRows(), before);

    // A cut head pasted again keeps its flag but has no set rows.
    cut({1001});
    // The set rows went with the cut head, so there are none left to copy when it is pasted.
    paste(2005);
    EXPECT_EQ(flagOf(2005), "1");
    for (const SetRowView& r : setRows()) {
        EXPECT_NE(r.fCD, 2005);
    }
}

TEST_F(ItemRows, PasteOverASetHeadIsUndoneWithItsSetAndMembers) {
    addSets();
    const auto itemsBefore = items();
    const auto setsBefore = setRows();
    copy({1001, 1003});
    paste(3005);  // 3005, a head, becomes a copy of head 1001; 3006 is new
    EXPECT_EQ(flagOf(3005), "1");
    undo();
    // The view includes the flags, so this covers the members' flags as well as the head, and it
    // shows that the new 3006 is gone.
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(setRows(), setsBefore);
}

TEST_F(ItemRows, PasteTargetRefusals) {
    // Takes the place of the class lookup: only classes 3 and 4 exist, so the well-formed 5001 is
    // refused for its class.
    const auto exists = [](int c) { return c == 3 || c == 4; };
    // Each input gets one refusal. 1000 is below 1001 too, but it is told about its last three
    // digits, not about the range; 4000 fails the same way although class 4 exists.
    const std::pair<const char*, const char*> cases[] = {
        {"abc",
         "\r\n'abc' は有効な整数値ではありません。\r\n品ｺｰﾄﾞは 1001 ～ 90999 の整数で入力してください。"},
        {"", "\r\n'' は有効な整数値ではありません。\r\n品ｺｰﾄﾞは 1001 ～ 90999 の整数で入力してください。"},
        {"999", "品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {"91000", "品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。"},
        {"1000", "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
        {"4000", "品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。"},
        {"5001", "分類ｺｰﾄﾞ 5 がありません。分類を登録してからこの処理を行って下さい。"},
    };
    for (const auto& [input, refusal] : cases) {
        EXPECT_EQ(masters::PasteTargetRefusal(input, exists), std::optional<std::string>(refusal)) << input;
    }
    // 999 is the highest number within a class, so 4999 is accepted.
    EXPECT_EQ(masters::PasteTargetRefusal("4999", exists), std::nullopt);
}

TEST_F(ItemRows, AFailingPasteChangesNothingAndKeepsTheUndo) {
    cut({3002, 4001});
    const std::string undoFile = readFile(work() / "hinundo1.dat");
    // Without undo data the comparison after the failed paste would hold for two empty strings and
    // prove nothing.
    ASSERT_FALSE(undoFile.empty());
    const auto before = items();
    // The second new row fails in the table.
    db::Database::open(db::Location::folderAt(root_ / "items"))
        ->exec(
            "CREATE TRIGGER fail_paste BEFORE INSERT ON \"M8HINMEI.DB\" WHEN NEW.\"fCD\" = 2002 "
            "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    EXPECT_ANY_THROW(paste(2001));
    // 2001 goes in before the trigger stops 2002, so equal items show that the first row was taken
    // back as well.
    EXPECT_EQ(items(), before);
    // The paste may replace the undo data only when it succeeds; otherwise the earlier cut could
    // no longer be undone.
    EXPECT_EQ(readFile(work() / "hinundo1.dat"), undoFile);
    // The cut can still be undone.
    undo();
    // The trigger is still in place but fires for code 2002 alone, so putting 3002 and 4001 back
    // is not hindered.
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
}

// A cut, a copy, a paste and an undo stopped on their progress at the second row: the rows, the clipboard
// and the undo data are as they were.
TEST_F(ItemRows, StoppedRowCommandsChangeNothing) {
    // Gives the clipboard and the undo data two rows each, so the paste and undo cases below have
    // something to work on.
    cut({3002, 4001});
    const auto before = items();
    const std::string clipboard = readFile(work() / "temphin.dat");
    const std::string undoFile = readFile(work() / "hinundo1.dat");
    ASSERT_FALSE(clipboard.empty());
    struct Case {
        const char* what;
        std::function<void(ui::RunProgress*)> run;
        std::string begun;
    };
    // Each command handles two rows, so a stop at the second comes when the work is nearly done.
    const std::vector<Case> cases = {
        {"cut",
         [&](ui::RunProgress* p) {
             masters::CutItemRows(tables(), work(), {3001, 3005}, true, p);
         },
         "切り取っています 2 行"},
        {"copy",
         [&](ui::RunProgress* p) {
             masters::CutItemRows(tables(), work(), {3001, 3005}, false, p);
         },
         "ｺﾋﾟｰしています 2 行"},
        {"paste",
         [&](ui::RunProgress* p) {
             masters::PasteItemRows(tables(), work(), 2001, masters::AllPasteFields(), p);
         },
         "貼り付けています 2 行"},
        {"undo", [&](ui::RunProgress* p) { masters::UndoItemRows(tables(), work(), p); },
         "元に戻しています 2 行"},
    };
    for (const Case& c : cases) {
        // A fresh progress for each case, since begun and counts are read from it after the run.
        testsupport::StoppingProgress stop(2);
        EXPECT_THROW(c.run(&stop), ui::RunStopped) << c.what;
        EXPECT_EQ(stop.begun, c.begun) << c.what;
        EXPECT_EQ(stop.counts, (std::vector<std::size_t>{1, 2})) << c.what;
        EXPECT_EQ(items(), before) << c.what;
        // Cut and copy would fill the clipboard anew. After a stop it must still hold the earlier
        // cut, which the later cases also rely on.
        EXPECT_EQ(readFile(work() / "temphin.dat"), clipboard) << c.what;
        EXPECT_EQ(readFile(work() / "hinundo1.dat"), undoFile) << c.what;
    }
}

TEST_F(ItemRows, RangeRefusals) {
    // With a class number the codes must lie within that class; with 0 they may run from 1001 to
    // 90999. Focus tells which input was refused: 0 the start, 1 the end.
    struct Case {
        const char *start, *end;
        int classNo;
        const char* text;
        int focus;
    };
    // For class 3 the borders are 3001 and 3999, so 3000 fails as a start and 4001 as an end. When
    // both codes are valid but in the wrong order, the refusal points to the start.
    const Case cases[] = {
        {"x", "3005", 3,
         "\r\n'x' は有効な整数値ではありません。\r\n開始品ｺｰﾄﾞは 3001 から 3999 "
         "までの整数で入力してください。",
         0},
        {"3001", "", 3,
         "\r\n'' は有効な整数値ではありません。\r\n終了品ｺｰﾄﾞは 3001 から 3999 "
         "までの整数で入力してください。",
         1},
        {"3000", "3005", 3, "\r\n開始品ｺｰﾄﾞは 3001 から 3999 までの値が許されます", 0},
        {"3001", "4001", 3, "\r\n終了品ｺｰﾄﾞは 3001 から 3999 までの値が許されます", 1},
        {"1000", "3005", 0, "\r\n開始品ｺｰﾄﾞは 1001 から 90999 までの値が許されます", 0},
        {"3005", "3001", 0, "\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい", 0},
    };
    for (const Case& c : cases) {
        const auto refusal = masters::CodeRangeRefusal(c.start, c.end, c.classNo);
        // The refusal is dereferenced next, so a missing one has to end the test here.
        ASSERT_TRUE(refusal) << c.start << "-" << c.end;
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // Start and end may be equal, which is a range of one item. The borders 1001 and 90999
    // themselves are allowed too.
    EXPECT_FALSE(masters::CodeRangeRefusal("3001", "3001", 3));
    EXPECT_FALSE(masters::CodeRangeRefusal("1001", "90999", 0));
}

}  // namespace
