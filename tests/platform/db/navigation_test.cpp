#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/db/collation.h"
#include "platform/db/errors.h"
#include "tests/platform/db/db_fixture.h"

namespace dbtest {
namespace {

using V = std::vector<db::Value>;

class Navigation : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        database()->createTable(lineDef());
        auto t = lines();
        db::Transaction tx(t->database());
        // Two estimates; items 0 and 1 of "FrmMis1" with 3 lines each, item 0 of "FrmMis2".
        // Appended out of key order on purpose.
        for (int gyo : {3, 1, 2}) {
            addLine(*t, "FrmMis1", 1, gyo, std::to_string(1000 + gyo), 10 - gyo);
            addLine(*t, "FrmMis1", 0, gyo, std::to_string(2000 + gyo), gyo);
        }
        addLine(*t, "FrmMis2", 0, 1, "5");
        tx.commit();
    }

    // A table of 1500 rows keyed by fTeiCD = code(i) for i = 1..1500, with fCD2 = i % 3 and an
    // index ix2 on fCD2, fTeiCD: a walk over it crosses many chunks.
    std::unique_ptr<db::Table> codeTable(const std::function<int(int)>& code) {
        db::TableDef def;
        def.name = "M8TIS.DB";
        def.fields = {{"fTeiCD", db::FieldType::Int32, 0},
                      {"fCD2", db::FieldType::Int16, 0},
                      {"fTei1", db::FieldType::Text, 64}};
        def.keyFieldCount = 1;
        def.indexes = {{"ix2", {"fCD2", "fTeiCD"}}};
        database()->createTable(def);
        auto t = std::make_unique<db::Table>(*session, "ZOLTINI6", "M8TIS.DB");
        t->open();
        db::Transaction tx(t->database());
        for (int i = 1; i <= 1500; ++i) {
            t->append();
            t->field("fTeiCD").setInteger(code(i));
            t->field("fCD2").setInteger(i % 3);
            t->post();
        }
        tx.commit();
        return t;
    }
};

TEST_P(Navigation, WalksInKeyOrderWithBofAndEof) {
    auto t = lines();
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis1/0/1", "FrmMis1/0/2", "FrmMis1/0/3", "FrmMis1/1/1",
                                                  "FrmMis1/1/2", "FrmMis1/1/3", "FrmMis2/0/1"}));
    // next() at the end leaves the last row current.
    EXPECT_EQ(t->field("fMisNo").asString(), "FrmMis2");
    t->next();
    EXPECT_TRUE(t->eof());
    t->prior();
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);

    t->last();
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->bof());
    std::vector<std::string> back;
    for (; !t->bof(); t->prior())
        back.push_back(t->field("fKouNo").asString() + "/" + t->field("fGyoNo").asString());
    EXPECT_EQ(back, (std::vector<std::string>{"0/1", "1/3", "1/2", "1/1", "0/3", "0/2", "0/1"}));
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 1);  // prior() before the first row stays on it
    EXPECT_EQ(t->recordCount(), 7);
}

TEST_P(Navigation, RangesOnKeyPrefixes) {
    auto t = lines();
    struct Case {
        V lo, hi;
        std::vector<std::string> rows;
    } cases[] = {
        {{"FrmMis1"},
         {"FrmMis1"},
         {"FrmMis1/0/1", "FrmMis1/0/2", "FrmMis1/0/3", "FrmMis1/1/1", "FrmMis1/1/2", "FrmMis1/1/3"}},
        {{"FrmMis1", 1}, {"FrmMis1", 1}, {"FrmMis1/1/1", "FrmMis1/1/2", "FrmMis1/1/3"}},
        {{"FrmMis1", 0, 2}, {"FrmMis1", 0, 999}, {"FrmMis1/0/2", "FrmMis1/0/3"}},
        // Low and high differ in two fields: a range in key order, not a box.
        {{"FrmMis1", 0, 3}, {"FrmMis1", 1, 2}, {"FrmMis1/0/3", "FrmMis1/1/1", "FrmMis1/1/2"}},
        {{"FrmMis1", 1, 3}, {"FrmMis2", 0, 1}, {"FrmMis1/1/3", "FrmMis2/0/1"}},
        {{"FrmMis3"}, {"FrmMis9"}, {}},
    };
    for (const Case& c : cases) {
        t->setRange(c.lo, c.hi);
        EXPECT_EQ(walk(*t), c.rows);
        EXPECT_EQ(t->recordCount(), static_cast<int>(c.rows.size()));
        t->last();
        if (c.rows.empty()) {
            EXPECT_TRUE(t->bof() && t->eof());
        } else {
            EXPECT_EQ(t->field("fMisNo").asString() + "/" + t->field("fKouNo").asString() + "/" +
                          t->field("fGyoNo").asString(),
                      c.rows.back());
        }
    }
    t->cancelRange();
    EXPECT_EQ(t->recordCount(), 7);
}

