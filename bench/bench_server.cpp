// The table layer on a database server (over the Unix socket of a throwaway local server) and on
// the embedded files, each against the bare client library doing the same statements on the same
// tables: walking 10,000 rows on each of 4 indexes, the item-master list's 20,000 rows, the code
// guide's search in 100,000 items (20 searches, a page of 20 rows each), and 1,000 posts of
// master rows (each its own transaction). Run: build-bench/bench/bench_server (9 repetitions
// of each, interleaved with the floors', unless --benchmark_repetitions is given), then each
// row taken in turns with its floor (--turns=N rounds, 15 unless given; 0 for none).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratioreporter.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/pgconn.h"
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
        // The statistics an office server's own maintenance keeps (of both locations' tables,
        // one database), taken now rather than by the server's next round of it a minute or so
        // into the runs: until then it plans the walks' fetches on guesses (a full scan and a
        // sort for each chunk), for some repetitions and not others.
        if (server)
            db->exec("ANALYZE");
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

// One row's work done once, by the table layer or by its floor: `prepare` untimed (the posts'
// table emptied), then `run`, timed, false when the work came out wrong.
struct Pass {
    std::function<void()> prepare;
    std::function<bool()> run;
    // Untimed, after `run` when taken in turns: the table layer's connection stops listening for
    // other programs' commits, so that the floor's pass meanwhile does not pay for telling it of
    // each post. The connection itself stays, warm; `prepare` listens again.
    std::function<void()> finish;
};

// The table layer's connection to `table`'s location listens for other programs' commits again
// (as when it connected), or stops listening; nothing on the embedded engine, whose other programs'
// commits cost a writer nothing.
void listen(db::Table& table, bool on) {
    db::Database& d = table.database();
    if (!d.isServer())
        return;
    db::PgConnection& c = d.server();
    if (!on) {
        c.exec("UNLISTEN *");
        return;
    }
    char* quoted = PQescapeIdentifier(c.get(), c.channel().c_str(), c.channel().size());
    const std::string sql = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    c.exec(sql);
}

std::shared_ptr<db::Table> openShared(bool server, const char* alias, const char* table,
                                      const char* index = "") {
    auto t = std::make_shared<db::Table>(*env(server).session, alias, table, index);
    t->open();
    return t;
}

Pass walkTable(bool server) {
    auto t = openShared(server, "ZOLTTBL6", "M8MEISAI.DB");
    return {{},
            [t] {
                bool ok = true;
                for (const char* ix : kIndexes) {
                    t->setIndexName(ix);
                    int rows = 0;
                    std::size_t bytes = 0;
                    double sum = 0;
                    for (t->first(); !t->eof(); t->next(), ++rows) {
                        bytes += t->field("fHinCD").asString().size() + t->field("fMei").asString().size();
                        sum +=
                            t->field("fGen").asFloat() + static_cast<double>(t->field("fKouNo").asInteger());
                    }
                    ok = ok && rows == kWalkRows;
                    benchmark::DoNotOptimize(bytes);
                    benchmark::DoNotOptimize(sum);
                }
                return ok;
            },
            {}};
}

Pass walkBare(bool server) {
    auto b = std::make_shared<Bare>(env(server).location, server);
    std::vector<int> walks;
    for (int ix = 0; ix < 4; ++ix)
        walks.push_back(
            b->prepare("SELECT \"fHinCD\", \"fMei\", \"fGen\", \"fKouNo\" FROM \"M8MEISAI.DB\" ORDER BY " +
                       orderOf(ix, server)));
    return {{},
            [b, walks] {
                bool ok = true;
                for (int w : walks)
                    ok = b->run(w) == static_cast<std::size_t>(kWalkRows) && ok;
                return ok;
            },
            {}};
}

Pass listTable(bool server) {
    auto t = openShared(server, "ZOLTTBL6", "M8HINMEI.DB");
    return {{},
            [t] {
                int rows = 0;
                std::size_t bytes = 0;
                for (t->first(); !t->eof(); t->next(), ++rows)
                    bytes += t->field("fHinban").asString().size() + t->field("fMei").asString().size() +
                             t->field("fTani").asString().size() +
                             static_cast<std::size_t>(t->field("fTanka").asFloat());
                benchmark::DoNotOptimize(bytes);
                return rows == kListRows;
            },
            {}};
}

