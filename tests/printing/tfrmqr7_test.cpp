#include "printing/tfrmqr7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "docfiles/filedamage.h"
#include "docfiles/zeio6.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/text/datetime.h"
#include "printing/numberitems.h"
#include "printing/zeqrio.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/olderfilebytes.h"

namespace {

namespace fs = std::filesystem;
using core::Money;
using printing::EstimateListAmounts;
using printing::EstimateListRow;
using printing::EstimateListSelection;
using Texts = std::vector<std::string>;

// The list window as the report reads it.
class FakeList final : public printing::EstimateListView {
public:
    std::vector<EstimateListRow> ListRows() const override { return rows; }
    std::string FolderBoxText() const override { return folderBox; }
    std::string ListFolder() const override { return folder; }
    EstimateListSelection ListSelection() const override { return selection; }

    std::vector<EstimateListRow> rows;
    std::string folderBox;
    std::string folder;
    EstimateListSelection selection;
};

// The header of a .mi6 file: cover record A, terms record B and (unless left out) totals record C
// with the version word, and a memo record.
struct Mi6Header {
    std::string misNo = "M-1";
    std::string kMei;
    int pHyo = 1;
    int jyuKu = 2;
    int mode = 1;
    int rate = 10;
    int hasu = 1;
    double kin = 0, genka = 0, zei = 0, sou = 0, zenSei = 0, nyukin = 0;
    int version = 60;
    bool totals = true;
    bool rootItem = true;  // the writer always writes the root item's record
    std::string memo;
    int syaCD = 0;
};

std::string mi6Bytes(const Mi6Header& h) {
    Bytes a(0);
    a.str(1, h.misNo).str(177, sjis(h.kMei)).i8(327, h.pHyo).i16(330, h.syaCD);
    Bytes b(1);
    b.i8(15, h.jyuKu).i8(16, h.mode).i16(17, h.rate).i8(19, h.hasu);
    b.f64(376, h.sou).f64(384, h.zenSei).f64(392, h.nyukin);
    std::vector<Mi6Record> records{a.r, b.r};
    if (h.totals) {
        Bytes c(2);
        c.f64(307, h.kin).f64(315, h.genka).f64(419, h.zei).i16(453, h.version);
        records.push_back(c.r);
    }
    if (h.rootItem) {
        records.push_back(rootItemRecord());
    }
    if (!h.memo.empty()) {
        Bytes m(6);
        m.str(1, sjis(h.memo));
        records.push_back(m.r);
    }
    return join(records);
}

// A kind-6 layout of one design: the folder box and the page number in the header; a row mark,
// file name, sub-folder, construction name, the tax split, the estimate amount and the margin in
// the rows; the count and four totals in the footer.
std::string listLayout(int rows) {
    const std::string font = " font=\"ＭＳ 明朝\",10\n";
    std::string d =
        "layout kind=6 paper=1 margins=100,100,100,100 start=1 first=1 style=0\n"
        "design n=1 header=100 title=0 detail=50 footer=60 rows=" +
        std::to_string(rows) + "\n";
    // Boxes wide enough for their texts: a longer one loses its last characters.
    d += "item band=1 design=1 box=0,0,1600,50 item=158 align=left" + font;
    d += "item band=1 design=1 box=1650,0,250,50 item=2 align=right" + font;
    d += "text band=2 design=1 box=0,0,30,50" + font.substr(0, font.size() - 1) + " \"|\"\n";
    int left = 40;
    for (int item : {161, 159, 15, 11, 12, 13, 14, 49}) {
        d += "item band=2 design=1 box=" + std::to_string(left) + ",0,225,50 item=" + std::to_string(item) +
             " align=left" + font;
        left += 230;
    }
    left = 0;
    for (int item : {160, 103, 166, 167, 168}) {
        d += "item band=3 design=1 box=" + std::to_string(left) + ",0,200,50 item=" + std::to_string(item) +
             " align=left" + font;
        left += 210;
    }
    return d;
}

class EstimateListReport : public printing_test::ReportTablesTest {
protected:
    EstimateListReport() {
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M8TIS), core::findTableDef(core::tablefile::M6TNT)});
        core::ApplyCalcSettings({});
        addRow("M8drv.DB", {{"fBunMei1", std::string("仮設")}});
        for (const char* name : {"M8TIS.DB", "M6TNT.DB", "M8SYA.db", "M8drv.DB"}) {
            tables_.push_back(table(name));
        }
        fs::create_directories(files() / "SUB");
        list_.folder = files().string() + "/";
        list_.folderBox = files().string();
        list_.selection.Extensions = ".mi6.mi5.mi4.zlt.zlv.mi3";
    }

    fs::path files() const { return root_ / "files"; }

    printing::EstimateListTables listTables() {
        return printing::EstimateListTables{docfiles::WorkTables{*session_, "ZOLTINI6"},
                                            core::CalcTables{*session_, "ZOLTINI6", *session_, "ZOLTINI6"},
                                            core::TablePlace::Of(*tables_[0]),
                                            core::TablePlace::Of(*tables_[1]),
                                            core::TablePlace::Of(*tables_[2]),
                                            core::TablePlace::Of(*tables_[3])};
    }

    void file(const std::string& name, const std::string& bytes, const std::string& sub = {}) {
        const fs::path folder = sub.empty() ? files() : files() / sub;
        std::ofstream(folder / name, std::ios::binary) << bytes;
        list_.rows.push_back({name, folder.string() + "/"});
    }

    std::string layout(const std::string& description, const std::string& name = "list.rp5") {
        const fs::path path = root_ / name;
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(description),
                                         path.string());
        return path.string();
    }

    int run(const std::string& layoutFile) {
        printing::EstimateListRequest request;
        request.LayoutFile = layoutFile;
        return printing::RunEstimateList(request, list_, listTables(), [this](printing::TFrmQr7& form) {
            form.Printer = &printer_;
            form.Progress = &progress_;
            form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
            form.Today = today_;
            form.Warn = [this](const std::string& text) { warnings_.push_back(text); };
            form.ShowDamagedFiles = showDamaged_;
        });
    }

    // The texts drawn on each sheet, in drawing order.
    std::vector<Texts> sheetTexts() const {
        std::vector<Texts> sheets;
        for (const std::string& sheet : sink_.pages()) {
            Texts texts;
            std::istringstream lines(sheet);
            for (std::string l; std::getline(lines, l);) {
                if (l.starts_with("drawText") || l.starts_with("textRect")) {
                    const std::size_t open = l.find('"');
                    texts.push_back(l.substr(open + 1, l.size() - open - 2));
                }
            }
            sheets.push_back(texts);
        }
        return sheets;
    }

    std::function<void(const std::vector<std::string>&)> showDamaged_;

    // The rows of "zzz" in the work tables.
    std::size_t listKeyRows() {
        std::size_t n = 0;
        for (const char* name : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db", "M7Grid.DB"}) {
            auto t = table(name);
            t->open();
            for (t->first(); !t->eof(); t->next()) {
                n += t->field("fMisNo").asString() == "zzz" ? 1 : 0;
            }
        }
        return n;
    }

    static Texts row(std::initializer_list<const char*> texts) {
        Texts t{"|"};
        t.insert(t.end(), texts.begin(), texts.end());
        return t;
    }
    // The folder box and the page number, the rows, the blank rows, the footer.
    static Texts page(const std::string& folderBox, int pageNo, const std::vector<Texts>& rows, int blankRows,
                      const Texts& footer) {
        Texts t{folderBox, std::to_string(pageNo)};
        for (const Texts& r : rows) {
            t.insert(t.end(), r.begin(), r.end());
        }
        t.insert(t.end(), static_cast<std::size_t>(blankRows), "|");
        t.insert(t.end(), footer.begin(), footer.end());
        return t;
    }

    FakeList list_;
    std::vector<std::unique_ptr<db::Table>> tables_;
    printing_test::A4Printer printer_;
    printing_test::FakeProgress progress_;
    print::RecordingSink sink_{300, {2480, 3508}};
    std::function<double()> today_ = [] { return *text::encodeDate(2024, 5, 6); };
    std::vector<std::string> warnings_;
};

