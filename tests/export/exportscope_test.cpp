#include "export/exportscope.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/export/export_fixture.h"

namespace {

class ExportScopeTest : public ::testing::Test, protected ExportFixture {
protected:
    void SetUp() override {
        for (int k : {1, 2, 3, 5}) {
            addWork("M8KBN.DB", {{"fMisNo", "A"}, {"fKouNo", k}, {"fFLG", k == 2 ? 0 : 1}, {"fOKouNo", 0}});
        }
        addWork("M8KBN.DB", {{"fMisNo", "B"}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
    }
    struct Busy : exports::BusyCursor {
        explicit Busy(int& n) : count(n) { ++count; }
        ~Busy() override { --count; }
        int& count;
    };
};

// A borrower that changes everything and then fails: the open table comes back with its index,
// range, filter and row, the closed one closed with its index, and the cursor is restored.
TEST_F(ExportScopeTest, PutsTablesBackAsFoundAfterAFailure) {
    db::Table& kbn = dbm_->TblKbn;
    kbn.setIndexName("KbnIX2");
    kbn.open();
    kbn.setRange({db::Value("A")}, {db::Value("A")});
    kbn.setFilter([](db::Table& t) { return t.field("fFLG").asInteger() == 1; });
    kbn.setFiltered(true);
    kbn.next();
    const int row = kbn.field("fKouNo").asInteger();
    db::Table& hat = dbm_->TblHat;
    hat.setIndexName("");
    int busy = 0;
    try {
        exports::ExportScope scope([&] { return std::make_unique<Busy>(busy); }, {&kbn, &hat});
        EXPECT_EQ(busy, 1);
        kbn.close();
        kbn.setIndexName("KbnIX3");
        kbn.setFiltered(false);
        kbn.open();
        kbn.edit();
        kbn.field("fPrtCD").setInteger(9);
        hat.open();
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(busy, 0);
    ASSERT_TRUE(kbn.active());
    EXPECT_EQ(kbn.indexName(), "KbnIX2");
    EXPECT_TRUE(kbn.hasRange());
    EXPECT_TRUE(kbn.filtered());
    EXPECT_EQ(kbn.field("fKouNo").asInteger(), row);
    EXPECT_EQ(kbn.recordCount(), 3);  // estimate A's linked items only
    EXPECT_FALSE(hat.active());
    EXPECT_EQ(hat.indexName(), "");
}

// A table found without a range gets none back; one found closed with a filter keeps the filter.
TEST_F(ExportScopeTest, NoRangeStaysNoRangeAndClosedKeepsFilter) {
    db::Table& kbn = dbm_->TblKbn;
    kbn.setIndexName("");
    kbn.setFiltered(false);
    kbn.open();
    db::Table& mei = dbm_->TblMei;
    mei.setFilter([](db::Table&) { return true; });
    mei.setFiltered(true);
    {
        exports::ExportScope scope({}, {&kbn, &mei});
        kbn.setRange({db::Value("B")}, {db::Value("B")});
        mei.open();
        mei.setFiltered(false);
    }
    EXPECT_FALSE(kbn.hasRange());
    EXPECT_EQ(kbn.recordCount(), 5);
    EXPECT_FALSE(mei.active());
    EXPECT_TRUE(mei.filtered());
    EXPECT_TRUE(static_cast<bool>(mei.filter()));
    mei.setFiltered(false);
    mei.setFilter({});
}

}  // namespace
