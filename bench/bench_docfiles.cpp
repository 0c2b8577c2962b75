// Writing and reading estimate files against floors that do the same database work with bare
// SQLite on the same connection, in the same run:
// - the .mi6 write: the estimate's rows read in one transaction, the file's bytes written in one
//   write beside the target, flushed to disk and renamed over it, as the writer does;
// - each read (.mi6, .mi5, the 346-byte format): the file read in one read and the very rows the
//   product's read adds inserted in one transaction (nothing decoded: the rows are ready).
// The .mi6 read runs at 1,000, 10,000 and 50,000 lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "docfiles/olderfiles.h"
#include "docfiles/recordfile.h"
#include "docfiles/zeio6.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace {

namespace fs = std::filesystem;
using bench::bareExec;
using bench::BareStatement;

constexpr int kItems = 50;
// The sizes have to rise, since main reports the growth from each one to the next. The middle one
// is the default of estimate() and serves the benchmarks that run at one size.
const std::array<int, 3> kSizes = bench::Count<std::array<int, 3>>({1000, 10000, 50000}, {20, 50, 100});
// The position in this list is the index t used throughout: rowsRead[f][t] and the prepared
// statements of the floors follow the same order. Each table must have the field fMisNo, by which
// rows are selected and deleted.
const char* const kTables[] = {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db", "M7Grid.DB"};
// The reads store their rows under this key and not under "FrmMis1", so they can be deleted after
// an iteration without touching the estimate the files were written from.
constexpr const char* kReadKey = "FrmMis2";

// The values index files and rowsRead in Estimate, so they have to stay 0, 1 and 2.
enum Format { Mi6, Mi5, Old };
const char* const kFormatNames[] = {".mi6", ".mi5", "346-byte"};

std::string readAll(const std::string& path) {
    // The buffer is sized from the file beforehand so that one read can take it whole.
    std::string bytes(fs::file_size(path), '\0');
    const int in = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(in, bytes.data(), bytes.size()));
    ::close(in);
    return bytes;
}

// A work folder holding the estimate "FrmMis1": `lines` lines over 50 items, every tenth line with a
// 2 KB picture and every fifth with a link address, written once in each format.
struct Estimate {
    // The constructor does the whole preparation: it fills the tables, writes the three files from
    // them, then reads each file once to record the rows that read adds. The timed functions find
    // everything ready and leave the tables as they found them.
    fs::path root;
    std::unique_ptr<db::Session> session;
    std::shared_ptr<db::Database> database;  // held: the floors use its connection
    std::string files[3];
    int lines = 0;
    // Recorded separately for each format, so that a floor inserts what its own format's read
    // produced and not the rows of another.
    bench::BareRows rowsRead[3][std::size(kTables)];  // what each format's read adds, table by table