// Mode 1 at 10 %: 10000 + 1000; mode 3 at 5 % half up from 10500; the .mi5 fixture: mode 1 at
// 10 % on 1650.
Mi6Header warehouse() {
    Mi6Header h;
    h.kMei = "倉庫新築";
    h.kin = 10000;
    h.genka = 8000;
    return h;
}
Mi6Header converted() {
    Mi6Header h;
    h.kMei = "事務所改修";
    h.mode = 3;
    h.rate = 5;
    h.kin = 10000;
    h.sou = 10500;
    h.genka = 9000;
    h.version = 600;
    return h;
}

TEST(EstimateListAmounts, TaxSplitByMode) {
    struct Case {
        const char* what;
        int mode, rate, hasu;
        double kin, zei, sou;
        double estimate, excluding, tax, including;
    };
    const Case cases[] = {
        {"computed tax", 1, 5, 1, 10000, 0, 0, 10000, 10000, 500, 10500},
        {"tax lines", 2, 5, 1, 10500, 500, 0, 10500, 10000, 500, 10500},
        {"tax included, half up", 3, 5, 1, 10000, 0, 10500, 10500, 10000, 500, 10500},
        {"tax included, cut", 3, 8, 2, 10000, 0, 10001, 10001, 9260, 741, 10001},
        {"no mode", 0, 5, 1, 5000, 400, 0, 5000, 0, 400, 0},
        {"negative", 1, 10, 1, -10000, 0, 0, -10000, -10000, -1000, -11000},
    };
    for (const Case& c : cases) {
        const EstimateListAmounts a = printing::EstimateListAmountsOf(
            c.mode, c.rate, c.hasu, Money::fromReal(c.kin), Money::fromReal(c.zei), Money::fromReal(c.sou));
        EXPECT_EQ(a.Estimate.toReal(), c.estimate) << c.what;
        EXPECT_EQ(a.Excluding.toReal(), c.excluding) << c.what;
        EXPECT_EQ(a.Tax.toReal(), c.tax) << c.what;
        EXPECT_EQ(a.Including.toReal(), c.including) << c.what;
    }
}

