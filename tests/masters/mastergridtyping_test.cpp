// The master grids typed as a user does: Insert on a stored row, the new row's cells each ended by
// Tab, then the stored rows. Tab from the last cell of a new or edited row posts it and goes on in
// a new row; the stored row after it is never typed over.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/masterwindow.h"
#include "masters/tfrmbco.h"
#include "masters/tfrmfuk1.h"
#include "masters/tfrmhat.h"
#include "masters/tfrmjmei.h"
#include "masters/tfrmkis2.h"
#include "masters/tfrmkom.h"
#include "masters/tfrmprh.h"
#include "masters/tfrmsya.h"
#include "masters/tfrmtani.h"
#include "masters/tfrmtis.h"
#include "masters/tfrmtnt.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::map<int, std::string>;

class MasterGridTyping : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    MasterGridTyping() {
        root_ = testsupport::FreshTestFolder("mastergridtyping-");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        if (const char* old = std::getenv("ZOLT6_REGISTRY")) {
            savedRegistry_ = old;
        }
        ::setenv("ZOLT6_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return m.text == kSave ? saveAnswer_ : ui::Answer::Ok;
        });
    }

    ~MasterGridTyping() override {
        boxAnswers_.reset();
        if (!savedRegistry_.empty()) {
            ::setenv("ZOLT6_REGISTRY", savedRegistry_.c_str(), 1);
        } else {
            ::unsetenv("ZOLT6_REGISTRY");
        }
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void seed(const char* table, const char* code, const char* name, const Rows& rows) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        for (const auto& [c, n] : rows) {
            t.append();
            t.field(code).setInteger(c);
            t.field(name).setString(n);
            t.post();
        }
    }

    Rows stored(const char* table, const char* code, const char* name) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        Rows out;
        for (t.first(); !t.eof(); t.next()) {
            out[t.field(code).asInteger()] = t.field(name).asString();
        }
        return out;
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    // How many times closing asked whether to save.
    int questions() const { return static_cast<int>(std::count(messages_.begin(), messages_.end(), kSave)); }
    // Characters as a keyboard's input method hands them over.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &up);
            settle();
        }
    }
    // A shown window with the keys in `grid`, on its first row.
    static void showWithKeysIn(QWidget& window, TZEGrid& grid) {
        window.show();
        QApplication::setActiveWindow(&window);
        grid.setFocus(Qt::OtherFocusReason);
        settle();
        grid.Model()->Refresh();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        settle();
    }
    // One row typed from the cell the cursor stands in: the texts into the first cells, every
    // cell of the row left with Tab.
    static void typeRow(TZEGrid& grid, const std::vector<QString>& cells) {
        const int columns = grid.model()->columnCount();
        for (int i = 0; i < columns; ++i) {
            if (static_cast<std::size_t>(i) < cells.size()) {
                type(cells[static_cast<std::size_t>(i)]);
            }
            press(Qt::Key_Tab);
        }
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<std::string> messages_;
    std::string savedRegistry_;
    ui::Answer saveAnswer_ = ui::Answer::Cancel;
    static inline const std::string kSave{masters::MasterWindow::kSaveQuestion};
    const Rows before_{{1, "山田建設"}, {2, "鈴木工務店"}};
};

