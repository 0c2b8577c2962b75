/*
 * Pins down the page rules of an estimate report: which page kind applies, what the page number
 * reads, which print header code is the default and which text goes in the footer. The functions
 * take plain values or a ReportLayoutState filled by hand, so no form, printer or table is set up
 * and each expectation stands on its own.
 */
#include "printing/estimatereport.h"

#include <gtest/gtest.h>

namespace {

TEST(EstimateReportPages, PageKinds) {
    // Item 0 starts on kind 1 and continues on 2; a chosen design keeps its own kind on every page.
    EXPECT_EQ(printing::SectionPageKind(0, true, 5), 1);
    EXPECT_EQ(printing::SectionPageKind(0, false, 5), 2);
    EXPECT_EQ(printing::SectionPageKind(3, false, 0), 2);
    EXPECT_EQ(printing::SectionPageKind(3, false, 4), 4);
    EXPECT_EQ(printing::PageKindOfPage(true, 1), 1);
    EXPECT_EQ(printing::PageKindOfPage(false, 1), 2);
    EXPECT_EQ(printing::PageKindOfPage(false, 4), 4);
}

TEST(EstimateReportPages, PageNumbersFromTheStartPage) {
    printing::ReportLayoutState s;
    s.PrintStartPage = 2;
    s.FirstPageNumber = 1;
    // Page 1 lies before PrintStartPage 2, so the result is no value rather than an empty text.
    // Page 4 counts as 4 - 2 + 1 = 3, and the style only changes what surrounds that number.
    EXPECT_EQ(printing::PageNumberText(s, 1), std::nullopt);
    EXPECT_EQ(printing::PageNumberText(s, 2), "1");
    s.PageNumberStyle = 1;
    EXPECT_EQ(printing::PageNumberText(s, 4), "(3)");
    s.PageNumberStyle = 2;
    EXPECT_EQ(printing::PageNumberText(s, 4), "-3-");
}

TEST(EstimateReportPages, DefaultPrintHeaders) {
    EXPECT_EQ(printing::DefaultPrintHeaderCode(0, 999, false), 98);  // link line first
    EXPECT_EQ(printing::DefaultPrintHeaderCode(0, 1000, true), 99);
    EXPECT_EQ(printing::DefaultPrintHeaderCode(0, std::nullopt, true), 98);
    EXPECT_EQ(printing::DefaultPrintHeaderCode(0, std::nullopt, false), 99);
    EXPECT_EQ(printing::DefaultPrintHeaderCode(2, std::nullopt, true), 99);
}

TEST(EstimateReportPages, FooterTextsOnLastAndOtherPages) {
    printing::ReportLayoutState s;
    s.HeaderTexts = {"次葉へ", "以上", "前葉より"};
    EXPECT_EQ(printing::FooterCarryText(s, false, false, "x", "y"), "次葉へ");
    EXPECT_EQ(printing::FooterCarryText(s, true, false, "x", "y"), "以上");
    EXPECT_EQ(printing::FooterCarryText(s, false, true, "次ページへ", "合計"), "次ページへ");
    EXPECT_EQ(printing::FooterCarryText(s, true, true, "次ページへ", "合計"), "合計");
    // An empty replacement text does not blank the footer: the layout's own last-page text is used
    // again.
    EXPECT_EQ(printing::FooterCarryText(s, true, true, "次ページへ", ""), "以上");
    s.RuiKu = 1;
    EXPECT_FALSE(printing::RunningTotalsOnPage(s, false));
    EXPECT_TRUE(printing::RunningTotalsOnPage(s, true));
    s.RuiKu = 0;
    EXPECT_TRUE(printing::RunningTotalsOnPage(s, false));
}

}  // namespace