TEST(EstimateListSelection, FileKindsAndDates) {
    EXPECT_EQ(printing::SelectedFilesText(".mi6"), "V6(.mi6)");
    EXPECT_EQ(printing::SelectedFilesText(".zlt.zlv.mi3.mi4.mi5"), "V1～V5(.zlt;.zlv;.mi3;.mi4;.mi5)");
    EXPECT_EQ(printing::SelectedFilesText(".zlt.zlv.mi3.mi4.mi5.mi6"), "全て(.zlt;.zlv;.mi3;.mi4;.mi5;.mi6)");
    EXPECT_EQ(printing::SelectedDatesText(0, 20241231), "全て");
    EXPECT_EQ(printing::SelectedDatesText(20240401, 20241005), "2024/4/1～2024/10/5");
    EXPECT_TRUE(printing::IsListedEstimateFile("a.MI6"));
    EXPECT_TRUE(printing::IsListedEstimateFile("old.zlt"));
    EXPECT_FALSE(printing::IsListedEstimateFile("notes.txt"));
    EXPECT_FALSE(printing::IsListedEstimateFile("mi6"));
}

// Both kinds of .mi6 and a .mi5 fill their rows; the rows after the last file print blank; the
// file in SUB names its folder, the others nothing; the footer counts the files and totals them.
TEST_F(EstimateListReport, ThreeFilesOnAPageOfTenRows) {
    file("a.mi6", mi6Bytes(warehouse()));
    file("b.mi6", mi6Bytes(converted()));
    file("c.mi5", olderfile_test::joined(olderfile_test::fixture(olderfile_test::kFormats[0])), "SUB");
    EXPECT_EQ(run(layout(listLayout(10))), 0);
    const std::string box = files().string();
    EXPECT_EQ(sheetTexts(),
              (std::vector<Texts>{
                  page(box, 1,
                       {row({"a.mi6", "倉庫新築", "10000", "1000", "11000", "10000", "20.0"}),
                        row({"b.mi6", "事務所改修", "10000", "500", "10500", "10500", "10.0"}),
                        row({"c.mi5", "SUB/", "本社改修工事", "1650", "165", "1815", "1650", "100.0"})},
                       7, {"3", "22150", "21650", "1665", "23315"})}));
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(listKeyRows(), 0U);
}

// Rows from the list's folder and SUB in turn: each row shows its own folder, its own memo (144)
// or none, and its own company (145), or none for a code without a company row.
TEST_F(EstimateListReport, RowsInTurnShowTheirOwnFolderMemoAndCompany) {
    addRow("M8SYA.db", {{"fCD", 1}, {"fMei1", std::string("本社")}});
    addRow("M8SYA.db", {{"fCD", 2}, {"fMei1", std::string("支店")}});
    Mi6Header a = warehouse();
    a.memo = "第一";
    a.syaCD = 1;
    Mi6Header c = converted();
    c.syaCD = 2;
    Mi6Header b = warehouse();
    b.syaCD = 1;
    Mi6Header d = converted();
    d.memo = "第四";
    d.syaCD = 3;
    file("a.mi6", mi6Bytes(a));
    file("c.mi6", mi6Bytes(c), "SUB");
    file("b.mi6", mi6Bytes(b));
    file("d.mi6", mi6Bytes(d), "SUB");
    std::string description = listLayout(10);
    description += "item band=2 design=1 box=1720,0,200,50 item=144 align=left font=\"ＭＳ 明朝\",10\n";
    description += "item band=2 design=1 box=1930,0,200,50 item=145 align=left font=\"ＭＳ 明朝\",10\n";
    EXPECT_EQ(run(layout(description)), 0);
    EXPECT_EQ(sheetTexts(),
              (std::vector<Texts>{page(
                  files().string(), 1,
                  {row({"a.mi6", "倉庫新築", "10000", "1000", "11000", "10000", "20.0", "第一", "本社"}),
                   row({"c.mi6", "SUB/", "事務所改修", "10000", "500", "10500", "10500", "10.0", "支店"}),
                   row({"b.mi6", "倉庫新築", "10000", "1000", "11000", "10000", "20.0", "本社"}),
                   row({"d.mi6", "SUB/", "事務所改修", "10000", "500", "10500", "10500", "10.0", "第四"})},
                  6, {"4", "41000", "40000", "3000", "43000"})}));
    EXPECT_EQ(listKeyRows(), 0U);
}

// Page 1 shows the page number 1 and its own totals; page 2's footer includes page 1's rows.
TEST_F(EstimateListReport, LaterFootersCarryTheEarlierPages) {
    file("a.mi6", mi6Bytes(warehouse()));
    file("b.mi6", mi6Bytes(converted()));
    file("c.mi6", mi6Bytes(warehouse()));
    EXPECT_EQ(run(layout(listLayout(2))), 0);
    const std::vector<Texts> sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 2U);
    EXPECT_EQ(Texts(sheets[0].end() - 5, sheets[0].end()), (Texts{"3", "20500", "20000", "1500", "21500"}));
    EXPECT_EQ(Texts(sheets[1].end() - 5, sheets[1].end()), (Texts{"3", "30500", "30000", "2500", "32500"}));
    EXPECT_EQ(sheets[1][1], "2");
}