    explicit Estimate(int lineCount) : lines(lineCount) {
        // The line count is part of the name because the estimates of several sizes exist side by
        // side in one run.
        root = fs::temp_directory_path() /
               ("bench-docfiles-" + std::to_string(::getpid()) + "-" + std::to_string(lineCount));
        fs::remove_all(root);
        fs::create_directories(root / "work");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", (root / "work").string() + "/");
        database = session->database("ZOLTINI6");
        // The tables must exist before the Table objects below open them.
        core::CreateWorkTables(*database);
        // Covers the filling of all three tables up to the commit below; the files are written
        // after it, from committed rows.
        db::Transaction tx(*database);
        db::Table header(*session, "ZOLTINI6", "M8KENMEI.DB");
        header.open();
        header.append();
        header.field("fMisNo").setString("FrmMis1");
        header.field("fKMei").setString("本社ビル改修工事");
        header.field("fKin").setFloat(123456789);
        header.post();
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        items.open();
        for (int k = 0; k < kItems; ++k) {
            items.append();
            items.field("fMisNo").setString("FrmMis1");
            items.field("fKouNo").setInteger(k);
            items.field("fFLG").setInteger(1);
            items.field("fOKouNo").setInteger(k == 0 ? 0 : 1000);
            items.field("fPNo").setInteger(k);
            items.field("fPrtFlg").setInteger(0);
            items.field("fTKin").setFloat(1000.0 * k);
            items.post();
        }
        db::Table rows(*session, "ZOLTINI6", "M8MEISAI.DB");
        rows.open();
        const std::string picture(2048, '\x5A');
        for (int n = 0; n < lines; ++n) {
            rows.append();
            rows.field("fMisNo").setString("FrmMis1");
            rows.field("fKouNo").setInteger(n % kItems);
            rows.field("fGyoNo").setInteger(n / kItems + 1);
            rows.field("fHinCD").setString(std::to_string(1001 + n % 5000));
            rows.field("fMei").setString("コンクリート打設 " + std::to_string(n));
            rows.field("fMSu").setString("12.5");
            rows.field("fGSu").setString("12.5");
            rows.field("fTani").setString("m3");
            rows.field("fMTan").setString("15800");
            rows.field("fMGen").setString("12000");
            rows.field("fKin").setString("197500");
            rows.field("fGen").setFloat(150000);
            rows.field("fBikou").setString("備考");
            // At 10,000 lines this makes 1,000 pictures, about 2 MB. Every multiple of ten is also
            // one of five, so each line with a picture has a link address too.
            if (n % 10 == 0) {
                rows.field("fImage").setBlob(picture);
            }
            if (n % 5 == 0) {
                rows.field("fURL").setString("http://example.com/item/" + std::to_string(n));
            }
            rows.post();
        }
        tx.commit();
        files[Mi6] = (root / "estimate.mi6").string();
        files[Mi5] = (root / "estimate.mi5").string();
        files[Old] = (root / "estimate.zlt").string();
        docfiles::WriteMi6File(files[Mi6], tables(), "FrmMis1", {});
        docfiles::WriteMi5File(files[Mi5], tables(), "FrmMis1", {});
        docfiles::WriteOldEstimateFile(files[Old], tables(), "FrmMis1", {});
        // The order matters: the rows are copied out before the key is removed, and the key is
        // removed before the next format is read, so that each set holds the rows of one read
        // alone.
        for (Format f : {Mi6, Mi5, Old}) {
            read(f, kReadKey);
            for (std::size_t t = 0; t < std::size(kTables); ++t) {
                rowsRead[f][t] = bench::bareRowsOf(handle(), kTables[t], kReadKey);
            }
            removeKey(kReadKey);
        }
    }
    ~Estimate() {
        // The session and the database are let go before their folder is deleted. Errors of the
        // deletion go into `ec`, because an exception leaving a destructor would end the program.
        session.reset();
        database.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    docfiles::WorkTables tables() { return {*session, "ZOLTINI6"}; }
    sqlite3* handle() { return database->handle(); }

    void read(Format f, const char* key) {
        // The recording in the constructor, the timed loop and the statement trace in main all
        // come through here, so they exercise the same calls. DoNotOptimize keeps the results from
        // being discarded as unused.
        switch (f) {
            case Mi6:
                benchmark::DoNotOptimize(docfiles::ReadMi6File(files[f], tables(), key, {}));
                break;
            case Mi5:
                benchmark::DoNotOptimize(docfiles::ReadMi5File(files[f], tables(), key, {}));
                break;
            case Old:
                benchmark::DoNotOptimize(docfiles::ReadOldEstimateFile(files[f], tables(), key, {}));
                break;
        }
    }

    void removeKey(const char* key) {
        // One transaction for the deletes from all five tables. SQLite refuses a BEGIN inside an
        // open transaction, so callers must have committed their own first, as readFloor does.
        bareExec(handle(), "BEGIN");
        for (const char* table : kTables) {
            BareStatement del(handle(), std::string("DELETE FROM \"") + table + "\" WHERE \"fMisNo\" = ?1");
            del.bind(1, std::string_view(key)).run();
        }
        bareExec(handle(), "COMMIT");
    }
};

Estimate& estimate(int lines = kSizes[1]) {
    // One estimate per line count, built at the first request and kept until the program exits.
    // The lookup inserts an empty pointer for a new size, which is then filled in place. main asks
    // for every size in kSizes before the benchmarks run, so the building falls outside their
    // timing.
    static std::map<int, std::unique_ptr<Estimate>> estimates;
    auto& e = estimates[lines];
    if (!e) {
        e = std::make_unique<Estimate>(lines);
    }
    return *e;
}

// --- the product ------------------------------------------------------------------------------

void BM_WriteMi6File(benchmark::State& state) {
    Estimate& e = estimate();
    const std::string out = (e.root / "out.mi6").string();
    bench::stamp(state);
    for (auto _ : state) {
        docfiles::WriteMi6File(out, e.tables(), "FrmMis1", {});
    }
    // The size is taken after the loop, when the file has been written. Each iteration replaces
    // the same target.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(out)));
}

void readFile(benchmark::State& state, Estimate& e, Format f) {
    bench::stamp(state);
    for (auto _ : state) {
        e.read(f, kReadKey);
        // The rows just read must be gone before the next iteration adds the same keys again. The
        // deletion is not part of a read, so the clock stands still meanwhile.
        state.PauseTiming();
        e.removeKey(kReadKey);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(e.files[f])));
}
void BM_ReadMi6File(benchmark::State& state) {
    // The argument is the line count given by Arg at the registration, and it selects the estimate
    // of that size.
    readFile(state, estimate(static_cast<int>(state.range(0))), Mi6);
}
void BM_ReadMi5File(benchmark::State& state) {
    readFile(state, estimate(), Mi5);
}
void BM_ReadOldFile(benchmark::State& state) {
    readFile(state, estimate(), Old);
}

