// The code-master dialogs over a master folder and a work folder of their own: the navigator bar,
// the field limits, record counts and guidance, the protected rows, the two selection modes and
// the remark kinds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "masters/dbnavigator.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<const char*, db::Value>>;

class CodeMastersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "test_masters";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    CodeMastersTest() {
        root_ = fs::temp_directory_path() / ("codemasters-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(root_ / "master"), core::masterTableDefs());
        core::CreateWorkTables(*db::Database::open(root_ / "work"));
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        previous_ = ui::setMessagePresenter([this](const ui::Message& m) {
            messages_.push_back(m);
            return answer_;
        });
    }

    ~CodeMastersTest() override {
        ui::setMessagePresenter(previous_);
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

    int count(const char* table) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        return t.recordCount();
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    ui::MessagePresenter previous_;
    std::vector<ui::Message> messages_;
    ui::Answer answer_ = ui::Answer::Ok;
};

TEST_F(CodeMastersTest, NavigatorMovesEditsAndFollowsTheTableState) {
    using N = masters::DBNavigator;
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
    table.field("fTMei").setString("変更");
    nav.BtnClick(N::nbCancel);
    EXPECT_EQ(table.field("fTMei").asString(), "担当1");

    nav.BtnClick(N::nbInsert);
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
    nav.ConfirmDelete = false;
    nav.BtnClick(N::nbDelete);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(messages_.size(), 2u);
}

}  // namespace