// Pages of two rows over files with one that is not listed between them: each page shows its own
// files, the one not listed is neither read nor named, and each footer carries exactly the rows
// printed up to its page.
TEST_F(EstimateListReport, EachPageShowsItsOwnFilesAndFootersCarryOnlyThoseBefore) {
    file("a.mi6", mi6Bytes(warehouse()));
    file("b.mi6", mi6Bytes(converted()));
    file("b2.txt", "not an estimate");
    file("c.mi6", mi6Bytes(warehouse()));
    file("d.mi6", mi6Bytes(converted()));
    file("e.mi6", mi6Bytes(warehouse()));
    EXPECT_EQ(run(layout(listLayout(2))), 0);
    const std::string box = files().string();
    const auto w = [](const char* name) {
        return row({name, "倉庫新築", "10000", "1000", "11000", "10000", "20.0"});
    };
    const auto c = [](const char* name) {
        return row({name, "事務所改修", "10000", "500", "10500", "10500", "10.0"});
    };
    EXPECT_EQ(sheetTexts(),
              (std::vector<Texts>{
                  page(box, 1, {w("a.mi6"), c("b.mi6")}, 0, {"6", "20500", "20000", "1500", "21500"}),
                  page(box, 2, {w("c.mi6"), c("d.mi6")}, 0, {"6", "41000", "40000", "3000", "43000"}),
                  page(box, 3, {w("e.mi6")}, 1, {"6", "51000", "50000", "4000", "54000"})}));
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(listKeyRows(), 0U);
}

// An empty file and a file without totals print blank rows and are named once, at the end; a file
// of another kind takes no row but counts; tax mode 0 prints no totals and no margin.
TEST_F(EstimateListReport, UnreadableRowsStayBlankAndTheRunGoesOn) {
    file("a.mi6", mi6Bytes(warehouse()));
    file("notes.txt", "not an estimate");
    file("empty.mi6", "");
    Mi6Header noTotals = warehouse();
    noTotals.totals = false;
    file("nototals.mi6", mi6Bytes(noTotals));
    Mi6Header untaxed = warehouse();
    untaxed.kMei = "無税";
    untaxed.mode = 0;
    untaxed.kin = 5000;
    untaxed.zei = 400;
    untaxed.genka = 4000;
    file("z.mi6", mi6Bytes(untaxed));
    EXPECT_EQ(run(layout(listLayout(10))), 0);
    EXPECT_EQ(sheetTexts(),
              (std::vector<Texts>{page(files().string(), 1,
                                       {row({"a.mi6", "倉庫新築", "10000", "1000", "11000", "10000", "20.0"}),
                                        {"|"},
                                        {"|"},
                                        row({"z.mi6", "無税", "0", "400", "0", "5000"})},
                                       6, {"5", "15000", "10000", "1400", "11000"})}));
    ASSERT_EQ(warnings_.size(), 1U);
    EXPECT_NE(warnings_[0].find("empty.mi6: 見積ｿﾞﾙﾃのﾌｧｲﾙではありません"), std::string::npos)
        << warnings_[0];
    EXPECT_NE(warnings_[0].find("nototals.mi6: " + std::string(docfiles::kNoTotalsMessage)),
              std::string::npos)
        << warnings_[0];
    EXPECT_EQ(listKeyRows(), 0U);
}

// Files cut inside a record, or whose lines have no item, are no whole estimates: their rows stay
// blank, take nothing into the totals, and one warning at the end names each with what it lacks.
// A folder with damaged files of every listed format and every kind of damage prints whole: each
// damaged file is a blank row and is named once, with what is wrong, after the run, in the list
// the box scrolls; a repeated line ends nothing.
TEST_F(EstimateListReport, AFolderOfDamagedFilesOfEveryKindPrints) {
    file("a.mi6", mi6Bytes(warehouse()));
    Bytes line(3);
    line.i16(1, 0).i16(3, 1).i32(5, 1001);
    Bytes root(4);
    root.i8(7, 1);
    const std::string lineBytes(line.r.data(), line.r.size());
    Mi6Header linesAfter = warehouse();
    linesAfter.rootItem = false;  // the item records come after the lines
    file("repeat.mi6",
         mi6Bytes(linesAfter) + lineBytes + std::string(root.r.data(), root.r.size()) + lineBytes);
    using olderfile_test::fixture;
    using olderfile_test::kFormats;
    auto unknown = fixture(kFormats[3]);  // .zlt
    unknown[4][0] = 0x42;                 // the tax line
    file("kind.zlt", olderfile_test::joined(unknown));
    auto link = fixture(kFormats[2]);  // .mi3
    link[5][5] = 7;                    // the link line names item 7
    file("link.mi3", olderfile_test::joined(link));
    auto repeatedItem = fixture(kFormats[1]);  // .mi4
    repeatedItem.push_back(repeatedItem[8]);
    file("item.mi4", olderfile_test::joined(repeatedItem));
    const auto mi5 = fixture(kFormats[0]);
    file("cut.mi5", olderfile_test::joined(mi5).substr(0, 6 * 586 + 100));
    file("text.mi5", "not an estimate");
    file("b.mi6", mi6Bytes(converted()));
    std::vector<std::string> shown;
    showDamaged_ = [&shown](const std::vector<std::string>& files) { shown = files; };
    EXPECT_EQ(run(layout(listLayout(10))), 0);
    const std::vector<Texts> sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 1U);
    EXPECT_EQ(Texts(sheets[0].end() - 5, sheets[0].end()), (Texts{"8", "20500", "20000", "1500", "21500"}));
    const std::vector<std::string> expected = {
        "repeat.mi6: " + docfiles::RepeatedRecordFinding(6, docfiles::LineWhat(0, 1)),
        "kind.zlt: " + docfiles::UnknownRecordFinding(5, 0x42),
        "link.mi3: 工事項目 7 のレコードがありません",
        "item.mi4: " + docfiles::RepeatedRecordFinding(14, docfiles::ItemWhat(2)),
        "cut.mi5: " + std::string(docfiles::kCutShortMessage) + "／工事項目 1 のレコードがありません",
        "text.mi5: " + std::string(docfiles::kNotOurFileMessage),
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    EXPECT_EQ(listKeyRows(), 0U);
}

