// The formula masters: the formula syntax check and key filter, the range kind and recalculation
// choices, the range checks before posting, and both dialogs over a master folder and a work folder
// of their own (legend, count, guidance, formula entry, range columns, constants L and M, closing).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/formularules.h"
#include "masters/masterwindow.h"
#include "masters/tfrmfuk1.h"
#include "masters/tfrmkis2.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker ignores allocations made inside fontconfig only. Weak, so
// that another test file of this executable may define the same list.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;
using masters::TFrmFuk1;
using masters::TFrmKis2;
using Values = std::vector<std::pair<const char*, db::Value>>;

// --- formula texts ------------------------------------------------------------------------------

TEST(FormulaCheck, SyntaxRules) {
    struct Case {
        const char* text;
        bool refused;
    };
    const std::vector<Case> cases{
        {"(-A)*B", false}, {"0.5*A+B", false}, {"A*.5", false},      {"A/0.5", false},       {"A/05", false},
        {"A/0+1", false},  {"A+", false},      {"A*(B))+(C", false}, {"(A+B)/(C-D)", false}, {"-A", true},
        {".5", true},      {"A2", true},       {"2A", true},         {"AB", true},           {"2(", true},
        {"A.5", true},     {"A+.5", true},     {"A/0", true},        {"A/0+B", true},        {")A(", true},
        {"(A", true},      {"A)", true},       {"()", true},         {"A,B", true},          {"A B", true},
        {"a+b", true},     {"A**B", true},     {"A+-B", true},       {"1..2", true},         {"A*全", true},
        {"A/0*(B)", true}, {"A/(0)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TFrmKis2::CheckFormula(c.text), c.refused);
        EXPECT_EQ(TFrmFuk1::CheckFormula(c.text), c.refused);
    }
}

TEST(FormulaCheck, LetterSetsOfTheTwoDialogs) {
    // U is no letter of the auto-calculated formulas; N, O and P pass the composite check though
    // they cannot be typed there; W and beyond belong to neither.
    EXPECT_TRUE(TFrmKis2::CheckFormula("A*U"));
    EXPECT_FALSE(TFrmFuk1::CheckFormula("A*U"));
    for (const char* text : {"N+O", "P*T", "V-K"}) {
        EXPECT_FALSE(TFrmKis2::CheckFormula(text)) << text;
        EXPECT_FALSE(TFrmFuk1::CheckFormula(text)) << text;
    }
    EXPECT_TRUE(TFrmKis2::CheckFormula("A+W"));
    EXPECT_TRUE(TFrmFuk1::CheckFormula("A+W"));
}

TEST(FormulaCheck, KeyFilter) {
    struct Case {
        char32_t key;
        bool kis;
        bool fuk;
    };
    const std::vector<Case> cases{
        {U'a', true, true},   {U'A', true, true},   {U'u', false, true},  {U'U', false, true},
        {U'n', true, false},  {U'O', true, false},  {U'p', true, false},  {U'v', true, true},
        {U'w', false, false}, {U'0', true, true},   {U'.', true, true},   {U'(', true, true},
        {U'/', true, true},   {U'\b', true, true},  {U'\t', true, true},  {U'\r', true, true},
        {0x1b, true, true},   {U' ', false, false}, {U',', false, false}, {U'Ａ', false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(masters::FormulaKeyAccepted(c.key, masters::kKisLetters), c.kis);
        EXPECT_EQ(masters::FormulaKeyAccepted(c.key, masters::kFukKeyLetters), c.fuk);
    }
}

TEST(PickList, TypedTextsAndValues) {
    EXPECT_EQ(masters::PickListValue("", masters::kSyuTaiPickList), 1);
    EXPECT_EQ(masters::PickListValue("2.材料", masters::kSyuTaiPickList), 2);
    EXPECT_EQ(masters::PickListValue("3.自動計算", masters::kKeiKuPickList), 3);
    // An entry of the other list is no entry of this one.
    EXPECT_THROW(masters::PickListValue("3.自動計算", masters::kSyuTaiPickList), std::runtime_error);
    EXPECT_EQ(masters::PickListValue("7", masters::kSyuTaiPickList), 7);
    EXPECT_THROW(masters::PickListValue("abc", masters::kKeiKuPickList), std::runtime_error);
}

// --- the dialogs --------------------------------------------------------------------------------

class FormulaMasterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    FormulaMasterTest() {
        root_ = testsupport::FreshTestFolder("formulamasters-");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->TblDrv.open();
        if (dbm_->TblDrv.isEmpty()) {
            dbm_->TblDrv.append();
            dbm_->TblDrv.post();
        }
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            kinds_.push_back(m.kind);
            return m.text == masters::MasterWindow::kSaveQuestion ? saveAnswer_ : ui::Answer::Ok;
        });
        boxAnswers_->answerInputs([this](const ui::InputRequest& r) -> std::optional<std::string> {
            prompts_.push_back(r.caption + "|" + r.prompt + "|" + r.initial);
            if (answers_.empty()) {
                return std::nullopt;
            }
            std::optional<std::string> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }

    ~FormulaMasterTest() override {
        boxAnswers_.reset();
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void addMaster(const char* table, const Values& values) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    // Lets the deferred work of the grids (row reads, column changes, posted keys) run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }

    static void show(QDialog& dlg, TZEGrid& grid) {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        grid.setFocus();
        settle();
    }

    // Each character goes to the widget that has the focus when it is typed (the grid, then the
    // cell editor its first key opened).
    static void typeInto(std::string_view typed) {
        for (const char c : typed) {
            QTest::keyClicks(QApplication::focusWidget(), QString(QChar(c)));
            settle();
        }
    }

    static std::string legend(const QTableWidget& grid, int row, int column) {
        const QTableWidgetItem* item = grid.item(row, column);
        return item != nullptr ? item->text().toStdString() : std::string("<none>");
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::vector<std::string> messages_;
    std::vector<ui::MessageKind> kinds_;
    ui::Answer saveAnswer_ = ui::Answer::Cancel;
    std::vector<std::string> prompts_;
    std::deque<std::optional<std::string>> answers_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

using KisTest = FormulaMasterTest;
using FukTest = FormulaMasterTest;

const Values kKisRow = {{"fCD1", 100}, {"fCD2", 1001}, {"fMei", "諸経費"}, {"fSyuTai", 3}, {"fKeiKu", 2}};

TEST_F(KisTest, OpensWithLegendCountAndGuidance) {
    addMaster("M6KIS.DB", kKisRow);
    TFrmKis2 dlg(*dbm_);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "自動計算品番設定");
    EXPECT_TRUE(dbm_->TblKis.active());
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 1 件");
    EXPECT_EQ(dlg.panelText(0).toStdString(), "品種ｺｰﾄﾞ番号(100-9999)入力");

    ASSERT_EQ(dlg.StrGrd1->rowCount(), 23);
    EXPECT_EQ(legend(*dlg.StrGrd1, 0, 1), "計算式記号");
    const std::vector<std::pair<int, std::pair<const char*, const char*>>> rows{
        {1, {"A", "マスター単価"}}, {3, {"V", "マスター定価"}},    {10, {"E", "労務単価 Ａ"}},
        {15, {"J", "単 価 率"}},    {16, {"-", "以下設定範囲内"}}, {22, {"P", "数量計（原価数）"}},
    };
    for (const auto& [row, cell] : rows) {
        EXPECT_EQ(legend(*dlg.StrGrd1, row, 0), cell.first) << row;
        EXPECT_EQ(legend(*dlg.StrGrd1, row, 1), cell.second) << row;
    }
    // The pick lists show in the grid; a value outside them shows nothing.
    EXPECT_EQ(dbm_->TblKis.field("fSyuTai").displayText(), "3.経費");
    EXPECT_EQ(dbm_->TblKis.field("fKeiKu").displayText(), "2.再計算する");
    dbm_->TblKis.edit();
    dbm_->TblKis.field("fKeiKu").clear();
    EXPECT_EQ(dbm_->TblKis.field("fKeiKu").displayText(), "");
    dbm_->TblKis.cancel();

    settle();
    dlg.DBGrd1->setSelectedIndex(TFrmKis2::colSiki2);
    EXPECT_EQ(dlg.panelText(0).toStdString(), "原価 計算式 入力（半角２６文字以内）");

    dlg.reject();
    EXPECT_FALSE(dbm_->TblKis.active());
}

TEST_F(KisTest, FormulaEntryUpperCasesOrRefuses) {
    addMaster("M6KIS.DB", kKisRow);
    TFrmKis2 dlg(*dbm_);
    db::Table& t = dbm_->TblKis;
    t.edit();
    t.field("fSiki1").setText("(k-a)*0.5");
    EXPECT_EQ(t.field("fSiki1").asString(), "(K-A)*0.5");

    // A refused formula: the message, the old value kept, and the silent abort.
    EXPECT_THROW(t.field("fSiki1").setText("a+u"), ui::Abort);
    EXPECT_THROW(t.field("fSiki2").setText("2a"), ui::Abort);
    // Longer than the field's 26 bytes: refused rather than cut into another formula.
    EXPECT_THROW(t.field("fSiki2").setText("A*1234567890+B*1234567890+1"), ui::Abort);
    const int width = t.field("fSiki2").size();
    EXPECT_EQ(messages_,
              (std::vector<std::string>{
                  masters::FormulaRefusal("単価計算式", masters::kKisLetters, t.field("fSiki1").size()),
                  masters::FormulaRefusal("原価計算式", masters::kKisLetters, width),
                  masters::FormulaRefusal("原価計算式", masters::kKisLetters, width)}));
    EXPECT_NE(messages_[2].find(std::to_string(width) + " 文字まで"), std::string::npos) << messages_[2];
    EXPECT_EQ(kinds_.front(), ui::MessageKind::Error);
    EXPECT_EQ(t.field("fSiki1").asString(), "(K-A)*0.5");
    EXPECT_TRUE(t.field("fSiki2").isNull());

    t.field("fSiki1").setText("");
    EXPECT_TRUE(t.field("fSiki1").isNull());
    t.post();
}

TEST_F(KisTest, RangeKindClearsAndRequiresRanges) {
    addMaster("M6KIS.DB", {{"fCD1", 100},
                           {"fCD2", 1001},
                           {"fSyuTai", 1},
                           {"fHSyuS", 100},
                           {"fHSyuE", 200},
                           {"fHinS1", 1001},
                           {"fHinE1", 2000},
                           {"fHinS2", 3001},
                           {"fHinE2", 4000},
                           {"fKeiKu", 1}});
    TFrmKis2 dlg(*dbm_);
    settle();
    db::Table& t = dbm_->TblKis;
    EXPECT_TRUE(dlg.required("fHinE1"));
    EXPECT_FALSE(dlg.DBGrd1->Columns()[TFrmKis2::colHSyuS].ReadOnly);

    t.edit();
    t.field("fSyuTai").setText("2.材料");
    EXPECT_EQ(t.field("fSyuTai").asInteger(), 2);
    for (const char* f : {"fHSyuS", "fHSyuE", "fHinS1", "fHinE1", "fHinS2", "fHinE2"}) {
        EXPECT_TRUE(t.field(f).isNull()) << f;
    }
    EXPECT_FALSE(dlg.required("fHSyuS"));
    t.post();
    settle();
    for (int c = TFrmKis2::colHSyuS; c <= TFrmKis2::colHinE2; ++c) {
        EXPECT_TRUE(dlg.DBGrd1->Columns()[static_cast<std::size_t>(c)].ReadOnly) << c;
    }
    EXPECT_FALSE(dlg.DBGrd1->Columns()[TFrmKis2::colSiki1].ReadOnly);

    // Back to kind 1: the ranges must be entered again before the row posts.
    t.edit();
    t.field("fSyuTai").setText("1");
    EXPECT_TRUE(dlg.required("fHSyuS"));
    try {
        t.post();
        FAIL() << "posted without its range";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("開始品種"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.state(), db::TableState::Edit);
    t.field("fHSyuS").setText("100");
    t.field("fHSyuE").setText("100");
    t.field("fHinS1").setText("1001");
    t.field("fHinE1").setText("1001");
    t.post();
    settle();
    EXPECT_FALSE(dlg.DBGrd1->Columns()[TFrmKis2::colHSyuS].ReadOnly);

    // An empty kind stores 1; a wrong one is refused with the field's value kept.
    t.edit();
    t.field("fKeiKu").setText("");
    EXPECT_EQ(t.field("fKeiKu").asInteger(), 1);
    EXPECT_THROW(t.field("fKeiKu").setText("4"), std::runtime_error);
    EXPECT_THROW(t.field("fSyuTai").setText("x"), std::runtime_error);
    EXPECT_EQ(t.field("fKeiKu").asInteger(), 1);
    t.cancel();
}

TEST_F(KisTest, RangeChecksBeforePosting) {
    struct Case {
        Values ranges;
        const char* message;
        ui::MessageKind kind;
        int column;
    };
    const std::vector<Case> cases{
        {{{"fHSyuS", 200}, {"fHSyuE", 100}, {"fHinS1", 1001}, {"fHinE1", 1001}},
         "\r\n品種範囲の誤り",
         ui::MessageKind::Error,
         TFrmKis2::colHSyuS},
        {{{"fHSyuS", 100}, {"fHSyuE", 100}, {"fHinS1", 2000}, {"fHinE1", 1001}},
         "\r\n品番１範囲の誤り",
         ui::MessageKind::Error,
         TFrmKis2::colHinS1},
        // A second start without its end: the empty end counts as 0.
        {{{"fHSyuS", 100}, {"fHSyuE", 100}, {"fHinS1", 1001}, {"fHinE1", 1001}, {"fHinS2", 3000}},
         "\r\n品番２範囲の誤り",
         ui::MessageKind::Error,
         TFrmKis2::colHinS2},
        {{{"fHSyuS", 100}, {"fHSyuE", 100}, {"fHinS1", 1001}, {"fHinE1", 1001}, {"fHinE2", 3000}},
         "\r\n開始品番２を入力してください",
         ui::MessageKind::Warning,
         TFrmKis2::colHinS2},
    };
    TFrmKis2 dlg(*dbm_);
    show(dlg, *dlg.DBGrd1);
    db::Table& t = dbm_->TblKis;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages_.clear();
        kinds_.clear();
        t.insert();
        t.field("fCD1").setInteger(500);
        t.field("fCD2").setInteger(5001);
        t.field("fSyuTai").setText("1");
        t.field("fKeiKu").setText("1");
        for (const auto& [name, value] : c.ranges) {
            t.field(name).setValue(value);
        }
        EXPECT_THROW(t.post(), ui::Abort);
        EXPECT_EQ(t.state(), db::TableState::Insert);
        EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        EXPECT_EQ(kinds_, std::vector<ui::MessageKind>{c.kind});
        EXPECT_EQ(dlg.DBGrd1->SelectedIndex(), c.column);
        t.cancel();
        settle();
    }
    // Kinds 2 and 3 are not checked.
    t.insert();
    t.field("fCD1").setInteger(500);
    t.field("fCD2").setInteger(5001);
    t.field("fSyuTai").setText("3.経費");
    t.field("fKeiKu").setText("3.自動計算");
    t.post();
    settle();
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 1 件");
    dlg.reject();
}

TEST_F(KisTest, LimitsRequiredFieldsAndDuplicates) {
    addMaster("M6KIS.DB", kKisRow);
    TFrmKis2 dlg(*dbm_);
    db::Table& t = dbm_->TblKis;
    t.insert();
    EXPECT_THROW(t.field("fCD1").setText("99"), std::runtime_error);
    EXPECT_THROW(t.field("fCD2").setText("91000"), std::runtime_error);
    EXPECT_THROW(t.field("fMaru1").setText("10"), std::runtime_error);
    EXPECT_TRUE(t.field("fCD1").isNull());
    t.field("fMaru1").setText("0");
    t.field("fCD1").setText("100");
    // The item code, range kind and recalculation choice are required.
    EXPECT_THROW(t.post(), std::runtime_error);
    t.field("fCD2").setText("1001");
    t.field("fSyuTai").setText("2");
    t.field("fKeiKu").setText("1");
    EXPECT_THROW(t.post(), db::KeyViolation);
    t.field("fCD2").setText("1002");
    t.post();
    settle();
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 2 件");
    t.del();
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 1 件");
}

TEST_F(KisTest, TypedFormulaKeysAndSkippedRangeColumns) {
    addMaster("M6KIS.DB", kKisRow);  // range kind 3
    TFrmKis2 dlg(*dbm_);
    show(dlg, *dlg.DBGrd1);
    TZEGrid& grid = *dlg.DBGrd1;

    // Typing into the price formula: U and the blank are refused, lower case stored upper-cased.
    grid.setSelectedIndex(TFrmKis2::colSiki1);
    QTest::keyClick(&grid, Qt::Key_A, Qt::NoModifier);
    settle();
    QLineEdit* editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "u +b");
    EXPECT_EQ(editor->text().toStdString(), "a+b");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    dbm_->TblKis.post();
    EXPECT_EQ(dbm_->TblKis.field("fSiki1").asString(), "A+B");

    // The name column takes any key.
    settle();
    grid.setSelectedIndex(TFrmKis2::colMei);
    QTest::keyClick(&grid, Qt::Key_U, Qt::NoModifier);
    settle();
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    EXPECT_EQ(grid.InplaceEditor()->text().toStdString(), "u");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Escape);
    settle();
    dbm_->TblKis.cancel();
    settle();

    // A row of kind 3 skips the range columns: forward with Tab, backward with Left.
    grid.setSelectedIndex(TFrmKis2::colSyuTai);
    settle();
    QTest::keyClick(&grid, Qt::Key_Tab);
    settle();
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colSiki1);
    QTest::keyClick(&grid, Qt::Key_Left);
    settle();
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colSyuTai);
    dlg.reject();
}

