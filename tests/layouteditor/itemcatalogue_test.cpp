#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzelabelex.h"
#include "printables/tzemeisaigridex.h"

namespace le = layouteditor;

namespace {

TEST(ItemCatalogue, FixedSampleTextsByNumber) {
    const le::LayoutDocument layout;
    const struct {
        int item;
        const char* text;
    } cases[] = {
        {0, "印刷表題"},
        {1, "見No."},
        {4, "提出先  上"},
        {11, "99999999999"},
        {14, "99999999999"},
        {24, "999"},
        {35, "工  事  項  目  名"},
        {49, "999.9"},
        {50, "999.9999"},
        {73, "9.9999"},
        {98, "9999"},
        {106, "999.9"},
        {107, "999.9999"},
        {127, "分 類 名"},
        {130, "9.9999"},
        {151, "999-9999"},
        {153, "99-9999-9999"},
        {163, "見積区分"},
        {165, "99/99/99～99/99/99"},
        {175, "9.9999"},
        {178, "99/99/99"},
        {180, "99/99/99"},
        {251, "99999999999"},
        {252, "経費名称１"},
        {261, "経費名称１０"},
        {262, "経費名称１"},
        {271, "経費名称１０"},
        {275, "99"},
        {277, "99.9"},
        {288, "9"},
        {293, "画像"},
        {300, "9.9999"},
        {303, "99"},
        {323, "品　名　３"},
        {330, "99999999999"},
        {333, "99"},
        // Numbers without an item and numbers outside the catalogue.
        {164, ""},
        {322, ""},
        {334, ""},
        {-1, ""},
        {1000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(le::SampleItemText(c.item, layout), c.text) << c.item;
    }
    // Every number 0..333 but the two without an item has a text with the default page design.
    for (int item = 0; item <= le::kLastItemNo; ++item) {
        EXPECT_EQ(le::SampleItemText(item, layout).empty(), item == 164 || item == 322) << item;
    }
}

TEST(ItemCatalogue, SampleTextsThatFollowTheLayout) {
    le::LayoutDocument layout;
    // Page number by its style.
    const char* const pageNumbers[] = {"9999", "(9999)", "-9999-"};
    for (int style = 0; style < 3; ++style) {
        layout.Page.Combo2 = style;
        EXPECT_EQ(le::SampleItemText(2, layout), pageNumbers[style]);
    }
    // Estimate texts: the typed text, else the item's name.
    EXPECT_EQ(le::SampleItemText(7, layout), "見積文字１");
    EXPECT_EQ(le::SampleItemText(9, layout), "見積文字３");
    layout.Page.eMisM[1] = "御見積金額";
    EXPECT_EQ(le::SampleItemText(8, layout), "御見積金額");
    // The count of the item-master list is two numbers there only.
    EXPECT_EQ(le::SampleItemText(131, layout), "999");
    layout.ReportKind = 4;
    EXPECT_EQ(le::SampleItemText(131, layout), "999/99999");
    // Date and year by the date style and separator.
    const struct {
        int style;
        const char* separator;
        const char* date;
        const char* year;
    } dates[] = {
        {0, "", "9999/99/99", "9999"}, {0, "-", "9999-99-99", "9999"}, {1, "/", "99/99/99", "99"},
        {2, ".", "99.99.99", "99"},    {3, ".", "99.99", "99"},        {4, "/", "", "99"},
    };
    for (const auto& d : dates) {
        layout.Page.rYMD1 = d.style;
        layout.Page.EdKugiri = d.separator;
        EXPECT_EQ(le::SampleItemText(299, layout), d.date) << d.style << d.separator;
        EXPECT_EQ(le::SampleItemText(302, layout), d.year) << d.style;
    }
}

TEST(ItemCatalogue, ItemClasses) {
    const struct {
        int item;
        bool numeric;
        bool yen;
        bool expense;
    } cases[] = {
        {307, true, true, false},  {325, true, false, false},  {326, true, true, false},
        {252, false, false, true}, {245, true, true, true},    {246, true, true, false},
        {271, false, false, true}, {272, true, false, false},  {106, false, false, false},
        {166, true, false, false}, {170, true, true, false},   {174, false, false, false},
        {10, false, false, false}, {11, true, true, false},    {27, true, false, false},
        {28, false, false, false}, {44, true, true, false},    {45, true, false, false},
        {141, true, false, false}, {331, false, false, false}, {-1, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(le::IsNumericItem(c.item), c.numeric) << c.item;
        EXPECT_EQ(le::IsYenItem(c.item), c.yen) << c.item;
        EXPECT_EQ(le::HasExpenseCategory(c.item), c.expense) << c.item;
    }
    // Every yen item is numeric.
    for (int item = 0; item <= le::kLastItemNo; ++item) {
        if (le::IsYenItem(item)) {
            EXPECT_TRUE(le::IsNumericItem(item)) << item;
        }
    }
}

std::vector<int> itemsOf(const le::ItemChooser& grid) {
    std::vector<int> items;
    for (const le::ChooserRow& row : grid) {
        items.push_back(row.ItemNo.value_or(-1));
    }
    return items;
}

bool holds(const le::ItemChooser& grid, int item) {
    for (const le::ChooserRow& row : grid) {
        if (row.ItemNo == item) {
            return true;
        }
    }
    return false;
}

TEST(ItemChooser, ListsByReportKindAndBand) {
    const le::LayoutDocument layout;
    le::ItemChooser grid;

    // Kinds without a detail-title list show one empty row there.
    for (const int kind : {3, 4, 5, 6}) {
        le::FillItemChooser(grid, kind, 4, layout, 1);
        ASSERT_EQ(grid.size(), 1u) << kind;
        EXPECT_EQ(grid[0], le::ChooserRow{}) << kind;
    }

    // Estimate page header: system, own company, then the header list with its estimate entries.
    le::FillItemChooser(grid, 1, 1, layout, 1);
    ASSERT_GE(grid.size(), 6u);
    EXPECT_EQ(itemsOf(grid).front(), 39);
    EXPECT_EQ(grid[0].Name, "ｼｽﾃﾑ年号");
    EXPECT_EQ(grid[4].Name, "ﾍﾟｰｼﾞ番号");
    for (const int item : {0, 6, 7, 8, 9, 11, 35, 133, 296, 327, 145}) {
        EXPECT_TRUE(holds(grid, item)) << item;
    }
    for (const int item : {100, 43, 44, 169, 101, 53, 24}) {
        EXPECT_FALSE(holds(grid, item)) << item;
    }

    // Material summary page header: the header list for kinds above 1, without the estimate entries.
    le::FillItemChooser(grid, 2, 1, layout, 1);
    for (const int item : {100, 169, 43, 66, 44, 0}) {
        EXPECT_TRUE(holds(grid, item)) << item;
    }
    for (const int item : {6, 7, 35, 11, 133}) {
        EXPECT_FALSE(holds(grid, item)) << item;
    }

    // Estimate list detail band: the header list without 表題 (and without the system list).
    le::FillItemChooser(grid, 6, 2, layout, 1);
    EXPECT_FALSE(holds(grid, 0));
    EXPECT_FALSE(holds(grid, 39));
    EXPECT_TRUE(holds(grid, 49));
    EXPECT_TRUE(holds(grid, 145));
    EXPECT_EQ(grid.front().ItemNo, 1);

    // Cost details footer: running totals of every kind but the estimate list's own.
    le::FillItemChooser(grid, 3, 3, layout, 1);
    EXPECT_TRUE(holds(grid, 107));
    EXPECT_FALSE(holds(grid, 166));
    EXPECT_FALSE(holds(grid, 160));
    le::FillItemChooser(grid, 6, 3, layout, 1);
    EXPECT_TRUE(holds(grid, 166));
    EXPECT_FALSE(holds(grid, 107));

    // Band 0 takes every list of the kind: the detail headings of an estimate come last.
    le::FillItemChooser(grid, 1, 0, layout, 1);
    EXPECT_EQ(grid.back().ItemNo, 332);
    EXPECT_EQ(grid.back().Name, "定価金額欄");
    EXPECT_TRUE(holds(grid, 24));
    EXPECT_TRUE(holds(grid, 32));
    // Items no list offers.
    for (const int kind : {1, 2, 3, 4, 5, 6, 7}) {
        le::FillItemChooser(grid, kind, 0, layout, 1);
        for (const int item : {164, 322, 170, 178, 186, 262, 273, 275, 288, 290}) {
            EXPECT_FALSE(holds(grid, item)) << kind << " " << item;
        }
    }
    // Names keep their spaces.
    le::FillItemChooser(grid, 4, 2, layout, 1);
    EXPECT_EQ(grid[2].Name, "品  番");
    EXPECT_EQ(grid.size(), 25u);
}

TEST(ItemChooser, MarksItemsPlacedOnTheCurrentLayout) {
    le::LayoutDocument layout;
    layout.Add<printables::TZELabelEx>("KPrt12", le::kHeaderBand);    // page number on layout 1
    layout.Add<printables::TZELabelEx>("KPrt2145", le::kHeaderBand);  // own company on layout 2 only
    auto& grid1 = layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
    grid1.SetColItemNo(0, 26);
    grid1.SetColItemNo(1, -1);
    auto& grid2 = layout.Add<printables::TZEMeisaiGridEx>("MPrt22", le::kDetailBand);
    grid2.SetColItemNo(0, 27);
    layout.Add<printables::TZEHiroiGrid>("HPrt13", le::kDetailBand).SetColItemNo(0, 28);

    le::ItemChooser chooser;
    le::FillItemChooser(chooser, 1, 0, layout, 1);
    std::set<int> placed;
    for (const le::ChooserRow& row : chooser) {
        if (row.Placed) {
            placed.insert(*row.ItemNo);
        }
    }
    // Item 26 heads the detail list and the detail-headings list has no 26: one row marked.
    EXPECT_EQ(placed, (std::set<int>{2, 26}));

    le::FillItemChooser(chooser, 1, 0, layout, 2);
    placed.clear();
    for (const le::ChooserRow& row : chooser) {
        if (row.Placed) {
            placed.insert(*row.ItemNo);
        }
    }
    EXPECT_EQ(placed, (std::set<int>{145, 27}));
}

TEST(ItemChooser, FirstMatchingRowIsMarkedOnce) {
    le::LayoutDocument layout;
    // Kind 3 band 0 lists 24 once (cost list); kind 1 lists 133 in the header and the headings.
    auto& grid = layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kTitleBand);
    grid.SetColItemNo(0, 133);
    le::ItemChooser chooser;
    le::FillItemChooser(chooser, 1, 0, layout, 1);
    int marked = 0;
    std::size_t firstRow = 0;
    for (std::size_t i = 0; i < chooser.size(); ++i) {
        if (chooser[i].ItemNo == 133) {
            firstRow = firstRow == 0 ? i + 1 : firstRow;
            marked += chooser[i].Placed ? 1 : 0;
        }
    }
    EXPECT_EQ(marked, 1);
    ASSERT_NE(firstRow, 0u);
    EXPECT_TRUE(chooser[firstRow - 1].Placed);
}

TEST(ItemCatalogue, PreviewCaptionsFromLabelNames) {
    le::LayoutDocument layout;
    layout.Page.Combo2 = 1;
    std::vector<std::pair<std::string, std::string>> set;
    le::SetSampleCaptions(
        {"KPr11002", "KPr21029C", "KPr21029B", "KPr32299", "LPr1101", "KPr1", "KPr1x", "KPr1101C"}, layout,
        [&](const std::string& name, const std::string& caption) { set.emplace_back(name, caption); });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KPr11002", "(9999)"},   {"KPr21029C", "99999999999"}, {"KPr21029B", "99999999999"},
        {"KPr32299", "99/99/99"}, {"KPr1101C", "見No."},  // "01C": the trailing "C" dropped, item 1
    };
    EXPECT_EQ(set, expected);
}

}  // namespace
