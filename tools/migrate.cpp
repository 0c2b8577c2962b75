/*
 * Moves item folders, master tables and report files from the folders of an older installation
 * into those of the new one. CheckMigrationFolders fills in the new folders from the settings file
 * and refuses what is not there; a Migration then works on that set. Prepare opens the old tables
 * and checks the targets before the first write, leaving plans in itemFolders_ and masters_ and
 * the open tables at the same positions in opened_; the item and master steps call it themselves
 * when it has not run. Run goes through item folders, masters and reports in that order. Each item
 * folder is committed by itself and the masters together, so a later failure leaves earlier steps
 * done.
 */
#include "tools/migrate.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/location.h"
#include "core/schema.h"
#include "core/settingsfile.h"
#include "masters/itemfolders.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/os/fileops.h"
#include "platform/os/folders.h"
#include "platform/text/ascii.h"
#include "tools/oldtable.h"
#include "tools/rowcopy.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

using MigrRowCopier = int (*)(RowSource&, db::Table&);

constexpr std::string_view kNoSettingsMessage = "初期設定ファイルが見つかりません。 ze80.ini";

// The master table: status text, target, the sources of generations M5, M6 and M7, the copy, and
// the tables of which one must be in the old master folder (empty: no condition).
struct MigrMasterRow {
    std::string_view status;
    std::string_view target;
    std::array<std::string_view, 3> sources;
    MigrRowCopier copy;
    std::array<std::string_view, 2> condition;
};

// Prepare walks this table to fill masters_ and opened_->masterTables, and ConvertMasters uses one
// index for all three, so a row's position matters. `sources` is indexed by generation: 0 for M5,
// 1 for M6, 2 for M7. Where the M7 column repeats an M6 name, as with M6KIS.db, both generations
// read the same table name. Only the rows of M6HAT and M8SYA carry a condition.
const std::array<MigrMasterRow, 12>& migrMasterRows() {
    using namespace core::tablefile;
    static const std::array<MigrMasterRow, 12> rows{{
        {"計算式マスタ変換中", M6KIS, {"M5KIS.db", "M6KIS.db", "M6KIS.db"}, CopyKisRows, {}},
        {"提出先マスタ変換中", M8TIS, {"M5TIS.db", "M6TIS.db", "M6TIS.db"}, CopyDisRows, {}},
        {"担当者マスタ変換中", M6TNT, {"M5TNT.db", "M6TNT.db", "M6TNT.db"}, CopyDisRows, {}},
        {"備考マスタ変換中", M6BCO, {"M5BCO.db", "M6BCO.db", "M6BCO.db"}, CopyDisRows, {}},
        {"工事項目マスタ変換中", M6KOM, {"M5KOM.db", "M6KOM.db", "M6KOM.db"}, CopyDisRows, {}},
        {"条件名マスタ変換中", M6JYOMEI, {"M5JYOMEI.db", "M6JYOMEI.db", "M6JYOMEI.db"}, CopyDisRows, {}},
        {"単位マスタ変換中", M6TANI, {"M5Tani.db", "M6Tani.db", "M6Tani.db"}, CopyDisRows, {}},
        {"複合単価マスタ変換中", M6FUK, {"M5FUK.db", "M6FUK.db", "M6FUK.db"}, CopyFukRows, {}},
        {"明細ヘッダマスタ変換中", M8PRH, {"M5PRH.db", "M6PRH.db", "M7PRH.db"}, CopyDisRows, {}},
        {"発注先マスタ変換中",
         M6HAT,
         {"M5HAT.db", "M6HAT.db", "M6HAT.db"},
         CopyDisRows,
         {"M5HAT.db", "M6HAT.db"}},
        {"自社名マスタ変換中",
         M8SYA,
         {"M5SYA.db", "M6SYA.db", "M6SYA.db"},
         CopyDisRows,
         {"M5SYA.db", "M6SYA.db"}},
        {"品種マスタ変換中", M7HINCD, {"M5HINCD.db", "M6HINCD.db", "M7HINCD.db"}, CopyDisRows, {}},
    }};
    return rows;
}

