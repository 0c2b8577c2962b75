/*
 * Runs a real TFrmMis window through its detail-grid patterns (stored column layouts), print
 * marks, layout and header choices, line import and printing. PatternMain plays the main window:
 * it stores a pattern's columns as rows under the pattern number, reads them back into the grid
 * and counts both steps. Message boxes are answered with Ok and their text goes to asked_, so an
 * empty asked_ means that none appeared. Many dialogs are handled by a lambda put in execDialog,
 * which works the dialog's controls and returns its result. The fixture sets core::FrmDbm before
 * it creates the window and clears it once the window has been closed.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/itemtree.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/gridrows.h"
#include "estimate/coverpage.h"
#include "estimate/tfrinpmei.h"
#include "estimate/tfrmjyou.h"
#include "estimate/tfrmlay.h"
#include "estimate/tfrmmis.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "masters/tfrmprh.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "printing/tfrmpg1.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/pdftools.h"

namespace {

using estimate::TFrmMis;
using estimate_test::WorkFolderTest;
namespace fs = std::filesystem;

// A main window that lays the stored rows out as columns and imports a pattern "file" of its own
// (the columns in `patternFiles`) when asked.
class PatternMain : public estimate::MisMainWindow {
public:
    // setCentralWidget hands area to the frame, and the actions are children of the frame too, so
    // nothing here is deleted by hand.
    PatternMain() {
        frame.setCentralWidget(area);
        for (const char* name : {"SpFuEdit", "SpFuku", "SpPrt"}) {
            auto* a = new QAction(name, &frame);
            // A QAction that is not checkable ignores setChecked, so the tests on SpFuEdit's
            // checked state would fail without this.
            a->setCheckable(true);
            actions[name] = a;
        }
        frame.resize(1200, 700);
    }
    QMdiArea* mdiArea() override { return area; }
    QAction* mainAction(std::string_view name) override {
        // The map is keyed by std::string without a transparent comparison, so the view has to be
        // copied for the lookup. A name other than the three made in the constructor gives
        // nullptr.
        const auto it = actions.find(std::string(name));
        return it == actions.end() ? nullptr : it->second;
    }
    void setStatusPanel(int, const QString&) override {}
    void setDocumentMenus(const QList<QMenu*>&) override {}
    bool undoAvailable() const override { return false; }
    void setUndoAvailable(bool) override {}
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override { return {}; }

    void ImportGridPatternOfKind(int pattern) override {
        // Counted before the failure below, so an attempt that throws is counted as well.
        ++imports[pattern];
        if (failImport) {
            // Thrown before anything is stored, so a failed import leaves no new rows behind for
            // the pattern.
            throw std::runtime_error("パターンファイルを読めません。");
        }
        std::vector<docfiles::LayoutRow> rows;
        // at() throws for a pattern without an entry in patternFiles, so a test that makes the
        // window import a pattern must fill that entry first.
        for (const std::string& f : patternFiles.at(pattern)) {
            rows.push_back({f, 50, false, std::nullopt, std::nullopt, 0});
        }
        docfiles::StoreGridLayoutRows(window->workTables(), window->key(), pattern, rows);
    }
    void LoadGridLayout(int pattern) override {
        // Counts calls, not successful loads: it rises even if no rows are stored for the pattern.
        ++loads;
        const auto rows = docfiles::ReadGridLayoutRows(window->workTables(), window->key(), pattern);
        // With nothing stored the grid keeps the columns it has, instead of being given an empty
        // list.
        if (rows.empty()) {
            return;
        }
        std::vector<ui::GridColumn> columns;
        for (const docfiles::LayoutRow& r : rows) {
            ui::GridColumn c;
            c.FieldName = r.fieldName;
            // The title is taken from the window, not from the stored row; width and read-only
            // state do come from the row.
            c.Title = window->FieldDisplayLabel(r.fieldName);
            c.Width = r.width;
            c.ReadOnly = r.readOnly;
            columns.push_back(c);
        }
        window->DBGrd1->setColumns(columns);
    }
    bool PrinterSetupFromStart() override {
        ++printerSetups;
        return true;
    }
    std::string repDir() const override { return layoutFolder; }
    // Hands out the member itself, so a test can preset the range and see afterwards what the
    // print run left in it.
    printing::PrintRangeSettings* printRange() override { return &range; }

    QMainWindow frame;
    QMdiArea* area = new QMdiArea;
    std::map<std::string, QAction*> actions;
    // Null until SetUp has created the window. ImportGridPatternOfKind and LoadGridLayout (once
    // rows are found) work through it, so neither may run earlier.
    TFrmMis* window = nullptr;
    // Keyed by the number that GridPatternNo() reports, not by the menu item's: MnPat2 is 12,
    // composite edit is 4.
    std::map<int, std::vector<std::string>> patternFiles;
    std::map<int, int> imports;
    bool failImport = false;
    int loads = 0;
    int printerSetups = 0;
    std::string layoutFolder;
    printing::PrintRangeSettings range;
};

// The three-level estimate (items 0 → 1 → 2, 0 → 3) shown on the detail page.
class DisplayPatternTest : public WorkFolderTest {
protected:
    // The order matters: folders and tables first, then the data module with its aliases, then the
    // window, and last the estimate's rows, which need the key of the created window.
    void SetUp() override {
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        fs::create_directories(root_ / "items");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        // Each of the three sessions gets its own alias, for the work, master and items folder.
        // The aliases are added before the loop below opens tables through them.
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        for (db::Table* t :
             {&dbm_->TblTan, &dbm_->TblKom, &dbm_->TblHat, &dbm_->TblHsy, &dbm_->TblHme, &dbm_->TblDrv}) {
            t->open();
        }
        // The global borrows the module; dbm_ stays the owner, so TearDown has to clear the
        // pointer before dbm_ is destroyed.
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        main_.frame.activateWindow();
        // If activation fails, the assertion leaves SetUp here with w_ still null; TearDown runs
        // all the same and allows for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_.frame));

        w_ = TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        main_.window = w_;
        addThreeLevelEstimate(w_->key());
        w_->show();
        w_->ShowDocument("見積");
        // These six columns are the layout shown as pattern 1. Later tests compare against this
        // list or its size, so a change here has to be made there too.
        w_->DBGrd1->setColumns(columnsOf({"fGyoNo", "fHinCD", "fMei", "fMTan", "fMGen", "fKin"}));
        w_->PgcMis->setCurrentWidget(w_->Tbs2);
        // Default files for the two patterns used most; a test may overwrite them or add others
        // before it clicks the menu item.
        main_.patternFiles[12] = {"fGyoNo", "fMei", "fMTan", "fKin", "fBikou"};
        main_.patternFiles[4] = {"fGyoNo", "fHinCD", "fMTan", "fMGen"};
    }
    void TearDown() override {
        if (w_ != nullptr) {
            // Keeps the close below from finding unsaved changes in the window.
            w_->FModified = false;
        }
        main_.area->closeAllSubWindows();
        // closeAllSubWindows may leave deletions posted. Delivering them now destroys the window
        // while core::FrmDbm, the tables and the box answers it might still use exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        boxAnswers_.reset();
    }
    // Needs w_ for the titles, so it can be called only after the window is created. Width stays
    // at the default of GridColumn.
    std::vector<ui::GridColumn> columnsOf(std::initializer_list<const char*> fields) {
        std::vector<ui::GridColumn> columns;
        for (const char* f : fields) {
            ui::GridColumn c;
            c.FieldName = f;
            c.Title = w_->FieldDisplayLabel(f);
            columns.push_back(c);
        }
        return columns;
    }
    std::vector<std::string> shownFields() const {
        std::vector<std::string> out;
        for (const ui::GridColumn& c : w_->DBGrd1->Columns()) {
            out.push_back(c.FieldName);
        }
        return out;
    }
    // The menu item as a click leaves it: toggled, then its handler.
    void click(const char* name) {
        QAction* a = w_->action(name);
        // trigger() does nothing on a disabled action, so clicking one shows up as an unchanged
        // window and not as an error.
        a->trigger();
    }
    void show(int item) {
        w_->ShowKouItem(item);
        // A failed assertion returns from this helper but not from the calling test, which goes on
        // with the failure recorded.
        ASSERT_EQ(w_->shownItem(), item);
    }
    // Reads the item's row through a table object of its own, so the result is what was stored and
    // not what the window holds. The row is found by estimate key and item number; 1 means not
    // printed. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    int printFlag(int kouNo) {
        db::Table kbn(*session_, "ZOLTINI6", "M8KBN.DB");
        kbn.open();
        EXPECT_TRUE(kbn.findKey({db::Value(w_->key()), db::Value(kouNo)}));
        return static_cast<int>(kbn.field("fPrtFlg").asInteger());
    }
    // The picture number is kept as user data in the node's first column, so it can be compared
    // without looking at the drawn icon.
    int nodePicture(int kouNo) { return w_->nodeOfItem(kouNo)->data(0, Qt::UserRole).toInt(); }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    std::unique_ptr<core::TFrmDbm> dbm_;
    // Declared after dbm_ and the tables, so it is destroyed before them, along with whatever its
    // frame still holds.
    PatternMain main_;
    TFrmMis* w_ = nullptr;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

// Goes from pattern 1 to 12 and back, twice. The first visit to 12 has no stored rows and imports
// them; the second must find the rows saved on leaving.
TEST_F(DisplayPatternTest, AUserPatternIsImportedOnceAndKeepsTheWidthsTheUserSet) {
    click("MnPat2");
    EXPECT_EQ(main_.imports[12], 1);
    EXPECT_EQ(w_->GridPatternNo(), 12);
    EXPECT_EQ(shownFields(), main_.patternFiles[12]);
    // Changed in the grid, as by dragging a header, so the window has to pick the width up from
    // there when the pattern is left.
    w_->DBGrd1->setColumnWidth(2, 123);

    click("MnPat0");
    EXPECT_EQ(w_->GridPatternNo(), 1);
    EXPECT_EQ(shownFields(),
              (std::vector<std::string>{"fGyoNo", "fHinCD", "fMei", "fMTan", "fMGen", "fKin"}));
    w_->DBGrd1->setColumnWidth(0, 77);

    click("MnPat2");
    // Still one import: a second one would have replaced the stored rows and lost the width of
    // 123.
    EXPECT_EQ(main_.imports[12], 1);
    EXPECT_EQ(w_->DBGrd1->columnWidth(2), 123);
    click("MnPat0");
    EXPECT_EQ(w_->DBGrd1->columnWidth(0), 77);
    EXPECT_TRUE(w_->action("MnPat0")->isChecked());
    EXPECT_FALSE(w_->action("MnPat2")->isChecked());

    // Clicking the pattern shown keeps it checked and loads nothing.
    const int loads = main_.loads;
    click("MnPat0");
    EXPECT_TRUE(w_->action("MnPat0")->isChecked());
    // The call count is compared because loading the same layout again would leave the columns
    // looking the same.
    EXPECT_EQ(main_.loads, loads);
}

// The import throws inside the menu handler, which has to turn that into one message box and put
// the check mark back on the old pattern, although the click had already moved it.
TEST_F(DisplayPatternTest, AnUnreadablePatternFileLeavesTheLayoutAndPattern) {
    main_.failImport = true;
    click("MnPat2");
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(w_->GridPatternNo(), 1);
    EXPECT_TRUE(w_->action("MnPat0")->isChecked());
    EXPECT_EQ(shownFields().size(), 6u);
}

// In tax mode 3 the window adds fSouTan behind fMTan and fSouKin behind fKin. A column whose
// anchor is absent goes to the end, and one the file already has is not added twice.
TEST_F(DisplayPatternTest, TaxModeThreeInsertsTheTaxIncludedColumnsAfterTheirAnchors) {
    w_->TblKen.edit();
    w_->TblKen.field("fZSyori").setString("3");
    w_->TblKen.post();
    // The columns the tax mode brings are titled as the user knows the fields, never by field name.
    const auto expectTaxTitles = [this](int pattern) {
        // Counting the columns found keeps the title check from passing when neither column is
        // there.
        int found = 0;
        for (const ui::GridColumn& column : w_->DBGrd1->Columns()) {
            if (column.FieldName == "fSouTan" || column.FieldName == "fSouKin") {
                ++found;
                EXPECT_EQ(column.Title, column.FieldName == "fSouTan" ? "税込単価" : "税込金額")
                    << "pattern " << pattern;
            }
        }
        EXPECT_EQ(found, 2) << "pattern " << pattern;
    };
    struct Case {
        std::vector<std::string> file;
        std::vector<std::string> shown;
    };
    // In the second case the anchors stand in reverse order, so the added columns do too. The
    // third has no anchor: both go to the end, unit price first. In the fourth fSouKin is already
    // in front and stays there, so just fSouTan is added.
    const Case cases[] = {
        {{"fGyoNo", "fMTan", "fKin", "fBikou"}, {"fGyoNo", "fMTan", "fSouTan", "fKin", "fSouKin", "fBikou"}},
        {{"fGyoNo", "fKin", "fMTan"}, {"fGyoNo", "fKin", "fSouKin", "fMTan", "fSouTan"}},
        {{"fGyoNo", "fMei"}, {"fGyoNo", "fMei", "fSouTan", "fSouKin"}},
        {{"fSouKin", "fMTan", "fKin"}, {"fSouKin", "fMTan", "fSouTan", "fKin"}},
    };
    int pattern = 1;
    for (const Case& c : cases) {
        ++pattern;
        // pattern is raised before use, so the four cases take MnPat2 to MnPat5 and files 12 to
        // 15. Each number is new to the estimate, so each click imports its own file.
        main_.patternFiles[10 + pattern] = c.file;
        click(("MnPat" + std::to_string(pattern)).c_str());
        EXPECT_EQ(shownFields(), c.shown) << "pattern " << pattern;
        // In the last case fSouKin comes from the file and was not added by the tax mode, so its
        // title and read-only state are not checked.
        if (c.file[0] != "fSouKin") {
            expectTaxTitles(pattern);
        }
        for (const ui::GridColumn& column : w_->DBGrd1->Columns()) {
            if (column.FieldName == "fSouKin" && c.file[0] != "fSouKin") {
                EXPECT_TRUE(column.ReadOnly);
            }
        }
    }
}

// Switches composite edit on, off and on again. Pattern 4 is imported on the first entry, and its
// stored rows serve the second.
TEST_F(DisplayPatternTest, CompositeEditUsesPatternFourAndGivesThePreviousLayoutBack) {
    w_->TblKen.edit();
    w_->TblKen.field("fPHyo").setString("2");
    w_->TblKen.post();
    // setChecked emits toggled but not triggered, so this sets the option without running a
    // handler tied to a click.
    w_->action("MnFuk")->setChecked(true);
    const auto before = shownFields();

    click("MnFuEdit");
    EXPECT_EQ(w_->GridPatternNo(), 4);
    EXPECT_EQ(main_.imports[4], 1);
    EXPECT_EQ(shownFields(), main_.patternFiles[4]);
    EXPECT_TRUE(main_.actions["SpFuEdit"]->isChecked());
    EXPECT_FALSE(w_->MnMeiPat->menuAction()->isEnabled());
    EXPECT_TRUE(core::FrmDbm->TblFuk.active());
    // Columns 2 and 3 are fMTan and fMGen of patternFiles[4]; during composite edit both carry
    // titles that mark them as composite values.
    EXPECT_EQ(w_->DBGrd1->Columns()[2].Title, "単　価（複合）");
    EXPECT_EQ(w_->DBGrd1->Columns()[3].Title, "原　価（複合）");

    click("MnFuEdit");
    // The number is now 2, yet the columns are those recorded in `before`. patternFiles has no
    // entry for 2, so an attempt to import it would throw.
    EXPECT_EQ(w_->GridPatternNo(), 2);
    EXPECT_EQ(shownFields(), before);
    EXPECT_FALSE(main_.actions["SpFuEdit"]->isChecked());
    EXPECT_TRUE(w_->MnMeiPat->menuAction()->isEnabled());
    // TblFuk is open just while composite edit is on; leaving the mode has to close it again.
    EXPECT_FALSE(core::FrmDbm->TblFuk.active());

    click("MnFuEdit");
    EXPECT_EQ(main_.imports[4], 1);
}

// Item 2 lies below item 1 and must take over its mark, while item 3 is a sibling and must not.
TEST_F(DisplayPatternTest, NotPrintingAnItemMarksItsSubtreeAndPrintAllClearsEveryMark) {
    show(1);
    w_->PopMn3Popup();
    EXPECT_TRUE(w_->action("MnPrtYes2")->isChecked());
    click("MnPrtNo");
    EXPECT_EQ(printFlag(1), 1);
    EXPECT_EQ(printFlag(2), 1);
    EXPECT_EQ(printFlag(3), 0);
    EXPECT_EQ(nodePicture(1), core::kNotPrintedPicture);
    EXPECT_EQ(nodePicture(2), core::kNotPrintedPicture);
    EXPECT_NE(nodePicture(3), core::kNotPrintedPicture);
    // The mark is a picture beside the text, seen also while the node is selected.
    EXPECT_FALSE(w_->nodeOfItem(1)->icon(0).isNull());
    EXPECT_FALSE(w_->nodeOfItem(2)->icon(0).isNull());
    EXPECT_TRUE(w_->nodeOfItem(3)->icon(0).isNull());
    // The menu and the popup have separate Yes/No pairs. This handler refreshes the menu's pair,
    // PopMn3Popup the one whose names end in 2.
    w_->MnPrtFlgClick();
    EXPECT_TRUE(w_->action("MnPrtNo")->isChecked());
    EXPECT_FALSE(w_->action("MnPrtYes")->isChecked());

    // A right-click on another node opens the popup for the item shown and selects nothing.
    const QRect other = w_->Tree1->visualItemRect(w_->nodeOfItem(3));
    // visualItemRect gives viewport coordinates, so the click has to be sent to the viewport and
    // not to the tree widget.
    QTest::mouseClick(w_->Tree1->viewport(), Qt::RightButton, {}, other.center());
    EXPECT_TRUE(w_->PopMn3->isVisible());
    EXPECT_TRUE(w_->action("MnPrtNo2")->isChecked());
    // Closed by hand, since the popup left open would stay in front for the rest of the test.
    w_->PopMn3->hide();
    EXPECT_EQ(w_->shownItem(), 1);

    // The popup acts on the item shown, through the menu's items.
    show(3);
    w_->PopMn3Popup();
    w_->action("MnPrtNo2")->trigger();
    EXPECT_EQ(printFlag(3), 1);

    // By now items 1, 2 and 3 are all marked, so clearing has to reach both branches of the tree
    // and not just the item shown.
    w_->A1Click();
    for (int item : {1, 2, 3}) {
        EXPECT_EQ(printFlag(item), 0) << item;
        EXPECT_NE(nodePicture(item), core::kNotPrintedPicture) << item;
        EXPECT_TRUE(w_->nodeOfItem(item)->icon(0).isNull()) << item;
    }

    // The top item cannot be marked. Both refresh handlers run first, because each one sets the
    // state of its own pair.
    show(0);
    w_->PopMn3Popup();
    w_->MnPrtFlgClick();
    for (const char* name : {"MnPrtYes", "MnPrtNo", "MnPrtYes2", "MnPrtNo2"}) {
        EXPECT_FALSE(w_->action(name)->isEnabled()) << name;
    }
}

TEST_F(DisplayPatternTest, TheLayoutChoiceStoresTheItemsLayout) {
    show(1);
    w_->K1Click();
    EXPECT_TRUE(w_->action("MnLayout")->isEnabled());
    EXPECT_TRUE(w_->action("MnHSet")->isEnabled());
    w_->execDialog = [](QDialog& d) {
        // A cast to a reference throws if the window opens some other dialog, so the lambda also
        // checks which dialog was asked for.
        auto& lay = dynamic_cast<estimate::TFrmLay&>(d);
        lay.CbLayout->setCurrentIndex(2);
        lay.BtOkClick();
        // The dialog is never run with exec here, so the lambda itself must return the accepted
        // result the window waits for.
        return static_cast<int>(QDialog::Accepted);
    };
    w_->MnLayoutClick();
    db::Table kbn(*session_, "ZOLTINI6", "M8KBN.DB");
    kbn.open();
    ASSERT_TRUE(kbn.findKey({db::Value(w_->key()), db::Value(1)}));
    EXPECT_GT(kbn.field("fLayout").asInteger(), 0);

    // The top item has no layout of its own to choose, and away from the detail page the header
    // choice is switched off as well.
    show(0);
    w_->K1Click();
    EXPECT_FALSE(w_->action("MnLayout")->isEnabled());
    w_->PgcMis->setCurrentWidget(w_->Tbs1);
    w_->K1Click();
    EXPECT_FALSE(w_->action("MnHSet")->isEnabled());
}

TEST_F(DisplayPatternTest, ThePrintHeaderChoiceStoresTheItemsHeader) {
    // One header with code 5 is enough: the dialog selects it by that code, and the same number
    // must end up in the item's fPNo.
    addMaster("M8PRH.db", {{"fCD", 5}});
    show(3);
    std::string caption;
    w_->execDialog = [&caption](QDialog& d) {
        auto& prh = dynamic_cast<masters::TFrmPrh&>(d);
        caption = prh.windowTitle().toStdString();
        EXPECT_TRUE(prh.TblPrh.locate("fCD", db::Value(5)));
        // A real button click, so d.result() returns what the dialog's own OK handling has set.
        prh.BtnOk->click();
        return d.result();
    };
    w_->MnHSetClick();
    EXPECT_EQ(caption, "明細印刷ﾍｯﾀﾞ選択");
    db::Table kbn(*session_, "ZOLTINI6", "M8KBN.DB");
    kbn.open();
    ASSERT_TRUE(kbn.findKey({db::Value(w_->key()), db::Value(3)}));
    EXPECT_EQ(kbn.field("fPNo").asInteger(), 5);
}

TEST_F(DisplayPatternTest, PrinterSetUpGoesToTheMainWindow) {
    w_->action("Print1")->trigger();
    EXPECT_EQ(main_.printerSetups, 1);
}

TEST_F(DisplayPatternTest, LineImportOffersItselfOnTheDetailPageAndShowsTheDialogAfterACancelledChoice) {
    show(3);
    w_->file1Click();
    EXPECT_TRUE(w_->action("MnInpMei")->isEnabled());
    w_->PgcMis->setCurrentWidget(w_->Tbs1);
    w_->file1Click();
    EXPECT_FALSE(w_->action("MnInpMei")->isEnabled());
    w_->PgcMis->setCurrentWidget(w_->Tbs2);

    int chosen = 0;
    w_->chooseImportFile = [&chosen]() -> std::optional<std::string> {
        ++chosen;
        // An empty result stands for a cancelled file choice. The import dialog must open even so,
        // and the item shown must stay the same.
        return std::nullopt;
    };
    int shown = 0;
    w_->execDialog = [&shown](QDialog& d) {
        EXPECT_NE(dynamic_cast<estimate::TFrInpMei*>(&d), nullptr);
        ++shown;
        return static_cast<int>(QDialog::Accepted);
    };
    w_->MnInpMeiClick();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w_->shownItem(), 3);
}

TEST_F(DisplayPatternTest, ImportedQuantitiesWidenTheirColumnsToShowWhole) {
    auto columns = columnsOf({"fGyoNo", "fHinCD", "fMei", "fMSu", "fGSu", "fMTan"});
    for (auto& c : columns) {
        // One starting width for every column, so any other width at the end must come from the
        // import.
        c.Width = 58;
    }
    w_->DBGrd1->setColumns(columns);
    show(3);
    const std::string csv = (root_ / "files" / "lines.csv").string();
    {
        // The stream is closed at the end of this block, so the line is fully written before the
        // import reads the file. Binary mode keeps the \r\n as it stands on every platform.
        std::ofstream out(csv, std::ios::binary);
        out << "1001,1234.567,2\r\n";
    }
    w_->chooseImportFile = [csv]() -> std::optional<std::string> { return csv; };
    w_->execDialog = [](QDialog& d) {
        auto& import = dynamic_cast<estimate::TFrInpMei&>(d);
        // Code from column 1, 見積数 from column 2, 原価数 from column 3.
        for (auto [row, position] : {std::pair{0, "1"}, {4, "2"}, {5, "3"}}) {
            import.InGrd1->item(row, 1)->setText(position);
        }
        import.EdHinCD->setText("1001");
        import.EdHsyCD->setText("150");
        import.EdStart->setText("1");
        import.Button1Click();
        return d.result();
    };
    w_->MnInpMeiClick();
    ASSERT_TRUE(asked_.empty());
    ASSERT_EQ(w_->DBGrd1->Model()->rowCount(), 2);

    const QFontMetrics metrics(w_->DBGrd1->font());
    // Returns the width on screen and the one in the column list, which must agree or a later
    // layout change would bring the old width back. A field that is not shown gives 0 and 0, so
    // the checks on it fail.
    const auto widthOf = [this](const char* field) {
        const auto& shown = w_->DBGrd1->Columns();
        for (std::size_t c = 0; c < shown.size(); ++c) {
            if (shown[c].FieldName == field) {
                return std::pair{w_->DBGrd1->columnWidth(static_cast<int>(c)), shown[c].Width};
            }
        }
        return std::pair{0, 0};
    };
    // 1234.567 is shown with a thousands separator, so the width is measured for the nine
    // characters 1,234.567. The column must be wider than the bare text.
    const int needed = metrics.horizontalAdvance(QStringLiteral("1,234.567"));
    EXPECT_GT(widthOf("fMSu").first, needed);
    EXPECT_EQ(widthOf("fMSu").second, widthOf("fMSu").first) << "the column list keeps the width";
    EXPECT_EQ(widthOf("fGSu").first, 58) << "a value that fits leaves its column";
    EXPECT_EQ(widthOf("fMei").first, 58);
    // The rows read again keep the width.
    w_->DBGrd1->Model()->Refresh();
    EXPECT_GT(widthOf("fMSu").first, needed);
}

TEST_F(DisplayPatternTest, PrintOpensTheEstimatePrintDialogAndKeepsTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "files");
    std::string caption;
    w_->execDialog = [&caption, this](QDialog& d) {
        d.show();
        caption = dynamic_cast<printing::TFrmPg1&>(d).windowTitle().toStdString();
        // Acts like a file dialog that changes the current folder. After printing the folder must
        // be "files" again, not "work".
        fs::current_path(root_ / "work");
        return static_cast<int>(QDialog::Rejected);
    };
    w_->action("PrintSetup1")->trigger();
    EXPECT_EQ(caption, "見積書 印刷");
    EXPECT_EQ(fs::current_path(), root_ / "files");
    fs::current_path(before);
}

TEST_F(DisplayPatternTest, PrintChecksTheTotalsFirst) {
    w_->TblKen.edit();
    // The stored total no longer agrees with the lines, so the check must stop printing with a
    // message before any dialog opens.
    w_->TblKen.field("fKin").setFloat(1);
    w_->TblKen.post();
    int shown = 0;
    w_->execDialog = [&shown](QDialog&) {
        ++shown;
        return static_cast<int>(QDialog::Rejected);
    };
    w_->PrintSetup1Click();
    EXPECT_EQ(shown, 0);
    ASSERT_FALSE(asked_.empty());
}

TEST_F(DisplayPatternTest, PrintIsOfferedOnTheDetailAndTheMaterialPage) {
    // Queued before K2Click because that call opens a modal dialog and does not return until it is
    // closed. The timer fires inside the dialog's own event loop and presses its button.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<estimate::TFrmJyou*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Button1->click();
    });
    w_->K2Click(w_->action("K5"));
    ASSERT_EQ(w_->PgcMis->currentWidget(), w_->Tbs4);
    EXPECT_TRUE(w_->action("PrintSetup1")->isEnabled());
    EXPECT_TRUE(main_.actions["SpPrt"]->isEnabled());
    w_->PgcMis->setCurrentWidget(w_->Tbs2);
    EXPECT_TRUE(w_->action("PrintSetup1")->isEnabled());
    EXPECT_TRUE(main_.actions["SpPrt"]->isEnabled());
}

TEST_F(DisplayPatternTest, TheShippedLayoutPrintsTheEstimateToAPdfFromTheDialog) {
    fs::create_directories(root_ / "reports");
    main_.layoutFolder = (root_ / "reports").string() + "/";
    std::ifstream in(fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                     "estimate-a4.txt");
    std::ostringstream description;
    description << in.rdbuf();
    // The text description is turned into a layout file whose name without .rp5 is what fPPat1
    // holds below; fPPatNo then selects slot 1.
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(description.str()),
                                     (root_ / "reports" / "見積書A4.rp5").string());
    w_->TblKen.edit();
    w_->TblKen.field("fPPat1").setString("見積書A4");
    w_->TblKen.field("fPPatNo").setString("1");
    w_->TblKen.post();
    // A line still being edited is printed too.
    show(3);
    w_->TblMei.first();
    ASSERT_EQ(w_->TblMei.field("fMei").asString(), "照明");
    w_->TblMei.edit();
    // Left unposted on purpose: the new name can appear in the PDF only if the print run takes in
    // the pending edit.
    w_->TblMei.field("fMei").setString("照明器具");
    // Filled by hand so that the reset checked at the end has something to undo.
    main_.range = {0, 0, 2};

    const fs::path pdf = root_ / "files" / "見積.pdf";
    w_->execDialog = [&pdf](QDialog& d) {
        auto& dialog = dynamic_cast<printing::TFrmPg1&>(d);
        dialog.show();
        EXPECT_TRUE(dialog.BtnPrt->isEnabled());
        dialog.cbOut->setChecked(true);
        dialog.cbOutClick();
        dialog.ChooseImageFile = [&pdf](const std::string& suggested) {
            // An estimate never saved has no folder of its own: the name stands in an existing one.
            EXPECT_EQ(fs::path(suggested).filename().string(), "見積.pdf");
            EXPECT_TRUE(fs::is_directory(fs::path(suggested).parent_path())) << suggested;
            return pdf.string();
        };
        // The handler is told which button was pressed; passing BtnPrt starts the output itself,
        // here into the chosen PDF.
        dialog.BtnPreClick(dialog.BtnPrt);
        EXPECT_EQ(dialog.Tag, 0);
        // The output was already made inside this lambda, so Rejected just closes the dialog and
        // must not undo it.
        return static_cast<int>(QDialog::Rejected);
    };
    w_->PrintSetup1Click();

    // The last box text explains a missing PDF. back() may not be called on an empty vector, hence
    // the test before it.
    ASSERT_TRUE(fs::exists(pdf)) << (asked_.empty() ? std::string() : asked_.back());
    // The cover with item 0's list, and the pages of items 1, 2 and 3 (each with lines).
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "4");
    const std::string text = testsupport::PdfPlainText(pdf);
    for (const char* shown : {"本社改修工事", "内訳明細書", "建築工事", "クロス", "照明器具", "45,000"}) {
        // The expected words pass through PlainText as well, so they are compared in the same form
        // as the text taken from the PDF.
        EXPECT_NE(text.find(testsupport::PlainText(shown)), std::string::npos) << shown << "\n" << text;
    }
    // The slot is remembered; a PDF is no print, so the print date stays unset; the range is reset.
    w_->TblKen.refresh();
    EXPECT_EQ(w_->TblKen.field("fPPatNo").asString(), "1");
    EXPECT_TRUE(w_->TblKen.field("fPrDate").isNull());
    EXPECT_EQ(main_.range.Copies, 1);
}

// Takes the estimate layout as a template and changes its kind from 1 to 3, so the cost print has
// a layout of its own without a second fixture file.
TEST_F(DisplayPatternTest, TheCostDetailsPrintToAPdfThroughTheWindowsRun) {
    fs::create_directories(root_ / "reports");
    main_.layoutFolder = (root_ / "reports").string() + "/";
    std::ifstream in(fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" /
                     "estimate-a4.txt");
    std::ostringstream description;
    description << in.rdbuf();
    std::string costLayout = description.str();
    const std::size_t kind = costLayout.find("layout kind=1");
    // Without a match replace() would throw for the position npos; the assertion ends the test
    // with a clear failure instead.
    ASSERT_NE(kind, std::string::npos);
    // 13 is the length of "layout kind=1", so exactly that text is exchanged.
    costLayout.replace(kind, 13, "layout kind=3");
    layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(costLayout),
                                     (root_ / "reports" / "原価A4.rp5").string());
    w_->TblKen.edit();
    w_->TblKen.field("fPPat2").setString("原価A4");
    // The cost print keeps its slot in fGPatNo. The 2 points to fPPat2, and the dialog must open
    // with slot 2 selected.
    w_->TblKen.field("fGPatNo").setString("2");
    w_->TblKen.post();

    const fs::path pdf = root_ / "files" / "原価.pdf";
    int shown = 0;
    w_->execDialog = [&pdf, &shown](QDialog& d) {
        auto& dialog = dynamic_cast<printing::TFrmPg1&>(d);
        dialog.show();
        // Counted because the checks in this lambda would pass unnoticed if the dialog were never
        // opened.
        ++shown;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "原価明細表 印刷");
        EXPECT_TRUE(dialog.RbBukake1->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.SelectedSlot(), 2);
        EXPECT_TRUE(dialog.BtnPrt->isEnabled());
        dialog.cbOut->setChecked(true);
        dialog.cbOutClick();
        dialog.ChooseImageFile = [&pdf](const std::string&) { return pdf.string(); };
        dialog.BtnPreClick(dialog.BtnPrt);
        EXPECT_EQ(dialog.Tag, 0);
        return static_cast<int>(QDialog::Rejected);
    };
    // The character is the same digit as the layout's kind, 3, and brings up the dialog titled for
    // the cost details.
    w_->OpenPrintDialog('3');
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(fs::exists(pdf)) << "the run had the cost tables it reads";
    const std::string text = testsupport::PdfPlainText(pdf);
    EXPECT_NE(text.find(testsupport::PlainText("建築工事")), std::string::npos) << text;
}

}  // namespace
