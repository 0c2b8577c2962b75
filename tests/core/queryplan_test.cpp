// The plans SQLite makes for the table layer's walks over the system's own tables and indexes: every
// ranged or keyed read searches the index it walks by all the conditions the range and the seek put
// on its leading fields, and no read sorts. The totals walks read each row they need once.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/recalc.h"
#include "core/schema.h"
#include "core/totals.h"
#include "estimate_fixture.h"
#include "platform/db/errors.h"

namespace {

namespace fs = std::filesystem;
using estimatetest::kMisNo;

// Every statement run on a connection while it lives, with the rows each returned, by table.
class PlanTrace {
public:
    explicit PlanTrace(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &PlanTrace::callback, this);
    }
    ~PlanTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    PlanTrace(const PlanTrace&) = delete;
    PlanTrace& operator=(const PlanTrace&) = delete;

    std::set<std::string> sql;
    std::map<std::string, int> rowsByTable;  // rows SELECTs returned, by the table they read
    std::map<std::string, int> rowsBySql;

private:
    static int callback(unsigned type, void* self, void* stmt, void*) {
        auto* t = static_cast<PlanTrace*>(self);
        const std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (type == SQLITE_TRACE_STMT) {
            t->sql.insert(text);
        } else if (text.rfind("SELECT", 0) == 0) {
            static const std::regex from(R"( FROM "([^"]+)\")");
            std::smatch m;
            if (std::regex_search(text, m, from)) {
                ++t->rowsByTable[m[1]];
                ++t->rowsBySql[text];
            }
        }
        return 0;
    }
    sqlite3* db_;
};

// What is wrong with the plan of a SELECT, or "" when nothing. The walked index's fields are the
// ORDER BY's; the fields a seek or range fixes or bounds are the WHERE's conditions on them.
std::string planProblem(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        return std::string("not prepared: ") + sqlite3_errmsg(db);
    }
    std::vector<std::string> details;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        details.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    }
    sqlite3_finalize(stmt);
    std::string plan;
    for (const std::string& d : details) {
        plan += d + "; ";
        if (d.find("TEMP B-TREE") != std::string::npos) {
            return "sorts: " + plan;
        }
    }
    const auto orderAt = sql.find(" ORDER BY ");
    if (orderAt == std::string::npos || details.empty()) {
        return {};
    }
    // The leading index fields the WHERE fixes, then the first it bounds: SQLite must search by
    // all of them, else it reads rows outside the range and drops them one by one.
    static const std::regex field(R"re("(\w+)"(?: COLLATE \w+)? (?:ASC|DESC))re");
    static const std::regex condition(
        R"re( AND "(\w+)"(?: COLLATE \w+)? (=|>=|<=|>|<|IS NOT NULL|IS NULL|IS) ?)re");
    std::vector<std::string> indexFields;
    const std::string order = sql.substr(orderAt);
    for (std::sregex_iterator it(order.begin(), order.end(), field), end; it != end; ++it) {
        indexFields.push_back((*it)[1]);
    }
    std::map<std::string, std::set<std::string>> conditions;
    const std::string where = sql.substr(0, orderAt);
    for (std::sregex_iterator it(where.begin(), where.end(), condition), end; it != end; ++it) {
        conditions[(*it)[1]].insert((*it)[2]);
    }
    std::set<std::string> needed;
    for (const std::string& f : indexFields) {
        const auto c = conditions.find(f);
        if (c == conditions.end()) {
            break;
        }
        needed.insert(f);
        const bool equal = c->second.count("=") || c->second.count("IS") || c->second.count("IS NULL");
        if (!equal) {
            break;
        }
    }
    const std::string& main = details.front();
    if (needed.empty()) {
        // No condition on the index: a walk in index order from one end.
        if (main.find("SCAN") != std::string::npos && main.find("INDEX") == std::string::npos &&
            indexFields.size() > 0) {
            return "walks the table, not its index: " + plan;
        }
        return {};
    }
    static const std::regex searched(R"(USING (?:COVERING )?INDEX \S+ \(([^)]*)\))");
    std::smatch m;
    if (main.rfind("SEARCH", 0) != 0 || !std::regex_search(main, m, searched)) {
        return "no index search: " + plan;
    }
    const std::string constraints = m[1];
    // Another index fixed by equalities that SQLite needs not sort: a unique key, one row at most.
    if (constraints.find('>') == std::string::npos && constraints.find('<') == std::string::npos &&
        constraints.find(indexFields.front() + "=") == std::string::npos) {
        return {};
    }
    for (const std::string& f : needed) {
        if (constraints.find(f + "=") == std::string::npos &&
            constraints.find(f + ">") == std::string::npos &&
            constraints.find(f + "<") == std::string::npos &&
            constraints.find(f + " IS") == std::string::npos) {
            return "searches without " + f + ": " + plan;
        }
    }
    return {};
}

