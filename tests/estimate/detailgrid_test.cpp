#include "estimate/detailgrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "core/guidance.h"
#include "core/ui/tzegrid.h"
#include "estimate/tfrmmis.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/detailentryhost.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"

namespace {

using estimate::DetailGrid;
using estimate::TFrmMis;
using estimate_test::WorkFolderTest;
using testsupport::FakeMisMain;

// The window as the grid sees it: the state fields of a real estimate window, the rest recorded.
class FakeHost : public testsupport::QuietDetailEntryHost {
public:
    FakeHost(TFrmMis& w, FakeMisMain& main, db::Table& drv) : w_(w), main_(main), drv_(drv) {}

    estimate::DetailEntryState& entryState() override { return w_.entryState(); }
    int shownItem() override { return w_.LKouNo->text().toInt(); }
    bool detailPageShown() override { return w_.PgcMis->currentWidget() == w_.Tbs2; }
    QAction* windowAction(std::string_view name) override { return w_.action(name); }
    QAction* mainAction(std::string_view name) override { return main_.mainAction(name); }
    bool toolBarEnabled(int bar) override { return bars[bar]; }
    void setToolBarEnabled(int bar, bool on) override { bars[bar] = on; }
    void setUndoAvailable(bool value) override { main_.undo = value; }
    db::Table* settingsTable() override { return &drv_; }
    void setCodeGuideKind(int kind) override { calls.push_back("kind " + std::to_string(kind)); }
    void hideCodeGuide() override { calls.push_back("hide code"); }
    void focusCodeGuide(int kind) override { calls.push_back("focus code " + std::to_string(kind)); }
    void materialGuideShowCode(int code) override {
        if (code == 0) {
            calls.push_back("classes");
            showsClasses = true;
        }
    }
    bool materialGuideShowsClasses() override { return showsClasses; }
    void showMaterialGuide() override { calls.push_back("show material"); }
    void hideMaterialGuide() override { calls.push_back("hide material"); }
    void focusMaterialGuide() override { calls.push_back("focus material"); }
    void clickMaterialGuideView() override { calls.push_back("view"); }
    void DeleteSelectedLines(bool) override { calls.push_back("delete"); }
    void MnSitaKaiClick() override { calls.push_back("down a level"); }
    void MnUeKaiClick() override { calls.push_back("up a level"); }
    std::optional<std::pair<int, int>> rangeDialog(int maximum, int first, int last) override {
        calls.push_back("range " + std::to_string(maximum) + " " + std::to_string(first) + "-" +
                        std::to_string(last));
        return range;
    }
    void calcRangeLine(int kind, int first, int last) override {
        calls.push_back("calc " + std::to_string(kind) + " " + std::to_string(first) + "-" +
                        std::to_string(last));
    }
    void openUrl(const std::string& url) override { calls.push_back("open " + url); }
    void showItemRegistration() override { calls.push_back("register"); }

