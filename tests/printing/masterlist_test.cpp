// The master lists in fixed layouts, drawn on a 600-dpi recording: the layouts against the table
// layouts, one page of every form against its reference, and the engine's page, column and range
// rules over small master tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/print/pdfsink.h"
#include "platform/print/recordingsink.h"
#include "platform/text/datetime.h"
#include "printing/masterlist.h"
#include "printing/nothingtoprint.h"
#include "tests/printing/runfakes.h"
#include "tests/printing/textfit.h"
#include "tests/support/application.h"
#include "tests/support/golden.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using printing::MasterListBase;
using printing::MasterListForm;
using printing_test::FakeProgress;
using printing_test::SharedSink;
using printing_test::SheetPrinter;
using Values = std::vector<std::pair<const char*, db::Value>>;

// Both the recording and the text measurements use this resolution, so pixel values from the two
// can be compared directly. A tenth of a millimetre is 600 / 254, about 2.36 pixels, which makes
// an A4 width of 2100 tenths about 4961 pixels.
constexpr int kDpi = 600;

print::Extent pixels(const print::SheetSize& s) {
    return {print::tenthMmToPixels(s.widthTenthMm, kDpi), print::tenthMmToPixels(s.heightTenthMm, kDpi)};
}

// Counts matches that do not overlap, since the search resumes behind each hit. The text looked
// for must not be empty: an empty match would not move the position on and the loop would not end.
// Callers pass captions with their quotation marks, so that "500" is not found inside a longer
// number.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Splits the recorded page at its line breaks and keeps the lines that begin with the prefix, in
// drawing order. Tests rely on that order, for instance when they take the first polyline as the
// rule under the title.
std::vector<std::string> matching(const std::string& page, const std::string& prefix) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < page.size()) {
        const std::size_t end = page.find('\n', start);
        // On a last line without a line break, end is npos and the length becomes larger than what
        // is left, so substr simply takes the rest of the page.
        const std::string line = page.substr(start, end - start);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix that does not scan the whole line.
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
        // Without the npos case, end + 1 would wrap round to 0 and the scan would start over for
        // ever.
        start = end == std::string::npos ? page.size() : end + 1;
    }
    return out;
}

// The fifteen lists: the six of the persons' form by their list numbers, then every other form.
struct ListRun {
    MasterListForm form;
    // Matters to TFrmQrTnt2, which prints a different master for each number; the other forms are
    // given 0, and setRange does not pass it on to them.
    int list;
};

// Yields 17 runs: six list numbers of TFrmQrTnt2 and eleven other forms. The customer and category
// tables come up twice, once in the ordinary form and once in the B4 form. A new form must be
// added here as well as in make, or the fit tests will not measure it.
std::vector<ListRun> everyList() {
    using enum MasterListForm;
    std::vector<ListRun> runs;
    for (const int list : {5, 6, 7, 8, 16, 19}) {
        runs.push_back({TFrmQrTnt2, list});
    }
    for (const MasterListForm form : {TFrmQrTis, TFrmQrFuk, TFrmQrKis, TFrmQrJMe, TFrmQrHsy, TFrmQRPrh,
                                      TFrmQrSet, TFrmQrSya, TFrQrTisB4, TFrQrHsyB4, TFrmQrHme}) {
        runs.push_back({form, 0});
    }
    return runs;
}

class MasterListTest : public ::testing::Test {
protected:
    // Runs once before the first test of this suite and not before each test, unlike the
    // constructor below.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masterlist"); }

