/*
 * Exercises the settings screen's logic without a window: how typed folders are stored, how
 * expense code ranges are checked, how empty fields are filled, how line colours are kept and when
 * a master folder is accepted. The fixture tests share one settings row in a scratch database,
 * already in edit state, so they set fields directly and pass the open table to the checked
 * function. The folder tests need no row and work on paths or on a temporary folder of their own.
 */
#include "shell/envsettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using shell::SettingsRefusal;

// The pairs give what is typed and what kept() returns. A run of trailing separators shrinks to
// one, so "data//" becomes "data/", while the root stays "/".
TEST(EnvSettingsFolders, EmptyStaysEmptyAndOthersEndInOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},  {"data", "data/"}, {"data/", "data/"}, {"data//", "data/"}, {"/srv/m", "/srv/m/"},
        {"/", "/"}};
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(db::Location::parse(typed).kept(), stored) << typed;
    }
    // A relative folder is joined to the base, an absolute one ignores the base, and an empty one
    // stays empty instead of turning into the base folder.
    EXPECT_EQ(shell::AbsoluteFolder("/opt/zolt", db::Location::parse("data")).kept(), "/opt/zolt/data/");
    EXPECT_EQ(shell::AbsoluteFolder("/opt/zolt", db::Location::parse("/srv/m")).kept(), "/srv/m/");
    EXPECT_EQ(shell::AbsoluteFolder("/opt/zolt", db::Location::parse("")).kept(), "");
}

// The settings record of a scratch work folder, one blank row.
class SettingsRow : public ::testing::Test {
protected:
    // The alias must exist before database() is asked for it and before the table is opened. The
    // definition is copied, so the changed key count stays in this fixture. The closing edit()
    // leaves the appended row ready for setInteger and clear.
    SettingsRow() {
        session_->addAlias("ZOLTINI6", dir_.path().string() + "/");
        db::TableDef def = *core::findTableDef("M8drv.DB");
        def.keyFieldCount = 1;
        core::CreateMissingTables(*session_->database("ZOLTINI6"), {&def});
        drv_.open();
        drv_.append();
        drv_.post();
        drv_.edit();
    }
    // An absent value clears the field to null, which the range check tells apart from a number:
    // setRange(3, nullopt, 1500) empties fBunS3 and puts 1500 in fBunE3.
    void setRange(int n, std::optional<int> start, std::optional<int> end) {
        for (auto [name, value] : {std::pair{"fBunS", start}, {"fBunE", end}}) {
            const db::Field f = drv_.field(name + std::to_string(n));
            value ? f.setInteger(*value) : f.clear();
        }
    }

    // Declaration order matters: the table is built from the session, and on destruction the table
    // goes first, then the session, then the folder holding the database.
    TempDir dir_;
    std::unique_ptr<db::Session> session_ =
        std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
};

TEST_F(SettingsRow, ExpenseRangesAreCheckedInOrderWithTheirMessageAndField) {
    const std::string startMissing = "\r\n開始ｺｰﾄﾞを入力してください";
    const std::string endMissing = "\r\n終了ｺｰﾄﾞを入力してください";
    const std::string outside = "\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます";
    const std::string reversed = "\r\nｺｰﾄﾞ範囲指定の誤り";
    struct Case {
        int n;
        std::optional<int> start, end;
        std::optional<SettingsRefusal> expected;
    };
    // Both limits are inclusive, so 1001 to 1001 passes as a range of one code. 1000 is blamed on
    // the start field and 91000 on the end field. A range with both ends empty counts as unused
    // and passes.
    const Case cases[] = {
        {1, 1001, 1001, std::nullopt},
        {1, 1001, 90999, std::nullopt},
        {1, 1000, 1500, SettingsRefusal{outside, "fBunS1"}},
        {2, 1001, 91000, SettingsRefusal{outside, "fBunE2"}},
        {3, std::nullopt, 1500, SettingsRefusal{startMissing, "fBunS3"}},
        {1, 1001, std::nullopt, SettingsRefusal{endMissing, "fBunE1"}},
        {10, 2000, 1999, SettingsRefusal{reversed, "fBunS10"}},
        {4, std::nullopt, std::nullopt, std::nullopt},
    };
    // The ten ranges are emptied before each case because the row is shared. Otherwise the 1000
    // left in range 1 by the third case would be reported in place of the 91000 in range 2.
    for (const Case& c : cases) {
        for (int n = 1; n <= 10; ++n) {
            setRange(n, std::nullopt, std::nullopt);
        }
        setRange(c.n, c.start, c.end);
        EXPECT_EQ(shell::CheckExpenseRanges(drv_), c.expected) << "range " << c.n;
    }
    // The first failing range wins, even when a later one fails too.
    setRange(2, 1001, std::nullopt);
    // 50 to 60 lies outside the permitted codes, yet the missing end of range 2 must be what is
    // reported.
    setRange(5, 50, 60);
    EXPECT_EQ(shell::CheckExpenseRanges(drv_), (SettingsRefusal{endMissing, "fBunE2"}));
}

