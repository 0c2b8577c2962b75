#include "core/formulatables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/settingsrecord.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace {

namespace fs = std::filesystem;

// Records what the calculation tells or asks the user. A test sets choice beforehand; left empty,
// the host answers that no factor was picked.
class FormulaTablesHost : public core::FormulaHost {
public:
    void warn(const std::string& message) override { warnings.push_back(message); }
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows& rows, const std::string&,
                                          const std::string&) override {
        shown.push_back(rows);
        return choice;
    }
    std::vector<std::string> warnings;
    std::vector<core::LabourFactorRows> shown;
    std::optional<int> choice;
};

// One row of the line table below. The amount and the two quantities are strings because their
// fields are set as text, so a row can leave them empty.
struct Line {
    int gyoNo;
    int gyoKu;
    int hinsyu;
    std::string code;
    std::string kin;
    double gen;
    std::string mSu;
    std::string gSu;
    double kake;
};

// A work folder and a master folder in one: the estimate "FrmMis" with its header, item 1 with
// lines 1 to 12 (an automatic formula line at 10), a formula record, a category and the settings
// record.
class FormulaTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        // Process id and counter together give each test its own folder, also when several test
        // processes run at once.
        folder = fs::temp_directory_path() /
                 ("zolt_formulas_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // A process that ended early may have left a folder under a reused id; its old tables must
        // not mix with the new ones.
        fs::remove_all(folder);
        fs::create_directories(folder);
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder.string());
        auto database = db::Database::open(db::Location::folderAt(folder));
        for (const char* name : {"M8KENMEI.DB", "M8MEISAI.DB", "M6KIS.DB", "M7HINCD.DB", "M6FUK.DB"}) {
            database->createTable(core::tableDef(name));
        }
        // The settings layout with its first field as a key: the table layer cannot yet open a
        // table without one (its row query then selects no column). Fields are read by name, so
        // the key changes nothing here.
        db::TableDef drvDef = core::tableDef("M8drv.DB");
        drvDef.keyFieldCount = 1;
        database->createTable(drvDef);
        headers = table("M8KENMEI.DB");
        lines = table("M8MEISAI.DB");
        lineTable = table("M8MEISAI.DB");
        formula = table("M6KIS.DB");
        categories = table("M7HINCD.DB");
        drv = table("M8drv.DB");
        settings = std::make_unique<core::SettingsRecord>(*drv);
        drv->append();
        drv->field("fFLSu1").setFloat(1.2);
        drv->post();

        headers->append();
        headers->field("fMisNo").setString("FrmMis");
        headers->field("fHasu").setInteger(1);
        headers->field("fZHasu").setString("2");
        // 10 is the percentage that takes 10000 to 11000 in fSouTan; 90 below becomes J = 0.9 and,
        // in composite formulas, cuts A from 1000 to 900.
        headers->field("fZRitsu").setInteger(10);
        headers->field("fTRitsu").setInteger(90);
        for (int i = 1; i <= 5; ++i) {
            // Gives 10000, 11000, 12000, 13000 and 14000, so a test can tell from the value which
            // of the five fields was read.
            headers->field("fRoumu" + std::to_string(i)).setString(std::to_string(10000 + 1000 * (i - 1)));
        }
        headers->post();

        categories->append();
        categories->field("fCD").setInteger(500);
        categories->field("fKakeMei1").setString("普通作業員");
        categories->field("fKakeMei3").setString("型枠工");
        categories->post();

        // Rows that must not count carry conspicuous amounts where they have one (77777, 250000,
        // 999999, 888888), so a wrongly included line shows up in the sum.
        const Line rows[] = {
            {1, 0, 100, "1001", "50000", 40000, "10", "12", 0.5},
            {2, 0, 120, "2005", "150000", 90000, "5", "5", 1},
            {3, 6, 100, "91003", "", 0, "", "", 0},             // comment
            {4, 0, 0, "1002", "77777", 0, "1", "1", 1},         // no category
            {5, 7, 130, "3001", "", 0, "2", "3", 2},            // price word
            {6, 0, 9900, "4001", "30000", 20000, "1", "1", 0},  // expense
            {7, 5, 100, "91001", "250000", 0, "1", "6", 0},     // subtotal
            {8, 0, 110, "1010", "", 0, "", "", 0},              // empty numbers count 0
            {9, 8, 100, "91000", "", 0, "", "", 0},             // heading
            {10, 3, 500, "90001", "", 0, "1", "1", 0},          // the formula line
            {11, 0, 100, "1003", "999999", 999999, "9", "9", 9},
            {12, 0, 100, "1004", "888888", 888888, "9", "9", 9},
        };
        for (const auto& r : rows) {
            lines->append();
            lines->field("fMisNo").setString("FrmMis");
            lines->field("fKouNo").setInteger(1);
            lines->field("fGyoNo").setInteger(r.gyoNo);
            lines->field("fGyoKu").setInteger(r.gyoKu);
            lines->field("fHinsyu").setInteger(r.hinsyu);
            lines->field("fHinCD").setString(r.code);
            lines->field("fKin").setString(r.kin);
            lines->field("fGen").setFloat(r.gen);
            lines->field("fMSu").setString(r.mSu);
            lines->field("fGSu").setString(r.gSu);
            lines->field("fKake").setFloat(r.kake);
            // The formula line alone gets master prices and factors; fMKake2 stays unset to show
            // up as a missing value. The 1, 2 and 3 in the result fields are marks by which a test
            // sees that nothing was written.
            if (r.gyoNo == 10) {
                lines->field("fMei").setString("雑材料");
                lines->field("fMasTan").setFloat(1000);
                lines->field("fMasGen").setFloat(700);
                lines->field("fMKake1").setFloat(0.5);
                lines->field("fMKake3").setFloat(1.5);
                lines->field("fMTan").setString("1");
                lines->field("fMGen").setString("2");
                lines->field("fSouTan").setFloat(3);
            }
            lines->post();
        }
        // Line 1 of item 2 must not count either.
        lines->append();
        lines->field("fMisNo").setString("FrmMis");
        lines->field("fKouNo").setInteger(2);
        lines->field("fGyoNo").setInteger(1);
        lines->field("fHinsyu").setInteger(100);
        lines->field("fHinCD").setString("1005");
        lines->field("fKin").setString("123456");
        lines->post();

        setFormula("K*0.05", std::nullopt, "L*0.1", std::nullopt);
        // The calculation expects the target row to be in edit state already, as it sets fields
        // but leaves posting to its caller.
        ASSERT_TRUE(lineTable->findKey({"FrmMis", 1, 10}));
        lineTable->edit();
    }
    void TearDown() override {
        // Taken down in reverse order of dependence: the settings record was built on drv, and the
        // tables were built on the session.
        settings.reset();
        for (auto* t : {&headers, &lines, &lineTable, &formula, &categories, &drv}) {
            t->reset();
        }
        session.reset();
        std::error_code ec;
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        fs::remove_all(folder, ec);
    }

    std::unique_ptr<db::Table> table(const char* name) {
        auto t = std::make_unique<db::Table>(*session, "ZOLTINI6", name);
        t->open();
        return t;
    }

    void setFormula(const std::string& siki1, std::optional<int> maru1, const std::string& siki2,
                    std::optional<int> maru2, int syuTai = 2) {
        if (formula->isEmpty()) {
            formula->append();
            formula->field("fCD1").setInteger(500);
            formula->field("fCD2").setInteger(90001);
        } else {
            formula->first();
            formula->edit();
        }
        formula->field("fSyuTai").setInteger(syuTai);
        formula->field("fSiki1").setString(siki1);
        formula->field("fSiki2").setString(siki2);
        // An absent digit is stored as null and not as 0, because 0 is a digit of its own that
        // rounds to units.
        maru1 ? formula->field("fMaru1").setInteger(*maru1) : formula->field("fMaru1").clear();
        maru2 ? formula->field("fMaru2").setInteger(*maru2) : formula->field("fMaru2").clear();
        formula->post();
    }

    void calc(FormulaTablesHost& host, const std::string& misNo = "FrmMis") {
        core::CalcAutoFormulaLine({*headers, *lines, *formula, *categories, *settings}, misNo, 1, 10,
                                  *lineTable, host);
    }
    std::string text(const char* field) { return lineTable->field(field).asString(); }

    fs::path folder;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Table> headers, lines, lineTable, formula, categories, drv;
    std::unique_ptr<core::SettingsRecord> settings;
};

