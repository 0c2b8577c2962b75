/*
 * Prepares estimates in the work tables: finds one already opened from the same file, adapts or
 * repairs what a reader brought in, writes a new one, and turns a copy into the next bill. The
 * functions share no state but the tables, where the estimate key ties a header row in M8KENMEI.DB
 * to its items in M8KBN.DB and its lines in M8MEISAI.DB. Functions that edit the header need its
 * row to be there and throw when it is not. Changes that must stand or fall together run in one
 * transaction, with the tables opened in an inner block that ends before the commit. AdaptEstimate
 * is the entry after a reader; it asks AdaptationFor which steps a version needs and runs them in
 * a fixed order.
 */
#include "shell/openestimate.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/recalc.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "docfiles/estimateformat.h"
#include "estimate/rowdefaults.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/text/pathtext.h"
#include "shell/gridlayout.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Parent number of the root item, which is itself number 0, and of the items directly below it.
constexpr int kRootParent = 0;
// Read only from older estimates; AdaptOlderEstimate rewrites it to kUnlinked.
constexpr int kOldUnlinked = 999;
// Parent number of an item that hangs nowhere in the tree.
constexpr int kUnlinked = 1000;

// A path without a slash comes back whole; one that ends in a slash gives an empty name.
std::string fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The table comes back unopened: the caller opens it, and sets a range where it wants only one
// estimate's rows.
db::Table workTable(const docfiles::WorkTables& tables, const char* name) {
    return db::Table(tables.session, tables.database, name);
}

// Opens the header table on the estimate's row; throws when the estimate has none.
void locateHeader(db::Table& header, std::string_view key) {
    // On return the cursor stands on the header row, so the caller can go straight to edit().
    header.open();
    if (!header.locate("fMisNo", db::Value(key))) {
        // The key is the program's own name for the window; the user is told what is missing.
        throw std::runtime_error(std::string(docfiles::kNoHeaderMessage));
    }
}

// Does not look for an existing root, so the caller must know there is none. The blank numbers are
// zeroed after the known fields are set and before the post, while the row can still be changed.
void appendRootItem(db::Table& items, std::string_view key) {
    items.append();
    items.field("fMisNo").setString(key);
    items.field("fKouNo").setInteger(0);
    items.field("fFLG").setInteger(1);
    items.field("fOKouNo").setInteger(kRootParent);
    estimate::ZeroNullNumbers(items);
    items.post();
}

}  // namespace

// Does not fail on a path that cannot be resolved; it falls back in steps, from the resolved path
// to one tidied as text only, and last to the text as given. Both sides of a comparison must go
// through here, or one file may show two spellings.
std::string CanonicalPath(std::string_view path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) {
        return std::string(path);
    }
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : canonical.string();
}

std::string AlreadyOpenMessage(std::string_view path) {
    return "ﾌｧｲﾙ " + fileNameOf(text::displayPath(path)) + " は既に開かれています";
}

std::string DamagedFileQuestion(const docfiles::FileDamage& damage) {
    return "\r\nﾌｧｲﾙ " + fileNameOf(text::displayPath(damage.file)) + " は壊れています。\r\n\r\n" +
           damage.text() + "\r\n\r\n読み込めた部分だけを開きますか？";
}

