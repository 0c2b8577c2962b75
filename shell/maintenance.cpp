#include "shell/maintenance.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/os/fileops.h"
#include "platform/os/folders.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// A folder as one spelling, so that "/a/b/" and "/a/b" and a link to it compare equal.
fs::path sameFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(folder, ec);
    if (ec) {
        p = folder.lexically_normal();
    }
    return p.has_filename() ? p : p.parent_path();
}

// A location as one spelling: a folder by sameFolder, a server address as it is kept.
db::Location samePlace(const db::Location& place) {
    if (const auto folder = place.filesFolder()) {
        return db::Location::folderAt(sameFolder(*folder));
    }
    return place;
}

// The name of a location's copy: a folder's own name; for a server location its schema ("master",
// "hin1"), or "public" when the address names none.
fs::path copyName(const db::Location& place) {
    if (const auto folder = place.filesFolder()) {
        return sameFolder(*folder).filename();
    }
    return place.effectiveSchema();
}

// The files of the table layer: they go by the backup, never by a file copy of a live database.
bool isDatabaseFile(const std::string& name) {
    return name.rfind(db::Database::kFileName, 0) == 0;
}

}  // namespace

const ToolProgram* toolProgram(std::string_view item) {
    const auto it = std::find_if(kToolPrograms.begin(), kToolPrograms.end(),
                                 [item](const ToolProgram& p) { return p.item == item; });
    return it == kToolPrograms.end() ? nullptr : &*it;
}

std::string programPath(std::string_view file) {
    return os::programFolder() + std::string(file);
}

std::string MissingProgramMessage(std::string_view file) {
    return "\r\n" + programPath(file) + " が見つかりません。";
}

std::string FailedProgramMessage(std::string_view file) {
    return "\r\n" + programPath(file) + " を起動できませんでした。";
}

std::vector<std::string> RebuildWorkTables(db::Database& workFolder) {
    core::CreateWorkTables(workFolder);
    return workFolder.checkIntegrity();
}

std::vector<std::string> RebuildMasterIndexes(db::Database& masterFolder) {
    std::vector<std::string> failures;
    for (const std::string_view table : kIndexedMasterTables) {
        try {
            masterFolder.rebuildIndexes(table);
        } catch (const std::exception& e) {
            failures.push_back(std::string(table) + ": " + e.what());
        }
    }
    for (std::string& problem : masterFolder.checkIntegrity()) {
        failures.push_back(std::move(problem));
    }
    return failures;
}

MasterCopy PlanMasterCopy(const db::Location& itemFolder, const db::Location& masterFolder,
                          const db::Location& target) {
    if (masterFolder.empty() || target.empty()) {
        throw std::runtime_error("\r\nﾏｽﾀのﾌｫﾙﾀﾞまたはｺﾋﾟｰ先が決まっていません。");
    }
    const auto targetFolder = target.filesFolder();
    if (!targetFolder) {
        throw std::runtime_error("\r\nｺﾋﾟｰ先はﾌｫﾙﾀﾞを指定してください。");
    }
    const db::Location masters = samePlace(masterFolder);
    const fs::path into = sameFolder(*targetFolder);
    MasterCopy copy;
    if (itemFolder.empty()) {
        // No current item master: the masters alone.
        copy.folders.push_back({masters, into / copyName(masters), {"*6*.*", "*7*.*", "*8*.*"}});
    } else if (const db::Location items = samePlace(itemFolder); items == masters) {
        copy.folders.push_back(
            {items, into / copyName(items), {"m*h*.*", "h*.*", "*6*.*", "*7*.*", "*8*.*"}});
    } else {
        if (copyName(items) == copyName(masters)) {
            throw std::runtime_error("\r\n品名ﾏｽﾀのﾌｫﾙﾀﾞ " + items.shown() + " とﾏｽﾀのﾌｫﾙﾀﾞ " +
                                     masters.shown() + " が同じ名前のため、一つのｺﾋﾟｰ先にまとめられません。");
        }
        copy.folders.push_back({items, into / copyName(items), {"m*h*.*", "h*.*"}});
        copy.folders.push_back({masters, into / copyName(masters), {"*6*.*", "*7*.*", "*8*.*"}});
    }
    for (const MasterCopy::Folder& f : copy.folders) {
        if (db::Location::folderAt(sameFolder(f.target)) == f.source) {
            throw std::runtime_error("\r\nｺﾋﾟｰ先 " + f.target.string() + " はｺﾋﾟｰ元のﾌｫﾙﾀﾞです。");
        }
    }
    return copy;
}

std::vector<std::string> MasterCopySources(const MasterCopy::Folder& folder) {
    std::vector<std::string> sources;
    const auto from = folder.source.filesFolder();
    if (!from) {
        return sources;  // a server location holds tables only
    }
    std::set<std::string> seen;
    for (const std::string& pattern : folder.patterns) {
        for (std::string& file : os::expandSources((*from / pattern).string())) {
            if (!isDatabaseFile(fs::path(file).filename().string()) && seen.insert(file).second) {
                sources.push_back(std::move(file));
            }
        }
    }
    return sources;
}

std::vector<std::string> ExistingCopyTargets(const MasterCopy& copy) {
    std::vector<std::string> existing;
    std::error_code ec;
    for (const MasterCopy::Folder& f : copy.folders) {
        const bool tables = db::Database::existsAt(f.source);
        if (tables && fs::exists(f.target / db::Database::kFileName, ec)) {
            existing.push_back((f.target / db::Database::kFileName).string());
        }
        for (const std::string& source : MasterCopySources(f)) {
            const fs::path to = f.target / fs::path(source).filename();
            if (fs::exists(to, ec)) {
                existing.push_back(to.string());
            }
        }
    }
    return existing;
}

namespace {

// A server location into a folder's database: its tables replace the folder's in one transaction,
// so a failed copy leaves the folder's earlier copy as it was.
void backUpServerLocation(const MasterCopy::Folder& f) {
    std::error_code ec;
    fs::create_directories(f.target, ec);
    if (ec) {
        throw std::runtime_error("\r\nﾌｫﾙﾀﾞ " + f.target.string() + " を作れません: " + ec.message());
    }
    const auto source = db::Database::open(f.source);
    const auto target = db::Database::open(db::Location::folderAt(f.target));
    db::Transaction tx(*target);
    for (const std::string& name : target->tableNames()) {
        target->dropTable(name);
    }
    source->copyAllTables(*target);
    tx.commit();
}

}  // namespace

void BackUpMasterDatabases(const MasterCopy& copy) {
    for (const MasterCopy::Folder& f : copy.folders) {
        if (f.source.isServer()) {
            backUpServerLocation(f);
            continue;
        }
        if (!db::Database::existsAt(f.source)) {
            continue;  // a folder without tables: its files are all there is
        }
        std::error_code ec;
        fs::create_directories(f.target, ec);
        if (ec) {
            throw std::runtime_error("\r\nﾌｫﾙﾀﾞ " + f.target.string() + " を作れません: " + ec.message());
        }
        db::Database::open(f.source)->backupTo(f.target / db::Database::kFileName);
    }
}

}  // namespace shell
