/*
 * Exports one small estimate as tab text, CSV, web page and workbook and compares the results with
 * what its rows should give. The fixture fills the work tables, a test may then change the header,
 * a line or the order setting, and job() binds those tables to the chosen fields for the writer
 * under test. Text and page come back as Shift_JIS bytes and are converted before comparing;
 * workbooks are saved, dumped to JSON and read cell by cell. Other tests make an export fail or
 * stop and check that the old file and the shared tables are unchanged.
 */
#include "export/estimateexport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/amountrows.h"
#include "export/fieldworkbook.h"
#include "platform/sheet/workbook.h"
#include "platform/text/cp932.h"
#include "platform/ui/runprogress.h"
#include "tests/export/export_fixture.h"
#include "tests/support/stoppingprogress.h"
#include "tests/support/tempdir.h"
#include "tests/support/xlsxdump.h"

namespace {

using exports::EstimateExportJob;
using exports::ExportField;

// The estimate number that ties header, items and lines together; job() exports by it and
// setHeader() finds the record by it.
constexpr const char* kKey = "FrmMis";

// An estimate of items 0, 1, 5 and 3 (item 0 links 5, then 1; item 1 links 3) and an item 2 that
// nothing links (fFLG 0); a line of every kind the writers treat apart.
class EstimateExportTest : public ::testing::Test, protected ExportFixture {
protected:
    // The header starts in tax mode 1 with 10000 and a rate of 5, so the exports derive 500 tax
    // and 10500 with tax although fZei and fSouKin are stored as 0.
    void SetUp() override {
        addWork("M8KENMEI.DB", {{"fMisNo", kKey},
                                {"fMisNo2", "A-001"},
                                {"fKMei", "本社<改修> & \"別館\""},
                                {"fNengo2", "令和"},
                                {"fYY2", 6},
                                {"fMM2", 4},
                                {"fDD2", 1},
                                {"fHasu", 1},
                                {"fJyuKu", "2"},
                                {"fTanKu", "1"},
                                {"fZSyori", "1"},
                                {"fZRitsu", 5},
                                {"fZHasu", "1"},
                                {"fKin", 10000.0},
                                {"fZei", 0.0},
                                {"fSouKin", 0.0},
                                {"fSyaCD", 1}});
        const auto item = [&](int kouNo, int flg, int parent) {
            addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", kouNo}, {"fFLG", flg}, {"fOKouNo", parent}});
        };
        // Parents give the tree 0 over 1 and 5, and 1 over 3. Walking it level by level gives the
        // order 0, 1, 5, 3 that most expected results below follow.
        item(0, 1, 0);
        item(1, 1, 0);
        item(2, 0, 1000);
        item(3, 1, 1);
        item(5, 1, 0);
        // A line whose code is an item number (5, 1 or 3 here) links that item. This one stores
        // 12.5 and 3.0 so that the 0 in the exports is seen to replace real values.
        line(0, 1, "5", 0, "仮設", {{"fMasTan", 12.5}, {"fMKake4", 3.0}, {"fKin", "2000"}});
        line(0, 2, "1", 0, "電気工事", {{"fMSu", "1"}, {"fMTan", "8000"}, {"fKin", "8000"}});
        // Kind 5 is a subtotal: 2000 and 8000 from the two link lines above make its 10000. It
        // appears on the web page but not in the text files.
        line(0, 3, "91001", 5, "小計", {{"fMSu", "1"}, {"fGSu", "2"}, {"fKin", "10000"}});
        line(1, 1, "3", 0, "配線", {{"fKin", "3000"}});
        // The comma and quotes in the name exercise CSV quoting, the markup in fBikou exercises
        // HTML escaping, and fHatCD 3 leads to the supplier name added to the master below. The
        // date is a day number with a fraction: 0.375 of a day is 9:00.
        line(1, 2, "1001", 0, "ケーブル, \"VVF\"",
             {{"fMSu", "10"},
              {"fMTan", "1234.5"},
              {"fKin", "12345"},
              {"fMasTan", 1200.0},
              {"fHatCD", 3},
              {"fDate", 45383.375},
              {"fBikou", "<b>&"}});
        line(1, 3, "91003", 6, "注釈", {});
        // Kind 7 lets a word stand in the price, so fMTan holds 一式 and has to pass through the
        // number formatting unchanged.
        line(1, 4, "1002", 7, "撤去", {{"fMSu", "1"}, {"fMTan", "一式"}, {"fKin", "5000"}});
        line(1, 5, "91002", 4, "消費税", {{"fKin", "500"}});
        // Belongs to the unlinked item 2. It must appear in no output and must not be counted in
        // the progress total.
        line(2, 1, "1003", 0, "使われない", {{"fKin", "1"}});
        // A whole day number has no time part, so this date is written as 2024/04/01 alone, unlike
        // the one with 9:00:00.
        line(3, 1, "1004", 0, "電線", {{"fMSu", "2.5"}, {"fKin", "3000"}, {"fDate", 45383.0}});
        line(5, 1, "1005", 0, "足場", {{"fMSu", "1"}, {"fKin", "2000"}});
        addMaster("M6HAT.db", {{"fCD", 3}, {"fMei", "山田商店"}});
    }