// Every code master: Insert before row 1, two rows typed with Tab through their cells; rows 1 and
// 2 keep their codes and names, the typed rows are stored and the keys wait in a new row.
TEST_F(MasterGridTyping, TabFromTheLastCellNeverTypesOverTheNextStoredRow) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<masters::CodeMasterForm>(core::TFrmDbm&)> create;
        const char* table;
        const char* code;
        const char* text;
    };
    const auto make = []<class Dialog>() {
        return [](core::TFrmDbm& dbm) -> std::unique_ptr<masters::CodeMasterForm> {
            return std::make_unique<Dialog>(dbm);
        };
    };
    const std::vector<Case> cases{
        {"units", make.operator()<masters::TFrmTani>(), "M6TANI.DB", "fCode", "fMei"},
        {"item names", make.operator()<masters::TFrmKom>(), "M6KOM.DB", "fCD", "fMei"},
        {"remarks",
         [](core::TFrmDbm& dbm) -> std::unique_ptr<masters::CodeMasterForm> {
             auto d = std::make_unique<masters::TFrmBco>(dbm);
             d->SetRemarkKind(0);
             return d;
         },
         "M6BCO.DB", "fBikCD", "fBikou"},
        {"persons", make.operator()<masters::TFrmTnt>(), "M6TNT.DB", "fTanCD", "fTMei"},
        {"condition names", make.operator()<masters::TFrmJMei>(), "M6JYOMEI.DB", "fCD", "fMei"},
        {"print headers", make.operator()<masters::TFrmPrh>(), "M8PRH.db", "fCD", "fMei"},
        {"suppliers", make.operator()<masters::TFrmHat>(), "M6HAT.db", "fCD", "fMei"},
        {"own company", make.operator()<masters::TFrmSya>(), "M8SYA.db", "fCD", "fMei1"},
    };
    const Rows before{{1, "式"}, {2, "個"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.table, c.code, c.text, before);
        auto d = c.create(*dbm_);
        showWithKeysIn(*d, *d->DBGrd1);
        ASSERT_EQ(d->table().field(c.code).asInteger(), 1);

        press(Qt::Key_Insert);
        ASSERT_EQ(d->table().state(), db::TableState::Insert);
        EXPECT_EQ(d->DBGrd1->SelectedField(), c.code);
        typeRow(*d->DBGrd1, {"17", "ﾕﾆｯﾄ"});
        typeRow(*d->DBGrd1, {"40", "缶"});

        EXPECT_EQ(stored(c.table, c.code, c.text), (Rows{{1, "式"}, {2, "個"}, {17, "ﾕﾆｯﾄ"}, {40, "缶"}}));
        EXPECT_EQ(d->table().state(), db::TableState::Insert) << "the keys wait in a new row";
        EXPECT_FALSE(d->table().modified());
        EXPECT_EQ(d->DBGrd1->SelectedField(), c.code);
        EXPECT_TRUE(messages_.empty()) << messages_.front();

        // An edited stored row left by Tab from its last cell is posted; the row after it stays.
        press(Qt::Key_Escape);
        d->table().first();
        settle();
        d->DBGrd1->setSelectedIndex(1);
        type("ｼｷ");
        const int columns = d->DBGrd1->model()->columnCount();
        for (int i = 1; i < columns; ++i) {
            press(Qt::Key_Tab);
        }
        EXPECT_EQ(stored(c.table, c.code, c.text), (Rows{{1, "ｼｷ"}, {2, "個"}, {17, "ﾕﾆｯﾄ"}, {40, "缶"}}));
        d->reject();
        settle();
        messages_.clear();
    }
}

