/*
 * Prints reports from real work tables and layout files to a recording printer, and checks the
 * sheets' text and the state the tables are left in. Two plain tests first cover turning a textual
 * layout description into binary layout records. The ReportRun fixture then builds a small
 * estimate, writes the shipped layout to a temporary file and bundles the tables for
 * RunEstimateReport. A test typically changes a record, the layout or the request, calls run and
 * searches the recorded pages. Several tests check that a run, finished or refused, leaves the
 * caller's tables as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/settingsrecord.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/text/cp932.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
#include "printing/reportrun.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/tablestate.h"

namespace {

using printing_test::SharedSink;

// Reads in binary mode, so line ends and multi-byte text arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The description of the estimate layout the program ships.
std::string shippedEstimateLayout() {
    // Climbs from the fixtures directory to the source tree, so the tests use the shipped
    // description itself and notice when it changes.
    return readText(std::filesystem::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                    "estimate-a4.txt");
}

// Copies the two bytes because many fields lie at odd offsets, such as 1 and 35, where reading
// through a cast pointer would be misaligned. The value is taken in the machine's byte order, and
// the caller must keep off + 2 within the record.
std::int16_t i16At(const std::string& r, std::size_t off) {
    std::int16_t v = 0;
    std::memcpy(&v, r.data() + off, 2);
    return v;
}

// Eight statements become four records: the layout and design lines together fill the 225-byte
// header, three items share one record, the fourth item starts another, and the free text has its
// own.
TEST(LayoutDescription, HeaderAndObjectsLandAtTheirOffsets) {
    const auto records = layouteditor::LayoutRecordsFromDescription(
        "layout kind=1 paper=5 margins=150,100,90,80 start=2 first=1 style=2 options=0,1,0,1,1,1 "
        "texts=\"次頁へ\",\"合計\",\"\" title-mode=1 title=\"明細\"\n"
        "design n=1 header=2770 detail=70 rows=0\n"
        "design n=2 header=250 title=80 detail=70 footer=120 rows=30 own=1\n"
        "item band=2 design=2 box=20,12,720,50 item=26 font=\"ＭＳ 明朝\",10\n"
        "item band=2 design=2 box=760,12,180,50 item=27 align=right comma=1\n"
        "item band=2 design=2 box=960,12,80,50 item=28 align=center\n"
        "item band=3 design=2 box=20,15,1260,50 item=32  # a fourth item starts a second record\n"
        "text band=4 design=2 box=0,15,750,50 align=center \"品 名 # 規 格\"\n");
    ASSERT_EQ(records.size(), 4u);
    const std::string& h = records[0];
    ASSERT_EQ(h.size(), 225u);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(i16At(h, 1), 500);
    EXPECT_EQ(h[3], '1');
    EXPECT_EQ(i16At(h, 4), 5);
    // The four margins are consecutive 16-bit values in the order given, so the first, 150, is at
    // 10 and the fourth, 80, at 16.
    EXPECT_EQ(i16At(h, 10), 150);
    EXPECT_EQ(i16At(h, 16), 80);
    // Values of the two designs sit side by side: the header heights 2770 and 250 at 18 and 20,
    // and further down the row counts 0 and 30 at 35 and 37.
    EXPECT_EQ(i16At(h, 18), 2770);
    EXPECT_EQ(i16At(h, 20), 250);
    EXPECT_EQ(i16At(h, 24), 80);
    EXPECT_EQ(h[34], 1);  // the column-header band is used
    EXPECT_EQ(i16At(h, 35), 0);
    EXPECT_EQ(i16At(h, 37), 30);
    EXPECT_EQ(i16At(h, 41), 2);
    EXPECT_EQ(i16At(h, 45), 2);
    EXPECT_EQ(h[49], 1);
    // Text is stored in code page 932, two bytes for each of these characters: three characters
    // fill 6 bytes here, and the two of the title fill 4.
    EXPECT_EQ(h.substr(54, 6), text::toSjis("次頁へ"));
    EXPECT_EQ(h[180], '1');
    EXPECT_EQ(h.substr(181, 4), text::toSjis("明細"));
    EXPECT_EQ(h.substr(194, 4), std::string(4, '\1'));
    // Three print items to a record, then the fourth; the free text keeps its "#".
    EXPECT_EQ(records[1][0], layouteditor::kPrintItemRecord);
    const auto items = layouteditor::decodePrintItems(records[1]);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].item, 27);
    // The word align=right is stored as the number 1.
    EXPECT_EQ(items[1].alignment, 1);
    EXPECT_EQ(items[1].thousands, 1);
    EXPECT_EQ(items[0].fontName, "ＭＳ 明朝");
    EXPECT_EQ(layouteditor::decodePrintItems(records[2]).at(0).item, 32);
    // A "#" inside quotes is text, while the one after the item=32 statement began a comment that
    // left no trace in the records.
    EXPECT_EQ(layouteditor::decodeFreeText(records[3]).text, "品 名 # 規 格");
}

TEST(LayoutDescription, ErrorsNameTheLine) {
    struct Case {
        const char* description;
        const char* expected;
    };
    // Each description breaks one rule: no layout statement, a band that does not exist, three
    // margins instead of four, a paper that is not a number, an unclosed quote and an unknown
    // statement. The expected text need only occur somewhere in the message.
    const Case cases[] = {
        {"design n=1 rows=0\n", "no layout statement"},
        {"layout kind=1 paper=1 margins=1,2,3,4\nitem band=9 design=1 box=0,0,1,1 item=1\n", "line 2"},
        {"layout kind=1 paper=1 margins=1,2,3\n", "line 1"},
        {"layout kind=1 paper=x margins=1,2,3,4\n", "line 1"},
        {"layout kind=1 paper=1 margins=1,2,3,4\ntext band=1 design=1 box=0,0,1,1 \"open\n", "line 2"},
        {"layout kind=1 paper=1 margins=1,2,3,4\nshape band=1\n", "unknown statement"},
    };
    for (const Case& c : cases) {
        try {
            layouteditor::LayoutRecordsFromDescription(c.description);
            ADD_FAILURE() << c.description;
        } catch (const layouteditor::LayoutDescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// An estimate of the work tables printed through a layout file, as the print dialog runs it.
class ReportRun : public printing_test::ReportTablesTest {
protected:
    // Builds estimate E1 on two levels. Item 0 is the top level and lists 建築工事 and 外構工事 at 1,000
    // each; items 1 and 2 hold one line of 1,000 each, 基礎 and 門扉. Tests rely on these names being
    // distinct to tell from a page's text which item was printed.
    ReportRun() {
        testsupport::EnsureApplication("test_printing");
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M8PRH), core::findTableDef(core::tablefile::M6HAT)});
        addRow("M8drv.DB", {{"fJyun", 0}, {"fYusen", 1}});
        addRow("M8KENMEI.DB", {{"fMisNo", "E1"},
                               {"fHyodai", "御見積書"},
                               {"fZSyori", "1"},
                               {"fTei1", "山田建設"},
                               {"fPHyo", "1"}});
        addRow("M8KBN.DB", {{"fMisNo", "E1"}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        for (int k = 1; k <= 2; ++k) {
            // fPrtFlg is k - 1: item 1 gets 0 and is printed, item 2 gets 1 and is left out unless
            // the request asks for all items.
            addRow("M8KBN.DB",
                   {{"fMisNo", "E1"}, {"fKouNo", k}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPrtFlg", k - 1}});
            addRow("M8MEISAI.DB", {{"fMisNo", "E1"},
                                   {"fKouNo", 0},
                                   {"fGyoNo", k},
                                   {"fHinCD", std::to_string(k)},
                                   {"fMei", k == 1 ? "建築工事" : "外構工事"},
                                   {"fKin", "1000"}});
            addRow("M8MEISAI.DB", {{"fMisNo", "E1"},
                                   {"fKouNo", k},
                                   {"fGyoNo", 1},
                                   {"fHinCD", "1001"},
                                   {"fMei", k == 1 ? "基礎" : "門扉"},
                                   {"fMSu", "1"},
                                   {"fKin", "1000"}});
        }
        // The order matters: the run takes its tables by position, the tests address them by the
        // same indexes, and the settings table must come last because it is reached through
        // back().
        for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8PRH.db", "M6memo.db",
                                 "M6HAT.db", "M8SYA.db", "M8drv.DB"}) {
            tables_.push_back(table(name));
        }
        // The settings record reads this table, so it is opened first and stays open. The others
        // stay closed, which is the state the tests expect to find again after a run.
        tables_.back()->open();
        settings_ = std::make_unique<core::SettingsRecord>(*tables_.back());
        const auto place = [this](std::size_t i) { return core::TablePlace::Of(*tables_[i]); };
        run_ = std::make_unique<printing::ReportRunTables>(
            printing::ReportRunTables{{place(0), place(1), place(2), place(3), place(4), place(5)},
                                      place(6),
                                      *settings_,
                                      core::CalcTables{*session_, "ZOLTINI6", *session_, "ZOLTINI6"},
                                      "E1"});
        // Each test gets its own copy of the layout file, so it can overwrite it with a changed or
        // damaged one.
        layoutFile_ = (root_ / "見積書A4.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(shippedEstimateLayout()),
                                         layoutFile_);
    }

    // Kind '1' is the estimate itself; fields not set here keep their defaults, and tests adjust
    // the returned copy.
    printing::ReportRunRequest request(char kind = '1') const {
        printing::ReportRunRequest r;
        r.ReportKind = kind;
        r.LayoutFile = layoutFile_;
        r.PrinterTitle = "無題1：見積書";
        return r;
    }

    // Runs to the recording printer; the sheets' texts.
    int run(const printing::ReportRunRequest& r) {
        printing::ReportRunOutput out;
        out.Printer = &printer_;
        out.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
        // The hooks only record: the title the form had when it was ready, and one entry for each
        // report of left-out pictures, so a repeated report would show up as a second entry.
        out.FormReady = [this](printing::TFrmQr0& form) { readyTitle_ = form.QR0.ReportTitle; };
        out.PicturesLeftOut = [this](const std::vector<std::string>& notes) { leftOut_.push_back(notes); };
        return printing::RunEstimateReport(r, *run_, out);
    }

    // The run's bundle refers to the settings and the tables, and the settings refer to their
    // table. Members are destroyed in reverse order, so run_ goes first and tables_ last; keep
    // this order.
    std::vector<std::unique_ptr<db::Table>> tables_;
    std::unique_ptr<core::SettingsRecord> settings_;
    std::unique_ptr<printing::ReportRunTables> run_;
    std::string layoutFile_;
    std::string readyTitle_;
    std::vector<std::vector<std::string>> leftOut_;
    printing_test::A4Printer printer_;
    // An A4 sheet at 96 dpi, 794 by 1123 pixels.
    print::RecordingSink sink_{96, {794, 1123}};
};

TEST_F(ReportRun, TheShippedLayoutPrintsCoverAndItemPagesAndPutsTheTablesBack) {
    EXPECT_EQ(run(request()), 0);
    EXPECT_EQ(readyTitle_, "無題1：見積書");
    const auto pages = sink_.pages();
    // The cover listing item 0's lines, and item 1: item 2 is not to be printed (fPrtFlg 1).
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("\"御見積書\""), std::string::npos);
    EXPECT_NE(pages[0].find("\"山田建設\""), std::string::npos);
    EXPECT_NE(pages[0].find("\"建築工事\""), std::string::npos);
    EXPECT_NE(pages[1].find("\"内訳明細書\""), std::string::npos);
    EXPECT_NE(pages[1].find("\"-1-\""), std::string::npos);
    EXPECT_NE(pages[1].find("\"基礎\""), std::string::npos);
    // 門扉 is the one line of item 2, so its absence shows that the item was skipped.
    EXPECT_EQ(pages[1].find("\"門扉\""), std::string::npos);
    // rfind with position 0 matches only at the start, so this checks that the first call begins
    // with "begin".
    EXPECT_EQ(sink_.calls().front().rfind("begin", 0), 0u);
    EXPECT_EQ(sink_.calls().back(), "finish");
    // The data module's tables are closed again, the item table without its print order.
    for (int i : {0, 1, 2, 3, 4}) {
        EXPECT_FALSE(tables_[static_cast<std::size_t>(i)]->active()) << i;
    }
    // Closed again because it was closed before the run; AnOpenSupplierTableStaysOpen covers the
    // other case.
    EXPECT_FALSE(tables_[5]->active());
    EXPECT_EQ(tables_[1]->indexName(), "");
    EXPECT_FALSE(tables_[1]->filtered());
}

// A computed tax: the cover shows the amount, the tax and the total with tax (below its list), and
// both customer lines with the honorific after the second.
TEST_F(ReportRun, TheShippedCoverShowsTaxTotalsAndBothCustomerLines) {
    {
        db::Table& ken = *tables_[0];
        ken.open();
        ASSERT_TRUE(ken.findKey({db::Value("E1")}));
        ken.edit();
        ken.field("fTei2").setString("東京支店");
        ken.field("fKeisyo").setString("御中");
        // At 10 % the tax on 2,000 is 200 and the total with tax 2,200, the amounts looked for
        // below.
        ken.field("fZRitsu").setInteger(10);
        ken.field("fZHasu").setString("1");
        ken.field("fKin").setFloat(2000);
        ken.post();
        // Closed again so that the run starts from the state the fixture set up.
        ken.close();
    }
    EXPECT_EQ(run(request()), 0);
    const auto pages = sink_.pages();
    ASSERT_FALSE(pages.empty());
    // The amounts have no opening quote, so a text with something in front of the number, such as
    // a currency sign, also matches.
    for (const char* shown : {"\"山田建設\"", "\"東京支店\"", "\"御中\"", "\"消　費　税\"",
                              "\"税　込　合　計\"", "2,000\"", "200\"", "2,200\""}) {
        EXPECT_NE(pages[0].find(shown), std::string::npos) << shown << "\n" << pages[0];
    }
}

// The text drawn right after the line that draws `label`, and whether the label is drawn at all.
std::optional<std::string> textAfter(const std::string& page, const std::string& label) {
    const std::size_t at = page.find("\"" + label + "\"\n");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t lineEnd = page.find('\n', at);
    const std::size_t nextEnd = page.find('\n', lineEnd + 1);
    const std::string next = page.substr(lineEnd + 1, nextEnd - lineEnd - 1);
    const std::size_t open = next.find('"');
    // Takes what lies between the first quote and the last character, which must be the closing
    // quote. For a line ending in "2,000" with its quotes, size - open is 7, and less 2 leaves the
    // 5 characters of the number. A following line without a quote gives an empty string, unlike
    // the nullopt for a missing label.
    return open == std::string::npos ? std::string() : next.substr(open + 1, next.size() - open - 2);
}

// The cover lists the estimate's construction items (item 0) and closes the list with its
// total, the consumption tax and the total with tax.
TEST_F(ReportRun, TheShippedCoverClosesItsListWithTheTotalTaxAndTotalWithTax) {
    {
        db::Table& ken = *tables_[0];
        ken.open();
        ASSERT_TRUE(ken.findKey({db::Value("E1")}));
        ken.edit();
        ken.field("fZRitsu").setInteger(10);
        ken.field("fZHasu").setString("1");
        ken.field("fKin").setFloat(2000);
        ken.post();
        ken.close();
    }
    EXPECT_EQ(run(request()), 0);
    const auto pages = sink_.pages();
    ASSERT_EQ(pages.size(), 2u);
    const std::string& cover = pages[0];
    // The last line of the list serves as the mark: the other line must come before it and the
    // totals after it.
    const std::size_t list = cover.find("\"外構工事\"");
    ASSERT_NE(list, std::string::npos);
    EXPECT_LT(cover.find("\"建築工事\""), list);
    EXPECT_EQ(textAfter(cover, "合　計"), "2,000");
    EXPECT_EQ(textAfter(cover, "消　費　税"), "200");
    EXPECT_EQ(textAfter(cover, "税　込　合　計"), "2,200");
    EXPECT_GT(cover.find("\"合　計\""), list) << "below the list";
    EXPECT_GT(cover.find("\"税　込　合　計\""), cover.find("\"消　費　税\""));
    // The item pages keep their own footer without the tax.
    EXPECT_EQ(textAfter(pages[1], "合　計"), "1,000");
    EXPECT_FALSE(textAfter(pages[1], "消　費　税").has_value());
}

// An estimate whose top level has more lines than the cover lists carries on on an item page,
// which ends with the total; the cover's list says it continues and shows no total.
TEST_F(ReportRun, ALongTopLevelListContinuesFromTheCover) {
    {
        db::Table& ken = *tables_[0];
        ken.open();
        ASSERT_TRUE(ken.findKey({db::Value("E1")}));
        ken.edit();
        // Kept equal to the sum of the lines added below, 2 × 1,000 + 15 × 100, because the cover
        // prints this stored amount.
        ken.field("fKin").setFloat(3500);
        ken.post();
        ken.close();
    }
    for (int k = 3; k <= 17; ++k) {
        addRow("M8MEISAI.DB", {{"fMisNo", "E1"},
                               {"fKouNo", 0},
                               {"fGyoNo", k},
                               {"fHinCD", ""},
                               {"fMei", "諸経費" + std::to_string(k)},
                               {"fKin", "100"}});
    }
    EXPECT_EQ(run(request()), 0);
    const auto pages = sink_.pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("\"諸経費15\""), std::string::npos);
    EXPECT_EQ(pages[0].find("\"諸経費16\""), std::string::npos) << "15 rows on the cover";
    // The cover's closing rows are the estimate's own amounts, not a sum of the rows shown.
    EXPECT_EQ(textAfter(pages[0], "次頁へ続く"), "3,500");
    EXPECT_FALSE(textAfter(pages[0], "合　計").has_value());
    EXPECT_NE(pages[1].find("\"諸経費17\""), std::string::npos);
    EXPECT_EQ(textAfter(pages[1], "合　計"), "3,500") << "2 × 1,000 + 15 × 100";
    EXPECT_NE(pages[2].find("\"基礎\""), std::string::npos);
}

TEST_F(ReportRun, EveryItemPrintsWhenAskedAndItemsKeepTheirPrintOrder) {
    auto r = request();
    // Overrides fPrtFlg, so item 2 is printed as well; its line stands on the third page, after
    // that of item 1.
    r.AllItems = true;
    EXPECT_EQ(run(r), 0);
    const auto pages = sink_.pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[2].find("\"門扉\""), std::string::npos);
}

TEST_F(ReportRun, AnOpenSupplierTableStaysOpen) {
    tables_[5]->open();
    run(request());
    EXPECT_TRUE(tables_[5]->active());
}

TEST_F(ReportRun, ALayoutWhoseLinePagesTakeNoRowsIsRefusedBeforeTheRun) {
    // Neither the cover nor the item pages take rows.
    std::string description = shippedEstimateLayout();
    // Sets the row count to 0 in both designs but keeps their footers: "footer=240 rows=15"
    // becomes "footer=240 rows=0". The assertion stops the test if the shipped description no
    // longer contains these words, since the layout would then still take rows and print.
    for (const std::string rows : {"footer=240 rows=15", "footer=120 rows=30"}) {
        const auto at = description.find(rows);
        ASSERT_NE(at, std::string::npos) << rows;
        description.replace(at, rows.size(), rows.substr(0, rows.find(' ')) + " rows=0");
    }
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(description), layoutFile_);
    // Caught by hand rather than with EXPECT_THROW, because the message must also name the layout
    // file.
    try {
        run(request());
        ADD_FAILURE() << "printed";
    } catch (const printing::LayoutRefused& e) {
        EXPECT_NE(std::string(e.what()).find("見積書A4.rp5"), std::string::npos) << e.what();
    }
    // The refusal comes before any sheet is started, so nothing half printed is left at the
    // printer.
    EXPECT_EQ(sink_.sheetCount(), 0);
    EXPECT_FALSE(tables_[1]->active());
}

// Pictures whose files are missing print blank: the run says which, once, and prints on.
TEST_F(ReportRun, MissingPicturesAreNamedOnceAndTheReportPrints) {
    auto records = layouteditor::LayoutRecordsFromDescription(shippedEstimateLayout());
    // One record holds two pictures with their fields side by side: the first uses offsets 1, 5,
    // 25, 33 and 41, the second 2, 6, 27, 35 and 73. Both name the same file, so the test also
    // covers a duplicate.
    records.push_back(LayoutRecordBytes(225, 5)
                          .u8(1, 1)
                          .u8(5, 1)
                          .i16(25, 300)
                          .i16(33, 200)
                          .str(41, "logo.bmp")
                          .u8(2, 1)
                          .u8(6, 2)
                          .i16(27, 300)
                          .i16(35, 200)
                          .str(73, "logo.bmp"));
    layouteditor::WriteLayoutRecords(records, layoutFile_);
    EXPECT_EQ(run(request()), 0);
    // One outer entry means the hook was called once, and one inner entry means the file used
    // twice was named once.
    EXPECT_EQ(leftOut_, (std::vector<std::vector<std::string>>{{"logo.bmp"}}));
    EXPECT_EQ(sink_.pages().size(), 2u);
}

TEST_F(ReportRun, KindsWithoutTheirFormOrSourcesSaySoAndTouchNothing) {
    // Two different reasons end in the same exception: kind '4' has no form at all, while the
    // kinds below have one but lack their data, for example a grid that the fixture never sets.
    EXPECT_EQ(printing::ReportFormFor('4'), nullptr);
    EXPECT_THROW(run(request('4')), printing::ReportNotAvailable);
    // The cost details and the material reports read what only the estimate window hands the run.
    for (const char kind : {'2', '3', '5'}) {
        EXPECT_NE(printing::ReportFormFor(kind), nullptr);
        EXPECT_THROW(run(request(kind)), printing::ReportNotAvailable);
    }
    EXPECT_NE(printing::ReportFormFor('1'), nullptr);
    EXPECT_EQ(sink_.sheetCount(), 0);
}

TEST_F(ReportRun, TheMaterialSummaryPrintsTheGridItIsHanded) {
    printing::MaterialGrid grid;
    // The first row of the grid holds the column titles and the data starts with the second. The
    // braces start each row out blank, so only the cells a test needs are filled in.
    printing::MaterialGridRow titles{};
    titles[printing::kMatName] = "名    称";
    printing::MaterialGridRow steel{};
    steel[printing::kMatCode] = "1001";
    steel[printing::kMatName] = "異形鉄筋";
    steel[printing::kMatQty] = "12.5";
    steel[printing::kMatUnit] = "t";
    steel[printing::kMatPrice] = "98,000";
    steel[printing::kMatAmount] = "1,225,000";
    grid.Rows = {titles, steel};
    grid.SupplierText = "指定無し";
    // The run takes the address of a local grid, so the pointer is cleared at the end of the test.
    // Setting it is what makes kind '2' available here, while the test before sees it refused.
    run_->Grid = &grid;
    EXPECT_EQ(run(request('2')), 0);
    const auto pages = sink_.pages();
    ASSERT_FALSE(pages.empty());
    // The row may land on any of the pages, so each is searched instead of fixing the layout's
    // page breaks.
    bool named = false;
    for (const std::string& page : pages) {
        named = named || page.find("\"異形鉄筋\"") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the grid's row is on a page";
    EXPECT_FALSE(tables_[1]->active()) << "the tables are put back";
    run_->Grid = nullptr;
}

TEST_F(ReportRun, ADamagedLayoutReachesTheCallerWithTheTablesPutBack) {
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the run reads it.
    std::ofstream(layoutFile_, std::ios::binary | std::ios::trunc) << "short";
    EXPECT_THROW(run(request()), layouteditor::LayoutFileError);
    EXPECT_FALSE(tables_[1]->active());
    EXPECT_FALSE(tables_[2]->active());
}

// A window reading the data module's tables during a run sees them where it left them: the run
// reads through cursors of its own, also when it fails after the estimate was read.
TEST_F(ReportRun, ARunNeverMovesTheTablesAWindowHasOpen) {
    db::Table& ken = *tables_[0];
    db::Table& kbn = *tables_[1];
    db::Table& mei = *tables_[2];
    ken.open();
    // Gives the item table an index, a filter, a range and a position that a run would disturb if
    // it used this cursor. The filter hides item 1, so the range for E1 holds items 0 and 2, and
    // next moves from 0 to 2.
    kbn.setIndexName("KbnIX2");
    kbn.setFilter([](db::Table& t) { return t.field("fKouNo").asInteger() != 1; });
    kbn.setFiltered(true);
    kbn.open();
    kbn.setRange({"E1"}, {"E1"});
    kbn.next();
    mei.open();
    // Limits the lines to the two of item 0 and then moves to the second, a position a run could
    // easily lose.
    mei.setRange({"E1", 0}, {"E1", 0});
    mei.next();
    tables_[5]->open();
    // The print order a run numbers is data; numbered by a first run so both captures read it.
    ASSERT_EQ(run(request()), 0);
    // The first run wrote print-order numbers into the item records; refresh brings the open
    // cursor up to date, so that the captured state already contains them.
    kbn.refresh();
    std::vector<testsupport::TableState> before;
    for (std::size_t i = 0; i < 6; ++i) {
        before.push_back(testsupport::StateOf(*tables_[i]));
    }
    // Makes sure the cursor really stands away from the first row; otherwise a run that reset it
    // to the start could go unnoticed.
    ASSERT_EQ(before[1].row[1], "2") << "the item cursor stands on item 2";

    EXPECT_EQ(run(request()), 0);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(testsupport::StateOf(*tables_[i]), before[i]) << tables_[i]->tableName();
    }
    // A layout refused after the estimate was read: neither the cover nor the item pages take rows.
    std::string description = shippedEstimateLayout();
    for (const std::string rows : {"footer=240 rows=15", "footer=120 rows=30"}) {
        const auto at = description.find(rows);
        ASSERT_NE(at, std::string::npos) << rows;
        description.replace(at, rows.size(), rows.substr(0, rows.find(' ')) + " rows=0");
    }
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(description), layoutFile_);
    // The failing path is compared with the same captured states as the successful run, so leaving
    // early through an exception must not move a cursor either.
    EXPECT_THROW(run(request()), printing::LayoutRefused);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(testsupport::StateOf(*tables_[i]), before[i]) << tables_[i]->tableName();
    }
}

TEST_F(ReportRun, NegativeNumbersTakeTheDialogsColour) {
    tables_[2]->open();
    // The key is estimate, item and line: this is 基礎, the one line of item 1, so the negative
    // amount appears on the second page.
    ASSERT_TRUE(tables_[2]->findKey({"E1", 1, 1}));
    tables_[2]->edit();
    tables_[2]->field("fKin").setString("-1000");
    tables_[2]->field("fMTan").setString("-1000");
    tables_[2]->post();
    tables_[2]->close();
    auto r = request();
    r.Settings.NegativeMode = 2;
    r.Settings.NegativeColour = 0xFF0000;  // red, as the swatch keeps it
    EXPECT_EQ(run(r), 0);
    const auto pages = sink_.pages();
    ASSERT_EQ(pages.size(), 2u);
    const auto amount = pages[1].find("\"-1,000\"");
    ASSERT_NE(amount, std::string::npos) << pages[1];
    // Searches backwards from the amount for the last font statement before it, which is the one
    // in force when the number was drawn. The colour is then looked for in that line alone, so a
    // red font elsewhere on the page does not count.
    const auto font = pages[1].rfind("font ", amount);
    ASSERT_NE(font, std::string::npos);
    EXPECT_NE(pages[1].substr(font, pages[1].find('\n', font) - font).find("#FF0000"), std::string::npos)
        << pages[1].substr(font, 120);
}

}  // namespace
