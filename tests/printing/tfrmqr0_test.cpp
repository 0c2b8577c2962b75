/*
 * Exercises a form that keeps printables by name, in step with the bands and page that hold them
 * as children. Printables enter through Add with a container or none, change draw order through
 * BringToFront or BringAllToFront, and leave through Free or FreeFrom. The form's own list keeps
 * the order of adding, whatever happens to the draw order in a band. The last test stands apart
 * and covers how a printable's size in tenths of a millimetre and its pixel bounds follow each
 * other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/numberitems.h"
#include "printing/tfrmqr0.h"

namespace {

using printing::TComponent;
using printing::TFrmQr0;
using printing::TQRContainer;

// The names come in child order, which is draw order from back to front, so a comparison checks
// the order as well as who is there.
std::vector<std::string> namesOf(const TQRContainer& container) {
    std::vector<std::string> names;
    for (const TComponent* c : container.Children()) {
        names.push_back(c->Name());
    }
    return names;
}

TEST(ReportForm, HoldsPrintablesByNameInDrawOrder) {
    TFrmQr0 form;
    auto& label = form.Add<printables::TZEQRLabel>("KPr11001", &form.QRBand1);
    auto& shape = form.Add<printing::TQRShape>("SPr1100", &form.QRBand1);
    form.Add<printables::TQRLineGrid>("GPr1101", &form.QRBand1);
    form.Add<printables::TZEMeisaiGridEx>("MPr2102", &form.QR0);
    form.Add<printing::TQRImage>("IPr9103", nullptr);

    // Lookup ignores case: the lower-case name gives the very object that was added.
    EXPECT_EQ(&label, form.Find<printables::TZEQRLabel>("kpr11001"));
    EXPECT_EQ(&shape, form.Find<printing::TQRShape>("SPr1100"));
    // Found by name but of another class, and not found at all.
    EXPECT_EQ(nullptr, form.Find<printing::TQRImage>("SPr1100"));
    EXPECT_EQ(nullptr, form.FindComponent("KPr11002"));
    // A printable without a band is kept but sits in no container.
    ASSERT_NE(nullptr, form.FindComponent("IPr9103"));
    EXPECT_EQ(nullptr, form.FindComponent("IPr9103")->Parent());

    EXPECT_EQ((std::vector<std::string>{"KPr11001", "SPr1100", "GPr1101"}), namesOf(form.QRBand1));
    EXPECT_EQ((std::vector<std::string>{"MPr2102"}), namesOf(form.QR0));
    EXPECT_TRUE(form.QRBand2.Children().empty());

    // The front is the end of the child list, since later children are drawn over earlier ones.
    form.BringToFront(*form.FindComponent("KPr11001"));
    EXPECT_EQ((std::vector<std::string>{"SPr1100", "GPr1101", "KPr11001"}), namesOf(form.QRBand1));

    form.Free(*form.FindComponent("SPr1100"));
    EXPECT_EQ(nullptr, form.FindComponent("SPr1100"));
    EXPECT_EQ((std::vector<std::string>{"GPr1101", "KPr11001"}), namesOf(form.QRBand1));
    // Five were added and one freed. KPr11001 is still at index 0 although it is now last in its
    // band, and GPr1101 moves up from index 2 to 1.
    EXPECT_EQ(4, form.ComponentCount());
    EXPECT_EQ("KPr11001", form.Components(0).Name());
    EXPECT_EQ("GPr1101", form.Components(1).Name());
}

// Bringing printables to the front all at once leaves every band as bringing each in turn does.
TEST(ReportForm, BringingManyToTheFrontAtOnceIsBringingEachInTurn) {
    struct Case {
        const char* what;
        // Names in the order they are brought. For A1, A2, A1, B2, B2 the bands end as A3, A4, A2,
        // A1 and B1, B3, B2.
        std::vector<std::string> brought;
    };
    const Case cases[] = {
        {"none", {}},
        {"several across bands", {"A3", "B1", "A1", "B3"}},
        {"one brought twice takes its last place", {"A1", "A2", "A1", "B2", "B2"}},
        {"one without band", {"N", "A2"}},
        {"every one, back to front", {"A4", "A3", "A2", "A1", "B3", "B2", "B1", "N"}},
    };
    for (const Case& c : cases) {
        TFrmQr0 each;
        TFrmQr0 once;
        for (TFrmQr0* form : {&each, &once}) {
            for (const char* name : {"A1", "A2", "A3", "A4"}) {
                form->Add<printing::TQRShape>(name, &form->QRBand1);
            }
            for (const char* name : {"B1", "B2", "B3"}) {
                form->Add<printing::TQRShape>(name, &form->QRBand2);
            }
            form->Add<printing::TQRShape>("N", nullptr);
        }
        std::vector<TComponent*> brought;
        for (const std::string& name : c.brought) {
            // The same name is looked up in each form separately, because a component belongs to
            // the form that made it.
            each.BringToFront(*each.FindComponent(name));
            brought.push_back(once.FindComponent(name));
        }
        once.BringAllToFront(brought);
        EXPECT_EQ(namesOf(each.QRBand1), namesOf(once.QRBand1)) << c.what;
        EXPECT_EQ(namesOf(each.QRBand2), namesOf(once.QRBand2)) << c.what;
        // Four, three and one without a band make 8: reordering neither drops nor doubles a
        // component.
        EXPECT_EQ(8, once.ComponentCount()) << c.what;
    }
}

// Freeing the last printables at once takes them out of their bands, their names and the item
// labels remembered; the ones before stay as they were.
TEST(ReportForm, FreeingTheLastPrintablesAtOnceLeavesTheOthers) {
    TFrmQr0 form;
    form.Add<printables::TZEQRLabel>("KPr11001", &form.QRBand1);
    form.Add<printing::TQRShape>("SPr2100", &form.QRBand2);
    form.Add<printables::TZEQRLabel>(printing::ItemLabelName(1, 5), &form.QRBand1);
    form.Add<printing::TQRShape>("SPr2101", &form.QRBand2);
    form.Add<printing::TQRImage>("IPr9103", nullptr);
    form.Add<printables::TZEMeisaiGridEx>("MPr2102", &form.QR0);
    ASSERT_NE(nullptr, form.ItemLabel(1, 5));

    // The valid indexes are 0 to 5, so 6 is just past the end and -1 just before the start; both
    // calls must free nothing.
    form.FreeFrom(6);
    form.FreeFrom(-1);
    EXPECT_EQ(6, form.ComponentCount()) << "nothing at or past the end, nor before the start";

    // Indexes 2 to 5 go: one from QRBand1, one from QRBand2, one without a band and one from QR0,
    // so each kind of parent is covered.
    form.FreeFrom(2);
    ASSERT_EQ(2, form.ComponentCount());
    EXPECT_EQ("KPr11001", form.Components(0).Name());
    EXPECT_EQ("SPr2100", form.Components(1).Name());
    EXPECT_EQ((std::vector<std::string>{"KPr11001"}), namesOf(form.QRBand1));
    EXPECT_EQ((std::vector<std::string>{"SPr2100"}), namesOf(form.QRBand2));
    EXPECT_TRUE(form.QR0.Children().empty());
    for (const char* name : {"SPr2101", "IPr9103", "MPr2102"}) {
        EXPECT_EQ(nullptr, form.FindComponent(name)) << name;
    }
    EXPECT_EQ(nullptr, form.ItemLabel(1, 5)) << "a freed label is not remembered";
    // A freed name may be used again.
    form.Add<printing::TQRShape>("SPr2101", &form.QRBand2);
    EXPECT_EQ((std::vector<std::string>{"SPr2100", "SPr2101"}), namesOf(form.QRBand2));
}

TEST(ReportForm, RefusesASecondPrintableOfOneName) {
    TFrmQr0 form;
    form.Add<printables::TZEQRLabel>("KPr11001", &form.QRBand1);
    // The names differ in case alone and the bands differ, yet the name still counts as taken.
    EXPECT_THROW(form.Add<printables::TZEQRLabel>("kPR11001", &form.QRBand2),
                 printing::DuplicateComponentName);
    // The refused printable must leave no trace, neither in the form's list nor in the band it was
    // meant for.
    EXPECT_EQ(1, form.ComponentCount());
    EXPECT_TRUE(form.QRBand2.Children().empty());
}

TEST(ReportForm, PrintableSizeFollowsThePixelsThatMoved) {
    printing::TQRShape shape;
    // 254 tenths are one inch or 96 pixels, so 500 gives 188.98, rounded to 189, and 100 gives
    // 37.8, rounded to 38.
    shape.SetSize({.Height = 100, .Left = 254, .Top = 25, .Width = 500});
    EXPECT_EQ(96, shape.Left());
    EXPECT_EQ(9, shape.Top());  // 9.45 rounds down
    EXPECT_EQ(189, shape.Width());
    EXPECT_EQ(38, shape.Height());
    // One pixel narrower: the width is taken from the pixels, the rest keeps its tenths.
    shape.SetBounds(shape.Left(), shape.Top(), shape.Width() - 1, shape.Height());
    // The width becomes 188 * 254 / 96, about 497.4. Taking the unmoved top back from its 9 pixels
    // would give 23.8 instead of 25, so a size would drift with each call.
    EXPECT_DOUBLE_EQ(188.0 * 254 / 96, static_cast<double>(shape.Size().Width));
    EXPECT_DOUBLE_EQ(25.0, static_cast<double>(shape.Size().Top));
    EXPECT_DOUBLE_EQ(100.0, static_cast<double>(shape.Size().Height));
}

}  // namespace