TEST_F(KisTest, ClosingAsksAndPostsWhatWasTyped) {
    addMaster("M6KIS.DB", kKisRow);
    saveAnswer_ = ui::Answer::Yes;
    {
        TFrmKis2 dlg(*dbm_);
        dbm_->TblKis.edit();
        dbm_->TblKis.field("fMei").setText("共通費");
        dlg.reject();
        EXPECT_EQ(messages_, std::vector<std::string>{std::string(masters::MasterWindow::kSaveQuestion)});
    }
    {
        // A row that cannot be posted keeps the dialog open.
        TFrmKis2 dlg(*dbm_);
        show(dlg, *dlg.DBGrd1);
        dbm_->TblKis.insert();
        dbm_->TblKis.field("fMei").setText("未完成");
        messages_.clear();
        dlg.reject();
        ASSERT_EQ(messages_.size(), 2U);
        EXPECT_EQ(kinds_[kinds_.size() - 1], ui::MessageKind::Error);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dbm_->TblKis.active());
        dbm_->TblKis.cancel();
        dlg.reject();
        EXPECT_FALSE(dlg.isVisible());
    }
    db::Table t(dbm_->Session1, "ZOLTTBL6", "M6KIS.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("fMei").asString(), "共通費");
}

// A formula typed into a new row with Tab through its cells: the cursor goes where Tab sends it
// (range 2 skips the range columns, range 1 enters them), Tab from the last cell stores the row, and ✓ on the
// new row that Tab started gives it up without asking about its empty fields.
TEST_F(KisTest, TabGoesOnAfterTheRangeKindAndTickLeavesTheUntouchedRow) {
    TFrmKis2 dlg(*dbm_);
    show(dlg, *dlg.DBGrd1);
    TZEGrid& grid = *dlg.DBGrd1;
    QTest::keyClick(&grid, Qt::Key_Insert);
    settle();
    ASSERT_EQ(dbm_->TblKis.state(), db::TableState::Insert);
    const auto cell = [&](const char* typed) {
        typeInto(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    };
    ASSERT_EQ(grid.SelectedIndex(), TFrmKis2::colCD1);
    cell("100");
    cell("1001");
    cell("K");
    ASSERT_EQ(grid.SelectedIndex(), TFrmKis2::colSyuTai);
    cell("2");
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colSiki1);
    // ← goes back over the range columns to the kind; 1 opens them, and Tab goes into the first of
    // them and stays there while the columns are set afresh; 2 again goes on to the formula.
    const auto left = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        settle();
    };
    left();
    ASSERT_EQ(grid.SelectedIndex(), TFrmKis2::colSyuTai);
    cell("1");
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colHSyuS);
    left();
    ASSERT_EQ(grid.SelectedIndex(), TFrmKis2::colSyuTai);
    cell("2");
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colSiki1);
    cell("K*0.08");
    EXPECT_EQ(grid.SelectedIndex(), TFrmKis2::colSiki1 + 1);
    cell("");
    cell("");
    cell("");
    ASSERT_EQ(grid.SelectedIndex(), TFrmKis2::colKeiKu);
    cell("2");
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    ASSERT_EQ(dbm_->TblKis.state(), db::TableState::Insert) << "a new row after the stored one";
    EXPECT_FALSE(dbm_->TblKis.modified());
    QTest::mouseClick(dlg.DBNavigator1->button(masters::DBNavigator::nbPost), Qt::LeftButton);
    settle();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(dbm_->TblKis.state(), db::TableState::Browse);
    db::Table t(dbm_->Session1, "ZOLTTBL6", "M6KIS.DB");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("fCD2").asInteger(), 1001);
    EXPECT_EQ(t.field("fSyuTai").asInteger(), 2);
    EXPECT_EQ(t.field("fSiki1").asString(), "K*0.08");
    dlg.reject();
}

