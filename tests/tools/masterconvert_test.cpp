/*
 * Tests the conversion of one kind of master at a time, from the choice of its source to the rows
 * in the target. FindKindSource picks a DOS file or an old table by name, ConvertKind fills the
 * target from it, and KindLogLine words both results for the log. The fixture keeps sources in src
 * and targets in dst of one temporary folder. dst starts without tables, so each test decides
 * whether the conversion has to create its target or replace the rows of an existing one.
 */
#include "tools/masterconvert.h"

#include <gtest/gtest.h>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/oldtablebytes.h"
#include "tests/support/pgserver.h"
#include "tests/support/tempdir.h"
#include "tools/dosmasters.h"

namespace {

namespace fs = std::filesystem;
using tools::Road;

class MasterRun : public ::testing::Test {
protected:
    MasterRun() {
        fs::create_directories(dir_ / "src");
        fs::create_directories(dir_ / "dst");
    }

    std::string source() const { return (dir_ / "src").string() + "/"; }
    std::string target() const { return (dir_ / "dst").string() + "/"; }
    // The default content is no valid table; it serves the tests that choose a source by file name
    // alone.
    void put(const std::string& name, const std::string& bytes = "x") {
        writeBytes(dir_ / "src" / name, bytes);
    }

    // The source is looked up anew at each call, so its files must be in place before. An
    // exception from the conversion passes through to the test.
    tools::KindResult convert(int kind) {
        return tools::ConvertKind(kind, tools::FindKindSource(kind, source()), source(),
                                  db::Location::folderAt(target()), session_, target());
    }

    std::vector<std::vector<db::Value>> rows(std::string_view name) {
        db::Table t(session_, target(), std::string(name));
        t.open();
        std::vector<std::vector<db::Value>> out;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<db::Value> row;
            for (int i = 0; i < t.fieldCount(); ++i) {
                row.push_back(t.field(i).value());
            }
            out.push_back(row);
        }
        return out;
    }

    TempDir dir_;
    db::Session session_{"run"};
};

// An old table file of the given fields and records.
std::string oldTable(std::vector<oldtablebytes::Field> fields, std::vector<std::string> records) {
    oldtablebytes::Table t;
    t.fields = std::move(fields);
    t.records = std::move(records);
    return t.build();
}

TEST_F(MasterRun, TheDosFileOrTheNewestTableIsChosen) {
    struct Case {
        std::vector<std::string> files;
        int kind;
        Road road;
        std::string source;
    };
    // A DOS file wins over tables, and a higher generation over a lower one. Items need both
    // tables of a generation: M7HINMEI.db without M7HIMST.db falls back to the M5 pair. HIN1 or
    // himst alone is enough for the DOS road, Hin2 alone is not. Letter case does not matter, and
    // the result keeps the name as spelled in the folder.
    const std::vector<Case> cases = {
        {{"M4Kis.dt", "M6KIS.db"}, 1, Road::Dos, "M4Kis.dt"},
        {{"M5KIS.db", "M6KIS.db"}, 1, Road::Tables, "M6KIS.db"},
        {{"M5KIS.DB"}, 1, Road::Tables, "M5KIS.DB"},
        {{"M5HINMEI.db", "M5HIMST.db", "M7HINMEI.db"}, 0, Road::Tables, "M5HINMEI.db"},
        {{"M6HINMEI.db", "M6HIMST.db", "M7HINMEI.db", "M7HIMST.db"}, 0, Road::Tables, "M7HINMEI.db"},
        {{"HIN1", "M7HINMEI.db", "M7HIMST.db"}, 0, Road::Dos, "HIN1"},
        {{"himst"}, 0, Road::Dos, "himst"},
        {{"Hin2"}, 0, Road::Missing, ""},
        {{"M4TIS.DT"}, 2, Road::Dos, "M4TIS.DT"},
        {{"\xC0\xDD\xB2.DT"}, 7, Road::Dos, "\xC0\xDD\xB2.DT"},
        {{"ﾀﾝｲ.dt", "M6Tani.db"}, 7, Road::Dos, "ﾀﾝｲ.dt"},
        {{"M5PRH.db", "M7PRH.db"}, 9, Road::Tables, "M7PRH.db"},
        {{"M4Kis.dt"}, 8, Road::Missing, ""},
    };
    for (const Case& c : cases) {
        // Files left from the case before would take part in the choice.
        fs::remove_all(dir_ / "src");
        fs::create_directories(dir_ / "src");
        for (const std::string& f : c.files) {
            put(f);
        }
        const tools::KindSource found = tools::FindKindSource(c.kind, source());
        EXPECT_EQ(found.road, c.road) << c.files[0] << " kind " << c.kind;
        // A missing source has an empty table name, which is what its case expects.
        const std::string got = found.road == Road::Dos ? found.dosFiles.at(0) : found.table;
        EXPECT_EQ(got, c.source) << c.files[0] << " kind " << c.kind;
    }
    // The log names a unit file whose name kept its Shift-JIS bytes readably.
    fs::remove_all(dir_ / "src");
    fs::create_directories(dir_ / "src");
    // C0 DD B2 is ﾀﾝｲ in Shift-JIS but not valid UTF-8, so the log has to convert the name. The
    // empty result passed below gives the 0 件.
    put("\xC0\xDD\xB2.DT");
    const std::string line = tools::KindLogLine(7, tools::FindKindSource(7, source()), {});
    EXPECT_EQ(line, "単位ファイル: DOS版 ﾀﾝｲ.DT から 0 件");
}

