// The customer dialog over a master folder and a work folder of its own: the entry rules of its
// fields, the single list and the group view, the stored view and grid layouts and their reset.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/settingsregistry.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "masters/tfrmtis.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using masters::TFrmTis;
using Values = std::vector<std::pair<const char*, db::Value>>;

// Runs the real dialog against throwaway master and work folders. The constructor creates the
// tables, maps both aliases and redirects the settings store; tests then put rows in with add()
// and build the dialog with open(). Message boxes are answered with Ok and kept in messages_, so
// no test waits for a user.
class CustomersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    CustomersTest() {
        root_ = testsupport::FreshTestFolder("customers-");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // Customer and group tables are reached through Session1 and the master folder, while the
        // layout files lie in the work folder. Both aliases have to be set before add() or a
        // dialog opens anything.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        // A store of its own: tests run side by side, and the view flag is what they look at.
        if (const char* old = std::getenv("ZOLT6_REGISTRY")) {
            // Copied into a string, since the pointer from getenv may no longer be valid after
            // setenv.
            savedRegistry_ = old;
        }
        ::setenv("ZOLT6_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m);
            return ui::Answer::Ok;
        });
    }

    // The box handler goes first because it captures this and writes to messages_. dbm_ is
    // released before the folders its sessions point to are deleted.
    ~CustomersTest() override {
        boxAnswers_.reset();
        if (savedRegistry_) {
            ::setenv("ZOLT6_REGISTRY", savedRegistry_->c_str(), 1);
        } else {
            ::unsetenv("ZOLT6_REGISTRY");
        }
        dbm_.reset();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Writes one row through a table object of its own, on which no field rules are installed.
    // Tests call it before opening a dialog, so the row is there from the start.
    void add(const char* table, const Values& values) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }

    std::unique_ptr<TFrmTis> open() { return std::make_unique<TFrmTis>(*dbm_); }

    // Reads the codes of the rows the table currently shows, in its current order. The walk leaves
    // the table at its end, so a caller that needs a certain row must position it again.
    static std::vector<int> codes(db::Table& t) {
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(t.field("fTeiCD").asInteger());
        }
        return out;
    }

    static std::vector<std::string> fields(const TZEGrid& grid) {
        std::vector<std::string> out;
        for (const ui::GridColumn& c : grid.Columns()) {
            out.push_back(c.FieldName);
        }
        return out;
    }

    fs::path file(std::string_view name) const { return root_ / "work" / std::string(name); }
    static bool grpFlgStored() {
        return core::SettingsRegistry().registry().valueExists(core::kRegistrySection, "GrpFlg");
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<ui::Message> messages_;
    std::optional<std::string> savedRegistry_;
};

