// The whole-estimate recalculation and the edit roll-up on the work tables, each against a floor
// that reads and writes the same rows with bare SQLite on the same connection, in the same run.
//
// The estimate: construction items of 50 lines each under item 0, five children per item, each
// item with its children's link lines, material lines, a subtotal and a tax line. Three sizes: 20,
// 200 and 999 items (about 1,000, 10,000 and 50,000 lines), each in a folder of its own.
// - ItemTree: TreeRecalc::RecalcItemTree of the whole estimate, at each size.
// - EditRollUp: 1,000 single-line edits of the 10,000-line estimate, each posted and followed by
//   ItemTotals::RecalcTotals.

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

#include "bench/baresql.h"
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
using bench::bareExec;
using bench::BareStatement;
using bench::BareTrace;
using bench::RatioReporter;

// Used both as the default size in estimate() and as the modulus in editNo, so the edits address
// items that exist in the estimate they run on. At 200 it equals the middle entry of kSizes, so
// the edits and the middle tree benchmark share one estimate.
const int kItems = bench::Count(200, 10);  // the estimate of the edits
constexpr int kLinesPerItem = 50;
constexpr int kChildren = 5;
const int kEdits = bench::Count(1000, 20);
constexpr const char* kMisNo = "FrmMis";

// Integer division inverts the numbering in linesOf, where item k owns children 5k+1 to 5k+5:
// items 1 to 5 give 0, items 6 to 10 give 1. A parent's number is lower than its child's, so
// climbing from any item ends at 0.
int parentOf(int kouNo) {
    return (kouNo - 1) / kChildren;
}

// One line as both sides see it.
struct Row {
    int gyoNo = 0;
    // 0 for link and material lines, 4 for the tax line, 5 for the subtotal. Both floors leave
    // kinds above 4 out of an item's sum.
    int kind = 0;
    // Number of the child item this line stands for; empty on the other lines.
    std::optional<int> link;
    double qty = 0;
    double costQty = 0;
    double kake = 0;
    // linesOf fills only positions 0 to 3, and only on material lines. Even positions go with qty
    // and odd ones with costQty when TreeFloor scales a total.
    std::array<double, 14> amounts{};
    std::array<double, 8> carried{};  // a link line's positions 14 to 21 of the totals record
    int first = 0;                    // subtotal and tax lines: their range
    int last = 0;
};

