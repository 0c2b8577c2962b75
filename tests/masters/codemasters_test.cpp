// The code-master dialogs over a master folder and a work folder of their own: the navigator bar,
// the field limits, record counts and guidance, the protected rows, the two selection modes and
// the remark kinds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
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
#include "masters/dbnavigator.h"
#include "masters/masterwindow.h"
#include "masters/tfrmbco.h"
#include "masters/tfrmhat.h"
#include "masters/tfrmjmei.h"
#include "masters/tfrmkom.h"
#include "masters/tfrmprh.h"
#include "masters/tfrmsya.h"
#include "masters/tfrmtani.h"
#include "masters/tfrmtnt.h"
#include "masters/tfrtanikb.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<const char*, db::Value>>;
using masters::CodeMasterForm;
using Factory = std::function<std::unique_ptr<CodeMasterForm>(core::TFrmDbm&)>;

template <class Dialog>
Factory make() {
    // Construction waits until the factory is called, so a table of cases can be built first and
    // each dialog opens its table only when its turn comes.
    return [](core::TFrmDbm& dbm) { return std::make_unique<Dialog>(dbm); };
}

Factory makeBco(std::int16_t kind) {
    return [kind](core::TFrmDbm& dbm) {
        auto d = std::make_unique<masters::TFrmBco>(dbm);
        // The kind is set before the dialog is handed over, so the caller finds the right table
        // open: 0 gives M6BCO.DB, 1 gives M8MBC.DB.
        d->SetRemarkKind(kind);
        return std::unique_ptr<CodeMasterForm>(std::move(d));
    };
}

