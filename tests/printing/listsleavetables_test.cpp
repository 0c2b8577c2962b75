// Every list the program prints from its masters and estimates, run over a data module whose
// tables a window has open, on another index, ranged and moved, and again over one whose tables are
// all closed: the lists read on cursors of their own, and each data-module table is afterwards as
// it was before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "docfiles/zeio6.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/print/recordingsink.h"
#include "printing/masterlistrun.h"
#include "printing/tfrmqr4.h"
#include "printing/tfrmqr7.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<const char*, db::Value>>;

// B4 upright, turned as a run asks: every list, the two B4 ones too, prints on it.
class B4Printer final : public print::PrinterPage {
public:
    // Both orientations answer from one flag, and the page measures below come from sheet(), so a
    // turn swaps width and height together.
    bool isLandscape() const override { return landscape_; }
    double pageWidth() const override { return sheet().widthTenthMm; }
    double pageHeight() const override { return sheet().heightTenthMm; }
    void setLandscape() override { landscape_ = true; }
    void setPortrait() override { landscape_ = false; }
    // Tenths of a millimetre: 2570 by 3640 upright, 3640 by 2570 turned.
    print::SheetSize sheet() const override {
        return landscape_ ? print::SheetSize{3640, 2570} : print::SheetSize{2570, 3640};
    }

private:
    // The turn outlasts a list. The fixture hands the same printer object to each run, so a list
    // starts with the orientation left by the one before it.
    bool landscape_ = false;
};

// The data module's table objects by name.
struct NamedTable {
    // Goes in front of the state text, so that a failed comparison shows which table differs.
    const char* name;
    // A pointer to a member, not to a table: the array can be constexpr and is applied to the data
    // module a fixture has built, as (*dbm_).*n.table.
    db::Table core::TFrmDbm::*table;
};
// Moving, closing and recording all walk this one array. A table object that is not entered here
// is neither moved nor compared, so one added to the data module needs its entry too.
constexpr NamedTable kDataModuleTables[] = {
    {"TblMei", &core::TFrmDbm::TblMei},   {"TblMei4", &core::TFrmDbm::TblMei4},
    {"TblKen", &core::TFrmDbm::TblKen},   {"TblKbn", &core::TFrmDbm::TblKbn},
    {"TblMem", &core::TFrmDbm::TblMem},   {"TblGrd", &core::TFrmDbm::TblGrd},
    {"TblWMei", &core::TFrmDbm::TblWMei}, {"TblWKbn", &core::TFrmDbm::TblWKbn},
    {"TblWKen", &core::TFrmDbm::TblWKen}, {"TblDrv", &core::TFrmDbm::TblDrv},
    {"TblHik", &core::TFrmDbm::TblHik},   {"TblTis", &core::TFrmDbm::TblTis},
    {"TblGrp", &core::TFrmDbm::TblGrp},   {"TblTnt", &core::TFrmDbm::TblTnt},
    {"TblBco", &core::TFrmDbm::TblBco},   {"TblMbc", &core::TFrmDbm::TblMbc},
    {"TblTan", &core::TFrmDbm::TblTan},   {"TblKom", &core::TFrmDbm::TblKom},
    {"TblFuk", &core::TFrmDbm::TblFuk},   {"TblHsy", &core::TFrmDbm::TblHsy},
    {"TblKis", &core::TFrmDbm::TblKis},   {"TblJMe", &core::TFrmDbm::TblJMe},
    {"TblPrh", &core::TFrmDbm::TblPrh},   {"TblHat", &core::TFrmDbm::TblHat},
    {"TblSya", &core::TFrmDbm::TblSya},   {"TblHme", &core::TFrmDbm::TblHme},
    {"TblHin", &core::TFrmDbm::TblHin},   {"TblHin2", &core::TFrmDbm::TblHin2},
    {"TblSet", &core::TFrmDbm::TblSet},
};