// Works in two passes, and the order matters: the first appends items that lines refer to, the
// second unlinks items whose parent is still absent. An item appended under a parent that never
// came is thus caught by the second pass, and an item whose parent was just appended keeps its
// link.
std::vector<int> RepairItemLinks(const docfiles::WorkTables& tables, std::string_view key) {
    db::Transaction transaction(tables.session.database(tables.database));
    std::vector<int> appended;
    {
        db::Table items = workTable(tables, "M8KBN.DB");
        items.open();
        db::Table lines = workTable(tables, "M8MEISAI.DB");
        lines.open();
        lines.setRange({db::Value(key)}, {db::Value(key)});
        for (lines.first(); !lines.eof(); lines.next()) {
            const int code = core::ReadCode(lines.field("fHinCD")).value_or(0);
            // The lookup also sees items appended earlier in this loop, so two lines naming the
            // same missing item append it once.
            if (!core::IsLinkCode(code) || items.findKey({db::Value(key), db::Value(code)})) {
                continue;
            }
            items.append();
            items.field("fMisNo").setString(key);
            items.field("fKouNo").setInteger(code);
            items.field("fFLG").setInteger(1);
            items.field("fOKouNo").setInteger(lines.field("fKouNo").asInteger());
            estimate::ZeroNullNumbers(items);
            items.post();
            appended.push_back(code);
        }
        items.setRange({db::Value(key)}, {db::Value(key)});
        std::vector<int> orphans;
        // A second cursor on the same table: looking up parents through `items` would move the
        // scan off its row.
        db::Table parents = workTable(tables, "M8KBN.DB");
        parents.open();
        for (items.first(); !items.eof(); items.next()) {
            const int item = items.field("fKouNo").asInteger();
            const int parent = items.field("fOKouNo").asInteger();
            const bool linked = parent == kRootParent || core::IsLinkCode(parent);
            // The root is skipped, as it has no parent to lose. A parent number that is neither 0
            // nor a link code names no item, so it is not looked up. With item 5 under a missing 7
            // and item 6 under 5, only 5 becomes an orphan; 6 stays below it.
            if (item != 0 && linked && !parents.findKey({db::Value(key), db::Value(parent)})) {
                orphans.push_back(item);
            }
        }
        // Changed only after the scan, so that the scan reads every link as it stood after the
        // first pass.
        for (const int item : orphans) {
            if (items.findKey({db::Value(key), db::Value(item)})) {
                items.edit();
                items.field("fFLG").setInteger(0);
                items.field("fOKouNo").setInteger(kUnlinked);
                items.post();
            }
        }
    }
    transaction.commit();
    return appended;
}

bool GiveDefaultLayout(const docfiles::WorkTables& tables, std::string_view key, std::string_view folder,
                       int pattern) {
    // Any stored row for the pattern counts as a layout and is left untouched.
    if (!ReadGridLayoutRows(tables, key, pattern).empty()) {
        return false;
    }
    ImportGridPatternOrDefault(tables, key, folder, pattern);
    return true;
}

std::optional<std::string> FindOpenEstimate(const docfiles::WorkTables& tables, std::string_view path) {
    const std::string wanted = CanonicalPath(path);
    std::error_code ec;
    // Asked once before the loop: without an existing file there is nothing to compare by
    // identity, and only the path text decides.
    const bool wantedExists = fs::exists(wanted, ec);
    db::Table headers = workTable(tables, "M8KENMEI.DB");
    headers.open();
    for (headers.first(); !headers.eof(); headers.next()) {
        const std::string pass = headers.field("fPass").asString();
        // New estimates and copies have no path yet and must not match anything.
        if (pass.empty()) {
            continue;
        }
        const std::string stored = CanonicalPath(text::pathFromText(pass));
        // The same file under another name (a hard link, a folder mounted twice, a file system
        // that ignores case) is the same file too.
        if (stored == wanted || (wantedExists && fs::equivalent(stored, wanted, ec) && !ec)) {
            return headers.field("fMisNo").asString();
        }
    }
    return std::nullopt;
}

std::optional<CommandLineOpen> CommandLineFile(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 7> kExtensions = {".mi6", ".mi5", ".mi4", ".mi3",
                                                                    ".zlv", ".zlt", ".mv4"};
    const std::string ext = os::lowerExtension(arguments[0]);
    if (std::find(kExtensions.begin(), kExtensions.end(), ext) == kExtensions.end()) {
        return std::nullopt;
    }
    CommandLineOpen open;
    open.path = arguments[0];
    // The mode needs all three arguments: "a.mi6", "/x/b.mi6", "1" opens a.mi6 and keeps /x/b.mi6
    // as the stored path. With only two, or another third one, the second is ignored and the open
    // is a normal one.
    if (arguments.size() >= 3 && arguments[2] == "1") {
        open.mode = kOpenCommandLine;
        open.storedPath = arguments[1];
    }
    return open;
}

// Running it again adds nothing. It opens no transaction of its own.
bool EnsureRootItem(const docfiles::WorkTables& tables, std::string_view key) {
    db::Table items = workTable(tables, "M8KBN.DB");
    items.open();
    if (items.findKey({db::Value(key), db::Value(0)})) {
        return false;
    }
    appendRootItem(items, key);
    return true;
}

// The ranges overlap, so one version can switch on several steps. 105 gives recalcTree,
// olderHeader, creationDate and labourFactorSums; 550 gives olderHeader and storedLayout; 600
// gives windowState and storedLayout.
VersionAdaptation AdaptationFor(int version) {
    VersionAdaptation a;
    a.recalcTree = version >= 100 && version <= 109;
    a.windowState = version >= 600;
    a.olderHeader = version < 600;
    a.creationDate = version < 500;
    a.labourFactorSums = version < 500;
    a.storedLayout = version >= 500;
    return a;
}