    bool has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::map<int, bool> bars;
    std::vector<std::string> calls;
    bool showsClasses = false;
    std::optional<std::pair<int, int>> range;

private:
    TFrmMis& w_;
    FakeMisMain& main_;
    db::Table& drv_;
};

const char* const kColumns[] = {"fGyoNo",  "fHinCD",  "fMei",    "fMSu",   "fGSu",    "fTani",
                                "fMTan",   "fMGen",   "fKin",    "fKake",  "fHinban", "fBikou",
                                "fMKake1", "fTeiTan", "fBikou2", "fHinsyu"};

class DetailGridTest : public WorkFolderTest {
protected:
    void SetUp() override {
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        guides_ = core::setInputGuideHooks({[this](int panel, const std::string& text) {
                                                if (panel == 0) {
                                                    guidance_ = text;
                                                }
                                            },
                                            [] { return false; }});
        drv_.open();
        main_.frame.show();
        main_.frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_.frame));
    }
    void TearDown() override {
        grid_.reset();
        host_.reset();
        for (QMdiSubWindow* sub : main_.area->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(sub->widget())) {
                mis->FModified = false;
            }
        }
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::setInputGuideHooks(guides_);
        boxAnswers_.reset();
    }

    // The three-level estimate with `extra` lines added, shown on the detail page at item `item`.
    TFrmMis* open(int item, const std::function<void(const std::string&)>& extra = {}) {
        w_ = TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        addThreeLevelEstimate(w_->key());
        if (extra) {
            extra(w_->key());
        }
        w_->show();
        w_->ShowDocument("見積");
        std::vector<ui::GridColumn> columns;
        for (const char* f : kColumns) {
            ui::GridColumn c;
            c.FieldName = f;
            c.Width = 40;
            columns.push_back(c);
        }
        w_->DBGrd1->setColumns(columns);
        host_ = std::make_unique<FakeHost>(*w_, main_, drv_);
        grid_ = std::make_unique<DetailGrid>(w_->DBGrd1, w_->DsrMei, *w_, *host_);
        w_->PgcMis->setCurrentWidget(w_->Tbs2);
        w_->ShowKouItem(item);
        w_->DBGrd1->setFocus();
        settle();
        host_->calls.clear();
        return w_;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w_->DBGrd1, static_cast<Qt::Key>(k), mods);
        settle();
    }
    std::string field() const { return w_->DBGrd1->SelectedField(); }
    void goTo(const char* f) {
        w_->entryState().FLastKey = 0;
        w_->DBGrd1->setSelectedIndex(grid_->columnOf(f));
    }
    // Typing starts in editing mode on line `line` of the item shown, from row mode.
    void editLine(int line) {
        w_->entryState().FGridEditing = false;
        grid_->setEditingMode(false);
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(line)));
        settle();
        key(Qt::Key_Return);
        ASSERT_TRUE(w_->entryState().FGridEditing);
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    FakeMisMain main_{{"SpUekai", "SpSitakai", "SpPEdit", "SpDEdit", "SpFuEdit", "SpAuto", "SBKake1", "SpSum",
                       "SpZei", "SpRem", "SpNyu", "MnAutoG"},
                      QSize(1200, 700)};
    TFrmMis* w_ = nullptr;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<DetailGrid> grid_;
    std::vector<std::string> asked_;
    std::string guidance_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    core::InputGuideHooks guides_;
};

TEST_F(DetailGridTest, RowModeKeysStartEditingAppendInsertAndMoveThroughTheTree) {
    open(1);  // item 1: line 1 links item 2, line 2 is item 1001
    ASSERT_FALSE(w_->entryState().FGridEditing);
    EXPECT_TRUE(w_->DBGrd1->Options().count(TZEGrid::dgRowSelect));

    key(Qt::Key_Right);
    key(Qt::Key_Left);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"down a level", "up a level", "delete"}));
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);

    // Down on the last line starts a new line after it.
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    key(Qt::Key_Down);
    EXPECT_TRUE(w_->entryState().FGridEditing);
    EXPECT_FALSE(w_->DBGrd1->Options().count(TZEGrid::dgRowSelect));
    EXPECT_TRUE(w_->DBGrd1->Options().count(TZEGrid::dgEditing));
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Insert);
    EXPECT_EQ(w_->entryState().FInsRow, 3);
    EXPECT_EQ(field(), "fHinCD");  // the line number was jumped over
    EXPECT_FALSE(main_.undo);
    EXPECT_TRUE(w_->FModified);
    EXPECT_FALSE(main_.actions["SpDEdit"]->isEnabled());  // no switching while a line is typed
    w_->TblMei.cancel();
    settle();

    // Ins in row mode inserts before the current line.
    w_->entryState().FGridEditing = false;
    grid_->setEditingMode(false);
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(1)));
    settle();
    key(Qt::Key_Insert);
    EXPECT_TRUE(w_->entryState().FGridEditing);
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Insert);
    EXPECT_EQ(w_->entryState().FInsRow, 1);
    w_->TblMei.cancel();
    settle();
    EXPECT_TRUE(main_.actions["SpDEdit"]->isEnabled());

    // Enter edits the current line from its code.
    w_->entryState().FGridEditing = false;
    grid_->setEditingMode(false);
    editLine(2);
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Edit);
    EXPECT_EQ(field(), "fHinCD");
}