    // Gives each test its own folder with empty master and item tables, then a data module whose
    // sessions reach those folders by alias. The tables are created first, so that they exist by
    // the time a session or a form opens them.
    MasterListTest() {
        root_ = testsupport::FreshTestFolder("masterlist-");
        for (const char* d : {"master", "items", "work"}) {
            fs::create_directories(root_ / d);
        }
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // The alias names must match the ones used by add, addPersons and the fill step of the
        // longest-value test. Session1 reaches the masters and Session2 the items; a table opened
        // under the wrong pair would be looked for in the other folder.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    }

    ~MasterListTest() override {
        // Members are destroyed only after this body has run, so the data module is released by
        // hand here. Otherwise the folder would be deleted while the module and its sessions still
        // existed.
        dbm_.reset();
        std::error_code ec;
        // The overload with an error code is used because an exception leaving a destructor ends
        // the whole test program; a folder that cannot be removed is simply left behind.
        fs::remove_all(root_, ec);
    }

    // Appends one row through a table object that lives just for this call. A field name that is
    // not among the values is left as append made it, which tests use on purpose: customer 2 gets
    // no rounding code in this way.
    void add(std::string_view table, const Values& values) {
        // Three tables live in the items folder and every other name is taken to be a master
        // table. A test that needs a further item table must extend this condition, or its rows go
        // to the wrong session.
        const bool items = table == core::tablefile::M8HINMEI || table == core::tablefile::M6HINSET ||
                           table == core::tablefile::M7HIMST;
        db::Table t(items ? dbm_->Session2 : dbm_->Session1, items ? "ZOLTHIN6" : "ZOLTTBL6",
                    std::string(table));
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    // Persons 1 to n, "担当1" ..., in one transaction.
    void addPersons(int n) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M6TNT));
        t.open();
        // The transaction is taken from the table's own database, so the table has to be open
        // first. One commit for the whole batch spares a commit per row, which counts with 600
        // persons. addMasters calls this while it already holds a transaction on the database of
        // the same folder.
        db::Transaction tx(t.database());
        for (int i = 1; i <= n; ++i) {
            t.append();
            t.field("fTanCD").setInteger(i);
            t.field("fTMei").setString("担当" + std::to_string(i));
            t.post();
        }
        tx.commit();
    }

    // Small tables of every list.
    void addMasters() {
        // Fills both folders with a few linked rows. The codes are chosen for the tests that
        // follow: customers 1, 2 and 20 for ranges, and references that lead nowhere for blank
        // cells. Changing a row here also changes the reference pages and the counts in the range
        // notes.
        const auto master = db::Database::open(db::Location::folderAt(root_ / "master"));
        const auto items = db::Database::open(db::Location::folderAt(root_ / "items"));
        db::Transaction masterTx(*master);
        db::Transaction itemsTx(*items);
        addPersons(3);
        // A fourth person whose name has 15 characters, much longer than the "担当1" pattern, so the
        // recorded page also shows how a long value is drawn.
        add(core::tablefile::M6TNT, {{"fTanCD", 4}, {"fTMei", "とても長い名前の担当者さんです"}});
        add(core::tablefile::M6BCO, {{"fBikCD", 1}, {"fBikou", "現場搬入費別途"}});
        add(core::tablefile::M6KOM, {{"fCD", 1}, {"fMei", "仮設工事"}});
        add(core::tablefile::M6TANI, {{"fCode", 1}, {"fMei", "ｍ２"}});
        add(core::tablefile::M6HAT, {{"fCD", 1}, {"fMei", "東西建材"}});
        add(core::tablefile::M8GRP, {{"fCD", 1}, {"fMei", "Aグループ"}});
        // The fully filled customer: it has a rounding code, and its group code 1 exists in the
        // group table, so its group name can be printed.
        add(core::tablefile::M8TIS, {{"fTeiCD", 1},
                                     {"fTei1", "山田建設"},
                                     {"fTei2", "御中"},
                                     {"fAdd1", "東京都"},
                                     {"fAdd2", "一丁目"},
                                     {"fTel1", "03-1111"},
                                     {"fTel2", "03-2222"},
                                     {"fYubin", "100-0001"},
                                     {"fTRitsu", 95},
                                     {"fHasu", 1},
                                     {"fPNo", 2},
                                     {"fCD2", 1}});
        // Group 0 and no rounding code: the tests expect blank cells for both.
        add(core::tablefile::M8TIS, {{"fTeiCD", 2}, {"fTei1", "川口工務店"}, {"fTRitsu", 100}, {"fCD2", 0}});
        // Group 7 has no row in the group table. The gap between codes 2 and 20 lets a test tell
        // the number of rows in a range from the width of the range, and a range from 30 on finds
        // nobody.
        add(core::tablefile::M8TIS, {{"fTeiCD", 20}, {"fTei1", "海野商事"}, {"fHasu", 3}, {"fCD2", 7}});
        add(core::tablefile::M6FUK, {{"fCD", 1},
                                     {"fMei", "材工共"},
                                     {"fSiki1", "A+B"},
                                     {"fSiki2", "A*0.8"},
                                     {"fMaru1", 0},
                                     {"fMaru2", 2}});
        add(core::tablefile::M6KIS, {{"fCD1", 1},
                                     {"fCD2", 10},
                                     {"fMei", "面積"},
                                     {"fSyuTai", 2},
                                     {"fHSyuS", 1},
                                     {"fHSyuE", 9},
                                     {"fHinS1", 100},
                                     {"fHinE1", 200},
                                     {"fSiki1", "A*B"},
                                     {"fMaru1", 1},
                                     {"fKeiKu", 3}});
        // Range kind 4 and recalculation 9 lie outside the codes that have a text. This row also
        // sorts last, so after a run the labels still hold what it left in them.
        add(core::tablefile::M6KIS,
            {{"fCD1", 2}, {"fCD2", 1}, {"fMei", "外"}, {"fSyuTai", 4}, {"fKeiKu", 9}});
        add(core::tablefile::M6JYOMEI,
            {{"fCD", 1}, {"fMei", "標準"}, {"fMei1", "工事名"}, {"fMei6", "月末"}});
        // Category 1 points to formula 1, whose name "材工共" the category list must print.
        add(core::tablefile::M7HINCD, {{"fCD", 1},
                                       {"fMei", "内装"},
                                       {"fRi1", 80},
                                       {"fRi2", 70},
                                       {"fFTanCD", 1},
                                       {"fKakeMei1", "大工"},
                                       {"fKakeMei5", "雑工"},
                                       {"fHokyu", 1.05}});
        // No formula has code 5, so this category covers a reference that finds nothing.
        add(core::tablefile::M7HINCD, {{"fCD", 2}, {"fMei", "外装"}, {"fFTanCD", 5}});
        add(core::tablefile::M8PRH,
            {{"fCD", 1}, {"fMei", "標準"}, {"fHinM", "品名"}, {"fSuM", "数量"}, {"fMoji2", "合計"}});
        add(core::tablefile::M8SYA, {{"fCD", 1},
                                     {"fMei1", "株式会社ゾルト"},
                                     {"fAdd1", "大阪市"},
                                     {"fTel1", "06-1"},
                                     {"fTel2", "06-2"},
                                     {"fYubin", "530-0001"}});
        add(core::tablefile::M7HIMST, {{"fCD", 1}, {"fMei", "床材"}, {"fHinsyu", 3}});
        add(core::tablefile::M8HINMEI, {{"fCD", 10}, {"fMei", "床セット"}, {"fSetFlg", "1"}});
        add(core::tablefile::M8HINMEI, {{"fCD", 11}, {"fMei", "合板"}});
        add(core::tablefile::M8HINMEI, {{"fCD", 12}, {"fMei", "釘"}});
        add(core::tablefile::M6HINSET, {{"fCD", 10}, {"fGyo", 1}, {"fHinCD", 11}, {"fbai", 2}});
        // Item 99 does not exist, so the set list has to print a part whose name cannot be looked
        // up. Item 12 above is the opposite case: it exists but belongs to no set.
        add(core::tablefile::M6HINSET, {{"fCD", 10}, {"fGyo", 2}, {"fHinCD", 99}, {"fbai", 30}});
        masterTx.commit();
        itemsTx.commit();
    }

    // Every list's table with values at the lengths the masters take them: codes of as many digits
    // as a code of the list has (5 for items and sets, 4 for categories and customers), 8-character
    // postcodes, 13-character telephone numbers, rates of three digits, names of a usual length.
    void addLongValues() {
        // Gives each list few enough rows for one sheet, which the test of usual lengths asserts
        // before it measures. The references all resolve here: group 9999, formula 9999 and items
        // 12004 and 99999 exist, so looked-up names are printed at length too.
        const auto master = db::Database::open(db::Location::folderAt(root_ / "master"));
        const auto items = db::Database::open(db::Location::folderAt(root_ / "items"));
        db::Transaction masterTx(*master);
        db::Transaction itemsTx(*items);
        add(core::tablefile::M6TNT, {{"fTanCD", 9999}, {"fTMei", "営業第一課長"}});
        add(core::tablefile::M6BCO, {{"fBikCD", 9999}, {"fBikou", "現場搬入費及び諸経費は別途とします"}});
        add(core::tablefile::M6KOM, {{"fCD", 9999}, {"fMei", "鉄筋コンクリート造躯体工事"}});
        add(core::tablefile::M6TANI, {{"fCode", 99}, {"fMei", "ｍ３"}});
        add(core::tablefile::M6HAT, {{"fCD", 9999}, {"fMei", "東西建材株式会社大阪支店"}});
        add(core::tablefile::M8GRP, {{"fCD", 9999}, {"fMei", "関西地区元請グループ"}});
        add(core::tablefile::M8TIS, {{"fTeiCD", 9999},
                                     {"fTei1", "株式会社山田建設工業"},
                                     {"fTei2", "大阪支店工事部"},
                                     {"fAdd1", "大阪府大阪市北区梅田三丁目１番２号"},
                                     {"fAdd2", "梅田第一ビル１２階"},
                                     {"fTel1", "090-1234-5678"},
                                     {"fTel2", "06-1234-5678"},
                                     {"fYubin", "100-0001"},
                                     {"fTRitsu", 100},
                                     {"fHasu", 2},
                                     {"fPNo", 99},
                                     {"fCD2", 9999}});
        add(core::tablefile::M6FUK, {{"fCD", 9999},
                                     {"fMei", "材工共複合単価"},
                                     {"fSiki1", "(A+B)*1.08+C*0.95"},
                                     {"fSiki2", "A*0.85+B"},
                                     {"fMaru1", 3},
                                     {"fMaru2", 2}});
        // Both code ranges and both formulas are filled with numbers of four and five digits, so
        // neighbouring cells of this row are wide at the same time and any overlap between them
        // shows.
        add(core::tablefile::M6KIS, {{"fCD1", 9999},
                                     {"fCD2", 99999},
                                     {"fMei", "型枠面積"},
                                     {"fSyuTai", 3},
                                     {"fHSyuS", 1001},
                                     {"fHSyuE", 9999},
                                     {"fHinS1", 2001},
                                     {"fHinE1", 12999},
                                     {"fHinS2", 10001},
                                     {"fHinE2", 99999},
                                     {"fSiki1", "A*B*1.05"},
                                     {"fMaru1", 2},
                                     {"fSiki2", "A*B*0.9"},
                                     {"fMaru2", 1},
                                     {"fKeiKu", 3}});
        add(core::tablefile::M6JYOMEI, {{"fCD", 9999},
                                        {"fMei", "公共工事標準"},
                                        {"fMei1", "工事件名"},
                                        {"fMei2", "工事場所"},
                                        {"fMei3", "有効期限"},
                                        {"fMei4", "備考欄"},
                                        {"fMei5", "工事概要"},
                                        {"fMei6", "支払条件"}});
        add(core::tablefile::M7HINCD, {{"fCD", 9999},
                                       {"fMei", "内装仕上材料"},
                                       {"fRi1", 100},
                                       {"fRi2", 100},
                                       {"fFTanCD", 9999},
                                       {"fKakeMei1", "普通作業員"},
                                       {"fKakeMei2", "特殊作業員"},
                                       {"fKakeMei3", "大工"},
                                       {"fKakeMei4", "内装工"},
                                       {"fKakeMei5", "雑工"},
                                       {"fHokyu", 1.05}});
        add(core::tablefile::M8PRH, {{"fCD", 99},
                                     {"fMei", "標準明細ヘッダー"},
                                     {"fHinM", "品名・規格"},
                                     {"fSuM", "数量"},
                                     {"fTaniM", "単位"},
                                     {"fTanM", "単価"},
                                     {"fKinM", "金額"},
                                     {"fBiM", "備考"},
                                     {"fHBanM", "品番"},
                                     {"fGyoM", "行"},
                                     {"fYMDM", "日付"},
                                     {"fImgM", "画像"},
                                     {"fHyoM", "御見積書"},
                                     {"fMoji1", "次頁へ続く"},
                                     {"fMoji2", "合計"}});
        add(core::tablefile::M8SYA, {{"fCD", 9999},
                                     {"fMei1", "株式会社勅使河原総合建設工業本社"},
                                     {"fMei2", "大阪営業所"},
                                     {"fMei3", "工事部"},
                                     {"fAdd1", "大阪府大阪市中央区本町"},
                                     {"fAdd2", "本町ビル３階"},
                                     {"fTel1", "090-1234-5678"},
                                     {"fTel2", "06-1234-5679"},
                                     {"fYubin", "530-0001"}});
        add(core::tablefile::M7HIMST, {{"fCD", 99}, {"fMei", "仕上材料"}, {"fHinsyu", 9999}});
        add(core::tablefile::M8HINMEI, {{"fCD", 12000}, {"fMei", "間仕切壁セット"}, {"fSetFlg", "1"}});
        add(core::tablefile::M8HINMEI, {{"fCD", 12004}, {"fMei", "石膏ボード　厚１２．５ｍｍ"}});
        add(core::tablefile::M8HINMEI, {{"fCD", 99999}, {"fMei", "軽量鉄骨スタッド"}});
        add(core::tablefile::M6HINSET, {{"fCD", 12000}, {"fGyo", 2}, {"fHinCD", 12004}, {"fbai", 2}});
        // Row number and multiplier both have three digits, the widest figures the set list gets
        // in these tests.
        add(core::tablefile::M6HINSET, {{"fCD", 12000}, {"fGyo", 999}, {"fHinCD", 99999}, {"fbai", 999}});
        masterTx.commit();
        itemsTx.commit();
    }

    // Maps the enumerator to its class. The form works with the printer the caller passes, so the
    // printer has to outlive it; the tests declare the printer first. Making a form is not without
    // effect: a B4 form turns the printer to landscape at once.
    std::unique_ptr<MasterListBase> make(MasterListForm form, print::PrinterPage* printer) {
        using enum MasterListForm;
        core::TFrmDbm& d = *dbm_;
        switch (form) {
            case TFrmQrTnt2:
                return std::make_unique<printing::TFrmQrTnt2>(d, printer);
            case TFrmQrTis:
                return std::make_unique<printing::TFrmQrTis>(d, printer);
            case TFrmQrFuk:
                return std::make_unique<printing::TFrmQrFuk>(d, printer);
            case TFrmQrKis:
                return std::make_unique<printing::TFrmQrKis>(d, printer);
            case TFrmQrJMe:
                return std::make_unique<printing::TFrmQrJMe>(d, printer);
            case TFrmQrHsy:
                return std::make_unique<printing::TFrmQrHsy>(d, printer);
            case TFrmQRPrh:
                return std::make_unique<printing::TFrmQRPrh>(d, printer);
            case TFrmQrSet:
                return std::make_unique<printing::TFrmQrSet>(d, printer);
            case TFrmQrSya:
                return std::make_unique<printing::TFrmQrSya>(d, printer);
            case TFrQrTisB4:
                return std::make_unique<printing::TFrQrTisB4>(d, printer);
            case TFrQrHsyB4:
                return std::make_unique<printing::TFrQrHsyB4>(d, printer);
            case TFrmQrHme:
                return std::make_unique<printing::TFrmQrHme>(d, printer);
        }
        // Reached only by a value that none of the cases names. There is no default branch, so a
        // compiler that checks switches over enumerations can point out a form that was forgotten
        // here.
        return nullptr;
    }

    // Hands the form the recording sink and a fixed date; the sink follows the printer's sheet.
    void wire(MasterListBase& form, print::PrinterPage& printer) {
        // The sink is sized from the sheet as it is now, so the form must be made before it is
        // wired: a B4 form has turned the paper by then. Each call replaces the recording of the
        // run before, so a test has to read sink_ before it wires the next form.
        sink_ = std::make_unique<print::RecordingSink>(kDpi, pixels(printer.sheet()));
        // The form takes ownership of the sink it asks for and may drop it after the run. It
        // therefore gets a wrapper round the fixture's recording, which stays readable afterwards.
        // The lambda looks sink_ up when it is called, so a form wired earlier would write to the
        // latest recording.
        form.MakePrinterSink = [this] { return std::make_unique<SharedSink>(*sink_); };
        // The date is printed on the page; with the real date the reference pages would differ
        // from day to day.
        form.Today = [] { return *text::encodeDate(2026, 12, 15); };
        form.Progress = &progress_;
    }

    // Hides the difference between the persons' form, whose SetRange also takes a list number, and
    // the others. SetRange writes the upper code it really uses back into its argument; here that
    // is a local copy, so tests interested in the value call SetRange themselves. A range of 0 to
    // 0 means the whole table.
    static void setRange(MasterListBase& form, int first, int last, int columns, int list = 5) {
        if (auto* tnt = dynamic_cast<printing::TFrmQrTnt2*>(&form)) {
            tnt->SetRange(first, last, static_cast<std::int16_t>(list), columns);
        } else {
            form.SetRange(first, last, columns);
        }
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    // Holds the recording of the form wired last; it is null until wire is called.
    std::unique_ptr<print::RecordingSink> sink_;
    // Shared by all forms of one test and not reset by wire, so its counters add up over several
    // runs.
    FakeProgress progress_;
};

