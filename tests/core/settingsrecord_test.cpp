// The settings record's readers: the default of every empty field, values read by name and the
// groups read by position, and the calculation settings loaded from it.

#include "core/settingsrecord.h"

#include <gtest/gtest.h>

#include "core/rounding.h"
#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

// Every test starts with one posted record in which no field has been set. `rec_` reads through
// `tbl_`, so a value posted there shows up in the next reader call.
class SettingsRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table file has to exist before `tbl_` can open it.
        db::Database::open(db::Location::folderAt(folder_))
            ->createTable(core::tableDef(core::tablefile::M8drv));
        tbl_.open();
        tbl_.append();
        tbl_.post();
    }

    void set(const char* field, const db::Value& value) {
        tbl_.edit();
        tbl_.field(field).setValue(value);
        tbl_.post();
    }

    // The order of these members matters: each is built from those above it, and destruction runs
    // backwards, so the table and session are gone before the temporary folder is.
    TempDir dir_;
    std::string folder_ = dir_.path().string() + "/";
    db::Session session_{"RecordSession"};
    db::Table tbl_{session_, folder_, std::string(core::tablefile::M8drv)};
    core::SettingsRecord rec_{tbl_};
};

TEST_F(SettingsRecordTest, EmptyRecordGivesTheDefaults) {
    EXPECT_EQ(rec_.fNengo(), "");
    EXPECT_EQ(rec_.fWa(), 0);
    // Fields without a default read as no value, so that a caller can tell an empty field from a
    // stored 0.
    EXPECT_EQ(rec_.fZRitsu(), std::nullopt);
    EXPECT_EQ(rec_.fZHasu(), 1);
    EXPECT_EQ(rec_.fZSyori(), 1);
    EXPECT_EQ(rec_.fJyun(), 1);
    EXPECT_EQ(rec_.fSyaCD(), std::nullopt);
    EXPECT_EQ(rec_.fHaHin(), std::nullopt);
    EXPECT_EQ(rec_.fHaHinCD(), std::nullopt);
    EXPECT_EQ(rec_.fSuSyo(), 3);
    EXPECT_EQ(rec_.fTanSyo(), 1);
    EXPECT_EQ(rec_.fKouRen(), 0);
    EXPECT_EQ(rec_.fTaniMd(), 2);
    EXPECT_EQ(rec_.fSuHa(), 1);
    EXPECT_EQ(rec_.fKinHa(), 1);
    EXPECT_EQ(rec_.fGSyori(), 1);
    EXPECT_EQ(rec_.fYusen(), 1);
    EXPECT_EQ(rec_.fAHinCD(), 0);
    EXPECT_EQ(rec_.fAHsyCD(), 0);
    EXPECT_EQ(rec_.priceBands(), (core::PriceBands{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rec_.fBunMei(1), "");
    EXPECT_EQ(rec_.fBunMei(2), "");
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(rec_.expenseRange(n), core::ExpenseRange{}) << n;
        EXPECT_EQ(rec_.fPPat(n), "") << n;
    }
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(rec_.fRou(n), 0.0) << n;
        // The default name carries its own number, so pattern 3 reads "ユーザーパターン3".
        EXPECT_EQ(rec_.fMeiPat(n), "ユーザーパターン" + std::to_string(n)) << n;
    }
    EXPECT_EQ(rec_.fAColor(), core::colour::Red);
    for (const int kind : core::kColouredLineKinds) {
        EXPECT_EQ(rec_.fMCol(kind), core::colour::WindowText) << kind;
        EXPECT_FALSE(rec_.fMBold(kind)) << kind;
        EXPECT_EQ(rec_.fMBCol(kind), core::colour::Window) << kind;
    }
    EXPECT_EQ(rec_.fFName(), "");
    EXPECT_EQ(rec_.fFSize(), std::nullopt);
    EXPECT_EQ(rec_.fHikCD(), std::nullopt);
    EXPECT_EQ(rec_.fFLSu1(), 0.0);
    EXPECT_EQ(rec_.fFMSu1(), 0.0);
}

TEST_F(SettingsRecordTest, EmptyRecordLoadsCalculationSettingsThreeOneOneOneOne) {
    // The globals first get values that differ from what an empty record loads, 0 against 3 for
    // the quantity decimals for example. A setting that the load skipped would therefore be
    // noticed.
    core::QtyDecimals = 0;
    core::PriceDecimals = 0;
    core::QtyRounding = 3;
    core::AmountRounding = 3;
    core::CostQtyMode = 2;
    core::LoadCalcSettings(rec_);
    EXPECT_EQ(core::QtyDecimals, 3);
    EXPECT_EQ(core::PriceDecimals, 1);
    EXPECT_EQ(core::QtyRounding, 1);
    EXPECT_EQ(core::AmountRounding, 1);
    EXPECT_EQ(core::CostQtyMode, 1);

    set("fSuSyo", 2);
    set("fTanSyo", 0);
    set("fSuHa", 2);
    set("fKinHa", 3);
    set("fGSyori", 2);
    core::LoadCalcSettings(rec_);
    EXPECT_EQ(core::QtyDecimals, 2);
    EXPECT_EQ(core::PriceDecimals, 0);
    EXPECT_EQ(core::QtyRounding, 2);
    EXPECT_EQ(core::AmountRounding, 3);
    EXPECT_EQ(core::CostQtyMode, 2);
    // A stored 0 is a value, not an empty field.
    set("fSuSyo", 0);
    // Falling back on 0 as well as on empty would give 3 here.
    EXPECT_EQ(rec_.fSuSyo(), 0);
    // These settings are global to the process, so they are put back to a default set before other
    // tests run.
    core::ApplyCalcSettings({});
}

