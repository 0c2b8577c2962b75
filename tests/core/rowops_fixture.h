/*
 * Gives each test a small estimate database of its own on disk and the means to change and inspect
 * it. SetUp makes the folders and tables, writes the rows, and then computes the totals from the
 * deepest item upwards, so that a test starts from a consistent state. The building and reading
 * helpers each open the table they need through the shared session for the length of one call. A
 * test usually changes rows, calls recalc where totals must follow, and compares through the
 * readers or two snapshots. TearDown lets go of the database before removing the folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/totals.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/estimatekey.h"
#include "tests/support/totalshost.h"

// A work folder with every work table and the settings record, and a master folder with the
// formula tables, all with the real layouts. The estimate "FrmMis" is a three-level tree with
// consistent totals:
//
//   item 0: 1 link 1 (×1) | 2 material 1000 | 3 link 4 (×1) | 4 subtotal 1-3
//   item 1: 1 material 100 | 2 link 2 (×2) | 3 material 300 | 4 subtotal 1-3 | 5 material 50
//   item 2: 1 link 3 (×1) | 2 material 20
//   item 3: 1 material 6
//   item 4: 1 material 8
//
// so item 3 = 6, item 2 = 26, item 1 = 502, item 4 = 8 and the estimate 1510 (cost amounts half).
namespace rowopstest {

namespace fs = std::filesystem;

using Fields = std::vector<std::pair<const char*, db::Value>>;

using testsupport::kMisNo;

using FakeHost = testsupport::WarningTotalsHost;

// Line makers.
inline Fields material(int kin) {
    // With quantity 1 the unit price equals the amount, so both are written directly. The cost is
    // an integer half: pass an even amount, or the odd unit is lost (5 would give 2).
    return {{"fGyoKu", 0},
            {"fHinsyu", 100},
            {"fHinCD", "1001"},
            {"fMSu", "1"},
            {"fGSu", "1"},
            {"fMTan", std::to_string(kin)},
            {"fMGen", std::to_string(kin / 2)},
            {"fKin", std::to_string(kin)},
            {"fGen", kin / 2},
            {"fZai", kin},
            {"fZGen", kin / 2}};
}
// The child's number goes in twice, as text in fHinCD and as a number in fSHin. No amounts are
// set: they are missing until recalc has run.
inline Fields link(int kouNo, const char* qty = "1", const char* name = "") {
    return {{"fGyoKu", 0}, {"fHinCD", std::to_string(kouNo)}, {"fSHin", kouNo}, {"fMei", name}, {"fMSu", qty},
            {"fGSu", qty}};
}
inline Fields subtotal(int first, int last) {
    return {
        {"fGyoKu", 5}, {"fHinCD", "91001"}, {"fMSu", std::to_string(first)}, {"fGSu", std::to_string(last)}};
}
inline Fields tax(int first, int last) {
    return {
        {"fGyoKu", 4}, {"fHinCD", "91002"}, {"fMSu", std::to_string(first)}, {"fGSu", std::to_string(last)}};
}
inline Fields comment(const char* code = "91003") {
    return {{"fGyoKu", 6}, {"fHinCD", code}};
}

class RowOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, the counter the tests
        // within one program.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() /
               ("zolt_rowops_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // Process ids come round again, so a folder left by an earlier run may bear this name, and
        // its tables would mix with the new ones.
        fs::remove_all(root);
        fs::create_directories(root / "work");
        fs::create_directories(root / "master");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", (root / "work").string());
        session->addAlias("ZOLTTBL6", (root / "master").string());
        work = db::Database::open(db::Location::folderAt(root / "work"));
        core::CreateWorkTables(*work);
        work->createTable(core::tableDef("M8drv.DB"));
        auto master = db::Database::open(db::Location::folderAt(root / "master"));
        for (const char* name : {"M6KIS.DB", "M7HINCD.DB"}) {
            master->createTable(core::tableDef(name));
        }
        // The settings record has to exist, but all its fields are left unset.
        add("M8drv.DB", {});

        // These are process-wide, so values left by an earlier test would otherwise change the
        // totals computed below.
        core::AmountRounding = 1;
        core::CostQtyMode = 1;

        db::Transaction tx(*work);
        addHeader(kMisNo);
        addItem(kMisNo, 0, 0);
        addItem(kMisNo, 1, 0);
        addItem(kMisNo, 2, 1);
        addItem(kMisNo, 3, 2);
        addItem(kMisNo, 4, 0);
        addLines(kMisNo, 0, {link(1, "1", "基礎工事"), material(1000), link(4), subtotal(1, 3)});
        addLines(kMisNo, 1, {material(100), link(2, "2"), material(300), subtotal(1, 3), material(50)});
        addLines(kMisNo, 2, {link(3), material(20)});
        addLines(kMisNo, 3, {material(6)});
        addLines(kMisNo, 4, {material(8)});
        tx.commit();
        // Children come before their parents, since a parent adds up its link lines. Item 3 gives
        // 6, item 2 gives 6 + 20 = 26, item 1 gives 100 + 2 × 26 + 300 + 50 = 502, and item 0
        // gives 502 + 1000 + 8 = 1510.
        recalc(kMisNo, {3, 2, 1, 4, 0});
    }

    void TearDown() override {
        // The handles go first, so that nothing is still open in the folder when it is deleted.
        work.reset();
        session.reset();
        // With an error code, remove_all does not throw when a file cannot be deleted, so cleaning
        // up does not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Work and master tables share one session and are told apart by alias alone.
    core::CalcTables tables() { return {*session, "ZOLTINI6", *session, "ZOLTTBL6"}; }

    // --- building ---

    void add(const char* table, const Fields& fields) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        t.append();
        for (const auto& [name, value] : fields) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void addHeader(const std::string& misNo) {
        add("M8KENMEI.DB",
            {{"fMisNo", misNo}, {"fZRitsu", 10}, {"fZHasu", "1"}, {"fHasu", 1}, {"fTRitsu", 100}});
    }
    // The root, item 0, is stored as its own parent, so a climb along fOKouNo has to stop at
    // number 0. A parent of 1000 is the one case that sets fFLG to 0.
    void addItem(const std::string& misNo, int kouNo, int parent, int prtFlg = 0) {
        add("M8KBN.DB", {{"fMisNo", misNo},
                         {"fKouNo", kouNo},
                         {"fOKouNo", parent},
                         {"fFLG", parent == 1000 ? 0 : 1},
                         {"fPrtFlg", prtFlg}});
    }
    void addLine(const std::string& misNo, int kouNo, int gyoNo, Fields fields) {
        // The key goes in front of a copy, leaving the caller's list alone. Since add sets fields
        // in order, an entry of the same name in the list would override the key.
        fields.insert(fields.begin(), {{"fMisNo", misNo}, {"fKouNo", kouNo}, {"fGyoNo", gyoNo}});
        add("M8MEISAI.DB", fields);
    }
    // Lines 1, 2, 3 ... of an item.
    void addLines(const std::string& misNo, int kouNo, const std::vector<Fields>& lines) {
        int gyoNo = 0;
        for (const Fields& line : lines) {
            addLine(misNo, kouNo, ++gyoNo, line);
        }
    }
    // What the window runs after the lines of an item changed, for each item in turn.
    void recalc(const std::string& misNo, const std::vector<int>& items) {
        core::ItemTotals totals(tables(), host);
        for (const int kouNo : items) {
            // Within an item the subtotal and tax lines are refreshed before the totals are taken.
            // Across items the given order is used as it is, so list children before parents.
            totals.RecalcSubtotalAndTaxLines(misNo, kouNo);
            totals.RecalcTotals(misNo, kouNo);
        }
    }

    // --- reading ---

    struct LineView {
        int gyoNo;
        std::string code;
        int kind;
        std::string first;  // fMSu
        std::string last;   // fGSu
        double kin;
    };
    std::vector<LineView> linesOf(const std::string& misNo, int kouNo, const char* table = "M8MEISAI.DB") {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        // The range fixes only the first two key fields and so spans all lines of the item. An
        // item without lines gives an empty list.
        t.setRange({misNo, kouNo}, {misNo, kouNo});
        std::vector<LineView> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back({static_cast<int>(t.field("fGyoNo").asInteger()), t.field("fHinCD").asString(),
                           static_cast<int>(t.field("fGyoKu").asInteger()), t.field("fMSu").asString(),
                           t.field("fGSu").asString(), t.field("fKin").asFloat()});
        }
        return out;
    }
    // The item numbers of an estimate, ascending.
    std::vector<int> itemsOf(const std::string& misNo) {
        db::Table t(*session, "ZOLTINI6", "M8KBN.DB");
        t.open();
        t.setRange({misNo}, {misNo});
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(static_cast<int>(t.field("fKouNo").asInteger()));
        }
        return out;
    }
    // A field of one row, as text ("" when the row is missing).
    std::string value(const char* table, const std::vector<db::Value>& key, const char* field) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        // An empty field also reads as "", so use number, which fails the test on a missing row,
        // where that difference matters.
        return t.findKey(key) ? t.field(field).asString() : std::string();
    }
    double number(const char* table, const std::vector<db::Value>& key, const char* field) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        EXPECT_TRUE(t.findKey(key)) << table;
        return t.field(field).asFloat();
    }
    int count(const char* table) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        return t.recordCount();
    }
    // Every row of the work tables, field by field, to compare a state before and after.
    std::vector<std::string> snapshot() {
        std::vector<std::string> rows;
        // The settings record and the master tables are left out, so changes there go unnoticed.
        // The table name in front of each row keeps equal rows of different tables apart.
        for (const char* name :
             {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8WMEI.DB", "M8WKBN.DB", "M6memo.db", "M7Grid.DB"}) {
            db::Table t(*session, "ZOLTINI6", name);
            t.open();
            for (t.first(); !t.eof(); t.next()) {
                std::string row = name;
                for (int i = 0; i < t.fieldCount(); ++i) {
                    row += "|" + t.field(i).asString();
                }
                rows.push_back(row);
            }
        }
        return rows;
    }

    fs::path root;
    std::unique_ptr<db::Session> session;
    std::shared_ptr<db::Database> work;
    FakeHost host;
};

}  // namespace rowopstest