// --- the floors -------------------------------------------------------------------------------

// The write: every row of the estimate read in one transaction (each table by its key, in key
// order), its texts and blobs gathered, and the file's size in bytes written beside the target,
// synced and renamed over it.
void BM_WriteFloor(benchmark::State& state) {
    Estimate& e = estimate();
    const std::string out = (e.root / "floor.bin").string();
    const std::string temp = (e.root / ".~floor.bin.tmp").string();
    // The floor writes as many bytes as the real .mi6 file has, so both sides put the same amount
    // on disk.
    const std::size_t size = fs::file_size(e.files[Mi6]);
    std::vector<std::unique_ptr<BareStatement>> selects;
    for (const char* table : kTables) {
        const db::TableDef& def = core::tableDef(table);
        // Builds the list of key fields from the table's definition: two key fields a and b give
        // "a", "b", each in double quotes. This relies on the key fields standing first in the
        // definition.
        std::string order;
        for (int k = 0; k < def.keyFieldCount; ++k) {
            order += (k ? ", \"" : "\"") + def.fields[static_cast<std::size_t>(k)].name + "\"";
        }
        selects.push_back(std::make_unique<BareStatement>(
            e.handle(),
            std::string("SELECT * FROM \"") + table + "\" WHERE \"fMisNo\" = ?1 ORDER BY " + order));
    }
    std::string buffer;
    buffer.reserve(size);
    bench::stamp(state);
    for (auto _ : state) {
        buffer.clear();
        // The transaction lets the five queries see one state of the database and saves SQLite
        // from starting a read for each of them.
        bareExec(e.handle(), "BEGIN");
        for (auto& select : selects) {
            select->bind(1, std::string_view("FrmMis1"));
            const int columns = sqlite3_column_count(select->handle());
            while (select->step()) {
                for (int c = 0; c < columns; ++c) {
                    const int type = sqlite3_column_type(select->handle(), c);
                    // Texts and blobs go in as their bytes. Whatever else a column holds, null
                    // included, is fetched as a double and adds 8 bytes.
                    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                        buffer.append(type == SQLITE_TEXT ? select->text(c) : select->blob(c));
                    } else {
                        const double v = select->real(c);
                        buffer.append(reinterpret_cast<const char*>(&v), sizeof v);
                    }
                }
            }
        }
        bareExec(e.handle(), "COMMIT");
        // Cuts the gathered bytes or fills them up with zeros to the exact file size. The result
        // is no readable estimate file; it stands for the volume written.
        buffer.resize(size);
        // Beside the target under a name of its own, on disk before it takes the target's name, as
        // the writer never leaves a half-written file in place of a good one.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // The conditions run from left to right and stop at the first failure, so the rename
        // happens only after a full write, a sync and a close. O_EXCL demands that the temporary
        // name is free, which the rename of the previous iteration has seen to.
        if (fd < 0 || ::write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), out.c_str()) != 0) {
            state.SkipWithError("the floor's file was not written");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// A read: the file in one read, then the rows the product's read adds, inserted in one
// transaction by one prepared INSERT per table.
void readFloor(benchmark::State& state, Estimate& e, Format f) {
    // Prepared once, before the clock starts, with a place for every field of the table. The order
    // is that of kTables, so inserts[t] and rowsRead[f][t] belong to the same table.
    std::vector<std::unique_ptr<BareStatement>> inserts;
    for (const char* table : kTables) {
        inserts.push_back(std::make_unique<BareStatement>(
            e.handle(), bench::bareInsertSql(table, core::tableDef(table).fields.size())));
    }
    bench::stamp(state);
    for (auto _ : state) {
        // The bytes are read and then dropped; the rows inserted below were recorded when the
        // estimate was built. Any decoding the product does therefore shows up in the ratio.
        benchmark::DoNotOptimize(readAll(e.files[f]));
        bareExec(e.handle(), "BEGIN");
        for (std::size_t t = 0; t < std::size(kTables); ++t) {
            bench::bareInsertRows(*inserts[t], e.rowsRead[f][t]);
        }
        bareExec(e.handle(), "COMMIT");
        // The same pause as in readFile, so that both times cover the adding of rows and its
        // commit but not their removal.
        state.PauseTiming();
        e.removeKey(kReadKey);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(e.files[f])));
}
void BM_ReadMi6Floor(benchmark::State& state) {
    readFloor(state, estimate(static_cast<int>(state.range(0))), Mi6);
}
void BM_ReadMi5Floor(benchmark::State& state) {
    readFloor(state, estimate(), Mi5);
}
void BM_ReadOldFloor(benchmark::State& state) {
    readFloor(state, estimate(), Old);
}

