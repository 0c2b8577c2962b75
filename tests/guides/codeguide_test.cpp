// The code guide's rules without a window: the lists of each kind, the customer orders, groups and
// search as its query reads them, and the panel rows for a height.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "guides/codeguide.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

// Checks the fixed description of each kind and the select made from it. No database is opened:
// "T.DB" is only a name that has to come back unchanged in the select.
TEST(CodeGuideKinds, EachKindReadsItsMastersFields) {
    struct Case {
        int kind;
        const char* caption;
        std::vector<std::string> fields;
        int columns;
    };
    for (const Case& c : std::vector<Case>{
             {guides::kGuideCustomers, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [提出先]", {"fTeiCD", "fTei1", "fTei2"}, 0},
             {guides::kGuidePersons, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]", {"fTanCD", "fTMei"}, 0},
             {guides::kGuideUnits, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [単位]", {"fCode", "fMei"}, 3},
             {guides::kGuideOwnCompany, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]", {"fCD", "fMei1"}, 0},
             {guides::kGuideGroups, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [グループ名]", {"fCD", "fMei"}, 0},
         }) {
        const guides::CodeGuideKind* kind = guides::codeGuideKind(c.kind);
        // An assertion that ends the test, because the lines below read through the pointer.
        ASSERT_NE(kind, nullptr) << c.kind;
        EXPECT_EQ(kind->caption, c.caption);
        EXPECT_EQ(kind->columns, c.columns) << c.kind;
        const guides::CodeGuideSelect select = guides::kindSelect(c.kind, "T.DB");
        EXPECT_EQ(select.table, "T.DB");
        EXPECT_EQ(select.fields, c.fields) << c.kind;
        EXPECT_TRUE(select.orderBy.empty());
    }
    // Numbers outside the known kinds give a null kind, and kindSelect answers them with an empty
    // field list instead of throwing.
    EXPECT_EQ(guides::codeGuideKind(-1), nullptr);
    EXPECT_EQ(guides::codeGuideKind(10), nullptr);
    EXPECT_TRUE(guides::kindSelect(10, "T.DB").fields.empty());
}

// Customers of the master folder, read through the guide's query.
class CustomerQueryTest : public ::testing::Test {
protected:
    // The query is made with the alias name before the alias exists; the alias only has to be
    // there by the time session.database and the table use it. The table is created empty and then
    // filled in code order, so the orders by name have to move rows to pass.
    CustomerQueryTest()
        : session("CodeGuideLogic", std::make_shared<db::Aliases>()), query(session, "ZOLTTBL6") {
        session.addAlias("ZOLTTBL6", dir.path().string() + "/");
        core::CreateMissingTables(*session.database("ZOLTTBL6"), {core::findTableDef("M8TIS.DB")});
        db::Table tis(session, "ZOLTTBL6", "M8TIS.DB");
        tis.open();
        struct Customer {
            int code;
            const char* tei1;
            const char* tei2;
            const char* tel1;
            std::optional<int> group;
        };
        // The rows are picked for the cases below: 1 and 3 hold a literal % and _, which are SQL
        // wildcards, and 4 is blank in its names, phone and group.
        for (const Customer& c : std::vector<Customer>{{1, "山田 100%建設", "本社", "03-1234", 1},
                                                       {2, "ｱｲ工務店", "支店", "045-100", 2},
                                                       {3, "灣岸", "_営業所", "03-9", 1},
                                                       {4, "", "", "", std::nullopt}}) {
            tis.insert();
            tis["fTeiCD"].setInteger(c.code);
            tis["fTei1"].setString(c.tei1);
            tis["fTei2"].setString(c.tei2);
            tis["fTel1"].setString(c.tel1);
            // A customer without a group leaves fCD2 unset, so the field stays blank rather than
            // becoming zero.
            if (c.group) {
                tis["fCD2"].setInteger(*c.group);
            }
            tis.post();
        }
    }

    // Puts a new select into the one shared query, opens it again and returns the customer codes
    // as text in row order, so a case checks both which rows come and their sequence.
    std::vector<std::string> codes(guides::CodeGuideSelect select) {
        query.setSelect(std::move(select));
        query.Open();
        std::vector<std::string> out;
        for (int i = 0; i < query.RecordCount(); ++i) {
            out.push_back(query.text(i, "fTeiCD"));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the query and then the session go before the
    // folder that holds their table. The constructor also needs dir first, for the alias path.
    TempDir dir;
    db::Session session;
    guides::CodeGuideQuery query;
};

TEST_F(CustomerQueryTest, OrdersGroupsAndSearchTakeTheirRows) {
    using guides::CustomerOrder;
    using guides::CustomerSearch;
    const std::string table = "M8TIS.DB";
    struct Case {
        const char* what;
        guides::CodeGuideSelect select;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"code order",
         guides::customerSelect(table, CustomerOrder::Code, std::nullopt),
         {"1", "2", "3", "4"}},
        // Blank first, then CP932 byte order: 山 (8E), ｱ (B1), 灣 (E0); UTF-8 would put ｱ last.
        {"name line 1",
         guides::customerSelect(table, CustomerOrder::NameLine1, std::nullopt),
         {"4", "1", "2", "3"}},
        {"name line 2",
         guides::customerSelect(table, CustomerOrder::NameLine2, std::nullopt),
         {"4", "3", "2", "1"}},
        {"one group", guides::customerSelect(table, CustomerOrder::Code, db::Value(1)), {"1", "3"}},
        {"a group as text", guides::customerSelect(table, CustomerOrder::Code, db::Value("2")), {"2"}},
        {"a blank group", guides::customerSelect(table, CustomerOrder::Code, db::Value()), {}},
        {"name taken literally",
         guides::searchSelect(table, CustomerSearch{"%", "", ""}, std::nullopt),
         {"1"}},
        {"second line literally",
         guides::searchSelect(table, CustomerSearch{"", "_", ""}, std::nullopt),
         {"3"}},
        {"phone from its start",
         guides::searchSelect(table, CustomerSearch{"", "", "03"}, std::nullopt),
         {"1", "3"}},
        {"phone not inside", guides::searchSelect(table, CustomerSearch{"", "", "100"}, std::nullopt), {}},
        {"search in a group", guides::searchSelect(table, CustomerSearch{"", "", "0"}, db::Value(2)), {"2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codes(c.select), c.codes) << c.what;
    }
}

TEST_F(CustomerQueryTest, LocateComparesNumbersWithTheirTextAndUnknownFieldsThrow) {
    query.setSelect(guides::customerSelect("M8TIS.DB", guides::CustomerOrder::Code, std::nullopt));
    query.Open();
    // The field name matches whatever its case, and the text "3" finds the number 3. Rows count
    // from zero, so code 3 is at row 2.
    EXPECT_TRUE(query.Locate("fteicd", db::Value("3")));
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_FALSE(query.Locate("fTeiCD", db::Value(9)));
    // A search that finds nothing leaves the current row where it was.
    EXPECT_EQ(query.RecNo(), 2);
    // fTel1 is a real column, filled by the fixture, yet Locate throws for it instead of returning
    // false.
    EXPECT_THROW(query.Locate("fTel1", db::Value("03")), db::Error);
    EXPECT_THROW(query.text(0, "fAdd1"), db::Error);
}

TEST_F(CustomerQueryTest, AMissingTableLeavesTheListClosed) {
    query.setSelect(guides::kindSelect(guides::kGuideCustomers, "M8NOSUCH.DB"));
    // setSelect accepts a table that does not exist; the error comes only from Open. Afterwards
    // the query is inactive and its row is -1, not 0, which would be a valid first row.
    EXPECT_THROW(query.Open(), db::Error);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.RecNo(), -1);
}

TEST(CodeGuideRows, RowCountForTheHeight) {
    struct Case {
        int height, toolBar, font;
        bool customers;
        int rows;
    };
    // With the same height and font, the customer guide shows fewer rows than the others: 4
    // against 9 at height 220. A larger font also costs rows: at 248, going from -12 to -16 drops
    // 11 to 9. In the last case the tool bar leaves only 2 of the 30 units of height.
    for (const Case& c : std::vector<Case>{
             {220, 28, -12, true, 4},
             {220, 28, -12, false, 9},
             {248, 28, -12, true, 5},
             {248, 28, -12, false, 11},
             {248, 28, -16, false, 9},
             {30, 28, -12, false, 1},  // never fewer than one row
         }) {
        EXPECT_EQ(guides::codeGuideRowCount(c.height, c.toolBar, c.font, c.customers), c.rows)
            << c.height << " " << c.font << " " << c.customers;
    }
}

}  // namespace