    void line(int kouNo, int gyoNo, const char* code, int kind, const char* name, const Values& more) {
        Values v = {{"fMisNo", kKey}, {"fKouNo", kouNo}, {"fGyoNo", gyoNo},
                    {"fHinCD", code}, {"fGyoKu", kind},  {"fMei", name}};
        v.insert(v.end(), more.begin(), more.end());
        addWork("M8MEISAI.DB", v);
    }

    // Stores the order setting the exports read. Tests that do not call this get the parent order,
    // and "0" selects the order in which the link lines are met. The record is added on the first
    // call and edited afterwards, so repeated calls do not pile up records.
    void setOrder(const char* jyun) {
        db::Table drv(dbm_->Session0, "ZOLTINI6", "M8drv.DB");
        drv.open();
        if (drv.isEmpty()) {
            drv.append();
        } else {
            drv.edit();
        }
        drv.field("fJyun").setString(jyun);
        drv.post();
    }

    // Overwrites just the named header fields; the others keep what SetUp() or an earlier call
    // stored. Tests that call it several times depend on this.
    void setHeader(const Values& values) {
        db::Table ken(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(kKey)));
        ken.edit();
        for (const auto& [name, value] : values) {
            ken.field(name).setValue(value);
        }
        ken.post();
    }

    // Builds a job with the cover on and no progress; tests change j.cover or j.progress on the
    // returned value. The cover texts are fixed here because the header fields for the date and
    // the own company print these texts and not the stored values.
    EstimateExportJob job(int kind, std::vector<ExportField> header, std::vector<ExportField> lines) {
        exports::CoverTexts cover;
        cover.submissionDate = "令和6年4月1日";
        cover.zSyori = "自動計算する";
        cover.ownCompany = "ゾルテ建設";
        return {exports::ExportSourcesOf(*dbm_),
                core::CalcTablesOf(*dbm_),
                kKey,
                kind,
                true,
                std::move(header),
                std::move(lines),
                cover,
                {}};
    }