TEST_P(Navigation, SecondaryIndexesAndSwitching) {
    auto t = lines("MeiIX3");
    t->setRange({"FrmMis1", 1}, {"FrmMis1", 1});
    // fHinsyu of item 1 is 10 - gyo: the lines come in reverse line order.
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis1/1/3", "FrmMis1/1/2", "FrmMis1/1/1"}));
    t->setIndexName("meiix2");  // names resolve without regard to case; the range is dropped
    EXPECT_FALSE(t->hasRange());
    EXPECT_TRUE(t->findKey({"FrmMis1", "2002"}));
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 2);
    EXPECT_THROW(t->setIndexName("NoSuchIndex"), db::Error);
}

TEST_P(Navigation, FindKeyFindNearestAndLocate) {
    auto t = lines();
    EXPECT_TRUE(t->findKey({"FrmMis1", 1, 2}));
    EXPECT_EQ(t->field("fHinCD").asString(), "1002");
    EXPECT_TRUE(t->findKey({"FrmMis1", 1}));  // leading fields only: the first such row
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 1);
    EXPECT_FALSE(t->findKey({"FrmMis1", 5}));  // a failed search keeps the position
    EXPECT_EQ(t->field("fKouNo").asInteger(), 1);
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 1);

    t->findNearest({"FrmMis1", 0, 9});
    EXPECT_EQ(t->field("fKouNo").asInteger(), 1);
    EXPECT_FALSE(t->eof());
    t->findNearest({"FrmMis9"});  // nothing at or after: the last row, eof
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->field("fMisNo").asString(), "FrmMis2");

    // findKey inside a range finds only rows of the range.
    t->setRange({"FrmMis1", 1}, {"FrmMis1", 1});
    EXPECT_FALSE(t->findKey({"FrmMis1", 0, 1}));
    t->cancelRange();

    EXPECT_TRUE(t->locate("fHinCD", "2003"));
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);
    EXPECT_TRUE(t->locate("fMisNo;fKouNo", V{"FrmMis1", 1}));
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 1);  // the first match in index order
    EXPECT_FALSE(t->locate("fMisNo", "frmmis2"));
    EXPECT_EQ(t->field("fKouNo").asInteger(), 1);  // unchanged after a failed locate
    EXPECT_TRUE(t->locate("fMisNo", "frmmis2", {.caseInsensitive = true}));
    EXPECT_TRUE(t->locate("fMisNo;fHinCD", V{"FrmMis1", "200"}, {.partialKey = true}));
    EXPECT_EQ(t->field("fHinCD").asString(), "2001");
    // Blank matches blank; "" is blank.
    EXPECT_TRUE(t->locate("fMei", ""));
    EXPECT_THROW(t->locate("fNope", "x"), db::Error);
}

TEST_P(Navigation, LocateValuesNeverReachSqlAsText) {
    auto t = lines();
    EXPECT_FALSE(t->locate("fMei", "x' OR '1'='1"));
    EXPECT_FALSE(t->locate("fHinCD", "1'); DELETE FROM \"M8MEISAI.DB\"; --"));
    EXPECT_EQ(t->recordCount(), 7);
    // Names are only those of the stored definition.
    EXPECT_THROW(t->locate("fMei\" OR 1=1 --", "x"), db::Error);
    db::Table bad(*session, "ZOLTINI6", "M8MEISAI.DB\"; DROP TABLE \"M8MEISAI.DB");
    EXPECT_THROW(bad.open(), db::Error);
    EXPECT_EQ(t->recordCount(), 7);
}