TEST_F(FukTest, LegendFormulasAndCount) {
    addMaster("M6FUK.DB", {{"fCD", 1}, {"fMei", "標準"}, {"fSiki1", "A+B"}});
    dbm_->TblDrv.edit();
    dbm_->TblDrv.field("fFMSu1").setFloat(2.25);
    dbm_->TblDrv.post();
    TFrmFuk1 dlg(*dbm_);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "複合単価計算式設定");
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 1 件");
    EXPECT_EQ(dlg.panelText(0).toStdString(), "複合単価式 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）");
    ASSERT_EQ(dlg.StrGrd1->rowCount(), 20);
    EXPECT_EQ(legend(*dlg.StrGrd1, 15, 1), "雑材率１");
    EXPECT_EQ(legend(*dlg.StrGrd1, 17, 0), "U");
    EXPECT_EQ(legend(*dlg.StrGrd1, 17, 1), "補給率");
    EXPECT_EQ(legend(*dlg.StrGrd1, 18, 0), "L");
    EXPECT_EQ(legend(*dlg.StrGrd1, 18, 1), "定数（未設定）");  // L has no value yet: still named
    EXPECT_EQ(legend(*dlg.StrGrd1, 19, 1), "定数＝ 2.25");

    db::Table& t = dbm_->TblFuk;
    t.edit();
    // Letters the keyboard refuses still pass the check when pasted.
    t.field("fSiki2").setText("n*o+p");
    EXPECT_EQ(t.field("fSiki2").asString(), "N*O+P");
    EXPECT_THROW(t.field("fSiki1").setText("A+W"), ui::Abort);
    EXPECT_EQ(messages_, std::vector<std::string>{masters::FormulaRefusal(
                             "複合単価計算式", masters::kFukCheckLetters, t.field("fSiki1").size())});
    EXPECT_EQ(t.field("fSiki1").asString(), "A+B");
    EXPECT_THROW(t.field("fMaru2").setText("10"), std::runtime_error);
    t.post();

    t.insert();
    EXPECT_THROW(t.field("fCD").setText("0"), std::runtime_error);
    EXPECT_THROW(t.post(), std::runtime_error);  // the code is required
    t.field("fCD").setText("1");
    EXPECT_THROW(t.post(), db::KeyViolation);
    t.field("fCD").setText("9999");
    t.post();
    settle();
    EXPECT_EQ(dlg.panelText(1).toStdString(), "登録件数 2 件");

    // The formula columns take only the legend letters from the keyboard; other columns any key.
    dlg.DBGrd1->setSelectedIndex(TFrmFuk1::colSiki1);
    EXPECT_TRUE(dlg.DBGrd1KeyPress(U'n'));
    EXPECT_FALSE(dlg.DBGrd1KeyPress(U'u'));
    EXPECT_EQ(dlg.panelText(0).toStdString(), "複合単価計算式 入力（半角５０文字以内）");
    dlg.DBGrd1->setSelectedIndex(TFrmFuk1::colMei);
    EXPECT_FALSE(dlg.DBGrd1KeyPress(U'n'));
}