TEST_F(MasterRun, CustomersFromATableFillAMissingTargetWithItsIndexes) {
    using namespace oldtablebytes;
    put("M6TIS.db", oldTable({{"fTeiCD", kLong, 4}, {"fTei1", kAlpha, 30}, {"fCD2", kShort, 2}},
                             {int32(7) + alpha("\x8E\x52\x93\x63", 30) + int16(1)}));
    const tools::KindResult result = convert(2);
    EXPECT_EQ(result.rows, 1);
    const auto database = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    // The primary key is not listed in indexes, so a count of 1 means ix2 beside it.
    const db::TableDef def = database->tableDef(core::tablefile::M8TIS);
    ASSERT_EQ(def.indexes.size(), 1u);
    EXPECT_EQ(def.indexes[0].name, "ix2");
    const auto out = rows(core::tablefile::M8TIS);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], db::Value(7));
    EXPECT_EQ(out[0][1], db::Value("山田"));
    EXPECT_EQ(out[0][8], db::Value(0));  // fTRitsu, missing in the source
}

// The same kind from "M4Tis.dt" (128-byte records: code BE16 at 0, name at 2, rate BE16 at 86,
// rounding digit at 88, price pattern BE16 at 89) creates the missing table with its primary
// index only.
TEST_F(MasterRun, CustomersFromTheDosFileFillAMissingTargetWithoutTheGroupIndex) {
    std::string record(128, '\0');
    record.replace(0, 2, std::string("\x01\x2D", 2));   // 301
    record.replace(2, 4, "\x8E\x52\x93\x63");           // 山田
    // The explicit length matters: a plain literal would end at its leading NUL, and the
    // replacement would remove two bytes and shift the digit and the price pattern.
    record.replace(86, 2, std::string("\x00\x5A", 2));  // 90
    record[88] = '2';
    record.replace(89, 2, std::string("\x00\x03", 2));
    put("M4Tis.dt", record);
    EXPECT_EQ(convert(2).rows, 1);
    const auto database = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    EXPECT_TRUE(database->tableDef(core::tablefile::M8TIS).indexes.empty());
    const auto out = rows(core::tablefile::M8TIS);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], db::Value(301));
    EXPECT_EQ(out[0][1], db::Value("山田"));
    EXPECT_EQ(out[0][8], db::Value(90));
}

