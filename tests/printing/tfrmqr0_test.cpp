#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/tfrmqr0.h"

namespace {

using printing::TComponent;
using printing::TFrmQr0;
using printing::TQRContainer;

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

    form.BringToFront(*form.FindComponent("KPr11001"));
    EXPECT_EQ((std::vector<std::string>{"SPr1100", "GPr1101", "KPr11001"}), namesOf(form.QRBand1));

    form.Free(*form.FindComponent("SPr1100"));
    EXPECT_EQ(nullptr, form.FindComponent("SPr1100"));
    EXPECT_EQ((std::vector<std::string>{"GPr1101", "KPr11001"}), namesOf(form.QRBand1));
    EXPECT_EQ(4, form.ComponentCount());
    EXPECT_EQ("KPr11001", form.Components(0).Name());
    EXPECT_EQ("GPr1101", form.Components(1).Name());
}

TEST(ReportForm, RefusesASecondPrintableOfOneName) {
    TFrmQr0 form;
    form.Add<printables::TZEQRLabel>("KPr11001", &form.QRBand1);
    EXPECT_THROW(form.Add<printables::TZEQRLabel>("kPR11001", &form.QRBand2),
                 printing::DuplicateComponentName);
    EXPECT_EQ(1, form.ComponentCount());
    EXPECT_TRUE(form.QRBand2.Children().empty());
}

TEST(ReportForm, PrintableSizeFollowsThePixelsThatMoved) {
    printing::TQRShape shape;
    shape.SetSize({.Height = 100, .Left = 254, .Top = 25, .Width = 500});
    EXPECT_EQ(96, shape.Left());
    EXPECT_EQ(9, shape.Top());  // 9.45 rounds down
    EXPECT_EQ(189, shape.Width());
    EXPECT_EQ(38, shape.Height());
    // One pixel narrower: the width is taken from the pixels, the rest keeps its tenths.
    shape.SetBounds(shape.Left(), shape.Top(), shape.Width() - 1, shape.Height());
    EXPECT_DOUBLE_EQ(188.0 * 254 / 96, static_cast<double>(shape.Size().Width));
    EXPECT_DOUBLE_EQ(25.0, static_cast<double>(shape.Size().Top));
    EXPECT_DOUBLE_EQ(100.0, static_cast<double>(shape.Size().Height));
}

}  // namespace