TEST_F(FormulaTablesTest, SumsTheSelectedLinesAboveTheFormulaLine) {
    FormulaTablesHost host;
    calc(host);
    // Materials above line 10: lines 1 and 2 (200000 and 130000); the comment, the line without
    // category, the subtotal, the heading and lines 11 and 12 do not count.
    EXPECT_EQ(text("fMTan"), "10000");
    // The header's 10 % is added to the new price: 10000 + 1000 = 11000.
    EXPECT_EQ(lineTable->field("fSouTan").asFloat(), 11000);  // 10 %, truncated
    EXPECT_EQ(text("fMGen"), "13000");
    EXPECT_EQ(lineTable->state(), db::TableState::Edit);  // the caller posts
    EXPECT_TRUE(host.warnings.empty());
    // The range set on the shared lines cursor must be gone afterwards, or later searches would
    // see just part of the file.
    EXPECT_FALSE(lines->hasRange());

    setFormula("(M+N)*100+O", std::nullopt, "P", std::nullopt);
    calc(host);
    // M = 10*0.5 + 5*1 + 2*2, N = 12*0.5 + 5*1 + 3*2, O = 10+5+2, P = 12+5+3
    EXPECT_EQ(text("fMTan"), "3117");
    EXPECT_EQ(text("fMGen"), "20");

    setFormula("K", std::nullopt, "L", std::nullopt, 3);  // expenses
    calc(host);
    EXPECT_EQ(text("fMTan"), "30000");
    EXPECT_EQ(text("fMGen"), "20000");
}