// ---- The layouts ----

TEST(MasterListLayouts, RowFieldsNameFieldsOfTheirTables) {
    using enum MasterListForm;
    // TFrmQrTnt2 is not listed, because its rows come from a different table for each list number
    // and it has no single definition to compare with.
    const std::vector<std::pair<MasterListForm, std::string_view>> tables = {
        {TFrmQrTis, core::tablefile::M8TIS},    {TFrmQrFuk, core::tablefile::M6FUK},
        {TFrmQrKis, core::tablefile::M6KIS},    {TFrmQrJMe, core::tablefile::M6JYOMEI},
        {TFrmQrHsy, core::tablefile::M7HINCD},  {TFrmQRPrh, core::tablefile::M8PRH},
        {TFrmQrSet, core::tablefile::M6HINSET}, {TFrmQrSya, core::tablefile::M8SYA},
        {TFrQrTisB4, core::tablefile::M8TIS},   {TFrQrHsyB4, core::tablefile::M7HINCD},
        {TFrmQrHme, core::tablefile::M7HIMST},
    };
    for (const auto& [form, file] : tables) {
        const printing::ListLayout& layout = printing::listLayout(form);
        const db::TableDef& def = core::tableDef(file);
        // In the row part of a layout the text of a label is the name of the field it shows, so a
        // misspelt name would otherwise come to light only when the list is run.
        for (const printing::ListLabelDef& label : layout.rows) {
            // A label without a field name cannot be checked against the table and is passed over.
            if (label.text.empty()) {
                continue;
            }
            const bool known = std::any_of(def.fields.begin(), def.fields.end(), [&](const db::FieldDef& f) {
                // With both ends of both ranges given, std::equal also compares the lengths, so a
                // name that is merely the beginning of a longer field name does not pass. Case is
                // ignored.
                return std::equal(f.name.begin(), f.name.end(), label.text.begin(), label.text.end(),
                                  [](char a, char b) { return std::tolower(a) == std::tolower(b); });
            });
            EXPECT_TRUE(known) << layout.formName << " " << label.text << " is no field of " << file;
        }
        EXPECT_FALSE(layout.header.empty()) << layout.formName;
    }
}

TEST_F(MasterListTest, LabelsAreTheirDesignPixelsInTenthsOfAMillimetre) {
    printing_test::A4Printer printer;
    struct Case {
        MasterListForm form;
        const char* label;
        int left, top, width, height;
    };
    // x 254 / 96, halves away from zero: 492 -> 1301.75, 1128 -> 2984.5, 16 -> 42.33.
    const Case cases[] = {
        {MasterListForm::TFrmQrTis, "LRow3", 1302, 5, 122, 42},
        {MasterListForm::TFrmQrTis, "LHead5", 132, 48, 209, 42},
        {MasterListForm::TFrQrTisB4, "LRow11", 2985, 48, 66, 42},
        {MasterListForm::TFrQrHsyB4, "LRow12", 2773, 64, 595, 42},
        {MasterListForm::TFrmQrSet, "LHead4", 445, 48, 130, 42},
        {MasterListForm::TFrmQrTnt2, "LTitle", 21, 5, 378, 42},
        {MasterListForm::TFrmQrSya, "LPage", 1730, 5, 0, 42},
    };
    // The tops and heights follow the same conversion: 2 design pixels are 5.29 and give 5, 18 are
    // 47.63 and give 48, and 24 are exactly 63.5 and give 64, which would come out as 63 if halves
    // were cut off.
    for (const Case& c : cases) {
        auto form = make(c.form, &printer);
        const auto* label = form->Find<printables::TZEQRLabel>(c.label);
        // A fatal check, since the lines below use the pointer.
        ASSERT_NE(label, nullptr) << c.label;
        EXPECT_EQ(label->Size().Left(), c.left) << form->Layout.formName << " " << c.label;
        EXPECT_EQ(label->Size().Top(), c.top) << c.label;
        EXPECT_EQ(label->Size().Width(), c.width) << c.label;
        EXPECT_EQ(label->Size().Height(), c.height) << c.label;
        EXPECT_EQ(label->Font().name, "ＭＳ Ｐゴシック");
        EXPECT_EQ(label->Font().size, 11);
        // Among these labels the title alone is bold; the comparison covers both directions, so a
        // bold caption fails as well as a plain title.
        EXPECT_EQ(label->Font().bold, std::string(c.label) == "LTitle");
    }
}