void FillCreationDate(db::Table& header) {
    // The date parts are cut to 16 bits before the test, so a stored year of 67560 counts as 2024
    // (67560 - 65536), while 40000 turns negative and is rejected.
    const int year = static_cast<std::int16_t>(header.field("fYY1").asInteger());
    const int month = static_cast<std::int16_t>(header.field("fMM1").asInteger());
    const int day = static_cast<std::int16_t>(header.field("fDD1").asInteger());
    if (year < 1 || year > 9999) {
        return;
    }
    if (const auto date = text::encodeDate(year, month, day)) {
        header.field("fCrDate").setFloat(*date);
    }
}

// Only items rewritten here are returned; those that already had parent 1000 are not. The link
// flags are left to the caller, AdaptEstimate, which clears them after this transaction has been
// committed.
std::vector<int> AdaptOlderEstimate(const docfiles::WorkTables& tables, std::string_view key, int version,
                                    std::string_view settingsYusen, HeaderDefaults defaults) {
    std::vector<int> unlinked;
    db::Transaction transaction(tables.session.database(tables.database));
    {
        db::Table header = workTable(tables, "M8KENMEI.DB");
        locateHeader(header, key);
        header.edit();
        header.field("fYusen").setString(settingsYusen);
        header.field("fTanKu").setString("1");
        if (AdaptationFor(version).creationDate) {
            FillCreationDate(header);
        }
        if (defaults == HeaderDefaults::Fill) {
            for (const char* name : {"fPPatNo", "fZSyori", "fPHyo", "fZHasu"}) {
                if (header.field(name).asString().empty()) {
                    header.field(name).setString("1");
                }
            }
            if (header.field("fHasu").asInteger() == 0) {
                header.field("fHasu").setInteger(1);
            }
        }
        // Comes after the defaults, so that it fills just the numbers that nothing above has set.
        estimate::ZeroNullNumbers(header);
        header.post();

        db::Table items = workTable(tables, "M8KBN.DB");
        items.open();
        items.setRange({db::Value(key)}, {db::Value(key)});
        for (items.first(); !items.eof(); items.next()) {
            if (items.field("fOKouNo").asInteger() == kOldUnlinked) {
                items.edit();
                items.field("fOKouNo").setInteger(kUnlinked);
                items.post();
                unlinked.push_back(items.field("fKouNo").asInteger());
            }
        }
    }
    transaction.commit();
    return unlinked;
}

void AdaptEstimate(const docfiles::WorkTables& tables, std::string_view key, int version,
                   std::string_view settingsYusen, HeaderDefaults defaults, std::string_view name) {
    // First, because the walks below start from item 0.
    EnsureRootItem(tables, key);
    const VersionAdaptation adapt = AdaptationFor(version);
    // The tree walks read only the work folder; the master alias is named for completeness.
    core::CalcTables calc{tables.session, tables.database, tables.session, "ZOLTTBL6"};
    if (!name.empty()) {
        // The lambda owns a copy of the name, so it does not depend on the caller's view staying
        // alive.
        calc.estimateName = [name = std::string(name)](std::string_view) { return name; };
    }
    if (adapt.recalcTree) {
        core::TreeRecalc(calc).RecalcItemTree(key, 0);
    }
    if (adapt.olderHeader) {
        // The list is built once, before the first pass of the loop, so all parents are already
        // rewritten when the flags of each subtree are cleared.
        for (int item : AdaptOlderEstimate(tables, key, version, settingsYusen, defaults)) {
            core::SetSubtreeFlag(calc, key, item, 0);
        }
    }
    if (adapt.labourFactorSums) {
        core::TreeRecalc(calc).RecalcLabourFactorTotals(key, 0);
    }
}

bool SetCommandLinePath(const docfiles::WorkTables& tables, std::string_view key,
                        const std::string& storedPath) {
    std::error_code ec;
    // A folder, or a path whose state cannot be read, counts as not existing and leaves the
    // estimate without a path.
    const bool exists = !storedPath.empty() && fs::is_regular_file(storedPath, ec);
    db::Table header = workTable(tables, "M8KENMEI.DB");
    locateHeader(header, key);
    header.edit();
    if (exists) {
        header.field("fPass").setString(text::pathToText(CanonicalPath(storedPath)));
    } else {
        header.field("fPass").clear();
    }
    header.post();
    return exists;
}