std::vector<std::string> planProblems(sqlite3* db, const std::set<std::string>& statements) {
    std::vector<std::string> problems;
    for (const std::string& sql : statements) {
        if (sql.rfind("SELECT", 0) != 0) {
            continue;
        }
        if (const std::string p = planProblem(db, sql); !p.empty()) {
            problems.push_back(p + "\n    " + sql);
        }
    }
    return problems;
}

// A value of a field's type for row `i`; blank for the types no index of the system walks by.
db::Value valueFor(const db::FieldDef& f, int i) {
    using T = db::FieldType;
    switch (f.type) {
        case T::Text:
        case T::Memo:
            return db::Value(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26));
        case T::Float:
        case T::Money:
            return db::Value(static_cast<double>(i));
        case T::Int16:
        case T::Int32:
            return db::Value(static_cast<std::int64_t>(i));
        default:
            return {};
    }
}

class QueryPlanTest : public estimatetest::EstimateTest {};

// Each table of the system with 40 rows: each field of row i holds i % 3 (one of three values, so
// that a range on one field still holds several rows), the key's last field i itself. Every index
// is walked whole, under a range on each of its leading fields, backwards, and by key.
TEST_F(QueryPlanTest, EveryIndexOfEveryTableIsSearchedInOrderByItsRange) {
    fs::create_directories(root / "plans");
    auto database = db::Database::open(db::Location::folderAt(root / "plans"));
    std::vector<std::string> problems;
    for (const db::TableDef* def : core::allTableDefs()) {
        database->createTable(*def);
        session->addAlias("PLANS", (root / "plans").string());
        PlanTrace trace(database->handle());
        {
            db::Table t(*session, "PLANS", def->name);
            t.open();
            for (int i = 0; i < 40; ++i) {
                t.append();
                for (std::size_t f = 0; f < def->fields.size(); ++f) {
                    const bool lastKey = static_cast<int>(f) + 1 == def->keyFieldCount;
                    if (const db::Value v = valueFor(def->fields[f], lastKey ? i : i % 3); !v.isNull()) {
                        t.field(static_cast<int>(f)).setValue(v);
                    }
                }
                try {
                    t.post();
                } catch (const db::KeyViolation&) {
                    t.cancel();  // a unique secondary index: fewer rows
                }
            }
        }
        std::vector<std::string> indexes = {""};
        for (const db::IndexDef& ix : def->indexes) {
            indexes.push_back(ix.name);
        }
        for (const std::string& index : indexes) {
            db::Table t(*session, "PLANS", def->name, index);
            t.open();
            const db::TableDef& d = t.definition();
            std::vector<int> columns;
            if (index.empty()) {
                for (int c = 0; c < d.keyFieldCount; ++c) {
                    columns.push_back(c);
                }
            } else {
                for (const db::IndexDef& ix : d.indexes) {
                    if (ix.name == index) {
                        for (const std::string& f : ix.fields) {
                            columns.push_back(t.field(f).index());
                        }
                    }
                }
            }
            // The whole table, both ways.
            for (t.first(); !t.eof(); t.next()) {
            }
            for (t.last(); !t.bof(); t.prior()) {
            }
            if (columns.empty()) {
                continue;
            }
            // A row's key values, read from the row itself.
            t.first();
            t.next();
            std::vector<db::Value> key;
            for (int c : columns) {
                key.push_back(t.field(c).value());
            }
            for (std::size_t n = 1; n <= key.size(); ++n) {
                const std::vector<db::Value> prefix(key.begin(),
                                                    key.begin() + static_cast<std::ptrdiff_t>(n));
                t.findKey(prefix);
                t.setRange(prefix, prefix);
                for (t.first(); !t.eof(); t.next()) {
                }
                for (t.last(); !t.bof(); t.prior()) {
                }
                t.findKey(prefix);
                // The same prefix, its last field from its value to anything above.
                std::vector<db::Value> high = prefix;
                high.back() = valueFor(d.fields[static_cast<std::size_t>(columns[n - 1])], 1000);
                t.setRange(prefix, high);
                for (t.first(); !t.eof(); t.next()) {
                }
                for (t.last(); !t.bof(); t.prior()) {
                }
                t.cancelRange();
            }
        }
        for (std::string& p : planProblems(database->handle(), trace.sql)) {
            problems.push_back(def->name + ": " + p);
        }
    }
    EXPECT_TRUE(problems.empty()) << [&] {
        std::string all;
        for (const std::string& p : problems) {
            all += p + "\n";
        }
        return all;
    }();
}