TEST_F(DetailGridTest, AnItemWithoutLinesStartsItsFirstLineAndAnOnlyLineWithoutCodeRefusesDown) {
    open(2, [this](const std::string& key) {
        addLine(key, 3, 2, "", "", 0, "0", "0");  // item 3: a second line without a code
    });
    // Item 2 has one line: delete it through the table to get an empty item.
    w_->TblMei.first();
    w_->TblMei.del();
    settle();
    ASSERT_EQ(w_->TblMei.recordCount(), 0);
    key(Qt::Key_Insert);  // counts as Enter on an empty item
    EXPECT_EQ(w_->entryState().FLastKey, 13);
    EXPECT_TRUE(w_->entryState().FGridEditing);
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Insert);
    w_->TblMei.cancel();

    // An item whose only line has no code: Down does nothing.
    addLine(w_->key(), 4, 1, "", "", 0, "0", "0");
    w_->ShowKouItem(4);
    w_->entryState().FGridEditing = false;
    grid_->setEditingMode(false);
    settle();
    key(Qt::Key_Down);
    EXPECT_FALSE(w_->entryState().FGridEditing);
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);
    EXPECT_TRUE(asked_.empty());
}

TEST_F(DetailGridTest, CharacterFiltersOfTheNumericColumns) {
    open(1);
    editLine(2);
    struct Case {
        const char* field;
        char c;
        bool passes;
    };
    const Case cases[] = {{"fMSu", '7', true},     {"fMSu", '(', true},    {"fMSu", '/', true},
                          {"fMSu", 'a', false},    {"fMSu", ',', false},   {"fGSu", '*', true},
                          {"fGSu", 'x', false},    {"fHinsyu", '3', true}, {"fHinsyu", '.', false},
                          {"fHinsyu", '-', false}, {"fKake", '.', true},   {"fKake", '-', false},
                          {"fKake", '\b', true},   {"fMei", 'a', true},    {"fMei", ',', true}};
    for (const Case& c : cases) {
        w_->DBGrd1->setSelectedIndex(grid_->columnOf(c.field));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c.c)));
        EXPECT_EQ(grid_->DBGrd1KeyPress(&press), !c.passes) << c.field << " '" << c.c << "'";
    }
}

TEST_F(DetailGridTest, ColumnsTheLineDoesNotAllowAreJumpedOver) {
    open(1, [this](const std::string& key) {
        addLine(key, 1, 3, "91001", "小計", 5, "0", "0");
        addLine(key, 1, 4, "1004", "単価文字", 7, "0", "0");
    });
    // A link line typed in mode 0: the prices, the factor, the number and the amount are skipped.
    editLine(1);
    w_->entryState().FCodeMode = 0;
    goTo("fMei");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fMSu");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fTani");
    key(Qt::Key_Tab);  // fMTan, fMGen, fKin, fKake, fHinban skipped
    EXPECT_EQ(field(), "fBikou");
    key(Qt::Key_Tab);  // fMKake1, fTeiTan skipped
    EXPECT_EQ(field(), "fBikou2");
    key(Qt::Key_Left);  // back over the same columns
    EXPECT_EQ(field(), "fBikou");
    key(Qt::Key_Left);
    EXPECT_EQ(field(), "fTani");
    w_->TblMei.cancel();
    settle();

    // An item line (mode 2): the prices are entered, the amount is not.
    editLine(2);
    w_->entryState().FCodeMode = 2;
    goTo("fMGen");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fKake");
    w_->TblMei.cancel();
    settle();

    // A subtotal line: code, name, range, remark and remark 2 only.
    editLine(3);
    w_->entryState().FCodeMode = 2;
    host_->range = std::nullopt;
    goTo("fMSu");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fBikou");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fBikou2");
    w_->TblMei.cancel();
    settle();

    // Kind 7: the amount is entered, the cost and the list price are not.
    editLine(4);
    w_->entryState().FCodeMode = 2;
    goTo("fMTan");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fKin");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fKake");
    w_->TblMei.cancel();
    settle();

    // Table-form input keeps the link line's columns open.
    w_->action("MnDEdit")->setChecked(true);
    editLine(1);
    w_->entryState().FCodeMode = 0;
    goTo("fTani");
    key(Qt::Key_Tab);
    EXPECT_EQ(field(), "fMTan");
}