// The item and class tables of each generation, newest first, with its set-item table.
struct MigrItemPair {
    std::string_view items;
    std::string_view classes;
    std::string_view sets;
};
// Prepare searches this from the top for each item folder separately, so one folder may be read
// from M7 tables and the next from M5 tables, whatever generation the masters have.
constexpr MigrItemPair kMigrItemPairs[] = {
    {"M7HINMEI.db", "M7HIMST.db", "M6HINSET.db"},
    {"M6HINMEI.db", "M6HIMST.db", "M6HINSET.db"},
    {"M5HINMEI.db", "M5HIMST.db", "M5HINSET.db"},
};

// Compared with the lower-cased extension of a file, so the entries are in lower case and include
// the dot.
constexpr std::array<std::string_view, 5> kReportExtensions = {".mrp", ".bmp", ".rp2", ".jpg", ".rp4"};

// An empty name is no folder. An error while asking also counts as "not there", as the error_code
// form returns false instead of throwing.
bool migrFolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(os::excludeTrailingSeparator(folder), ec);
}

std::string migrFileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// A folder that is not set finds nothing, instead of an empty path being handed to the search.
std::optional<std::string> migrFindIn(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return std::nullopt;
    }
    return os::findFile(folder, name);
}

// Gives the position of the first field with this name, without regard to case, or -1. The caller
// must test for -1 before it indexes a row with it.
int migrFieldIndex(const RowSource& table, std::string_view name) {
    const auto& fields = table.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (text::lowerAscii(fields[i].name) == text::lowerAscii(name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// An integer becomes its digits, 12 giving "12"; a value that is neither text nor integer becomes
// empty text. An empty stored path finds no folder, so Prepare skips that row.
std::string migrTextOf(const db::Value& value) {
    if (value.isText()) {
        return value.text();
    }
    if (value.isInteger()) {
        return std::to_string(value.integer());
    }
    return {};
}

// Searches first, so that the file is opened under the name it has on disk. The message joins
// folder and name as they stand, so the folder should end in its separator.
std::unique_ptr<OldTable> migrOpenOld(const std::string& folder, std::string_view name) {
    const auto found = migrFindIn(folder, name);
    if (!found) {
        throw MigrationError("ファイルが見つかりません。\r\n" + folder + std::string(name));
    }
    return OldTable::open(*found);
}

// A folder the run writes in: the folder itself and the table file in it must take writes, or the
// run would stop halfway; said before anything changes, naming the folder.
void migrRequireWritable(const db::Location& place) {
    const std::optional<fs::path> folder = place.filesFolder();
    if (!folder) {
        // A server location's rights are the role's: a refusal comes with the first write.
        return;
    }
    const fs::path dir(os::excludeTrailingSeparator(folder->string()));
    const fs::path tables = dir / db::Database::kFileName;
    std::error_code ec;
    // Creating files in a folder takes both write and search permission. The table file may be
    // missing; then the folder alone decides.
    if (::access(dir.c_str(), W_OK | X_OK) != 0 ||
        (fs::exists(tables, ec) && ::access(tables.c_str(), W_OK) != 0)) {
        throw MigrationError("移行先のフォルダに書き込めません。\r\n" + place.shown());
    }
}

// For a server the write check returns at once, and only the presence of the table is tested.
void migrRequireTarget(const db::Location& place, std::string_view table) {
    migrRequireWritable(place);
    if (!masters::FolderHasTable(place, table)) {
        throw MigrationError("移行先のテーブルが見つかりません。\r\n" +
                             masters::TableInLocation(place, table));
    }
}

// A found folder as one text however it was reached (links, "..").
std::string migrFolderKey(const std::string& folder) {
    std::error_code ec;
    // Two spellings of one folder must give the same key, or Prepare would take them for two
    // folders. If the path cannot be resolved, the text itself serves as the key.
    const fs::path canonical = fs::weakly_canonical(fs::path(os::excludeTrailingSeparator(folder)), ec);
    return ec ? folder : canonical.string();
}

// How many trailing components of a stored path ("C:\ZOLT_V5\HIN1\") name the same folders,
// without regard to case, as the found folder's path and its parents do.
int migrMatchingDepth(std::string_view stored, const std::string& found) {
    // Splits the stored path at both kinds of slash and at the drive colon, then compares from the
    // end. "C:\ZOLT_V5\HIN1\" gives c, zolt_v5, hin1; against "/data/zolt_v5/HIN1/" the parts hin1
    // and zolt_v5 agree, then "c" meets "data" and the depth is 2.
    std::vector<std::string> parts;
    std::string part;
    for (const char c : stored) {
        if (c == '\\' || c == '/' || c == ':') {
            if (!part.empty()) {
                parts.push_back(text::lowerAscii(part));
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(text::lowerAscii(part));
    }
    int depth = 0;
    fs::path here(os::excludeTrailingSeparator(found));
    // Climbs one parent per matching part. The file name is empty at the root, which ends the walk
    // when the found path is shorter than the stored one.
    for (auto it = parts.rbegin(); it != parts.rend() && !here.filename().empty(); ++it) {
        if (text::lowerAscii(here.filename().string()) != *it) {
            break;
        }
        ++depth;
        here = here.parent_path();
    }
    return depth;
}

}  // namespace

// Returns the first refusal as a text to show, or nothing when all the folders are there. The
// caller supplies the program folder and the old folders. The new ones are cleared before anything
// is tested, so an early refusal leaves no values of a former call in them.
std::optional<std::string> CheckMigrationFolders(MigrationFolders& folders) {
    folders.newManagement.clear();
    folders.newMaster = {};
    folders.newReport.clear();
    const fs::path ini = core::SettingsFile::pathIn(folders.program);
    std::error_code ec;
    if (!fs::is_regular_file(ini, ec)) {
        return std::string(kNoSettingsMessage);
    }
    const core::SettingsFile settings(ini);
    folders.newManagement = settings.AliasIni();
    folders.newMaster = settings.AliasTblLocation();
    folders.newReport = settings.RepDir();
    const auto missing = [](const std::string& folder,
                            std::string_view message) -> std::optional<std::string> {
        if (!migrFolderExists(folder)) {
            return std::string(message) + folder;
        }
        return std::nullopt;
    };
    if (auto refusal =
            missing(folders.newManagement, "新しいバージョンの管理フォルダが見つかりません。\r\n")) {
        return refusal;
    }
    // The master location may be a server: its tables are checked where they are opened, but an
    // address the settings may not hold (a password in it) stops the run before anything is
    // written, without showing the password.
    if (folders.newMaster.isServer()) {
        if (const auto refusal = core::ServerAddressRefusal(folders.newMaster)) {
            return "ze80.ini のマスタの場所を使えません。" + *refusal;
        }
    } else if (const auto folder = folders.newMaster.filesFolder();
               !folder || !migrFolderExists(folder->string())) {
        // Also the answer for a location that is no server and yields no folder.
        return "新しいバージョンのマスタフォルダが見つかりません。\r\n" + folders.newMaster.shown();
    }
    const std::pair<const std::string*, std::string_view> checks[] = {
        {&folders.newReport, "新しいバージョンのレポートフォルダが見つかりません。\r\n"},
        {&folders.oldManagement, "バージョン５以前の管理フォルダが見つかりません。\r\n"},
        {&folders.oldMaster, "バージョン５以前のマスタフォルダが見つかりません。\r\n"},
        {&folders.oldReport, "バージョン５以前のレポートフォルダが見つかりません。\r\n"},
    };
    for (const auto& [folder, message] : checks) {
        if (auto refusal = missing(*folder, message)) {
            return refusal;
        }
    }
    return std::nullopt;
}

// A stored path that is absolute on this system and exists is taken as it is. Otherwise only its
// last part counts and is looked for beside the old management folder: "C:\ZOLT_V5\HIN1\" does not
// start at a POSIX root, is trimmed to the last part "HIN1" and, with the management folder at
// "/old/KANRI/", gives "/old/HIN1/" if that exists. The result ends in a separator.
std::optional<std::string> FindOldItemFolder(std::string_view storedPath, const std::string& oldManagement) {
    const std::string stored(storedPath);
    if (fs::path(stored).is_absolute() && migrFolderExists(stored)) {
        return os::includeTrailingSeparator(stored);
    }
    std::string trimmed = stored;
    while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) {
        trimmed.pop_back();
    }
    const std::size_t cut = trimmed.find_last_of("\\/");
    const std::string last = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
    // "." and ".." name no item folder, and without a management folder there is no place to
    // search.
    if (last.empty() || last == "." || last == ".." || oldManagement.empty()) {
        return std::nullopt;
    }
    // The trailing separator must go first: parent_path() of "/old/KANRI/" is "/old/KANRI", not
    // "/old".
    const fs::path beside = fs::path(os::excludeTrailingSeparator(oldManagement)).parent_path();
    std::error_code ec;
    std::optional<std::string> caseless;
    // A directory that cannot be read, at the start or midway, ends the loop without a throw; a
    // match remembered up to then still counts.
    for (fs::directory_iterator it(beside, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        // An exact match wins at once, while the first match that differs in case is only
        // remembered. With "hin1" and "HIN1" side by side, a stored "HIN1" gives "HIN1" in
        // whichever order the directory lists them.
        if (name == last) {
            return os::includeTrailingSeparator(it->path().string());
        }
        if (!caseless && text::lowerAscii(name) == text::lowerAscii(last)) {
            caseless = os::includeTrailingSeparator(it->path().string());
        }
    }
    return caseless;
}

// With nothing skipped the text is a plain success; otherwise it gives both counts, so 3 and 1
// give "品名マスタ 3 件を移行し、1 件を読み飛ばしました。".
std::string MigrationResultText(std::size_t migrated, int skipped) {
    const std::string done = "品名マスタ " + std::to_string(migrated) + " 件";
    if (skipped == 0) {
        return "移行しました。（" + done + "）";
    }
    return done + "を移行し、" + std::to_string(skipped) + " 件を読み飛ばしました。";
}

// Tries the base name, then numbered ones: with HIN1 and HIN1_1 present the result is HIN1_2. It
// returns a name, not a path, and creates nothing, so the caller should use the name right away.
std::string FreeFolderName(const std::string& parent, const std::string& base) {
    std::error_code ec;
    std::string name = base;
    for (int n = 1; fs::exists(fs::path(parent) / name, ec) || ec; ++n) {
        name = base + "_" + std::to_string(n);
    }
    return name;
}

// The tables opened by Prepare, read by the steps.
struct Migration::Opened {
    // Entry i belongs to itemFolders_[i]. The third pointer is null when the folder has no set
    // table.
    std::vector<std::array<std::unique_ptr<OldTable>, 3>> itemTables;  // items, classes, sets
    // Entry i belongs to masters_[i] and to row i of migrMasterRows(). Null entries are kept, as
    // leaving them out would shift the rows behind them.
    std::vector<std::unique_ptr<OldTable>> masterTables;               // null: condition failed
};

// Does no work on the folders yet. Both callbacks may be empty; status() and pointAlias() test
// them before each call.
Migration::Migration(db::Session& session, MigrationFolders folders, Status status, PointAlias pointAlias)
    : session_(session),
      folders_(std::move(folders)),
      status_(std::move(status)),
      pointAlias_(std::move(pointAlias)),
      opened_(std::make_unique<Opened>()) {}

// Defined here because deleting `opened_` needs the complete type Opened, which only this source
// file has.
Migration::~Migration() = default;

void Migration::status(const std::string& text) {
    if (status_) {
        status_(text);
    }
}

void Migration::pointAlias(std::string_view alias, const db::Location& place) {
    if (pointAlias_) {
        pointAlias_(alias, place);
    }
}

// A throw ends the run at that step, and what was committed before it stays. When the caller has
// prepared already, for instance through ReplacedRows, the tables opened then are used. The last
// call hands over an empty status text.
void Migration::Run() {
    status("品名フォルダ変換中");
    if (!prepared_) {
        Prepare();
    }
    MigrateItemFolders();
    ConvertMasters();
    status("レポートファイルコピー中");
    CopyReportFiles();
    status("");
}

// Looks for reasons to stop while nothing has been written yet: old tables that are missing, new
// tables that are missing, folders that take no writes. It first drops the results of an earlier
// call, and `prepared_` is set only at the very end, so after a throw the next step prepares anew.
void Migration::Prepare() {
    log_.clear();
    itemFolders_.clear();
    masters_.clear();
    *opened_ = Opened{};
    prepared_ = false;

    // The old index and the folders it lists.
    std::string indexName = "M5HINK.DB";
    // M5HINK.DB is preferred when both are there. With neither, the error raised below names
    // M6HINK.DB.
    if (!migrFindIn(folders_.oldManagement, indexName)) {
        indexName = "M6HINK.DB";
    }
    const auto index = migrOpenOld(folders_.oldManagement, indexName);
    const int pathField = migrFieldIndex(*index, "fPath");
    const int nameField = migrFieldIndex(*index, "fMei");
    // Without the path no folder can be found, so this stops the run; a missing fMei only leaves
    // the names empty.
    if (pathField < 0) {
        throw MigrationError("項目 fPath がありません。\r\n" + folders_.oldManagement + index->name());
    }
    struct IndexRow {
        std::string name, stored;
        std::optional<std::string> folder;
    };
    std::vector<IndexRow> indexRows;
    std::vector<db::Value> row;
    // All the rows are read before any is judged, because a later row may turn out to be the
    // better owner of a folder.
    while (index->next(row)) {
        IndexRow r;
        r.stored = migrTextOf(row[static_cast<std::size_t>(pathField)]);
        r.name = nameField < 0 ? std::string() : migrTextOf(row[static_cast<std::size_t>(nameField)]);
        r.folder = FindOldItemFolder(r.stored, folders_.oldManagement);
        indexRows.push_back(std::move(r));
    }
    // Rows of folders with the same last name on other drives or paths find the one copied folder
    // of that name: it belongs to the row whose stored path agrees with it furthest up, the first
    // of those in the index; the others' folders were not copied.
    std::map<std::string, std::size_t> owner;
    for (std::size_t i = 0; i < indexRows.size(); ++i) {
        if (!indexRows[i].folder) {
            continue;
        }
        const std::string key = migrFolderKey(*indexRows[i].folder);
        // emplace keeps the first row that found a folder; a later one takes over only with a
        // strictly greater depth, so equal rows stay in index order. For the found folder
        // "/mnt/ZOLT_V5/HIN1", a first row "D:\BAK\HIN1" has depth 1 and a second row
        // "C:\ZOLT_V5\HIN1" depth 2: the second becomes the owner.
        const auto [it, first] = owner.emplace(key, i);
        if (!first && migrMatchingDepth(indexRows[i].stored, *indexRows[i].folder) >
                          migrMatchingDepth(indexRows[it->second].stored, *indexRows[it->second].folder)) {
            it->second = i;
        }
    }
    skippedItemFolders_ = 0;
    for (std::size_t i = 0; i < indexRows.size(); ++i) {
        const IndexRow& r = indexRows[i];
        const std::string& stored = r.stored;
        // Skips a row that found no folder and a row whose folder belongs to another one; without
        // the second test the same folder would be migrated twice. The lookup relies on the first
        // test, since only rows with a folder were entered in `owner`.
        if (!r.folder || owner.at(migrFolderKey(*r.folder)) != i) {
            log_.push_back("品名フォルダ " + stored + ": フォルダが見つかりません。読み飛ばしました。");
            ++skippedItemFolders_;
            continue;
        }
        const auto& folder = r.folder;
        ItemFolderPlan plan;
        plan.name = r.name;
        plan.oldFolder = *folder;
        for (const MigrItemPair& pair : kMigrItemPairs) {
            const auto items = migrFindIn(*folder, pair.items);
            const auto classes = migrFindIn(*folder, pair.classes);
            if (items && classes) {
                plan.itemTable = migrFileNameOf(*items);
                plan.classTable = migrFileNameOf(*classes);
                if (const auto sets = migrFindIn(*folder, pair.sets)) {
                    plan.setTable = migrFileNameOf(*sets);
                }
                break;
            }
        }
        // Still empty means that no pair was complete. Such a folder is logged and counted, and
        // the run goes on with the others.
        if (plan.itemTable.empty()) {
            log_.push_back("品名フォルダ " + stored +
                           ": 品名と分類のテーブルが揃っていません。読み飛ばしました。");
            ++skippedItemFolders_;
            continue;
        }
        // Opened now and not at copy time, so a table that cannot be opened stops the run before
        // the first folder is made. The third entry stays null without a set table, which
        // migrateOne tests.
        std::array<std::unique_ptr<OldTable>, 3> tables;
        tables[0] = migrOpenOld(plan.oldFolder, plan.itemTable);
        tables[1] = migrOpenOld(plan.oldFolder, plan.classTable);
        if (!plan.setTable.empty()) {
            tables[2] = migrOpenOld(plan.oldFolder, plan.setTable);
        }
        opened_->itemTables.push_back(std::move(tables));
        itemFolders_.push_back(std::move(plan));
    }
    // The new index is required even when no item folder is left to migrate. The folder above it
    // has to take writes only when item folders will be made there.
    migrRequireTarget(db::Location::folderAt(folders_.newManagement), core::tablefile::M6hink);
    if (!itemFolders_.empty()) {
        // The new item folders are made beside the management folder.
        migrRequireWritable(db::Location::folderAt(
            fs::path(os::excludeTrailingSeparator(folders_.newManagement)).parent_path().string() + "/"));
    }

    // The masters of the old generation.
    generation_ = "M5";
    // The HINCD table present decides the generation. M5 is asked first, so a folder holding
    // several counts as M5; with none of them the initial "M5" stays, and the M5 names are the
    // ones looked for below.
    if (migrFindIn(folders_.oldMaster, "M5HINCD.db")) {
        generation_ = "M5";
    } else if (migrFindIn(folders_.oldMaster, "M6HINCD.db")) {
        generation_ = "M6";
    } else if (migrFindIn(folders_.oldMaster, "M7HINCD.db")) {
        generation_ = "M7";
    }
    // Turns the digit into the column of `sources`: for "M6", '6' - '5' is 1, the second name.
    const std::size_t column = static_cast<std::size_t>(generation_[1] - '5');
    for (const MigrMasterRow& r : migrMasterRows()) {
        migrRequireTarget(folders_.newMaster, r.target);
        MasterPlan plan{r.status, r.target, {}};
        std::unique_ptr<OldTable> source;
        // An empty first name means that there is no condition; otherwise one of the two tables is
        // enough. When the condition fails, the source stays null, and ConvertMasters keeps the
        // target's rows instead of the run being refused. The target table itself has been
        // required above in either case.
        const bool conditionHolds = r.condition[0].empty() ||
                                    migrFindIn(folders_.oldMaster, r.condition[0]) ||
                                    migrFindIn(folders_.oldMaster, r.condition[1]);
        if (conditionHolds) {
            source = migrOpenOld(folders_.oldMaster, r.sources[column]);
            plan.source = source->name();
        }
        opened_->masterTables.push_back(std::move(source));
        masters_.push_back(std::move(plan));
    }
    prepared_ = true;
}

// Counts the rows that ConvertMasters would remove and changes none. Prepare has already found
// each target, so they can be opened here without a further test. An empty result means that there
// is nothing to ask about.
std::vector<std::pair<std::string, std::int64_t>> Migration::ReplacedRows() {
    if (!prepared_) {
        Prepare();
    }
    std::vector<std::pair<std::string, std::int64_t>> held;
    for (std::size_t i = 0; i < masters_.size(); ++i) {
        if (!opened_->masterTables[i]) {
            continue;  // kept as it is
        }
        db::Table table(session_, folders_.newMaster.kept(), std::string(masters_[i].target));
        table.open();
        if (const std::int64_t rows = table.recordCount(); rows > 0) {
            held.emplace_back(std::string(masters_[i].target), rows);
        }
    }
    return held;
}

// Takes the list from ReplacedRows and gives one line per table. The opening sentence says that
// data is there whatever the list holds, so the question fits only a list that is not empty.
std::string ReplaceMastersQuestion(const db::Location& masterLocation,
                                   const std::vector<std::pair<std::string, std::int64_t>>& held) {
    std::string text = "\r\n移行先のマスタには既にデータがあります。\r\n" + masterLocation.shown() + "\r\n";
    for (const auto& [table, rows] : held) {
        text += "\r\n" + table + ": " + std::to_string(rows) + " 件";
    }
    return text + "\r\n\r\n移行すると、これらの内容は全て旧バージョンの内容に置き換わります。移行しますか？";
}

// Each folder is finished, with its index row and log line, before the next one starts: a throw at
// the third leaves the first two migrated.
void Migration::MigrateItemFolders() {
    if (!prepared_) {
        Prepare();
    }
    pointAlias("zolt30", db::Location::folderAt(folders_.oldManagement));
    pointAlias("zolt40", db::Location::folderAt(folders_.newManagement));
    for (std::size_t i = 0; i < itemFolders_.size(); ++i) {
        const ItemFolderPlan& plan = itemFolders_[i];
        status("品名フォルダ変換中 " + plan.oldFolder);
        log_.push_back(migrateOne(i));
    }
}

// Builds the new folder under a temporary name, renames it when it is complete, and enters it in
// the new index last. So neither a half-filled folder under the final name nor an index row
// pointing to one comes about when a step throws. Returns the log line. Prepare must have run, as
// the tables come from `opened_`.
std::string Migration::migrateOne(std::size_t index) {
    const ItemFolderPlan& plan = itemFolders_[index];
    auto& tables = opened_->itemTables[index];
    const fs::path parent = fs::path(os::excludeTrailingSeparator(folders_.newManagement)).parent_path();
    const std::string base = fs::path(os::excludeTrailingSeparator(plan.oldFolder)).filename().string();
    // For HIN1 and process 4711 this is ".HIN1.zolmigr-4711", with a number added if that exists.
    // It lies in the same parent as the final folder, so the rename below only changes the name
    // and copies no data.
    const std::string temporary =
        FreeFolderName(parent.string(), "." + base + ".zolmigr-" + std::to_string(::getpid()));
    const fs::path work = parent / temporary;
    std::vector<std::string> notes;
    int rows = 0;
    std::string finalName;
    try {
        fs::create_directory(work);
        masters::CreateItemMaster(db::Location::folderAt(work));
        const std::string database = work.string() + "/";
        {
            // The database handle and the transaction go out of scope with this block, before the
            // folder that holds their file is renamed.
            const auto target = db::Database::open(db::Location::folderAt(work));
            db::Transaction tx(*target);
            {
                db::Table TblHin(session_, database, std::string(core::tablefile::M8HINMEI));
                rows += CopyHinRows(*tables[0], TblHin);
            }
            {
                db::Table TblMst(session_, database, std::string(core::tablefile::M7HIMST));
                rows += CopyMstRows(*tables[1], TblMst);
            }
            if (tables[2]) {
                db::Table TblDis(session_, database, std::string(core::tablefile::M6HINSET));
                rows += CopyDisRows(*tables[2], TblDis);
            }
            tx.commit();
        }
        // A file that cannot be copied is only noted in the log line; the folder is still migrated
        // with its tables.
        for (const std::string_view name : masters::kPriceLoadFiles) {
            if (const auto found = migrFindIn(plan.oldFolder, name)) {
                if (const auto failure = os::copyBeside(*found, work / std::string(name))) {
                    notes.push_back(std::string(name) + " をコピーできません: " + failure.message());
                }
            }
        }
        // An existing folder is not replaced: with HIN1 already there, the new one becomes HIN1_1.
        finalName = FreeFolderName(parent.string(), base);
        fs::rename(work, parent / finalName);
    } catch (...) {
        // The error_code form keeps a failing clean-up from replacing the exception being handled,
        // which is then passed on unchanged.
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw;
    }
    const std::string newFolder = (parent / finalName).string() + "/";
    pointAlias("zolt31", db::Location::folderAt(plan.oldFolder));
    pointAlias("zolt41", db::Location::folderAt(newFolder));
    // The row gets the lowest free code from 2 upwards: with 2, 3 and 5 taken it gets 4. The
    // search and the new row share one transaction.
    int code = 2;
    try {
        const auto management = session_.database(folders_.newManagement);
        db::Transaction tx(*management);
        db::Table TblHik4(session_, folders_.newManagement, std::string(core::tablefile::M6hink));
        TblHik4.open();
        while (TblHik4.locate("fCD", db::Value(code))) {
            ++code;
        }
        TblHik4.append();
        TblHik4["fCD"].setInteger(code);
        TblHik4["fMei"].setString(plan.name);
        TblHik4["fPath"].setString(newFolder);
        TblHik4.post();
        TblHik4.close();
        tx.commit();
    } catch (...) {
        // Without its index row the finished folder would be left unlisted, so it is removed. It
        // has its final name by now; the temporary one is gone since the rename.
        std::error_code ignored;
        fs::remove_all(parent / finalName, ignored);
        throw;
    }
    std::string line = "品名フォルダ " + plan.oldFolder + " → " + newFolder + " (" + std::to_string(code) +
                       "): " + plan.itemTable + " " + plan.classTable;
    if (!plan.setTable.empty()) {
        line += " " + plan.setTable;
    }
    line += " から " + std::to_string(rows) + " 件";
    for (const std::string& note : notes) {
        line += "\n  " + note;
    }
    return line;
}

// Replaces the masters all together or not at all: one transaction covers the emptying and filling
// of each table, unlike the item folders, which are committed one by one.
void Migration::ConvertMasters() {
    if (!prepared_) {
        Prepare();
    }
    pointAlias("zolt61", folders_.newMaster);
    pointAlias("zolt51", db::Location::folderAt(folders_.oldMaster));
    // Collected apart from log_ and added only after the commit, so that a failed conversion
    // leaves no lines about rows that were rolled back.
    std::vector<std::string> lines;
    const auto database = session_.database(folders_.newMaster.kept());
    db::Transaction tx(*database);
    for (std::size_t i = 0; i < masters_.size(); ++i) {
        const MasterPlan& plan = masters_[i];
        status(std::string(plan.status));
        OldTable* source = opened_->masterTables[i].get();
        // Must come before the table is emptied: with no old table to copy from, the target's own
        // rows would be lost.
        if (!source) {
            lines.push_back(std::string(plan.target) + ": 旧ファイルがないため元の内容のままです。");
            continue;
        }
        database->emptyTable(plan.target);
        db::Table table(session_, folders_.newMaster.kept(), std::string(plan.target));
        // Row i fits plan i because Prepare adds one plan for each row of migrMasterRows(), also
        // where the source is null.
        const int rows = migrMasterRows()[i].copy(*source, table);
        lines.push_back(std::string(plan.target) + ": " + plan.source + " から " + std::to_string(rows) +
                        " 件");
    }
    tx.commit();
    log_.insert(log_.end(), lines.begin(), lines.end());
}

// Needs no Prepare and no database. A file that fails gets a log line and the rest are still
// copied; an unset folder on either side means there is nothing to do.
void Migration::CopyReportFiles() {
    if (folders_.oldReport.empty() || folders_.newReport.empty()) {
        return;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(os::excludeTrailingSeparator(folders_.oldReport), ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        // Hidden files are left out, and so is a directory even when it is named like a report
        // file.
        if (name.empty() || name[0] == '.' || !it->is_regular_file(typeError)) {
            continue;
        }
        // Lower-cased for the comparison only: "LOGO.BMP" passes and is copied under its own name.
        const std::string extension = os::lowerPathExtension(it->path());
        if (std::find(kReportExtensions.begin(), kReportExtensions.end(), extension) !=
            kReportExtensions.end()) {
            files.push_back(it->path());
        }
    }
    // A listing that breaks off is logged, and the files found before the error are still copied.
    if (ec) {
        log_.push_back("レポートフォルダを読めません: " + folders_.oldReport + " (" + ec.message() + ")");
    }
    // Directory order is unspecified; sorting gives the copies and their log lines the same order
    // in each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        if (const auto failure = os::copyBeside(file, fs::path(folders_.newReport) / name)) {
            log_.push_back("レポートファイル " + name + ": コピーできません: " + failure.message());
        } else {
            log_.push_back("レポートファイル " + name + ": コピーしました");
        }
    }
}

}  // namespace tools
