// The table layer on a database server (over the Unix socket of a throwaway local server) and on
// the embedded files, each against the bare client library doing the same statements on the same
// tables: walking 10,000 rows on each of 4 indexes, the item-master list's 20,000 rows, the code
// guide's search in 100,000 items (20 searches, a page of 20 rows each), and 1,000 posts of
// master rows (each its own transaction). Run: build-bench/bench/bench_server (9 repetitions
// of each, interleaved with the floors', unless --benchmark_repetitions is given).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratioreporter.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/pgserver.h"

namespace {

namespace fs = std::filesystem;
using T = db::FieldType;

const int kWalkRows = bench::Count(10000, 100);
const int kListRows = bench::Count(20000, 100);
const int kGuideRows = bench::Count(100000, 2000);
const int kPosts = bench::Count(1000, 20);
const int kSearches = bench::Count(20, 2);
constexpr int kPage = 20;

db::TableDef linesDef() {
    db::TableDef d;
    d.name = "M8MEISAI.DB";
    d.fields = {{"fMisNo", T::Text, 12}, {"fKouNo", T::Int16, 0},  {"fGyoNo", T::Int16, 0},
                {"fHinCD", T::Text, 16}, {"fHinsyu", T::Int16, 0}, {"fSHin", T::Int32, 0},
                {"fMei", T::Text, 80},   {"fMTan", T::Text, 13},   {"fMGen", T::Text, 13},
                {"fGen", T::Float, 0}};
    d.keyFieldCount = 3;
    d.indexes = {{"MeiIX2", {"fMisNo", "fHinCD"}},
                 {"MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}},
                 {"MeiIX5", {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"}, false, true}};
    return d;
}

db::TableDef itemsDef() {
    db::TableDef d;
    d.name = "M8HINMEI.DB";
    d.fields = {{"fCD", T::Int32, 0},    {"fMei", T::Text, 80},   {"fTani", T::Text, 4},
                {"fTanka", T::Float, 0}, {"fGenka", T::Float, 0}, {"fHinsyu", T::Int16, 0},
                {"fHinban", T::Text, 64}};
    d.keyFieldCount = 1;
    d.indexes = {{"ix2", {"fHinban"}, true, true}};
    return d;
}

db::TableDef suppliersDef() {
    db::TableDef d;
    d.name = "M6HAT.db";
    d.fields = {{"fCD", T::Int32, 0}, {"fMei", T::Text, 64}};
    d.keyFieldCount = 1;
    return d;
}

std::string itemCode(int i) {
    static const char* kinds[] = {"CON", "TEK", "ｺﾝ", "鉄筋", "ボルト", "pipe"};
    return std::string(kinds[i % 6]) + "-" + std::to_string(100000 + (i * 7919) % 900000);
}

// One location per engine with its tables filled through the table layer.
struct Env {
    bool server;
    std::string location;  // the lines and the 20,000 items
    std::string guide;     // the 100,000 items
    fs::path folder;
    std::unique_ptr<db::Session> session;
    explicit Env(bool onServer) : server(onServer) {
        if (server) {
            location = PgServer::shared().uri("bench");
            guide = PgServer::shared().uri("guide");
        } else {
            folder = fs::temp_directory_path() / ("zolt_bench_server_" + std::to_string(::getpid()));
            fs::remove_all(folder);
            fs::create_directories(folder / "a");
            fs::create_directories(folder / "b");
            location = (folder / "a").string();
            guide = (folder / "b").string();
        }
        session =
            std::make_unique<db::Session>(server ? "Server" : "Sqlite", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTTBL6", location);
        session->addAlias("ZOLTHIN6", guide);
        auto db = db::Database::open(db::Location::parse(location));
        db->createTable(linesDef());
        db->createTable(itemsDef());
        db->createTable(suppliersDef());
        db::Database::open(db::Location::parse(guide))->createTable(itemsDef());
        {
            db::Table t(*session, "ZOLTTBL6", "M8MEISAI.DB");
            t.open();
            db::Transaction tx(*db);
            for (int i = 0; i < kWalkRows; ++i) {
                t.append();
                t.field("fMisNo").setString("FrmMis1");
                t.field("fKouNo").setInteger(i / 500);
                t.field("fGyoNo").setInteger(i % 500 + 1);
                t.field("fHinCD").setString(std::to_string(1001 + (i * 37) % 8900));
                t.field("fHinsyu").setInteger(i % 7);
                t.field("fSHin").setInteger((i * 13) % 1000);
                t.field("fMei").setString("コンクリート打設 " + std::to_string(i % 997));
                t.field("fMTan").setString(std::to_string(1000 + i % 50));
                t.field("fMGen").setString(i % 3 ? "Ab" : "aB");
                t.field("fGen").setFloat(i * 0.5);
                t.post();
            }
            tx.commit();
        }
        fillItems("ZOLTTBL6", kListRows);
        fillItems("ZOLTHIN6", kGuideRows);
    }
    void fillItems(const char* alias, int rows) {
        db::Table t(*session, alias, "M8HINMEI.DB");
        t.open();
        db::Transaction tx(t.database());
        for (int i = 0; i < rows; ++i) {
            t.append();
            t.field("fCD").setInteger(i + 1);
            t.field("fMei").setString("品名 " + std::to_string(i));
            t.field("fTani").setString("m");
            t.field("fTanka").setFloat(100 + i % 1000);
            t.field("fGenka").setFloat(80 + i % 1000);
            t.field("fHinsyu").setInteger(i % 9);
            t.field("fHinban").setString(itemCode(i));
            t.post();
        }
        tx.commit();
    }
    ~Env() {
        session.reset();
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
};

Env& env(bool server) {
    static Env sqlite(false);
    static Env srv(true);
    return server ? srv : sqlite;
}

// --- the bare client libraries ---

// The floor: one connection of the bare library on the same location, each statement prepared
// once and run with its parameters; a SELECT's rows all read (the server's in binary form).
class Bare {
public:
    Bare(const std::string& location, bool server) : server_(server) {
        if (server_) {
            const db::Location a = db::Location::parse(location);
            a.requireServer();
            conn_ = PQconnectdb(a.connectionUri().c_str());
            PQclear(PQexec(conn_, ("SET search_path TO \"" + a.effectiveSchema() + "\"").c_str()));
        } else {
            sqlite3_open((fs::path(location) / "tables.sqlite3").c_str(), &lite_);
            db::collation::registerOn(lite_);
            sqlite3_exec(lite_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);  // as the layer's
        }
    }
    ~Bare() {
        for (auto* s : lites_)
            sqlite3_finalize(s);
        if (conn_)
            PQfinish(conn_);
        if (lite_)
            sqlite3_close(lite_);
    }
    // Prepares `sql` (in the engine's own dialect) and returns its number.
    int prepare(const std::string& sql) {
        const int n = static_cast<int>(server_ ? names_.size() : lites_.size());
        if (server_) {
            names_.push_back("b" + std::to_string(n));
            PGresult* r = PQprepare(conn_, names_.back().c_str(), sql.c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                std::fprintf(stderr, "bare: %s\n", PQresultErrorMessage(r));
            PQclear(r);
        } else {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(lite_, sql.c_str(), -1, &s, nullptr);
            lites_.push_back(s);
        }
        return n;
    }
    // Runs statement `n` and reads every row; returns the rows.
    std::size_t run(int n, const std::vector<std::string>& params = {}) {
        std::size_t rows = 0, bytes = 0;
        if (server_) {
            std::vector<const char*> values;
            for (const auto& p : params)
                values.push_back(p.c_str());
            PGresult* r = PQexecPrepared(conn_, names_[static_cast<std::size_t>(n)].c_str(),
                                         static_cast<int>(values.size()), values.data(), nullptr, nullptr, 1);
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                std::fprintf(stderr, "bare: %s\n", PQresultErrorMessage(r));
            rows = static_cast<std::size_t>(PQntuples(r));
            for (int i = 0; i < PQntuples(r); ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    bytes += static_cast<std::size_t>(PQgetlength(r, i, c));
            PQclear(r);
        } else {
            sqlite3_stmt* s = lites_[static_cast<std::size_t>(n)];
            for (std::size_t i = 0; i < params.size(); ++i)
                sqlite3_bind_text(s, static_cast<int>(i) + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, c));
            }
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(bytes);
        return rows;
    }
    std::string param(int n) const { return server_ ? "$" + std::to_string(n) : "?" + std::to_string(n); }

private:
    bool server_;
    PGconn* conn_ = nullptr;
    sqlite3* lite_ = nullptr;
    std::vector<std::string> names_;
    std::vector<sqlite3_stmt*> lites_;
};

const char* kIndexes[] = {"", "MeiIX2", "MeiIX3", "MeiIX5"};

// The ORDER BY of an index on either engine, as the bare statements spell it (the server's
// indexes keep blanks first, as the embedded engine orders them).
std::string orderOf(int ix, bool server) {
    auto text = [&](const char* c, bool ci = false) {
        return server ? std::string(ci ? "zolt_key_ci(" : "zolt_key(") + c + ")"
                      : std::string(c) + (ci ? " COLLATE zolt_sjis_ci" : " COLLATE zolt_sjis");
    };
    std::vector<std::string> parts;
    switch (ix) {
        case 0:
            parts = {text("\"fMisNo\""), "\"fKouNo\"", "\"fGyoNo\""};
            break;
        case 1:
            parts = {text("\"fMisNo\""), text("\"fHinCD\""), "rowid"};
            break;
        case 2:
            parts = {text("\"fMisNo\""), "\"fKouNo\"", "\"fHinsyu\"", "\"fSHin\"", "rowid"};
            break;
        default:
            parts = {text("\"fMisNo\"", true), "\"fHinsyu\"",           text("\"fHinCD\"", true),
                     text("\"fMTan\"", true),  text("\"fMGen\"", true), "rowid"};
    }
    std::string order;
    for (const std::string& p : parts)
        order += (order.empty() ? "" : ", ") + p + (server && p != "rowid" ? " NULLS FIRST" : "");
    return order;
}

// The table of the benchmark's engine (argument 0: embedded files, 1: the server), open.
std::unique_ptr<db::Table> openTable(const benchmark::State& state, const char* alias, const char* table,
                                     const char* index = "") {
    auto t = std::make_unique<db::Table>(*env(state.range(0) != 0).session, alias, table, index);
    t->open();
    return t;
}

void BM_Walk4x10k_Table(benchmark::State& state) {
    const std::unique_ptr<db::Table> table = openTable(state, "ZOLTTBL6", "M8MEISAI.DB");
    db::Table& t = *table;
    bench::stamp(state);
    for (auto _ : state) {
        for (const char* ix : kIndexes) {
            t.setIndexName(ix);
            int rows = 0;
            std::size_t bytes = 0;
            double sum = 0;
            for (t.first(); !t.eof(); t.next(), ++rows) {
                bytes += t.field("fHinCD").asString().size() + t.field("fMei").asString().size();
                sum += t.field("fGen").asFloat() + static_cast<double>(t.field("fKouNo").asInteger());
            }
            if (rows != kWalkRows)
                state.SkipWithError("wrong row count");
            benchmark::DoNotOptimize(bytes);
            benchmark::DoNotOptimize(sum);
        }
    }
}

void BM_Walk4x10k_Bare(benchmark::State& state) {
    const bool server = state.range(0) != 0;
    Bare b(env(server).location, server);
    std::vector<int> walks;
    for (int ix = 0; ix < 4; ++ix)
        walks.push_back(
            b.prepare("SELECT \"fHinCD\", \"fMei\", \"fGen\", \"fKouNo\" FROM \"M8MEISAI.DB\" ORDER BY " +
                      orderOf(ix, server)));
    bench::stamp(state);
    for (auto _ : state)
        for (int w : walks)
            if (b.run(w) != kWalkRows)
                state.SkipWithError("wrong row count");
}

void BM_ItemList20k_Table(benchmark::State& state) {
    const std::unique_ptr<db::Table> table = openTable(state, "ZOLTTBL6", "M8HINMEI.DB");
    db::Table& t = *table;
    bench::stamp(state);
    for (auto _ : state) {
        int rows = 0;
        std::size_t bytes = 0;
        for (t.first(); !t.eof(); t.next(), ++rows)
            bytes += t.field("fHinban").asString().size() + t.field("fMei").asString().size() +
                     t.field("fTani").asString().size() +
                     static_cast<std::size_t>(t.field("fTanka").asFloat());
        if (rows != kListRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ItemList20k_Bare(benchmark::State& state) {
    const bool server = state.range(0) != 0;
    Bare b(env(server).location, server);
    const int list = b.prepare(
        "SELECT \"fHinban\", \"fMei\", \"fTani\", \"fTanka\" FROM \"M8HINMEI.DB\" ORDER BY \"fCD\"");
    bench::stamp(state);
    for (auto _ : state)
        if (b.run(list) != kListRows)
            state.SkipWithError("wrong row count");
}

std::vector<std::string> searches() {
    std::vector<std::string> s;
    for (int i = 0; i < kSearches; ++i)
        s.push_back(itemCode(i * 4999).substr(0, 6));
    return s;
}

void BM_GuideSearch100k_Table(benchmark::State& state) {
    const std::unique_ptr<db::Table> table = openTable(state, "ZOLTHIN6", "M8HINMEI.DB", "ix2");
    db::Table& t = *table;
    t.setPageRows(kPage);  // as a guide's page
    const std::vector<std::string> keys = searches();
    bench::stamp(state);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& k : keys) {
            t.findNearest({k});
            for (int i = 0; i < kPage && !t.eof(); ++i, t.next())
                bytes += t.field("fHinban").asString().size() + t.field("fMei").asString().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_GuideSearch100k_Bare(benchmark::State& state) {
    const bool server = state.range(0) != 0;
    Bare b(env(server).guide, server);
    const std::string key = server ? "zolt_key_ci(\"fHinban\")" : "\"fHinban\" COLLATE zolt_sjis_ci";
    const std::string arg = server ? "zolt_key_ci($1)" : "?1";
    const int page =
        b.prepare("SELECT \"fHinban\", \"fMei\" FROM \"M8HINMEI.DB\" WHERE " + key + " >= " + arg +
                  " ORDER BY " + key + (server ? " NULLS FIRST" : "") + " LIMIT " + std::to_string(kPage));
    const std::vector<std::string> keys = searches();
    bench::stamp(state);
    for (auto _ : state)
        for (const std::string& k : keys)
            if (b.run(page, {k}) == 0)
                state.SkipWithError("nothing found");
}

void BM_Post1k_Table(benchmark::State& state) {
    const std::unique_ptr<db::Table> table = openTable(state, "ZOLTTBL6", "M6HAT.db");
    db::Table& t = *table;
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        t.database().emptyTable("M6HAT.db");
        t.refresh();
        state.ResumeTiming();
        for (int i = 0; i < kPosts; ++i) {
            t.append();
            t.field("fCD").setInteger(i + 1);
            t.field("fMei").setString("仕入先 " + std::to_string(i));
            t.post();
        }
    }
}

void BM_Post1k_Bare(benchmark::State& state) {
    const bool server = state.range(0) != 0;
    Env& e = env(server);
    Bare b(e.location, server);
    const int insert = b.prepare("INSERT INTO \"M6HAT.db\"(\"fCD\", \"fMei\") VALUES(" + b.param(1) + ", " +
                                 b.param(2) + ")");
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        db::Database::open(db::Location::parse(e.location))->emptyTable("M6HAT.db");
        state.ResumeTiming();
        for (int i = 0; i < kPosts; ++i)
            b.run(insert, {std::to_string(i + 1), "仕入先 " + std::to_string(i)});
    }
}

#define BOTH(bench) BENCHMARK(bench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
BOTH(BM_Walk4x10k_Table);
BOTH(BM_Walk4x10k_Bare);
BOTH(BM_ItemList20k_Table);
BOTH(BM_ItemList20k_Bare);
BOTH(BM_GuideSearch100k_Table);
BOTH(BM_GuideSearch100k_Bare);
BOTH(BM_Post1k_Table)->Iterations(3);
BOTH(BM_Post1k_Bare)->Iterations(3);

// The machine's load averages (1, 5 and 15 minutes) and its processors, printed with the figures: a
// ratio taken on a busy shared machine is read with its load.
void printLoad(const char* when) {
    double load[3] = {-1, -1, -1};
    if (::getloadavg(load, 3) < 0)
        std::printf("load %s: unknown\n", when);
    else
        std::printf("load %s: %.2f %.2f %.2f on %ld processors\n", when, load[0], load[1], load[2],
                    ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

int main(int argc, char** argv) {
    // Unless told otherwise, 9 repetitions of each, the engine's and the floor's interleaved, so that
    // each ratio pairs runs made close together (bench::pairedRatio).
    std::vector<char*> args(argv, argv + argc);
    const bool repetitionsGiven = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_repetitions");
    });
    std::string repetitions = "--benchmark_repetitions=9",
                interleaved = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven && !bench::Smoke()) {
        args.push_back(repetitions.data());
        args.push_back(interleaved.data());
    }
    int count = static_cast<int>(args.size());
    if (!bench::initialize(&count, args.data()))
        return 1;
    env(false);  // fills both engines' tables before any timing
    env(true);
    std::printf(
        "floors: the same statements through the bare client library (sqlite3 / libpq) on a connection of "
        "its "
        "own to the same tables, each prepared once: one SELECT in index order per walk and for the list, "
        "one "
        "SELECT ... WHERE key >= ? ORDER BY key LIMIT 20 per search, one INSERT per post (autocommit)\n");
    printLoad("before");
    bench::RatioReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    printLoad("after");
    const char* what[] = {"walk 10,000 rows on 4 indexes", "item-master list, 20,000 rows",
                          "code guide, 100,000 items", "1,000 posts of master rows"};
    const char* names[] = {"BM_Walk4x10k", "BM_ItemList20k", "BM_GuideSearch100k", "BM_Post1k"};
    std::printf(
        "each ratio the median over the engine's repetitions of its time over the floor's repetition "
        "run nearest to it (pairs in brackets)\n");
    std::printf("%-32s %14s %14s %14s %14s\n", "", "SQLite ms", "/ floor", "server ms", "/ floor");
    for (int i = 0; i < 4; ++i) {
        const std::string suffix = i == 3 ? "/iterations:3" : "";
        auto ms = [&](const std::string& name) {
            auto it = r.times.find(name);
            return it == r.times.end() ? -1.0 : it->second;
        };
        const std::string t0 = std::string(names[i]) + "_Table/0" + suffix,
                          b0 = std::string(names[i]) + "_Bare/0" + suffix;
        const std::string t1 = std::string(names[i]) + "_Table/1" + suffix,
                          b1 = std::string(names[i]) + "_Bare/1" + suffix;
        int pairs0 = 0, pairs1 = 0;
        const double r0 = r.ratio(t0, b0, &pairs0), r1 = r.ratio(t1, b1, &pairs1);
        std::printf("%-32s %14.1f %9.2f (%2d) %14.1f %9.2f (%2d)\n", what[i], ms(t0), r0, pairs0, ms(t1), r1,
                    pairs1);
    }
    benchmark::Shutdown();
    return r.exitCode();
}