TEST_F(FormulaTablesTest, ReadsTheHeaderLineAndSettingsLetters) {
    FormulaTablesHost host;
    setFormula("A+B+E+I+J*100+V", std::nullopt, "C+Q*10", std::nullopt);
    calc(host);
    EXPECT_EQ(text("fMTan"), "25790");  // 1000 + 700 + 10000 + 14000 + 90 + 0
    // C is the first factor and Q the third: 0.5 + 1.5 * 10 = 15.5. With no digit set the fraction
    // stays.
    EXPECT_EQ(text("fMGen"), "15.5");

    // The formula's own digit, then the settings record's price band.
    setFormula("A*1.2345", 1, "A*12.345", std::nullopt);
    // Changed through drv after the settings record was made, so the calculation has to pick up
    // the new value. The two digits use different scales: 1 in the formula turns 1234.5 into 1230,
    // while 3 in the settings turns 12345 into 12300.
    drv->edit();
    drv->field("fTHasu4").setInteger(3);
    drv->post();
    calc(host);
    EXPECT_EQ(text("fMTan"), "1230");
    EXPECT_EQ(text("fMGen"), "12300");
}

TEST_F(FormulaTablesTest, AsksForTheLabourFactorWithTheCategoryNames) {
    FormulaTablesHost host;
    // Factors are chosen by a number from 1, so 3 means fMKake3 and T becomes 1.5, whereas the
    // arrays shown to the host count from 0.
    host.choice = 3;
    setFormula("T*1000", std::nullopt, "B", std::nullopt);
    calc(host);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].code, "90001");
    EXPECT_EQ(host.shown[0].name, "雑材料");
    EXPECT_EQ(host.shown[0].factorNames[0], "普通作業員");
    EXPECT_EQ(host.shown[0].factorNames[2], "型枠工");
    EXPECT_EQ(host.shown[0].factorValues[0], 0.5);
    EXPECT_EQ(host.shown[0].factorValues[1], std::nullopt);
    EXPECT_EQ(text("fMTan"), "1500");
}