TEST_P(Navigation, BookmarksAndGotoCurrent) {
    auto t = lines();
    t->findKey({"FrmMis1", 1, 2});
    db::Bookmark mark = t->bookmark();
    t->first();
    t->gotoBookmark(mark);
    EXPECT_EQ(t->field("fHinCD").asString(), "1002");
    t->next();  // the walk goes on from the bookmarked row
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);

    auto other = lines("MeiIX3");
    other->gotoCurrent(*t);
    EXPECT_EQ(other->field("fHinCD").asString(), "1003");
    other->next();  // in MeiIX3 order (fHinsyu 10 - gyo) the next row of item 1 is line 2
    EXPECT_EQ(other->field("fGyoNo").asInteger(), 2);

    t->del();  // line 1/3
    EXPECT_TRUE(t->bookmarkValid(mark));
    t->findKey({"FrmMis1", 1, 1});
    db::Bookmark first = t->bookmark();
    t->del();
    EXPECT_FALSE(t->bookmarkValid(first));
    EXPECT_THROW(t->gotoBookmark(first), db::Error);
}

TEST_P(Navigation, FilterPredicate) {
    auto t = lines();
    t->setFilter([](db::Table& row) { return row.field("fGyoNo").asInteger() != 2; });
    EXPECT_EQ(t->recordCount(), 7);  // not filtered yet
    t->setFiltered(true);
    EXPECT_TRUE(t->filtered());
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis1/0/1", "FrmMis1/0/3", "FrmMis1/1/1", "FrmMis1/1/3",
                                                  "FrmMis2/0/1"}));
    EXPECT_EQ(t->recordCount(), 5);
    EXPECT_FALSE(t->findKey({"FrmMis1", 1, 2}));
    EXPECT_FALSE(t->locate("fHinCD", "1002"));
    // Backwards, and a filter that rejects the rows at the end of the range.
    t->setFilter([](db::Table& row) { return row.field("fMisNo").asString() != "FrmMis2"; });
    t->last();
    EXPECT_EQ(t->field("fHinCD").asString(), "1003");
    t->next();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->field("fHinCD").asString(), "1003");  // stays on the last row that passes
}

TEST_P(Navigation, TableObjectsSeeEachOthersPostsOnTheirNextMove) {
    auto a = lines();
    auto b = lines("MeiIX4");
    a->setRange({"FrmMis1", 0}, {"FrmMis1", 0});
    b->setRange({"FrmMis1", 0}, {"FrmMis1", 0});
    EXPECT_EQ(a->field("fGyoNo").asInteger(), 1);
    // b appends a line that a reaches on its next move.
    addLine(*b, "FrmMis1", 0, 4, "2004");
    // b changes line 2, which a has already buffered.
    b->findKey({"FrmMis1", 0});
    ASSERT_TRUE(b->locate("fGyoNo;fKouNo", V{2, 0}));
    b->edit();
    b->field("fMei").setString("changed");
    b->post();
    a->next();
    EXPECT_EQ(a->field("fMei").asString(), "changed");
    // b deletes line 3: a skips it.
    ASSERT_TRUE(b->locate("fMisNo;fKouNo;fGyoNo", V{"FrmMis1", 0, 3}));
    b->del();
    a->next();
    EXPECT_EQ(a->field("fGyoNo").asInteger(), 4);
    EXPECT_EQ(a->recordCount(), 3);
    // A row a stands on changes under it: reading it gives the new value.
    ASSERT_TRUE(b->locate("fMisNo;fKouNo;fGyoNo", V{"FrmMis1", 0, 4}));
    b->edit();
    b->field("fMei").setString("again");
    b->post();
    EXPECT_EQ(a->field("fMei").asString(), "again");

    // The row a stands on is deleted under it: a goes on after it, and editing it fails.
    a->first();
    a->next();
    ASSERT_EQ(a->field("fGyoNo").asInteger(), 2);
    auto c = lines();
    ASSERT_TRUE(c->findKey({"FrmMis1", 0, 2}));
    c->del();
    a->next();
    EXPECT_EQ(a->field("fGyoNo").asInteger(), 4);
    a->prior();
    ASSERT_EQ(a->field("fGyoNo").asInteger(), 1);
    a->edit();
    a->field("fMei").setString("lost");
    ASSERT_TRUE(c->findKey({"FrmMis1", 0, 1}));
    c->del();
    EXPECT_THROW(a->post(), db::Error);
    EXPECT_EQ(a->state(), db::TableState::Edit);
    a->cancel();
    a->next();
    EXPECT_EQ(a->field("fGyoNo").asInteger(), 4);
    EXPECT_EQ(a->recordCount(), 1);
}