// ---- One page of every form ----

TEST_F(MasterListTest, EveryFormDrawsItsPageAsRecorded) {
    addMasters();
    using enum MasterListForm;
    const std::vector<std::pair<MasterListForm, const char*>> forms = {
        {TFrmQrTnt2, "tnt2"}, {TFrmQrTis, "tis"},    {TFrmQrFuk, "fuk"},    {TFrmQrKis, "kis"},
        {TFrmQrJMe, "jme"},   {TFrmQrHsy, "hsy"},    {TFrmQRPrh, "prh"},    {TFrmQrSet, "set"},
        {TFrmQrSya, "sya"},   {TFrQrTisB4, "tisb4"}, {TFrQrHsyB4, "hsyb4"}, {TFrmQrHme, "hme"},
    };
    for (const auto& [kind, name] : forms) {
        // A4, turned by the B4 forms; B4 (3640 x 2570) for those.
        const bool b4 = kind == TFrQrTisB4 || kind == TFrQrHsyB4;
        // The printer takes the upright size, and the B4 forms turn it themselves. Passing 3640 x
        // 2570 here would describe another sheet.
        SheetPrinter printer(b4 ? 2570 : 2100, b4 ? 3640 : 2970);
        auto form = make(kind, &printer);
        wire(*form, printer);
        // The persons' form is recorded with two columns, so one reference page also covers the
        // repeated captions and the step to the next column.
        setRange(*form, 0, 0, kind == TFrmQrTnt2 ? 2 : 1);
        form->PrintList();
        // Tag 0 marks a run that went through to its end; a cancelled run or a print command from
        // the preview leaves another value.
        EXPECT_EQ(form->Tag, 0) << name;
        // With exactly one sheet asserted, comparing the first page compares the whole output. The
        // check is fatal because front() needs a page.
        ASSERT_EQ(sink_->sheetCount(), 1) << name;
        testsupport::ExpectGoldenFile(
            std::string(ZOLT_TEST_FIXTURES) + "/printing/masterlist_" + name + ".txt",
            sink_->pages().front());
    }
}

// Every title, caption and row text of the fifteen lists, as the fonts that draw it measure it:
// a title or caption in a box of its own fits it in one line (a longer one wraps its end onto a
// hidden line, a taller one loses the bottom of its glyphs), every line ends above the rule under
// it, and the lines stacked in one row stay apart (each line's baseline above the next line's top).
TEST_F(MasterListTest, EveryTextFitsItsBoxInOneLineAndClearsItsRule) {
    addMasters();
    using enum MasterListForm;
    const std::vector<ListRun> runs = everyList();
    // Must measure at the resolution of the recording, since its widths and heights are compared
    // with recorded pixel positions.
    printing_test::PrintedMetrics metrics(kDpi);
    for (const ListRun& run : runs) {
        const bool b4 = run.form == TFrQrTisB4 || run.form == TFrQrHsyB4;
        SheetPrinter printer(b4 ? 2570 : 2100, b4 ? 3640 : 2970);
        auto form = make(run.form, &printer);
        wire(*form, printer);
        setRange(*form, 0, 0, 1, run.list);
        form->PrintList();
        ASSERT_EQ(sink_->sheetCount(), 1) << form->Layout.formName;
        const printing_test::RecordedPage page = printing_test::ReadRecordedPage(sink_->pages().front());
        // The title band alone draws four texts. Asking for more than six makes sure that captions
        // and rows are there, so the loop below cannot pass on a nearly empty page.
        ASSERT_GT(page.texts.size(), 6U) << form->Layout.formName;
        const std::string where = std::string(form->Layout.formName) + " " + std::to_string(run.list) + ": ";
        // The recording does not say which texts are fixed, so they are recognised by comparing
        // with the title and the header captions of the layout.
        std::vector<std::string> fixedTexts{form->TitleLabel->Caption()};
        for (const printing::ListLabelDef& def : form->Layout.header) {
            fixedTexts.emplace_back(def.text);
        }
        int fixedSeen = 0;
        for (const printing_test::RecordedText& t : page.texts) {
            // The height is checked for all texts in a box of their own, but the width below only
            // for the fixed ones: a stored value such as the 15-character name may be longer than
            // its box in this test.
            if (t.fixedBox) {
                EXPECT_LE(metrics.bottom(t), t.box.bottom) << where << t.line;
            }
            if (t.fixedBox && std::find(fixedTexts.begin(), fixedTexts.end(), t.text) != fixedTexts.end()) {
                ++fixedSeen;
                EXPECT_LE(metrics.width(t), t.box.width()) << where << t.line;
            }
            const std::optional<printing_test::RecordedRule> rule = printing_test::RuleBelow(page, t);
            ASSERT_TRUE(rule) << where << t.line;
            // The rule's y is the middle of its stroke, so half the width is taken off to get its
            // upper edge. A rule 4 pixels thick at y 500 begins at 498, and the text has to end
            // above that.
            EXPECT_LT(metrics.bottom(t), rule->y - rule->width / 2.0) << where << t.line;
            for (const printing_test::RecordedText& next : page.texts) {
                // Picks texts that start lower than this one but still above its rule, that is, a
                // further line in the same row. Texts with the same top stand side by side and are
                // not compared.
                const bool below = next.top > t.top && next.top < rule->y;
                // Two boxes share some width only if each begins before the other ends; lines that
                // are stacked but in different cells cannot collide.
                const bool across = next.box.left < t.box.right && next.box.right > t.box.left;
                if (below && across && !next.text.empty() && !t.text.empty()) {
                    EXPECT_LE(metrics.baseline(t), next.top) << where << t.line << " over " << next.line;
                }
            }
        }
        // If a caption was drawn differently from the layout's text, none would be recognised and
        // the width check would pass without having measured anything.
        EXPECT_GE(fixedSeen, 1) << where << "the fixed captions are measured";
    }
}