TEST_F(FormulaTablesTest, NothingChangesWithoutAHeaderOrWhenAFormulaFails) {
    FormulaTablesHost host;
    // No header has this number, so the call returns without an exception and the marks 1 and 2
    // stay.
    calc(host, "FrmMis2");
    EXPECT_EQ(text("fMTan"), "1");
    EXPECT_EQ(text("fMGen"), "2");

    // The first formula is valid and would give 1000. That fMTan still holds 1 afterwards shows
    // that both formulas are worked out before a field is written.
    setFormula("A", std::nullopt, "U*2", std::nullopt);  // U is no letter of automatic formulas
    try {
        calc(host);
        ADD_FAILURE();
    } catch (const core::FormulaError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("工事項目1の10行目"), std::string::npos) << what;
        EXPECT_NE(what.find("U*2"), std::string::npos) << what;
    }
    EXPECT_EQ(text("fMTan"), "1");
    EXPECT_EQ(lineTable->field("fSouTan").asFloat(), 3);

    // A word in the amount of a counted line above.
    setFormula("K", std::nullopt, "0", std::nullopt);
    ASSERT_TRUE(lines->findKey({"FrmMis", 1, 2}));
    lines->edit();
    lines->field("fKin").setString("abc");
    lines->post();
    EXPECT_THROW(calc(host), core::FormulaError);
    EXPECT_EQ(text("fMTan"), "1");
    // The range must also be lifted when the calculation leaves by an exception.
    EXPECT_FALSE(lines->hasRange());
}

TEST_F(FormulaTablesTest, CompositeInputsFromTheTables) {
    auto fuk = table("M6FUK.DB");
    fuk->append();
    fuk->field("fCD").setInteger(3);
    fuk->field("fMei").setString("型枠");
    fuk->field("fSiki1").setString("A*C+L");
    fuk->field("fMaru1").setInteger(0);
    fuk->field("fSiki2").setString("B");
    fuk->post();
    const core::CompositeFormula f = core::CompositeFormulaOf(*fuk);
    EXPECT_EQ(f.fCD, 3);
    EXPECT_EQ(f.fSiki1, "A*C+L");
    EXPECT_EQ(f.fMaru1, 0);
    EXPECT_EQ(f.fMaru2, std::nullopt);

    // FormulaHeaderOf is given just the table and reads the row it stands on, so the header has to
    // be found first.
    ASSERT_TRUE(headers->locate("fMisNo", db::Value("FrmMis")));
    const core::FormulaHeader h = core::FormulaHeaderOf(*headers);
    EXPECT_EQ(h.fZHasu, 2);
    EXPECT_EQ(h.fRoumu[4], 14000);
    const core::CompositeLine line = core::CompositeLineOf(*lineTable);
    // Stored as text, read as a number; the row is still in edit state from the setup.
    EXPECT_EQ(line.fMTan, 1);
    EXPECT_EQ(line.fMKake[2], 1.5);
    FormulaTablesHost host;
    int factorNo = 0;
    // A = 1000 × 90 % = 900; C = 0.5; L = 1.2: 451.2, rounded to units by the formula's digit.
    EXPECT_EQ(core::CalcCompositePrice(f.fSiki1, core::RoundingDigit(f.fMaru1), 0, factorNo, line, h,
                                       core::FormulaSettingsOf(*settings), host),
              451);
    // The number comes back through the argument: C took the first factor, so 0 became 1.
    EXPECT_EQ(factorNo, 1);
}

}  // namespace