TEST_F(FukTest, EnterAfterACellGoesOnToTheNextColumn) {
    TFrmFuk1 dlg(*dbm_);
    show(dlg, *dlg.DBGrd1);
    TZEGrid& grid = *dlg.DBGrd1;
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    QTest::keyClick(&grid, Qt::Key_Insert);
    settle();
    ASSERT_EQ(grid.SelectedIndex(), TFrmFuk1::colCD);
    // The code, Enter, the name, Enter, the price formula, Enter: each typed into the focused cell.
    for (const auto& [typed, next] : {std::pair{"12", TFrmFuk1::colMei}, std::pair{"std", TFrmFuk1::colSiki1},
                                      std::pair{"a+b", TFrmFuk1::colSiki2}}) {
        typeInto(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(grid.SelectedIndex(), next) << "after " << typed;
    }
    saveAnswer_ = ui::Answer::Yes;
    dlg.reject();
    db::Table t(dbm_->Session1, "ZOLTTBL6", "M6FUK.DB");
    t.open();
    ASSERT_TRUE(t.findKey({12}));
    EXPECT_EQ(t.field("fMei").asString(), "std");
    EXPECT_EQ(t.field("fSiki1").asString(), "A+B");
}

TEST_F(FukTest, ConstantsAreAskedUntilANumberOrNothing) {
    TFrmFuk1 dlg(*dbm_);
    answers_ = {std::string("abc"), std::string("1.5")};
    dlg.fFLSu1->click();
    // Asked again with the refused text, the refusal naming the constant.
    EXPECT_EQ(prompts_, (std::vector<std::string>{"定数 Ｌの入力|定数 Ｌの値を入力してください|",
                                                  "定数 Ｌの入力|定数 Ｌの値を入力してください|abc"}));
    EXPECT_EQ(messages_, std::vector<std::string>{
                             "\r\n'abc' は有効な浮動小数点数ではありません（定数 Ｌ）\r\n数値で入力してく"
                             "ださい（小数も入力できます）。"});
    EXPECT_EQ(kinds_[0], ui::MessageKind::Error);
    EXPECT_DOUBLE_EQ(dbm_->TblDrv.field("fFLSu1").asFloat(), 1.5);
    EXPECT_EQ(dbm_->TblDrv.state(), db::TableState::Browse);
    EXPECT_EQ(legend(*dlg.StrGrd1, TFrmFuk1::kRowL, 1), "定数＝ 1.5");
    EXPECT_EQ(legend(*dlg.StrGrd1, TFrmFuk1::kRowM, 1), "定数（未設定）");
    EXPECT_EQ(legend(*dlg.StrGrd1, 17, 1), "補給率");

    // An empty answer and a cancel change nothing.
    answers_ = {std::string("")};
    dlg.fFMSu1->click();
    answers_ = {std::nullopt};
    dlg.fFMSu1->click();
    EXPECT_TRUE(dbm_->TblDrv.field("fFMSu1").isNull());
    EXPECT_EQ(legend(*dlg.StrGrd1, TFrmFuk1::kRowM, 1), "定数（未設定）");

    answers_ = {std::string("-0.125")};
    dlg.fFMSu1->click();
    EXPECT_DOUBLE_EQ(dbm_->TblDrv.field("fFMSu1").asFloat(), -0.125);
    EXPECT_EQ(legend(*dlg.StrGrd1, TFrmFuk1::kRowM, 1), "定数＝ -0.125");
    EXPECT_EQ(legend(*dlg.StrGrd1, TFrmFuk1::kRowL, 1), "定数＝ 1.5");
    dlg.reject();
    // The settings record stays open after the dialog.
    EXPECT_TRUE(dbm_->TblDrv.active());
}

}  // namespace