class CodeMastersTest : public ::testing::Test {
protected:
    // Qt widgets can't be created without an application object, so it has to exist before the
    // first test builds a dialog.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    // The order matters: the folders come first, then the tables in them, and only then the data
    // module whose aliases point there. Each test gets a folder of its own, so rows don't carry
    // over from one test to the next.
    CodeMastersTest() {
        root_ = testsupport::FreshTestFolder("codemasters-");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // Session0 with ZOLTINI6 reaches the work folder, Session1 with ZOLTTBL6 the master
        // folder. The tests must keep these pairs together to find their tables.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        // Each message box is recorded and answered at once, so no test waits for a user. answer_
        // is read when the box comes up, so a test sets it before the step that asks.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m);
            return answer_;
        });
    }

    ~CodeMastersTest() override {
        // The answering function holds this, so it goes first. The data module follows before its
        // folder is removed, and the error_code form keeps a failed removal from throwing out of
        // the destructor.
        boxAnswers_.reset();
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void addMaster(const char* table, const Values& values) {
        // The row is written through a table object of its own. A dialog that is already open has
        // to refresh its grid before it can be expected to show the row.
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    int count(const char* table) {
        // Counting through a separate table object tells what is stored, independent of the
        // dialog's own table.
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        return t.recordCount();
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<ui::Message> messages_;
    // Tests that leave this alone answer each box with OK.
    ui::Answer answer_ = ui::Answer::Ok;
};

TEST_F(CodeMastersTest, NavigatorMovesEditsAndFollowsTheTableState) {
    using N = masters::DBNavigator;
    // Codes 1 to 3 give a first, a middle and a last row, enough to see the move buttons go out at
    // both ends.
    for (int code : {1, 2, 3}) {
        addMaster("M6TNT.DB", {{"fTanCD", code}, {"fTMei", "担当" + std::to_string(code)}});
    }
    db::Table table(dbm_->Session1, "ZOLTTBL6", "M6TNT.DB");
    ui::DataSource source;
    source.setDataSet(&table);
    N nav;
    nav.setDataSource(&source);
    EXPECT_FALSE(nav.button(N::nbInsert)->isEnabled()) << "closed table";
    table.open();
    nav.setDataSource(&source);

    nav.BtnClick(N::nbLast);
    EXPECT_EQ(table.field("fTanCD").asInteger(), 3);
    EXPECT_FALSE(nav.button(N::nbNext)->isEnabled());
    nav.BtnClick(N::nbPrior);
    EXPECT_EQ(table.field("fTanCD").asInteger(), 2);
    nav.BtnClick(N::nbFirst);
    EXPECT_EQ(table.field("fTanCD").asInteger(), 1);
    EXPECT_FALSE(nav.button(N::nbPrior)->isEnabled());

    nav.BtnClick(N::nbEdit);
    EXPECT_TRUE(nav.button(N::nbPost)->isEnabled());
    EXPECT_FALSE(nav.button(N::nbEdit)->isEnabled());
    // The change is made only to be cancelled: the name must return to the stored 担当1.
    table.field("fTMei").setString("変更");
    nav.BtnClick(N::nbCancel);
    EXPECT_EQ(table.field("fTMei").asString(), "担当1");

    nav.BtnClick(N::nbInsert);
    // Code 2 is already stored, so the post fails with a key violation. The table stays in Insert
    // with the row still open, which is why changing the code to 9 is enough for the second post,
    // and 3 + 1 = 4 rows result.
    table.field("fTanCD").setInteger(2);
    EXPECT_THROW(nav.BtnClick(N::nbPost), db::KeyViolation);
    EXPECT_EQ(table.state(), db::TableState::Insert);
    EXPECT_TRUE(nav.button(N::nbPost)->isEnabled());
    table.field("fTanCD").setInteger(9);
    nav.BtnClick(N::nbPost);
    EXPECT_EQ(table.recordCount(), 4);

    // The delete asks first; a cancelled question keeps the row.
    answer_ = ui::Answer::Cancel;
    nav.BtnClick(N::nbDelete);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, N::kDeleteQuestion);
    EXPECT_EQ(table.recordCount(), 4);
    answer_ = ui::Answer::Ok;
    nav.BtnClick(N::nbDelete);
    EXPECT_EQ(table.recordCount(), 3);
    // With ConfirmDelete off the row goes unasked: the rows fall from 3 to 2 while the messages
    // stay at the 2 from the deletes before.
    nav.ConfirmDelete = false;
    nav.BtnClick(N::nbDelete);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(messages_.size(), 2u);
}

// Every member: its table, caption, record-count place, code limits and whether the code is
// required; the code column's guidance shows at creation.
TEST_F(CodeMastersTest, EachDialogOpensItsTableWithItsLimits) {
    struct Case {
        const char* name;
        Factory create;
        const char* caption;
        const char* table;
        const char* code;
        int min;
        int max;
        bool required;
        // True when the record count stands in Label1, false when it stands in the second status
        // panel.
        bool countInLabel;
        const char* guidance;
        const char* close;
    };
    const std::vector<Case> cases{
        {"kom", make<masters::TFrmKom>(), "工事項目名設定", "M6KOM.DB", "fCD", 1, 999, true, true,
         "工事項目 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる"},
        {"bco", makeBco(0), "備考設定", "M6BCO.DB", "fBikCD", 1, 999, true, false,
         "備考 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる"},
        {"mbc", makeBco(1), "明細備考設定", "M8MBC.DB", "fBikCD", 1, 999, true, false,
         "備考 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる"},
        {"tani", make<masters::TFrmTani>(), "単位設定", "M6TANI.DB", "fCode", 1, 40, true, true,
         "単位 ｺｰﾄﾞ番号（１～４０ 重複はできません。）", "閉じる"},
        {"tnt", make<masters::TFrmTnt>(), "担当者設定", "M6TNT.DB", "fTanCD", 1, 999, true, true,
         "担当者 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる"},
        {"jmei", make<masters::TFrmJMei>(), "条件名設定", "M6JYOMEI.DB", "fCD", 1, 9999, true, false,
         "コード番号（数字４桁以内 重複はできません。）", "閉じる"},
        {"prh", make<masters::TFrmPrh>(), "明細印刷ﾍｯﾀﾞ設定", "M8PRH.db", "fCD", 1, 99, true, false,
         "ｺｰﾄﾞ番号（数字２桁以内 重複はできません。）", "閉じる"},
        {"hat", make<masters::TFrmHat>(), "発注先設定", "M6HAT.db", "fCD", 1, 999, false, true,
         "発注先 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる(&C)"},
        {"sya", make<masters::TFrmSya>(), "自社名設定", "M8SYA.db", "fCD", 1, 999, false, false,
         "自社名 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", "閉じる(&C)"},
        {"tanikb", make<masters::TFrTaniKB>(), "建設物価単位設定", "TaniTbl.db", "fCD", 1, 99, true, true,
         "単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）", "閉じる"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = c.create(*dbm_);
        db::Table& t = d->table();
        ASSERT_TRUE(t.active());
        EXPECT_EQ(t.tableName(), c.table);
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(d->Button1->text().toStdString(), c.close);
        EXPECT_EQ(d->PanelText(0), c.guidance);
        EXPECT_EQ(d->CountText(), "登録件数 0 件");
        // The count is shown in one place only, so the label's visibility and an empty panel 1 go
        // together. isVisibleTo is asked because the dialog hasn't been shown yet and isVisible
        // would be false for all its children.
        EXPECT_EQ(d->Label1->isVisibleTo(d.get()), c.countInLabel);
        EXPECT_EQ(d->PanelText(1).empty(), c.countInLabel);

        t.insert();
        // Tries the values just outside the limits, 0 and 41 for the units with 1 to 40. The
        // refusal comes when the field is set, not at the post, and leaves the field null.
        for (int bad : {c.min - 1, c.max + 1}) {
            EXPECT_THROW(t.field(c.code).setInteger(bad), std::runtime_error) << bad;
            EXPECT_TRUE(t.field(c.code).isNull());
        }
        // The new row still has no code here. A refused post must keep it in Insert, as the next
        // lines fill in the code and post the same row.
        if (c.required) {
            EXPECT_THROW(t.post(), std::runtime_error);
            EXPECT_EQ(t.state(), db::TableState::Insert);
        }
        t.field(c.code).setInteger(c.max);
        t.post();
        // The lower limit is accepted by the field but not posted; the code is overwritten with
        // min + 3. For the condition names, where 1 to 3 can't be deleted, that gives 4, which
        // can. With limits 1 and 40 the stored rows are 40 and 4, hence a count of 2.
        t.insert();
        t.field(c.code).setInteger(c.min);
        EXPECT_EQ(t.field(c.code).asInteger(), c.min);
        // Row 1 is protected in two dialogs; the count is what this part is about.
        t.field(c.code).setInteger(c.min + 3);
        t.post();
        EXPECT_EQ(d->CountText(), "登録件数 2 件");
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->DBGrd1->model()->rowCount(), 2);
        // The row just posted is still the current one, so this deletes min + 3 and not the
        // maximum. For the print headers the maximum is 99, a protected row whose delete would
        // throw.
        t.del();
        EXPECT_EQ(d->CountText(), "登録件数 1 件");
        // The table is back in browse with nothing typed, so closing has nothing to ask about.
        d->reject();
        EXPECT_FALSE(t.active()) << "closing closes the table";
    }
}

TEST_F(CodeMastersTest, ColumnsShowTheirGuidance) {
    addMaster("M8SYA.db", {{"fCD", 1}});
    masters::TFrmSya sya(*dbm_);
    // The grid needs a row before a column can be selected in it, so the row is stored first and
    // the model refreshed.
    sya.DBGrd1->Model()->Refresh();
    sya.DBGrd1->setSelectedIndex(9);
    EXPECT_EQ(sya.PanelText(0), "メールアドレス（半角３２文字以内）");

    // The print headers choose the guidance by field: the picture column stands 12th in the grid.
    masters::TFrmPrh prh(*dbm_);
    // This row is added after the dialog opened its table, so the refresh below is what brings it
    // into the grid.
    addMaster("M8PRH.db", {{"fCD", 1}});
    prh.DBGrd1->Model()->Refresh();
    // Column indexes count from 0, so 11 is the 12th column. The field name is checked as well, to
    // show that the guidance belongs to that field.
    prh.DBGrd1->setSelectedIndex(11);
    EXPECT_EQ(prh.DBGrd1->SelectedField(), "fImgM");
    EXPECT_EQ(prh.PanelText(0), "画像欄 入力（全角６文字以内）");
    EXPECT_EQ(masters::PrintHeaderGuidance("fURLM"), "ＵＲＬ欄 入力（全角１５文字以内）");
    // A field without guidance gives an empty text, not an error.
    EXPECT_EQ(masters::PrintHeaderGuidance("fNone"), "");

    masters::TFrmBco detail(*dbm_);
    // The kind is changed before the row is added, and the row goes to M8MBC.DB, the table this
    // kind shows.
    detail.SetRemarkKind(masters::TFrmBco::kDetailRemarks);
    addMaster("M8MBC.DB", {{"fBikCD", 1}});
    detail.DBGrd1->Model()->Refresh();
    detail.DBGrd1->setSelectedIndex(1);
    EXPECT_EQ(detail.PanelText(0), "備考名称（１５文字以内）");
}

TEST_F(CodeMastersTest, DetailRemarksKeepToTheirOwnTable) {
    addMaster("M6BCO.DB", {{"fBikCD", 1}, {"fBikou", "雨天順延"}});
    masters::TFrmBco d(*dbm_);
    d.SetRemarkKind(masters::TFrmBco::kDetailRemarks);
    EXPECT_EQ(d.RemarkKind(), 1);
    // M6BCO.DB already has a row, so a count of 0 shows that the dialog has moved to the other
    // table.
    EXPECT_EQ(d.CountText(), "登録件数 0 件");
    d.TblBco.insert();
    // The same code 1 is stored in the general remarks; it is no duplicate here, because the two
    // kinds have separate tables.
    d.TblBco.field("fBikCD").setInteger(1);
    // 20 full-width characters: 40 bytes, cut to the table's 30.
    d.TblBco.field("fBikou").setString("一二三四五六七八九十一二三四五六七八九十");
    d.TblBco.post();
    // At two bytes a character, 30 bytes hold 15 characters, so the text ends after the second 五
    // with no character split.
    EXPECT_EQ(d.TblBco.field("fBikou").asString(), "一二三四五六七八九十一二三四五");
    d.accept();

    // The general remarks are read back through a new table object: still one row, with its text
    // unchanged.
    db::Table remarks(dbm_->Session1, "ZOLTTBL6", "M6BCO.DB");
    remarks.open();
    ASSERT_EQ(remarks.recordCount(), 1);
    EXPECT_EQ(remarks.field("fBikou").asString(), "雨天順延");
}

TEST_F(CodeMastersTest, ProtectedRowsStay) {
    struct Case {
        const char* name;
        Factory create;
        const char* table;
        std::vector<int> refused;
        int deleted;
        // Empty means that the message names the code, so the expected text is built for each code
        // in the loop below.
        std::string message;
        bool beep;
    };
    const std::vector<Case> cases{
        {"jmei", make<masters::TFrmJMei>(), "M6JYOMEI.DB", {1, 2, 3}, 4, "このﾚｺｰﾄﾞは削除できません", false},
        {"prh", make<masters::TFrmPrh>(), "M8PRH.db", {98, 99}, 97, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int code : c.refused) {
            addMaster(c.table, {{"fCD", code}});
        }
        addMaster(c.table, {{"fCD", c.deleted}});
        auto d = c.create(*dbm_);
        db::Table& t = d->table();
        for (int code : c.refused) {
            // Cleared for each code, so the size check proves that this one delete gave exactly
            // one warning.
            messages_.clear();
            ASSERT_TRUE(t.findKey({code}));
            // The refusal reaches the caller as ui::Abort after the warning has been shown, and
            // the row stays.
            EXPECT_THROW(t.del(), ui::Abort);
            ASSERT_EQ(messages_.size(), 1u);
            const std::string expected = c.message.empty() ? "\r\nｺｰﾄﾞ " + std::to_string(code) +
                                                                 "はｼｽﾃﾑで使用されています。削除できません。"
                                                           : c.message;
            EXPECT_EQ(messages_[0].text, expected);
            EXPECT_EQ(messages_[0].kind, ui::MessageKind::Warning);
            EXPECT_EQ(messages_[0].beep, c.beep);
        }
        ASSERT_TRUE(t.findKey({c.deleted}));
        t.del();
        // Only the unprotected row is gone: 3 rows remain for the condition names, 2 for the print
        // headers.
        EXPECT_EQ(count(c.table), static_cast<int>(c.refused.size()));
        EXPECT_EQ(d->CountText(), masters::RecordCountText(static_cast<int>(c.refused.size())));
    }
}

class HeaderTarget : public masters::ConditionNameTarget, public masters::PrintHeaderTarget {
public:
    // Neither table is owned. A test sets the one its dialog writes to before the choice is made;
    // the accessors dereference the pointer without a check.
    db::Table* header = nullptr;
    db::Table* item = nullptr;
    db::Table& HeaderTable() override { return *header; }
    db::Table& ItemTable() override { return *item; }
};

TEST_F(CodeMastersTest, ConditionNamesAreChosenIntoTheHeader) {
    // This set leaves fMei2 to fMei5 unset; the second choice below relies on these gaps.
    addMaster("M6JYOMEI.DB", {{"fCD", 1}, {"fMei", "標準"}, {"fMei1", "工事名"}, {"fMei6", "支払"}});
    addMaster("M6JYOMEI.DB", {{"fCD", 5},
                              {"fMei", "官庁"},
                              {"fMei1", "件名"},
                              {"fMei2", "場所"},
                              {"fMei3", "期限"},
                              {"fMei4", "備考"},
                              {"fMei5", "概要"},
                              {"fMei6", "条件"}});
    db::Table header(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB");
    header.open();
    header.insert();
    header.field("fMisNo").setString("A1");
    // An old value in the first field shows that the choice replaces what was there and doesn't
    // just fill blanks.
    header.field("fJyo1").setString("旧");
    header.post();

    HeaderTarget target;
    target.header = &header;
    masters::TFrmJMei d(*dbm_);
    // Master mode: double-click edits, it does not choose.
    d.DBGrd1DblClick();
    EXPECT_EQ(header.state(), db::TableState::Browse);
    EXPECT_EQ(d.result(), 0);

    // Selection mode hides what serves editing, which is the navigator, the status bar and the
    // close button, and offers OK and Cancel with whole rows selected.
    d.SetSelectionMode(target);
    EXPECT_EQ(d.windowTitle().toStdString(), "条件名選択");
    EXPECT_FALSE(d.DBNavigator1->isVisibleTo(&d));
    EXPECT_FALSE(d.StBar1->isVisibleTo(&d));
    EXPECT_FALSE(d.Button1->isVisibleTo(&d));
    EXPECT_TRUE(d.BtnOk->isVisibleTo(&d));
    EXPECT_TRUE(d.BtnCan->isVisibleTo(&d));
    EXPECT_EQ(d.DBGrd1->Options().count(TZEGrid::dgRowSelect), 1u);

    // The choice takes the current row, so the cursor is placed on set 5 before the double-click.
    ASSERT_TRUE(d.TblJMei.findKey({5}));
    d.DBGrd1DblClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The window posts the header; the choice leaves it in edit.
    ASSERT_EQ(header.state(), db::TableState::Edit);
    const char* expected[] = {"件名", "場所", "期限", "備考", "概要", "条件"};
    // Caption i + 1 goes to the header field of the same number: 件名 from fMei1 to fJyo1, and so on
    // up to 条件 in fJyo6.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(header.field("fJyo" + std::to_string(i + 1)).asString(), expected[i]);
    }
    // Drops the first choice, so the second one starts from the stored header, where only fJyo1 is
    // filled.
    header.cancel();

    // Set 1 has blank captions; they are copied as blanks.
    masters::TFrmJMei again(*dbm_);
    again.SetSelectionMode(target);
    ASSERT_TRUE(again.TblJMei.findKey({1}));
    // The OK button chooses the current row just as the double-click did, this time set 1.
    again.BtnOk->click();
    EXPECT_EQ(header.field("fJyo1").asString(), "工事名");
    EXPECT_TRUE(header.field("fJyo2").isNull());
}

TEST_F(CodeMastersTest, PrintHeaderChoiceAndAutomatic) {
    addMaster("M8PRH.db", {{"fCD", 12}, {"fMei", "標準"}});
    db::Table item(dbm_->Session0, "ZOLTINI6", "M8KBN.DB");
    item.open();
    item.insert();
    item.field("fMisNo").setString("A1");
    item.field("fKouNo").setInteger(3);
    item.post();
    HeaderTarget target;
    // Only the item table is set, since the print header choice writes there and not to the header
    // table.
    target.item = &item;

    masters::TFrmPrh d(*dbm_);
    EXPECT_FALSE(d.BtnAuto->isVisibleTo(&d));
    d.SetSelectionMode(target);
    EXPECT_EQ(d.windowTitle().toStdString(), "明細印刷ﾍｯﾀﾞ選択");
    EXPECT_TRUE(d.BtnAuto->isVisibleTo(&d));
    // The table's single row is the current one, so OK chooses code 12 without a search first.
    d.BtnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(item.state(), db::TableState::Browse) << "the choice is posted";
    // The row is reloaded before it is read, so the check sees the stored number. Here the dialog
    // posts its choice itself, whereas the condition names leave the header in edit.
    item.refresh();
    EXPECT_EQ(item.field("fPNo").asInteger(), 12);

    masters::TFrmPrh automatic(*dbm_);
    automatic.SetSelectionMode(target);
    automatic.BtnAuto->click();
    item.refresh();
    // The automatic choice stores 0 in place of the 12. The null check comes first, so a real 0 is
    // told apart from a field left empty.
    EXPECT_FALSE(item.field("fPNo").isNull());
    EXPECT_EQ(item.field("fPNo").asInteger(), 0);
}

// ✓ clicked while the 金額欄 cell of an existing header is typed into stores the text typed.
TEST_F(CodeMastersTest, PostTakesTheCellBeingTyped) {
    addMaster("M8PRH.db", {{"fCD", 12}, {"fMei", "標準"}, {"fKinM", "金額"}});
    masters::TFrmPrh d(*dbm_);
    d.show();
    // Qt has a focus widget only while one of its windows is active, and the typing below sends
    // its keys to that widget, so the test waits for activation.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_TRUE(d.TblPrh.findKey({12}));
    TZEGrid& grid = *d.DBGrd1;
    grid.setFocus();
    QApplication::processEvents();
    // The column is looked up by field name, so the test doesn't depend on the column order; -1
    // left over means the grid lacks the field.
    int column = -1;
    for (std::size_t i = 0; i < grid.Model()->columns().size(); ++i) {
        if (grid.Model()->columns()[i].FieldName == "fKinM") {
            column = static_cast<int>(i);
        }
    }
    ASSERT_GE(column, 0);
    grid.setSelectedIndex(column);
    // Each character to whatever has the keys: the first opens the cell's editor.
    for (const char c : std::string("Total")) {
        // The focus widget is asked for anew with each character, because the editor opened by the
        // first one takes the focus from the grid.
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar(c)));
        QApplication::processEvents();
    }
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    QToolButton* post = d.DBNavigator1->button(masters::DBNavigator::nbPost);
    EXPECT_TRUE(post->isEnabled());
    // The editor is still open at this point. The click has to carry its text into the field
    // before the post, or the stored value would remain 金額.
    QTest::mouseClick(post, Qt::LeftButton);
    QApplication::processEvents();
    // The text after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(messages_.empty()) << messages_.front().text;
    EXPECT_EQ(d.TblPrh.state(), db::TableState::Browse);
    db::Table stored(dbm_->Session1, "ZOLTTBL6", "M8PRH.db");
    stored.open();
    ASSERT_TRUE(stored.findKey({12}));
    EXPECT_EQ(stored.field("fKinM").asString(), "Total");
}