TEST_F(CustomersTest, EntryRulesOfTheCustomerFields) {
    auto d = open();
    db::Table& t = d->TblTis;
    t.insert();
    EXPECT_EQ(t.field("fTRitsu").asInteger(), 100) << "new rows start at 100 per cent";
    EXPECT_THROW(t.post(), std::runtime_error) << "the code is required";

    struct Case {
        const char* field;
        const char* text;
        int stored;  // -1: refused
    };
    const std::vector<Case> cases{
        {"fHasu", "", 1},
        {"fHasu", "１ 四捨五入", 1},
        {"fHasu", "２ 切り捨て", 2},
        {"fHasu", "３ 切り上げ", 3},
        {"fHasu", "3", 3},
        {"fHasu", "4", -1},
        {"fHasu", "0", -1},
        {"fHasu", "切り捨て", -1},
        {"fTRitsu", "", 100},
        {"fTRitsu", "0", 0},
        {"fTRitsu", "300", 300},
        {"fTRitsu", "301", -1},
        {"fTRitsu", "-1", -1},
        {"fTRitsu", "abc", -1},
        {"fTeiCD", "9999", 9999},
        {"fTeiCD", "10000", -1},
        {"fTeiCD", "0", -1},
        {"fCD2", "1000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        db::Field f = t.field(c.field);
        // Each case starts from a known value, 1 for the code and 2 for the other fields, so the
        // order of the cases does not matter. For example, '4' typed into fHasu is refused and the
        // 2 must still be there.
        f.setInteger(c.field == std::string("fTeiCD") ? 1 : 2);
        const int before = f.asInteger();
        if (c.stored < 0) {
            EXPECT_THROW(f.setText(c.text), std::runtime_error);
            EXPECT_EQ(f.asInteger(), before);
        } else {
            f.setText(c.text);
            EXPECT_EQ(f.asInteger(), c.stored);
        }
    }

    // Display of the rounding: the three texts, nothing for other values and blanks.
    db::Field hasu = t.field("fHasu");
    const std::vector<std::pair<db::Value, std::string>> shown{
        {1, "１ 四捨五入"}, {2, "２ 切り捨て"}, {3, "３ 切り上げ"}, {db::Value(), ""}};
    for (const auto& [value, text] : shown) {
        hasu.setValue(value);
        EXPECT_EQ(hasu.displayText(), text);
    }
    EXPECT_EQ(masters::HasuText(hasu), "");

    t.field("fTeiCD").setInteger(5);
    // Cleared on purpose, so the 0 found after posting can only come from the posting step.
    t.field("fCD2").clear();
    t.post();
    EXPECT_FALSE(t.field("fCD2").isNull()) << "a customer without a group gets group 0";
    EXPECT_EQ(t.field("fCD2").asInteger(), 0);
    EXPECT_EQ(d->PanelText(1), "登録件数 1 件");

    t.insert();
    t.field("fTeiCD").setInteger(5);
    // The same code 5 a second time breaks the key and must surface as db::KeyViolation.
    EXPECT_THROW(t.post(), db::KeyViolation);
}

TEST_F(CustomersTest, FirstOpeningShowsTheSingleListAndClosingStoresTheView) {
    add("M8TIS.DB", {{"fTeiCD", 2}, {"fCD2", 1}});
    add("M8TIS.DB", {{"fTeiCD", 1}, {"fCD2", 0}});
    auto d = open();
    EXPECT_FALSE(d->SpGrp1->isChecked());
    // isVisibleTo also answers for a dialog that was never shown, where isVisible would be false
    // for any child.
    EXPECT_FALSE(d->Panel2->isVisibleTo(d.get()));
    EXPECT_FALSE(d->TblGrp.active());
    // The rows were added as 2, 1 and come back sorted by code.
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{1, 2}));
    EXPECT_EQ(fields(*d->DBGrd1),
              (std::vector<std::string>{"fTeiCD", "fTei1", "fTei2", "fAdd1", "fAdd2", "fTel1", "fTel2",
                                        "fYubin", "fTRitsu", "fHasu", "fCD2"}));
    EXPECT_EQ(d->DBGrd1->Columns()[1].Ime, ui::ImeMode::Hira);
    EXPECT_EQ(d->DBGrd1->Columns()[5].Ime, ui::ImeMode::Close);
    EXPECT_EQ(d->PanelText(1), "登録件数 2 件");
    // Opening alone writes no layout; the files appear when the dialog closes.
    EXPECT_FALSE(fs::exists(file(masters::kCustomerColumnsFile)));

    d->reject();
    EXPECT_FALSE(d->TblTis.active());
    EXPECT_TRUE(fs::exists(file(masters::kCustomerColumnsFile)));
    EXPECT_TRUE(fs::exists(file(masters::kGroupColumnsFile)));
    ASSERT_TRUE(grpFlgStored());
    EXPECT_FALSE(core::SettingsRegistry().GrpFlg());
}