// Null is asked first, before a value is read as some type. Text is quoted, so that the text "12"
// and the integer 12, or the text "null" and a null, do not compare equal.
std::string valueText(const db::Value& v) {
    if (v.isNull()) {
        return "null";
    }
    if (v.isInteger()) {
        return std::to_string(v.integer());
    }
    if (v.isReal()) {
        return std::to_string(v.real());
    }
    return "\"" + v.text() + "\"";
}

// A comma follows each value: one bound of 3 gives "(3,)", and a table without a range gives "()".
std::string valuesText(const std::vector<db::Value>& values) {
    std::string s = "(";
    for (const db::Value& v : values) {
        s += valueText(v) + ",";
    }
    return s + ")";
}

// What a window sees of a table object: open or not, its index, its range and its row.
std::string stateOf(db::Table& t) {
    // A closed table is described by that word alone; index, range and row are asked of open
    // tables.
    if (!t.active()) {
        return "closed";
    }
    std::ostringstream s;
    // The row is told by the row id in its bookmark, which separates two rows with equal field
    // values. The state is written as its number, which is enough because it is compared for
    // equality and not read.
    s << "open index=\"" << t.indexName() << "\" range=" << valuesText(t.rangeLow()) << "-"
      << valuesText(t.rangeHigh()) << " row=" << t.bookmark().rowid << (t.eof() ? " eof" : "")
      << " state=" << static_cast<int>(t.state());
    return s.str();
}