TEST_F(EstimateListReport, DamagedFilesAreNamedAtTheEndInsteadOfPrinted) {
    file("a.mi6", mi6Bytes(warehouse()));
    file("cut.mi6", mi6Bytes(warehouse()) + std::string(300, '\0'));
    Bytes line(3);
    line.i16(1, 0).i16(3, 1).i32(5, 1001);
    Mi6Header noItems = warehouse();
    noItems.rootItem = false;
    file("noitems.mi6", mi6Bytes(noItems) + std::string(line.r.data(), line.r.size()));
    const auto mi5 = olderfile_test::fixture(olderfile_test::kFormats[0]);
    file("torn.mi5", mi5[0] + mi5[1] + mi5[2].substr(0, 300));
    file("b.mi6", mi6Bytes(converted()));
    EXPECT_EQ(run(layout(listLayout(10))), 0);
    EXPECT_EQ(
        sheetTexts(),
        (std::vector<Texts>{page(files().string(), 1,
                                 {row({"a.mi6", "倉庫新築", "10000", "1000", "11000", "10000", "20.0"}),
                                  {"|"},
                                  {"|"},
                                  {"|"},
                                  row({"b.mi6", "事務所改修", "10000", "500", "10500", "10500", "10.0"})},
                                 5, {"5", "20500", "20000", "1500", "21500"})}));
    ASSERT_EQ(warnings_.size(), 1U);
    const std::string& named = warnings_[0];
    EXPECT_EQ(named.rfind(printing::DamagedFilesMessage({}), 0), 0U) << named;
    for (const std::string part :
         {"cut.mi6: " + std::string(docfiles::kCutShortMessage),
          "noitems.mi6: " + std::string(docfiles::kNoItemsMessage), std::string("torn.mi5: ")}) {
        EXPECT_NE(named.find(part), std::string::npos) << part << "\n" << named;
    }
    EXPECT_EQ(named.find("a.mi6"), std::string::npos) << named;
    EXPECT_EQ(listKeyRows(), 0U);
}

// What one run of the list gives: the drawing of every sheet, the files named as damaged and the
// warnings.
struct ListRunOutput {
    std::vector<std::string> sheets;
    std::vector<std::string> damaged;
    std::vector<std::string> warnings;
    auto operator<=>(const ListRunOutput&) const = default;
};

// A memo of about `bytes` CP932 bytes in the 344-byte pieces of memo records: double-byte
// characters throughout, so pieces end inside one.
std::vector<std::string> longMemoPieces(std::size_t bytes) {
    std::string memo;
    while (memo.size() < bytes) {
        memo += sjis("長い備考の") + std::to_string(memo.size()) + "\r\n";
    }
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < memo.size(); at += 344) {
        pieces.push_back(memo.substr(at, 344));
    }
    return pieces;
}

class EstimateListReadingWays : public EstimateListReport {
protected:
    ListRunOutput runWith(const std::string& layoutFile, docfiles::ReadRows rows) {
        print::RecordingSink sink{300, {2480, 3508}};
        ListRunOutput out;
        printing::EstimateListRequest request;
        request.LayoutFile = layoutFile;
        const int tag = printing::RunEstimateList(request, list_, listTables(), [&](printing::TFrmQr7& form) {
            form.Printer = &printer_;
            form.Progress = &progress_;
            form.MakePrinterSink = [&sink] { return std::make_unique<printing_test::SharedSink>(sink); };
            form.Today = today_;
            form.Warn = [&out](const std::string& text) { out.warnings.push_back(text); };
            form.ShowDamagedFiles = [&out](const std::vector<std::string>& files) { out.damaged = files; };
            form.FileRows = rows;
        });
        EXPECT_EQ(tag, 0);
        EXPECT_EQ(listKeyRows(), 0U);
        out.sheets = sink.pages();
        return out;
    }
};