TEST_F(CustomersTest, GroupViewShowsTheCustomersOfTheCurrentGroup) {
    add("M8GRP.DB", {{"fCD", 1}, {"fMei", "東"}});
    add("M8GRP.DB", {{"fCD", 2}, {"fMei", "西"}});
    add("M8TIS.DB", {{"fTeiCD", 30}, {"fCD2", 1}});
    add("M8TIS.DB", {{"fTeiCD", 10}, {"fCD2", 1}});
    add("M8TIS.DB", {{"fTeiCD", 20}, {"fCD2", 2}});
    add("M8TIS.DB", {{"fTeiCD", 40}, {"fCD2", 0}});
    auto d = open();
    d->SpGrp1->click();
    ASSERT_TRUE(d->SpGrp1->isChecked());
    EXPECT_TRUE(d->Panel2->isVisibleTo(d.get()));
    ASSERT_TRUE(d->TblGrp.active());
    // Group 1 is current after the switch, so only its customers 10 and 30 remain, in code order.
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{10, 30}));
    EXPECT_EQ(d->PanelText(1), "グループ件数 2 件／登録件数 2 件");

    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->DBGrd1->model()->rowCount(), 2);
    EXPECT_EQ(d->DBGrd2->model()->rowCount(), 2);
    d->TblGrp.next();
    QApplication::processEvents();  // the grids read their rows again, as between two clicks
    EXPECT_EQ(d->DBGrd1->model()->rowCount(), 1);
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{20}));
    EXPECT_EQ(d->PanelText(1), "グループ件数 2 件／登録件数 1 件");

    // A customer entered under group 2 belongs to it.
    d->TblTis.insert();
    d->TblTis.field("fTeiCD").setInteger(50);
    d->TblTis.post();
    QApplication::processEvents();
    ASSERT_TRUE(d->TblTis.locate("fTeiCD", 50));
    // The test set no group; the 2 was filled in from the current group.
    EXPECT_EQ(d->TblTis.field("fCD2").asInteger(), 2);
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{20, 50}));

    // Deleting a group leaves its customers' codes; customer 40 (group 0) is under no group.
    d->TblGrp.first();
    d->TblGrp.del();
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{20, 50}));
    d->SpGrp1->click();
    EXPECT_FALSE(d->TblGrp.active());
    EXPECT_EQ(codes(d->TblTis), (std::vector<int>{10, 20, 30, 40, 50}));
    // codes() left the table at its end, so customer 10 is looked up by key. Its group code is
    // still 1 although that group was deleted.
    d->TblTis.findKey({10});
    EXPECT_EQ(d->TblTis.field("fCD2").asInteger(), 1);
    EXPECT_EQ(d->PanelText(1), "登録件数 5 件");

    // The view is remembered.
    d->SpGrp1->click();
    // The click above turned the group view on again, so closing stores true and the next dialog
    // opens in that view, with group 2 as the only group left.
    d->reject();
    EXPECT_TRUE(core::SettingsRegistry().GrpFlg());
    auto again = open();
    EXPECT_TRUE(again->SpGrp1->isChecked());
    EXPECT_TRUE(again->TblGrp.active());
    EXPECT_EQ(codes(again->TblTis), (std::vector<int>{20, 50}));
}

TEST_F(CustomersTest, StoredColumnsComeBackAndAResetRemovesThem) {
    // A layout file as the dialog keeps it: CP932, one column per line, tab-separated.
    settings::replaceFile(file(masters::kCustomerColumnsFile),
                          text::toSjis("fTei1\t提出先名\t210\tL\r\nfTeiCD\tｺｰﾄﾞ\t44\tR\r\n"));
    auto d = open();
    // The file decides both which columns appear and their order, so two lines give two columns
    // instead of the built-in eleven.
    ASSERT_EQ(fields(*d->DBGrd1), (std::vector<std::string>{"fTei1", "fTeiCD"}));
    EXPECT_EQ(d->DBGrd1->Columns()[0].Title, "提出先名");
    EXPECT_EQ(d->DBGrd1->Columns()[0].Width, 210);
    // The input mode is not part of the file; it follows the field, as fTei1 gets Hira at place 0
    // here and at place 1 in the built-in layout.
    EXPECT_EQ(d->DBGrd1->Columns()[0].Ime, ui::ImeMode::Hira);
    EXPECT_EQ(d->DBGrd1->Columns()[1].Ime, ui::ImeMode::Close);
    d->DBGrd1->setColumnWidth(1, 77);
    d->DBGrd1->horizontalHeader()->moveSection(1, 0);
    d->reject();
    // The saved file follows the order on screen: column 1, fTeiCD, was made 77 wide and moved to
    // the front, so it comes first with its title unchanged, then fTei1.
    const auto saved = masters::LoadGridColumns(file(masters::kCustomerColumnsFile));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[0].FieldName, "fTeiCD");
    EXPECT_EQ((*saved)[0].Width, 77);
    EXPECT_EQ((*saved)[0].Title, "ｺｰﾄﾞ");
    EXPECT_EQ((*saved)[1].FieldName, "fTei1");

    // Reset: both files go, a message asks to reopen, and closing stores nothing.
    core::SettingsRegistry().setGrpFlg(true);
    auto second = open();
    second->SpGrp1->click();  // the view now off, which closing would store
    // Emptied so that the count below covers only the boxes of the reset.
    messages_.clear();
    // The flag was set to true and the click switched the view off; if closing still stored the
    // view after a reset, the flag would read false below.
    second->Button2Click();
    EXPECT_FALSE(fs::exists(file(masters::kCustomerColumnsFile)));
    EXPECT_FALSE(fs::exists(file(masters::kGroupColumnsFile)));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "表示を有効にするには一旦画面を閉じてください。");
    EXPECT_TRUE(messages_[0].beep);
    EXPECT_TRUE(second->ResetDone());
    second->reject();
    EXPECT_FALSE(fs::exists(file(masters::kCustomerColumnsFile)));
    EXPECT_FALSE(fs::exists(file(masters::kGroupColumnsFile)));
    EXPECT_TRUE(core::SettingsRegistry().GrpFlg());
    auto third = open();
    EXPECT_EQ(fields(*third->DBGrd1).size(), TFrmTis::CustomerColumns().size());
}

