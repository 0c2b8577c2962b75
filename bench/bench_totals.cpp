// Item totals and the whole-estimate recalculation on the work tables, against the same arithmetic
// over the same rows held in vectors (the floor of the work), measured in the same run.
//
// The estimate: 200 construction items of 50 lines each (10,000 lines) under item 0, five children
// per item, each item with its children's link lines, material lines, a subtotal and a tax line.
// - ItemTree: TreeRecalc::RecalcItemTree of the whole estimate.
// - EditRollUp: 1,000 single-line edits, each posted and followed by ItemTotals::RecalcTotals.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "core/recalc.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/totals.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 200;
constexpr int kLinesPerItem = 50;
constexpr int kChildren = 5;
constexpr int kEdits = 1000;
constexpr const char* kMisNo = "FrmMis";

int parentOf(int kouNo) {
    return (kouNo - 1) / kChildren;
}

// One line as both sides see it.
struct Row {
    int gyoNo = 0;
    int kind = 0;
    std::optional<int> link;
    double qty = 0;
    double costQty = 0;
    double kake = 0;
    std::array<double, 14> amounts{};
    std::array<double, 8> carried{};  // a link line's positions 14 to 21 of the totals record
    int first = 0;                    // subtotal and tax lines: their range
    int last = 0;
};

std::vector<Row> linesOf(int kouNo) {
    std::vector<Row> rows;
    int gyoNo = 0;
    if (kouNo * kChildren + 1 <= kItems) {
        for (int c = kouNo * kChildren + 1; c <= std::min(kItems, kouNo * kChildren + kChildren); ++c) {
            Row r;
            r.gyoNo = ++gyoNo;
            r.link = c;
            r.qty = 1.5;
            r.costQty = 2;
            rows.push_back(r);
        }
    }
    if (kouNo == 0) {
        return rows;
    }
    while (gyoNo < kLinesPerItem - 2) {
        Row r;
        r.gyoNo = ++gyoNo;
        r.qty = 1 + gyoNo % 7;
        r.costQty = r.qty;
        r.kake = 0.25 * (gyoNo % 3);
        r.amounts[0] = 1000 + 37 * ((kouNo * 31 + gyoNo) % 101);
        r.amounts[1] = r.amounts[0] * 0.75;
        r.amounts[2] = r.amounts[0];
        r.amounts[3] = r.amounts[1];
        rows.push_back(r);
    }
    Row subtotal;
    subtotal.gyoNo = ++gyoNo;
    subtotal.kind = 5;
    subtotal.first = 1;
    subtotal.last = gyoNo - 1;
    rows.push_back(subtotal);
    Row tax;
    tax.gyoNo = ++gyoNo;
    tax.kind = 4;
    tax.first = 1;
    tax.last = gyoNo - 2;
    rows.push_back(tax);
    return rows;
}

