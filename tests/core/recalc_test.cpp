#include "core/recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimate_fixture.h"

namespace {

using estimatetest::Figures;
using estimatetest::kMisNo;

class RecalcTest : public estimatetest::EstimateTest {
protected:
    void SetUp() override {
        EstimateTest::SetUp();
        tree = std::make_unique<core::TreeRecalc>(calcTables());
    }
    void TearDown() override {
        tree.reset();
        EstimateTest::TearDown();
    }

    std::unique_ptr<core::TreeRecalc> tree;
};

class ItemTreeTest : public RecalcTest, public ::testing::WithParamInterface<int> {};

// The whole tree from stale item rows, link lines and header. Unlike the item totals, the amounts
// leave out the price word (kind 7), the labour-factor amounts take the composite line and every
// other line that is no link line (the comment of item 0 too), the link line's cost side takes
// the cost quantity whatever the cost-quantity mode, and its tax rounds like the amounts.
TEST_P(ItemTreeTest, RebuildsEveryItemLinkLineAndTheHeader) {
    core::CostQtyMode = GetParam();
    setLine(1, 3, {{"fZai", 500}, {"fZGen", 400}});  // an expense line with a material amount

    tree->RecalcItemTree(kMisNo, 0);

    expectLine(1, 3, {{"fKin", 2000}, {"fGen", 1500}, {"fKeihi", 2000}, {"fKGen", 1500}, {"fSouKin", 2160}});
    expectItem(2, {{"fTKin", 14061},
                   {"fTGen", 10000},
                   {"fTZai", 13020},
                   {"fTZGen", 10000},
                   {"fTZei", 1041},
                   {"fTKake1", 8},
                   {"fTKake2", 8},
                   {"fTKakeF1", 8},
                   {"fTKakeF2", 8}});
    // Item 2 times 1.5 and 2; the tax 1.5 x 1041 rounds half up to 1562.
    expectLine(1, 2,
               {{"fKin", 21092},
                {"fGen", 20000},
                {"fZai", 19530},
                {"fZGen", 20000},
                {"fMKake1", 1562},
                {"fMasTan", 12},
                {"fMasGen", 16},
                {"fMKake4", 12},
                {"fMKake5", 16}});
    EXPECT_EQ(lineRow(1, 2).field("fMTan").asString(), "14061");
    EXPECT_EQ(number(lineRow(1, 2), "fMGen"), 10000);
    expectItem(1, {{"fTKin", 36903},
                   {"fTGen", 28100},
                   {"fTZai", 30530},
                   {"fTZGen", 26600},
                   {"fTKei", 2000},
                   {"fTKGen", 1500},
                   {"fTZei", 4373},
                   {"fTKake1", 13},
                   {"fTKake2", 17},
                   {"fTKakeF1", 13},
                   {"fTKakeF2", 17}});
    expectLine(0, 1,
               {{"fKin", 73806},
                {"fGen", 56200},
                {"fZai", 61060},
                {"fZGen", 53200},
                {"fKeihi", 4000},
                {"fKGen", 3000},
                {"fMKake1", 8746},
                {"fMasTan", 26},
                {"fMasGen", 34},
                {"fMKake4", 26},
                {"fMKake5", 34}});
    expectHeader({{"fKin", 74806},
                  {"fGenka", 56900},
                  {"fZai", 62060},
                  {"fZGen", 53900},
                  {"fKKin", 4000},
                  {"fKGen", 3000},
                  {"fZei", 8746},
                  {"fBuKin", 29},
                  {"fBuGen", 37},
                  {"fBuKin2", 29},
                  {"fBuGen2", 37}});
    // Subtotal lines are left as they are; so is the unlinked item.
    expectLine(1, 7, {});
    expectItem(3, {});

    // A second run finds everything in place.
    tree->RecalcItemTree(kMisNo, 0);
    EXPECT_EQ(number(headerRow(), "fKin"), 74806);
    EXPECT_EQ(number(lineRow(0, 1), "fKin"), 73806);
}

INSTANTIATE_TEST_SUITE_P(CostQuantityModes, ItemTreeTest, ::testing::Values(1, 2));

TEST_F(RecalcTest, ItemTreeBelowTheTopUpdatesItsLinkLineButNotItsParent) {
    tree->RecalcItemTree(kMisNo, 2);
    EXPECT_EQ(number(itemRow(2), "fTKin"), 14061);
    EXPECT_EQ(number(lineRow(1, 2), "fKin"), 21092);
    expectItem(1, {});
    expectHeader({});
}

TEST_F(RecalcTest, LabourFactorTotalsTakeCountedLinesAndLinkQuantities) {
    tree->RecalcLabourFactorTotals(kMisNo, 0);

    expectItem(2, {{"fTKakeF1", 8}, {"fTKakeF2", 8}});
    EXPECT_EQ(number(lineRow(1, 2), "fMKake4"), 12);  // 1.5 x 8
    EXPECT_EQ(number(lineRow(1, 2), "fMKake5"), 16);  // 2 x 8
    expectItem(1, {{"fTKakeF1", 13}, {"fTKakeF2", 17}});
    EXPECT_EQ(number(lineRow(0, 1), "fMKake4"), 26);
    EXPECT_EQ(number(lineRow(0, 1), "fMKake5"), 34);
    // The comment line's factor does not count here (it does in the item tree).
    expectHeader({{"fBuKin2", 28}, {"fBuGen2", 36}});

    // A link line without quantities carries nothing; item totals keep four decimals.
    setLine(0, 1, {{"fMSu", nullptr}, {"fGSu", nullptr}});
    tree->RecalcLabourFactorTotals(kMisNo, 0);
    EXPECT_EQ(number(lineRow(0, 1), "fMKake4"), 0);
    EXPECT_EQ(number(headerRow(), "fBuKin2"), 2);
    tree->RecalcLabourFactorTotals(kMisNo, 3);
    EXPECT_EQ(number(itemRow(3), "fTKakeF1"), 0.3333);
}

TEST_F(RecalcTest, MultiplyParentQuantitiesClimbsThroughTheLinkLines) {
    struct Case {
        int kouNo;
        std::vector<int> selected;
        double estimate;
        double cost;
    };
    const Case cases[] = {
        {2, {}, 3, 4},      // 1.5 x 2 and 2 x 2
        {2, {1}, 1.5, 2},   // item 1's parent is not selected
        {2, {0, 1}, 3, 4},  //
        {2, {5}, 1, 1},     // item 2's parent is not selected
        {1, {}, 2, 2},      //
        {0, {}, 1, 1},      //
        {3, {}, 1, 1},      // no link line
        {7, {}, 1, 1},      // no item row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kouNo);
        double estimate = 1;
        double cost = 1;
        tree->MultiplyParentQuantities(kMisNo, c.kouNo, estimate, cost, c.selected);
        EXPECT_EQ(estimate, c.estimate);
        EXPECT_EQ(cost, c.cost);
    }
}

// Items 5 and 6 of a damaged estimate link each other below item 0.
TEST_F(RecalcTest, LinkCycleIsReportedAndChangesNothing) {
    addHeader("FrmMisC", 8, "1");
    addItem("FrmMisC", 0, 0);
    addItem("FrmMisC", 5, 0);
    addItem("FrmMisC", 6, 5);
    addLine("FrmMisC", 0, 1, {{"fGyoKu", 0}, {"fHinCD", "5"}, {"fMSu", "1"}, {"fGSu", "1"}});
    addLine("FrmMisC", 5, 1,
            {{"fGyoKu", 0}, {"fHinCD", "1001"}, {"fKin", "100"}, {"fMSu", "1"}, {"fKake", 1}});
    addLine("FrmMisC", 5, 2, {{"fGyoKu", 0}, {"fHinCD", "6"}, {"fMSu", "1"}, {"fGSu", "1"}});
    addLine("FrmMisC", 6, 1, {{"fGyoKu", 0}, {"fHinsyu", 9900}, {"fHinCD", "5001"}, {"fZai", 50}});
    addLine("FrmMisC", 6, 2, {{"fGyoKu", 0}, {"fHinCD", "5"}, {"fMSu", "1"}, {"fGSu", "1"}});

    EXPECT_THROW(tree->RecalcItemTree("FrmMisC", 0), core::ItemTreeError);
    EXPECT_THROW(tree->RecalcLabourFactorTotals("FrmMisC", 0), core::ItemTreeError);
    for (int kouNo : {5, 6}) {
        expectItem(kouNo, {}, "FrmMisC");
    }
    expectLine(0, 1, {}, "FrmMisC");
    expectLine(6, 1, {{"fZai", 50}}, "FrmMisC");
    expectHeader({}, "FrmMisC");

    db::Table& item6 = itemRow(6, "FrmMisC");
    item6.edit();
    item6.field("fOKouNo").setInteger(5);
    item6.post();
    db::Table& item5 = itemRow(5, "FrmMisC");
    item5.edit();
    item5.field("fOKouNo").setInteger(6);
    item5.post();
    double estimate = 1;
    double cost = 1;
    EXPECT_THROW(tree->MultiplyParentQuantities("FrmMisC", 6, estimate, cost, {}), core::ItemTreeError);
}

}  // namespace