TEST_F(MasterRun, AnExistingTargetKeepsItsStructureAndLosesItsRows) {
    const auto database = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    db::TableDef own = core::tableDef(core::tablefile::M6BCO);
    // The additional index marks this very table: if the conversion dropped it and created it from
    // the standard definition, the index would be gone.
    own.indexes.push_back({"byText", {"fBikou"}, false, false, false});
    database->createTable(own);
    {
        db::Table t(session_, target(), std::string(core::tablefile::M6BCO));
        t.open();
        t.append();
        t["fBikCD"].setInteger(99);
        t.post();
    }
    // 72 bytes make two records of 36, each filled to the end without a NUL. Codes come from the
    // record numbers, so 99 must not reappear.
    put("M4BCO.DT", std::string(36, 'a') + std::string(36, 'b'));
    EXPECT_EQ(convert(4).rows, 2);
    EXPECT_EQ(database->tableDef(core::tablefile::M6BCO).indexes.size(), 1u);
    const auto out = rows(core::tablefile::M6BCO);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0], db::Value(1));
    EXPECT_EQ(out[1][1], db::Value(std::string(36, 'b')));
}

TEST_F(MasterRun, AFailingKindLeavesItsTargetAsItWas) {
    const auto database = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    database->createTable(core::tableDef(core::tablefile::M6TNT));
    {
        db::Table t(session_, target(), std::string(core::tablefile::M6TNT));
        t.open();
        t.append();
        t["fTanCD"].setInteger(1);
        t["fTMei"].setString("old");
        t.post();
    }
    // The first record is acceptable by itself and the second clashes with its key, so the failure
    // comes in the middle of the file; the old row must still be there afterwards.
    put("M4Tnt.dt", std::string(14 * 2, '\0'));  // two blank records: code 0 twice
    EXPECT_THROW(convert(3), tools::DosFileError);
    const auto out = rows(core::tablefile::M6TNT);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][1], db::Value("old"));

    // A short unit file likewise.
    database->createTable(core::tableDef(core::tablefile::M6TANI));
    {
        db::Table t(session_, target(), std::string(core::tablefile::M6TANI));
        t.open();
        t.append();
        t["fCode"].setInteger(1);
        t["fMei"].setString("m");
        t.post();
    }
    // The unit reader needs 160 bytes, so 100 blanks are refused.
    put("ﾀﾝｲ.dt", std::string(100, ' '));
    EXPECT_THROW(convert(7), tools::DosFileError);
    EXPECT_EQ(rows(core::tablefile::M6TANI).size(), 1u);
}

TEST_F(MasterRun, ItemsFromTablesBringClassesSetItemsAndCategoryFiles) {
    using namespace oldtablebytes;
    put("M6HINMEI.DB", oldTable({{"fCD", kLong, 4}, {"fMei", kAlpha, 40}, {"fColor", kLong, 4}},
                                {int32(1001) + alpha("\x93\x53\x8B\xD8", 40) + blank(4)}));
    put("m6himst.db", oldTable({{"fCD", kShort, 2}, {"fMei", kAlpha, 30}, {"fMei2", kAlpha, 30}},
                               {int16(1) + alpha("A", 30) + alpha("B", 30)}));
    put("M6HINSET.db", oldTable({{"fCD", kLong, 4}, {"fGyo", kShort, 2}, {"fBai", kShort, 2}},
                                {int32(1001) + int16(1) + int16(4)}));
    put("HINLOAD_KB.dat", "category file");
    // The target already has this file, and the source's name is partly in capitals: the copy must
    // replace the content under the target's spelling.
    writeBytes(dir_ / "dst" / "hinload_KB.dat", "old");
    const tools::KindSource found = tools::FindKindSource(0, source());
    ASSERT_EQ(found.road, Road::Tables);
    EXPECT_EQ(found.setTable, "M6HINSET.db");
    const tools::KindResult result = convert(0);
    // One item, one class and one set item; the copied category file is not counted.
    EXPECT_EQ(result.rows, 3);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(rows(core::tablefile::M8HINMEI).at(0).at(1), db::Value("鉄筋"));
    // A blank value in a column the old table has stays null, whereas the number column missing
    // from the old customer table became 0.
    EXPECT_TRUE(rows(core::tablefile::M8HINMEI).at(0).at(12).isNull());
    EXPECT_EQ(rows(core::tablefile::M7HIMST).at(0).at(1), db::Value("A"));  // "fMei2" is not carried over
    // Columns are matched by name: fBai is third in the old table but fourth here.
    EXPECT_EQ(rows(core::tablefile::M6HINSET).at(0).at(3), db::Value(4));
    EXPECT_EQ(readBytes(dir_ / "dst" / "hinload_KB.dat"), "category file");
    // A category file the source lacks is neither created nor reported, as the empty notes above
    // show.
    EXPECT_FALSE(fs::exists(dir_ / "dst" / "hinload_SK.dat"));
    const std::string line = tools::KindLogLine(0, found, result);
    EXPECT_NE(line.find("M6HINMEI.DB"), std::string::npos) << line;
    EXPECT_NE(line.find("3 件"), std::string::npos) << line;
}