BENCHMARK(BM_WriteMi6File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);
// Arg adds the size to the name, as in "BM_ReadMi6File/1000"; main puts the same names together to
// look up the results. Reader and floor need the same sizes, or a ratio has no counterpart.
BENCHMARK(BM_ReadMi6File)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMi6Floor)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMi5File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMi5Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOldFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOldFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    // Besides printing the sizes, this builds the estimates before the first benchmark runs.
    for (int lines : kSizes) {
        Estimate& e = estimate(lines);
        std::printf("estimate: %d lines, %d items; .mi6 %ju bytes", lines, kItems,
                    static_cast<std::uintmax_t>(fs::file_size(e.files[Mi6])));
        // The two older formats are measured at the middle size alone, so their file sizes are
        // given just there.
        if (lines == kSizes[1]) {
            std::printf(", .mi5 %ju bytes, 346-byte %ju bytes",
                        static_cast<std::uintmax_t>(fs::file_size(e.files[Mi5])),
                        static_cast<std::uintmax_t>(fs::file_size(e.files[Old])));
        }
        std::printf("\n");
    }
    std::printf(
        "floor of the write: the estimate's rows read by key in one transaction with bare SQLite, their "
        "bytes gathered, the file's size written in one write beside the target, synced and renamed over "
        "it\n");
    std::printf(
        "floor of a read: the file read in one read, the rows the read adds inserted by one prepared "
        "INSERT per table in one transaction with bare SQLite (nothing decoded)\n");
    {
        Estimate& e = estimate();
        // Counts the statements of one untimed read. The enclosing block ends the trace before the
        // benchmarks start, and the figures are printed before removeKey runs, so its deletes are
        // not among them.
        bench::BareTrace trace(e.handle());
        e.read(Mi6, kReadKey);
        std::printf(".mi6 read of %d lines: %lld statements, %lld rows read\n", e.lines,
                    static_cast<long long>(trace.statements), static_cast<long long>(trace.rows));
        trace.printBySql();
        e.removeKey(kReadKey);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(".mi6 write", "BM_WriteMi6File", "BM_WriteFloor");
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const std::string arg = "/" + std::to_string(kSizes[i]);
        const double r = reporter.ratio("BM_ReadMi6File" + arg, "BM_ReadMi6Floor" + arg);
        // Without a ratio for this size the line is left out, and the loop goes on to the next
        // size.
        if (r < 0) {
            continue;
        }
        const double t = reporter.times["BM_ReadMi6File" + arg];
        std::printf(".mi6 read, %d lines: %.2f ms, %.2f times the floor", kSizes[i], t, r);
        // The first size has nothing before it to compare with. The steps differ, tenfold from
        // 1,000 to 10,000 but fivefold from 10,000 to 50,000, so growth() is given both sizes to
        // state its figure per tenfold.
        if (i > 0) {
            const std::string previous = "BM_ReadMi6File/" + std::to_string(kSizes[i - 1]);
            const double growth = reporter.growth(previous, "BM_ReadMi6File" + arg, kSizes[i - 1], kSizes[i]);
            if (growth > 0) {
                std::printf(", growth %.1fx per tenfold size", growth);
            }
        }
        std::printf("\n");
    }
    reporter.printRatio(".mi5 read", "BM_ReadMi5File", "BM_ReadMi5Floor");
    reporter.printRatio("346-byte read", "BM_ReadOldFile", "BM_ReadOldFloor");
    benchmark::Shutdown();
    return reporter.exitCode();
}
