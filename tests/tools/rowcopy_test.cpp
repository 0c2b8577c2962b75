/*
 * Fills tables of the current layout from older ones and checks what arrives, taking the old rows
 * either from a table written through the database layer or from the bytes of an old table file.
 * Each test builds a source in one temporary folder, creates the target from the current schema in
 * another, runs a copy and reads the target back through a new table object. The target is handed
 * to the copy unopened. The cases cover field matching, blanks, conversion between kinds, names
 * taken from two fields, and a copy that fails inside the caller's transaction.
 */
#include "tools/rowcopy.h"

#include <gtest/gtest.h>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/oldtablebytes.h"
#include "tests/support/tempdir.h"
#include "tools/oldtable.h"

namespace {

using db::FieldType;

class RowCopy : public ::testing::Test {
protected:
    RowCopy() {
        // Both folders must exist before the databases are opened on them.
        std::filesystem::create_directories(dir_ / "src");
        std::filesystem::create_directories(dir_ / "dst");
        source_ = db::Database::open(db::Location::folderAt(dir_ / "src"));
        target_ = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    }

    // db::Table takes the folder as text, here with a closing slash, while Database::open gets the
    // path itself.
    std::string sourceFolder() const { return (dir_ / "src").string() + "/"; }
    std::string targetFolder() const { return (dir_ / "dst").string() + "/"; }

    // A source table of an older layout with its rows.
    void makeSource(const db::TableDef& def, const std::vector<std::vector<db::Value>>& rows) {
        source_->createTable(def);
        // The table object ends with this function, so nothing of it is still open when a test
        // opens the same source for the copy.
        db::Table t(session_, sourceFolder(), def.name);
        t.open();
        for (const auto& row : rows) {
            t.append();
            // Values go in by position: a row lists them in the order of the definition's fields,
            // and a shorter row leaves the last fields unset. nullptr stands for a null value.
            for (std::size_t i = 0; i < row.size(); ++i) {
                t.field(static_cast<int>(i)).setValue(row[i]);
            }
            t.post();
        }
    }

    // The class name test calls this again for a table that already holds rows and then expects
    // just the two rows of the next copy.
    void makeTarget(std::string_view name) { target_->createTable(core::tableDef(name)); }