TEST_F(DetailGridTest, ARejectedCellOrAnOpenGuideKeepsTheFocus) {
    open(1);
    editLine(2);
    w_->entryState().FCodeMode = 2;
    const int code = grid_->columnOf("fHinCD");
    w_->entryState().FErrCol = code;
    goTo("fMei");
    EXPECT_EQ(field(), "fHinCD");
    EXPECT_EQ(w_->entryState().FErrCol, 999);  // back at the rejected cell

    w_->entryState().FGuideCol = static_cast<std::uint8_t>(code);
    goTo("fTani");
    EXPECT_EQ(field(), "fHinCD");
    EXPECT_EQ(w_->entryState().FGuideCol, 0);
}

TEST_F(DetailGridTest, TheRangeCellOfASubtotalLineOpensTheRangeDialogUnlessArrivedAtByUpOrDown) {
    open(1, [this](const std::string& key) { addLine(key, 1, 3, "91001", "小計", 5, "0", "0"); });
    editLine(3);
    w_->TblMei.field("fMSu").setString("1");
    w_->TblMei.field("fGSu").setString("2");
    host_->range = std::pair{1, 2};
    goTo("fMSu");  // as by the mouse
    // Asked once the move into the cell is over, not inside it.
    EXPECT_FALSE(host_->has("range 3 1-2"));
    EXPECT_EQ(guidance_, core::InputGuideText(29));
    settle();
    EXPECT_TRUE(host_->has("range 3 1-2"));
    EXPECT_TRUE(host_->has("calc 5 1-2"));

    host_->calls.clear();
    goTo("fMei");
    w_->entryState().FLastKey = 40;
    w_->DBGrd1->setSelectedIndex(grid_->columnOf("fMSu"));
    settle();
    EXPECT_FALSE(host_->has("range 3 1-2"));

    // The cell left before the question comes: nothing is asked.
    goTo("fMei");
    goTo("fMSu");
    goTo("fMei");
    settle();
    EXPECT_FALSE(host_->has("range 3 1-2"));

    // Cancelled: nothing written.
    w_->TblMei.cancel();
    settle();
    editLine(3);
    host_->range = std::nullopt;
    host_->calls.clear();
    goTo("fMSu");
    settle();
    EXPECT_TRUE(host_->has("range 3 1-1")) << ::testing::PrintToString(host_->calls);
    EXPECT_FALSE(host_->has("calc 5 1-2"));
}

TEST_F(DetailGridTest, TheCodeColumnSetsTheEntryModeAndHomeSwitchesIt) {
    open(0);
    // A new line at the top item follows 項目優先 / 品名優先 of the header.
    struct Case {
        const char* yusen;
        std::uint8_t before;
        std::uint8_t after;
        const char* guidance;
    };
    for (const Case& c : {Case{"1", 1, 0, "24"}, Case{"2", 0, 1, "26"}, Case{"2", 2, 2, "27"}}) {
        w_->TblKen.edit();
        w_->TblKen.field("fYusen").setString(c.yusen);
        w_->TblKen.post();
        w_->entryState().FCodeMode = c.before;
        w_->entryState().FGridEditing = false;
        grid_->setEditingMode(false);
        w_->TblMei.last();
        settle();
        key(Qt::Key_Down);
        ASSERT_EQ(w_->TblMei.state(), db::TableState::Insert);
        goTo("fMei");
        goTo("fHinCD");
        EXPECT_EQ(w_->entryState().FCodeMode, c.after) << c.yusen << " " << int(c.before);
        EXPECT_EQ(guidance_, core::InputGuideText(std::atoi(c.guidance)));
        w_->TblMei.cancel();
        settle();
    }
    EXPECT_TRUE(host_->has("classes"));

    // An item line in edit state gets mode 2, a link line mode 0.
    w_->ShowKouItem(1);
    editLine(2);
    goTo("fMei");
    goTo("fHinCD");
    EXPECT_EQ(w_->entryState().FCodeMode, 2);
    w_->TblMei.cancel();
    settle();
    editLine(1);
    goTo("fMei");
    goTo("fHinCD");
    EXPECT_EQ(w_->entryState().FCodeMode, 0);

    // Home empties the code without the item lookup and switches to item-code entry.
    int lookups = 0;
    w_->TblMei.fieldEvents("fHinCD").onValidate = [&](db::Field) { ++lookups; };
    w_->entryState().FErrCol = 5;
    key(Qt::Key_Home);
    EXPECT_EQ(w_->entryState().FCodeMode, 1);
    EXPECT_EQ(w_->entryState().FErrCol, 999);
    EXPECT_TRUE(w_->TblMei.field("fHinCD").asString().empty());
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(guidance_, core::InputGuideText(26));
    key(Qt::Key_F8);
    EXPECT_EQ(w_->entryState().FCodeMode, 0);
    EXPECT_EQ(guidance_, core::InputGuideText(24));
    w_->TblMei.fieldEvents("fHinCD").onValidate = nullptr;
}

