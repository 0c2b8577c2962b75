/*
 * Fills the header labels of a report form from table rows and checks the captions they end up
 * with. A test writes the estimate and the rows it refers to, puts labels on the form, calls
 * fill() and reads the captions back through value() or caption(). Labels have to exist before
 * fill(), because filling sets captions on what the form already holds. The tables, the settings
 * record and the form live in the fixture, so a test that runs several cases calls restart()
 * between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settingsrecord.h"
#include "platform/text/datetime.h"
#include "printing/headerlabels.h"
#include "reporttables.h"

namespace {

using printing_test::ReportTablesTest;
using printing_test::Values;

// Stands in for a material summary: the text names the column that was asked for, so a caption of
// "col6" proves which column a label reads. The item list is public so that a test can change it
// between two fills.
class FakeMaterials final : public printing::MaterialSummarySource {
public:
    std::string LastRowText(int column) const override { return "col" + std::to_string(column); }
    std::vector<int> FMatItems() const override { return items; }
    std::vector<int> items;
};

// Adds the header-label sources to the tables and form of ReportTablesTest. The constructor writes
// the settings row first, then opens the table, then builds the settings record on the open table.
class HeaderLabels : public ReportTablesTest {
protected:
    HeaderLabels() {
        addRow("M8drv.DB", {{"fBunMei1", "運搬費"}, {"fBunMei2", "仮設費"}});
        drv_->open();
        settings_ = std::make_unique<core::SettingsRecord>(*drv_);
    }

    // The estimate FrmMis1 with a header of `values` over a plain one.
    void addHeader(const Values& values) {
        // The defaults come first, so a field that is also in `values` is listed twice. The tests
        // rely on the later entry winning, as when the tax cases give their own fZSyori and
        // fZRitsu.
        Values all = {{"fMisNo", "FrmMis1"}, {"fZSyori", "1"}, {"fZRitsu", 10}, {"fZHasu", "1"}};
        all.insert(all.end(), values.begin(), values.end());
        addRow("M8KENMEI.DB", all);
    }

    // No estimate and no labels: the next case of a table starts afresh.
    void restart() {
        // Rows are removed through a second table object, so the fixture's own one is closed
        // first. Both loops take the first entry until none is left, because each removal moves
        // the rest up.
        ken_->close();
        auto t = table("M8KENMEI.DB");
        t->open();
        while (!t->isEmpty()) {
            t->first();
            t->del();
        }
        while (form_.ComponentCount() > 0) {
            form_.Free(form_.Components(0));
        }
    }

    // Labels of these items on bands 1 designs 1 and 2.
    void labels(const std::vector<int>& items) {
        for (const int item : items) {
            for (int design : {1, 2}) {
                label(1, design, item);
            }
        }
    }

    // Builds the sources anew for each call, with a fixed day in place of the clock so that
    // results do not depend on when the test runs. `materials` may be null, which stands for a
    // report without a summary.
    void fill(int kind, bool zeroBlank = false, bool submitDate = true, double today = 45000,
              const printing::MaterialSummarySource* materials = nullptr, int band = 1) {
        printing::HeaderLabelSources sources{*ken_,      *mei_,     *mem_,     *sya_,
                                             *settings_, "FrmMis1", materials, [today] { return today; }};
        printing::FillHeaderLabels(form_, sources, kind, zeroBlank, submitDate, band);
    }

    // Both designs print the same; the first is returned.
    std::string value(int item) {
        // A difference between the designs is reported but does not stop the test; the caller
        // still compares the first design's text.
        const std::string first = caption(1, 1, item);
        EXPECT_EQ(first, caption(1, 2, item)) << "item " << item;
        return first;
    }

    std::unique_ptr<db::Table> ken_ = table("M8KENMEI.DB");
    std::unique_ptr<db::Table> mei_ = table("M8MEISAI.DB");
    std::unique_ptr<db::Table> mem_ = table("M6memo.db");
    std::unique_ptr<db::Table> sya_ = table("M8SYA.db");
    std::unique_ptr<db::Table> drv_ = table("M8drv.DB");
    // Declared after drv_, so it is destroyed before the table it was built on.
    std::unique_ptr<core::SettingsRecord> settings_;
};

// Checks how the amounts before tax, tax, after tax and the estimate total follow from the stored
// fields. In mode 3 the stored 10800 includes tax: 10800 / 1.08 = 10000, leaving 800. In mode 2
// the tax is stored and taken off: 10800 - 800. In mode 1 tax is added to fKin, yet item 14 still
// prints the amount without it.
TEST_F(HeaderLabels, TaxAndTotalsByTaxMode) {
    struct Case {
        const char* mode;
        double kin;
        double zei;
        double souKin;
        int rate;
        const char* hasu;
        const char* excluding;  // 011
        const char* tax;        // 012
        const char* including;  // 013
        const char* estimate;   // 014
    };
    // The rounding cases use 12345 * 8 % = 987.6, which fHasu "2" cuts to 987 while "1" and "3"
    // give 988. For 10000 including tax, 10000 / 1.08 = 9259.26 is cut to 9259 and the tax is the
    // remainder, 741, so both still add up to 10000. A rate of -100 would make the divisor 1 +
    // rate / 100 zero; the amount then stays whole and the tax is 0.
    for (const Case& c : {Case{"3", 0, 0, 10800, 8, "1", "10000", "800", "10800", "10800"},
                          Case{"2", 10800, 800, 0, 8, "1", "10000", "800", "10800", "10800"},
                          Case{"1", 10000, 0, 0, 8, "1", "10000", "800", "10800", "10000"},
                          Case{"1", 12345, 0, 0, 8, "2", "12345", "987", "13332", "12345"},
                          Case{"1", 12345, 0, 0, 8, "3", "12345", "988", "13333", "12345"},
                          Case{"1", 12345, 0, 0, 8, "1", "12345", "988", "13333", "12345"},
                          Case{"3", 0, 0, 10000, 8, "2", "9259", "741", "10000", "10000"},
                          Case{"0", 10000, 0, 0, 8, "1", "10000", "800", "10800", "10000"},
                          Case{"3", 0, 0, 10000, -100, "1", "10000", "0", "10000", "10000"}}) {
        restart();
        addHeader({{"fZSyori", c.mode},
                   {"fKin", c.kin},
                   {"fZei", c.zei},
                   {"fSouKin", c.souKin},
                   {"fZRitsu", c.rate},
                   {"fZHasu", c.hasu}});
        labels({11, 12, 13, 14});
        fill(1);
        const std::string what = std::string("mode ") + c.mode + " hasu " + c.hasu;
        EXPECT_EQ(c.excluding, value(11)) << what;
        EXPECT_EQ(c.tax, value(12)) << what;
        EXPECT_EQ(c.including, value(13)) << what;
        EXPECT_EQ(c.estimate, value(14)) << what;
    }
}

// The zero-blank option reaches the amount labels but not the payment ones, where a zero is
// printed as a figure.
TEST_F(HeaderLabels, ZeroAmountsBlankButPaymentsPrintZero) {
    addHeader({{"fKin", 0.0}, {"fTeiKin", 0.0}});
    labels({11, 12, 13, 14, 327, 296, 297, 298, 307});
    fill(1, true);
    for (const int item : {11, 12, 13, 14, 327}) {
        EXPECT_EQ("", value(item)) << item;
    }
    for (const int item : {296, 297, 298, 307}) {
        EXPECT_EQ("0", value(item)) << item;
    }
}

TEST_F(HeaderLabels, PaymentsAsPlainDecimals) {
    addHeader({{"fKin", 10000.0}, {"fZenSei", 5000.5}, {"fNyukin", 2000.0}});
    labels({296, 297, 298, 307});
    fill(1, true);
    EXPECT_EQ("5000.5", value(296));
    EXPECT_EQ("2000", value(297));
    EXPECT_EQ("14000.5", value(298));  // 5000.5 - 2000 + 11000 including 10 % tax
    // This is 5000.5 - 2000, without the estimate's total that item 298 adds.
    EXPECT_EQ("3000.5", value(307));
}

// The era year is the western year less fWa2: 2024 - 2018 = 6. With fWa2 null the western year is
// printed as it is. A single space is also what an unfilled label shows, while a month of 0 is
// written as an empty text.
TEST_F(HeaderLabels, SubmissionDate) {
    struct Case {
        bool print;
        db::Value yy;
        db::Value wa;
        db::Value mm;
        const char* year;
        const char* month;
        const char* day;
    };
    for (const Case& c :
         {Case{true, 2024, 2018, 4, "6", "4", "9"}, Case{true, 2024, nullptr, 12, "2024", "12", "9"},
          Case{true, 0, 2018, 0, " ", "", "9"}, Case{false, 2024, 2018, 4, " ", " ", " "}}) {
        restart();
        addHeader({{"fNengo2", "令和"}, {"fYY2", c.yy}, {"fWa2", c.wa}, {"fMM2", c.mm}, {"fDD2", 9}});
        labels({3, 36, 37, 38});
        fill(1, false, c.print);
        EXPECT_EQ("令和", value(3)) << "the era prints either way";
        EXPECT_EQ(c.year, value(36)) << c.print;
        EXPECT_EQ(c.month, value(37)) << c.print;
        EXPECT_EQ(c.day, value(38)) << c.print;
    }
}

// The Japanese era changes between these two days: 30 April 2019 is still Heisei 31, and 1 May
// 2019 is Reiwa 1. The second fill uses the same labels, so it also shows that earlier captions
// are replaced.
TEST_F(HeaderLabels, SystemDateInTheJapaneseEra) {
    labels({39, 40, 41, 42});
    addHeader({});
    fill(1, false, true, *text::encodeDate(2019, 4, 30));
    EXPECT_EQ("平成", value(39));
    EXPECT_EQ("31", value(40));
    EXPECT_EQ("4", value(41));
    EXPECT_EQ("30", value(42));
    fill(1, false, true, *text::encodeDate(2019, 5, 1));
    EXPECT_EQ("令和", value(39));
    EXPECT_EQ("1", value(40));
    EXPECT_EQ("5", value(41));
    EXPECT_EQ("1", value(42));
}

TEST_F(HeaderLabels, TextsTitlesCompanyAndMemo) {
    addHeader({{"fHyodai", "御見積書"},
               {"fMisNo2", "A-001"},
               {"fTei1", "山田建設"},
               {"fKMei", "倉庫改修工事"},
               {"fJyo5", "条件五"},
               {"fMemo", "一行メモ"},
               {"fTRitsu", 80},
               {"fSyaCD", 2}});
    // The company with code 1 is stored first but the estimate names code 2, so taking the first
    // row instead of looking up fSyaCD would print the wrong name.
    addRow("M8SYA.db", {{"fCD", 1}, {"fMei1", "別会社"}});
    addRow("M8SYA.db",
           {{"fCD", 2}, {"fMei1", "自社工務店"}, {"fTel1", "03-1234-5678"}, {"fURL", "https://example.jp/"}});
    addRow("M6memo.db", {{"fMisNo", "FrmMis1"}, {"fMemo", "一行目\r\n二行目"}});
    // A label's name is KPr, the band, the design and a three-digit item, so these are item 0 on
    // designs 1 and 2. The first takes the estimate's title from fHyodai; the second prints a
    // heading that none of the rows above contain.
    labelNamed("KPr11000");
    labelNamed("KPr12000");
    labels({1, 4, 15, 182, 23, 43, 101, 102, 145, 152, 321, 144});
    fill(1);
    EXPECT_EQ("御見積書", caption("KPr11000"));
    EXPECT_EQ("内 訳 明 細 書", caption("KPr12000"));
    EXPECT_EQ("A-001", value(1));
    EXPECT_EQ("山田建設", value(4));
    EXPECT_EQ("倉庫改修工事", value(15));
    EXPECT_EQ("条件五", value(182));
    EXPECT_EQ("一行メモ", value(23));
    EXPECT_EQ("80", value(43));
    EXPECT_EQ("運搬費", value(101));
    EXPECT_EQ("仮設費", value(102));
    EXPECT_EQ("自社工務店", value(145));
    EXPECT_EQ("03-1234-5678", value(152));
    EXPECT_EQ("https://example.jp/", value(321));
    // Item 144 comes from the memo table and keeps its line break, unlike item 23, which prints
    // the fMemo field of the estimate itself.
    EXPECT_EQ("一行目\r\n二行目", value(144));
    // The own-company table is left closed as it was found.
    EXPECT_FALSE(sya_->active());
}

// For kind 4 the tax and company labels keep a single space although the estimate has an amount
// and a valid company code. Item 14 is still filled.
TEST_F(HeaderLabels, ItemMasterListSetsNoTaxAndNoOwnCompany) {
    addHeader({{"fKin", 10000.0}, {"fSyaCD", 1}});
    addRow("M8SYA.db", {{"fCD", 1}, {"fMei1", "自社工務店"}});
    labels({12, 13, 145, 14});
    fill(4);
    EXPECT_EQ(" ", value(12));
    EXPECT_EQ(" ", value(13));
    EXPECT_EQ(" ", value(145));
    EXPECT_EQ("10000", value(14));
}

TEST_F(HeaderLabels, CostDetailsTotals) {
    addHeader({{"fKin", 11000.0},
               {"fZei", 1000.0},
               {"fGenka", 7000.0},
               {"fZai", 4000.0},
               {"fTa1Gen", 321.0},
               {"fTa0Kin", 55.0}});
    // 061 without 060.
    labels({14, 44, 53, 54, 61, 64});
    fill(3);
    // In this kind item 14 is fKin less fZei, 11000 - 1000, even though the header is in tax mode
    // 1. Item 53 then takes off the cost: 10000 - 7000 = 3000.
    EXPECT_EQ("10000", value(14));
    EXPECT_EQ("7000", value(44));
    EXPECT_EQ("3000", value(53));
    EXPECT_EQ("4000", value(54));
    EXPECT_EQ("321", value(61));
    EXPECT_EQ("55", value(64));
}

TEST_F(HeaderLabels, MaterialSummaryValues) {
    addHeader({{"fKin", 10000.0}});
    addRow("M8MEISAI.DB",
           {{"fMisNo", "FrmMis1"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "3"}, {"fMei", "基礎工事"}});
    addRow("M8MEISAI.DB",
           {{"fMisNo", "FrmMis1"}, {"fKouNo", 0}, {"fGyoNo", 2}, {"fHinCD", "5"}, {"fMei", "外構工事"}});
    addRow("M8MEISAI.DB",
           {{"fMisNo", "Other"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "7"}, {"fMei", "別見積"}});
    labels({14, 44, 169});
    FakeMaterials materials;
    materials.items = {5, 3};
    fill(5, false, true, 45000, &materials);
    EXPECT_EQ("col6", value(14));
    EXPECT_EQ("col8", value(44));
    // The names follow the order of the item list, 5 before 3, not the order of the detail rows.
    EXPECT_EQ("外構工事 , 基礎工事", value(169));
    materials.items = {3, 7};
    fill(2, false, true, 45000, &materials);
    // Code 7 exists only under another estimate, so its name stays empty, but its separator is
    // still written.
    EXPECT_EQ("基礎工事 , ", value(169));
    materials.items = {};
    fill(2, false, true, 45000, &materials);
    EXPECT_EQ("全工事", value(169));
    // No summary yet: its values are empty.
    fill(2);
    EXPECT_EQ("", value(14));
    EXPECT_EQ("全工事", value(169));
}

// A run over many estimates finds each item's labels once: in whichever designs print it, the
// company and the memo only where some design prints them, and anew once the layout's printables
// have changed (the labels it found before are gone).
TEST_F(HeaderLabels, ARunFillsTheDesignsThatPrintAnItemAndTheLabelsOfANewLayout) {
    addHeader({{"fMisNo2", "A-001"}, {"fSyaCD", 2}, {"fZenSei", 300.0}, {"fNyukin", 100.0}});
    addRow("M8SYA.db", {{"fCD", 2}, {"fMei1", "自社工務店"}});
    addRow("M6memo.db", {{"fMisNo", "FrmMis1"}, {"fMemo", "メモ"}});
    // Kept outside the lambda so that it lives through both layouts; each fill gets new sources
    // that point to the same run.
    printing::HeaderLabelRun run;
    const auto fillRun = [&] {
        printing::HeaderLabelSources sources{*ken_,      *mei_,     *mem_,   *sya_,
                                             *settings_, "FrmMis1", nullptr, [] { return 45000.0; }};
        sources.Run = &run;
        printing::FillHeaderLabels(form_, sources, 1, false, true, 1);
    };
    // Each layout's labels, design and item, with what they print.
    struct Printed {
        int design;
        int item;
        std::string text;
    };
    const auto layoutPrints = [&](const std::vector<Printed>& printed) {
        while (form_.ComponentCount() > 0) {
            form_.Free(form_.Components(0));
        }
        for (const Printed& p : printed) {
            label(1, p.design, p.item);
        }
        fillRun();
        for (const Printed& p : printed) {
            EXPECT_EQ(p.text, caption(1, p.design, p.item)) << "design " << p.design << " item " << p.item;
        }
    };
    layoutPrints(
        {{3, 1, "A-001"}, {7, 1, "A-001"}, {5, 145, "自社工務店"}, {6, 144, "メモ"}, {4, 307, "200"}});
    // Items 1 and 145 move to other designs and item 296 is new, so labels remembered from the
    // first layout would leave these captions unfilled.
    layoutPrints({{1, 1, "A-001"}, {2, 145, "自社工務店"}, {2, 296, "300"}});
}

TEST_F(HeaderLabels, OtherBandsAndAMissingEstimate) {
    addHeader({{"fMisNo2", "A-001"}});
    label(3, 1, 1);
    label(1, 1, 1);
    fill(1, false, true, 45000, nullptr, 3);
    EXPECT_EQ("A-001", caption(3, 1, 1));
    EXPECT_EQ(" ", caption(1, 1, 1));

    // A form of its own, filled for an estimate that no row holds. The estimate number keeps its
    // space, while the day still prints, since it comes from the clock and not from the header.
    printing::TFrmQr0 other;
    auto& number = other.Add<printables::TZEQRLabel>("KPr11001", &other.QRBand1);
    auto& day = other.Add<printables::TZEQRLabel>("KPr11042", &other.QRBand1);
    number.SetCaption(" ");
    printing::HeaderLabelSources sources{
        *ken_,      *mei_,     *mem_,   *sya_,
        *settings_, "FrmMis9", nullptr, [] { return *text::encodeDate(2024, 3, 7); }};
    printing::FillHeaderLabels(other, sources, 1, false, true, 1);
    EXPECT_EQ(" ", number.Caption());
    EXPECT_EQ("7", day.Caption());
}

}  // namespace
