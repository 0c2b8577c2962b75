/*
 * Checks the texts shown for an estimate and its items: the item number read back from a node's
 * text, the totals labels and the print header labels. The fixture seeds a three-level estimate
 * under the key FrmMis before each test. The label functions read it through tables(), while the
 * print header test changes an item row through its own table on the same session before asking
 * for the labels.
 */
#include "estimate/itemlabels.h"

#include "tests/support/estimaterows.h"

namespace {

using estimate_test::WorkFolderTest;

TEST(ItemNodes, NumberReadBackFromTheNodeText) {
    EXPECT_EQ(estimate::ItemNoOfNodeText("1   建築工事"), 1);
    EXPECT_EQ(estimate::ItemNoOfNodeText("12  内装"), 12);
    EXPECT_EQ(estimate::ItemNoOfNodeText("123 設備"), 123);
    EXPECT_EQ(estimate::ItemNoOfNodeText("123"), 123);
    EXPECT_EQ(estimate::ItemNoOfNodeText("7"), 7);
    // Text without a leading number gives 0, the same number that makes ItemTotals return the
    // whole estimate.
    EXPECT_EQ(estimate::ItemNoOfNodeText("本社改修工事"), 0);
    EXPECT_EQ(estimate::RootNodeText("本社改修工事", "M-1"), "本社改修工事");
    EXPECT_EQ(estimate::RootNodeText("", "M-1"), "M-1");
}

class ItemLabelsTest : public WorkFolderTest {
protected:
    void SetUp() override { addThreeLevelEstimate("FrmMis"); }
};

TEST_F(ItemLabelsTest, TotalsOfTheWholeEstimateAndOfAnItem) {
    const auto whole = estimate::ItemTotals(tables(), "FrmMis", 0);
    EXPECT_EQ(whole.LTitle1, "合  計");
    EXPECT_EQ(whole.LKouName, "本社改修工事");
    EXPECT_EQ(whole.LKin, "45,000 ");
    EXPECT_EQ(whole.LGen, "30,000 ");
    EXPECT_EQ(whole.LSKin, "49,500 ");
    EXPECT_EQ(whole.LTKin, "50,000");

    const auto item = estimate::ItemTotals(tables(), "FrmMis", 1);
    EXPECT_EQ(item.LTitle1, "項目計");
    EXPECT_EQ(item.LKouName, "建築工事");
    EXPECT_EQ(item.LKin, "30,000 ");
    EXPECT_EQ(item.LGen, "20,000 ");

    // Item 7 still gets the item title, but its name and amount are empty strings, not "0".
    const auto unlinked = estimate::ItemTotals(tables(), "FrmMis", 7);
    EXPECT_EQ(unlinked.LTitle1, "項目計");
    EXPECT_EQ(unlinked.LKouName, "");
    EXPECT_EQ(unlinked.LKin, "");
}

TEST_F(ItemLabelsTest, PrintHeaderLabels) {
    db::Table items(*session_, "ZOLTINI6", "M8KBN.DB");
    items.open();
    // The row must be found and put into edit before the fields are set, because edit and post
    // work on the current row.
    const auto set = [&](int kou, int prt, int pno, int layout) {
        ASSERT_TRUE(items.findKey({db::Value("FrmMis"), db::Value(kou)}));
        items.edit();
        items.field("fPrtFlg").setInteger(prt);
        items.field("fPNo").setInteger(pno);
        items.field("fLayout").setInteger(layout);
        items.post();
    };
    struct Case {
        int prt, pno, layout;
        const char* head;
        bool visible;
        const char* pnoText;
    };
    // Page number 0 shows 自動, 98 shows 項目, 99 shows 明細 with the layout number, and another number
    // such as 5 shows as itself. With the print flag at 1 the page label is hidden and empty, even
    // though 5 and layout 3 are set.
    const Case cases[] = {
        {0, 0, 0, "明細ﾍｯﾀﾞ：", true, "自動"},
        {0, 98, 0, "明細ﾍｯﾀﾞ：", true, "項目"},
        {0, 99, 2, "明細ﾍｯﾀﾞ：", true, "明細  ﾚｲｱｳﾄ：2"},
        {0, 5, 0, "明細ﾍｯﾀﾞ：", true, "5"},
        {1, 5, 3, "内訳印刷しない", false, ""},
    };
    for (const auto& c : cases) {
        set(2, c.prt, c.pno, c.layout);
        const auto labels = estimate::ItemPrintHeader(tables(), "FrmMis", 2);
        EXPECT_TRUE(labels.found);
        EXPECT_EQ(labels.LMHead, c.head) << c.pno;
        EXPECT_EQ(labels.LPNoVisible, c.visible) << c.pno;
        EXPECT_EQ(labels.LPNo, c.pnoText) << c.pno;
    }
    EXPECT_FALSE(estimate::ItemPrintHeader(tables(), "FrmMis", 42).found);
}

}  // namespace