// Items from tables into an office's master location on a server: the tables are created there
// and filled, and the category files, which a server location does not keep, stay in the source
// folder with a note in the log.
TEST_F(MasterRun, ItemsFromTablesIntoAServerLocationLeaveTheCategoryFilesWithANote) {
    using namespace oldtablebytes;
    put("M7HINMEI.DB",
        oldTable({{"fCD", kLong, 4}, {"fMei", kAlpha, 40}}, {int32(1001) + alpha("\x93\x53\x8B\xD8", 40)}));
    put("M7HIMST.DB", oldTable({{"fCD", kShort, 2}, {"fMei", kAlpha, 30}}, {int16(1) + alpha("A", 30)}));
    put("hinload_KB.dat", "category file");
    // One address serves twice: parsed as the target location, and as the plain string by which
    // tables are opened.
    const std::string location = PgServer::shared().freshUri("mconv");
    const tools::KindSource found = tools::FindKindSource(0, source());
    const tools::KindResult result =
        tools::ConvertKind(0, found, source(), db::Location::parse(location), session_, location);
    EXPECT_EQ(result.rows, 2);
    // Just the category file that is present gets a note; hinload_SK.dat, absent from the source,
    // is not mentioned.
    EXPECT_EQ(result.notes, std::vector<std::string>{"hinload_KB.dat はｻｰﾊﾞｰにはｺﾋﾟｰしません"});
    db::Table items(session_, location, std::string(core::tablefile::M8HINMEI));
    items.open();
    ASSERT_EQ(items.recordCount(), 1);
    EXPECT_EQ(items.field("fCD").asInteger(), 1001);
    EXPECT_EQ(items.field("fMei").asString(), "鉄筋");
    db::Table classes(session_, location, std::string(core::tablefile::M7HIMST));
    classes.open();
    EXPECT_EQ(classes.recordCount(), 1);
    EXPECT_EQ(readBytes(dir_ / "src" / "hinload_KB.dat"), "category file");
    const std::string line = tools::KindLogLine(0, found, result);
    EXPECT_NE(line.find("hinload_KB.dat はｻｰﾊﾞｰにはｺﾋﾟｰしません"), std::string::npos) << line;
}

TEST_F(MasterRun, ItemsFromDosFilesEmptyTheSetItems) {
    // The item reader refuses fewer than 179 records. ABC at the start names slot 1, which with
    // HIN1 gives code 1001.
    std::string hin(179 * 256, '\0');
    hin.replace(0, 3, "ABC");
    put("HIN1", hin);
    std::string classes(256, '\0');
    classes.replace(0, 2, "CL");
    put("Himst", classes);
    const auto database = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    // The set item added below has no counterpart in the DOS files, so the table has to end up
    // empty instead of being left alone.
    database->createTable(core::tableDef(core::tablefile::M6HINSET));
    {
        db::Table t(session_, target(), std::string(core::tablefile::M6HINSET));
        t.open();
        t.append();
        t["fCD"].setInteger(5);
        t.post();
    }
    // One item, and six classes because a 256-byte record yields six even when five are empty.
    EXPECT_EQ(convert(0).rows, 1 + 6);
    EXPECT_EQ(rows(core::tablefile::M8HINMEI).at(0).at(0), db::Value(1001));
    EXPECT_EQ(rows(core::tablefile::M7HIMST).size(), 6u);
    EXPECT_TRUE(rows(core::tablefile::M6HINSET).empty());
}

}  // namespace