Pass listBare(bool server) {
    auto b = std::make_shared<Bare>(env(server).location, server);
    // In the order of the key's index, blanks first on the server as there: an order the index does
    // not give costs the server a sort of every row.
    const int list = b->prepare(
        "SELECT \"fHinban\", \"fMei\", \"fTani\", \"fTanka\" FROM \"M8HINMEI.DB\" ORDER BY \"fCD\"" +
        std::string(server ? " NULLS FIRST" : ""));
    return {{}, [b, list] { return b->run(list) == static_cast<std::size_t>(kListRows); }, {}};
}

std::vector<std::string> searches() {
    std::vector<std::string> s;
    for (int i = 0; i < kSearches; ++i)
        s.push_back(itemCode(i * 4999).substr(0, 6));
    return s;
}

Pass guideTable(bool server) {
    auto t = openShared(server, "ZOLTHIN6", "M8HINMEI.DB", "ix2");
    t->setPageRows(kPage);  // as a guide's page
    return {{},
            [t, keys = searches()] {
                std::size_t bytes = 0;
                for (const std::string& k : keys) {
                    t->findNearest({k});
                    for (int i = 0; i < kPage && !t->eof(); ++i, t->next())
                        bytes += t->field("fHinban").asString().size() + t->field("fMei").asString().size();
                }
                benchmark::DoNotOptimize(bytes);
                return bytes > 0;
            },
            {}};
}

Pass guideBare(bool server) {
    auto b = std::make_shared<Bare>(env(server).guide, server);
    const std::string key = server ? "zolt_key_ci(\"fHinban\")" : "\"fHinban\" COLLATE zolt_sjis_ci";
    const std::string arg = server ? "zolt_key_ci($1)" : "?1";
    const int page =
        b->prepare("SELECT \"fHinban\", \"fMei\" FROM \"M8HINMEI.DB\" WHERE " + key + " >= " + arg +
                   " ORDER BY " + key + (server ? " NULLS FIRST" : "") + " LIMIT " + std::to_string(kPage));
    return {{},
            [b, page, keys = searches()] {
                bool ok = true;
                for (const std::string& k : keys)
                    ok = b->run(page, {k}) != 0 && ok;
                return ok;
            },
            {}};
}

Pass postTable(bool server) {
    auto t = openShared(server, "ZOLTTBL6", "M6HAT.db");
    return {[t] {
                listen(*t, true);
                t->database().emptyTable("M6HAT.db");
                t->refresh();
            },
            [t] {
                for (int i = 0; i < kPosts; ++i) {
                    t->append();
                    t->field("fCD").setInteger(i + 1);
                    t->field("fMei").setString("仕入先 " + std::to_string(i));
                    t->post();
                }
                return true;
            },
            [t] { listen(*t, false); }};
}

Pass postBare(bool server) {
    Env& e = env(server);
    auto b = std::make_shared<Bare>(e.location, server);
    const int insert = b->prepare("INSERT INTO \"M6HAT.db\"(\"fCD\", \"fMei\") VALUES(" + b->param(1) + ", " +
                                  b->param(2) + ")");
    return {[&e] { db::Database::open(db::Location::parse(e.location))->emptyTable("M6HAT.db"); },
            [b, insert] {
                for (int i = 0; i < kPosts; ++i)
                    b->run(insert, {std::to_string(i + 1), "仕入先 " + std::to_string(i)});
                return true;
            },
            {}};
}

// A benchmark of a pass on the engine of argument 0 (0: embedded files, 1: the server).
void runPass(benchmark::State& state, Pass (*make)(bool)) {
    Pass p = make(state.range(0) != 0);
    bench::stamp(state);
    for (auto _ : state) {
        if (p.prepare) {
            state.PauseTiming();
            p.prepare();
            state.ResumeTiming();
        }
        if (!p.run())
            state.SkipWithError("wrong rows");
    }
}