    // Reads through its own table object, so it sees the posted rows and not the copy's record
    // buffer. The result is indexed by row in table order, then by field in the target's order.
    std::vector<std::vector<db::Value>> targetRows(std::string_view name) {
        db::Table t(session_, targetFolder(), std::string(name));
        t.open();
        std::vector<std::vector<db::Value>> rows;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<db::Value> row;
            for (int i = 0; i < t.fieldCount(); ++i) {
                row.push_back(t.field(i).value());
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Declared ahead of the databases: members are destroyed in reverse order, so the folders
    // outlast the databases opened in them.
    TempDir dir_;
    db::Session session_{"rowcopy"};
    std::shared_ptr<db::Database> source_;
    std::shared_ptr<db::Database> target_;
};

TEST_F(RowCopy, AnEmptySourceAddsNoRow) {
    makeSource({"M5HINSET.db", {{"fCD", FieldType::Int32, 0}}, 0, {}}, {});
    makeTarget(core::tablefile::M6HINSET);
    db::Table src(session_, sourceFolder(), "M5HINSET.db");
    db::Table dst(session_, targetFolder(), std::string(core::tablefile::M6HINSET));
    tools::TableRowSource rows(src);
    // The return value is the number of rows copied, and the target is closed when the copy
    // returns.
    EXPECT_EQ(tools::CopyDisRows(rows, dst), 0);
    EXPECT_FALSE(dst.active());
    EXPECT_TRUE(targetRows(core::tablefile::M6HINSET).empty());
}

TEST_F(RowCopy, FieldsMatchByNameWithoutCaseAndMissingNumbersBecomeZero) {
    // fBai feeds fbai; fOld has no target; foCD and foHinCD are not in the source.
    makeSource({"M5HINSET.db",
                {{"fCD", FieldType::Int32, 0},
                 {"fOld", FieldType::Text, 10},
                 {"FGYO", FieldType::Int16, 0},
                 {"fHinCD", FieldType::Int32, 0},
                 {"fBai", FieldType::Int16, 0}},
                0,
                {}},
               {{1, "gone", 1, 1001, 3}, {1, "gone", 2, 1002, nullptr}});
    makeTarget(core::tablefile::M6HINSET);
    db::Table src(session_, sourceFolder(), "M5HINSET.db");
    db::Table dst(session_, targetFolder(), std::string(core::tablefile::M6HINSET));
    tools::TableRowSource rows(src);
    EXPECT_EQ(tools::CopyDisRows(rows, dst), 2);
    const auto out = targetRows(core::tablefile::M6HINSET);
    ASSERT_EQ(out.size(), 2u);
    // fCD, fGyo, fHinCD, fbai, foCD, foHinCD
    EXPECT_EQ(out[0], (std::vector<db::Value>{1, 1, 1001, 3, 0, 0}));
    // The null fBai of this row turns into 0, just like foCD and foHinCD, which the source lacks
    // altogether. The 2 in second place came from "FGYO", matched in spite of its case.
    EXPECT_EQ(out[1], (std::vector<db::Value>{1, 2, 1002, 0, 0, 0}));
}

// An old item table file with its blob file, read into the current item table.
TEST_F(RowCopy, ItemsFromAnOldTableFileKeepColourBlankAndCutTextsAtACharacter) {
    using namespace oldtablebytes;
    BlobFile mb;
    const std::string picture = std::string("BM", 2) + std::string(700, '\x07');
    // The item record carries the picture's place in the blob file, so the picture has to be added
    // before the records are built.
    const std::uint32_t pictureAt = mb.addSingle(picture);
    Table t;
    t.fields = {{"fCD", kLong, 4},        {"fMei", kAlpha, 100},  {"fTani", kAlpha, 4},
                {"fTanka", kNumber, 8},   {"fKake1", kNumber, 8}, {"fHinsyu", kShort, 2},
                {"fImage", kGraphic, 11}, {"fMemo", kMemo, 20}};
    // 79 single-byte characters, then 鉄 across the 80-byte boundary.
    const std::string longName = std::string(79, 'a') + "\x93\x53\x8B\xD8";
    // Each record is a plain run of bytes, so its parts must follow the field list in order and
    // width: 4 + 100 + 4 + 8 + 8 + 2 + 11 + 20 = 157 bytes in both. A part of the wrong width
    // would shift all fields after it.
    t.records = {
        int32(1001) + alpha(longName, 100) + alpha("\x82\x8D", 4) + real(1200.5) + blank(8) + int16(2) +
            blobField(picture, 11, pictureAt) + blank(20),
        int32(1002) + alpha("\x93\x53\x8B\xD8", 100) + blank(4) + blank(8) + real(0.5) + blank(2) +
            blank(11) + blank(20),
    };
    writeBytes(dir_ / "src" / "M6HINMEI.DB", t.build());
    // The blob file lies beside the table under the same base name; the reader below is given only
    // the path of the .DB file.
    writeBytes(dir_ / "src" / "M6HINMEI.MB", mb.bytes());
    makeTarget(core::tablefile::M8HINMEI);

    auto old = tools::OldTable::open(dir_ / "src" / "M6HINMEI.DB");
    db::Table dst(session_, targetFolder(), std::string(core::tablefile::M8HINMEI));
    EXPECT_EQ(tools::CopyHinRows(*old, dst), 2);

    dst.open();
    ASSERT_TRUE(dst.findKey({1001}));
    // The letters fill bytes 1 to 79 and the two bytes of 鉄 would be 80 and 81. Half a character
    // may not be stored, so the text ends after the 79 letters.
    EXPECT_EQ(dst["fMei"].asString(), std::string(79, 'a'));
    EXPECT_EQ(dst["fTani"].asString(), "ｍ");
    EXPECT_EQ(dst["fTanka"].asFloat(), 1200.5);
    // Blank in the old record, yet stored as 0 and not as null. The null check matters because
    // reading the value alone might not tell the two apart.
    EXPECT_FALSE(dst["fKake1"].isNull());
    EXPECT_EQ(dst["fKake1"].asFloat(), 0.0);
    EXPECT_EQ(dst["fHinsyu"].asInteger(), 2);
    EXPECT_EQ(dst["fImage"].asBlob(), picture);
    // The old table has none of the next four fields: colour and fHinban stay null, while fLMode
    // and fTeika get a value.
    EXPECT_TRUE(dst["fColor"].isNull());
    EXPECT_FALSE(dst["fLMode"].isNull());
    EXPECT_FALSE(dst["fTeika"].isNull());
    EXPECT_TRUE(dst["fHinban"].isNull());
    ASSERT_TRUE(dst.findKey({1002}));
    EXPECT_EQ(dst["fMei"].asString(), "鉄筋");
    EXPECT_EQ(dst["fKake1"].asFloat(), 0.5);
    EXPECT_EQ(dst["fHinsyu"].asInteger(), 0);
    EXPECT_TRUE(dst["fColor"].isNull());
}

// Both fMei and fMei2 feed the one class name, and the later of them in the source's field order
// wins unless it is null. With fMei first, row 1 keeps "鉄筋" because its fMei2 is null, and row 2
// becomes "鉄筋工事". With fMei2 first, fMei comes last and gives "鉄筋" in both rows.
TEST_F(RowCopy, ClassNamesFromFMei2FollowTheSourceFieldOrder) {
    makeSource({"M6HIMST.db",
                {{"fCD", FieldType::Int16, 0}, {"fMei", FieldType::Text, 30}, {"fMei2", FieldType::Text, 30}},
                1,
                {}},
               {{1, "鉄筋", nullptr}, {2, "鉄筋", "鉄筋工事"}});
    makeSource({"M7HIMST.db",
                {{"fCD", FieldType::Int16, 0}, {"fMei2", FieldType::Text, 30}, {"fMei", FieldType::Text, 30}},
                1,
                {}},
               {{1, "鉄筋工事", "鉄筋"}, {2, nullptr, "鉄筋"}});
    struct Case {
        const char* source;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"M6HIMST.db", {"鉄筋", "鉄筋工事"}}, Case{"M7HIMST.db", {"鉄筋", "鉄筋"}}}) {
        makeTarget(core::tablefile::M7HIMST);
        db::Table src(session_, sourceFolder(), c.source);
        db::Table dst(session_, targetFolder(), std::string(core::tablefile::M7HIMST));
        tools::TableRowSource rows(src);
        EXPECT_EQ(tools::CopyMstRows(rows, dst), 2);
        const auto out = targetRows(core::tablefile::M7HIMST);
        ASSERT_EQ(out.size(), 2u) << c.source;
        EXPECT_EQ(out[0][1], db::Value(c.names[0])) << c.source;
        EXPECT_EQ(out[1][1], db::Value(c.names[1])) << c.source;
        // The third source field is a name here, so the 0 also shows that fields are not copied by
        // position.
        EXPECT_EQ(out[0][2], db::Value(0)) << c.source;
    }
    // The generic copy knows no "fMei2": the class keeps its "fMei".
    makeTarget(core::tablefile::M7HIMST);
    db::Table src(session_, sourceFolder(), "M6HIMST.db");
    db::Table dst(session_, targetFolder(), std::string(core::tablefile::M7HIMST));
    tools::TableRowSource rows(src);
    tools::CopyDisRows(rows, dst);
    EXPECT_EQ(targetRows(core::tablefile::M7HIMST)[1][1], db::Value("鉄筋"));
}

TEST_F(RowCopy, ValuesConvertToTheTargetKindOrAreRefusedNamingTheField) {
    makeTarget(core::tablefile::M6TANI);  // fCode int16, fMei text 4
    // One source row and what should become of it. The two types describe the source's fields; the
    // target's stay the same in all cases. refusedField counts only when wantCode is null.
    struct Case {
        db::FieldType codeType;
        db::Value code;
        db::FieldType meiType;
        db::Value mei;
        db::Value wantCode;  // null: refused
        db::Value wantMei;
        const char* refusedField;
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text is read
    // as a number with the blanks around it ignored. A number too long for the text field is cut,
    // 1234567 to "1234", but a number outside the int16 range, such as 40000 against a maximum of
    // 32767, is refused, as are text without a number and binary data for a text field.
    const std::vector<Case> cases = {
        {FieldType::Float, 2.5, FieldType::Text, "m", 2, "m", ""},
        {FieldType::Float, 3.5, FieldType::Text, "m", 4, "m", ""},
        {FieldType::Float, -2.5, FieldType::Text, "m", -2, "m", ""},
        {FieldType::Text, " 12 ", FieldType::Float, 0.25, 12, "0.25", ""},
        {FieldType::Int32, 7, FieldType::Int32, 1234567, 7, "1234", ""},
        {FieldType::Int32, 40000, FieldType::Text, "m", nullptr, nullptr, "fCode"},
        {FieldType::Float, 1e300, FieldType::Text, "m", nullptr, nullptr, "fCode"},
        {FieldType::Text, "abc", FieldType::Text, "m", nullptr, nullptr, "fCode"},
        {FieldType::Int16, 1, FieldType::Binary, std::string("\x01\x02", 2), nullptr, nullptr, "fMei"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The field types differ from case to case, so each gets a source table of its own; the
        // target is only emptied.
        const std::string name = "SRC" + std::to_string(++n) + ".db";
        makeSource({name, {{"fCode", c.codeType, 10}, {"fMei", c.meiType, 10}}, 0, {}}, {{c.code, c.mei}});
        target_->emptyTable(core::tablefile::M6TANI);
        db::Table src(session_, sourceFolder(), name);
        db::Table dst(session_, targetFolder(), std::string(core::tablefile::M6TANI));
        tools::TableRowSource rows(src);
        if (c.wantCode.isNull()) {
            try {
                tools::CopyDisRows(rows, dst);
                ADD_FAILURE() << name << " was not refused";
            } catch (const tools::RowCopyError& e) {
                EXPECT_EQ(e.field(), c.refusedField) << name;
                // Source rows are counted from 1.
                EXPECT_EQ(e.row(), 1) << name;
                EXPECT_EQ(e.table(), "M6TANI.DB") << name;
            }
            // No half-filled row may stay behind, not even in the last case, where the code 1 is
            // valid and only fMei is refused.
            EXPECT_TRUE(targetRows(core::tablefile::M6TANI).empty()) << name;
        } else {
            tools::CopyDisRows(rows, dst);
            const auto out = targetRows(core::tablefile::M6TANI);
            ASSERT_EQ(out.size(), 1u) << name;
            EXPECT_EQ(out[0][0], c.wantCode) << name;
            EXPECT_EQ(out[0][1], c.wantMei) << name;
        }
    }
}

TEST_F(RowCopy, AKeyViolationInTheCallersTransactionLeavesTheTargetAsItWas) {
    makeSource({"M5BCO.db", {{"fBikCD", FieldType::Int16, 0}, {"fBikou", FieldType::Text, 36}}, 0, {}},
               {{1, "new one"}, {2, "new two"}, {1, "twice"}});
    makeTarget(core::tablefile::M6BCO);
    {
        // The block ends this table object before the same table is emptied and filled below.
        db::Table dst(session_, targetFolder(), std::string(core::tablefile::M6BCO));
        dst.open();
        dst.append();
        dst["fBikCD"].setInteger(9);
        dst["fBikou"].setString("old");
        dst.post();
    }
    db::Table src(session_, sourceFolder(), "M5BCO.db");
    db::Table dst(session_, targetFolder(), std::string(core::tablefile::M6BCO));
    try {
        // Lives inside the try block: when the copy throws, the transaction is destroyed
        // uncommitted before the handler runs, which takes back both the emptying and the rows
        // already added.
        db::Transaction tx(*target_);
        target_->emptyTable(core::tablefile::M6BCO);
        tools::TableRowSource rows(src);
        // Rows 1 and 2 go in; row 3 repeats code 1 and breaks the target's key, hence the row
        // number 3 below.
        tools::CopyDisRows(rows, dst);
        tx.commit();
        ADD_FAILURE() << "the duplicate key was not refused";
    } catch (const tools::RowCopyError& e) {
        EXPECT_EQ(e.row(), 3);
        EXPECT_EQ(e.source(), "M5BCO.db");
        EXPECT_EQ(std::string(e.what()), "M5BCO.db: 行 3: ｺｰﾄﾞ番号が重複しています（変換先 M6BCO.DB）");
    }
    // The copy closes the target on the way out of a failure too.
    EXPECT_FALSE(dst.active());
    const auto out = targetRows(core::tablefile::M6BCO);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][1], db::Value("old"));
}

}  // namespace