TEST_F(SettingsRecordTest, StoredValuesAreRead) {
    set("fNengo", "令和");
    set("fWa", 2018);
    set("fZRitsu", 10.0);
    set("fJyun", 0);
    set("fTHasu2", 1);
    set("fTHasu6", 7);
    set("fAColor", 0x00FF00);
    set("fMCol11", 0x123456);
    set("fMBold4", true);
    set("fMBCol1", 0xFFFFFF);
    set("fMeiPat3", "大型");
    set("fHikCD", 2);
    set("fFLSu1", 1.5);
    set("fBunMei2", "運搬費");
    EXPECT_EQ(rec_.fNengo(), "令和");
    EXPECT_EQ(rec_.fWa(), 2018);
    EXPECT_EQ(rec_.fZRitsu(), 10.0);
    EXPECT_EQ(rec_.fJyun(), 0);
    // Only the second and sixth fields were stored; the four others read 0 in their places, which
    // shows that no value slips into a neighbouring band.
    EXPECT_EQ(rec_.priceBands(), (core::PriceBands{0, 1, 0, 0, 0, 7}));
    EXPECT_EQ(rec_.fAColor(), 0x00FF00);
    EXPECT_EQ(rec_.fMCol(11), 0x123456);
    EXPECT_TRUE(rec_.fMBold(4));
    EXPECT_EQ(rec_.fMBCol(1), 0xFFFFFF);
    EXPECT_EQ(rec_.fMeiPat(3), "大型");
    EXPECT_EQ(rec_.fHikCD(), 2);
    EXPECT_EQ(rec_.fFLSu1(), 1.5);
    EXPECT_EQ(rec_.fBunMei(2), "運搬費");
    // Line kinds without colours of their own read the defaults.
    EXPECT_EQ(rec_.fMCol(0), core::colour::WindowText);
    // Nothing was stored for kind 9, and asking for it gives the default background instead of an
    // error.
    EXPECT_EQ(rec_.fMBCol(9), core::colour::Window);
}

TEST_F(SettingsRecordTest, GroupsAreReadByPositionFromTheirFirstField) {
    // The expense ranges interleave start and end from `fBunS1`.
    const int bun = tbl_.field("fBunS1").index();
    tbl_.edit();
    // Range n starts at `bun` + 2(n - 1) and its end follows directly: range 3 is at 4 and 5,
    // range 10 starts at 18.
    tbl_.field(bun + 4).setInteger(3001);   // fBunS3
    tbl_.field(bun + 5).setInteger(3999);   // fBunE3
    tbl_.field(bun + 18).setInteger(9001);  // fBunS10
    tbl_.post();
    // Reading by position relies on the field order of the table definition; this fails if a field
    // is inserted or moved within the group.
    EXPECT_EQ(tbl_.field(bun + 4).name(), "fBunS3");
    EXPECT_EQ(rec_.expenseRange(3), (core::ExpenseRange{3001, 3999}));
    // Only the start was stored. The missing end stays without a value and is not read as 0.
    EXPECT_EQ(rec_.expenseRange(10), (core::ExpenseRange{9001, std::nullopt}));
    EXPECT_EQ(rec_.expenseRange(1), core::ExpenseRange{});

    const int rou = tbl_.field("fRou1").index();
    const int ppat = tbl_.field("fPPat1").index();
    tbl_.edit();
    // These groups have one field for each number, so number n is at the first field plus n - 1:
    // offset 4 is `fRou5`, offset 9 is `fPPat10`.
    tbl_.field(rou + 4).setFloat(23000.0);
    tbl_.field(ppat + 9).setString("seikyu");
    tbl_.post();
    EXPECT_EQ(rec_.fRou(5), 23000.0);
    EXPECT_EQ(rec_.fPPat(10), "seikyu");
    // A number outside the group has to throw, since a plain offset would quietly read whatever
    // field lies beside the group.
    EXPECT_THROW(rec_.fRou(6), std::out_of_range);
    EXPECT_THROW(rec_.expenseRange(0), std::out_of_range);
}

}  // namespace