void BM_Walk4x10k_Table(benchmark::State& state) {
    runPass(state, walkTable);
}
void BM_Walk4x10k_Bare(benchmark::State& state) {
    runPass(state, walkBare);
}
void BM_ItemList20k_Table(benchmark::State& state) {
    runPass(state, listTable);
}
void BM_ItemList20k_Bare(benchmark::State& state) {
    runPass(state, listBare);
}
void BM_GuideSearch100k_Table(benchmark::State& state) {
    runPass(state, guideTable);
}
void BM_GuideSearch100k_Bare(benchmark::State& state) {
    runPass(state, guideBare);
}
void BM_Post1k_Table(benchmark::State& state) {
    runPass(state, postTable);
}
void BM_Post1k_Bare(benchmark::State& state) {
    runPass(state, postBare);
}

// The ratio of a row taken in turns: `rounds` rounds of the table layer's pass and the floor's,
// one right after the other (which goes first alternating), so that both meet the same moment of a
// busy machine; the median of the rounds' ratios and their quartiles. Negative when a pass did its
// work wrong.
struct Turns {
    double median = -1, low = -1, high = -1;
    double tableMs = -1, bareMs = -1;  // the passes' median times
};

Turns takeTurns(bool server, Pass (*table)(bool), Pass (*bare)(bool), int rounds) {
    Pass passes[2] = {table(server), bare(server)};
    std::vector<double> ratios, times[2];
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int which = r % 2 == 0 ? k : 1 - k;
            Pass& p = passes[which];
            if (p.prepare)
                p.prepare();
            const auto start = std::chrono::steady_clock::now();
            ok = p.run() && ok;
            seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            times[which].push_back(seconds[which] * 1000);
            if (p.finish)
                p.finish();
        }
        if (seconds[1] > 0)
            ratios.push_back(seconds[0] / seconds[1]);
    }
    Turns t;
    if (!ok || ratios.empty())
        return t;
    t.median = bench::median(ratios);
    t.tableMs = bench::median(times[0]);
    t.bareMs = bench::median(times[1]);
    t.low = bench::quantile(ratios, 0.25);
    t.high = bench::quantile(ratios, 0.75);
    return t;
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

}  // namespace

int main(int argc, char** argv) {
    // Unless told otherwise, 9 repetitions of each, the engine's and the floor's interleaved, so that
    // each ratio pairs runs made close together (bench::pairedRatio).
    std::vector<char*> args(argv, argv + argc);
    // --turns=N: the rounds of each row taken in turns after the benchmarks (0: none).
    const int rounds = bench::takeTurnsOption(args, bench::Count(15, 1));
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
    bench::printLoad("before");
    bench::RatioReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    bench::printLoad("after");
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
    bool wrong = false;
    if (rounds > 0) {
        using Make = Pass (*)(bool);
        const Make tables[] = {walkTable, listTable, guideTable, postTable};
        const Make bares[] = {walkBare, listBare, guideBare, postBare};
        bench::printLoad("before the turns");
        std::printf(
            "in turns: %d rounds of each row, the table layer's pass and the floor's one right after the "
            "other (which first alternating); each pass's median time (the floor's in brackets), the median "
            "of the rounds' ratios [quartiles]. Both sides keep their connections open across the rounds. "
            "Posts: each side's every insert fires the table's trigger that announces a commit; the table "
            "layer's connection listens for those announcements through its own pass, as a workstation "
            "does, and is told of its own posts; it stops listening for the floor's pass (untimed, and "
            "listens again before its own), so that the floor's commits wake no listener; the floor's "
            "connection listens for nothing\n",
            rounds);
        std::printf("%-32s %15s %26s %15s %26s\n", "", "SQLite ms", "/ floor", "server ms", "/ floor");
        for (int i = 0; i < 4; ++i) {
            const Turns lite = takeTurns(false, tables[i], bares[i], rounds);
            const Turns srv = takeTurns(true, tables[i], bares[i], rounds);
            wrong = wrong || lite.median < 0 || srv.median < 0;
            std::printf("%-32s %6.1f (%6.1f) %10.2f [%5.2f - %5.2f] %6.1f (%6.1f) %10.2f [%5.2f - %5.2f]\n",
                        what[i], lite.tableMs, lite.bareMs, lite.median, lite.low, lite.high, srv.tableMs,
                        srv.bareMs, srv.median, srv.low, srv.high);
        }
        bench::printLoad("after the turns");
    }
    benchmark::Shutdown();
    if (wrong)
        std::fprintf(stderr, "a pass taken in turns did its work wrong\n");
    return wrong ? 1 : r.exitCode();
}