TEST_P(Navigation, AnotherConnectionsCommitsAreSeen) {
    auto t = lines();
    t->setRange({"FrmMis2"}, {"FrmMis2"});
    EXPECT_EQ(t->recordCount(), 1);
    // A session with a connection of its own stands for another program on the same location.
    db::Session otherSession("Other", std::make_shared<db::Aliases>());
    otherSession.setConnectionName("other");
    otherSession.addAlias("ZOLTINI6", location);
    db::Table other(otherSession, "ZOLTINI6", "M8MEISAI.DB");
    other.open();
    ASSERT_NE(&other.database(), &t->database());
    other.append();
    other.field("fMisNo").setString("FrmMis2");
    other.field("fKouNo").setInteger(0);
    other.field("fGyoNo").setInteger(2);
    other.field("fMei").setString("x");
    other.post();
    t->refresh();
    EXPECT_EQ(t->recordCount(), 2);
    t->first();
    other.edit();
    other.field("fMei").setString("y");
    other.post();
    std::this_thread::sleep_for(std::chrono::milliseconds(db::Database::kRemoteCheckIntervalMs + 20));
    t->next();
    EXPECT_EQ(t->field("fMei").asString(), "y");

    // The other program deletes the row this object stands on, whose key this object never read:
    // the walk goes on with the row that followed it.
    auto w = lines();
    w->setRange({"FrmMis1"}, {"FrmMis1"});
    w->next();
    ASSERT_EQ(w->field("fHinCD").asString(), "2002");
    auto deleteOther = [&](const char* hinCD) {
        other.setIndexName("MeiIX2");
        ASSERT_TRUE(other.findKey({"FrmMis1", hinCD}));
        other.del();
        std::this_thread::sleep_for(std::chrono::milliseconds(db::Database::kRemoteCheckIntervalMs + 20));
    };
    deleteOther("2002");
    w->next();
    EXPECT_EQ(w->field("fHinCD").asString(), "2003");
    deleteOther("2003");
    w->prior();
    EXPECT_EQ(w->field("fHinCD").asString(), "2001");
}

// Every statement the table object prepares during a walk, as SQLite was given it.
class StatementLog {
public:
    explicit StatementLog(sqlite3* handle) : handle_(handle) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
    }
    ~StatementLog() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The query plan of every SELECT seen, one text per statement.
    std::vector<std::string> plans() const {
        std::vector<std::string> out;
        for (const std::string& sql : sql_) {
            if (sql.rfind("SELECT", 0) != 0)
                continue;
            sqlite3_stmt* s = nullptr;
            std::string explain = "EXPLAIN QUERY PLAN " + sql;
            EXPECT_EQ(sqlite3_prepare_v2(handle_, explain.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
            std::string plan;
            while (s && sqlite3_step(s) == SQLITE_ROW)
                plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))) + "; ";
            sqlite3_finalize(s);
            out.push_back(plan + "<- " + sql);
        }
        return out;
    }

private:
    static int onStatement(unsigned, void* self, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        auto& log = static_cast<StatementLog*>(self)->sql_;
        if (sql && std::find(log.begin(), log.end(), sql) == log.end())
            log.emplace_back(sql);
        return 0;
    }
    sqlite3* handle_;
    std::vector<std::string> sql_;
};

// A walk inside a range asks SQLite only for the range's rows in index order: a search on the
// range's equal columns, no temporary sort and no scan of the whole table. A redundant bound beside
// such an equality once made every ranged walk read and sort the rows of all later items.
using SqliteNavigation = OnSqlite<Navigation>;

TEST_F(SqliteNavigation, RangedWalksSearchOnlyTheRangeInIndexOrder) {
    struct Case {
        std::string index;
        V low, high;
        std::size_t rows;
    };
    const std::vector<Case> cases = {
        {"", {"FrmMis1", 1}, {"FrmMis1", 1}, 3},       {"", {"FrmMis1"}, {"FrmMis1"}, 6},
        {"", {"FrmMis1", 0}, {"FrmMis1", 1}, 6},       {"MeiIX4", {"FrmMis1", 1}, {"FrmMis1", 1}, 3},
        {"MeiIX3", {"FrmMis1", 0}, {"FrmMis1", 0}, 3},
    };
    auto db = database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index + " " + std::to_string(c.low.size()) + "/" + std::to_string(c.high.size()));
        auto t = lines(c.index);
        StatementLog log(db->handle());
        t->setRange(c.low, c.high);
        t->first();
        EXPECT_EQ(walk(*t).size(), c.rows);
        t->last();
        std::size_t back = 0;
        for (; !t->bof(); t->prior())
            ++back;
        EXPECT_EQ(back, c.rows);
        auto plans = log.plans();
        EXPECT_FALSE(plans.empty());
        for (const std::string& plan : plans) {
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
            // The range's own columns are searched by equality, never by a bound that reaches past them.
            if (c.low == c.high && plan.find("rowid") == std::string::npos) {
                std::string searched = plan.substr(0, plan.find("<-"));
                EXPECT_EQ(searched.find(">"), std::string::npos) << plan;
                EXPECT_EQ(searched.find("<"), std::string::npos) << plan;
            }
        }
    }
}