// Item 2 grows to 45 lines, more than one chunk of a walk.
void addLines(db::Table& lines) {
    for (int gyoNo = 6; gyoNo <= 45; ++gyoNo) {
        lines.append();
        lines.field("fMisNo").setString(kMisNo);
        lines.field("fKouNo").setInteger(2);
        lines.field("fGyoNo").setInteger(gyoNo);
        lines.field("fGyoKu").setInteger(0);
        lines.field("fHinCD").setString("5001");
        lines.field("fMSu").setString("2");
        lines.field("fGSu").setString("2");
        lines.field("fKin").setString("1000");
        lines.post();
    }
}

// Rows of the lines' ranged walks by item: the first chunk of a range and the ones after it.
int walkRows(const PlanTrace& trace) {
    int rows = 0;
    for (const auto& [sql, n] : trace.rowsBySql) {
        if (sql.find("FROM \"M8MEISAI.DB\"") != std::string::npos &&
            sql.find("\"fKouNo\" = ?102") != std::string::npos) {
            rows += n;
        }
        if (sql.find(
                "FROM \"M8MEISAI.DB\" WHERE 1 AND \"fMisNo\" COLLATE zolt_sjis = ?1 AND \"fKouNo\" = ?2 AND "
                "\"fGyoNo\" > ?50") != std::string::npos) {
            rows += n;
        }
    }
    return rows;
}

class TotalsHostQuiet : public core::TotalsHost {
public:
    void warn(const std::string&) override {}
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    void headerTotalsPosted(std::string_view) override {}
};

// The whole recalculation walks each line of the tree once and reads each link line once more (it
// writes the link line's totals); an edit's roll-up walks the edited item's lines once. Every plan
// searches its range.
TEST_F(QueryPlanTest, RecalculationAndRollUpReadEachRowOnceBySearches) {
    addLines(*lines);
    sqlite3* db = session->database("ZOLTINI6")->handle();
    const int treeLines = 5 + 7 + 45;  // items 0, 1 and 2; item 3 hangs from no line
    core::TreeRecalc tree(calcTables());
    tree.RecalcItemTree(kMisNo, 0);  // writes the totals once; the second pass reads what it needs
    {
        PlanTrace trace(db);
        tree.RecalcItemTree(kMisNo, 0);
        EXPECT_EQ(walkRows(trace), treeLines);
        // Beside the walks: the two link lines. The key of item 2's first chunk's last row was
        // looked up by the first recalculation, whose walk then learned to read the key columns
        // with its rows.
        EXPECT_EQ(trace.rowsByTable["M8MEISAI.DB"], treeLines + 2);
        EXPECT_EQ(trace.rowsByTable["M8KBN.DB"], 2) << "the rows of items 1 and 2";
        EXPECT_EQ(trace.rowsByTable["M8KENMEI.DB"], 1);
        EXPECT_TRUE(planProblems(db, trace.sql).empty()) << planProblems(db, trace.sql).front();
    }

    TotalsHostQuiet host;
    core::ItemTotals totals(calcTables(), host);
    totals.RecalcTotals(kMisNo, 2);
    {
        PlanTrace trace(db);
        lines->findKey({kMisNo, 2, 10});
        lines->edit();
        lines->field("fKin").setString("1500");
        lines->post();
        totals.RecalcTotals(kMisNo, 2);
        EXPECT_EQ(walkRows(trace), 45);

        EXPECT_TRUE(planProblems(db, trace.sql).empty()) << planProblems(db, trace.sql).front();
    }
}

}  // namespace
