/*
 * Checks the page side of the layout editor: paper, band and grid sizes, the sample texts for page
 * numbers and dates, the layout menu and list, the font box and the table of file formats. Band
 * and grid sizes start as millimetre texts in LayoutTable, whose row 0 belongs to layout 1, and
 * come out as pixels at 96 dpi. ApplyPageBands turns a row into band heights, and MarkersOf stacks
 * those into marker positions. Object names such as LPrt43 carry the layout number in the first
 * digit after the prefix. Selection and undo live in an EditorState.
 */
#include "layouteditor/designpage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/selectionfont.h"
#include "layoutfile/layoutformats.h"
#include "layoutfile/layoutrecords.h"
#include "platform/os/filenames.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace le = layouteditor;
using printables::TZELabelEx;

namespace {

// Indexes 4 to 7 are the papers of 0 to 3 with width and height swapped. The landscape flag
// follows the index and not the proportions: index 9 is 1440 px wide and 1056 px high, 15 x 11
// inches, and yet is not landscape.
TEST(DesignPage, ApplyPaperSizesEveryPaperOfTheList) {
    struct Case {
        int index;
        int width;
        int height;
        bool landscape;
    };
    // Millimetres at 96 dpi: A4 is 210 x 294 mm (1111 px high, not the 1123 px of 297 mm) and B4
    // 250 x 354 mm; the inch papers are whole inches.
    const std::vector<Case> cases = {{0, 688, 971, false},   {1, 794, 1111, false}, {2, 945, 1338, false},
                                     {3, 1123, 1587, false}, {4, 971, 688, true},   {5, 1111, 794, true},
                                     {6, 1338, 945, true},   {7, 1587, 1123, true}, {8, 960, 1056, false},
                                     {9, 1440, 1056, false}};
    for (const Case& c : cases) {
        le::LayoutDocument layout;
        layout.Page.cPgSize = c.index;
        const le::DesignPaper paper = le::ApplyPaper(layout, 1);
        EXPECT_EQ(paper.Width, c.width) << c.index;
        EXPECT_EQ(paper.Height, c.height) << c.index;
        EXPECT_EQ(paper.Landscape, c.landscape) << c.index;
        // No margin is set here, so these are the defaults of a new document: 10 mm each, which is
        // 37.8 px and rounds to 38.
        EXPECT_EQ(paper.Margins, (std::array<int, 4>{38, 38, 38, 38})) << c.index;
    }

    le::LayoutDocument custom;
    // Index 10 takes the size from ePgWidth and ePgHeigh instead of the list: 100 mm is 377.95 px
    // and gives 378, 50.5 mm is 190.87 px and gives 191.
    custom.Page.cPgSize = 10;
    custom.Page.ePgWidth = "100";
    custom.Page.ePgHeigh = "50.5";
    custom.Page.eYohaku1 = "";
    custom.Page.eYohaku4 = "5";
    const le::DesignPaper paper = le::ApplyPaper(custom, 1);
    EXPECT_EQ(paper.Width, 378);
    EXPECT_EQ(paper.Height, 191);
    // An empty margin text counts as 0 and does not throw. The 5 mm of eYohaku4 are 18.9 px, hence
    // 19 in the last place, and the two margins between keep their 10 mm.
    EXPECT_EQ(paper.Margins, (std::array<int, 4>{0, 38, 38, 19}));

    // Text that cannot be read as one number is refused with an exception, unlike the empty text
    // above.
    custom.Page.eYohaku2 = "1.2.3";
    EXPECT_THROW(le::ApplyPaper(custom, 1), le::LayoutEditError);
    custom.Page.eYohaku2 = "10";
    // Row 1 belongs to layout 2. A row count must be a whole number, while a size such as 50.5 may
    // have a fraction. ApplyPaper checks the row of the layout it is asked for, so layout 1 still
    // passes and layout 2 throws.
    custom.Page.LayoutTable[1][le::kRowsColumn] = "5.5";
    EXPECT_NO_THROW(le::ApplyPaper(custom, 1));
    EXPECT_THROW(le::ApplyPaper(custom, 2), le::LayoutEditError);
}

// Five rows of 10 mm are converted as one length: 50 mm is 188.98 px and gives 189, where five
// rounded rows of 38 px would give 190. Height is indexed by band: 1 is the header, 2 the detail,
// 3 the footer and 4 the title.
TEST(DesignPage, ApplyPageBandsFollowsTheLayoutRow) {
    struct Case {
        const char* what;
        int kind;
        std::string rows;
        bool titleUsed;
        le::PageBands expected;
        // The markers add up from the top margin: 38 + 151 = 189, plus 38 of title is 227, plus
        // 189 of detail is 416, plus 38 of footer is 454. A band that is not shown adds nothing,
        // so without rows the third marker stays on 227 although the detail height is still 38.
        le::BandMarkers markers;
    };
    // Layout 1's defaults: header 40 mm (151 px), title 10 mm (38), row 10 mm (38), footer 10 mm;
    // markers from a top margin of 38 px.
    const std::vector<Case> cases = {
        {"estimate: every row",
         1,
         "5",
         true,
         {{0, 151, 189, 38, 38}, true, true, true, 38},
         {189, 227, 416, 454, true, true}},
        {"order: every row",
         5,
         "5",
         true,
         {{0, 151, 189, 38, 38}, true, true, true, 38},
         {189, 227, 416, 454, true, true}},
        {"material summary: one row",
         2,
         "5",
         true,
         {{0, 151, 38, 38, 38}, true, true, false, 0},
         {189, 227, 265, 303, true, true}},
        {"no rows: no detail band",
         1,
         "0",
         true,
         {{0, 151, 38, 38, 38}, true, false, false, 0},
         {189, 227, 227, 265, true, false}},
        {"empty rows count as 0",
         1,
         "",
         true,
         {{0, 151, 38, 38, 38}, true, false, false, 0},
         {189, 227, 227, 265, true, false}},
        {"no detail title",
         1,
         "5",
         false,
         {{0, 151, 189, 38, 0}, false, true, true, 38},
         {189, 189, 378, 416, false, true}},
    };
    for (const Case& c : cases) {
        le::LayoutDocument layout;
        layout.ReportKind = static_cast<std::int16_t>(c.kind);
        layout.Page.CbGHead = c.titleUsed;
        layout.Page.LayoutTable[0][le::kRowsColumn] = c.rows;
        // Empty bands go in, so the heights compared below come from the layout's row and not from
        // an earlier state.
        const le::PageBands bands = le::ApplyPageBands(layout, 1, {});
        EXPECT_EQ(bands, c.expected) << c.what;
        EXPECT_EQ(le::MarkersOf(bands, 38), c.markers) << c.what;
    }

    // A layout without a name leaves the bands as they were.
    le::LayoutDocument layout;
    // The distinct heights 0 to 4 make it visible if even one of them is recomputed. Layout 3 has
    // no name in a new document, so the bands passed in must come back equal, flags included.
    le::PageBands before;
    before.Height = {0, 1, 2, 3, 4};
    EXPECT_EQ(le::ApplyPageBands(layout, 3, before), before);
    // The second character is the letter O and not a zero, so the header height is no number. For
    // a layout with a name this throws; the old bands are not used as a fallback.
    layout.Page.LayoutTable[0][le::kHeaderColumn] = "4O";
    EXPECT_THROW(le::ApplyPageBands(layout, 1, before), le::LayoutEditError);
}

// KPrt12 and KPrt22 are the same item on layouts 1 and 2, and both are refreshed. KPrt32 is that
// item on layout 3 and is left alone, which its undecorated caption shows. Combo2 chooses the
// decoration: 2 gives dashes, 1 gives brackets.
TEST(DesignPage, PageNumberLabelsFollowTheNumberStyle) {
    le::LayoutDocument layout;
    auto& first = layout.Add<TZELabelEx>("KPrt12", le::kFooterBand);
    auto& later = layout.Add<TZELabelEx>("KPrt22", le::kFooterBand);
    auto& other = layout.Add<TZELabelEx>("KPrt32", le::kFooterBand);
    other.SetCaption("9999");
    layout.Page.Combo2 = 2;
    le::RefreshPageNumberSamples(layout);
    EXPECT_EQ(first.Caption(), "-9999-");
    EXPECT_EQ(later.Caption(), "-9999-");
    EXPECT_EQ(other.Caption(), "9999");
    layout.Page.Combo2 = 1;
    le::RefreshPageNumberSamples(layout);
    EXPECT_EQ(first.Caption(), "(9999)");
}

// Each grid is fitted by the table row of its own layout. In the detail band of an estimate a grid
// takes row height times row count as its height and the count as its number of rows; in the title
// band it takes the band's height.
TEST(DesignPage, FitGridsToBandGivesGridsTheirLayoutsBandHeight) {
    // Both documents are filled the same way, so any difference in their results comes from
    // ReportKind. The grids start 65 px high, which is none of the expected heights, so a grid
    // that was skipped would be noticed.
    const auto fill = [](le::LayoutDocument& layout) {
        auto& rules = layout.Add<printables::TZELineGridEx>("GPrt11", le::kDetailBand);
        auto& detail = layout.Add<printables::TZEMeisaiGridEx>("MPrt12", le::kDetailBand);
        auto& later = layout.Add<printables::TZEMeisaiGridEx>("MPrt23", le::kDetailBand);
        auto& title = layout.Add<printables::TZELineGridEx>("GPrt14", le::kTitleBand);
        for (printables::DesignObject* o :
             std::vector<printables::DesignObject*>{&rules, &detail, &later, &title}) {
            o->SetBounds(10, 4, 200, 65);
            le::SizeFromBounds(*o, le::SizeFlags::All());
        }
        layout.Page.LayoutTable[0][le::kDetailColumn] = "8";
        layout.Page.LayoutTable[0][le::kRowsColumn] = "10";
        layout.Page.LayoutTable[0][le::kTitleColumn] = "12.5";
        layout.Page.LayoutTable[1][le::kDetailColumn] = "7";
        layout.Page.LayoutTable[1][le::kRowsColumn] = "3";
    };

    // An estimate's rows from 5 to 10 at 8 mm: 80 mm high with 10 rows; layout 2's grid by its row.
    le::LayoutDocument estimate;
    fill(estimate);
    le::FitGridsToBand(estimate, le::kDetailBand);
    le::FitGridsToBand(estimate, le::kTitleBand);
    auto* rules = estimate.Find<printables::RuledGrid>("GPrt11");
    auto* detail = estimate.Find<printables::RuledGrid>("MPrt12");
    EXPECT_EQ(rules->Height(), 302);
    EXPECT_EQ(rules->RowCount(), 10);
    // A Box counts in tenths of a millimetre: left 10 px is 2.65 mm or 26, top 4 px is 1.06 mm or
    // 11, width 200 px is 52.9 mm or 529. The height is the exact 80 mm of the texts; converting
    // the 302 px back would give 799.
    EXPECT_EQ(le::GetObjectSize(*rules), (le::Box{26, 11, 529, 800}));
    EXPECT_EQ(detail->Height(), 302);
    EXPECT_EQ(detail->RowCount(), 10);
    EXPECT_EQ(detail->Left(), 10);
    // Layout 2 has 3 rows of 7 mm, so 21 mm or 210 tenths. FitGridsToBand is given a band but no
    // layout number, so one call serves the grids of both layouts.
    EXPECT_EQ(le::GetObjectSize(*estimate.Find("MPrt23")).height, 210);
    EXPECT_EQ(estimate.Find<printables::RuledGrid>("MPrt23")->RowCount(), 3);
    // The 12.5 mm of the title are 125 tenths, or 47.2 px, which gives 47.
    EXPECT_EQ(le::GetObjectSize(*estimate.Find("GPrt14")).height, 125);
    EXPECT_EQ(estimate.Find("GPrt14")->Height(), 47);

    // A material summary keeps its rows and takes the 8 mm of the detail band.
    le::LayoutDocument summary;
    summary.ReportKind = 2;
    fill(summary);
    le::FitGridsToBand(summary, le::kDetailBand);
    auto* kept = summary.Find<printables::RuledGrid>("MPrt12");
    EXPECT_EQ(kept->Height(), 30);
    // The 10 rows in the table are not taken over here. The test never sets a count on the grid,
    // so 5 is the one it started with. The 8 mm are 30.2 px, hence the height of 30.
    EXPECT_EQ(kept->RowCount(), 5);
    EXPECT_EQ(le::GetObjectSize(*kept).height, 80);
}

// A new document is an estimate, and its title uses the layout's name from the table. Kinds 2 to 7
// show a plain page number instead, although the same names are still in the table.
TEST(DesignPage, ShowReportKindNamesTheKindAndTheLayout) {
    const std::vector<std::pair<int, std::string>> kinds = {{2, "材料集計表 "}, {3, "原価明細書 "},
                                                            {4, "品名ﾏｽﾀ "},    {5, "発注書 "},
                                                            {6, "件名一覧表 "}, {7, "材料拾い出し表 "}};
    le::LayoutDocument layout;
    EXPECT_EQ(le::ShowReportKind(layout, 1), "見積書 設計 ： 1. かがみ（１ページ目）");
    EXPECT_EQ(le::ShowReportKind(layout, 2), "見積書 設計 ： 2. 明細（２ページ目）");
    for (const auto& [kind, text] : kinds) {
        layout.ReportKind = static_cast<std::int16_t>(kind);
        EXPECT_EQ(le::ShowReportKind(layout, 1), text + "設計 ： 1ﾍﾟｰｼﾞ");
        EXPECT_EQ(le::ShowReportKind(layout, 2), text + "設計 ： 2ﾍﾟｰｼﾞ");
    }
}

// Going between styles 1 and 2 keeps the samples as long as the separator stays the same. Coming
// from style 0 or 3 refreshes them, and so does a new separator with the style unchanged, even
// when the new one is empty.
TEST(DesignPage, DateSamplesChangeOnlyWithTheSeparatorOrAnotherStyle) {
    struct Case {
        std::string oldSeparator;
        int oldStyle;
        std::string newSeparator;
        int newStyle;
        bool refresh;
    };
    const std::vector<Case> cases = {
        {"/", 1, "/", 2, false}, {"/", 2, "/", 1, false}, {"/", 1, "/", 1, false}, {"/", 0, "/", 1, true},
        {"/", 3, "/", 2, true},  {"/", 1, ".", 1, true},  {"/", 2, "", 2, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(le::DateSamplesChanged(c.oldSeparator, c.oldStyle, c.newSeparator, c.newStyle), c.refresh)
            << c.oldSeparator << c.oldStyle << " -> " << c.newSeparator << c.newStyle;
    }

    // KPrt1299 is item 299 on layout 1 and KPrt2302 is item 302 on layout 2; both are dates.
    // KPrt126 is item 26, which is none. KPrt1299x ends in a letter and is not taken for item 299,
    // and KPrt2299 is a date item but lies on the header band.
    le::LayoutDocument layout;
    auto& date = layout.Add<TZELabelEx>("KPrt1299", le::kDetailBand);
    auto& year = layout.Add<TZELabelEx>("KPrt2302", le::kDetailBand);
    auto& name = layout.Add<TZELabelEx>("KPrt126", le::kDetailBand);
    auto& header = layout.Add<TZELabelEx>("KPrt1299x", le::kDetailBand);
    auto& elsewhere = layout.Add<TZELabelEx>("KPrt2299", le::kHeaderBand);
    auto& grid = layout.Add<printables::TZEMeisaiGridEx>("MPrt13", le::kDetailBand);
    auto& titleGrid = layout.Add<printables::TZEMeisaiGridEx>("MPrt14", le::kTitleBand);
    for (TZELabelEx* l : {&date, &year, &name, &header, &elsewhere}) {
        l->SetCaption("old");
    }
    // Both grids get the same three items, so the band alone explains why one changes and the
    // other does not.
    for (printables::TZEMeisaiGridEx* g : {&grid, &titleGrid}) {
        g->SetColItemNo(0, 299);
        g->SetColItemNo(1, 26);
        g->SetColItemNo(2, 302);
        for (int c = 0; c < 3; ++c) {
            g->SetColText(c, "old");
        }
    }
    // Style 0 with this separator writes a full date as 9999-99-99. Item 302 shows just the year,
    // so there is nothing for the separator to divide.
    layout.Page.rYMD1 = 0;
    layout.Page.EdKugiri = "-";
    le::RefreshDateSamples(layout);
    EXPECT_EQ(date.Caption(), "9999-99-99");
    EXPECT_EQ(year.Caption(), "9999");
    EXPECT_EQ(name.Caption(), "old");
    EXPECT_EQ(header.Caption(), "old");
    EXPECT_EQ(elsewhere.Caption(), "old");
    EXPECT_EQ(grid.GetColText(0), "9999-99-99");
    EXPECT_EQ(grid.GetColText(1), "old");
    EXPECT_EQ(grid.GetColText(2), "9999");
    EXPECT_EQ(titleGrid.GetColText(0), "old");
    EXPECT_EQ(titleGrid.GetColText(2), "old");
}

TEST(DesignPage, LayoutMenuAndListFollowTheLayoutNames) {
    le::LayoutDocument layout;
    // Copying the whole row of layout 1 gives layout 3 usable sizes along with a name; the next
    // line replaces the name.
    layout.Page.LayoutTable[2] = layout.Page.LayoutTable[0];
    layout.Page.LayoutTable[2][le::kNameColumn] = "別紙";
    // The menu has fixed texts for layouts 1 and 2, whereas the list below shows their names.
    // Layout 3 shows its name in both. A layout without a name reads 未使用 and has its flag false.
    // The digit after & is the shortcut key of the menu item.
    EXPECT_EQ(le::UpdateLayoutMenu(layout, 1), (le::LayoutMenuItem{"1. 1ﾍﾟｰｼﾞ(&1)", true}));
    EXPECT_EQ(le::UpdateLayoutMenu(layout, 2), (le::LayoutMenuItem{"2. 2ﾍﾟｰｼﾞ以降(&2)", true}));
    EXPECT_EQ(le::UpdateLayoutMenu(layout, 3), (le::LayoutMenuItem{"3. 別紙(&3)", true}));
    EXPECT_EQ(le::UpdateLayoutMenu(layout, 7), (le::LayoutMenuItem{"7. 未使用(&7)", false}));
    const std::vector<std::string> all = {"1. かがみ（１ページ目）",
                                          "2. 明細（２ページ目）",
                                          "3. 別紙",
                                          "4. 未使用",
                                          "5. 未使用",
                                          "6. 未使用",
                                          "7. 未使用"};
    for (const int kind : {1, 3}) {
        layout.ReportKind = static_cast<std::int16_t>(kind);
        EXPECT_EQ(le::RebuildLayoutList(layout), all) << kind;
    }
    // A material summary lists the first two layouts and leaves out the third, even though it has
    // a name.
    layout.ReportKind = 2;
    EXPECT_EQ(le::RebuildLayoutList(layout), (std::vector<std::string>{all[0], all[1]}));
}

// A layout counts as given up when its name is empty. Layouts 4 and 7 have none, so LPrt43 and
// SPrt74 go, while LPrt32 stays because layout 3 is named here.
TEST(DesignPage, ConfirmingThePageDesignDropsTheObjectsOfLayoutsGivenUp) {
    le::LayoutDocument layout;
    le::EditorState state;
    layout.Page.LayoutTable[2][le::kNameColumn] = "別紙";
    layout.Add<TZELabelEx>("LPrt11", le::kHeaderBand);
    layout.Add<TZELabelEx>("LPrt32", le::kHeaderBand);
    layout.Add<TZELabelEx>("LPrt43", le::kHeaderBand);
    layout.Add<printables::TZEShapeEx>("SPrt74", le::kFooterBand);
    // One selected object is about to be deleted and the other survives. The deleted name has to
    // leave the selection too, or later steps would look for an object that is gone.
    state.Selection = {"LPrt43", "LPrt11"};
    EXPECT_EQ(le::ObjectsOfUnusedLayouts(layout), (std::vector<std::string>{"LPrt43", "SPrt74"}));

    // The edits count rows from 0, so 2 is the row of layout 3. Empty numbers are stored as 0 and
    // the true flag as 1. The name is not part of the edits and stays as it was.
    le::ConfirmPageDesign(layout, state, le::LayoutRowEdits{2, "30", "", "8.5", "", "", true});
    EXPECT_TRUE(state.LayoutModified);
    EXPECT_TRUE(layout.Exists("LPrt11"));
    EXPECT_TRUE(layout.Exists("LPrt32"));
    EXPECT_FALSE(layout.Exists("LPrt43"));
    EXPECT_FALSE(layout.Exists("SPrt74"));
    EXPECT_EQ(state.Selection, std::vector<std::string>{"LPrt11"});
    EXPECT_EQ(layout.Page.LayoutTable[2], (le::LayoutRow{"別紙", "30", "0", "8.5", "0", "0", "1"}));

    // Edits of a layout without a name are not stored.
    le::ConfirmPageDesign(layout, state, le::LayoutRowEdits{3, "30", "1", "1", "1", "1", false});
    EXPECT_EQ(layout.Page.LayoutTable[3], le::LayoutRow{});
}

// No object changes, so no undo is recorded, but the default font belongs to the document and
// LayoutModified has to be set all the same.
TEST(SelectionFont, WithoutASelectionOnlyTheDefaultFontChanges) {
    le::LayoutDocument layout;
    le::EditorState state;
    auto& label = layout.Add<TZELabelEx>("LPrt11", le::kHeaderBand);
    const print::Font before = label.Font();
    le::Combo1Change(layout, state, "ＭＳ 明朝", 12);
    EXPECT_EQ(layout.DefaultFont.name, "ＭＳ 明朝");
    EXPECT_EQ(layout.DefaultFont.size, 12);
    EXPECT_EQ(label.Font(), before);
    EXPECT_EQ(state.UndoKind, le::kUndoNone);
    EXPECT_TRUE(state.UndoRecords.empty());
    EXPECT_TRUE(state.LayoutModified);
    // A box showing no entry leaves that part alone.
    le::Combo1Change(layout, state, "", 14);
    EXPECT_EQ(layout.DefaultFont.name, "ＭＳ 明朝");
    EXPECT_EQ(layout.DefaultFont.size, 14);
}

// The label's font differs from the default in name, size and weight, so the undo values checked
// below can be traced to the label. They are taken before the change: the record holds size 11
// when the label already has 16.
TEST(SelectionFont, SelectedLabelsTakeTheFontWithOneStepOfUndo) {
    le::LayoutDocument layout;
    le::EditorState state;
    auto& shape = layout.Add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand);
    auto& label = layout.Add<TZELabelEx>("KPrt126", le::kHeaderBand);
    // SetObjectSize takes tenths of a millimetre and the undo geometry holds millimetres, so 100,
    // 50, 200, 100 are found again as 10, 5, 20, 10.
    le::SetObjectSize(shape, 100, 50, 200, 100);
    print::Font old = label.Font();
    old.name = "Stored Font";
    old.size = 11;
    old.bold = true;
    label.SetFont(old);
    label.SetAlignment(printables::TAlignment::taCenter);
    state.Selection = {"SPrt11", "KPrt126"};

    le::Combo1Change(layout, state, "", 16);
    EXPECT_EQ(label.Font().name, "Stored Font");
    EXPECT_EQ(label.Font().size, 16);
    EXPECT_TRUE(label.Font().bold);
    EXPECT_EQ(layout.DefaultFont.size, 9);
    EXPECT_EQ(state.UndoKind, le::kUndoFont);
    ASSERT_EQ(state.UndoRecords.size(), 2u);
    EXPECT_EQ(state.UndoRecords[0].Geometry, (le::UndoGeometry{10, 5, 20, 10}));
    // Each selected object gets a record, in the order of the selection. A shape has no font, so
    // its record carries geometry and an empty attribute part.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(state.UndoRecords[0].Attributes));
    const auto* undo = std::get_if<le::TextUndo>(&state.UndoRecords[1].Attributes);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->FontName, "Stored Font");
    EXPECT_EQ(undo->FontSize, 11);
    // The style is stored as a number in which bold alone is 1, and taCenter is stored as
    // alignment 2.
    EXPECT_EQ(undo->FontStyle, 1);
    EXPECT_EQ(undo->Alignment, 2);