// Closing with a row typed asks; はい posts it, and a post the table refuses (a code already
// stored) is told and keeps the window with the row in edit.
TEST_F(CodeMastersTest, ClosingAsksAboutWhatWasTypedOrStaysOpen) {
    addMaster("M6KOM.DB", {{"fCD", 1}, {"fMei", "基礎"}});
    masters::TFrmKom d(*dbm_);
    d.show();
    d.TblKom.insert();
    // Code 1 is already stored, so the post that follows the Yes must fail.
    d.TblKom.field("fCD").setInteger(1);
    answer_ = ui::Answer::Yes;
    d.reject();
    // Two boxes in a fixed order: first the question whether to save, then the error from the
    // refused post.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].text, masters::MasterWindow::kSaveQuestion);
    EXPECT_EQ(messages_[0].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(messages_[1].kind, ui::MessageKind::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.TblKom.active());
    EXPECT_EQ(d.TblKom.state(), db::TableState::Insert);
    // With a free code the same row can be posted. Closing again still gets Yes as its answer, and
    // this time the window closes with 2 rows stored.
    d.TblKom.field("fCD").setInteger(2);
    d.TblKom.field("fMei").setString("躯体");
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count("M6KOM.DB"), 2);

    // An untouched new row is dropped without a question.
    messages_.clear();
    masters::TFrmKom again(*dbm_);
    // The row is inserted but no field is set, which is what sets this case apart from the one
    // above.
    again.TblKom.insert();
    again.reject();
    EXPECT_EQ(count("M6KOM.DB"), 2);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CodeMastersTest, PriceUnitTableIsCreatedInTheWorkFolderWhenMissing) {
    auto work = db::Database::open(db::Location::folderAt(root_ / "work"));
    // The fixture's work tables don't include this one, so the dialog has to create it when it
    // opens.
    ASSERT_FALSE(work->tableExists("TaniTbl.db"));
    {
        masters::TFrTaniKB d(*dbm_);
        d.TblTaniKB.insert();
        // 41 is beyond the 40 allowed in the other unit table but within the 1 to 99 of this one.
        d.TblTaniKB.field("fCD").setInteger(41);
        d.TblTaniKB.field("fTan").setString("ｍ３");
        d.TblTaniKB.post();
    }
    // The dialog above has been destroyed by now, and the row is read through the work folder's
    // alias, which shows where the table was created.
    db::Table t(dbm_->Session0, "ZOLTINI6", "TaniTbl.db");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("fTan").asString(), "ｍ３");
    // Opening again keeps the rows.
    masters::TFrTaniKB d(*dbm_);
    // A count of 1 shows that the existing table was opened as it stood and not created afresh.
    EXPECT_EQ(d.CountText(), "登録件数 1 件");
}

}  // namespace