// Each test gets a new folder with tables of its own, a data module whose three sessions point
// into it, and rows in the tables. The constructor does all of this, so a test body starts with
// filled tables. moveEveryTable or closeEveryTable then sets the condition, states() records it
// and runEveryList prints.
class ListsLeaveTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_printing"); }

    ListsLeaveTables() {
        root_ = testsupport::FreshTestFolder("lists-");
        for (const char* d : {"work", "master", "items", "files"}) {
            fs::create_directories(root_ / d);
        }
        // The tables are created through databases opened straight on the folders, before the data
        // module exists. The work folder takes two sets of definitions, the work tables and the
        // administration tables; master and items take one each.
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::workTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // Each session knows one alias, and the helpers below pair them the same way. The aliases
        // have to stand before addRows, which opens tables through them.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        addRows();
        itemLayout_ = layout("itemmaster-list.txt");
        estimateLayout_ = layout("estimate-list.txt");
    }

    ~ListsLeaveTables() override {
        // The data module goes first, so that it no longer holds tables when their folder is
        // deleted. The error code form of remove_all reports a failure in ec instead of throwing,
        // and an exception leaving a destructor would end the program.
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Writes one row through a table object that lives for this call only, so filling the tables
    // does not touch the data module's own objects. Fields that are not named keep what append
    // gives them.
    void add(db::Session& session, const char* alias, std::string_view table, const Values& values) {
        db::Table t(session, alias, std::string(table));
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void work(std::string_view table, const Values& values) {
        add(dbm_->Session0, "ZOLTINI6", table, values);
    }
    void master(std::string_view table, const Values& values) {
        add(dbm_->Session1, "ZOLTTBL6", table, values);
    }
    void items(std::string_view table, const Values& values) {
        add(dbm_->Session2, "ZOLTHIN6", table, values);
    }

    // At least two rows in every table a list reads, so that a moved cursor shows.
    void addRows() {
        namespace tf = core::tablefile;
        // The settings table gets a single row; moveEveryTable has a branch for a table without a
        // key.
        work(tf::M8drv, {{"fHikCD", 2}, {"fBunMei1", "仮設"}});
        work(tf::M6hink, {{"fCD", 1}, {"fMei", "標準"}, {"fPath", "items/"}});
        work(tf::M6hink, {{"fCD", 2}, {"fMei", "別館"}, {"fPath", "items/"}});
        for (const int n : {1, 2}) {
            // Gives E1 with fTeiCD 1 and E2 with fTeiCD 2. E2 is the estimate written to a file at
            // the end, and its fTeiCD and fSyaCD, both 2, agree with the selection in
            // runEveryList.
            const std::string misNo = "E" + std::to_string(n);
            work(tf::M8KENMEI, {{"fMisNo", misNo},
                                {"fTeiCD", n},
                                {"fKMei", "倉庫新築工事"},
                                {"fTei1", "山田建設"},
                                {"fZSyori", "1"},
                                {"fZRitsu", 10},
                                {"fZHasu", "1"},
                                {"fKin", "12345"},
                                {"fGenka", "10000"},
                                {"fSyaCD", 2}});
            work(tf::M6memo, {{"fMisNo", misNo}, {"fMemo", "メモ"}});
            // Both rows belong to E1 and differ in fPHyo, 1 and 2.
            work(tf::M7Grid, {{"fMisNo", "E1"}, {"fPHyo", n}, {"fNo", 1}});
            // An estimate the estimate window holds aside.
            work(tf::M8WKEN, {{"fMisNo", misNo}, {"fTeiCD", n}});
            work(tf::M8WKBN, {{"fMisNo", misNo}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
            work(tf::M8WMEI, {{"fMisNo", misNo}, {"fKouNo", 0}, {"fGyoNo", 1}});
        }
        // Two rows, fKouNo 0 and 1; the M8MEISAI rows written next refer to fKouNo 1.
        for (int kouNo : {0, 1}) {
            work(tf::M8KBN, {{"fMisNo", "E1"}, {"fKouNo", kouNo}, {"fFLG", 1}, {"fOKouNo", 0}});
        }
        for (int gyoNo : {1, 2}) {
            work(tf::M8MEISAI, {{"fMisNo", "E1"}, {"fKouNo", 1}, {"fGyoNo", gyoNo}, {"fMei", "部材"}});
        }
        // Three rows per master: a range from the last row but one to the last then leaves a row
        // outside. On a key that follows the code, codes 2 and 3 lie in the range and 1 does not,
        // so a list reading through the ranged table would miss a row.
        for (int code : {1, 2, 3}) {
            const std::string n = std::to_string(code);
            master(tf::M6TNT, {{"fTanCD", code}, {"fTMei", "担当" + n}});
            master(tf::M6BCO, {{"fBikCD", code}, {"fBikou", "備考" + n}});
            master(tf::M8MBC, {{"fBikCD", code}, {"fBikou", "備考" + n}});
            master(tf::M6KOM, {{"fCD", code}, {"fMei", "工事" + n}});
            master(tf::M6TANI, {{"fCode", code}, {"fMei", "単位" + n}});
            master(tf::M6HAT, {{"fCD", code}, {"fMei", "発注先" + n}});
            master(tf::M8GRP, {{"fCD", code}, {"fMei", "グループ" + n}});
            master(tf::M8TIS, {{"fTeiCD", code}, {"fTei1", "提出先" + n}, {"fHasu", 1}, {"fCD2", code}});
            master(tf::M6FUK, {{"fCD", code}, {"fMei", "複合" + n}, {"fSiki1", "A+B"}});
            master(tf::M6KIS, {{"fCD1", code}, {"fCD2", code}, {"fMei", "計算" + n}, {"fSyuTai", 2}});
            master(tf::M6JYOMEI, {{"fCD", code}, {"fMei", "条件" + n}});
            master(tf::M7HINCD, {{"fCD", code}, {"fMei", "品種" + n}, {"fFTanCD", code}});
            master(tf::M8PRH, {{"fCD", code}, {"fMei", "ヘッダー" + n}});
            master(tf::M8SYA, {{"fCD", code}, {"fMei1", "自社" + n}});
            items(tf::M7HIMST, {{"fCD", code}, {"fMei", "分類" + n}, {"fHinsyu", code}});
            // Three items per class: class 2 gets 2001, 2002 and 2003. The first carries the set
            // flag, and the two M6HINSET rows after this loop name the other two as its parts.
            for (int item : {1, 2, 3}) {
                items(tf::M8HINMEI, {{"fCD", code * 1000 + item},
                                     {"fMei", "品名" + n},
                                     {"fHinban", "H-" + n},
                                     {"fSetFlg", item == 1 ? "1" : ""}});
            }
            items(tf::M6HINSET,
                  {{"fCD", code * 1000 + 1}, {"fGyo", 1}, {"fHinCD", code * 1000 + 2}, {"fbai", 1}});
            items(tf::M6HINSET,
                  {{"fCD", code * 1000 + 1}, {"fGyo", 2}, {"fHinCD", code * 1000 + 3}, {"fbai", 2}});
        }
        // Estimate E2 as a file of the estimate list.
        docfiles::WriteMi6File((root_ / "files" / "souko.mi6").string(),
                               docfiles::WorkTables{dbm_->Session0, "ZOLTINI6"}, "E2", {});
    }

    // Opens every table object on its last secondary index (the primary one when it has none),
    // ranges it from the key of its last row but one to the last and stands on the last row.
    void moveEveryTable() {
        for (const NamedTable& n : kDataModuleTables) {
            db::Table& t = (*dbm_).*n.table;
            t.open();
            const db::TableDef& def = t.definition();
            std::vector<std::string> key;
            // The last index of the definition is taken, to be away from the primary order where
            // the table allows it. Without indexes the first field serves as key, provided the
            // table has key fields.
            if (!def.indexes.empty()) {
                t.setIndexName(def.indexes.back().name);
                key = def.indexes.back().fields;
            } else if (def.keyFieldCount > 0) {
                key.push_back(def.fields.front().name);
            }
            if (key.empty()) {
                // The settings record: one row and no key to range on.
                continue;
            }
            // With key values 1, 2 and 3 the cursor goes to 3 and back to 2, which becomes the low
            // bound; the second last() fetches 3 as the high bound. Just the leading field of the
            // index is bounded, so both bounds are equal where the last two rows share it.
            t.last();
            t.prior();
            const db::Value low = t.field(key.front()).value();
            t.last();
            const db::Value high = t.field(key.front()).value();
            t.setRange({low}, {high});
            // Positioned once more after the range is set, so that the recorded row is the last
            // one inside the range.
            t.last();
            // A failed ASSERT leaves this function only: the remaining tables stay unmoved, while
            // the test body goes on.
            ASSERT_FALSE(t.bookmark().isNull()) << n.name << " has rows";
        }
    }

    // Run after the first pass, when the tables still stand open, ranged and moved.
    void closeEveryTable() {
        for (const NamedTable& n : kDataModuleTables) {
            ((*dbm_).*n.table).close();
        }
    }

    // One line per table in the order of the array, so two snapshots can be compared element by
    // element.
    std::vector<std::string> states() {
        std::vector<std::string> out;
        for (const NamedTable& n : kDataModuleTables) {
            out.push_back(std::string(n.name) + ": " + stateOf((*dbm_).*n.table));
        }
        return out;
    }

    // Turns a layout description from the source tree into a record file in the test folder:
    // "estimate-list.txt" becomes "estimate-list.txt.rp5" under root_. Its path is returned for
    // the list requests.
    std::string layout(const char* shipped) {
        std::ifstream in(fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                         shipped);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string path = (root_ / (std::string(shipped) + ".rp5")).string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), path);
        return path;
    }

    // Prints every list once; the number of sheets of each.
    std::vector<std::string> runEveryList() {
        std::vector<std::string> printed;
        // Reads the count from the current sink_, so it has to be called after a list has printed
        // and before sink_ is replaced for the next.
        const auto sheets = [&](const std::string& list) {
            printed.push_back(list + ": " + std::to_string(sink_->sheetCount()));
        };
        for (const printing::MasterListEntry& entry : printing::MasterLists()) {
            // An entry runs once in its plain form and, if it has a B4 form, once more in that;
            // the label then carries " B4".
            for (const bool b4 : {false, true}) {
                if (b4 && !entry.b4Form) {
                    continue;
                }
                // A new sink per list starts the sheet count again. 3036 by 4299 is about what 257
                // by 364 mm measure at 300 dots per inch.
                sink_ = std::make_unique<print::RecordingSink>(300, print::Extent{3036, 4299});
                auto form = printing::MakeMasterListForm(entry.no, b4, *dbm_, &printer_);
                // The form receives a wrapper of its own around the fixture's sink. The recording
                // therefore survives the form and can be counted after it is gone.
                form->MakePrinterSink = [this] {
                    return std::make_unique<printing_test::SharedSink>(*sink_);
                };
                form->Progress = &progress_;
                int last = 0;
                printing::SetMasterListRange(*form, entry.no, 0, last, 1);
                form->PrintList();
                // The form is destroyed before the sheets are counted and before sink_ is
                // replaced, so no form outlives the sink it prints to.
                form.reset();
                sheets(std::to_string(entry.no) + (b4 ? " B4" : ""));
            }
        }
        // The two runs below take a callback instead of a finished form, and this gives their form
        // the same printer, progress and sink. The factory looks at sink_ when it is called, so
        // replacing sink_ before each run is enough.
        const auto wire = [this](printing::TFrmQr0& form) {
            form.Printer = &printer_;
            form.Progress = &progress_;
            form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(*sink_); };
        };

        sink_ = std::make_unique<print::RecordingSink>(300, print::Extent{3036, 4299});
        printing::ItemListRequest items;
        items.LayoutFile = itemLayout_;
        printing::RunItemMasterList(items, printing::ItemListTablesOf(*dbm_), wire);
        sheets("item master");

        // The file list as the estimate run sees it: a single row, naming the file that addRows
        // wrote for E2 and the folder it lies in.
        class OneFile final : public printing::EstimateListView {
        public:
            explicit OneFile(std::string folder) : folder_(std::move(folder)) {}
            std::vector<printing::EstimateListRow> ListRows() const override {
                return {{"souko.mi6", folder_}};
            }
            std::string FolderBoxText() const override { return folder_; }
            std::string ListFolder() const override { return folder_; }
            printing::EstimateListSelection ListSelection() const override {
                return {.FilterTeiCD = 2, .FilterTanCD = 2, .FilterSyaCD = 2, .Extensions = {}};
            }

        private:
            std::string folder_;
        } list((root_ / "files").string() + "/");
        sink_ = std::make_unique<print::RecordingSink>(300, print::Extent{3036, 4299});
        printing::EstimateListRequest estimates;
        estimates.LayoutFile = estimateLayout_;
        printing::RunEstimateList(estimates, list, printing::EstimateListTablesOf(*dbm_), wire);
        sheets("estimates");
        return printed;
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    // Forms receive the addresses of the printer and the progress object, so both belong to the
    // fixture and outlive the forms.
    B4Printer printer_;
    printing_test::FakeProgress progress_;
    std::unique_ptr<print::RecordingSink> sink_;
    std::string itemLayout_;
    std::string estimateLayout_;
};

TEST_F(ListsLeaveTables, EveryListLeavesEveryDataModuleTableAsItFoundIt) {
    // Every list prints its rows (the item-master list a sheet per item class): the lists do run.
    std::vector<std::string> oneSheetEach;
    // Expected labels are built from the same MasterLists() and in the same order as runEveryList
    // prints them. A list added there is expected with one sheet without a change here.
    for (const printing::MasterListEntry& entry : printing::MasterLists()) {
        oneSheetEach.push_back(std::to_string(entry.no) + ": 1");
        if (entry.b4Form) {
            oneSheetEach.push_back(std::to_string(entry.no) + " B4: 1");
        }
    }
    oneSheetEach.insert(oneSheetEach.end(), {"item master: 3", "estimates: 1"});

    // The snapshot is taken after the move and before the run, so the comparison covers what the
    // lists did and nothing else.
    moveEveryTable();
    const std::vector<std::string> moved = states();
    EXPECT_EQ(runEveryList(), oneSheetEach);
    EXPECT_EQ(states(), moved);

    // The second pass catches the opposite slip: a list that opens a data-module table and leaves
    // it open would turn "closed" into an "open index=..." line.
    closeEveryTable();
    const std::vector<std::string> closed = states();
    EXPECT_EQ(runEveryList(), oneSheetEach);
    EXPECT_EQ(states(), closed);
}

}  // namespace