// Values at their usual lengths on all fifteen lists: every text is measured as the fonts print it,
// at its label's anchor (a right-aligned code grows to the left); a text in a box of its own fits
// it; no text comes nearer than half a millimetre to the next one on its line; every text stays
// within the rules of its row.
TEST_F(MasterListTest, ValuesAtTheirUsualLengthsPrintWholeAndApart) {
    addLongValues();
    using enum MasterListForm;
    const std::vector<ListRun> runs = everyList();
    // 600 x 0.5 / 25.4 is 11.8, cut to 11 pixels.
    const int minGap = static_cast<int>(kDpi * 0.5 / 25.4);
    printing_test::PrintedMetrics metrics(kDpi);
    for (const ListRun& run : runs) {
        const bool b4 = run.form == TFrQrTisB4 || run.form == TFrQrHsyB4;
        SheetPrinter printer(b4 ? 2570 : 2100, b4 ? 3640 : 2970);
        auto form = make(run.form, &printer);
        wire(*form, printer);
        setRange(*form, 0, 0, 1, run.list);
        form->PrintList();
        ASSERT_EQ(sink_->sheetCount(), 1) << form->Layout.formName;
        const printing_test::RecordedPage page = printing_test::ReadRecordedPage(sink_->pages().front());
        const std::string where = std::string(form->Layout.formName) + " " + std::to_string(run.list) + ": ";

        // The texts in drawing order: the title band's four, the column captions, then the rows.
        std::vector<bool> rightAligned(4 + form->Layout.header.size(), false);
        const std::size_t perRow = form->Layout.rows.size();
        // If the rows do not divide evenly, the order assumed here is wrong and alignments would
        // be given to the wrong texts. The check also makes the filling loop below stop exactly at
        // the number of texts.
        ASSERT_EQ((page.texts.size() - rightAligned.size()) % perRow, 0U) << where;
        // A recorded text does not carry its alignment, so it is taken from the layout by
        // position: each printed row repeats the row labels in the same order. This holds because
        // the run uses one column, in which the captions are drawn once.
        while (rightAligned.size() < page.texts.size()) {
            for (const printing::ListLabelDef& def : form->Layout.rows) {
                rightAligned.push_back(def.right);
            }
        }
        struct Span {
            const printing_test::RecordedText* text;
            double left, right;
        };
        std::vector<Span> spans;
        for (std::size_t i = 0; i < page.texts.size(); ++i) {
            const printing_test::RecordedText& t = page.texts[i];
            // Blank cells put no ink on the page and so cannot touch a neighbour.
            if (t.text.find_first_not_of(' ') == std::string::npos) {
                continue;
            }
            const double w = metrics.width(t);
            if (t.fixedBox) {
                EXPECT_LE(w, t.box.width()) << where << t.line;
            }
            // The recorded box gives the anchor, and the measured width gives how far the ink
            // really reaches. With a box from 100 to 200 and a text 130 wide, a right-aligned
            // figure covers 70 to 200 and a left-aligned text 100 to 230.
            spans.push_back(rightAligned[i] ? Span{&t, t.box.right - w, static_cast<double>(t.box.right)}
                                            : Span{&t, static_cast<double>(t.box.left), t.box.left + w});
            const std::optional<printing_test::RecordedRule> rule = printing_test::RuleBelow(page, t);
            ASSERT_TRUE(rule) << where << t.line;
            EXPECT_GE(spans.back().left, rule->left) << where << t.line;
            EXPECT_LE(spans.back().right, rule->right) << where << t.line;
        }
        for (const Span& a : spans) {
            for (const Span& b : spans) {
                // 600 / 96 is 6 in whole numbers, about one design pixel. Tops that differ by less
                // than this count as the same line, which allows for rounding between labels.
                const bool sameLine = std::abs(a.text->top - b.text->top) < kDpi / 96;
                // Requiring a to begin no later than b looks at each pair from its left text. Two
                // texts that begin at the same place are checked both ways, and both checks fail,
                // as they should.
                if (&a != &b && sameLine && a.left <= b.left) {
                    EXPECT_GE(b.left - a.right, minGap) << where << a.text->line << " | " << b.text->line;
                }
            }
        }
    }
}

// Every text field of every list filled to its width, in wide ideographs, in half-width kana with
// separate voicing marks and in wide Latin capitals: on a recording of one and of two columns a
// page, no text reaches past either end of its row's rule, measured as the fonts print it; the
// PDF file of one column holds every text the recording drew, and nothing of its text layer lies
// past the rules' right end.
TEST_F(MasterListTest, LongestValuesStayWithinTheirColumnsRules) {
    addLongValues();
    using enum MasterListForm;
    const std::vector<ListRun> runs = everyList();
    // The flag says which session and alias the table is opened with: true for the items, false
    // for the masters, the same split as in add.
    const std::vector<std::pair<std::string_view, bool>> tables = {
        {core::tablefile::M6TNT, false},   {core::tablefile::M6BCO, false},
        {core::tablefile::M6KOM, false},   {core::tablefile::M6TANI, false},
        {core::tablefile::M6HAT, false},   {core::tablefile::M8GRP, false},
        {core::tablefile::M8TIS, false},   {core::tablefile::M6FUK, false},
        {core::tablefile::M6KIS, false},   {core::tablefile::M6JYOMEI, false},
        {core::tablefile::M7HINCD, false}, {core::tablefile::M8PRH, false},
        {core::tablefile::M8SYA, false},   {core::tablefile::M7HIMST, true},
        {core::tablefile::M8HINMEI, true},
    };
    // Every text a list prints, at its field's width (the table cuts a longer value).
    const auto fill = [&](const std::string& pattern) {
        std::string longest;
        // The length is counted in bytes: "WMW" is repeated 134 times, which gives 402.
        while (longest.size() < 400) {
            longest += pattern;
        }
        for (const auto& [file, items] : tables) {
            db::Table t(items ? dbm_->Session2 : dbm_->Session1, items ? "ZOLTHIN6" : "ZOLTTBL6",
                        std::string(file));
            t.open();
            // Rewrites the rows in place, so that the codes, and with them the references between
            // the tables, stay as addLongValues stored them.
            for (t.first(); !t.eof(); t.next()) {
                t.edit();
                for (const db::FieldDef& f : core::tableDef(file).fields) {
                    // These two text fields keep their values; fSetFlg holds the "1" that
                    // addLongValues stores with the set item, and the pattern must not replace it.
                    if (f.type == db::FieldType::Text && f.name != "fSetFlg" && f.name != "fHinban") {
                        t.field(f.name).setString(longest);
                    }
                }
                t.post();
            }
        }
    };
    printing_test::PrintedMetrics metrics(kDpi);
    for (const std::string pattern : {"勅使河原建設", "ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟ", "WMW"}) {
        // Each pattern overwrites the one before it in the same fields, so the tables need not be
        // built again between the rounds.
        fill(pattern);
        for (const ListRun& run : runs) {
            const bool b4 = run.form == TFrQrTisB4 || run.form == TFrQrHsyB4;
            for (const int columns : {1, 2}) {
                // The B4 forms are measured in one column only.
                if (b4 && columns == 2) {
                    continue;
                }
                SheetPrinter printer(b4 ? 2570 : 2100, b4 ? 3640 : 2970);
                auto form = make(run.form, &printer);
                wire(*form, printer);
                setRange(*form, 0, 0, columns, run.list);
                form->PrintList();
                ASSERT_GE(sink_->sheetCount(), 1);
                const printing_test::RecordedPage page =
                    printing_test::ReadRecordedPage(sink_->pages().front());
                const std::string where = std::string(form->Layout.formName) + " " +
                                          std::to_string(run.list) + " " + pattern + " " +
                                          std::to_string(columns) + ": ";
                std::vector<std::string> drawn;
                for (std::size_t i = 0; i < page.texts.size(); ++i) {
                    const printing_test::RecordedText& t = page.texts[i];
                    if (t.text.find_first_not_of(' ') == std::string::npos) {
                        continue;
                    }
                    // Collected for the comparison with the PDF further down; blank texts are left
                    // out, as there would be nothing to find.
                    drawn.push_back(t.text);
                    const double w = metrics.width(t);
                    // The lists' figures are right-aligned: they grow to the left.
                    const bool figure = !t.fixedBox && print::isNumberText(t.text);
                    const double left = figure ? t.box.right - w : t.box.left;
                    const double right = figure ? t.box.right : t.box.left + w;
                    const std::optional<printing_test::RecordedRule> rule = printing_test::RuleBelow(page, t);
                    // Reports and goes on instead of ending the test, so the remaining texts,
                    // columns and patterns are still measured.
                    if (!rule) {
                        ADD_FAILURE() << where << "no rule under " << t.line;
                        continue;
                    }
                    EXPECT_GE(left, rule->left) << where << t.line;
                    EXPECT_LE(right, rule->right) << where << t.line;
                }
                if (columns != 1) {
                    continue;
                }
                TempDir dir;
                const fs::path pdf = dir.path() / "list.pdf";
                // A second form prints the same rows to a PDF file. It is not passed to wire,
                // which would give it a recording instead of the file. Date and range are set as
                // for the first form, so that both runs draw the same texts.
                auto again = make(run.form, &printer);
                again->MakePrinterSink = [&pdf] { return std::make_unique<print::PdfSink>(pdf.string()); };
                again->Today = form->Today;
                again->Progress = &progress_;
                setRange(*again, 0, 0, 1, run.list);
                again->PrintList();
                const std::string plain = testsupport::PdfPlainText(pdf);
                for (const std::string& text : drawn) {
                    // Both sides go through the test support's plain-text form before they are
                    // compared, so the search does not depend on how the PDF tool spells or spaces
                    // the characters.
                    EXPECT_NE(plain.find(testsupport::PlainText(text)), std::string::npos) << where << text;
                }
                // The rules end at the right margin: words are placed in points from the left edge.
                const double ruleEnd = (printer.sheet().widthTenthMm - form->Layout.rightMargin) * 72 / 254;
                // With -bbox the tool writes one element per word with its corners in points. Its
                // error messages are dropped; if it cannot run, the output holds no words and the
                // count after the loop fails.
                const std::string boxes = testsupport::CommandOutput(
                    "pdftotext -q -f 1 -l 1 -bbox " + testsupport::ShellQuoted(pdf) + " - 2>/dev/null");
                // The first group is the right edge of the word, the second its text, which is
                // used only in the failure message.
                const std::regex word(R"re(xMax="([0-9.]+)"[^>]*>([^<]*)<)re");
                int words = 0;
                for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                     it != std::sregex_iterator(); ++it) {
                    ++words;
                    // Half a point, about 0.18 millimetres, is allowed for rounding in the PDF
                    // coordinates.
                    EXPECT_LE(std::stod((*it)[1]), ruleEnd + 0.5) << where << (*it)[2];
                }
                EXPECT_GT(words, 6) << where;
            }
        }
    }
}