// The list reads of each file only the header and the memo into the work tables, yet prints
// exactly what a read of whole files prints, through a layout of the header's fields and the
// shipped one: whole files of every listed format, long memos, pictures, link addresses and
// embedded layouts read past, and files damaged in their header, lines, items, pictures, memo or
// length, or no estimate at all, named with the same findings.
TEST_F(EstimateListReadingWays, HeaderAndMemoPrintTheSamePagesAsWholeFiles) {
    using olderfile_test::fixture;
    using olderfile_test::joined;
    using olderfile_test::kFormats;
    file("small.mi6", join(smallEstimate()));
    for (const auto& format : kFormats) {
        file(std::string("whole") + format.extension, joined(fixture(format)), "SUB");
    }
    Mi6Header memoed = warehouse();
    memoed.memo = "短いメモ";
    file("memo.mi6", mi6Bytes(memoed));
    // The short memos of the small estimate and of the .mi5 fixture give way to long ones.
    std::vector<Mi6Record> longOne = smallEstimate();
    longOne.erase(longOne.end() - 4, longOne.end() - 2);
    auto olderMemo = fixture(kFormats[0]);
    olderMemo.erase(olderMemo.end() - 2, olderMemo.end());
    for (const std::string& piece : longMemoPieces(5000)) {
        Bytes m(6);
        m.str(1, piece);
        longOne.insert(longOne.end() - 2, m.r);
        olderMemo.push_back(olderfile_test::Rec(kFormats[0].size, 6).str(1, piece).r);
    }
    file("longmemo.mi6", join(longOne));
    file("longmemo.mi5", joined(olderMemo));

    // Damaged in the header: no terms record, cut inside the cover, no totals.
    std::vector<Mi6Record> noTerms = smallEstimate();
    noTerms.erase(noTerms.begin() + 1);
    file("noterms.mi6", join(noTerms));
    file("cutcover.mi6", join(smallEstimate()).substr(0, 200));
    Mi6Header noTotals = warehouse();
    noTotals.totals = false;
    file("nototals.mi6", mi6Bytes(noTotals));
    // Damaged past the header: a picture cut short, a line of an amount no number, a record of
    // no kind, a memo piece with bytes after its text, a line repeated, the end cut off.
    std::vector<Mi6Record> cutPicture = smallEstimate();
    cutPicture.erase(cutPicture.begin() + 5);
    file("picture.mi6", join(cutPicture));
    std::vector<Mi6Record> endlessLine = smallEstimate();
    const double endless = std::numeric_limits<double>::infinity();
    std::memcpy(endlessLine[3].data() + 233, &endless, sizeof endless);
    file("amount.mi6", join(endlessLine));
    std::vector<Mi6Record> unknownKind = smallEstimate();
    unknownKind[6][0] = 0x42;
    file("kind.mi6", join(unknownKind));
    std::vector<Mi6Record> memoTail = smallEstimate();
    memoTail[memoTail.size() - 4][700] = 'x';
    file("memotail.mi6", join(memoTail));
    std::vector<Mi6Record> repeated = smallEstimate();
    repeated.insert(repeated.begin() + 8, repeated[7]);
    file("repeat.mi6", join(repeated));
    file("cut.mi6", join(smallEstimate()).substr(0, 9 * 788 + 10));
    file("cut.mi4", joined(fixture(kFormats[1])).substr(0, 5 * 586 + 3), "SUB");
    auto linkOld = fixture(kFormats[2]);
    linkOld[5][5] = 7;
    file("link.mi3", joined(linkOld));
    // No estimate file.
    file("text.mi6", "not an estimate");
    file("empty.zlt", "");

    std::string description = listLayout(6);
    description += "item band=2 design=1 box=1720,0,200,50 item=144 align=left font=\"ＭＳ 明朝\",10\n";
    std::ifstream shipped(fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                          "estimate-list.txt");
    ASSERT_TRUE(shipped) << "the shipped list layout";
    std::ostringstream shippedText;
    shippedText << shipped.rdbuf();
    const std::string fieldsLayout = layout(description, "fields.rp5");
    for (const std::string& layoutFile : {fieldsLayout, layout(shippedText.str(), "shipped.rp5")}) {
        SCOPED_TRACE(layoutFile);
        const ListRunOutput whole = runWith(layoutFile, docfiles::ReadRows::All);
        const ListRunOutput narrow = runWith(layoutFile, docfiles::ReadRows::HeaderAndMemo);
        EXPECT_EQ(narrow, whole);
        ASSERT_FALSE(narrow.sheets.empty());
        std::vector<std::string> damaged;
        for (const std::string& named : narrow.damaged) {
            damaged.push_back(named.substr(0, named.find(':')));
        }
        EXPECT_EQ(damaged,
                  (std::vector<std::string>{"noterms.mi6", "cutcover.mi6", "nototals.mi6", "picture.mi6",
                                            "amount.mi6", "kind.mi6", "memotail.mi6", "repeat.mi6", "cut.mi6",
                                            "cut.mi4", "link.mi3", "text.mi6", "empty.zlt"}));
        if (layoutFile != fieldsLayout) {
            continue;
        }
        // The comparison is of pages that print the files: rows of every format and the long
        // memos, and none of the damaged files.
        const std::string all = std::accumulate(narrow.sheets.begin(), narrow.sheets.end(), std::string());
        for (const char* printed : {"small.mi6", "whole.mi5", "whole.mi4", "whole.mi3", "whole.zlt",
                                    "longmemo.mi6", "longmemo.mi5", "長い備考の0"}) {
            EXPECT_NE(all.find(printed), std::string::npos) << printed;
        }
        for (const std::string& named : narrow.damaged) {
            EXPECT_EQ(all.find(named.substr(0, named.find(':'))), std::string::npos) << named;
        }
    }
}