    static std::string utf8(const std::string& sjis) { return text::fromSjis(sjis); }
    static std::string readFile(const std::string& path) {
        // Binary mode keeps each `\r\n` as written, so byte comparisons hold on every platform.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The order here is the column order: in a workbook fGyoNo lands in column A, fMSu in D, fMTan in
// E, fMasTan in F, fHatMei in H and fDate in I. fHatMei is not stored in the line; it is looked up
// through fHatCD.
const std::vector<ExportField> kLineFields = {
    {"行", "fGyoNo"},        {"コード", "fHinCD"},    {"名称", "fMei"},
    {"見積数", "fMSu"},      {"単価", "fMTan"},       {"ﾏｽﾀ単価", "fMasTan"},
    {"ﾏｽﾀ歩掛4", "fMKake4"}, {"発注先名", "fHatMei"}, {"日付", "fDate"}};

TEST_F(EstimateExportTest, TabTextInParentOrder) {
    // fNengo2 holds 令和 and fSyaCD holds 1, but the expected lines show the full date and the
    // company name from the job's cover texts. Only fMisNo2 is written as stored.
    const std::string out = exports::BuildTextFile(
        job(0, {{"見積No.", "fMisNo2"}, {"提出日付", "fNengo2"}, {"自社名", "fSyaCD"}}, kLineFields));
    // Items grouped by parent (0, 1, 5, then 3 under 1); subtotal, comment and tax lines left out;
    // link lines write 0 in their bookkeeping fields; a price word as it stands.
    EXPECT_EQ(utf8(out),
              "A-001\r\n"
              "令和6年4月1日\r\n"
              "ゾルテ建設\r\n"
              "1\t5\t仮設\t\t\t0\t0\t\t\r\n"
              "2\t1\t電気工事\t1\t8000\t0\t0\t\t\r\n"
              "1\t3\t配線\t\t\t0\t0\t\t\r\n"
              "2\t1001\tケーブル, \"VVF\"\t10\t1234.5\t1200\t\t山田商店\t2024/04/01 9:00:00\r\n"
              "4\t1002\t撤去\t1\t一式\t\t\t\t\r\n"
              "1\t1005\t足場\t1\t\t\t\t\t\r\n"
              "1\t1004\t電線\t2.5\t\t\t\t\t2024/04/01\r\n");
}

TEST_F(EstimateExportTest, CsvInPrintOrderQuotesWhatNeedsIt) {
    // Item 0 links 5 before 1, so this setting gives the item order 0, 5, 1, 3 in place of 0, 1,
    // 5, 3.
    setOrder("0");
    const std::string out =
        exports::BuildTextFile(job(1, {{"工事名", "fKMei"}}, {{"名称", "fMei"}, {"備考", "fBikou"}}));
    // A value with a comma or a quote is wrapped in quotes and its inner quotes are doubled.
    // `<b>&` needs neither and is left alone, and an empty fBikou leaves just the comma.
    EXPECT_EQ(utf8(out),
              "\"本社<改修> & \"\"別館\"\"\"\r\n"
              "仮設,\r\n"
              "電気工事,\r\n"
              "足場,\r\n"  // item 5 before item 1: the order the lines link them in
              "配線,\r\n"
              "\"ケーブル, \"\"VVF\"\"\",<b>&\r\n"
              "撤去,\r\n"
              "電線,\r\n");
}

TEST_F(EstimateExportTest, HeaderAmountsByTaxMode) {
    struct Case {
        const char* mode;
        double kin, zei, sou;
        int rate;
        const char* expected;  // excluding, including, tax
    };
    // Mode 1 adds tax to fKin: 10000 at 5 gives 500 and 10500. In modes 2 and 9 fKin already holds
    // the tax, so 10500 less 500 is 10000. Mode 3 starts from fSouKin: 11000 at 10 is 10000 plus
    // 1000. In the last case 8 percent of 12345.5 is 987.64, written as 988, while the amount
    // itself keeps its .5.
    const Case cases[] = {
        {"1", 10000, 0, 0, 5, "10000\r\n10500\r\n500\r\n"},
        {"2", 10500, 500, 0, 5, "10000\r\n10500\r\n500\r\n"},
        {"3", 11000, 0, 11000, 10, "10000\r\n11000\r\n1000\r\n"},
        {"9", 10500, 500, 0, 5, "10000\r\n10500\r\n500\r\n"},
        {"1", 12345.5, 0, 0, 8, "12345.5\r\n13333.5\r\n988\r\n"},
    };
    for (const Case& c : cases) {
        // Each case sets all five tax fields, because the record is shared and a value left from
        // the case before would change the result.
        setHeader(
            {{"fZSyori", c.mode}, {"fKin", c.kin}, {"fZei", c.zei}, {"fSouKin", c.sou}, {"fZRitsu", c.rate}});
        // fKin, fGenka and fZei stand here for the derived amounts without tax, with tax and the
        // tax itself. In mode 2, for example, the fKin line shows 10000 although 10500 is stored.
        const std::string out = exports::BuildTextFile(
            job(0, {{"税抜金額", "fKin"}, {"税込金額", "fGenka"}, {"消費税", "fZei"}}, {}));
        // Without line fields every exported line is an empty line.
        EXPECT_EQ(utf8(out), std::string(c.expected) + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n") << "mode " << c.mode;
    }
}

TEST_F(EstimateExportTest, CoverOffWritesNoHeaderLines) {
    EstimateExportJob j = job(0, {{"見積No.", "fMisNo2"}}, {{"名称", "fMei"}});
    j.cover = false;
    // The output begins directly with the first item line, so turning the cover off leaves no
    // blank line in its place.
    EXPECT_TRUE(utf8(exports::BuildTextFile(j)).starts_with("仮設\r\n"));
}

TEST_F(EstimateExportTest, WebPage) {
    // One caption holds angle brackets to show that captions are escaped like values. fGyoKu is
    // exported so that each row shows its line kind.
    const std::string out = exports::BuildHtmlFile(job(2, {{"工事名", "fKMei"}, {"税込金額", "fGenka"}},
                                                       {{"名<称>", "fMei"},
                                                        {"単価", "fMTan"},
                                                        {"ﾏｽﾀ単価", "fMasTan"},
                                                        {"区", "fGyoKu"},
                                                        {"備考", "fBikou"}}));
    const std::string cols =
        "<tr><th width=300>名&lt;称&gt;</th><th width=80>単価</th><th width=80>ﾏｽﾀ単価</th>"
        "<th width=10>区</th><th width=200>備考</th></tr>\r\n";
    // Takes texts that are already escaped and grouped, so the expected values below are spelled
    // exactly as they stand in the page. The width and alignment belong to the field: fMei is 300
    // wide, number fields are right-aligned.
    const auto row = [](const std::string& name, const std::string& tan, const std::string& mas, int kind,
                        const std::string& bikou) {
        return "<tr><td ALIGN=left width=300>" + name + "</td><td ALIGN=right width=80>" + tan +
               "</td><td ALIGN=right width=80>" + mas + "</td><td ALIGN=left width=10>" +
               std::to_string(kind) + "</td><td ALIGN=left width=200>" + bikou + "</td></tr>\r\n";
    };
    const std::string table = "<table border=\"1\" width=\"100%\">\r\n";
    // Unlike the text files, the page keeps subtotal, comment and tax lines. An unset fMasTan
    // shows as 0 on every row, whereas an unset fMTan leaves its cell empty. Each item after item
    // 0 is headed by its number and the name on the line that links it, as in `5 仮設`.
    EXPECT_EQ(utf8(out),
              "<html><head><meta charset=\"Shift_JIS\"><title>本社&lt;改修&gt; &amp; "
              "&quot;別館&quot;</title></head><body>\r\n" +
                  table +
                  "<tr><th>工事名</th><td>本社&lt;改修&gt; &amp; &quot;別館&quot;</td></tr>\r\n"
                  "<tr><th>税込金額</th><td>10,500</td></tr>\r\n"
                  "</table><br>\r\n" +
                  // item 0: no heading; every line kind, a link line's bookkeeping as 0
                  table + cols + row("仮設", "", "0", 0, "") + row("電気工事", "8,000", "0", 0, "") +
                  row("小計", "", "0", 5, "") + "</table><br>\r\n" + "1 電気工事<br>\r\n" + table + cols +
                  row("配線", "", "0", 0, "") +
                  row("ケーブル, &quot;VVF&quot;", "1,234.5", "1,200", 0, "&lt;b&gt;&amp;") +
                  row("注釈", "", "0", 6, "") + row("撤去", "一式", "0", 7, "") +
                  row("消費税", "", "0", 4, "") + "</table><br>\r\n" + "5 仮設<br>\r\n" + table + cols +
                  row("足場", "", "0", 0, "") + "</table><br>\r\n" + "3 配線<br>\r\n" + table + cols +
                  row("電線", "", "0", 0, "") + "</table><br>\r\n" + "</body></html>\r\n");
}

// Quantities and unit prices keep the decimals they were typed with (grouped like the amounts), as
// the text exports, the workbook and the print show them; amounts stay whole.
TEST_F(EstimateExportTest, WebPageQuantitiesAndPricesKeepTheirDecimals) {
    {
        // The inner block ends this table's life before the export reads the same file. The key is
        // estimate, item and line number, so 5 and 1 select 足場.
        db::Table mei(dbm_->Session0, "ZOLTINI6", "M8MEISAI.DB");
        mei.open();
        ASSERT_TRUE(mei.findKey({db::Value(kKey), db::Value(5), db::Value(1)}));
        mei.edit();
        mei.field("fMSu").setString("1234.125");
        mei.field("fGSu").setString("12.5");
        mei.field("fMTan").setString("845600.5");
        mei.post();
    }
    EstimateExportJob j =
        job(2, {},
            {{"名称", "fMei"}, {"数量", "fMSu"}, {"原価数量", "fGSu"}, {"単価", "fMTan"}, {"金額", "fKin"}});
    j.cover = false;
    const std::string page = utf8(exports::BuildHtmlFile(j));
    const auto row = [](const std::string& name, const std::string& su, const std::string& gsu,
                        const std::string& tan, const std::string& kin) {
        return "<tr><td ALIGN=left width=300>" + name + "</td><td ALIGN=right width=60>" + su +
               "</td><td ALIGN=right width=60>" + gsu + "</td><td ALIGN=right width=80>" + tan +
               "</td><td ALIGN=right width=80>" + kin + "</td></tr>\r\n";
    };
    // 電線 has no fGSu and no fMTan: both cells stay empty while its quantity keeps 2.5 and its
    // amount is grouped to 3,000.
    EXPECT_NE(page.find(row("電線", "2.5", "", "", "3,000")), std::string::npos) << page;
    // Grouping touches only the whole part: 1234.125 becomes 1,234.125 and 845600.5 becomes
    // 845,600.5, with no decimals cut or padded.
    EXPECT_NE(page.find(row("足場", "1,234.125", "12.5", "845,600.5", "2,000")), std::string::npos) << page;
    EXPECT_NE(page.find(row("ケーブル, &quot;VVF&quot;", "10", "", "1,234.5", "12,345")), std::string::npos)
        << page;
}

// Words in the quantity and price of a price-word line (単価文字) are written as they stand, in the
// text file and on the web page alike.
TEST_F(EstimateExportTest, PriceWordsInNumberFieldsAreWrittenAsTheyStand) {
    // Adds a sixth line to item 1 with a word in every number field, including the amount. The
    // exports below also ask for the total with tax, and the words must not stop either of them.
    line(1, 6, "1006", 7, "別途工事",
         {{"fMSu", "一式"}, {"fGSu", "一式"}, {"fMTan", "別途"}, {"fKin", "協議"}});
    const std::vector<ExportField> fields = {
        {"名称", "fMei"}, {"数量", "fMSu"}, {"単価", "fMTan"}, {"金額", "fKin"}};
    std::string textFile;
    ASSERT_NO_THROW(textFile = utf8(exports::BuildTextFile(job(0, {{"税込金額", "fGenka"}}, fields))));
    EXPECT_NE(textFile.find("別途工事\t一式\t別途\t協議\r\n"), std::string::npos) << textFile;
    std::string page;
    ASSERT_NO_THROW(page = utf8(exports::BuildHtmlFile(job(2, {{"税込金額", "fGenka"}}, fields))));
    EXPECT_NE(page.find(">一式</td>"), std::string::npos) << page;
    EXPECT_NE(page.find(">協議</td>"), std::string::npos) << page;
}

TEST_F(EstimateExportTest, WebPageWithoutHeaderBlockKeepsAnEmptyFirstTable) {
    // With the cover off the page title still comes from fKMei, and the first table is opened and
    // closed with no rows before the item tables follow.
    EstimateExportJob j = job(2, {{"工事名", "fKMei"}}, {});
    j.cover = false;
    EXPECT_TRUE(utf8(exports::BuildHtmlFile(j))
                    .starts_with("<html><head><meta charset=\"Shift_JIS\"><title>本社&lt;改修&gt; &amp; "
                                 "&quot;別館&quot;</title></head><body>\r\n"
                                 "<table border=\"1\" width=\"100%\">\r\n</table><br>\r\n<table"));
}

// A failure leaves the old file and every borrowed table as found.
TEST_F(EstimateExportTest, FailuresLeaveTheTargetAndTheTables) {
    const std::string target = out("old.txt");
    // The unnamed stream is destroyed at the end of this statement, so the bytes are on disk
    // before an export runs.
    std::ofstream(target, std::ios::binary) << "old";
    // The shared item table is handed over open, without an index and with a range that excludes
    // this estimate. An export has to look past that range to find the items, so the checks below
    // show whether it puts everything back. The supplier, header and line tables start closed and
    // have to end closed.
    db::Table& kbn = dbm_->TblKbn;
    kbn.setIndexName("");
    kbn.open();
    kbn.setRange({db::Value("X")}, {db::Value("X")});
    db::Table& hat = dbm_->TblHat;

    setHeader({});
    {
        db::Table mei(dbm_->Session0, "ZOLTINI6", "M8MEISAI.DB");
        mei.open();
        ASSERT_TRUE(mei.findKey({db::Value(kKey), db::Value(1), db::Value(2)}));
        mei.edit();
        // A tab separates columns in kind 0, so a tab inside a value would shift every column
        // after it.
        mei.field("fBikou").setString("a\tb");
        mei.post();
    }
    try {
        exports::WriteTextFile(job(0, {}, {{"備考", "fBikou"}}), target);
        FAIL() << "a tab in a value must stop tab text";
    } catch (const exports::ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("工事項目 1 の 2 行目の「備考」"), std::string::npos)
            << e.what();
    }
    try {
        // This target lies in a folder that was never made, so the failure comes from the file and
        // not from the data.
        exports::WriteTextFile(job(0, {{"工事名", "fKMei"}}, {}), out("missing/new.txt"));
        FAIL() << "a folder that does not exist cannot take the file";
    } catch (const std::runtime_error&) {
    }
    // Shift_JIS has no code for this emoji. The page title takes fKMei even when no fields are
    // chosen, so the export fails with both lists empty.
    setHeader({{"fKMei", "工事🏗"}});
    EXPECT_THROW(exports::WriteHtmlFile(job(2, {}, {}), target), exports::ExportError);

    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(kbn.active());
    EXPECT_EQ(kbn.indexName(), "");
    EXPECT_TRUE(kbn.hasRange());
    EXPECT_FALSE(kbn.filtered());
    EXPECT_FALSE(hat.active());
    EXPECT_FALSE(dbm_->TblKen.active());
    EXPECT_FALSE(dbm_->TblMei.active());

    // CSV takes the tab as it is and writes the file.
    exports::WriteTextFile(job(1, {}, {{"備考", "fBikou"}}), target);
    // Seven lines are exported and the cable line is the fourth in parent order, so three empty
    // lines stand before and after its value.
    EXPECT_EQ(utf8(readFile(target)), "\r\n\r\n\r\na\tb\r\n\r\n\r\n\r\n");
}

// Every kind counts the lines of the estimate's walk (not item 2's, which nothing links) on the
// job's progress, and writes the same bytes with it as without. Stopped at the fourth line, it
// writes nothing: the old file keeps its bytes and nothing is left beside it.
TEST_F(EstimateExportTest, EveryKindCountsItsLinesAndAStopKeepsTheOldFile) {
    using Writer = void (*)(const EstimateExportJob&, const std::string&);
    // Pairs each kind with its writer and the text its progress must begin with. The count of 10
    // is the lines of items 0, 1, 5 and 3 (3 + 5 + 1 + 1). It includes subtotal, comment and tax
    // lines, which the text files read but do not write.
    const std::vector<std::tuple<int, Writer, std::string>> kinds = {
        {0, &exports::WriteTextFile, "ﾃｷｽﾄﾌｧｲﾙを作成しています 10 行"},
        {1, &exports::WriteTextFile, "CSVﾌｧｲﾙを作成しています 10 行"},
        {2, &exports::WriteHtmlFile, "Webﾍﾟｰｼﾞを作成しています 10 行"},
        {3, &exports::WriteFieldWorkbook, "ｴｸｾﾙﾌｧｲﾙを作成しています 10 行"},
    };
    const std::vector<std::size_t> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const auto& [kind, write, begun] : kinds) {
        SCOPED_TRACE(begun);
        EstimateExportJob plain = job(kind, {{"見積No.", "fMisNo2"}}, kLineFields);
        write(plain, out("plain"));
        testsupport::StoppingProgress counted;
        // A copy that differs only in its progress, so a difference between the two files could
        // come from nothing else.
        EstimateExportJob watched = plain;
        watched.progress = &counted;
        write(watched, out("counted"));
        EXPECT_EQ(counted.begun, begun);
        EXPECT_EQ(counted.counts, all);
        EXPECT_TRUE(counted.ended);
        if (kind != 3) {  // a workbook's package carries the time it was made
            EXPECT_EQ(readFile(out("counted")), readFile(out("plain")));
        }

        const std::string target = out("old");
        std::ofstream(target, std::ios::binary) << "old bytes";
        // This progress stops the run at its fourth count by raising RunStopped, which the writer
        // must let through after ending the progress.
        testsupport::StoppingProgress stop(4);
        watched.progress = &stop;
        EXPECT_THROW(write(watched, target), ui::RunStopped);
        EXPECT_EQ(stop.counts, (std::vector<std::size_t>{1, 2, 3, 4}));
        EXPECT_TRUE(stop.ended);
        EXPECT_EQ(readFile(target), "old bytes");
        // The folder should hold just `plain`, `counted` and `old`. Each kind reuses these names,
        // so the number stays 3 through the whole loop.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out(""))) {
            ++files;
        }
        EXPECT_EQ(files, 3u) << "a part written is left beside the target";
    }
}