// ---- Range, columns, pages ----

TEST_F(MasterListTest, RangeNoteAndTopCode) {
    addMasters();
    printing_test::A4Printer printer;
    struct Case {
        MasterListForm form;
        int first, last;
        // The upper code after the call. An upper code of 0 is replaced by the highest one of the
        // list, 9999 or, for sets, 99999; a code that was given stays as it is.
        int lastAfter;
        const char* note;
    };
    const Case cases[] = {
        {MasterListForm::TFrmQrTis, 0, 0, 9999, "[範囲指定：全件  件数：3]"},
        {MasterListForm::TFrmQrTis, 1, 20, 20, "[範囲指定：1 ～ 20  件数：3]"},
        {MasterListForm::TFrmQrTis, 2, 0, 9999, "[範囲指定：2 ～ 9999  件数：2]"},
        {MasterListForm::TFrmQrKis, 1, 1, 1, "[範囲指定：1 ～ 1  件数：1]"},
        {MasterListForm::TFrmQrSet, 0, 0, 99999, "[範囲指定：全件  件数：1] "},
    };
    for (const Case& c : cases) {
        auto form = make(c.form, &printer);
        // SetRange changes this argument, so each case passes a copy. With customers 1, 2 and 20,
        // the range 1 to 20 counts 3 rows and a range from 2 on counts 2. The set list counts its
        // one set and not that set's two part rows.
        int last = c.last;
        form->SetRange(c.first, last, 1);
        EXPECT_EQ(last, c.lastAfter);
        EXPECT_EQ(form->RangeNote(), c.note);
    }
}

TEST_F(MasterListTest, CaptionsRepeatPerColumnHeaderRulesSpanThePageRowRulesTheColumn) {
    addPersons(200);
    printing_test::A4Printer printer;
    // Margins of 100 tenths and a gap of 50 between columns are what the form is expected to use.
    // They are converted one by one and then added, because rounding a sum once could differ by a
    // pixel from what is drawn.
    const int left = print::tenthMmToPixels(100, kDpi);
    const int width = print::tenthMmToPixels(2100, kDpi);
    const int right = width - print::tenthMmToPixels(100, kDpi);
    const int gap = print::tenthMmToPixels(50, kDpi);
    // Covers each number of columns that SetRange accepts.
    for (int columns = 1; columns <= 9; ++columns) {
        printing::TFrmQrTnt2 form(*dbm_, &printer);
        wire(form, printer);
        int last = 0;
        form.SetRange(0, last, 5, columns);
        form.PrintList();
        const std::string page = sink_->pages().front();
        EXPECT_EQ(count(page, "\"ｺｰﾄﾞ\""), columns) << columns;
        EXPECT_EQ(count(page, "\"担当者名\""), columns) << columns;
        EXPECT_EQ(count(page, "\"担当者マスターリスト\""), 1);
        // The two rules under the title run across the page.
        const std::string across = " " + std::to_string(left) + ",";
        const auto rules = matching(page, "polyline");
        ASSERT_GE(rules.size(), 2U);
        EXPECT_NE(rules[0].find(across), std::string::npos) << rules[0];
        EXPECT_NE(rules[0].find(" " + std::to_string(right) + ","), std::string::npos) << rules[0];
        // Row rules are cut to their column: one clip per column of rows, columns side by side.
        const int columnWidth = (width - 2 * left - (columns - 1) * gap) / columns;
        const auto clips = matching(page, "clip ");
        for (int c = 1; c <= columns; ++c) {
            const int x = left + (c - 1) * (columnWidth + gap);
            const std::string want = "clip " + std::to_string(x) + ",";
            const std::string edge = "," + std::to_string(x + columnWidth) + ",";
            EXPECT_TRUE(std::any_of(clips.begin(), clips.end(),
                                    [&](const std::string& l) {
                                        // The left edge must stand directly after the command,
                                        // while the right edge may appear anywhere later in the
                                        // line, so the vertical extent of the clip does not matter
                                        // here.
                                        return l.rfind(want, 0) == 0 && l.find(edge) != std::string::npos;
                                    }))
                << columns << " columns, column " << c;
        }
        EXPECT_EQ(form.ColumnWidth, columnWidth);
    }
}

TEST_F(MasterListTest, RowsFillAColumnToTheBottomLimitThenTheNext) {
    addPersons(200);
    printing_test::A4Printer printer;
    printing::TFrmQrTnt2 form(*dbm_, &printer);
    wire(form, printer);
    int last = 0;
    form.SetRange(0, last, 5, 2);
    form.PrintList();
    const std::string page = sink_->pages().front();
    // Rows of 19 design pixels (50.27 tenths) from 100 + 2 x 50.27 down to 2970 - 100.
    const int rowsTop = print::tenthMmToPixels(100 + 2 * 19 * 254 / 96.0, kDpi);
    const int bottom = print::tenthMmToPixels(2970, kDpi) - print::tenthMmToPixels(100, kDpi);
    const int row = form.RowHeight;
    // The 1 taken off keeps out a row that would end exactly on the limit. About 6305 pixels
    // remain for rows of about 119, which makes 52; the division drops the rest.
    const int perColumn = (bottom - rowsTop - 1) / row;
    EXPECT_EQ(perColumn, 52);
    EXPECT_EQ(form.BottomLimit, bottom);
    // The first column ends with the last row that fits, the second starts with the next code.
    EXPECT_NE(page.find("\"担当" + std::to_string(perColumn) + "\""), std::string::npos);
    EXPECT_NE(page.find("\"担当" + std::to_string(2 * perColumn) + "\""), std::string::npos);
    // Two columns of 52 hold persons 1 to 104, so 105 must be missing here and turn up on the
    // second sheet. The closing quotation mark in the search keeps "担当10" from matching "担当104".
    EXPECT_EQ(page.find("\"担当" + std::to_string(2 * perColumn + 1) + "\""), std::string::npos);
    EXPECT_NE(sink_->pages().at(1).find("\"担当" + std::to_string(2 * perColumn + 1) + "\""),
              std::string::npos);
    EXPECT_EQ(sink_->sheetCount(), 2);
    EXPECT_EQ(progress_.shown, std::vector<int>{2});
}

TEST_F(MasterListTest, PagesThreeToFiveOfALongList) {
    addPersons(600);
    printing_test::A4Printer printer;
    printing::TFrmQrTnt2 form(*dbm_, &printer);
    wire(form, printer);
    int last = 0;
    form.SetRange(0, last, 5, 1);
    form.QR0.PrinterSettings.FirstPage = 3;
    form.QR0.PrinterSettings.LastPage = 5;
    form.PrintList();
    EXPECT_EQ(form.Tag, 0);
    const auto pages = sink_->pages();
    // Pages outside the chosen ones leave no sheet in the recording, so index 0 is page 3.
    ASSERT_EQ(pages.size(), 3U);
    EXPECT_NE(pages[0].find("\"P.3\""), std::string::npos);
    // At 52 rows a page, persons 1 and 53 open pages 1 and 2, while page 3 runs from 105 to 156.
    // Their absence shows that the skipped rows were counted but not drawn on the first sheet.
    for (const char* absent : {"\"P.1\"", "\"P.2\"", "\"担当1\"", "\"担当53\""}) {
        EXPECT_EQ(pages[0].find(absent), std::string::npos) << absent;
    }
    EXPECT_NE(pages[0].find("\"担当107\""), std::string::npos);
    EXPECT_NE(pages[2].find("\"P.5\""), std::string::npos);
    // A complete run closes the job with this call; a cancelled one ends with "abort".
    EXPECT_EQ(sink_->calls().back(), "finish");
    EXPECT_FALSE(form.TblPrt1.active());

    // From page 3 to the end: no blank sheets for pages 1 and 2 either.
    printing::TFrmQrTnt2 rest(*dbm_, &printer);
    wire(rest, printer);
    last = 0;
    // LastPage is left as the form sets it, which means printing to the end of the list.
    rest.SetRange(0, last, 5, 1);
    rest.QR0.PrinterSettings.FirstPage = 3;
    rest.PrintList();
    ASSERT_EQ(sink_->sheetCount(), 10);  // 600 rows of 52 a page: pages 3 to 12
    EXPECT_NE(sink_->pages().front().find("\"P.3\""), std::string::npos);
    EXPECT_NE(sink_->pages().back().find("\"担当600\""), std::string::npos);
}