std::vector<Row> linesOf(int kouNo, int kItems) {
    std::vector<Row> rows;
    int gyoNo = 0;
    if (kouNo * kChildren + 1 <= kItems) {
        // The min cuts the last parent's children at the item count: with 999 items, item 199
        // links only to 996 to 999.
        for (int c = kouNo * kChildren + 1; c <= std::min(kItems, kouNo * kChildren + kChildren); ++c) {
            Row r;
            r.gyoNo = ++gyoNo;
            r.link = c;
            r.qty = 1.5;
            r.costQty = 2;
            rows.push_back(r);
        }
    }
    // Item 0 holds nothing but links, which is why 200 items give 200 * 50 + 5 = 10,005 lines.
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
    // gyoNo is already the subtotal's own number, 49, so the range ends at 48, the last material
    // line.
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

// The estimate of `kItems` items in the work tables of a scratch folder.
class Estimate {
public:
    // Creates the tables and fills them with the header, the item rows and the lines. The totals
    // stay unset here; the recalculations fill them in later.
    explicit Estimate(int kItems) : items(kItems) {
        // The process number and the size keep parallel runs and the three estimates apart; the
        // remove below clears what an earlier process with the same number may have left.
        folder_ = fs::temp_directory_path() /
                  ("zolt_bench_totals_" + std::to_string(::getpid()) + "_" + std::to_string(kItems));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        // Both aliases lead to the same folder, so the tables and the work tables that tables()
        // names are found in one place, where the floors look too.
        session->addAlias("ZOLTINI6", folder_.string());
        session->addAlias("ZOLTTBL6", folder_.string());
        database = db::Database::open(db::Location::folderAt(folder_));
        for (const char* name :
             {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8drv.DB", "M6KIS.DB", "M7HINCD.DB"}) {
            database->createTable(core::tableDef(name));
        }
        // One transaction around the whole fill: SQLite would otherwise commit each inserted row
        // on its own, which at 50,000 lines is very slow.
        db::Transaction tx(*database);
        db::Table headers(*session, "ZOLTINI6", "M8KENMEI.DB");
        headers.open();
        headers.append();
        headers.field("fMisNo").setString(kMisNo);
        // RollUpFloor::rangeLines repeats this 10 and the rounding value 1 as literals, so change
        // them together or the two sides calculate different tax amounts.
        headers.field("fZRitsu").setInteger(10);
        headers.field("fZHasu").setString("1");
        headers.post();
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        items.open();
        db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        // Runs from 0 up to and including kItems, as item 0 is the root and not part of the count.
        // The root stores 0 as its own parent.
        for (int k = 0; k <= kItems; ++k) {
            items.append();
            items.field("fMisNo").setString(kMisNo);
            items.field("fKouNo").setInteger(k);
            items.field("fOKouNo").setInteger(k == 0 ? 0 : parentOf(k));
            items.post();
            for (const Row& r : linesOf(k, kItems)) {
                ++lineCount;
                lines.append();
                lines.field("fMisNo").setString(kMisNo);
                lines.field("fKouNo").setInteger(k);
                lines.field("fGyoNo").setInteger(r.gyoNo);
                lines.field("fGyoKu").setInteger(r.kind);
                if (r.link) {
                    // A link is recognised by its code alone: the child's number, 1 to 999. This
                    // is what TreeFloor::linkOf parses and what RollUpFloor searches for on the
                    // way up.
                    lines.field("fHinCD").setInteger(*r.link);
                    lines.field("fMSu").setFloat(r.qty);
                    lines.field("fGSu").setFloat(r.costQty);
                } else if (r.kind == 5 || r.kind == 4) {
                    // Codes above 999, so linkOf does not take these lines for links.
                    lines.field("fHinCD").setString(r.kind == 5 ? "91001" : "91002");
                    // On subtotal and tax lines the two quantity fields hold the first and last
                    // line of the range, not quantities. rangeLines reads them back that way.
                    lines.field("fMSu").setInteger(r.first);
                    lines.field("fGSu").setInteger(r.last);
                } else {
                    // Starting at 1001 keeps material codes out of the 1 to 999 that mean a child
                    // item.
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
    // Session and database are let go before the folder is deleted, so their files are no longer
    // in use. The error_code overload keeps remove_all from throwing out of a destructor.
    ~Estimate() {
        session.reset();
        database.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    core::CalcTables tables() { return {*session, "ZOLTINI6", *session, "ZOLTTBL6"}; }
    sqlite3* handle() { return database->handle(); }

    std::unique_ptr<db::Session> session;
    std::shared_ptr<db::Database> database;  // held: the floors use its connection
    int items = 0;
    int lineCount = 0;

private:
    fs::path folder_;
};

// Builds an estimate on first use and hands out the same one afterwards, so both sides of a
// comparison work on the same rows and edits made by one benchmark stay for the next. The
// reference stays good until exit, since the map owns each estimate through a pointer.
Estimate& estimate(int items = kItems) {
    static std::map<int, std::unique_ptr<Estimate>> estimates;
    auto& e = estimates[items];
    if (!e) {
        e = std::make_unique<Estimate>(items);
    }
    return *e;
}

// Lets ItemTotals run unattended: warnings are dropped and a request to choose a labour factor is
// answered with no choice, so nothing waits for input inside a timed loop.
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

// --- the floors: the same rows read and written with bare SQLite --------------------------------

// `count` field names of `table` from `first` on, quoted and separated by commas.
std::string columnsFrom(std::string_view table, std::string_view first, int count) {
    const auto& fields = core::tableDef(table).fields;
    std::size_t i = 0;
    while (fields[i].name != first) {
        ++i;
    }
    std::string list;
    for (int n = 0; n < count; ++n, ++i) {
        list += (n ? ", \"" : "\"") + fields[i].name + "\"";
    }
    return list;
}
// Turns a column list into the SET part of an UPDATE, numbering the parameters upward: \"a\",
// \"b\" from 3 gives \"a\" = ?3, \"b\" = ?4. It splits at comma and space, so the list must use
// exactly that separator.
std::string assignments(const std::string& columns, int firstParam) {
    std::string out;
    std::size_t from = 0;
    for (int n = firstParam;; ++n) {
        const std::size_t comma = columns.find(", ", from);
        out += columns.substr(from, comma == std::string::npos ? std::string::npos : comma - from) + " = ?" +
               std::to_string(n);
        if (comma == std::string::npos) {
            return out;
        }
        out += ", ";
        from = comma + 2;
    }
}

constexpr int kAmounts = 14;
// These five follow the 14 amounts and take positions 14 to 18 of a total. Their order must match
// kItemList, since the same array is bound to both.
const std::string kLinkList = "\"fMKake1\", \"fMasTan\", \"fMasGen\", \"fMKake4\", \"fMKake5\"";
const std::string kItemList = "\"fTZei\", \"fTKake1\", \"fTKake2\", \"fTKakeF1\", \"fTKakeF2\"";

// RecalcItemTree with bare SQLite: each item's lines read in one ranged SELECT, the item row, the
// link line and the header read by key and written where a value differs, in one transaction.
class TreeFloor {
public:
    // The statements are set up once here and rebound for each item, so the timed loop carries
    // only binding and stepping. The column numbers in tree() and the parameter numbers in the
    // updates follow from the order of these lists.
    explicit TreeFloor(sqlite3* db)
        : db_(db),
          lines_(db,
                 "SELECT \"fGyoNo\", \"fGyoKu\", \"fHinsyu\", \"fHinCD\", \"fMSu\", \"fGSu\", \"fKake\", " +
                     columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList +
                     " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 ORDER BY \"fGyoNo\""),
          item_(db, "SELECT " + columnsFrom("M8KBN.DB", "fTKin", kAmounts) + ", " + kItemList +
                        " FROM \"M8KBN.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2"),
          itemUpdate_(db, "UPDATE \"M8KBN.DB\" SET " +
                              assignments(columnsFrom("M8KBN.DB", "fTKin", kAmounts) + ", " + kItemList, 3) +
                              " WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2"),
          link_(db,
                "SELECT \"fMSu\", \"fGSu\", \"fMTan\", \"fMGen\", " +
                    columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList +
                    " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND \"fGyoNo\" = ?3"),
          linkUpdate_(db,
                      "UPDATE \"M8MEISAI.DB\" SET \"fMTan\" = ?4, \"fMGen\" = ?5, " +
                          assignments(columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList, 6) +
                          " WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND \"fGyoNo\" = ?3"),
          header_(db, "SELECT " + columnsFrom("M8KENMEI.DB", "fKin", 17) +
                          ", \"fBuKin2\", \"fBuGen2\" FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" = ?1"),
          headerUpdate_(
              db, "UPDATE \"M8KENMEI.DB\" SET " +
                      assignments(columnsFrom("M8KENMEI.DB", "fKin", 17) + ", \"fBuKin2\", \"fBuGen2\"", 2) +
                      " WHERE \"fMisNo\" = ?1") {}

    // The single transaction makes the whole recalculation one commit. Item 0 has no link line,
    // hence the zeros.
    void run(const std::string& key) {
        bareExec(db_, "BEGIN");
        tree(key, 0, 0, 0);
        bareExec(db_, "COMMIT");
    }

private:
    using Totals = std::array<double, 19>;
    // An in-memory copy of a line, so that a whole item can be held while its children are
    // calculated.
    struct Line {
        int gyoNo = 0;
        int kind = 0;
        int category = 0;
        int link = 0;
        double qty = 0, costQty = 0, kake = 0;
        std::array<double, kAmounts> amounts{};
        std::array<double, 5> carried{};
    };

    // Gives the child number for a code of digits worth 1 to 999, else 0. \"38\" gives 38;
    // \"1007\", \"91001\", an empty code and one with a letter give 0.
    static int linkOf(std::string_view code) {
        int n = 0;
        for (char c : code) {
            if (c < '0' || c > '9') {
                return 0;
            }
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 999 ? n : 0;
    }

    // Writes `values` when any of the `count` columns read from `read` from `offset` on differs.
    static bool differs(const BareStatement& read, int offset, const double* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (read.real(offset + i) != values[i]) {
                return true;
            }
        }
        return false;
    }

    // Works depth first: children are calculated before their parent is summed. The item row
    // receives the plain total, the parent's link line the total times its quantities, and that
    // scaled total is returned. Empty means item 0 or no link line found. Links must not form a
    // loop, or the recursion would not end.
    std::optional<Totals> tree(const std::string& key, int kouNo, int linkKouNo, int linkGyoNo) {
        // All lines are fetched before any child is visited, because the recursive call rebinds
        // the same lines_ statement and would lose the parent's place in it.
        std::vector<Line> rows;
        lines_.bind(1, key).bind(2, kouNo);
        while (lines_.step()) {
            Line r;
            r.gyoNo = static_cast<int>(lines_.integer(0));
            r.kind = static_cast<int>(lines_.integer(1));
            r.category = static_cast<int>(lines_.integer(2));
            r.link = linkOf(lines_.text(3));
            r.qty = lines_.real(4);
            r.costQty = lines_.real(5);
            r.kake = lines_.real(6);
            for (int i = 0; i < kAmounts; ++i) {
                // Columns 0 to 6 are the single fields, 7 to 20 the amounts, 21 to 25 the link
                // columns.
                r.amounts[static_cast<std::size_t>(i)] = lines_.real(7 + i);
            }
            if (r.link) {
                for (int i = 0; i < 5; ++i) {
                    r.carried[static_cast<std::size_t>(i)] = lines_.real(7 + kAmounts + i);
                }
            }
            rows.push_back(r);
        }
        // Positions 0 to 13 are the amounts, 14 the tax, 15 and 17 the sum of qty * kake, 16 and
        // 18 that of costQty * kake. Links add their five carried values to 14 to 18.
        Totals t{};
        for (Line& r : rows) {
            if (r.link) {
                // The row was read before the child was recalculated, so its amounts may be stale;
                // the returned ones replace them. With an empty result the stored values stand.
                if (const auto c = tree(key, r.link, kouNo, r.gyoNo)) {
                    std::copy_n(c->begin(), kAmounts, r.amounts.begin());
                    std::copy_n(c->begin() + kAmounts, 5, r.carried.begin());
                }
                for (int i = 0; i < 5; ++i) {
                    t[static_cast<std::size_t>(kAmounts + i)] += r.carried[static_cast<std::size_t>(i)];
                }
            } else {
                t[15] += r.qty * r.kake;
                t[17] += r.qty * r.kake;
                t[16] += r.costQty * r.kake;
                t[18] += r.costQty * r.kake;
            }
            // Subtotals, kind 5, repeat lines already counted and are left out. Tax lines count in
            // the amounts and, through position 14, also on their own.
            if (r.kind <= 4) {
                for (int i = 0; i < kAmounts; ++i) {
                    t[static_cast<std::size_t>(i)] += r.amounts[static_cast<std::size_t>(i)];
                }
                if (r.kind == 4) {
                    t[14] += r.amounts[0];
                }
            }
        }
        if (kouNo == 0) {
            if (header_.bind(1, key).step()) {
                std::array<double, 19> h{};
                // 17 consecutive header columns starting at fKin, then the two named ones, make up
                // the 19 values in the same order as the total.
                std::copy_n(t.begin(), 17, h.begin());
                h[17] = t[17];
                h[18] = t[18];
                const bool write = differs(header_, 0, h.data(), 19);
                header_.reset();
                if (write) {
                    headerUpdate_.bind(1, key);
                    for (int i = 0; i < 19; ++i) {
                        headerUpdate_.bind(2 + i, h[static_cast<std::size_t>(i)]);
                    }
                    headerUpdate_.run();
                }
            }
            return std::nullopt;
        }
        if (item_.bind(1, key).bind(2, kouNo).step()) {
            const bool write = differs(item_, 0, t.data(), 19);
            item_.reset();
            if (write) {
                itemUpdate_.bind(1, key).bind(2, kouNo);
                for (int i = 0; i < 19; ++i) {
                    itemUpdate_.bind(3 + i, t[static_cast<std::size_t>(i)]);
                }
                itemUpdate_.run();
            }
        }
        if (!link_.bind(1, key).bind(2, linkKouNo).bind(3, linkGyoNo).step()) {
            return std::nullopt;
        }
        const double q = link_.real(0);
        const double c = link_.real(1);
        // The total for one unit, kept before the loop below multiplies t in place. It goes to
        // fMTan and fMGen of the link line.
        const double unit[2] = {t[0], t[1]};
        // Even positions take the link line's first quantity, odd ones the second, each rounded on
        // its own. With 1.5 and 2, a total of 1000 becomes 1500 and its neighbour 750 also becomes
        // 1500.
        for (int i = 0; i < kAmounts / 2; ++i) {
            t[static_cast<std::size_t>(2 * i)] =
                core::RoundAmount(core::AmountRounding, 0, q * t[static_cast<std::size_t>(2 * i)]);
            t[static_cast<std::size_t>(2 * i + 1)] =
                core::RoundAmount(core::AmountRounding, 0, c * t[static_cast<std::size_t>(2 * i + 1)]);
        }
        t[14] = core::RoundAmount(core::AmountRounding, 0, q * t[14]);
        // Positions 15 to 18 are scaled but stay unrounded, unlike the amounts and the tax.
        t[15] *= q;
        t[16] *= c;
        t[17] *= q;
        t[18] *= c;
        // Columns 2 and 3 are the unit values and the 19 totals start at 4, as the two quantities
        // come first in the SELECT.
        const bool write = differs(link_, 2, unit, 2) || differs(link_, 4, t.data(), 19);
        link_.reset();
        if (write) {
            linkUpdate_.bind(1, key).bind(2, linkKouNo).bind(3, linkGyoNo).bind(4, unit[0]).bind(5, unit[1]);
            for (int i = 0; i < 19; ++i) {
                linkUpdate_.bind(6 + i, t[static_cast<std::size_t>(i)]);
            }
            linkUpdate_.run();
        }
        return t;
    }

    sqlite3* db_;
    BareStatement lines_, item_, itemUpdate_, link_, linkUpdate_, header_, headerUpdate_;
};

// One edit and its roll-up with bare SQLite: the line written by key, then in one transaction the
// item's lines summed, the item row written, and on each level up the link line found by its code,
// the parent's subtotal and tax lines read by kind and written where their range takes the link
// line, and the parent's row written; at the top the header.
class RollUpFloor {
public:
    // itemUpdate_ has fixed parameters 22 and 23 behind the 19 numbered from 3, so a column added
    // to either list moves them.
    explicit RollUpFloor(sqlite3* db)
        : db_(db),
          edit_(db,
                "UPDATE \"M8MEISAI.DB\" SET \"fKin\" = ?4 WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND "
                "\"fGyoNo\" = ?3"),
          tax_(db, "SELECT \"fZRitsu\", \"fZHasu\" FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" = ?1"),
          lines_(db,
                 "SELECT \"fGyoKu\", \"fHinCD\", \"fMSu\", \"fGSu\", \"fKake\", \"fSouKin\", \"fTeiKin\", "
                 "\"fRouTan\", \"fRouGen\", \"fTanStr\", " +
                     columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList +
                     " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 ORDER BY \"fGyoNo\""),
          item_(db, "SELECT \"fOKouNo\", " + columnsFrom("M8KBN.DB", "fTKin", kAmounts) + ", " + kItemList +
                        " FROM \"M8KBN.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2"),
          itemUpdate_(db,
                      "UPDATE \"M8KBN.DB\" SET " +
                          assignments(columnsFrom("M8KBN.DB", "fTKin", kAmounts) + ", " + kItemList, 3) +
                          ", \"fRouTan\" = ?22, \"fRouGen\" = ?23 WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2"),
          link_(db, "SELECT \"fKouNo\", \"fGyoNo\", \"fGyoKu\", \"fMSu\", \"fGSu\", " +
                        columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList +
                        " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND \"fHinCD\" = ?2 ORDER BY \"fHinCD\" "
                        "LIMIT 1"),
          linkUpdate_(db,
                      "UPDATE \"M8MEISAI.DB\" SET \"fMTan\" = ?4, \"fMGen\" = ?5, " +
                          assignments(columnsFrom("M8MEISAI.DB", "fKin", kAmounts) + ", " + kLinkList, 6) +
                          " WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND \"fGyoNo\" = ?3"),
          kinds_(db,
                 "SELECT \"fGyoNo\", \"fMSu\", \"fGSu\" FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND "
                 "\"fKouNo\" = ?2 AND \"fGyoKu\" = ?3"),
          line_(db,
                "SELECT \"fMasTan\", " + columnsFrom("M8MEISAI.DB", "fKin", kAmounts) +
                    " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND \"fGyoNo\" = ?3"),
          lineUpdate_(db, "UPDATE \"M8MEISAI.DB\" SET \"fMasTan\" = ?4, " +
                              assignments(columnsFrom("M8MEISAI.DB", "fKin", kAmounts), 5) +
                              " WHERE \"fMisNo\" = ?1 AND \"fKouNo\" = ?2 AND \"fGyoNo\" = ?3"),
          header_(db, "SELECT " + columnsFrom("M8KENMEI.DB", "fKin", kAmounts) +
                          " FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" = ?1"),
          headerUpdate_(db, "UPDATE \"M8KENMEI.DB\" SET " +
                                assignments(columnsFrom("M8KENMEI.DB", "fKin", kAmounts), 2) +
                                " WHERE \"fMisNo\" = ?1") {}

    // Sums only the edited item in full. Each level above is corrected by the difference between
    // the link line's old and new values, so the cost follows the depth of the item and not the
    // size of the estimate.
    void run(const std::string& key, const Edit& e) {
        // Runs before BEGIN and so commits by itself, as a separate step ahead of the roll-up. The
        // sum below has to see the new amount.
        edit_.bind(1, key).bind(2, e.kouNo).bind(3, e.gyoNo).bind(4, e.amount).run();
        bareExec(db_, "BEGIN");
        // Only the read is wanted here; the tax itself is worked out in rangeLines with a fixed
        // rate.
        tax_.bind(1, key).step();
        tax_.reset();
        Record n{};
        lines_.bind(1, key).bind(2, e.kouNo);
        while (lines_.step()) {
            if (lines_.integer(0) > 4) {
                continue;
            }
            for (int i = 0; i < kAmounts; ++i) {
                n[static_cast<std::size_t>(i)] += lines_.real(10 + i);
            }
            for (int i = 0; i < 5; ++i) {
                n[static_cast<std::size_t>(kAmounts + i)] += lines_.real(10 + kAmounts + i);
            }
            // Column 2 times column 4 is fMSu * fKake; columns 5 to 9 are added as they stand.
            // This comes on top of the value the loop above has already added to position 15.
            n[15] += lines_.real(2) * lines_.real(4) + lines_.real(5) + lines_.real(6) + lines_.real(7) +
                     lines_.real(8) + lines_.real(9);
        }
        writeItem(key, e.kouNo, n, false);
        int kouNo = e.kouNo;
        // At the top of each pass n is the unscaled total of kouNo. The pass writes it to the link
        // line above and leaves the parent's total in n for the next one.
        while (kouNo > 0) {
            item_.bind(1, key).bind(2, kouNo).step();
            item_.reset();
            // The link line is looked up by the child's number as text. In this estimate an item
            // has exactly one such line; if none is found the climb stops.
            if (!link_.bind(1, key).bind(2, std::to_string(kouNo)).step()) {
                break;
            }
            const int parent = static_cast<int>(link_.integer(0));
            const int linkLine = static_cast<int>(link_.integer(1));
            const double q = link_.real(3);
            Record p{};
            for (int i = 0; i < kAmounts + 5; ++i) {
                // The link line's old values must be read before linkUpdate_ replaces them, as the
                // parent's correction is new minus old.
                p[static_cast<std::size_t>(i)] = link_.real(5 + i);
            }
            link_.reset();
            // Copied before the loop scales n, so that the link line gets the total for one unit
            // beside the multiplied one.
            const double unit[2] = {n[0], n[1]};
            for (double& v : n) {
                v = core::RoundAmount(core::AmountRounding, 0, q * v);
            }
            linkUpdate_.bind(1, key).bind(2, parent).bind(3, linkLine).bind(4, unit[0]).bind(5, unit[1]);
            for (int i = 0; i < kAmounts + 5; ++i) {
                linkUpdate_.bind(6 + i, n[static_cast<std::size_t>(i)]);
            }
            linkUpdate_.run();
            // Subtotals come before taxes, and both receive the same change in the first amount. A
            // link that goes from 1500 to 1650 passes on 150.
            rangeLines(key, parent, 5, linkLine, n[0] - p[0]);
            tax_.bind(1, key).step();
            tax_.reset();
            rangeLines(key, parent, 4, linkLine, n[0] - p[0]);
            if (parent == 0) {
                break;
            }
            Record row{};
            if (item_.bind(1, key).bind(2, parent).step()) {
                for (int i = 0; i < kAmounts + 5; ++i) {
                    // Takes out the link line's old share and puts in the new one: a stored 9000
                    // with a link going from 1500 to 1650 becomes 9150, without reading the
                    // parent's other lines.
                    row[static_cast<std::size_t>(i)] =
                        item_.real(1 + i) - p[static_cast<std::size_t>(i)] + n[static_cast<std::size_t>(i)];
                }
            }
            item_.reset();
            writeItem(key, parent, row, true);
            n = row;
            kouNo = parent;
        }
        if (header_.bind(1, key).step()) {
            Record h{};
            for (int i = 0; i < kAmounts; ++i) {
                h[static_cast<std::size_t>(i)] = header_.real(i) + n[static_cast<std::size_t>(i)];
            }
            header_.reset();
            headerUpdate_.bind(1, key);
            for (int i = 0; i < kAmounts; ++i) {
                headerUpdate_.bind(2 + i, h[static_cast<std::size_t>(i)]);
            }
            headerUpdate_.run();
        }
        bareExec(db_, "COMMIT");
    }

private:
    using Record = std::array<double, kAmounts + 5>;

    // With alreadyRead false the row is fetched first, though its values are not used; on the way
    // up run() has just read it. Parameters 3 to 21 are the 19 totals, 22 and 23 are set to zero.
    void writeItem(const std::string& key, int kouNo, const Record& r, bool alreadyRead) {
        if (!alreadyRead) {
            item_.bind(1, key).bind(2, kouNo).step();
            item_.reset();
        }
        itemUpdate_.bind(1, key).bind(2, kouNo);
        for (int i = 0; i < kAmounts + 5; ++i) {
            itemUpdate_.bind(3 + i, r[static_cast<std::size_t>(i)]);
        }
        itemUpdate_.bind(22, 0.0).bind(23, 0.0).run();
    }

    // The parent's subtotal (5) or tax (4) lines whose range takes the link line get the change.
    void rangeLines(const std::string& key, int parent, int kind, int linkLine, double change) {
        // The matching line numbers are collected first because the updates below change the same
        // table the kinds_ query is stepping through.
        std::vector<int> hits;
        kinds_.bind(1, key).bind(2, parent).bind(3, kind);
        while (kinds_.step()) {
            if (kinds_.real(1) <= linkLine && linkLine <= kinds_.real(2)) {
                hits.push_back(static_cast<int>(kinds_.integer(0)));
            }
        }
        for (int gyoNo : hits) {
            if (!line_.bind(1, key).bind(2, parent).bind(3, gyoNo).step()) {
                continue;
            }
            std::array<double, kAmounts> a{};
            for (int i = 0; i < kAmounts; ++i) {
                a[static_cast<std::size_t>(i)] = line_.real(1 + i);
            }
            // fMasTan carries the running base of the range, so only the change has to be added,
            // not the range summed again.
            const double base = line_.real(0) + change;
            line_.reset();
            // A tax line is worked out anew from its base: 5000 plus a change of 200 gives 5200,
            // so 520. A subtotal just takes the change.
            a[0] = kind == 4 ? core::RoundAmount(1, 0, base * 10 / 100) : a[0] + change;
            lineUpdate_.bind(1, key).bind(2, parent).bind(3, gyoNo).bind(4, base);
            for (int i = 0; i < kAmounts; ++i) {
                lineUpdate_.bind(5 + i, a[static_cast<std::size_t>(i)]);
            }
            lineUpdate_.run();
        }
    }

    sqlite3* db_;
    BareStatement edit_, tax_, lines_, item_, itemUpdate_, link_, linkUpdate_, kinds_, line_, lineUpdate_,
        header_, headerUpdate_;
};

// --- benchmarks ------------------------------------------------------------------------------

const std::array<int, 3> kSizes = bench::Count<std::array<int, 3>>(
    {20, 200, 999}, {5, 10, 20});  // items: about 1,000, 10,000 and 50,000 lines

// The estimate and the TreeRecalc are made outside the timed loop, so an iteration is one
// recalculation. Items processed counts lines, which makes the rates of the three sizes
// comparable.
void BM_ItemTree_Tables(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    core::TreeRecalc tree(e.tables());
    bench::stamp(state);
    for (auto _ : state) {
        tree.RecalcItemTree(kMisNo, 0);
    }
    state.SetItemsProcessed(state.iterations() * e.lineCount);
}

void BM_ItemTree_Floor(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    TreeFloor floor(e.handle());
    bench::stamp(state);
    for (auto _ : state) {
        floor.run(kMisNo);
    }
    state.SetItemsProcessed(state.iterations() * e.lineCount);
}

// One iteration is the whole batch of edits, so the reported time is for kEdits edits and not for
// one.
void BM_EditRollUp_Tables(benchmark::State& state) {
    NoWindow host;
    core::ItemTotals totals(estimate().tables(), host);
    db::Table lines(*estimate().session, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    bench::stamp(state);
    for (auto _ : state) {
        for (int n = 0; n < kEdits; ++n) {
            const Edit e = editNo(n);
            // The edit must be posted before RecalcTotals runs, since the roll-up works from the
            // table's rows. findKey has to place the cursor before edit().
            lines.findKey({kMisNo, e.kouNo, e.gyoNo});
            lines.edit();
            lines.field("fKin").setFloat(e.amount);
            lines.post();
            totals.RecalcTotals(kMisNo, e.kouNo);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

void BM_EditRollUp_Floor(benchmark::State& state) {
    RollUpFloor floor(estimate().handle());
    bench::stamp(state);
    for (auto _ : state) {
        for (int n = 0; n < kEdits; ++n) {
            floor.run(kMisNo, editNo(n));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}

// The registered names plus \"/\" and the size are the keys main uses to look up results, so a
// renamed benchmark must be renamed there too.
BENCHMARK(BM_ItemTree_Tables)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemTree_Floor)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRollUp_Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRollUp_Floor)->Unit(benchmark::kMillisecond);

// Statements and rows of one whole recalculation and of the 1,000 edits, on each side.
void printCounts() {
    Estimate& e = estimate();
    // The trace lives only while work() runs, and the calculators are made outside it. The pair
    // copies both counters before the trace goes away.
    auto count = [&](auto&& work) {
        BareTrace trace(e.handle());
        work();
        trace.printBySql();
        return std::pair{trace.statements, trace.rows};
    };
    core::TreeRecalc tree(e.tables());
    TreeFloor treeFloor(e.handle());
    const auto ours = count([&] { tree.RecalcItemTree(kMisNo, 0); });
    // Runs second, on rows the line above has just recalculated, so the floor writes only where
    // its result differs from those.
    const auto bare = count([&] { treeFloor.run(kMisNo); });
    std::printf(
        "whole tree of %d lines: %lld statements, %lld rows read (floor: %lld statements, %lld rows)\n",
        e.lineCount, static_cast<long long>(ours.first), static_cast<long long>(ours.second),
        static_cast<long long>(bare.first), static_cast<long long>(bare.second));
    NoWindow host;
    core::ItemTotals totals(e.tables(), host);
    db::Table lines(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    RollUpFloor rollUpFloor(e.handle());
    const auto edits = count([&] {
        for (int n = 0; n < kEdits; ++n) {
            const Edit edit = editNo(n);
            lines.findKey({kMisNo, edit.kouNo, edit.gyoNo});
            lines.edit();
            lines.field("fKin").setFloat(edit.amount);
            lines.post();
            totals.RecalcTotals(kMisNo, edit.kouNo);
        }
    });
    const auto bareEdits = count([&] {
        for (int n = 0; n < kEdits; ++n) {
            rollUpFloor.run(kMisNo, editNo(n));
        }
    });
    // Dividing as double keeps the fraction, as the number of statements varies with how deep the
    // edited item lies.
    std::printf("%d edits: %.1f statements, %.1f rows read per edit (floor: %.1f statements, %.1f rows)\n",
                kEdits, static_cast<double>(edits.first) / kEdits, static_cast<double>(edits.second) / kEdits,
                static_cast<double>(bareEdits.first) / kEdits,
                static_cast<double>(bareEdits.second) / kEdits);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    // Also builds the three estimates, so that filling the tables does not fall into the measured
    // runs.
    for (int items : kSizes) {
        std::printf("estimate of %d items x %d lines: %d lines\n", items, kLinesPerItem,
                    estimate(items).lineCount);
    }
    std::printf(
        "floor of the whole tree: each item's lines read by one ranged SELECT, the item row, its link line "
        "and the header read by key and written where a value differs, one transaction (bare SQLite)\n");
    std::printf(
        "floor of an edit: the line written by key, then in one transaction the item's lines summed, the "
        "item row written, each level's link line found by code, the parent's subtotal and tax lines "
        "read by kind and written, the parent row and at last the header written (bare SQLite)\n");
    printCounts();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const std::string arg = "/" + std::to_string(kSizes[i]);
        const double r = reporter.ratio("BM_ItemTree_Tables" + arg, "BM_ItemTree_Floor" + arg);
        // A negative ratio means there is nothing to compare for this size, so its line is left
        // out.
        if (r < 0) {
            continue;
        }
        const double t = reporter.times["BM_ItemTree_Tables" + arg];
        const int lines = estimate(kSizes[i]).lineCount;
        std::printf("whole tree, %d lines: %.2f ms, %.2f times the floor", lines, t, r);
        if (i > 0) {
            // The line counts go in because the sizes do not grow by an even ten: 10,005 to 49,955
            // lines is only about fivefold.
            const double growth =
                reporter.growth("BM_ItemTree_Tables/" + std::to_string(kSizes[i - 1]),
                                "BM_ItemTree_Tables" + arg, estimate(kSizes[i - 1]).lineCount, lines);
            if (growth > 0) {
                std::printf(", growth %.1fx per tenfold size", growth);
            }
        }
        std::printf("\n");
    }
    reporter.printRatio("edits with roll-up", "BM_EditRollUp_Tables", "BM_EditRollUp_Floor");
    benchmark::Shutdown();
    // The reporter decides the exit status, so a caller can tell from it how the run went.
    return reporter.exitCode();
}
