/*
 * Checks the in-memory layout, the naming of its objects and the conversion between stored sizes
 * and screen pixels. A LayoutDocument keeps two orders, the component order in which objects were
 * added and a drawing order for each band, and the cases change one while watching the other.
 * Object names carry a four-letter prefix, a layout digit and a number, so the numbering cases
 * work purely on names already in a document. The size cases write tenths of a millimetre into an
 * object, derive its pixel bounds, and then go back from changed bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace le = layouteditor;

namespace {

// A row of LayoutTable is the name, then the heights of page header, detail title, detail and
// footer in millimetres, then the row count and the automatic-rows mark. All of them are strings
// as typed, so an unset value is an empty string, not 0.
TEST(LayoutDocument, StartsWithThePageDesignDialogsDefaults) {
    const le::LayoutDocument layout;
    EXPECT_EQ(layout.ReportKind, 1);
    EXPECT_EQ(layout.DefaultFont.name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(layout.DefaultFont.size, 9);
    const le::PageDesign& p = layout.Page;
    EXPECT_EQ(p.cPgSize, 1);
    EXPECT_EQ(p.eYohaku1, "10");
    EXPECT_EQ(p.eYohaku4, "10");
    EXPECT_TRUE(p.ePgWidth.empty());
    EXPECT_EQ(p.rYMD1, 1);
    EXPECT_EQ(p.EdKugiri, "/");
    EXPECT_EQ(p.rSu1, 0);
    EXPECT_EQ(p.rKin0, 1);
    EXPECT_EQ(p.eTitle2, "内訳明細書");
    EXPECT_TRUE(p.CbGHead);
    const le::LayoutRow first = {"1. かがみ（１ページ目）", "40", "10", "10", "10", "5", ""};
    const le::LayoutRow second = {"2. 明細（２ページ目）", "20", "10", "10", "10", "5", ""};
    EXPECT_EQ(p.LayoutTable[0], first);
    EXPECT_EQ(p.LayoutTable[1], second);
    for (std::size_t r = 2; r < 7; ++r) {
        EXPECT_EQ(p.LayoutTable[r], le::LayoutRow{}) << r;
    }
}

TEST(LayoutDocument, ComponentOrderBandsAndZOrder) {
    le::LayoutDocument layout;
    layout.Add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand);
    layout.Add<printables::TZELabelEx>("LPrt11", le::kDetailBand);
    layout.Add<printables::TZELabelEx>("KPrt12", le::kHeaderBand);
    layout.Add<printables::TZEImageEx>("IPrt11", le::kHeaderBand);

    std::vector<std::string> names;
    for (const auto& item : layout.Components()) {
        names.push_back(item->Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SPrt11", "LPrt11", "KPrt12", "IPrt11"}));
    EXPECT_EQ(layout.BandOf("KPrt12"), le::kHeaderBand);
    EXPECT_EQ(layout.BandOf("nothing"), 0);
    // The index counts within the object's own band. LPrt11 was added second but is alone on the
    // detail band, so it has 0 just like SPrt11 on the header band.
    EXPECT_EQ(layout.ZOrderIndex("SPrt11"), 0);
    EXPECT_EQ(layout.ZOrderIndex("KPrt12"), 1);
    EXPECT_EQ(layout.ZOrderIndex("IPrt11"), 2);
    EXPECT_EQ(layout.ZOrderIndex("LPrt11"), 0);
    // An unknown name gives 0, the same answer as the rearmost object of a band. A caller that
    // must tell the two apart has to ask Exists or BandOf, where 0 is no valid band.
    EXPECT_EQ(layout.ZOrderIndex("nothing"), 0);

    layout.BringToFront("SPrt11");
    EXPECT_EQ(layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"KPrt12", "IPrt11", "SPrt11"}));
    layout.SendToBack("IPrt11");
    EXPECT_EQ(layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"IPrt11", "KPrt12", "SPrt11"}));
    // Moving takes the name out of the old band's order as well as adding it to the new one, so
    // KPrt12 behind it slides from index 1 to 0.
    layout.MoveToBand("IPrt11", le::kTitleBand);
    EXPECT_EQ(layout.ZOrderIndex("KPrt12"), 0);
    EXPECT_EQ(layout.BandOrder(le::kTitleBand), (std::vector<std::string>{"IPrt11"}));

    // The component order does not follow the drawing order.
    EXPECT_EQ(layout.Components().front()->Name, "SPrt11");

    // The typed Find returns null both for a missing name and for an object of another class, so
    // its result needs a check even when the name is known to exist.
    ASSERT_NE(layout.Find<printables::TZELabelEx>("KPrt12"), nullptr);
    EXPECT_EQ(layout.Find<printables::TZEShapeEx>("KPrt12"), nullptr);
    EXPECT_EQ(layout.NameOf(*layout.Find("LPrt11")), "LPrt11");

    layout.Remove("KPrt12");
    EXPECT_FALSE(layout.Exists("KPrt12"));
    EXPECT_EQ(layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt11"}));
    EXPECT_EQ(layout.ComponentCount(), 3u);
    layout.ClearObjects();
    EXPECT_EQ(layout.ComponentCount(), 0u);
    EXPECT_TRUE(layout.BandOrder(le::kTitleBand).empty());
}

TEST(LayoutDocument, RefusesDuplicateNamesAndUnknownBands) {
    le::LayoutDocument layout;
    layout.Add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand);
    // Names are unique over the whole document, so another band does not make the duplicate
    // acceptable. Bands run from 1 to 4. Each refusal must come before anything is stored, which
    // the count and the band at the end confirm.
    EXPECT_THROW(layout.Add<printables::TZEShapeEx>("SPrt11", le::kFooterBand), le::LayoutEditError);
    EXPECT_THROW(layout.Add<printables::TZEShapeEx>("SPrt12", 0), le::LayoutEditError);
    EXPECT_THROW(layout.Add<printables::TZEShapeEx>("SPrt12", 5), le::LayoutEditError);
    EXPECT_THROW(layout.Add<printables::TZEShapeEx>("", 1), le::LayoutEditError);
    EXPECT_THROW(layout.MoveToBand("SPrt11", 9), le::LayoutEditError);
    EXPECT_EQ(layout.ComponentCount(), 1u);
    EXPECT_EQ(layout.BandOf("SPrt11"), le::kHeaderBand);
}

TEST(ObjectNames, NextNumberIsUniqueAcrossLayouts) {
    le::LayoutDocument layout;
    EXPECT_EQ(le::NextObjectNumber("LPrt", layout), 1);
    layout.Add<printables::TZELabelEx>("LPrt11", le::kHeaderBand);
    layout.Add<printables::TZELabelEx>("LPrt22", le::kHeaderBand);
    EXPECT_EQ(le::NextObjectNumber("LPrt", layout), 3);
    // Other prefixes and print items do not count.
    layout.Add<printables::TZELabelEx>("KPrt13", le::kHeaderBand);
    EXPECT_EQ(le::NextObjectNumber("SPrt", layout), 1);

    le::LayoutDocument other;
    other.Add<printables::TZELabelEx>("LPrt23", le::kHeaderBand);
    // Number 3 alone is taken here, and the answer is 1: the smallest free number is given out,
    // not the highest one plus 1.
    EXPECT_EQ(le::NextObjectNumber("LPrt", other), 1);
    // Layout 7 counts too.
    other.Add<printables::TZELabelEx>("LPrt71", le::kHeaderBand);
    EXPECT_EQ(le::NextObjectNumber("LPrt", other), 2);
    // The search ignores the layout digit, so LPrt71 blocks number 1 for layout 2 as well. The new
    // name is the prefix, digit 2 and number 2.
    EXPECT_EQ(le::NewObjectName("LPrt", 2, other), "LPrt22");
}

TEST(ObjectNames, EveryNumberTakenRefusesANewObject) {
    le::LayoutDocument layout;
    for (int n = 1; n <= le::kMaxObjectNumber; ++n) {
        // The digit cycles through the seven layouts, so the numbers are used up by all layouts
        // together: n = 1 gives SPrt21, n = 6 gives SPrt71 and n = 7 gives SPrt17.
        layout.Add<printables::TZEShapeEx>("SPrt" + std::to_string(1 + n % 7) + std::to_string(n),
                                           le::kHeaderBand);
    }
    // With nothing free the search answers one past the maximum instead of throwing. NewObjectName
    // turns that into the error, so code that calls NextObjectNumber directly has to compare the
    // result itself.
    EXPECT_EQ(le::NextObjectNumber("SPrt", layout), le::kMaxObjectNumber + 1);
    try {
        (void)le::NewObjectName("SPrt", 1, layout);
        FAIL() << "a name past 10000 was given";
    } catch (const le::LayoutEditError& e) {
        EXPECT_NE(std::string(e.what()).find("10000"), std::string::npos);
    }
    EXPECT_FALSE(layout.Exists("SPrt110001"));
    EXPECT_EQ(le::NewObjectName("GPrt", 1, layout), "GPrt11");
    // Freeing one number gives it out again.
    layout.Remove("SPrt2" + std::to_string(7));  // 1 + 7 % 7 = 1: not that one
    // SPrt17 held number 7. Once it is gone the number is free for every layout, so a request for
    // layout 3 yields SPrt37. The removal before it names no existing object and passes without
    // effect.
    layout.Remove("SPrt1" + std::to_string(7));
    EXPECT_EQ(le::NewObjectName("SPrt", 3, layout), "SPrt37");
}

TEST(ObjectNames, ItemFiltersAndNameParts) {
    // The cases sit on both sides of each range edge, for example 169 and 170, 173 and 174. The
    // two filters are independent: 170 is unreadable but allowed in the old format, 113 is the
    // reverse.
    const struct {
        int item;
        bool readable;
        bool oldFormat;
    } cases[] = {
        {169, true, true},  {170, false, true}, {173, false, true}, {174, true, true},  {177, true, true},
        {178, false, true}, {180, false, true}, {181, true, true},  {185, true, true},  {186, false, true},
        {271, false, true}, {272, true, true},  {287, true, true},  {288, false, true}, {290, false, true},
        {291, true, true},  {112, true, true},  {113, true, false}, {120, true, false}, {121, true, true},
        {292, true, true},  {293, true, false}, {299, true, false}, {300, true, true},  {0, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(le::ReadableItemNo(c.item), c.readable) << c.item;
        EXPECT_EQ(le::OldFormatItemNo(c.item), c.oldFormat) << c.item;
    }
    EXPECT_TRUE(le::IsDesignObjectName("KPrt12"));
    EXPECT_FALSE(le::IsDesignObjectName("QRBand1"));
    EXPECT_FALSE(le::IsDesignObjectName("KPr"));
    EXPECT_EQ(le::LayoutDigitOf("MPrt71"), 7);
    EXPECT_EQ(le::LayoutDigitOf("MPrt"), 0);
}

TEST(ObjectSize, ConversionsAtTheScreenResolution) {
    // Every class keeps its Size in tenths; the take-off grid in extended precision.
    printables::TZELabelEx label;
    printables::TZEShapeEx shape;
    printables::TZEImageEx image;
    printables::TZELineGridEx rules;
    printables::TZEMeisaiGridEx detail;
    printables::TZEHiroiGrid takeOff;
    for (printables::DesignObject* o :
         std::vector<printables::DesignObject*>{&label, &shape, &image, &rules, &detail, &takeOff}) {
        le::SetObjectSize(*o, 100, 254, 381, 0);
        EXPECT_EQ(le::GetObjectSize(*o), (le::Box{100, 254, 381, 0}));
        le::BoundsFromSize(*o, le::SizeFlags::All());
        // 10 mm = 37.8 px, 25.4 mm = 96 px, 38.1 mm = 144 px at 96 dpi.
        EXPECT_EQ(o->Left(), 38);
        EXPECT_EQ(o->Top(), 96);
        EXPECT_EQ(o->Width(), 144);
        EXPECT_EQ(o->Height(), 0);
        // The flags are in the order left, top, width, height, so the first conversion leaves the
        // stored top of 254 alone. Halves land on the even neighbour: 24 px are 63.5 tenths and
        // become 64, while 72 px are 190.5 and become 190.
        o->SetBounds(24, 72, 1, 2);
        le::SizeFromBounds(*o, {true, false, true, false});
        // 24 px = 6.4 mm, 1 px = 0.3 mm (0.26 to 0.1 mm).
        EXPECT_EQ(le::GetObjectSize(*o), (le::Box{64, 254, 3, 0}));
        le::SizeFromBounds(*o, {false, true, false, true});
        EXPECT_EQ(le::GetObjectSize(*o), (le::Box{64, 190, 3, 5}));
    }
    // The take-off grid's extended values are rounded half away from zero when read as tenths.
    using HS = printables::hiroigrid::TZEPrintableSize;
    takeOff.Size().SetDimension(HS::kLeft, 12.5L);
    takeOff.Size().SetDimension(HS::kTop, -12.5L);
    takeOff.Size().SetDimension(HS::kWidth, 12.49L);
    // The height of 5 is what the last pass of the loop left in the grid: 2 px are 0.53 mm.
    EXPECT_EQ(le::GetObjectSize(takeOff), (le::Box{13, -13, 12, 5}));
    // Values past 16 bits are kept at its edge, not wrapped.
    le::SetObjectSize(shape, 40000, -40000, 32767, 0);
    EXPECT_EQ(le::GetObjectSize(shape), (le::Box{32767, -32768, 32767, 0}));
}

TEST(ObjectSize, ConversionsAt120Dpi) {
    printables::TZEShapeEx shape;
    le::SetObjectSize(shape, 254, 100, 127, 10);
    le::BoundsFromSize(shape, le::SizeFlags::All(), 120);
    // 25.4 mm = 120 px, 10 mm = 47.2 px, 12.7 mm = 60 px, 1 mm = 4.7 px.
    EXPECT_EQ(shape.Left(), 120);
    EXPECT_EQ(shape.Top(), 47);
    EXPECT_EQ(shape.Width(), 60);
    EXPECT_EQ(shape.Height(), 5);
    // Only the flagged bounds move.
    shape.SetBounds(0, 0, 0, 0);
    le::BoundsFromSize(shape, {false, true, false, false}, 120);
    // The stored left is still 254, which would be 120 px. The bound stays 0 because its flag is
    // off.
    EXPECT_EQ(shape.Left(), 0);
    EXPECT_EQ(shape.Top(), 47);
    // 47 px at 120 dpi = 9.9 mm; 60 px = 12.7 mm.
    shape.SetBounds(0, 47, 60, 5);
    le::SizeFromBounds(shape, le::SizeFlags::All(), 120);
    EXPECT_EQ(le::GetObjectSize(shape), (le::Box{0, 99, 127, 11}));
}

}  // namespace