TEST(ExportFileNames, TheKindsExtensionOnlyWhenTheNameHasNone) {
    EXPECT_EQ(exports::WithKindExtension("/tmp/a/見積", 0), "/tmp/a/見積.txt");
    EXPECT_EQ(exports::WithKindExtension("/tmp/a/見積", 1), "/tmp/a/見積.csv");
    EXPECT_EQ(exports::WithKindExtension("/tmp/a/見積", 2), "/tmp/a/見積.htm");
    EXPECT_EQ(exports::WithKindExtension("/tmp/a/見積", 3), "/tmp/a/見積.xlsx");
    EXPECT_EQ(exports::WithKindExtension("/tmp/a/見積.dat", 2), "/tmp/a/見積.dat");
    // Only a dot in the last path part counts as an extension: the one in the folder a.b does not
    // keep .csv from being added.
    EXPECT_EQ(exports::WithKindExtension("/tmp/a.b/見積", 1), "/tmp/a.b/見積.csv");
}

// The workbook kind on the same estimate, read back as a spreadsheet program reads it.
class FieldWorkbookTest : public EstimateExportTest {
protected:
    // Saves under one fixed name and returns the dump of what was saved. A second call in the same
    // test replaces the file, but dumps already returned are separate values and stay usable.
    QJsonObject write(bool cover, std::vector<ExportField> header, std::vector<ExportField> lines) {
        EstimateExportJob j = job(3, std::move(header), std::move(lines));
        j.cover = cover;
        const std::string path = out("見積.xlsx");
        exports::WriteFieldWorkbook(j, path);
        return testsupport::DumpXlsx(path);
    }
    static std::vector<std::string> names(const QJsonObject& dump) {
        std::vector<std::string> out;
        for (const QJsonValue& s : dump.value("sheets").toArray()) {
            out.push_back(s.toObject().value("name").toString().toStdString());
        }
        return out;
    }
    // Sheets count from 0 in workbook order. Without a cover, sheet 0 is item 0; with one, sheet 0
    // is the cover and the items move up by one.
    static QJsonObject cell(const QJsonObject& dump, int sheet, const char* ref) {
        return testsupport::XlsxCell(testsupport::XlsxSheet(dump, sheet), ref);
    }
    // No value: the cell is absent or blank.
    static bool empty(const QJsonObject& dump, int sheet, const char* ref) {
        // A missing key gives an undefined JSON value, which is neither string nor double, so
        // absent and blank cells pass the same test.
        const QJsonValue v = cell(dump, sheet, ref).value("value");
        return !v.isString() && !v.isDouble();
    }
    static std::string type(const QJsonObject& dump, int sheet, const char* ref) {
        return testsupport::Str(cell(dump, sheet, ref).value("type"));
    }
};

