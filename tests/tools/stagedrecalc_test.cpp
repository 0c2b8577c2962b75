#include <gtest/gtest.h>

#include "convertfixture.h"
#include "core/amountrows.h"
#include "core/recalc.h"
#include "core/rounding.h"
#include "tests/support/calcsettingsguard.h"

// The recalculation of a staged document, run on the converter's staging key in each amount
// rounding mode.
namespace {

using convert_test::ConvertTest;
using convert_test::Row;

constexpr const char* kRecalcKey = "FrmMis_cpy";

class StagedRecalc : public ConvertTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        addWork("M8KENMEI.DB", {{"fMisNo", kRecalcKey}, {"fKin", 5.0}, {"fBuKin2", 7.0}});
        for (auto [kou, parent] : {std::pair{0, 0}, {1, 0}, {2, 0}}) {
            addWork("M8KBN.DB", {{"fMisNo", kRecalcKey}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}});
        }
        // Item 2 has no lines but stale totals.
        setItem(2, {{"fTKin", 999.0}, {"fTKakeF1", 9.0}});

        line(0, 1, "1", 0, {{"fMSu", "3"}, {"fGSu", "3"}});  // item 1, three times
        line(0, 2, "1001", 0,
             {{"fKin", "100"},
              {"fGen", 80.0},
              {"fMSu", "2"},
              {"fGSu", "2"},
              {"fKake", 0.5},
              {"fHinsyu", 9900},
              {"fZai", 500.0},
              {"fZGen", 400.0}});
        line(0, 3, "91002", 4, {{"fKin", "10"}, {"fMSu", "1"}, {"fGSu", "1"}});  // tax
        int gyo = 4;
        for (int kind : {5, 6, 7, 8, 11}) {
            line(0, gyo++, "1002", kind,
                 {{"fKin", "1000"}, {"fGen", 1000.0}, {"fMSu", "1"}, {"fGSu", "1"}, {"fKake", 1.0}});
        }
        line(0, gyo, "2", 0, {{"fMSu", "1"}, {"fGSu", "1"}, {"fKin", "50"}});  // item 2
        line(1, 1, "1003", 0,
             {{"fKin", "333.5"}, {"fGen", 333.5}, {"fMSu", "1"}, {"fGSu", "1"}, {"fKake", 1.0}});
    }

    void line(int kou, int gyo, const char* code, int kind, const estimate_test::Values& values) {
        estimate_test::Values row = {
            {"fMisNo", kRecalcKey}, {"fKouNo", kou}, {"fGyoNo", gyo}, {"fHinCD", code}, {"fGyoKu", kind}};
        row.insert(row.end(), values.begin(), values.end());
        addWork("M8MEISAI.DB", row);
    }
    void setItem(int kou, const estimate_test::Values& values) {
        db::Table t(*session_, "ZOLTINI6", "M8KBN.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(kRecalcKey), db::Value(kou)}));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void setLine(int kou, int gyo, const estimate_test::Values& values) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(kRecalcKey), db::Value(kou), db::Value(gyo)}));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    Row lineRow(int kou, int gyo) {
        for (const Row& r : rowsOf("M8MEISAI.DB", kRecalcKey)) {
            if (r.at("fKouNo").toDouble() == kou && r.at("fGyoNo").toDouble() == gyo) {
                return r;
            }
        }
        ADD_FAILURE() << "no line " << kou << "/" << gyo;
        return {};
    }
    static double number(const Row& row, const char* name) {
        const db::Value& v = row.at(name);
        return v.isText() ? std::stod(v.text()) : v.toDouble();
    }
    core::CalcTables calc() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }

    testsupport::CalcSettingsGuard guard_;
};