// A value typed into a number or code column and refused says, after the refusal naming the column
// as the user knows it, what the field takes: its range of whole numbers, a number with decimals,
// or its codes with their meanings; the keys stay in the cell for the correction.
TEST_F(MasterGridTyping, ARefusedValueIsNamedByItsColumnTitleAndSaysWhatTheFieldTakes) {
    dbm_->TblDrv.open();
    dbm_->TblDrv.append();
    dbm_->TblDrv.post();
    struct Case {
        const char* window;
        const char* field;
        QString typed;
        std::string refusal;
    };
    const std::string hasu =
        "端数処理 は 1 (四捨五入)、2 (切り捨て)、3 (切り上げ) のいずれかを入力してください。";
    const std::vector<Case> cases{
        {"hat", "fCD", "町田ブロック工業",
         "'町田ブロック工業' は有効な整数値ではありません (コード)\r\nコード は 1～999 "
         "の整数で入力してください。"},
        {"hat", "fCD", "99999",
         "99999 は範囲外の値です (コード)\r\nコード は 1～999 の整数で入力してください。"},
        {"hat", "fCD", "1000", "コード には 1～999 の値を入力してください。"},
        {"tis", "fTeiCD", "1.5",
         "'1.5' は有効な整数値ではありません (コード)\r\nコード は 1～9999 の整数で入力してください。"},
        {"tis", "fTRitsu", "1割",
         "'1割' は有効な整数値ではありません。\r\n単価率 は 0～300 の整数で入力してください。"},
        {"tis", "fHasu", "切捨", "'切捨' は有効な整数値ではありません。\r\n" + hasu},
        {"tis", "fHasu", "9", "端数処理 には 1～3 の値を入力してください。\r\n" + hasu},
        {"fuk", "fMaru1", "x",
         "'x' は有効な整数値ではありません (ﾏﾙﾒ桁)\r\nﾏﾙﾒ桁 は 0～9 の整数で入力してください。"},
        {"kis", "fSyuTai", "経費",
         "'経費' は有効な整数値ではありません\r\n1.ｺｰﾄﾞ、2.材料、3.経費 のいずれかを入力してください。"},
        {"kis", "fMaru1", "A",
         "'A' は有効な整数値ではありません (桁)\r\n桁 は 0～9 の整数で入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field + " " + c.typed.toStdString());
        std::unique_ptr<QDialog> window;
        TZEGrid* grid = nullptr;
        const std::string w = c.window;
        if (w == "hat") {
            auto d = std::make_unique<masters::TFrmHat>(*dbm_);
            grid = d->DBGrd1;
            window = std::move(d);
        } else if (w == "tis") {
            auto d = std::make_unique<masters::TFrmTis>(*dbm_);
            grid = d->DBGrd1;
            window = std::move(d);
        } else if (w == "fuk") {
            auto d = std::make_unique<masters::TFrmFuk1>(*dbm_);
            grid = d->DBGrd1;
            window = std::move(d);
        } else {
            auto d = std::make_unique<masters::TFrmKis2>(*dbm_);
            grid = d->DBGrd1;
            window = std::move(d);
        }
        showWithKeysIn(*window, *grid);
        press(Qt::Key_Insert);
        for (int i = 0; i < 20 && grid->SelectedField() != c.field; ++i) {
            press(Qt::Key_Tab);
        }
        ASSERT_EQ(grid->SelectedField(), c.field);
        type(c.typed);
        press(Qt::Key_Tab);
        EXPECT_EQ(grid->SelectedField(), c.field);
        const std::exception_ptr error = grid->Model()->lastError();
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
        window->reject();
        settle();
    }
}

// The customers and the composite formulas are grids of windows of their own.
TEST_F(MasterGridTyping, CustomersAndFormulasKeepTheNextStoredRow) {
    {
        db::Table t(dbm_->Session1, "ZOLTTBL6", "M8TIS.DB");
        t.open();
        for (const auto& [code, name] : before_) {
            t.append();
            t.field("fTeiCD").setInteger(code);
            t.field("fTei1").setString(name);
            t.post();
        }
        masters::TFrmTis d(*dbm_);
        showWithKeysIn(d, *d.DBGrd1);
        press(Qt::Key_Insert);
        ASSERT_EQ(d.TblTis.state(), db::TableState::Insert);
        EXPECT_EQ(d.DBGrd1->SelectedField(), "fTeiCD");
        typeRow(*d.DBGrd1, {"17", "町田ブロック工業"});
        EXPECT_EQ(stored("M8TIS.DB", "fTeiCD", "fTei1"),
                  (Rows{{1, "山田建設"}, {2, "鈴木工務店"}, {17, "町田ブロック工業"}}));
        EXPECT_EQ(d.TblTis.state(), db::TableState::Insert);
        d.reject();
        settle();
    }
    {
        seed("M6FUK.DB", "fCD", "fMei", before_);
        dbm_->TblDrv.open();
        dbm_->TblDrv.append();
        dbm_->TblDrv.post();
        masters::TFrmFuk1 d(*dbm_);
        showWithKeysIn(d, *d.DBGrd1);
        press(Qt::Key_Insert);
        ASSERT_EQ(d.DBGrd1->SelectedField(), "fCD");
        typeRow(*d.DBGrd1, {"17", "ﾌﾞﾛｯｸ", "A*B"});
        EXPECT_EQ(stored("M6FUK.DB", "fCD", "fMei"),
                  (Rows{{1, "山田建設"}, {2, "鈴木工務店"}, {17, "ﾌﾞﾛｯｸ"}}));
        d.reject();
        settle();
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// 提出先設定: after Tab from the last cell has stored a row, the keys wait in a fresh row; ↓ or ↑ on
// it asks nothing about its empty code and stores nothing, as the other master lists drop it.
TEST_F(MasterGridTyping, AFreshRowAfterAPostIsLeftWithoutAQuestion) {
    for (const int key : {Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(key == Qt::Key_Down ? "Down" : "Up");
        {
            db::Table t(dbm_->Session1, "ZOLTTBL6", "M8TIS.DB");
            t.open();
            while (!t.isEmpty()) {
                t.first();
                t.del();
            }
        }
        masters::TFrmTis d(*dbm_);
        showWithKeysIn(d, *d.DBGrd1);
        press(Qt::Key_Insert);
        typeRow(*d.DBGrd1, {"17", "町田ブロック工業"});
        ASSERT_EQ(d.TblTis.state(), db::TableState::Insert) << "the keys wait in a fresh row";
        press(key);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(stored("M8TIS.DB", "fTeiCD", "fTei1"), (Rows{{17, "町田ブロック工業"}}));
        d.reject();
        settle();
        messages_.clear();
    }
}

// 提出先設定 as it was met: a click on 303's 提出先下段, Alt+N meant for the main window's menu, then
// T. Alt+N types nothing, into the cell or into its open editor. Closing by the close box asks
// whether to save: ｷｬﾝｾﾙ keeps the window with the keys in the cell, いいえ leaves the stored row as
// it was, はい stores what was typed.
TEST_F(MasterGridTyping, ClosingWithACellTypedAsksWhetherToSaveIt) {
    {
        db::Table t(dbm_->Session1, "ZOLTTBL6", "M8TIS.DB");
        t.open();
        for (const int code : {301, 303, 305}) {
            t.append();
            t.field("fTeiCD").setInteger(code);
            t.field("fTei1").setString("山田建設");
            t.field("fTei2").setString("本店");
            t.post();
        }
    }
    const auto lowerOf303 = [this] {
        db::Table t(dbm_->Session1, "ZOLTTBL6", "M8TIS.DB");
        t.open();
        return t.findKey({303}) ? t.field("fTei2").asString() : std::string("(none)");
    };
    struct Case {
        ui::Answer answer;
        bool closes;
        const char* stored;
    };
    for (const Case& c : {Case{ui::Answer::Cancel, false, "本店"}, Case{ui::Answer::No, true, "本店"},
                          Case{ui::Answer::Yes, true, "t"}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        saveAnswer_ = c.answer;
        messages_.clear();
        masters::TFrmTis d(*dbm_);
        showWithKeysIn(d, *d.DBGrd1);
        TZEGrid& grid = *d.DBGrd1;
        ASSERT_EQ(grid.Columns().at(2).FieldName, "fTei2");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(1, 2)).center());
        settle();
        ASSERT_EQ(d.TblTis.field("fTeiCD").asInteger(), 303);
        press(Qt::Key_N, Qt::AltModifier);
        press(Qt::Key_T);
        ASSERT_NE(grid.InplaceEditor(), nullptr);
        EXPECT_EQ(grid.InplaceEditor()->text(), "t");
        press(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(grid.InplaceEditor()->text(), "t");

        d.close();
        settle();
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_EQ(lowerOf303(), c.stored);
        if (!c.closes) {
            // The keys are where they were: typing goes on in the cell.
            ASSERT_NE(grid.InplaceEditor(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), grid.InplaceEditor());
            press(Qt::Key_U);
            EXPECT_EQ(grid.InplaceEditor()->text(), "tu");
            saveAnswer_ = ui::Answer::No;
            d.close();
            settle();
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(lowerOf303(), "本店");
        }
    }
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), kSave), static_cast<long>(messages_.size()))
        << "no other box";
}

// The other kinds of master window ask alike when 閉じる is clicked with a row typed, its last cell
// still open. A row the post refuses keeps the window open on the refused cell; a new row nothing
// was typed into goes without a question.
TEST_F(MasterGridTyping, EveryMasterWindowAsksAndARefusedRowKeepsItOpen) {
    seed("M6TANI.DB", "fCode", "fMei", {{1, "式"}});
    seed("M6FUK.DB", "fCD", "fMei", {{1, "式"}});
    dbm_->TblDrv.open();
    dbm_->TblDrv.append();
    dbm_->TblDrv.post();
    struct Window {
        std::unique_ptr<masters::MasterWindow> window;
        TZEGrid* grid;
        QPushButton* close;
    };
    struct Case {
        const char* name;
        std::function<Window(core::TFrmDbm&)> create;
        const char* table;
        const char* code;
        const char* text;
        const char* refusal;  // of a row without its code
    };
    const std::vector<Case> cases{
        {"units",
         [](core::TFrmDbm& dbm) {
             auto d = std::make_unique<masters::TFrmTani>(dbm);
             Window w{nullptr, d->DBGrd1, d->Button1};
             w.window = std::move(d);
             return w;
         },
         "M6TANI.DB", "fCode", "fMei", "\r\nコード を入力してください。"},
        {"composite formulas",
         [](core::TFrmDbm& dbm) {
             auto d = std::make_unique<masters::TFrmFuk1>(dbm);
             Window w{nullptr, d->DBGrd1, d->Button1};
             w.window = std::move(d);
             return w;
         },
         "M6FUK.DB", "fCD", "fMei", "\r\nｺｰﾄﾞ を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto closeClicked = [](const Window& w) {
            QTest::mouseClick(w.close, Qt::LeftButton);
            settle();
        };
        {
            Window w = c.create(*dbm_);
            showWithKeysIn(*w.window, *w.grid);
            press(Qt::Key_Insert);
            type("7");
            press(Qt::Key_Tab);
            type("ｹｰｽ");
            ASSERT_NE(w.grid->InplaceEditor(), nullptr);
            saveAnswer_ = ui::Answer::Yes;
            messages_.clear();
            closeClicked(w);
            EXPECT_EQ(questions(), 1);
            EXPECT_FALSE(w.window->isVisible());
            EXPECT_EQ(stored(c.table, c.code, c.text), (Rows{{1, "式"}, {7, "ｹｰｽ"}}));
        }
        {
            // No code: はい is refused, the cursor goes to the code; いいえ then gives the row up.
            Window w = c.create(*dbm_);
            showWithKeysIn(*w.window, *w.grid);
            press(Qt::Key_Insert);
            press(Qt::Key_Tab);
            type("ﾛｰﾙ");
            messages_.clear();
            closeClicked(w);
            EXPECT_EQ(questions(), 1);
            EXPECT_TRUE(w.window->isVisible());
            ASSERT_EQ(messages_.size(), 2U);
            EXPECT_EQ(messages_[1], c.refusal);
            EXPECT_EQ(w.grid->SelectedField(), c.code);
            saveAnswer_ = ui::Answer::No;
            closeClicked(w);
            EXPECT_FALSE(w.window->isVisible());
            EXPECT_EQ(stored(c.table, c.code, c.text), (Rows{{1, "式"}, {7, "ｹｰｽ"}}));
        }
        {
            Window w = c.create(*dbm_);
            showWithKeysIn(*w.window, *w.grid);
            press(Qt::Key_Insert);
            messages_.clear();
            closeClicked(w);
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            EXPECT_FALSE(w.window->isVisible());
        }
    }
}

}  // namespace