TEST_F(DetailGridTest, GuidesFollowTheColumnWithAutomaticGuides) {
    open(1);
    main_.actions["MnAutoG"]->setChecked(true);
    editLine(2);
    w_->entryState().FCodeMode = 2;
    struct Case {
        const char* field;
        int guidance;
        const char* guide;
    };
    for (const Case& c : {Case{"fTani", 31, "kind 4"}, Case{"fBikou", 37, "kind 8"},
                          Case{"fMSu", 29, "hide code"}, Case{"fMKake1", 58, "hide code"}}) {
        host_->calls.clear();
        goTo(c.field);
        EXPECT_EQ(guidance_, core::InputGuideText(c.guidance)) << c.field;
        EXPECT_TRUE(host_->has(c.guide)) << c.field;
        EXPECT_TRUE(host_->has("hide material")) << c.field;
    }
    // F1 in the unit column shows the code guide's units.
    goTo("fTani");
    host_->calls.clear();
    key(Qt::Key_F1);
    EXPECT_EQ(host_->calls, std::vector<std::string>{"focus code 4"});
    // The code column: the material guide is shown, the code guide hidden.
    host_->calls.clear();
    goTo("fHinCD");
    EXPECT_TRUE(host_->has("show material"));
    EXPECT_TRUE(host_->has("hide code"));
    // Without automatic guides a shown code guide stays, told that the column takes none.
    main_.actions["MnAutoG"]->setChecked(false);
    goTo("fTani");
    host_->calls.clear();
    goTo("fMSu");
    EXPECT_TRUE(host_->has("kind -1"));
    EXPECT_FALSE(host_->has("hide code"));
}

TEST_F(DetailGridTest, LinesArePaintedByKind) {
    // Payment lines read the fields ending in "11"; link lines look like heading lines (8).
    drv_.first();
    drv_.edit();
    drv_.field("fMCol11").setInteger(0x0000FF);
    drv_.field("fMBCol11").setInteger(0x00FFFF);
    drv_.field("fMBold11").setBool(true);
    drv_.field("fMCol8").setInteger(0x800000);
    drv_.field("fMBCol1").setInteger(0x00FF00);
    drv_.post();
    open(1, [this](const std::string& key) {
        addLine(key, 1, 3, "91004", "当月入金額", 11, "0", "0");
        addLine(key, 1, 4, "1005", "複合", 1, "0", "0");
    });
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    const int name = grid_->columnOf("fMei");
    const auto look = [&](int row, int column, bool focused = false, bool selected = false) {
        return grid_->DBGrd1DrawColumnCell(row, column, focused, selected);
    };
    const auto payment = look(2, name);
    EXPECT_EQ(payment.fontColour, 0x0000FF);
    EXPECT_EQ(payment.background, 0x00FFFF);
    EXPECT_TRUE(payment.bold);
    EXPECT_FALSE(look(2, grid_->columnOf("fGyoNo")).background);  // not the line number
    EXPECT_FALSE(look(2, name, true).fontColour);                 // nor the focused cell
    const auto link = look(0, name);
    EXPECT_EQ(link.fontColour, 0x800000);
    EXPECT_FALSE(link.bold);
    EXPECT_EQ(look(3, name).background, 0x00FF00);  // only the background of kind 1 is set
    EXPECT_FALSE(look(3, name).fontColour);
    EXPECT_FALSE(look(1, name).fontColour);         // an ordinary line
    EXPECT_TRUE(look(1, name, false, true).black);  // a marked row in row mode

    // The focused cell of the line being edited names it.
    editLine(2);
    look(1, name, true);
    EXPECT_EQ(w_->entryState().FEditRow, 2);
}

