/*
 * Gives each test its own pair of database folders holding one small estimate, with helpers to
 * change its rows and check them. SetUp creates the folders, aliases and tables, opens the tables,
 * sets the calculation settings and fills the rows; TearDown undoes this in an order that keeps
 * the session alive longer than its tables. Writing and reading go through the same five table
 * objects, so a lookup moves the row that an earlier reference to that table stood on. The expect
 * helpers check the figures a test names and demand 0 from the rest of a fixed field list.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/estimatekey.h"

// A work folder and a master folder with the real table layouts, and a small estimate "FrmMis" in
// them: item 0 links item 1 (quantities 2 and 2), item 1 links item 2 (1.5 and 2); item 3 is
// linked by no line. The lines carry amounts, subtotal and tax lines with ranges, a composite line,
// a price word, an automatic formula line, a payment line, an expense line and a comment line with
// a labour factor. Item rows, link lines, subtotals and the header hold no totals yet.
namespace estimatetest {

namespace fs = std::filesystem;

using Fields = std::vector<std::pair<const char*, db::Value>>;
using Figures = std::map<std::string, double>;

using testsupport::kMisNo;

// Members are protected so that the classes TEST_F derives can use them. Header, item and line
// rows belong together by fMisNo, then fKouNo, then fGyoNo, the order in which the lookups pass
// their keys.
class EstimateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, the counter separates
        // tests within one program: the third test of process 4242 works in zolt_estimate_4242_2.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() /
               ("zolt_estimate_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // Process ids come round again, so a folder left by an aborted run may have this name; it
        // is cleared before tables are created in it.
        fs::remove_all(root);
        fs::create_directories(root / "work");
        fs::create_directories(root / "master");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        // The aliases must be known before open() is called below, since tables are named by alias
        // there. They lead to the same two folders in which the tables are created directly.
        session->addAlias("ZOLTINI6", (root / "work").string());
        session->addAlias("ZOLTTBL6", (root / "master").string());
        auto work = db::Database::open(db::Location::folderAt(root / "work"));
        for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8drv.DB"}) {
            work->createTable(core::tableDef(name));
        }
        auto master = db::Database::open(db::Location::folderAt(root / "master"));
        for (const char* name : {"M6KIS.DB", "M7HINCD.DB"}) {
            master->createTable(core::tableDef(name));
        }
        headers = open("ZOLTINI6", "M8KENMEI.DB");
        items = open("ZOLTINI6", "M8KBN.DB");
        lines = open("ZOLTINI6", "M8MEISAI.DB");
        drv = open("ZOLTINI6", "M8drv.DB");
        kis = open("ZOLTTBL6", "M6KIS.DB");

        // These settings are globals shared by the whole test program, so each test sets them
        // again, whatever an earlier one left behind.
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;

        add(*drv, {{"fBunS1", 3000},
                   {"fBunE1", 3099},
                   {"fBunS3", 5000},
                   {"fBunE3", 5999},
                   {"fBunS5", 6000},
                   {"fBunE5", 6099},
                   {"fBunS7", 7000},
                   {"fBunE7", 7099},
                   {"fBunS9", 8000},
                   {"fBunE9", 8099}});
        add(*kis, {{"fCD1", 500},
                   {"fCD2", 90001},
                   {"fSiki1", "K*0.05"},
                   {"fSiki2", "L*0.05"},
                   {"fSyuTai", 2},
                   {"fKeiKu", 3}});
        // Comes last because it writes through the tables opened above.
        addEstimate();
    }

    // The tables were built on a reference to the session, so they are released first; the folders
    // go last, when nothing here holds their files open.
    void TearDown() override {
        headers.reset();
        items.reset();
        lines.reset();
        drv.reset();
        kis.reset();
        session.reset();
        core::CostQtyMode = 1;
        std::error_code ec;
        // The error_code overload reports a failed deletion without throwing, so leftover files do
        // not fail the test.
        fs::remove_all(root, ec);
    }

    // Work and master tables are reached through the same session and told apart by alias alone.
    core::CalcTables calcTables() { return {*session, "ZOLTINI6", *session, "ZOLTTBL6"}; }

    // Returns the table already open and owned by the caller, who must let go of it before
    // TearDown resets the session.
    std::unique_ptr<db::Table> open(const char* alias, const char* name) {
        auto t = std::make_unique<db::Table>(*session, alias, name);
        t->open();
        return t;
    }

    // Appends and posts one row. Fields that are not named stay as append() leaves them, which is
    // how the estimate starts without totals.
    static void add(db::Table& t, const Fields& fields) {
        t.append();
        for (const auto& [name, value] : fields) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    void addHeader(const std::string& misNo, int zRitsu, const char* zHasu) {
        add(*headers,
            {{"fMisNo", misNo}, {"fZRitsu", zRitsu}, {"fZHasu", zHasu}, {"fHasu", 1}, {"fTRitsu", 100}});
    }
    // Parent 1000 stands for an item that no line links and gives fFLG 0; any other parent gives
    // 1. So item 3 gets 0, while item 2 under item 1 gets 1.
    void addItem(const std::string& misNo, int kouNo, int parent) {
        add(*items,
            {{"fMisNo", misNo}, {"fKouNo", kouNo}, {"fOKouNo", parent}, {"fFLG", parent == 1000 ? 0 : 1}});
    }
    void addLine(const std::string& misNo, int kouNo, int gyoNo, Fields fields) {
        // The list is taken by value so that the key fields can be put in front. Values are set in
        // list order, so a caller's pair with a key's name would overwrite that key.
        fields.insert(fields.begin(), {{"fMisNo", misNo}, {"fKouNo", kouNo}, {"fGyoNo", gyoNo}});
        add(*lines, fields);
    }

    // The field fGyoKu tells the kinds of line apart: 0 material, expense, link or blank, 1
    // composite, 3 automatic formula, 4 tax, 5 subtotal, 6 comment, 7 price word, 11 payment.
    // Amounts given here are inputs that fit together, so changing one means recomputing the tax
    // bases and tax amounts that rest on it.
    void addEstimate() {
        addHeader(kMisNo, 8, "2");  // 8 %, tax truncated
        // The parents given here agree with the link lines below: item 1 is linked from item 0,
        // and item 2 from item 1. Item 0 names itself as parent.
        addItem(kMisNo, 0, 0);
        addItem(kMisNo, 1, 0);
        addItem(kMisNo, 2, 1);
        addItem(kMisNo, 3, 1000);

        // Item 2: a material line, a composite line, a price word, a subtotal of 1-3 and a tax line
        // over 1-4.
        addLine(kMisNo, 2, 1,
                {{"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fHinCD", "1001"},
                 {"fMSu", "10"},
                 {"fGSu", "10"},
                 {"fKake", 0.5},
                 {"fMTan", "1000"},
                 {"fMGen", "800"},
                 {"fKin", "10000"},
                 {"fGen", 8000},
                 {"fZai", 10000},
                 {"fZGen", 8000},
                 {"fSouKin", 10800},
                 {"fTeiKin", 12000}});
        addLine(kMisNo, 2, 2,
                {{"fGyoKu", 1},
                 {"fHinsyu", 100},
                 {"fHinCD", "1002"},
                 {"fMSu", "2"},
                 {"fGSu", "2"},
                 {"fKake", 1.5},
                 {"fMTan", "1510"},
                 {"fMGen", "1000"},
                 {"fKin", "3020"},
                 {"fGen", 2000},
                 {"fZai", 3020},
                 {"fZGen", 2000},
                 {"fSouKin", 3261},
                 {"fRouTan", 15000},
                 {"fRouGen", 12000}});
        // The unit price is a word, so 702 cannot be worked out from quantity times price and has
        // to be given. With tax it is 758.16, cut to 758.
        addLine(kMisNo, 2, 3,
                {{"fGyoKu", 7},
                 {"fHinsyu", 100},
                 {"fHinCD", "1003"},
                 {"fMSu", "1"},
                 {"fGSu", "1"},
                 {"fMTan", "一式"},
                 {"fKin", "702"},
                 {"fZai", 702},
                 {"fSouKin", 758}});
        // On subtotal and tax lines fMSu and fGSu are no quantities but the first and last line of
        // the range, here 1 to 3.
        addLine(kMisNo, 2, 4, {{"fGyoKu", 5}, {"fHinCD", "91001"}, {"fMSu", "1"}, {"fGSu", "3"}});
        addLine(kMisNo, 2, 5,
                {{"fGyoKu", 4},
                 {"fHinCD", "91002"},
                 {"fMSu", "1"},
                 {"fGSu", "4"},
                 {"fMasTan", 13020},
                 {"fKin", "1041"}});

        // Item 1: a material line, the link to item 2, an expense line, an automatic formula line
        // (5 % of the material above), a tax line over 1-4, a payment line and a subtotal of 1-6.
        addLine(kMisNo, 1, 1,
                {{"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fHinCD", "1010"},
                 {"fMSu", "4"},
                 {"fGSu", "4"},
                 {"fKake", 0.25},
                 {"fMTan", "2500"},
                 {"fMGen", "1500"},
                 {"fKin", "10000"},
                 {"fGen", 6000},
                 {"fZai", 10000},
                 {"fZGen", 6000},
                 {"fSouKin", 10800}});
        // A link line has no fHinsyu, and its fHinCD is the number of the linked item. The two
        // quantities differ, so a calculation that takes the wrong one gives a different amount.
        addLine(kMisNo, 1, 2, {{"fGyoKu", 0}, {"fHinCD", "2"}, {"fMSu", "1.5"}, {"fGSu", "2"}});
        addLine(kMisNo, 1, 3,
                {{"fGyoKu", 0},
                 {"fHinsyu", 9900},
                 {"fHinCD", "5001"},
                 {"fMSu", "1"},
                 {"fGSu", "1"},
                 {"fMTan", "2000"},
                 {"fMGen", "1500"},
                 {"fKin", "2000"},
                 {"fGen", 1500},
                 {"fKeihi", 2000},
                 {"fKGen", 1500},
                 {"fSouKin", 2160}});
        addLine(kMisNo, 1, 4,
                {{"fGyoKu", 3},
                 {"fHinsyu", 500},
                 {"fHinCD", "90001"},
                 {"fMSu", "2"},
                 {"fGSu", "2"},
                 {"fMTan", "500"},
                 {"fMGen", "300"},
                 {"fSouTan", 540},
                 {"fKin", "1000"},
                 {"fGen", 600},
                 {"fZai", 1000},
                 {"fZGen", 600},
                 {"fSouKin", 1080}});
        // Item 2 comes to 10000 + 3020 + 702 + 1041 = 14763, and 1.5 times that is 22144.5,
        // rounded to 22145. The base is then 10000 + 22145 + 2000 + 1000 = 35145, and its 8 %,
        // 2811.6, is truncated to 2811.
        addLine(kMisNo, 1, 5,
                {{"fGyoKu", 4},
                 {"fHinCD", "91002"},
                 {"fMSu", "1"},
                 {"fGSu", "4"},
                 {"fMasTan", 35145},
                 {"fKin", "2811"}});
        addLine(kMisNo, 1, 6, {{"fGyoKu", 11}, {"fHinCD", "91004"}, {"fKin", "5000"}});
        // The range 1 to 6 deliberately spans the tax line and the payment line as well as the
        // ordinary ones.
        addLine(kMisNo, 1, 7, {{"fGyoKu", 5}, {"fHinCD", "91001"}, {"fMSu", "1"}, {"fGSu", "6"}});

        // Item 0: the link to item 1, a material line, a subtotal of 1-2, a comment with a labour
        // factor and a blank line (no code: never a link to item 0).
        addLine(kMisNo, 0, 1, {{"fGyoKu", 0}, {"fHinCD", "1"}, {"fMSu", "2"}, {"fGSu", "2"}});
        addLine(kMisNo, 0, 2,
                {{"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fHinCD", "1020"},
                 {"fMSu", "1"},
                 {"fGSu", "1"},
                 {"fKake", 2},
                 {"fMTan", "1000"},
                 {"fMGen", "700"},
                 {"fKin", "1000"},
                 {"fGen", 700},
                 {"fZai", 1000},
                 {"fZGen", 700},
                 {"fSouKin", 1080}});
        addLine(kMisNo, 0, 3, {{"fGyoKu", 5}, {"fHinCD", "91001"}, {"fMSu", "1"}, {"fGSu", "2"}});
        addLine(kMisNo, 0, 4,
                {{"fGyoKu", 6}, {"fHinCD", "91003"}, {"fMSu", "1"}, {"fGSu", "1"}, {"fKake", 1}});
        addLine(kMisNo, 0, 5, {{"fGyoKu", 0}});

        // Item 3, linked by no line.
        addLine(kMisNo, 3, 1,
                {{"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fHinCD", "1030"},
                 {"fMSu", "1"},
                 {"fGSu", "1"},
                 {"fKake", 0.33333},
                 {"fKin", "7777"},
                 {"fGen", 5000},
                 {"fZai", 7777},
                 {"fZGen", 5000}});
    }

    // --- reading ---

    db::Table& headerRow(const std::string& misNo = kMisNo) {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a missing row is
        // recorded as a failure and the table is returned all the same.
        EXPECT_TRUE(headers->findKey({misNo})) << misNo;
        return *headers;
    }
    db::Table& itemRow(int kouNo, const std::string& misNo = kMisNo) {
        EXPECT_TRUE(items->findKey({misNo, kouNo})) << misNo << " item " << kouNo;
        return *items;
    }
    // The result is the shared table and no copy of the row: read what is needed from one line
    // before asking for another.
    db::Table& lineRow(int kouNo, int gyoNo, const std::string& misNo = kMisNo) {
        EXPECT_TRUE(lines->findKey({misNo, kouNo, gyoNo})) << misNo << " line " << kouNo << "/" << gyoNo;
        return *lines;
    }
    double number(db::Table& row, const char* field) { return row.field(field).asFloat(); }

    // Changes only the named fields of an existing line; the others keep their values. It also
    // leaves the shared lines table on that row.
    void setLine(int kouNo, int gyoNo, const Fields& fields, const std::string& misNo = kMisNo) {
        db::Table& row = lineRow(kouNo, gyoNo, misNo);
        row.edit();
        for (const auto& [name, value] : fields) {
            row.field(name).setValue(value);
        }
        row.post();
    }

    // Every field named in `fields` of the row holds the figure; every other field of `all` holds 0.
    static void expectFigures(db::Table& row, const std::vector<const char*>& all, const Figures& figures,
                              const std::string& what) {
        for (const auto& [name, value] : figures) {
            // The doubles are compared exactly, without tolerance. Text fields such as fKin,
            // filled with "10000", are read as numbers too.
            EXPECT_EQ(row.field(name).asFloat(), value) << what << " " << name;
        }
        for (const char* name : all) {
            // A figure whose name is missing from the list has still been checked by the loop
            // above; the list only decides which other fields must be 0.
            if (!figures.contains(name)) {
                EXPECT_EQ(row.field(name).asFloat(), 0) << what << " " << name;
            }
        }
    }

    // The 22 totals of an item row.
    void expectItem(int kouNo, const Figures& figures, const std::string& misNo = kMisNo) {
        static const std::vector<const char*> all = {
            "fTKin",   "fTGen",    "fTZai",    "fTZGen",   "fTRou",    "fTRGen",  "fTKei", "fTKGen",
            "fTEKei",  "fTEGen",   "fTEKei1",  "fTEGen1",  "fTEKei2",  "fTEGen2", "fTZei", "fTKake1",
            "fTKake2", "fTSouKin", "fTNyukin", "fTKakeF1", "fTKakeF2", "fTTeiKin"};
        expectFigures(itemRow(kouNo, misNo), all, figures, misNo + " item " + std::to_string(kouNo));
    }

    // The header's totals.
    void expectHeader(const Figures& figures, const std::string& misNo = kMisNo) {
        static const std::vector<const char*> all = {
            "fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",   "fRGen",   "fKKin", "fKGen",
            "fTa0Kin", "fTa0Gen", "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei",  "fBuKin",
            "fBuGen",  "fSouKin", "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin"};
        expectFigures(headerRow(misNo), all, figures, misNo + " header");
    }

    // The fourteen amounts of a line and the fields that a link line carries.
    void expectLine(int kouNo, int gyoNo, const Figures& figures, const std::string& misNo = kMisNo) {
        // Typed fields such as fMSu, fMTan and fKake are not in this list, so a line passes
        // whatever they hold, unless the test names them.
        static const std::vector<const char*> all = {
            "fKin",    "fGen",    "fZai",    "fZGen",   "fRoumu",  "fRGen",  "fKeihi",  "fKGen",
            "fEKei",   "fEGen",   "fEKei1",  "fEGen1",  "fEKei2",  "fEGen2", "fMKake1", "fMasTan",
            "fMasGen", "fSouKin", "fTanStr", "fMKake4", "fMKake5", "fTeiKin"};
        expectFigures(lineRow(kouNo, gyoNo, misNo), all, figures,
                      misNo + " line " + std::to_string(kouNo) + "/" + std::to_string(gyoNo));
    }

    fs::path root;
    // Declared before the tables, because members are destroyed in reverse order and the tables
    // must go before the session they refer to.
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Table> headers, items, lines, drv, kis;
};

}  // namespace estimatetest