TEST_F(FieldWorkbookTest, SheetsWithAndWithoutTheCover) {
    // Item 7 under item 5 has no lines: its sheet holds the caption row alone.
    addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 7}, {"fFLG", 1}, {"fOKouNo", 5}});
    const QJsonObject bare = write(false, {{"見積No.", "fMisNo2"}}, kLineFields);
    // Sheets are numbered by position, not by item number: items 0, 1, 5, 3 and 7 become 明細1 to
    // 明細5, with the new item 7 last because its parent is 5.
    EXPECT_EQ(names(bare), (std::vector<std::string>{"明細1", "明細2", "明細3", "明細4", "明細5"}));
    EXPECT_EQ(cell(bare, 0, "C2").value("value").toString(), "仮設") << "item 0 on the first sheet";
    EXPECT_EQ(cell(bare, 0, "A1").value("value").toString(), "行");
    EXPECT_EQ(cell(bare, 4, "A1").value("value").toString(), "行");
    // As many cells as fields means the caption row and nothing else.
    EXPECT_EQ(testsupport::XlsxSheet(bare, 4).value("cells").toObject().size(), kLineFields.size());

    // A cover without fields still makes its sheet, which is why six names are expected: the cover
    // and five items.
    const QJsonObject empty = write(true, {}, kLineFields);
    EXPECT_EQ(names(empty).front(), "件名");
    EXPECT_TRUE(testsupport::XlsxSheet(empty, 0).value("cells").toObject().isEmpty());
    EXPECT_EQ(names(empty).size(), 6u);
}

