// The material summary of a 10,000-line estimate, against a floor that reads the same rows with
// bare SQLite and merges and sums them (BM_BareSummary), measured in the same run.
//
// The estimate: item 0 links five items, each of those five, each of those five again: three
// levels of sub-items (155 items), 64 lines per item and the rest under item 0, every link line at
// quantity 2. The lines draw on 300 item codes in eight material categories and the expense
// category 9901, at three price levels, so that rows merge across items.

#include <benchmark/benchmark.h>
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
#include "estimate/materialsummary.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/tableinfo.h"
#include "platform/text/format.h"

namespace {

namespace fs = std::filesystem;

// These sizes depend on each other. Item numbers double as link codes, which the floor recognises
// by having at most three digits, so the tree must stay below 1000 items. kLines must cover the
// other items' lines plus the links of item 0: with 5, 3 and 64 that is 155 * 64 + 5 = 9925,
// within the 10000.
const int kChildren = bench::Count(5, 2);
const int kLevels = bench::Count(3, 2);
const int kLinesPerItem = bench::Count(64, 4);
const int kLines = bench::Count(10000, 50);  // item 0 takes the lines the other items leave over
constexpr const char* kMisNo = "FrmMis";

// Sums the levels of a full tree, the root included: 1 + 5 + 25 + 125 = 156 for five children and
// three levels. Items are numbered from 0, so the result is also the first number not in use.
int itemCount() {
    int count = 1;
    int level = 1;
    for (int l = 0; l < kLevels; ++l) {
        level *= kChildren;
        count += level;
    }
    return count;
}

// Owns a temporary folder holding the estimate's database and the session that reads it. The
// constructor writes all the rows; the benchmarks only read them, so both measure the same data.
class Estimate {
public:
    Estimate() {
        // The process id keeps simultaneous runs apart. Removing the folder first clears anything
        // an ended process with the same id left behind.
        folder_ = fs::temp_directory_path() / ("zolt_bench_material_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        // Both aliases name the same folder, so the tables created through `database` below are
        // found under either one.
        session->addAlias("ZOLTINI6", folder_.string());
        session->addAlias("ZOLTTBL6", folder_.string());
        auto database = db::Database::open(db::Location::folderAt(folder_));
        for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M7HINCD.DB"}) {
            database->createTable(core::tableDef(name));
        }
        db::TableDef drvDef = core::tableDef("M8drv.DB");
        drvDef.keyFieldCount = 1;
        database->createTable(drvDef);
        db::Transaction tx(*database);
        db::Table headers(*session, "ZOLTINI6", "M8KENMEI.DB");
        headers.open();
        headers.append();
        headers.field("fMisNo").setString(kMisNo);
        headers.field("fKMei").setString("大規模改修工事");
        headers.post();
        db::Table drv(*session, "ZOLTINI6", "M8drv.DB");
        drv.open();
        drv.append();
        // The expense codes written below, 90010 to 90039, lie inside this range; the material
        // codes, 1001 to 1270, lie outside it.
        drv.field("fBunS1").setInteger(90001);
        drv.field("fBunE1").setInteger(90150);
        drv.post();
        db::Table categories(*session, "ZOLTTBL6", "M7HINCD.DB");
        categories.open();
        for (int c : {100, 101, 102, 103, 104, 200, 201, 202, 203, 9900, 9901}) {
            categories.append();
            categories.field("fCD").setInteger(c);
            categories.field("fMei").setString("品種" + std::to_string(c));
            categories.post();
        }
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        items.open();
        db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        const int count = itemCount();
        for (int k = 0; k < count; ++k) {
            items.append();
            items.field("fMisNo").setString(kMisNo);
            items.field("fKouNo").setInteger(k);
            // Inverse of the numbering used for the links below: the children of k are k * 5 + 1
            // to k * 5 + 5, so items 6 to 10 get parent 1. Item 0 is written as its own parent,
            // which a walk up the tree has to stop at.
            items.field("fOKouNo").setInteger(k == 0 ? 0 : (k - 1) / kChildren);
            items.field("fFLG").setInteger(1);
            items.post();
            int gyo = 0;
            // One link line for each child, with the child's item number as its code. The test
            // against count ends the tree: item 31 would start at 156, so items 31 to 155 get no
            // links. gyo runs on into the next loop, so links count towards the item's lines.
            for (int c = k * kChildren + 1; c <= k * kChildren + kChildren && c < count; ++c) {
                lines.append();
                lines.field("fMisNo").setString(kMisNo);
                lines.field("fKouNo").setInteger(k);
                lines.field("fGyoNo").setInteger(++gyo);
                lines.field("fHinCD").setString(std::to_string(c));
                lines.field("fHinsyu").setInteger(0);
                lines.field("fGyoKu").setInteger(0);
                lines.field("fMSu").setString("2");
                lines.field("fGSu").setString("2");
                lines.post();
            }
            // Item 0 gets 10000 - 155 * 64 = 80 lines, five of them links, which brings the total
            // to exactly kLines.
            const int lineCount = k == 0 ? kLines - (count - 1) * kLinesPerItem : kLinesPerItem;
            while (gyo < lineCount) {
                const int n = k * kLinesPerItem + (++gyo);
                const int code = n % 300;
                const bool expense = code >= 270;
                const int category =
                    expense ? 9901 : std::array{101, 102, 103, 104, 200, 201, 202, 203}[code % 8];
                const double price = 100 + 50 * (code % 7) + 10 * (n % 3);
                const double qty = 1 + n % 5;
                lines.append();
                lines.field("fMisNo").setString(kMisNo);
                lines.field("fKouNo").setInteger(k);
                lines.field("fGyoNo").setInteger(gyo);
                // Codes have four or five digits, which keeps them apart from the link codes 1 to
                // 155.
                lines.field("fHinCD").setString(std::to_string(expense ? 90000 + code - 260 : 1001 + code));
                lines.field("fHinsyu").setInteger(category);
                lines.field("fGyoKu").setInteger(0);
                lines.field("fMei").setString("品目" + std::to_string(code));
                lines.field("fTani").setString("個");
                lines.field("fMSu").setString(text::floatToStr(qty));
                lines.field("fGSu").setString(text::floatToStr(qty));
                lines.field("fMTan").setString(text::floatToStr(price));
                lines.field("fMGen").setString(text::floatToStr(price * 0.8));
                lines.field("fKin").setString(text::floatToStr(qty * price));
                lines.field("fGen").setFloat(qty * price * 0.8);
                lines.field("fKake").setFloat(0.25);
                lines.post();
            }
        }
        tx.commit();
        this->lineCount = kLines;
    }
    ~Estimate() {
        // The session is released before its files are deleted. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    core::CalcTables tables() { return {*session, "ZOLTINI6", *session, "ZOLTTBL6"}; }

    std::unique_ptr<db::Session> session;
    int lineCount = 0;

private:
    fs::path folder_;
};

// Built on the first call and destroyed after main returns, which is when the folder is removed.
Estimate& scratch() {
    static Estimate e;
    return e;
}

void BM_Summary(benchmark::State& state) {
    const core::CalcTables tables = scratch().tables();
    // Held open as the estimate window's tables hold them: the summary itself opens no database.
    const auto work = scratch().session->database("ZOLTINI6");
    const auto masters = scratch().session->database("ZOLTTBL6");
    bench::stamp(state);
    for (auto _ : state) {
        const estimate::MaterialSummary s = estimate::SummariseMaterials(tables, kMisNo, {});
        benchmark::DoNotOptimize(s.grandAmount);
    }
    // Reports throughput in estimate lines per second, counted the same way in the floor.
    state.SetItemsProcessed(state.iterations() * scratch().lineCount);
}

// The floor: with bare SQLite on the same connection, in one transaction, the estimate's item
// rows and link lines read (the quantities each item's lines are taken by), then the same fields
// of every line read in the order of index MeiIX5, rows of equal category, code and prices merged
// and their quantities and amounts summed.
void BM_BareSummary(benchmark::State& state) {
    auto database = scratch().session->database("ZOLTINI6");
    sqlite3* db = database->handle();
    const auto info = database->tableInfo("M8MEISAI.DB");
    const db::IndexInfo* ix = nullptr;
    // The sort order comes from the table's own index definition rather than a copy written here,
    // so it follows the schema when the index changes.
    for (const db::IndexInfo& i : info->indexes) {
        ix = i.name == "MeiIX5" ? &i : ix;
    }
    std::string order;
    for (const std::string& e : ix->colExpr) {
        order += (order.empty() ? "" : ", ") + e + (ix->descending ? " DESC" : "");
    }
    bench::BareStatement items(db, "SELECT \"fKouNo\", \"fOKouNo\" FROM \"M8KBN.DB\" WHERE \"fMisNo\" = ?1");
    bench::BareStatement links(
        db,
        "SELECT \"fKouNo\", \"fHinCD\", \"fMSu\", \"fGSu\" FROM \"M8MEISAI.DB\" WHERE "
        "\"fMisNo\" = ?1 AND \"fHinCD\" >= '1' AND \"fHinCD\" <= '999' AND length(\"fHinCD\") <= 3");
    // The result columns are read by position below: 0 item, 4 code, 10 quantity, 12 and 13 the
    // prices, 14 amount, 17 cost. Inserting a field in the middle shifts those numbers.
    bench::BareStatement lines(
        db,
        "SELECT \"fKouNo\", \"fGyoKu\", \"fHinsyu\", \"fHatCD\", \"fHinCD\", \"fMei\", \"fTani\", "
        "\"fHinban\", \"fExpCD1\", \"fExpCD2\", \"fMSu\", \"fGSu\", \"fMTan\", \"fMGen\", \"fKin\", "
        "\"fMasTan\", \"fMasGen\", \"fGen\", \"fKake\", \"fTeiTan\", \"fTeiKin\" FROM \"M8MEISAI.DB\" "
        "WHERE " +
            ix->colExpr[0] + " = ?1 ORDER BY " + order);
    struct Sum {
        std::string code;
        double mTan = 0, mGen = 0, qty = 0, amount = 0, cost = 0;
    };
    bench::stamp(state);
    for (auto _ : state) {
        bench::bareExec(db, "BEGIN");
        std::map<std::int64_t, std::int64_t> parent;
        items.bind(1, std::string_view(kMisNo));
        while (items.step()) {
            parent[items.integer(0)] = items.integer(1);
        }
        std::map<std::int64_t, double> quantity;
        links.bind(1, std::string_view(kMisNo));
        while (links.step()) {
            // Keyed by the linked child, not by the item holding the line. Each child is linked
            // once, so a plain assignment loses nothing.
            quantity[std::stoll(std::string(links.text(1)))] = links.real(2);
        }
        std::vector<Sum> sums;
        lines.bind(1, std::string_view(kMisNo));
        while (lines.step()) {
            double factor = 1;
            // Multiplies the link quantities from the line's item up to item 0. Item 31 goes 31,
            // 6, 1, 0 and gets 2 * 2 * 2 = 8; a line of item 0 keeps 1. An item without a link
            // quantity counts as 1, and an item that is its own parent ends the walk.
            for (std::int64_t k = lines.integer(0); k != 0 && parent.count(k) != 0; k = parent[k]) {
                factor *= quantity.count(k) != 0 ? quantity[k] : 1;
                if (parent[k] == k) {
                    break;
                }
            }
            const std::string_view code = lines.text(4);
            const double mTan = lines.real(12);
            const double mGen = lines.real(13);
            // Only the last sum is compared, so equal rows merge only when the query returns them
            // next to each other. The category needs no test, because each code is written with a
            // single one.
            if (sums.empty() || sums.back().code != code || sums.back().mTan != mTan ||
                sums.back().mGen != mGen) {
                sums.push_back({std::string(code), mTan, mGen});
            }
            Sum& s = sums.back();
            s.qty += lines.real(10) * factor;
            s.amount += lines.real(14) * factor;
            s.cost += lines.real(17) * factor;
            // Name and unit do not enter the sums; they are fetched so that the floor pays for
            // reading them too.
            benchmark::DoNotOptimize(lines.text(5));
            benchmark::DoNotOptimize(lines.text(6));
        }
        bench::bareExec(db, "COMMIT");
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(state.iterations() * scratch().lineCount);
}

BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSummary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    // Builds the data before any benchmark runs, so the inserts are not part of a measured time.
    scratch();
    std::printf("estimate: %d items, %d lines\n", itemCount(), scratch().lineCount);
    std::printf(
        "floor: with bare SQLite in one transaction the item rows and link lines read, then the same "
        "fields of every line in the order of MeiIX5, equal rows merged and quantities and amounts summed "
        "by the link quantities above them\n");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r = reporter.ratio("BM_Summary", "BM_BareSummary");
    if (r > 0) {
        std::printf("material summary: BM_Summary / BM_BareSummary = %.2f\n", r);
    }
    benchmark::Shutdown();
    return reporter.exitCode();
}