    // Only shapes selected: geometry recorded, nothing else.
    state.Selection = {"SPrt11"};
    le::Combo1Change(layout, state, "ＭＳ 明朝", 8);
    // The new record replaces the two of the previous change, so the list holds one step. The
    // label is no longer selected and keeps its 16.
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
    EXPECT_EQ(state.UndoRecords.size(), 1u);
    EXPECT_EQ(label.Font().size, 16);
}

// The names come out sorted and not in the order given. ＭＳ 明朝 is among the installed ones and
// still appears once; ＭＳ Ｐゴシック is not installed here and is offered anyway.
TEST(SelectionFont, FontBoxOffersTheInstalledFamiliesAndTheLayoutsNames) {
    EXPECT_EQ(le::FontBoxNames({"Noto Sans CJK JP", "DejaVu Sans", "ＭＳ 明朝"}),
              (std::vector<std::string>{"DejaVu Sans", "Noto Sans CJK JP", "ＭＳ 明朝", "ＭＳ Ｐゴシック"}));
}

// Upper and lower case in the extension make no difference. A .rp3 can be read but has no writer,
// and neither has .dat or a name without an extension, both of which go to the Compact reader.
TEST(LayoutFormats, EachExtensionHasItsReaderWriterAndQuestion) {
    struct Case {
        const char* name;
        le::ReaderKind reader;
        le::WriterKind writer;
        bool warning;
    };
    const std::vector<Case> cases = {
        {"a.rp5", le::ReaderKind::Full, le::WriterKind::Full, false},
        {"dir.x/A.RP5", le::ReaderKind::Full, le::WriterKind::Full, false},
        {"a.rp4", le::ReaderKind::Full, le::WriterKind::Full, false},
        {"a.Rp2", le::ReaderKind::Full, le::WriterKind::Full, true},
        {"a.rp3", le::ReaderKind::Full, le::WriterKind::None, false},
        {"a.MRP", le::ReaderKind::Legacy, le::WriterKind::Legacy, true},
        {"a.rp1", le::ReaderKind::Compact, le::WriterKind::Compact, true},
        {"pagedata.dat", le::ReaderKind::Compact, le::WriterKind::None, false},
        {"noextension", le::ReaderKind::Compact, le::WriterKind::None, false},
    };
    for (const Case& c : cases) {
        const le::LayoutFormat f = le::FormatOf(c.name);
        EXPECT_EQ(f.Reader, c.reader) << c.name;
        EXPECT_EQ(f.Writer, c.writer) << c.name;
        // Size and version are compared with the functions that answer for a name on their own, so
        // the two sources cannot drift apart unnoticed.
        EXPECT_EQ(f.RecordSize, le::recordSizeFor(c.name)) << c.name;
        EXPECT_EQ(f.Version, le::versionFor(c.name)) << c.name;
        EXPECT_EQ(!f.Warning.empty(), c.warning) << c.name;
        EXPECT_EQ(f.Reopen, c.warning) << c.name;
    }
    EXPECT_EQ(le::FormatOf("A.RP5").RecordSize, 225u);
    EXPECT_EQ(le::FormatOf("a.mrp").RecordSize, 193u);
    EXPECT_EQ(le::FormatOf("a.rp1").RecordSize, 207u);
    EXPECT_EQ(le::FormatOf("A.RP5").Version, 500);
    // The only dot belongs to the directory. A plain search for the last dot would take x/name for
    // the extension.
    EXPECT_EQ(os::lowerExtension("dir.x/name"), "");
    EXPECT_EQ(
        le::FormatOf("a.rp2").Warning,
        "見積ゾルテ４のレポートファイルで保存します。\r\nこのバージョンでは一部の印刷項目は保存されません。"
        "\r\nこのバージョンで保存しますか？");
    // Each warning is laid out a sentence a line, short enough that no box breaks a word.
    for (const char* name : {"a.rp2", "a.mrp", "a.rp1"}) {
        // The texts separate lines with \r\n and getline splits at \n, so a \r may be left at the
        // end. It has to go before the last character is checked.
        std::istringstream lines(le::FormatOf(name).Warning);
        for (std::string line; std::getline(lines, line);) {
            if (line.ends_with('\r')) {
                line.pop_back();
            }
            EXPECT_TRUE(line.ends_with("。") || line.ends_with("？")) << name << ": " << line;
            // size() counts bytes, and a kana or kanji takes three of them in UTF-8, so the limit
            // is 40 such characters.
            EXPECT_LE(line.size(), 40u * 3) << name << ": " << line;
        }
    }
}

}  // namespace