TEST_P(Navigation, LongWalksCrossBufferedChunks) {
    auto table = codeTable([](int i) { return i * 7 % 1501; });
    db::Table& t = *table;
    t.first();
    int n = 0, prev = -1;
    for (; !t.eof(); t.next(), ++n) {
        EXPECT_LT(prev, t.field("fTeiCD").asInteger());
        prev = t.field("fTeiCD").asInteger();
    }
    EXPECT_EQ(n, 1500);
    for (t.last(), n = 0; !t.bof(); t.prior())
        ++n;
    EXPECT_EQ(n, 1500);
    // A range from low to high on one field, both ways.
    t.setRange({100}, {1200});
    EXPECT_EQ(t.recordCount(), 1101);
    prev = 99;
    for (n = 0; !t.eof(); t.next(), ++n)
        EXPECT_EQ(t.field("fTeiCD").asInteger(), ++prev);
    EXPECT_EQ(n, 1101);
    for (t.last(), n = 0; !t.bof(); t.prior(), ++n)
        EXPECT_EQ(t.field("fTeiCD").asInteger(), 1200 - n);
    EXPECT_EQ(n, 1101);
    t.cancelRange();
    // A non-unique index: equal fCD2 values ordered by the second field.
    t.setIndexName("ix2");
    t.setRange({1}, {1});
    EXPECT_EQ(t.recordCount(), 500);
    prev = -1;
    for (n = 0; !t.eof(); t.next(), ++n)
        EXPECT_LT(prev, t.field("fTeiCD").asInteger()), prev = t.field("fTeiCD").asInteger();
    EXPECT_EQ(n, 500);
}

// A walk that reads no column of its index, on a unique index with a blank value (which sorts
// first): each chunk's edge key is looked up, then carried by the following chunks, both ways.
TEST_P(Navigation, AWalkOnAUniqueIndexReadingNoKeyColumnKeepsItsOrder) {
    db::TableDef def;
    def.name = "M8UNQ.DB";
    def.fields = {{"fCD", db::FieldType::Int32, 0}, {"fName", db::FieldType::Text, 16}};
    def.keyFieldCount = 1;
    def.indexes = {{"byName", {"fName"}, true}};
    database()->createTable(def);
    db::Table t(*session, "ZOLTINI6", "M8UNQ.DB", "byName");
    t.open();
    std::vector<std::int64_t> expected;  // fCD in the index's order
    {
        db::Transaction tx(t.database());
        std::vector<std::int64_t> named;
        for (int i = 1; i <= 1300; ++i) {
            // One row without a name, written between named ones.
            const int code = 10000 + i;
            t.append();
            t.field("fCD").setInteger(code);
            if (i != 650) {
                char name[16];
                std::snprintf(name, sizeof name, "n%05d", (i * 7919) % 100000);
                t.field("fName").setString(name);
            }
            t.post();
            (i == 650 ? expected : named).push_back(code);
        }
        tx.commit();
        std::sort(named.begin(), named.end(), [](std::int64_t a, std::int64_t b) {
            return (a - 10000) * 7919 % 100000 < (b - 10000) * 7919 % 100000;
        });
        expected.insert(expected.end(), named.begin(), named.end());
    }
    for (int round = 0; round < 2; ++round) {  // the second walk with the key columns learned
        std::vector<std::int64_t> forward, backward;
        for (t.first(); !t.eof(); t.next())
            forward.push_back(t.field("fCD").asLargeInt());
        for (t.last(); !t.bof(); t.prior())
            backward.push_back(t.field("fCD").asLargeInt());
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, expected) << round;
        EXPECT_EQ(backward, expected) << round;
    }
}