TEST_F(CustomersTest, ResetWithOnlyTheGroupLayoutDeletesItQuietly) {
    settings::replaceFile(file(masters::kGroupColumnsFile), text::toSjis("fMei\t名称\t120\t\r\n"));
    auto d = open();
    EXPECT_EQ(fields(*d->DBGrd2), (std::vector<std::string>{"fMei"}));
    // No customer layout exists here, so the reset neither shows a message nor marks itself done,
    // and the later close writes both files as usual.
    d->Button2Click();
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(file(masters::kGroupColumnsFile)));
    EXPECT_FALSE(d->ResetDone());
    d->reject();
    EXPECT_TRUE(fs::exists(file(masters::kGroupColumnsFile)));
    EXPECT_TRUE(fs::exists(file(masters::kCustomerColumnsFile)));
}

TEST_F(CustomersTest, ADamagedLayoutFileLeavesTheBuiltInColumns) {
    // A good line has four tab-separated cells: field, title, width and a mark such as L or R,
    // which may be blank as in the group layout test. These contents break that in turn: nothing
    // at all, two cells only, a width that is no number, an unknown mark and a missing field name.
    const std::vector<std::string> damaged{"", "fTeiCD\tｺｰﾄﾞ\n", "fTeiCD\tｺｰﾄﾞ\tx\tL\n",
                                           "fTeiCD\tｺｰﾄﾞ\t40\tQ\n", "\tｺｰﾄﾞ\t40\tL\n"};
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        settings::replaceFile(file(masters::kCustomerColumnsFile), text::toSjis(content));
        EXPECT_FALSE(masters::LoadGridColumns(file(masters::kCustomerColumnsFile)));
        auto d = open();
        EXPECT_EQ(fields(*d->DBGrd1).size(), TFrmTis::CustomerColumns().size());
    }
}

TEST_F(CustomersTest, GuidanceFollowsTheFieldOfTheColumn) {
    add("M8TIS.DB", {{"fTeiCD", 1}});
    auto d = open();
    EXPECT_EQ(masters::CustomerGuidance(10), "") << "the print title has none";
    d->DBGrd1->Model()->Refresh();
    // Column 9 is fHasu and column 10 is fCD2, since the grid has no column for fPNo. Column 10 is
    // therefore not field place 10, the print title asked about above.
    d->DBGrd1->setSelectedIndex(9);
    EXPECT_EQ(d->PanelText(0), "単価率 計算時の端数処理（１‥四捨五入／２‥切り捨て／３‥切り上げ）");
    d->DBGrd1->setSelectedIndex(10);
    EXPECT_EQ(d->PanelText(0), "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）");
    EXPECT_EQ(masters::GroupGuidance(1), "グループ名 入力（全角３２文字以内）");
}

}  // namespace