TEST_F(FieldWorkbookTest, TextsStayTextsNumbersAreNumbers) {
    // Columns follow the field list below: fHinban is A, fBikou B, fMSu C, fMTan D, fKin E and
    // fKake F. Row 1 holds the captions and row 2 足場, so these three lines land in rows 3 to 5.
    line(5, 2, "1010", 0, "継手_A",
         {{"fHinban", "0012"}, {"fBikou", "1-2"}, {"fMSu", "0"}, {"fMTan", "1234.55"}, {"fKin", "1500.5"}});
    line(5, 3, "1011", 0, "管", {{"fMSu", "0.25"}, {"fMTan", "0.04"}, {"fKin", "0"}});
    line(5, 4, "1012", 0, "弁", {{"fMSu", "1234.567"}, {"fKin", "-1500.5"}});
    const QJsonObject dump = write(false, {},
                                   {{"品番", "fHinban"},
                                    {"備考", "fBikou"},
                                    {"数量", "fMSu"},
                                    {"単価", "fMTan"},
                                    {"金額", "fKin"},
                                    {"掛率", "fKake"},
                                    {"名称", "fMei"},
                                    {"日付", "fDate"}});
    // Item 5's sheet: its first line (仮設 足場) then the three lines above.
    const int s = 2;
    EXPECT_EQ(type(dump, s, "A3"), "str");
    // As a number 0012 would lose its zeros and 1-2 could be taken for a date, so both must be
    // stored as strings.
    EXPECT_EQ(cell(dump, s, "A3").value("value").toString(), "0012");
    EXPECT_EQ(cell(dump, s, "B3").value("value").toString(), "1-2");
    EXPECT_TRUE(empty(dump, s, "C3")) << "zero under a mask: empty";
    // The stored value itself is rounded, not just its display: 1234.55 becomes 1234.6 with one
    // decimal for prices, 1500.5 becomes 1501 for whole amounts, and 1234.567 becomes 1234.57 with
    // two decimals for quantities.
    EXPECT_EQ(cell(dump, s, "D3").value("value").toDouble(), 1234.6);
    EXPECT_EQ(testsupport::Str(cell(dump, s, "D3").value("format")), "#,##0.0");
    EXPECT_EQ(cell(dump, s, "E3").value("value").toDouble(), 1501);
    EXPECT_EQ(testsupport::Str(cell(dump, s, "E3").value("format")), "#,##0");
    EXPECT_EQ(cell(dump, s, "C4").value("value").toDouble(), 0.25);
    EXPECT_EQ(testsupport::Str(cell(dump, s, "C4").value("format")), "#,##0.00");
    EXPECT_TRUE(empty(dump, s, "D4")) << "0.04 rounds to nothing at one decimal";
    EXPECT_TRUE(empty(dump, s, "E4"));
    EXPECT_EQ(cell(dump, s, "C5").value("value").toDouble(), 1234.57);
    EXPECT_EQ(cell(dump, s, "E5").value("value").toDouble(), -1501) << "half away from zero";
    EXPECT_TRUE(empty(dump, s, "F5")) << "an empty real stays empty";
    // Widths: a text field its bytes, fMei 40, fDate 18, a real 10.
    const QJsonObject widths = testsupport::XlsxSheet(dump, s).value("widths").toObject();
    EXPECT_NEAR(widths.value("A").toDouble(), 64, 0.8);
    EXPECT_NEAR(widths.value("B").toDouble(), 30, 0.8);
    EXPECT_NEAR(widths.value("F").toDouble(), 10, 0.8);
    EXPECT_NEAR(widths.value("G").toDouble(), 40, 0.8);
    EXPECT_NEAR(widths.value("H").toDouble(), 18, 0.8);
}