TEST_F(DetailGridTest, TableFormInputIsSwitchedOnAndOffButNotDuringAnEdit) {
    open(1);
    QAction* menu = w_->action("MnDEdit");
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    menu->trigger();  // on: the current line is edited
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(main_.actions["SpDEdit"]->isChecked());
    EXPECT_TRUE(w_->entryState().FGridEditing);
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Edit);

    menu->trigger();  // off is refused while the line is edited
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(main_.actions["SpDEdit"]->isChecked());
    EXPECT_EQ(asked_.back(), "\r\n明細編集中は切換はできません");

    w_->TblMei.cancel();
    settle();
    menu->trigger();
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(main_.actions["SpDEdit"]->isChecked());
    EXPECT_FALSE(w_->entryState().FGridEditing);
    EXPECT_TRUE(w_->DBGrd1->Options().count(TZEGrid::dgRowSelect));
    EXPECT_TRUE(main_.actions["SpPEdit"]->isEnabled());  // the line's code 1001 is an item
}

TEST_F(DetailGridTest, DataChangesEnableTheButtonsOfTheLine) {
    open(1, [this](const std::string& key) { addLine(key, 1, 3, "91001", "小計", 5, "0", "0"); });
    struct Case {
        int line;
        bool sitakai;
        bool pEdit;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(c.line)));
        settle();
        EXPECT_EQ(main_.actions["SpSitakai"]->isEnabled(), c.sitakai) << c.line;
        EXPECT_EQ(main_.actions["SpPEdit"]->isEnabled(), c.pEdit) << c.line;
    }
    w_->action("MnDEdit")->setChecked(true);
    w_->entryState().FGridEditing = true;
    grid_->setEditingMode(true);
    w_->DBGrd1->setSelectedIndex(grid_->columnOf("fMTan"));
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    EXPECT_TRUE(host_->bars[4]);  // price operations on an item line
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(3)));
    settle();
    EXPECT_FALSE(host_->bars[4]);
}

TEST_F(DetailGridTest, MenuCommandsOfTheLineAndAGridThatOutlivesItsHandlers) {
    open(1);
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    asked_.clear();
    w_->action("MnURL1")->trigger();  // no URL: nothing is opened, and the user is told why
    EXPECT_EQ(asked_, std::vector<std::string>{"この行にはURLが設定されていません。"});
    w_->TblMei.edit();
    w_->TblMei.field("fURL").setString("https://example.com/item");
    w_->TblMei.post();
    w_->action("MnURL1")->trigger();
    w_->action("MnTou")->trigger();
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"open https://example.com/item", "register"}));

    // ｵｰﾄﾏｽﾀ turns the main window's button over and runs its handler; the menu follows the button.
    int clicks = 0;
    QObject::connect(main_.actions["SpAuto"], &QAction::triggered, [&] { ++clicks; });
    w_->action("MnAuto")->trigger();
    EXPECT_TRUE(main_.actions["SpAuto"]->isChecked());
    EXPECT_TRUE(w_->action("MnAuto")->isChecked());
    w_->action("MnAuto")->trigger();
    EXPECT_FALSE(main_.actions["SpAuto"]->isChecked());
    EXPECT_FALSE(w_->action("MnAuto")->isChecked());
    EXPECT_EQ(clicks, 2);

    // Without its handlers the grid paints and takes keys as a plain grid.
    grid_.reset();
    w_->DBGrd1->viewport()->repaint();
    key(Qt::Key_Right);
    EXPECT_EQ(host_->calls.size(), 2u);
}

}  // namespace