TEST_P(StagedRecalc, ItemTreeInEachRoundingMode) {
    core::AmountRounding = GetParam();
    core::TreeRecalc(calc()).RecalcItemTree(kRecalcKey, 0);

    // 333.5 x 3 = 1000.5: half up, truncated or rounded up.
    const double link = GetParam() == 2 ? 1000 : 1001;
    const Row l = lineRow(0, 1);
    EXPECT_EQ(number(l, "fKin"), link);
    EXPECT_EQ(number(l, "fGen"), link);
    EXPECT_EQ(number(l, "fMTan"), 333.5);
    EXPECT_EQ(number(l, "fMasTan"), 3);  // 3 x item 1's labour factor 1
    EXPECT_EQ(number(item(kRecalcKey, 1), "fTKin"), 333.5);

    // Category 9900 loses its material amounts before it is summed.
    EXPECT_EQ(number(lineRow(0, 2), "fZai"), 0);
    EXPECT_EQ(number(lineRow(0, 2), "fZGen"), 0);

    // An item without lines totals 0, and so does its link line.
    EXPECT_EQ(number(item(kRecalcKey, 2), "fTKin"), 0);
    EXPECT_EQ(number(item(kRecalcKey, 2), "fTKakeF1"), 0);
    EXPECT_EQ(number(lineRow(0, 9), "fKin"), 0);

    // Kinds 5 to 11 stay out of the amounts but not out of quantity x labour factor: 3 (link) +
    // 2 x 0.5 + 5 x 1 x 1; the tax line counts in the amounts and in the tax.
    const Row h = header(kRecalcKey);
    EXPECT_EQ(number(h, "fKin"), link + 100 + 10);
    EXPECT_EQ(number(h, "fZai"), 0);
    EXPECT_EQ(number(h, "fZei"), 10);
    EXPECT_EQ(number(h, "fBuKin"), 9);
    EXPECT_EQ(number(h, "fBuGen"), 9);
    EXPECT_EQ(number(h, "fBuKin2"), 9);
    EXPECT_EQ(number(h, "fBuGen2"), 9);
}

INSTANTIATE_TEST_SUITE_P(RoundingModes, StagedRecalc, ::testing::Values(0, 1, 2, 3));

// The labour-factor totals count the price word (kind 7) but no subtotal, comment, heading or
// payment line; a link line with an empty quantity carries 0.
TEST_F(ConvertTest, LabourFactorTotalsOfAStagedDocument) {
    addWork("M8KENMEI.DB", {{"fMisNo", kRecalcKey}});
    addWork("M8KBN.DB", {{"fMisNo", kRecalcKey}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
    addWork("M8KBN.DB", {{"fMisNo", kRecalcKey}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
    int gyo = 1;
    for (int kind : {0, 5, 6, 7, 8, 11}) {
        addWork("M8MEISAI.DB", {{"fMisNo", kRecalcKey},
                                {"fKouNo", 0},
                                {"fGyoNo", gyo++},
                                {"fHinCD", "1001"},
                                {"fGyoKu", kind},
                                {"fMSu", "2"},
                                {"fGSu", "3"},
                                {"fKake", 1.0}});
    }
    addWork("M8MEISAI.DB",
            {{"fMisNo", kRecalcKey}, {"fKouNo", 0}, {"fGyoNo", gyo}, {"fHinCD", "1"}, {"fGyoKu", 0}});
    addWork("M8MEISAI.DB", {{"fMisNo", kRecalcKey},
                            {"fKouNo", 1},
                            {"fGyoNo", 1},
                            {"fHinCD", "1002"},
                            {"fGyoKu", 0},
                            {"fMSu", "1"},
                            {"fGSu", "1"},
                            {"fKake", 4.0}});
    core::TreeRecalc({*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}).RecalcLabourFactorTotals(kRecalcKey, 0);
    EXPECT_EQ(item(kRecalcKey, 1).at("fTKakeF1").toDouble(), 4);
    const Row h = header(kRecalcKey);
    EXPECT_EQ(h.at("fBuKin2").toDouble(), 4);  // kinds 0 and 7, the link line 0
    EXPECT_EQ(h.at("fBuGen2").toDouble(), 6);
}

}  // namespace