TEST_F(FieldWorkbookTest, LineValuesOfItemOne) {
    const QJsonObject dump = write(false, {}, kLineFields);
    // Item 1: the link line, the ordinary line, the price-word line; comment and tax lines left out.
    const int s = 1;
    // The 0 of a link line is written as a real number cell, unlike a zero quantity, price or
    // amount, which leaves its cell empty.
    EXPECT_EQ(cell(dump, s, "F2").value("value").toDouble(), 0) << "link line: 0";
    EXPECT_EQ(type(dump, s, "F2"), "int");
    EXPECT_EQ(cell(dump, s, "B3").value("value").toString(), "1001") << "a text field holding digits";
    EXPECT_EQ(cell(dump, s, "D3").value("value").toDouble(), 10);
    EXPECT_EQ(cell(dump, s, "E3").value("value").toDouble(), 1234.5);
    EXPECT_EQ(cell(dump, s, "F3").value("value").toDouble(), 1200);
    EXPECT_EQ(cell(dump, s, "H3").value("value").toString(), "山田商店");
    EXPECT_EQ(type(dump, s, "I3"), "datetime");
    // The day number 45383.375 arrives as a true date and time, so a spreadsheet can calculate
    // with it.
    EXPECT_EQ(cell(dump, s, "I3").value("value").toString(), "2024-04-01T09:00:00");
    EXPECT_EQ(testsupport::Str(cell(dump, s, "I3").value("format")), "yyyy/mm/dd h:mm:ss");
    EXPECT_EQ(cell(dump, s, "E4").value("value").toString(), "一式") << "a price word stays text";
    EXPECT_EQ(cell(dump, s, "C4").value("value").toString(), "撤去");
    // Item 1 has five lines but only three are written, in rows 2 to 4, so nothing may stand in
    // row 5.
    EXPECT_EQ(testsupport::XlsxSheet(dump, s).value("cells").toObject().contains("A5"), false);
}