TEST_F(MasterListTest, ASetGoesOnInTheNextColumnWithoutItsHeadRow) {
    const auto items = db::Database::open(db::Location::folderAt(root_ / "items"));
    db::Transaction tx(*items);
    add(core::tablefile::M8HINMEI, {{"fCD", 500}, {"fMei", "大セット"}, {"fSetFlg", "1"}});
    add(core::tablefile::M8HINMEI, {{"fCD", 501}, {"fMei", "部品"}});
    // 70 parts are more than one column of an A4 page can take, so the set has to break and go on
    // in the second column.
    for (int i = 1; i <= 70; ++i) {
        add(core::tablefile::M6HINSET, {{"fCD", 500}, {"fGyo", i}, {"fHinCD", 501}, {"fbai", i}});
    }
    // Set 600 has a part row but no item row, neither for itself nor for part 777.
    add(core::tablefile::M6HINSET, {{"fCD", 600}, {"fGyo", 1}, {"fHinCD", 777}, {"fbai", 1}});
    tx.commit();
    printing_test::A4Printer printer;
    printing::TFrmQrSet form(*dbm_, &printer);
    wire(form, printer);
    int last = 0;
    form.SetRange(0, last, 2);
    // The note gives 1 although the page shows two head rows, because set 600 has no item that the
    // count could find.
    EXPECT_EQ(form.RangeNote(), "[範囲指定：全件  件数：1] ");
    form.PrintList();
    ASSERT_EQ(sink_->sheetCount(), 1);
    const std::string page = sink_->pages().front();
    // One head row per set: set 500 with its item's name, set 600 (no item) with a blank name.
    EXPECT_EQ(count(page, "\"500\""), 1) << page;
    EXPECT_EQ(count(page, "\"大セット\""), 1);
    EXPECT_EQ(count(page, "\"600\""), 1);
    EXPECT_EQ(count(page, "\"部品\""), 70);
    // The last part's row number; its multiplier's box lies past the end of a column half the
    // page wide, and is left out rather than drawn under the clip.
    EXPECT_EQ(count(page, "\"70\""), 1);
    // After the run neither the form's table nor the set table of the data module may keep a
    // filter or range, or the next reader would see part of the rows.
    EXPECT_EQ(form.TblHin9.filtered(), false);
    EXPECT_FALSE(dbm_->TblSet.hasRange());
}

TEST_F(MasterListTest, CodedValuesOutsideTheirCodesPrintEmpty) {
    addMasters();
    printing_test::A4Printer printer;
    {
        printing::TFrmQrKis form(*dbm_, &printer);
        wire(form, printer);
        int last = 0;
        form.SetRange(0, last, 1);
        form.PrintList();
        const std::string page = sink_->pages().front();
        // Both texts come from the first row, which stores range kind 2 and recalculation 3; each
        // code is printed with its meaning behind it.
        EXPECT_NE(page.find("\"2.材料\""), std::string::npos);
        EXPECT_NE(page.find("\"3.自動計算\""), std::string::npos);
        // The last row (range kind 4, recalculation 9) left its labels empty.
        EXPECT_EQ(form.Find<printables::TZEQRLabel>("LRow4")->Caption(), "");
        EXPECT_EQ(form.Find<printables::TZEQRLabel>("LRow15")->Caption(), "");
    }
    for (const bool b4 : {false, true}) {
        SheetPrinter paper(b4 ? 2570 : 2100, b4 ? 3640 : 2970);
        auto form = make(b4 ? MasterListForm::TFrQrTisB4 : MasterListForm::TFrmQrTis, &paper);
        wire(*form, paper);
        // With a range of just customer 2, that row is the last one printed, and the caption left
        // in the label can be read after the run.
        int first = 2;
        int last = 2;
        form->SetRange(first, last, 1);
        form->PrintList();
        // Customer 2 has no rounding code.
        EXPECT_EQ(form->Find<printables::TZEQRLabel>(b4 ? "LRow10" : "LRow5")->Caption(), "") << b4;
    }
}

TEST_F(MasterListTest, TheB4CustomerListNamesOnlyExistingGroups) {
    addMasters();
    SheetPrinter printer(2570, 3640);
    printing::TFrQrTisB4 form(*dbm_, &printer);
    // Checked before the range is set or anything is printed: making the form is enough to turn
    // the paper.
    EXPECT_TRUE(printer.landscape);
    wire(form, printer);
    int last = 0;
    form.SetRange(0, last, 1);
    form.PrintList();
    const std::string page = sink_->pages().front();
    EXPECT_EQ(count(page, "\"Aグループ\""), 1);
    // Customers 2 (group 0) and 20 (group 7, none such) keep a blank group cell.
    EXPECT_EQ(form.Find<printables::TZEQRLabel>("LRow12")->Caption(), " ");
    EXPECT_EQ(count(page, "\"四捨五入\""), 1);
    EXPECT_EQ(count(page, "\"切り上げ\""), 1);
}

TEST_F(MasterListTest, DateAndPageFollowTheRightEdgeOnA4NotOnB4) {
    addMasters();
    // Prints one list on the given sheet and returns the left edge of the date in pixels.
    auto datePlace = [this](MasterListForm kind, double width, double height) {
        SheetPrinter printer(width, height);
        auto form = make(kind, &printer);
        wire(*form, printer);
        setRange(*form, 0, 0, 1);
        form->PrintList();
        const auto texts = matching(sink_->pages().front(), "textRect");
        for (const std::string& l : texts) {
            if (l.find("\"2026/12/15\"") != std::string::npos) {
                // "textRect " is nine characters long; behind it comes the left coordinate, and
                // stoi stops at the comma that follows.
                return std::stoi(l.substr(9));
            }
        }
        ADD_FAILURE() << "no date";
        // The failure has already been reported; the 0 only gives the lambda a value to return.
        return 0;
    };
    // A4 is the design width; B4 upright (2570) is 470 tenths wider: the date moves by 470 tenths.
    const int a4 = datePlace(MasterListForm::TFrmQrTis, 2100, 2970);
    const int wide = datePlace(MasterListForm::TFrmQrTis, 2570, 3640);
    EXPECT_EQ(wide - a4, print::tenthMmToPixels(470, kDpi));
    // Both sheets lie on their side here, 3640 and 4200 wide, and yet the date must stay in the
    // same place.
    const int b4 = datePlace(MasterListForm::TFrQrTisB4, 2570, 3640);
    const int a3 = datePlace(MasterListForm::TFrQrTisB4, 2970, 4200);
    EXPECT_EQ(b4, a3);
}