// A filter that passes rows hundreds apart: the walk goes on through whole chunks of which no row
// passes, both ways, and from a seek as from a move. A walk that stopped at such a chunk would
// leave rows out of a list or a total.
TEST_P(Navigation, AFilterWalksOnThroughChunksOfWhichNoRowPasses) {
    auto t = codeTable([](int i) { return i; });
    t->setFilter([](db::Table& row) { return row.field("fTeiCD").asInteger() % 400 == 399; });
    t->setFiltered(true);
    const auto codes = [&t](bool forward) {
        std::vector<std::int64_t> out;
        for (forward ? t->first() : t->last(); forward ? !t->eof() : !t->bof();
             forward ? t->next() : t->prior())
            out.push_back(t->field("fTeiCD").asInteger());
        return out;
    };
    EXPECT_EQ(codes(true), (std::vector<std::int64_t>{399, 799, 1199}));
    EXPECT_EQ(codes(false), (std::vector<std::int64_t>{1199, 799, 399}));
    EXPECT_EQ(t->recordCount(), 3);
    t->findNearest({800});
    EXPECT_EQ(t->field("fTeiCD").asInteger(), 1199);

    // A filter that fails on a row: the error reaches the caller (never "no row passes"), and the
    // table walks whole again once the filter is off.
    t->setFiltered(false);
    t->setFilter([](db::Table& row) {
        if (row.field("fTeiCD").asInteger() == 700)
            throw std::runtime_error("filter failed");
        return false;
    });
    EXPECT_THROW(t->setFiltered(true), std::runtime_error);
    EXPECT_THROW(t->locate("fCD2", 1), std::runtime_error);
    t->setFiltered(false);
    int n = 0;
    for (; !t->eof(); t->next())
        ++n;
    EXPECT_EQ(n, 1500);
}

TEST_P(Navigation, BlankKeyValuesSortFirstAndAreFound) {
    auto t = lines("MeiIX3");
    // Lines without fHinsyu (blank) in item 0 of FrmMis2.
    for (int gyo = 2; gyo <= 3; ++gyo) {
        t->append();
        t->field("fMisNo").setString("FrmMis2");
        t->field("fKouNo").setInteger(0);
        t->field("fGyoNo").setInteger(gyo);
        t->post();
    }
    t->setRange({"FrmMis2", 0}, {"FrmMis2", 0});
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis2/0/2", "FrmMis2/0/3", "FrmMis2/0/1"}));
    std::vector<std::string> back;
    for (t->last(); !t->bof(); t->prior())
        back.push_back(t->field("fGyoNo").asString());
    EXPECT_EQ(back, (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_TRUE(t->findKey({"FrmMis2", 0, db::Value()}));
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 2);
    t->next();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);
    // Ranges with a blank bound: blank up to 0 takes the blank rows and those with 0.
    t->setRange({"FrmMis2", 0, db::Value()}, {"FrmMis2", 0, 0});
    EXPECT_EQ(t->recordCount(), 3);
    t->setRange({"FrmMis2", 0, db::Value()}, {"FrmMis2", 0, db::Value()});
    EXPECT_EQ(t->recordCount(), 2);
}

class Descending : public DbTest {};

TEST_P(Descending, DescendingIndexWalksFromTheLargestKey) {
    db::TableDef def;
    def.name = "Desc.DB";
    def.fields = {{"fCD", db::FieldType::Int32, 0}, {"fName", db::FieldType::Text, 10}};
    def.keyFieldCount = 1;
    def.indexes = {{"byName", {"fName"}, false, false, true}};
    database()->createTable(def);
    db::Table t(*session, "ZOLTINI6", "Desc.DB", "byName");
    t.open();
    const char* names[] = {"b", "d", "a", "c", nullptr};
    for (int i = 0; i < 5; ++i) {
        t.append();
        t.field("fCD").setInteger(i + 1);
        if (names[i])
            t.field("fName").setString(names[i]);
        t.post();
    }
    auto order = [&] {
        std::string s;
        for (; !t.eof(); t.next())
            s += t.field("fName").isNull() ? "-" : t.field("fName").asString();
        return s;
    };
    t.first();
    EXPECT_EQ(order(), "dcba-");
    std::string back;
    for (t.last(); !t.bof(); t.prior())
        back += t.field("fName").isNull() ? "-" : t.field("fName").asString();
    EXPECT_EQ(back, "-abcd");
    t.setRange({"c"}, {"b"});  // low and high in index order
    EXPECT_EQ(order(), "cb");
    EXPECT_EQ(t.recordCount(), 2);
    t.cancelRange();
    t.findNearest({"bb"});
    EXPECT_EQ(t.field("fName").asString(), "b");
}

DB_ENGINES(Navigation);
DB_ENGINES(Descending);

}  // namespace
}  // namespace dbtest