// The estimate in the work tables of a scratch folder.
class Estimate {
public:
    Estimate() {
        folder_ = fs::temp_directory_path() / ("zolt_bench_totals_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder_.string());
        session->addAlias("ZOLTTBL6", folder_.string());
        auto database = db::Database::open(folder_);
        for (const char* name :
             {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8drv.DB", "M6KIS.DB", "M7HINCD.DB"}) {
            database->createTable(core::tableDef(name));
        }
        db::Transaction tx(*database);
        db::Table headers(*session, "ZOLTINI6", "M8KENMEI.DB");
        headers.open();
        headers.append();
        headers.field("fMisNo").setString(kMisNo);
        headers.field("fZRitsu").setInteger(10);
        headers.field("fZHasu").setString("1");
        headers.post();
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        items.open();
        db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        for (int k = 0; k <= kItems; ++k) {
            items.append();
            items.field("fMisNo").setString(kMisNo);
            items.field("fKouNo").setInteger(k);
            items.field("fOKouNo").setInteger(k == 0 ? 0 : parentOf(k));
            items.post();
            for (const Row& r : linesOf(k)) {
                lines.append();
                lines.field("fMisNo").setString(kMisNo);
                lines.field("fKouNo").setInteger(k);
                lines.field("fGyoNo").setInteger(r.gyoNo);
                lines.field("fGyoKu").setInteger(r.kind);
                if (r.link) {
                    lines.field("fHinCD").setInteger(*r.link);
                    lines.field("fMSu").setFloat(r.qty);
                    lines.field("fGSu").setFloat(r.costQty);
                } else if (r.kind == 5 || r.kind == 4) {
                    lines.field("fHinCD").setString(r.kind == 5 ? "91001" : "91002");
                    lines.field("fMSu").setInteger(r.first);
                    lines.field("fGSu").setInteger(r.last);
                } else {
                    lines.field("fHinCD").setInteger(1001 + r.gyoNo);
                    lines.field("fHinsyu").setInteger(100);
                    lines.field("fMSu").setFloat(r.qty);
                    lines.field("fGSu").setFloat(r.costQty);
                    lines.field("fKake").setFloat(r.kake);
                    for (int i = 0; i < 4; ++i) {
                        lines.field(19 + i).setFloat(r.amounts[static_cast<std::size_t>(i)]);
                    }
                }
                lines.post();
            }
        }
        tx.commit();
    }
    ~Estimate() {
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    core::CalcTables tables() { return {*session, "ZOLTINI6", *session, "ZOLTTBL6"}; }

    std::unique_ptr<db::Session> session;

private:
    fs::path folder_;
};

Estimate& estimate() {
    static Estimate e;
    return e;
}

class NoWindow : public core::TotalsHost {
public:
    void warn(const std::string&) override {}
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    void headerTotalsPosted(std::string_view) override {}
};

// The n-th edit: which line of which item, and its new amount.
struct Edit {
    int kouNo;
    int gyoNo;
    double amount;
};
Edit editNo(int n) {
    const int kouNo = 1 + (n * 37) % kItems;
    const int children = kouNo * kChildren + 1 <= kItems ? kChildren : 0;
    return {kouNo, children + 1 + (n % 40), 1000.0 + (n * 13) % 5000};
}

// --- the same arithmetic in vectors ----------------------------------------------------------

struct VectorItem {
    int parent = 0;
    std::vector<Row> rows;
    std::array<double, 22> totals{};
    std::size_t linkRow = 0;  // index of the link line in the parent's rows
};

class VectorEstimate {
public:
    VectorEstimate() : items_(kItems + 1) {
        for (int k = 0; k <= kItems; ++k) {
            items_[k].parent = k == 0 ? 0 : parentOf(k);
            items_[k].rows = linesOf(k);
            for (std::size_t i = 0; i < items_[k].rows.size(); ++i) {
                if (const auto c = items_[k].rows[i].link) {
                    items_[*c].linkRow = i;
                }
            }
        }
    }

    // RecalcItemTree over the rows: returns the values carried by the item's link line.
    std::array<double, 19> itemTree(int kouNo) {
        std::array<double, 19> t{};
        for (Row& r : items_[kouNo].rows) {
            if (r.link) {
                const auto c = itemTree(*r.link);
                std::copy_n(c.begin(), 14, r.amounts.begin());
                for (int i = 0; i < 5; ++i) {
                    t[14 + i] += c[14 + i];
                }
            } else {
                t[15] += r.qty * r.kake;
                t[17] += r.qty * r.kake;
                t[16] += r.costQty * r.kake;
                t[18] += r.costQty * r.kake;
            }
            if (r.kind <= 4) {
                for (int i = 0; i < 14; ++i) {
                    t[i] += r.amounts[i];
                }
                if (r.kind == 4) {
                    t[14] += r.amounts[0];
                }
            }
        }
        std::copy(t.begin(), t.end(), items_[kouNo].totals.begin());
        if (kouNo == 0) {
            return t;
        }
        const Row& link = items_[parentOf(kouNo)].rows[items_[kouNo].linkRow];
        for (int i = 0; i < 7; ++i) {
            t[2 * i] = core::RoundAmount(core::AmountRounding, 0, link.qty * t[2 * i]);
            t[2 * i + 1] = core::RoundAmount(core::AmountRounding, 0, link.costQty * t[2 * i + 1]);
        }
        t[14] = core::RoundAmount(core::AmountRounding, 0, link.qty * t[14]);
        t[15] *= link.qty;
        t[16] *= link.costQty;
        t[17] *= link.qty;
        t[18] *= link.costQty;
        return t;
    }

    // A line edit followed by RecalcTotals over the rows: the item re-summed, then the change
    // carried through the link lines and their subtotal and tax lines to the header.
    void editAndRollUp(const Edit& e) {
        items_[e.kouNo].rows[static_cast<std::size_t>(e.gyoNo - 1)].amounts[0] = e.amount;
        std::array<double, 22> n{};
        for (const Row& r : items_[e.kouNo].rows) {
            if (r.kind > 4) {
                continue;
            }
            for (int i = 0; i < 14; ++i) {
                n[i] += r.amounts[i];
            }
            if (r.kind == 4) {
                n[14] += r.amounts[0];
            }
            if (r.link) {
                for (int i = 0; i < 8; ++i) {
                    n[14 + i] += r.carried[i];
                }
            } else {
                n[19] += r.qty * r.kake;
                n[20] += r.costQty * r.kake;
                n[15] += r.qty * r.kake;
                n[16] += r.costQty * r.kake;
            }
        }
        items_[e.kouNo].totals = n;
        std::array<double, 22> p{};
        for (int k = e.kouNo; k > 0; k = items_[k].parent) {
            VectorItem& parent = items_[items_[k].parent];
            Row& link = parent.rows[items_[k].linkRow];
            std::copy_n(link.amounts.begin(), 14, p.begin());
            std::copy_n(link.carried.begin(), 8, p.begin() + 14);
            for (int i = 0; i < 7; ++i) {
                n[2 * i] = core::RoundAmount(core::AmountRounding, 0, link.qty * n[2 * i]);
                n[2 * i + 1] = core::RoundAmount(core::AmountRounding, 0, link.costQty * n[2 * i + 1]);
            }
            n[14] = core::RoundAmount(1, 0, link.qty * n[14]);
            n[15] *= link.qty;
            n[16] *= link.costQty;
            n[19] *= link.qty;
            n[20] *= link.costQty;
            for (int i : {17, 18, 21}) {
                n[i] = core::RoundAmount(core::AmountRounding, 0, link.qty * n[i]);
            }
            std::copy_n(n.begin(), 14, link.amounts.begin());
            std::copy_n(n.begin() + 14, 8, link.carried.begin());
            for (Row& r : parent.rows) {
                if (r.kind == 5 && r.first <= link.gyoNo && link.gyoNo <= r.last) {
                    for (int i = 0; i < 14; ++i) {
                        r.amounts[i] += n[i] - p[i];
                    }
                } else if (r.kind == 4 && r.first <= link.gyoNo && link.gyoNo <= r.last) {
                    const double previous = r.amounts[0];
                    r.carried[1] += n[0] - p[0];
                    r.amounts[0] = core::RoundAmount(1, 0, r.carried[1] * 10 / 100);
                    p[0] += previous;
                    p[14] += previous;
                    n[0] += r.amounts[0];
                    n[14] += r.amounts[0];
                }
            }
            for (std::size_t i = 0; i < n.size(); ++i) {
                parent.totals[i] += n[i] - p[i];
            }
            n = parent.totals;
        }
        benchmark::DoNotOptimize(items_[0].totals);
    }

private:
    std::vector<VectorItem> items_;
};

// --- benchmarks ------------------------------------------------------------------------------

void BM_ItemTree_Tables(benchmark::State& state) {
    core::TreeRecalc tree(estimate().tables());
    for (auto _ : state) {
        tree.RecalcItemTree(kMisNo, 0);
    }
    state.SetItemsProcessed(state.iterations() * kItems * kLinesPerItem);
}

void BM_ItemTree_Vector(benchmark::State& state) {
    VectorEstimate rows;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rows.itemTree(0));
    }
    state.SetItemsProcessed(state.iterations() * kItems * kLinesPerItem);
}

void BM_EditRollUp_Tables(benchmark::State& state) {
    NoWindow host;
    core::ItemTotals totals(estimate().tables(), host);
    db::Table lines(*estimate().session, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    for (auto _ : state) {
        for (int n = 0; n < kEdits; ++n) {
            const Edit e = editNo(n);
            lines.findKey({kMisNo, e.kouNo, e.gyoNo});
            lines.edit();
            lines.field("fKin").setFloat(e.amount);
            lines.post();
            totals.RecalcTotals(kMisNo, e.kouNo);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

void BM_EditRollUp_Vector(benchmark::State& state) {
    VectorEstimate rows;
    for (auto _ : state) {
        for (int n = 0; n < kEdits; ++n) {
            rows.editAndRollUp(editNo(n));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

BENCHMARK(BM_ItemTree_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemTree_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRollUp_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRollUp_Vector)->Unit(benchmark::kMillisecond);

using bench::RatioReporter;

void printRatio(const RatioReporter& r, const char* what, const std::string& ours, const std::string& base) {
    const auto a = r.times.find(ours);
    const auto b = r.times.find(base);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) {
        return;
    }
    std::printf("%s: %s / %s = %.1f (time over the same arithmetic in vectors)\n", what, ours.c_str(),
                base.c_str(), a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("estimate: %d items x %d lines, %d edits per run\n", kItems, kLinesPerItem, kEdits);
    estimate();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "whole tree", "BM_ItemTree_Tables", "BM_ItemTree_Vector");
    printRatio(reporter, "edits with roll-up", "BM_EditRollUp_Tables", "BM_EditRollUp_Vector");
    benchmark::Shutdown();
    return 0;
}