// Rows of "zzz" an earlier run left behind do not clash with the first file; none stay after a
// cancelled run, a file that cannot be read, or a row that fails after its file was read.
TEST_F(EstimateListReport, NoRowOfTheListKeyOutlivesARun) {
    addRow("M8KENMEI.DB", {{"fMisNo", std::string("zzz")}, {"fKMei", std::string("残り")}});
    addRow("M8MEISAI.DB", {{"fMisNo", std::string("zzz")}, {"fKouNo", 0}, {"fGyoNo", 1}});
    file("a.mi6", mi6Bytes(warehouse()));
    file("b.mi6", mi6Bytes(converted()));
    const std::string listFile = layout(listLayout(10));
    EXPECT_EQ(run(listFile), 0);
    EXPECT_EQ(sheetTexts().at(0).at(3), "a.mi6");
    EXPECT_EQ(sheetTexts().at(0).at(4), "倉庫新築");
    EXPECT_EQ(listKeyRows(), 0U);
    // A row left in the last of the tables, which the list never writes, goes too.
    addRow("M7Grid.DB", {{"fMisNo", std::string("zzz")}});
    EXPECT_EQ(run(listFile), 0);
    EXPECT_EQ(sheetTexts().at(0).at(3), "a.mi6");
    EXPECT_EQ(listKeyRows(), 0U);

    progress_.checks = 0;
    progress_.cancelAtCheck = 3;
    EXPECT_EQ(run(listFile), printing::kRunCancelled);
    EXPECT_EQ(listKeyRows(), 0U);
    progress_.cancelAtCheck = 0;

    // A file that cannot be read (gone since it was listed) is named after the run, as a damaged
    // one is; the rest prints.
    list_.rows.push_back({"missing.mi6", files().string() + "/"});
    warnings_.clear();
    EXPECT_EQ(run(listFile), 0);
    ASSERT_EQ(warnings_.size(), 1U);
    EXPECT_NE(warnings_[0].find("missing.mi6: "), std::string::npos) << warnings_[0];
    EXPECT_EQ(listKeyRows(), 0U);
    list_.rows.pop_back();

    // The date is asked once for the page header and once per row, after the row's file is read.
    int asked = 0;
    today_ = [&asked]() -> double {
        if (++asked == 3) {
            throw std::runtime_error("the clock failed");
        }
        return *text::encodeDate(2024, 5, 6);
    };
    EXPECT_THROW(run(listFile), std::runtime_error);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(listKeyRows(), 0U);
}

// Later pages without rows are refused before anything is printed; a first page without rows is
// the list's cover and the files follow on the next pages.
TEST_F(EstimateListReport, RowlessLaterPagesAreRefusedAndACoverRuns) {
    file("a.mi6", mi6Bytes(warehouse()));
    std::string rowless = listLayout(0);
    EXPECT_THROW(run(layout(rowless, "norows.rp5")), printing::EstimateListLayoutRefused);
    EXPECT_TRUE(sink_.pages().empty());

    std::string cover =
        "layout kind=6 paper=1 margins=100,100,100,100 start=1 first=1 style=0\n"
        "design n=1 header=300 title=0 detail=50 footer=60 rows=0\n"
        "design n=2 header=100 title=0 detail=50 footer=60 rows=5 own=1\n"
        "text band=1 design=1 box=0,0,800,50 font=\"ＭＳ 明朝\",10 \"表紙\"\n"
        "item band=2 design=2 box=0,0,300,50 item=161 align=left font=\"ＭＳ 明朝\",10\n"
        "item band=3 design=2 box=0,0,300,50 item=160 align=left font=\"ＭＳ 明朝\",10\n";
    EXPECT_EQ(run(layout(cover, "cover.rp5")), 0);
    const std::vector<Texts> sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 2U);
    EXPECT_EQ(sheets[0], Texts{"表紙"});
    EXPECT_EQ(sheets[1], (Texts{"a.mi6", "1"}));
}