TEST_F(SettingsRow, EmptyFieldsTakeTheShownValuesAndTheOutputOrderStaysEmpty) {
    // Filled in beforehand; the list below expects the same 2 after the fill.
    drv_.field("fSuSyo").setInteger(2);
    shell::FillEmptySettings(drv_);
    const std::pair<const char*, int> expected[] = {
        {"fZSyori", 1}, {"fZHasu", 1},  {"fTaniMd", 2}, {"fSuHa", 1},  {"fKinHa", 1}, {"fGSyori", 1},
        {"fSuSyo", 2},  {"fTanSyo", 1}, {"fKouRen", 0}, {"fYusen", 1}, {"fWa", 0}};
    // fKouRen and fWa are expected to hold a stored 0, so null is ruled out before the number is
    // compared.
    for (const auto& [name, value] : expected) {
        ASSERT_FALSE(drv_.field(name).isNull()) << name;
        EXPECT_EQ(drv_.field(name).asInteger(), value) << name;
    }
    EXPECT_TRUE(drv_.field("fJyun").isNull());
}

// White as a font colour is written as null, so slot 0 does not survive the round trip unchanged,
// while its background and bold flag do. Slot 8 lands in the fields numbered 11, so a field number
// is not simply the slot index plus one.
TEST_F(SettingsRow, AWhiteLineColourIsStoredEmpty) {
    shell::LineKindSlots slots = shell::ReadLineKindSlots(drv_);
    EXPECT_EQ(slots[0], shell::LineKindSlot{});
    slots[0] = {core::colour::White, core::colour::Maroon, true};
    slots[8] = {core::colour::Red, core::colour::Yellow, false};
    shell::WriteLineKindSlots(drv_, slots);
    EXPECT_TRUE(drv_.field("fMCol1").isNull());
    EXPECT_EQ(drv_.field("fMBCol1").asInteger(), core::colour::Maroon);
    EXPECT_TRUE(drv_.field("fMBold1").asBool());
    EXPECT_EQ(drv_.field("fMCol11").asInteger(), core::colour::Red);
    const shell::LineKindSlots back = shell::ReadLineKindSlots(drv_);
    EXPECT_EQ(back[0].font, core::colour::WindowText);  // read back as the ordinary text colour
    EXPECT_EQ(back[8], slots[8]);
}

TEST(EnvSettingsMasterFolder, AFolderWithoutTheCustomerTableIsRefusedAndMissingMastersAreCreated) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    // The message ends in the folder joined directly to the table name, which is why the folder is
    // built with its trailing separator.
    const std::string refusal =
        "提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'" + folder + "M8TIS.DB'";
    // No database at all: refused, and no database file is made there.
    EXPECT_EQ(shell::PrepareMasterFolder(db::Location::parse(folder)), refusal);
    EXPECT_FALSE(fs::exists(dir.path() / db::Database::kFileName));
    // A database with other masters but no customers.
    {
        // The inner block closes this database before PrepareMasterFolder opens the same folder.
        auto database = db::Database::open(db::Location::folderAt(dir.path()));
        core::CreateMissingTables(*database, {core::findTableDef("M6TNT.DB")});
    }
    EXPECT_EQ(shell::PrepareMasterFolder(db::Location::parse(folder)), refusal);
    // Customers only: accepted, the other masters are created empty.
    {
        auto database = db::Database::open(db::Location::folderAt(dir.path()));
        core::CreateMissingTables(*database, {core::findTableDef("M8TIS.DB")});
    }
    EXPECT_EQ(shell::PrepareMasterFolder(db::Location::parse(folder)), std::nullopt);
    auto database = db::Database::open(db::Location::folderAt(dir.path()));
    for (const db::TableDef* def : core::masterTableDefs()) {
        EXPECT_TRUE(database->tableExists(def->name)) << def->name;
    }
}

}  // namespace