void SetOpenedPath(const docfiles::WorkTables& tables, std::string_view key, const std::string& path) {
    db::Table header = workTable(tables, "M8KENMEI.DB");
    locateHeader(header, key);
    header.edit();
    // Stored as given, not made canonical; FindOpenEstimate does that when it compares.
    header.field("fPass").setString(text::pathToText(path));
    header.post();
}

void ClearStoredPath(const docfiles::WorkTables& tables, std::string_view key) {
    db::Table header = workTable(tables, "M8KENMEI.DB");
    locateHeader(header, key);
    header.edit();
    // With a blank path FindOpenEstimate passes over the copy, so it does not count as the source
    // file being open.
    header.field("fPass").setString("");
    header.post();
}

std::vector<std::string> ConditionNames(db::Table& conditions) {
    // The built-in names stand in only when the table is closed or the row is missing. A row that
    // is found is used as it is, blank names included.
    if (conditions.active() && conditions.locate("fCD", db::Value(1))) {
        std::vector<std::string> names;
        for (int n = 1; n <= 6; ++n) {
            names.push_back(conditions.field("fMei" + std::to_string(n)).asString());
        }
        return names;
    }
    return {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
}

void AppendNewEstimate(const docfiles::WorkTables& tables, std::string_view key,
                       const core::SettingsRecord& settings, const std::vector<std::string>& conditionNames,
                       double today) {
    const auto date = text::decodeDateTime(today);
    db::Transaction transaction(tables.session.database(tables.database));
    {
        db::Table header = workTable(tables, "M8KENMEI.DB");
        header.open();
        header.append();
        const auto set = [&](const char* name, std::string_view value) {
            header.field(name).setString(value);
        };
        const auto setInt = [&](const char* name, long long value) { header.field(name).setInteger(value); };
        set("fMisNo", key);
        set("fNengo2", settings.fNengo());
        // A `today` that cannot be decoded leaves the date parts unset, and the estimate is still
        // created.
        if (date) {
            setInt("fYY2", date->year);
            setInt("fMM2", date->month);
            setInt("fDD2", date->day);
        }
        setInt("fWa2", settings.fWa());
        setInt("fTRitsu", 100);
        setInt("fHasu", 1);
        set("fKeiCD", "1");
        set("fKeisyo", "御中");
        set("fZSyori", std::to_string(settings.fZSyori()));
        if (const auto rate = settings.fZRitsu()) {
            header.field("fZRitsu").setFloat(*rate);
        }
        set("fZHasu", std::to_string(settings.fZHasu()));
        set("fJyuKu", "1");
        set("fPHyo", "1");
        set("fHyodai", "御見積書");
        set("fPPatNo", "1");
        set("fTanKu", "1");
        for (int n = 1; n <= 6; ++n) {
            // A list shorter than six gives blank conditions for the rest.
            const std::size_t i = static_cast<std::size_t>(n - 1);
            set(("fJyo" + std::to_string(n)).c_str(), i < conditionNames.size() ? conditionNames[i] : "");
        }
        for (int n = 1; n <= 5; ++n) {
            set(("fRoumu" + std::to_string(n)).c_str(), text::floatToStr(settings.fRou(n)));
        }
        for (int n = 1; n <= 10; ++n) {
            set(("fPPat" + std::to_string(n)).c_str(), settings.fPPat(n));
        }
        if (const auto company = settings.fSyaCD()) {
            setInt("fSyaCD", *company);
        }
        set("fYusen", std::to_string(settings.fYusen()));
        // After all the settings, so that a tax rate or company code the settings do not hold ends
        // up as 0 and not blank.
        estimate::ZeroNullNumbers(header);
        header.post();

        db::Table items = workTable(tables, "M8KBN.DB");
        items.open();
        // In the same transaction as the header, so no new estimate exists without its root.
        appendRootItem(items, key);
    }
    transaction.commit();
}

std::string CopyCaption(std::string_view prefix, std::string_view title,
                        const std::function<bool(const std::string&)>& taken) {
    const auto caption = [&](int n) {
        return std::string(prefix) + std::to_string(n) + " ～ " + std::string(title);
    };
    int n = 1;
    // Stops at 499 and returns that caption even if it is taken. With 1 and 2 taken the result
    // carries 3; without a `taken` function it carries 1.
    while (n < 499 && taken && taken(caption(n))) {
        ++n;
    }
    return caption(n);
}

double PreviousTotal(std::string_view taxMode, double amount, int taxRate, int taxRounding,
                     double taxIncludedAmount) {
    if (taxMode == "1") {
        // An amount of 1000 at rate 10 gives a tax of 100 and a total of 1100. Only the tax is
        // rounded, not the amount.
        return amount + core::RoundAmount(taxRounding, 0, amount * taxRate / 100.0);
    }
    if (taxMode == "2") {
        return amount;
    }
    if (taxMode == "3") {
        return taxIncludedAmount;
    }
    return 0;
}

void CarryOverEstimate(const docfiles::WorkTables& tables, std::string_view key, int option, double now) {
    db::Transaction transaction(tables.session.database(tables.database));
    {
        db::Table header = workTable(tables, "M8KENMEI.DB");
        locateHeader(header, key);
        header.edit();
        // Must be read before anything is reset. A rounding code that does not parse counts as 0.
        const double total = PreviousTotal(header.field("fZSyori").asString(), header.field("fKin").asFloat(),
                                           header.field("fZRitsu").asInteger(),
                                           text::parseInt(header.field("fZHasu").asString()).value_or(0),
                                           header.field("fSouKin").asFloat());
        // Summed as Money instead of in floating point. A balance of 50000 with 30000 received and
        // a previous total of 11000 carries over 31000.
        const core::Money balance = core::Money::fromReal(header.field("fZenSei").asFloat()) -
                                    core::Money::fromReal(header.field("fNyukin").asFloat()) +
                                    core::Money::fromReal(total);
        header.field("fZenSei").setFloat(balance.toReal());
        header.field("fNyukin").setFloat(0);
        header.field("fCrDate").setFloat(now);
        header.field("fEdDate").clear();
        header.field("fPrDate").clear();
        header.post();

        db::Table lines = workTable(tables, "M8MEISAI.DB");
        lines.open();
        lines.setRange({db::Value(key)}, {db::Value(key)});
        lines.first();
        while (!lines.eof()) {
            const core::CodeKind kind = core::KindOfCode(lines.field("fHinCD").asString());
            // Any option other than 1 acts as 0: no line is kept here, and the last branch below
            // removes the items.
            const bool keep =
                option == 1 && (kind == core::CodeKind::Link || kind == core::CodeKind::Heading);
            if (keep) {
                lines.next();
            } else {
                lines.del();  // the next line becomes current
            }
        }

        if (option == 1) {
            // Renumbered through a band above every line number, so that no two lines share a
            // number on the way.
            constexpr int kBand = 10000;
            struct Kept {
                db::Bookmark mark;
                int number;
            };
            // All rows are marked and numbered before the first is changed, because writing a new
            // line number may move a row within the order being walked.
            std::vector<Kept> kept;
            int previousItem = -1;
            int number = 0;
            for (lines.first(); !lines.eof(); lines.next()) {
                const int item = lines.field("fKouNo").asInteger();
                // Counts on the lines of one item following each other: lines of items 1, 1, 3 get
                // 1, 2, 1. The start value -1 matches no item, so the first line gets 1.
                number = item == previousItem ? number + 1 : 1;
                previousItem = item;
                kept.push_back({lines.bookmark(), number});
            }
            // The first pass writes 10001, 10002 and so on, the second the final 1, 2. Written
            // directly, a line could take a number that a later line still holds.
            for (int pass = 0; pass < 2; ++pass) {
                for (const Kept& k : kept) {
                    lines.gotoBookmark(k.mark);
                    lines.edit();
                    lines.field("fGyoNo").setInteger(pass == 0 ? kBand + k.number : k.number);
                    lines.post();
                }
            }
        } else {
            db::Table items = workTable(tables, "M8KBN.DB");
            items.open();
            items.setRange({db::Value(key)}, {db::Value(key)});
            items.first();
            while (!items.eof()) {
                // The root stays, so the emptied estimate still has the item its tree starts from.
                // As with the lines, del() brings up the next row, so only a kept row needs
                // next().
                if (items.field("fKouNo").asInteger() == 0) {
                    items.next();
                } else {
                    items.del();
                }
            }
        }
    }
    transaction.commit();
}

}  // namespace shell