// Later pages with a detail design of their own and another height: the rows are clipped to the
// page's own design (50 tenths, 59 pixels at 300 dpi, then 80, 94 pixels), each two pixels more;
// the blank row after the last file as well.
TEST_F(EstimateListReport, RowsAreClippedToThePagesOwnDetailDesign) {
    for (const char* name : {"a.mi6", "b.mi6", "c.mi6"}) {
        file(name, mi6Bytes(warehouse()));
    }
    const std::string font = " font=\"ＭＳ 明朝\",10\n";
    const std::string twoDesigns =
        "layout kind=6 paper=1 margins=100,100,100,100 start=1 first=1 style=0\n"
        "design n=1 header=100 title=0 detail=50 footer=60 rows=2\n"
        "design n=2 header=100 title=0 detail=80 footer=60 rows=2 own=1\n"
        "text band=2 design=1 box=400,0,30,50 font=\"ＭＳ 明朝\",10 \"|\"\n"
        "text band=2 design=2 box=400,0,30,50 font=\"ＭＳ 明朝\",10 \"|\"\n"
        "item band=2 design=1 box=0,0,300,50 item=161 align=left" +
        font + "item band=2 design=2 box=0,0,300,80 item=161 align=left" + font;
    EXPECT_EQ(run(layout(twoDesigns)), 0);
    ASSERT_EQ(sink_.pages().size(), 2U);
    const auto rowClipHeights = [&](std::size_t sheet) {
        std::vector<int> heights;
        std::istringstream lines(sink_.pages().at(sheet));
        for (std::string l; std::getline(lines, l);) {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (std::sscanf(l.c_str(), "clip %d,%d,%d,%d", &left, &top, &right, &bottom) == 4 &&
                bottom - top < 110) {
                heights.push_back(bottom - top);
            }
        }
        return heights;
    };
    // Rows start on whole pixels, so a clip may take one pixel more or less.
    const auto near = [](const std::vector<int>& heights, int want) {
        return heights.size() == 2 &&
               std::all_of(heights.begin(), heights.end(), [want](int h) { return std::abs(h - want) <= 1; });
    };
    // Each clip starts above its row by the overhang of the thickest rule along the row's top.
    const int overhang = printing::RuleOverhang(300);
    EXPECT_TRUE(near(rowClipHeights(0), 61 + overhang)) << ::testing::PrintToString(rowClipHeights(0));
    EXPECT_TRUE(near(rowClipHeights(1), 96 + overhang)) << ::testing::PrintToString(rowClipHeights(1));
    EXPECT_EQ(sheetTexts(), (std::vector<Texts>{{"|", "a.mi6", "|", "b.mi6"}, {"|", "c.mi6", "|"}}));
}

// The selection of the list window in the page header of both designs; a code without its master
// row leaves its item as the layout had it.
TEST_F(EstimateListReport, SelectionLabelsNameTheListsFilter) {
    addRow("M8TIS.DB", {{"fTeiCD", 12}, {"fTei2", std::string("山田建設")}});
    addRow("M6TNT.DB", {{"fTanCD", 3}, {"fTMei", std::string("佐藤")}});
    addRow("M8SYA.db", {{"fCD", 2}, {"fMei1", std::string("本社")}});
    printing::TFrmQr7 form(list_, listTables());
    form.Today = today_;
    const std::vector<int> items = {39, 40, 41, 42, 158, 154, 155, 156, 157, 165, 292, 101, 102, 295};
    for (int design = 1; design <= 2; ++design) {
        for (int item : items) {
            form.Add<printables::TZEQRLabel>(printing::ItemLabelName(10 + design, item), &form.QRBand1)
                .SetCaption(" ");
        }
    }
    const auto captions = [&form, &items](int design) {
        Texts t;
        for (int item : items) {
            t.push_back(
                form.Find<printables::TZEQRLabel>(printing::ItemLabelName(10 + design, item))->Caption());
        }
        return t;
    };
    list_.selection = {2, 3, 20240401, 20240930, 12, 3, 2, ".mi6"};
    form.FillSelectionLabels();
    const Texts chosen = {"令和", "6",      "5",        "6",       list_.folderBox,
                          "受注", "その他", "山田建設", "佐藤",    "2024/4/1～2024/9/30",
                          "本社", "仮設",   "",         "V6(.mi6)"};
    EXPECT_EQ(captions(1), chosen);
    EXPECT_EQ(captions(2), chosen);

    for (int item : items) {
        form.Find<printables::TZEQRLabel>(printing::ItemLabelName(11, item))->SetCaption(" ");
    }
    list_.selection = {0, 0, 0, 0, 99, 0, 0, ".mi5.mi6"};
    form.FillSelectionLabels();
    const Texts unfiltered = captions(1);
    EXPECT_EQ(Texts(unfiltered.begin() + 5, unfiltered.end()),
              (Texts{"全て", "全て", " ", "全て", "全て", "全て", "仮設", "",
                     "全て(.zlt;.zlv;.mi3;.mi4;.mi5;.mi6)"}));
}

TEST(EstimateListSubfolder, RelativeToTheListsFolder) {
    const fs::path root = testsupport::FreshTestFolder("listsub-");
    fs::create_directories(root / "list" / "SUB" / "deep");
    const std::string list = (root / "list").string() + "/";
    EXPECT_EQ(printing::ListSubfolderText(list, list), "");
    EXPECT_EQ(printing::ListSubfolderText((root / "list").string(), list), "");
    EXPECT_EQ(printing::ListSubfolderText((root / "list" / "SUB").string() + "/", list), "SUB/");
    EXPECT_EQ(printing::ListSubfolderText((root / "list" / "SUB" / "deep").string() + "/",
                                          (root / "list").string()),
              "SUB/deep/");
    EXPECT_EQ(printing::ListSubfolderText((root / "list" / "SUB" / ".." / "SUB").string() + "/", list),
              "SUB/");
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
