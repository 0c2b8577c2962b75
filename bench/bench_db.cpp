// The table layer against SQLite used directly with prepared statements, on one connection and in
// the same run: appending 100,000 detail lines in one transaction, walking a 10,000-row range
// reading four fields, 10,000 key lookups, and 10,000 edit-and-posts of one float field.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace {

namespace fs = std::filesystem;

// The second arguments give 2 x 2 x 10 = 40 rows. Table size, key lookups and the row counts
// checked in the walks are computed from these three constants, so changing one changes them
// together.
const int kEstimates = bench::Count(10, 2);
const int kItems = bench::Count(20, 2);
const int kLinesPerItem = bench::Count(500, 10);  // 10 x 20 x 500 = 100,000 rows; one estimate = 10,000 rows

// The detail-line layout, 64 fields, with its key and secondary indexes.
db::TableDef lineDef(const std::string& name) {
    using T = db::FieldType;
    // The order of the fields matters: keyFieldCount = 3 makes the first three, fMisNo, fKouNo and
    // fGyoNo, the key, and findKey and setRange below pass their values in that order. A field put
    // in front of them would change the key.
    db::TableDef d;
    d.name = name;
    // The size is left at 0 for the numeric and timestamp fields; the text and binary fields pass
    // one.
    auto f = [&](const char* n, T t, int size = 0) { d.fields.push_back({n, t, size}); };
    f("fMisNo", T::Text, 12);
    f("fKouNo", T::Int16);
    f("fGyoNo", T::Int16);
    f("fHinCD", T::Text, 16);
    f("fGyoKu", T::Int16);
    f("fHinsyu", T::Int16);
    f("fSHin", T::Int32);
    f("fHinban", T::Text, 64);
    f("fMei", T::Text, 80);
    f("fMSu", T::Text, 11);
    f("fGSu", T::Text, 11);
    f("fTani", T::Text, 4);
    f("fKake", T::Float);
    f("fMTan", T::Text, 13);
    f("fMasTan", T::Float);
    f("fMGen", T::Text, 13);
    f("fMasGen", T::Float);
    f("fMKake1", T::Float);
    f("fMKake2", T::Float);
    f("fKin", T::Text, 15);
    for (const char* n : {"fGen", "fZai", "fZGen", "fRoumu", "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen",
                          "fEKei1", "fEGen1", "fEKei2", "fEGen2"})
        f(n, T::Float);
    f("fBikou", T::Text, 30);
    f("fRitsu1", T::Int16);
    f("fRitsu2", T::Int16);
    f("fKake1", T::Int16);
    f("fTanStr", T::Text, 12);
    f("fKinStr", T::Text, 12);
    f("fHikCD", T::Int16);
    f("fHatCD", T::Int16);
    f("fURL", T::Text, 128);
    f("fImage", T::Binary, 1);
    for (const char* n : {"fRouTan", "fRouGen", "fSouTan", "fSouKin"})
        f(n, T::Float);
    f("fDate", T::Timestamp);
    for (const char* n : {"fMKake3", "fMKake4", "fMKake5"})
        f(n, T::Float);
    f("fTiiki", T::Text, 20);
    f("fHokyu", T::Float);
    f("fBikou2", T::Text, 30);
    for (const char* n : {"fKaMei0", "fKaMei1", "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5", "fExpCD1"})
        f(n, T::Text, 32);
    f("fExpCD2", T::Text, 18);
    f("fTeiTan", T::Float);
    f("fTeiKin", T::Float);
    d.keyFieldCount = 3;
    // None of these indexes holds fGen, so the edit benchmarks, which change only that field,
    // leave every index entry and the row's place in the key order as they were.
    d.indexes = {{"MeiIX2", {"fMisNo", "fHinCD"}},
                 {"MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}},
                 {"MeiIX4", {"fMisNo", "fKouNo", "fGyoKu"}},
                 {"MeiIX5", {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"}, false, true}};
    return d;
}

// Numbers start at 1: estimate 0 is "FrmMis1" and estimate 9 is "FrmMis10". As text "FrmMis10"
// sorts before "FrmMis2", so the estimates do not lie in numeric order in the key.
std::string misNo(int e) {
    return "FrmMis" + std::to_string(e + 1);
}

// One row's values, the same for both sides.
struct Line {
    // kou counts from 0 and gyo from 1; together with misNo they form the row's key. The texts are
    // UTF-8 or digits, ready to be stored by either side without conversion here.
    std::string misNo;
    int kou, gyo;
    std::string hinCD, mei, su, tan, kin;
    int hinsyu;
    double gen, kake;
};

Line lineAt(int i) {
    int e = i / (kItems * kLinesPerItem);
    int kou = i / kLinesPerItem % kItems;
    int gyo = i % kLinesPerItem + 1;
    // Codes run from 1001 to 90000. Since 37 and 89,000 share no factor, a code comes back only
    // after 89,000 rows. Row 12,345 gives 456765 % 89000 = 11765, so code 12766, and its hinsyu is
    // 12766 / 1000 = 12.
    int code = 1001 + (i * 37) % 89000;
    return {misNo(e),
            kou,
            gyo,
            std::to_string(code),
            "コンクリート打設 " + std::to_string(i % 997),
            "12.5",
            "15000",
            std::to_string(12.5 * 15000),
            code / 1000,
            1.0 * (i % 1000),
            0.25};
}

// Names the same 13 columns that Env::append sets, and the numbers ?1 to ?13 are the bind
// positions in BM_Append100k_Direct: a change to one of the three has to be made in the others.
// The table name is put in by snprintf and stands in double quotes because it contains a dot.
const char* kDirectInsert =
    "INSERT INTO \"%s\"(fMisNo, fKouNo, fGyoNo, fHinCD, fHinsyu, fSHin, fMei, fMSu, fTani, fKake, fMTan, "
    "fKin, "
    "fGen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// Owns the scratch folder, the database in it and the session. Table objects reach the folder
// through the session's alias, while transactions and bare statements go through `database`, so
// both have to name the same folder.
struct Env {
    fs::path folder;
    std::shared_ptr<db::Database> database;
    std::unique_ptr<db::Session> session;
    Env() {
        // The process id keeps two runs at the same time out of each other's folder. An id can
        // come round again, so whatever an earlier run left under this name is removed first.
        folder = fs::temp_directory_path() / ("zolt_bench_db_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        database = db::Database::open(db::Location::folderAt(folder));
        // The two tables have the same layout: M8MEISAI.DB is filled once here and then walked,
        // searched and edited, while M8WMEI.DB is left empty for the append benchmarks, which
        // clear it before each iteration.
        database->createTable(lineDef("M8MEISAI.DB"));
        database->createTable(lineDef("M8WMEI.DB"));
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder.string());
        // The walked table: 100,000 rows.
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        // One transaction around the whole fill. Outside a transaction SQLite commits each
        // statement by itself, which would turn 100,000 rows into as many commits.
        db::Transaction tx(*database);
        for (int i = 0; i < kEstimates * kItems * kLinesPerItem; ++i)
            append(t, lineAt(i));
        tx.commit();
    }
    ~Env() {
        // The session goes first, then the database, and the folder last, once their hold on its
        // files is given up. The error code overload keeps remove_all from throwing out of a
        // destructor, which would end the program.
        session.reset();
        database.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Values are set between append() and post(), which stores the row. Only 13 of the 64 fields
    // are given a value, and each is looked up by name for each row, a cost that belongs to what
    // the Table benchmarks measure.
    static void append(db::Table& t, const Line& l) {
        t.append();
        t.field("fMisNo").setString(l.misNo);
        t.field("fKouNo").setInteger(l.kou);
        t.field("fGyoNo").setInteger(l.gyo);
        t.field("fHinCD").setString(l.hinCD);
        t.field("fHinsyu").setInteger(l.hinsyu);
        // The integer is parsed back from the code's text. The direct side does the same stoi, so
        // the conversion weighs on both times.
        t.field("fSHin").setInteger(std::stoi(l.hinCD));
        t.field("fMei").setString(l.mei);
        t.field("fMSu").setString(l.su);
        t.field("fTani").setString("m3");
        t.field("fKake").setFloat(l.kake);
        t.field("fMTan").setString(l.tan);
        t.field("fKin").setString(l.kin);
        t.field("fGen").setFloat(l.gen);
        t.post();
    }
    // A prepared statement on the same connection.
    sqlite3_stmt* prepare(const std::string& sql) const {
        // The caller owns the statement and has to finalize it before the database is closed. A
        // failed prepare throws with the connection's message, so a mistyped query stops the run
        // instead of being timed.
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(database->handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(database->handle()));
        return s;
    }
    // The direct benchmarks open and close their transactions with this, on the connection their
    // prepared statements belong to.
    void exec(const char* sql) const { sqlite3_exec(database->handle(), sql, nullptr, nullptr, nullptr); }
};

Env& env() {
    // Built at the first call and kept until the program exits. That first call fills the table,
    // which is why main makes it before the benchmarks start.
    static Env e;
    return e;
}

// Set apart from the size of the walked table: the first values agree at 100,000, but the second
// ones append 200 rows where the walked table has 40.
const int kAppendRows = bench::Count(100000, 200);

void BM_Append100k_Table(benchmark::State& state) {
    Env& e = env();
    db::Table t(*e.session, "ZOLTINI6", "M8WMEI.DB");
    t.open();
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration appends the same keys, so the rows of the one before must go first. The
        // clearing is done with the clock stopped, while the transaction's start and its commit
        // are timed.
        e.database->emptyTable("M8WMEI.DB");
        state.ResumeTiming();
        db::Transaction tx(*e.database);
        for (int i = 0; i < kAppendRows; ++i)
            Env::append(t, lineAt(i));
        tx.commit();
    }
}

void BM_Append100k_Direct(benchmark::State& state) {
    Env& e = env();
    char sql[512];
    // Formatted and prepared once before the loop, so the timed part holds no SQL parsing for the
    // INSERT.
    std::snprintf(sql, sizeof sql, kDirectInsert, "M8WMEI.DB");
    sqlite3_stmt* s = e.prepare(sql);
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        e.database->emptyTable("M8WMEI.DB");
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at once instead of at the first INSERT.
        e.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < kAppendRows; ++i) {
            // The row is built inside the timed loop, as on the Table side, so the cost of making
            // it is in both times.
            Line l = lineAt(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the statement holds no pointer into
            // `l` once it is destroyed at the end of the pass. The literal "m3" lives as long as
            // the program and is bound as SQLITE_STATIC, without a copy.
            sqlite3_bind_text(s, 1, l.misNo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, l.kou);
            sqlite3_bind_int(s, 3, l.gyo);
            sqlite3_bind_text(s, 4, l.hinCD.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 5, l.hinsyu);
            sqlite3_bind_int(s, 6, std::stoi(l.hinCD));
            sqlite3_bind_text(s, 7, l.mei.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 8, l.su.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 9, "m3", -1, SQLITE_STATIC);
            sqlite3_bind_double(s, 10, l.kake);
            sqlite3_bind_text(s, 11, l.tan.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 12, l.kin.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 13, l.gen);
            if (sqlite3_step(s) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(e.database->handle()));
            // A statement that has been stepped must be reset before values can be bound to it
            // again. The reset keeps the old bindings, but all 13 are replaced for the next row.
            sqlite3_reset(s);
        }
        e.exec("COMMIT");
    }
    sqlite3_finalize(s);
}

// The walk reads two texts and two reals of every line of one estimate.
void BM_Walk10k_Table(benchmark::State& state) {
    Env& e = env();
    db::Table t(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    t.open();
    int estimate = 0;
    bench::stamp(state);
    for (auto _ : state) {
        // Successive iterations take successive estimates and start over after the last: with ten
        // of them, iterations 0 and 10 both walk "FrmMis1". The timing therefore does not rest on
        // one estimate's rows alone.
        std::string m = misNo(estimate++ % kEstimates);
        // The same value as lower and upper bound, given for the first key field alone, selects
        // all lines of one estimate. The loop below starts reading right away, so it relies on
        // setRange leaving the table on the first row of the range.
        t.setRange({m}, {m});
        std::size_t bytes = 0;
        double sum = 0;
        int rows = 0;
        for (; !t.eof(); t.next(), ++rows) {
            bytes += t.field("fHinCD").asString().size() + t.field("fMei").asString().size();
            sum += t.field("fGen").asFloat() + t.field("fKake").asFloat();
        }
        // 20 x 500 = 10,000 rows are expected. A range that selected too much or too little would
        // otherwise show up as a slower or faster time and not as an error.
        if (rows != kItems * kLinesPerItem)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Walk10k_Direct(benchmark::State& state) {
    Env& e = env();
    // ORDER BY names the three key fields, so the rows come in the same order as the Table walk
    // delivers them.
    sqlite3_stmt* s = e.prepare(
        "SELECT fHinCD, fMei, fGen, fKake FROM \"M8MEISAI.DB\" WHERE fMisNo = ?1 "
        "ORDER BY fMisNo, fKouNo, fGyoNo");
    int estimate = 0;
    bench::stamp(state);
    for (auto _ : state) {
        std::string m = misNo(estimate++ % kEstimates);
        sqlite3_bind_text(s, 1, m.c_str(), -1, SQLITE_TRANSIENT);
        std::size_t bytes = 0;
        double sum = 0;
        int rows = 0;
        for (; sqlite3_step(s) == SQLITE_ROW; ++rows) {
            // Each text is copied into a std::string, so the floor also pays for a string of its
            // own per value. This needs non-null columns, which holds because the fill sets both
            // texts in every row.
            bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))).size() +
                     std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))).size();
            sum += sqlite3_column_double(s, 2) + sqlite3_column_double(s, 3);
        }
        // Ends the finished query so that the next estimate can be bound.
        sqlite3_reset(s);
        if (rows != kItems * kLinesPerItem)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(s);
}

const int kLookups = bench::Count(10000, 100);

std::vector<int> lookupRows() {
    // The fixed seed gives both lookup benchmarks the same rows in the same order. The
    // distribution includes both of its ends, hence the - 1: with 100,000 rows it picks from 0 to
    // 99,999. A row may be picked more than once.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pick(0, kEstimates * kItems * kLinesPerItem - 1);
    std::vector<int> rows(kLookups);
    for (int& r : rows)
        r = pick(random);
    return rows;
}

void BM_FindKey10k_Table(benchmark::State& state) {
    Env& e = env();
    db::Table t(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    t.open();
    std::vector<int> rows = lookupRows();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (int i : rows) {
            Line l = lineAt(i);
            // The values follow the order of the key fields. Every picked number lies within the
            // filled table, so a miss means that the lookup or the fill went wrong.
            if (!t.findKey({l.misNo, l.kou, l.gyo}))
                state.SkipWithError("not found");
            sum += t.field("fGen").asFloat();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FindKey10k_Direct(benchmark::State& state) {
    Env& e = env();
    sqlite3_stmt* s =
        e.prepare("SELECT fGen FROM \"M8MEISAI.DB\" WHERE fMisNo = ?1 AND fKouNo = ?2 AND fGyoNo = ?3");
    std::vector<int> rows = lookupRows();
    bench::stamp(state);
    for (auto _ : state) {
        double sum = 0;
        for (int i : rows) {
            Line l = lineAt(i);
            sqlite3_bind_text(s, 1, l.misNo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, l.kou);
            sqlite3_bind_int(s, 3, l.gyo);
            if (sqlite3_step(s) != SQLITE_ROW)
                state.SkipWithError("not found");
            // The column has to be read before the reset, which ends the row. One step is enough,
            // since lineAt gives no two rows the same key.
            sum += sqlite3_column_double(s, 0);
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(s);
}

// Every line of one estimate: its float field fGen increased by one, inside one transaction.
void BM_EditPost10k_Table(benchmark::State& state) {
    Env& e = env();
    db::Table t(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    t.open();
    int estimate = 0;
    bench::stamp(state);
    for (auto _ : state) {
        std::string m = misNo(estimate++ % kEstimates);
        // The transaction is opened before the range is set and committed inside the timed part,
        // so the cost of making the edits durable counts, as it does with BEGIN and COMMIT on the
        // direct side.
        db::Transaction tx(*e.database);
        t.setRange({m}, {m});
        for (; !t.eof(); t.next()) {
            t.edit();
            // The increase stays in the table after the run. That does no harm to the other
            // benchmarks, which sum fGen but do not compare it with a given value.
            t.field("fGen").setFloat(t.field("fGen").asFloat() + 1);
            t.post();
        }
        tx.commit();
    }
}

void BM_EditPost10k_Direct(benchmark::State& state) {
    Env& e = env();
    // The rowid is fetched along with the value so that each update can address its row directly,
    // without searching the key again.
    sqlite3_stmt* select = e.prepare(
        "SELECT rowid, fGen FROM \"M8MEISAI.DB\" WHERE fMisNo = ?1 ORDER BY fMisNo, fKouNo, fGyoNo");
    sqlite3_stmt* update = e.prepare("UPDATE \"M8MEISAI.DB\" SET fGen = ?1 WHERE rowid = ?2");
    int estimate = 0;
    std::vector<std::pair<sqlite3_int64, double>> rows;
    bench::stamp(state);
    for (auto _ : state) {
        std::string m = misNo(estimate++ % kEstimates);
        e.exec("BEGIN IMMEDIATE");
        // The estimate's rows are first collected and the SELECT is reset, and only then updated,
        // so no row changes under a query that is still running. clear() keeps the vector's memory
        // for the next iteration.
        rows.clear();
        sqlite3_bind_text(select, 1, m.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(select) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(select, 0), sqlite3_column_double(select, 1));
        sqlite3_reset(select);
        for (auto [rowid, gen] : rows) {
            sqlite3_bind_double(update, 1, gen + 1);
            sqlite3_bind_int64(update, 2, rowid);
            if (sqlite3_step(update) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(e.database->handle()));
            sqlite3_reset(update);
        }
        e.exec("COMMIT");
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
}

// A fixed iteration count becomes part of the reported name, as in
// "BM_Append100k_Table/iterations:3". The append line in main passes that ending as the suffix; a
// different count here needs the same change there.
BENCHMARK(BM_Append100k_Table)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append100k_Direct)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Walk10k_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk10k_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKey10k_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKey10k_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPost10k_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPost10k_Direct)->Unit(benchmark::kMillisecond);

// `base`_Table over `base`_Direct; `suffix` is what the run's name carries after them.
void printRatio(const bench::RatioReporter& r, const char* what, const std::string& base, const char* target,
                const std::string& suffix = "") {
    // A negative ratio prints nothing. The suffix goes behind _Table and _Direct, not behind the
    // base name, because that is where the library puts it.
    if (const double ratio = r.ratio(base + "_Table" + suffix, base + "_Direct" + suffix); ratio >= 0) {
        std::printf("%-34s table layer / direct SQLite = %.2f%s\n", what, ratio, target);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    env();  // builds the 100,000-row table before any timing
    std::printf(
        "floors: the same rows with bare SQLite on the same connection by prepared statements: one "
        "INSERT per row in one transaction; one ranged SELECT of the four fields in key order; one "
        "SELECT by the whole key per look-up; one UPDATE by key per edit in one transaction\n");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The targets are printed for the reader and compared with nothing here; the exit code comes
    // from the reporter.
    printRatio(reporter, "append 100,000 rows (one tx):", "BM_Append100k", " (target <= 2)", "/iterations:3");
    printRatio(reporter, "walk 10,000 rows, four fields:", "BM_Walk10k", " (target <= 1.3)");
    printRatio(reporter, "10,000 findKey:", "BM_FindKey10k", "");
    printRatio(reporter, "10,000 edit-and-post, one float:", "BM_EditPost10k", " (target <= 2)");
    benchmark::Shutdown();
    return reporter.exitCode();
}