// The printer keeps the orientation of the last run: every list sets the one its form is drawn
// for, and the B4 form refuses a sheet smaller than B4 rather than lose its right-hand columns.
TEST_F(MasterListTest, EachListTurnsThePaperAsItsFormNeeds) {
    addMasters();
    SheetPrinter b4(2570, 3640);
    // Returns the first recorded call, which states the size and orientation the job began with.
    // The printer is passed by reference, so each run starts with the orientation the previous one
    // left; the order of the checks below is part of the test.
    const auto run = [&](MasterListForm kind, SheetPrinter& printer) {
        auto form = make(kind, &printer);
        wire(*form, printer);
        setRange(*form, 0, 0, 1);
        form->PrintList();
        return sink_->calls().empty() ? std::string() : sink_->calls().front();
    };
    EXPECT_EQ(run(MasterListForm::TFrQrTisB4, b4), "begin 3640x2570 landscape \"\" copies 1");
    EXPECT_EQ(run(MasterListForm::TFrmQrTis, b4), "begin 2570x3640 portrait \"\" copies 1");
    EXPECT_FALSE(b4.landscape);
    b4.landscape = true;  // as the printer set-up may leave it
    EXPECT_EQ(run(MasterListForm::TFrmQrHme, b4), "begin 2570x3640 portrait \"\" copies 1");
    EXPECT_EQ(run(MasterListForm::TFrQrHsyB4, b4), "begin 3640x2570 landscape \"\" copies 1");

    SheetPrinter a4(2100, 2970);
    for (const MasterListForm kind : {MasterListForm::TFrQrTisB4, MasterListForm::TFrQrHsyB4}) {
        auto form = make(kind, &a4);
        wire(*form, a4);
        setRange(*form, 0, 0, 1);
        try {
            form->PrintList();
            ADD_FAILURE() << form->Layout.formName << " printed on A4";
        } catch (const printing::MasterListError& e) {
            EXPECT_EQ(std::string(e.what()), printing::kPaperSmallerThanB4Message);
        }
        // The refusal has to come before the job is opened, or an empty job would reach the
        // printer.
        EXPECT_TRUE(sink_->calls().empty());
    }
}

TEST_F(MasterListTest, AnEmptyRangeSaysSoAndBeginsNoJobAndNoPreview) {
    addMasters();
    // As a window keeps it: the list reads on a table object of its own.
    dbm_->TblTis.open();
    printing_test::A4Printer printer;
    for (const bool preview : {false, true}) {
        printing::TFrmQrTis form(*dbm_, &printer);
        wire(form, printer);
        int shown = 0;
        // Counts a preview that should not appear; the comma expression then returns 0, so no
        // print command is reported.
        form.ShowPreview = [&shown](const print::PreviewStore&) { return ++shown, 0; };
        form.PreviewMode = preview;
        form.PreviewRoot = (root_ / "preview").string();
        int last = 50;
        // The highest customer code is 20, so 30 to 50 holds nobody.
        form.SetRange(30, last, 1);
        try {
            // Having nothing to print is reported by an exception and not by Tag, which stays 0.
            form.PrintList();
            ADD_FAILURE() << "an empty range ran";
        } catch (const printing::NothingToPrint& e) {
            EXPECT_EQ(std::string(e.what()), "\r\n印刷するデータがありません");
        }
        EXPECT_EQ(form.Tag, 0);
        EXPECT_TRUE(sink_->calls().empty());
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(dbm_->TblTis.active());
        EXPECT_FALSE(dbm_->TblTis.hasRange());
    }
}

TEST_F(MasterListTest, APreviewIsShownAndItsPrintCommandIsTagFour) {
    addPersons(80);
    printing_test::A4Printer printer;
    printing::TFrmQrTnt2 form(*dbm_, &printer);
    wire(form, printer);
    form.PreviewMode = true;
    form.PreviewRoot = (root_ / "preview").string();
    int pages = 0;
    form.ShowPreview = [&pages](const print::PreviewStore& store) {
        pages = store.pageCount();
        // The value the preview window returns ends up in Tag. Printing is then up to the caller:
        // this run itself must not touch the printer's sink.
        return printing::kPrintFromPreview;
    };
    int last = 0;
    form.SetRange(0, last, 5, 1);
    form.PrintList();
    // 80 rows at 52 a page fill one page and part of a second.
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(form.Tag, printing::kPrintFromPreview);
    EXPECT_EQ(progress_.dismissed, 1);
    EXPECT_TRUE(sink_->calls().empty());
}

TEST_F(MasterListTest, CancelAtARowEndsTheRunAndCancelsTheRange) {
    addMasters();
    dbm_->TblTis.open();
    printing_test::A4Printer printer;
    printing::TFrmQrTis form(*dbm_, &printer);
    wire(form, printer);
    // The third check comes before the second customer is drawn, so just customer 1 is on the page
    // and the count stops at 1 of 3.
    progress_.cancelAtCheck = 3;  // the page, the first row, the second row
    int last = 0;
    form.SetRange(0, last, 1);
    form.PrintList();
    EXPECT_EQ(form.Tag, printing::kRunCancelled);
    // What was drawn before the cancellation stays in the recording, but the job ends with an
    // abort and not with "finish".
    EXPECT_EQ(sink_->calls().back(), "abort");
    EXPECT_TRUE(dbm_->TblTis.active());
    EXPECT_FALSE(dbm_->TblTis.hasRange());
    EXPECT_NE(sink_->pages().front().find("\"山田建設\""), std::string::npos);
    EXPECT_EQ(sink_->pages().front().find("\"川口工務店\""), std::string::npos);
    // The progress counts the range's rows as they print.
    EXPECT_EQ(progress_.counts, (std::vector<std::string>{"1/3 行"}));
}

TEST_F(MasterListTest, PaperTooSmallAndColumnCountsOutsideOneToNineAreRefused) {
    addMasters();
    printing_test::A4Printer a4;
    for (const int columns : {0, 10, -1}) {
        printing::TFrmQrTis form(*dbm_, &a4);
        int last = 0;
        // The number of columns is refused as soon as the range is set, before there is a run, and
        // no range may stay behind on the shared table.
        EXPECT_THROW(form.SetRange(0, last, columns), printing::MasterListError) << columns;
        EXPECT_FALSE(dbm_->TblTis.hasRange());
    }
    // The own-company list needs 100 tenths and 19 + 52 + 52 design pixels above the bottom margin:
    // 425 tenths, on a card 420 high.
    SheetPrinter card(400, 420);
    printing::TFrmQrSya form(*dbm_, &card);
    wire(form, card);
    int last = 0;
    form.SetRange(0, last, 1);
    try {
        form.PrintList();
        ADD_FAILURE() << "printed on a card";
    } catch (const printing::MasterListError& e) {
        EXPECT_EQ(std::string(e.what()), "\r\n用紙が小さすぎて印刷できません");
    }
    EXPECT_TRUE(sink_->calls().empty());
    // The range set before the failed run must be gone again, although PrintList left by an
    // exception.
    EXPECT_FALSE(dbm_->TblSya.hasRange());
}

TEST_F(MasterListTest, TablesAreLeftAsTheFormsPromise) {
    addMasters();
    SheetPrinter printer(2100, 2970);
    for (int list : {5, 6, 7, 8, 16, 19}) {
        printing::TFrmQrTnt2 form(*dbm_, &printer);
        wire(form, printer);
        int last = 0;
        // Three columns are used for each of the six lists, and the few rows added above still fit
        // on one sheet.
        form.SetRange(0, last, static_cast<std::int16_t>(list), 3);
        form.PrintList();
        EXPECT_EQ(sink_->sheetCount(), 1) << list;
        EXPECT_FALSE(form.TblPrt1.active()) << list;
    }
    // The formulas an estimate window may hold open stay open after the category list; the lists
    // read the masters on table objects of their own.
    dbm_->TblFuk.open();
    {
        printing::TFrmQrHsy form(*dbm_, &printer);
        wire(form, printer);
        int last = 0;
        form.SetRange(0, last, 1);
        form.PrintList();
        // Category 1 refers to formula 1, so its name on the page proves that the formulas were
        // read, even though the shared formula table was already open.
        EXPECT_NE(sink_->pages().front().find("\"材工共\""), std::string::npos);
    }
    EXPECT_TRUE(dbm_->TblFuk.active());
    {
        printing::TFrQrTisB4 form(*dbm_, &printer);
        wire(form, printer);
        int last = 0;
        // This form is set up but never printed. Neither setting the range nor destroying the form
        // may leave the shared customer and group tables open.
        form.SetRange(0, last, 1);
        EXPECT_FALSE(dbm_->TblTis.active());
        EXPECT_FALSE(dbm_->TblGrp.active());
    }
    EXPECT_FALSE(dbm_->TblTis.active());
    EXPECT_FALSE(dbm_->TblGrp.active());
    // A B4 form turns the printer as it is made.
    EXPECT_TRUE(printer.landscape);
    printing::TFrmQrTnt2 form(*dbm_, &printer);
    int last = 0;
    // A number that is not one of the six lists is an error in the calling code, so it raises
    // std::invalid_argument and not the MasterListError used for paper and column problems.
    EXPECT_THROW(form.SetRange(0, last, 9, 1), std::invalid_argument);
}

}  // namespace