TEST_F(FieldWorkbookTest, CoverValues) {
    // On the cover each field takes one row, in list order, with its caption in column A and its
    // value in B. B4, B5 and B6 are therefore the amount without tax, the tax and the total.
    const std::vector<ExportField> header = {
        {"見積No.", "fMisNo2"}, {"提出日付", "fNengo2"}, {"労務単価", "fRoumu1"}, {"金額", "fKin"},
        {"消費税", "fZei"},     {"合計", "fGenka"},      {"税率", "fZRitsu"}};
    QJsonObject dump = write(true, header, {});
    EXPECT_EQ(cell(dump, 0, "A1").value("value").toString(), "見積No.");
    EXPECT_EQ(cell(dump, 0, "B1").value("value").toString(), "A-001");
    EXPECT_EQ(cell(dump, 0, "B2").value("value").toString(), "令和6年4月1日");
    EXPECT_TRUE(empty(dump, 0, "B3")) << "an empty fRoumu1 does not stop the export";
    EXPECT_EQ(cell(dump, 0, "B4").value("value").toDouble(), 10000);
    EXPECT_EQ(cell(dump, 0, "B5").value("value").toDouble(), 500);
    EXPECT_EQ(cell(dump, 0, "B6").value("value").toDouble(), 10500);
    EXPECT_EQ(testsupport::Str(cell(dump, 0, "B6").value("format")), "#,##0");
    EXPECT_EQ(cell(dump, 0, "B7").value("value").toDouble(), 5);
    const QJsonObject widths = testsupport::XlsxSheet(dump, 0).value("widths").toObject();
    EXPECT_NEAR(widths.value("A").toDouble(), 15, 0.8);
    EXPECT_NEAR(widths.value("B").toDouble(), 30, 0.8);

    // Prices with tax (mode 3): the total with tax is fSouKin; a labour price as a number; a word.
    setHeader({{"fZSyori", "3"}, {"fSouKin", 21000.0}, {"fRoumu1", "12000"}});
    dump = write(true, header, {});
    EXPECT_EQ(cell(dump, 0, "B3").value("value").toDouble(), 12000);
    // 21000 at a rate of 5 splits into 20000 and 1000. The stored fKin is still 10000, so 20000
    // shows that the amount was worked back from fSouKin.
    EXPECT_EQ(cell(dump, 0, "B4").value("value").toDouble(), 20000);
    EXPECT_EQ(cell(dump, 0, "B5").value("value").toDouble(), 1000);
    EXPECT_EQ(cell(dump, 0, "B6").value("value").toDouble(), 21000);
    setHeader({{"fRoumu1", "未定"}});
    dump = write(true, header, {});
    // A word in the labour price is written as text, where 12000 became a number just before.
    EXPECT_EQ(cell(dump, 0, "B3").value("value").toString(), "未定");
}

TEST_F(FieldWorkbookTest, FailedSaveKeepsTheOldFileAndTheTables) {
    const std::string path = out("見積.xlsx");
    writeBytes(path, "old");
    // A folder under the target's name cannot be replaced by a file, which makes the save fail
    // although the job itself is valid.
    std::filesystem::create_directory(out("dir.xlsx"));
    EstimateExportJob j = job(3, {}, kLineFields);
    EXPECT_THROW(exports::WriteFieldWorkbook(j, out("dir.xlsx")), sheet::SheetError);
    EXPECT_EQ(readFile(path), "old");
    // The item table was closed and without an index before the call, and a failed save has to
    // leave it that way for the next user of the shared table.
    EXPECT_FALSE(dbm_->TblKbn.active());
    EXPECT_EQ(dbm_->TblKbn.indexName(), "");
}

}  // namespace
