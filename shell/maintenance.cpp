/*
 * Carries out maintenance jobs on databases and folders and builds the messages shown about them.
 * For a copy, PlanMasterCopy turns locations into source and target folders with patterns,
 * ExistingCopyTargets lists what that plan would replace, and CopyAllMasters writes it. The last
 * two both take their files from MasterCopySources, so they select by the same rules. StagedCopy
 * holds the pending writes, and no target is touched until its finish() runs. The index repair
 * collects failures table by table and ends with an integrity check.
 */
#include "shell/maintenance.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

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
    // The error_code form keeps an unresolvable path from throwing; such a path is only tidied as
    // text, with its links left unresolved.
    std::error_code ec;
    fs::path p = fs::weakly_canonical(folder, ec);
    if (ec) {
        p = folder.lexically_normal();
    }
    // A trailing separator leaves an empty file name: for "/a/b/" has_filename() is false and
    // parent_path() gives "/a/b". copyName needs this to get a real name.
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
    // A prefix match, so files whose names merely begin with the database's file name are left out
    // as well.
    return name.rfind(db::Database::kFileName, 0) == 0;
}

}  // namespace

const ToolProgram* toolProgram(std::string_view item) {
    // The result points into the constant table, so it stays valid for the whole run and is not to
    // be freed.
    const auto it = std::find_if(kToolPrograms.begin(), kToolPrograms.end(),
                                 [item](const ToolProgram& p) { return p.item == item; });
    return it == kToolPrograms.end() ? nullptr : &*it;
}

std::string programPath(std::string_view file) {
    // Joined without a separator, so the folder string has to end with one.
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

std::vector<std::string> RebuildMasterIndexes(db::Database& masterFolder, ui::RunProgress* progress) {
    std::vector<std::string> failures;
    {
        ui::ProgressSteps steps(progress, "ｲﾝﾃﾞｯｸｽを修復しています", "表", kIndexedMasterTables.size());
        for (std::size_t i = 0; i < kIndexedMasterTables.size(); ++i) {
            const std::string_view table = kIndexedMasterTables[i];
            try {
                masterFolder.rebuildIndexes(table);
            } catch (const std::exception& e) {
                // One table's failure is noted and the loop goes on, so the remaining tables still
                // get their rebuild.
                failures.push_back(std::string(table) + ": " + e.what());
            }
            // A stop at the last table leaves nothing to stop but the check.
            if (!steps.tryStep() && i + 1 < kIndexedMasterTables.size()) {
                // With 14 tables, a stop after i = 12 throws since 13 < 14; after i = 13 the test
                // 14 < 14 fails and the integrity check still runs.
                throw ui::RunStopped(steps.done());
            }
        }
    }
    for (std::string& problem : masterFolder.checkIntegrity()) {
        failures.push_back(std::move(problem));
    }
    return failures;
}

std::string IndexRepairStoppedMessage(std::size_t done, const std::vector<std::string>& failures) {
    std::string text = "\r\nインデックスの修復を中止しました。";
    if (done == 0) {
        text += "\r\n修復した表はありません。";
    } else {
        text += "\r\n修復した表 (" + std::to_string(done) + " / " +
                std::to_string(kIndexedMasterTables.size()) + "):";
        // Takes the first `done` names, which is right only because the repair walks the same
        // array in order. The second bound keeps a larger count from reading past the array.
        for (std::size_t i = 0; i < done && i < kIndexedMasterTables.size(); ++i) {
            text += " " + std::string(kIndexedMasterTables[i]);
        }
    }
    for (const std::string& failure : failures) {
        text += "\r\n" + failure;
    }
    return text + "\r\n見積ゾルテを終了します。";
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
    // Both sides are brought to one spelling before they are compared; otherwise "/d/m" and
    // "/d/m/" would count as two folders.
    const db::Location masters = samePlace(masterFolder);
    const fs::path into = sameFolder(*targetFolder);
    MasterCopy copy;
    if (itemFolder.empty()) {
        // No current item master: the masters alone.
        copy.folders.push_back({masters, into / copyName(masters), {"*6*.*", "*7*.*", "*8*.*"}});
    } else if (const db::Location items = samePlace(itemFolder); items == masters) {
        // One entry carries both pattern sets, so a shared folder is copied once;
        // MasterCopySources drops the files that match twice.
        copy.folders.push_back(
            {items, into / copyName(items), {"m*h*.*", "h*.*", "*6*.*", "*7*.*", "*8*.*"}});
    } else {
        // Items in /a/m and masters in /b/m would both land in target/m.
        if (copyName(items) == copyName(masters)) {
            throw std::runtime_error("\r\n品名ﾏｽﾀのﾌｫﾙﾀﾞ " + items.shown() + " とﾏｽﾀのﾌｫﾙﾀﾞ " +
                                     masters.shown() + " が同じ名前のため、一つのｺﾋﾟｰ先にまとめられません。");
        }
        copy.folders.push_back({items, into / copyName(items), {"m*h*.*", "h*.*"}});
        copy.folders.push_back({masters, into / copyName(masters), {"*6*.*", "*7*.*", "*8*.*"}});
    }
    for (const MasterCopy::Folder& f : copy.folders) {
        // Copying /data/master into /data gives the target /data/master, which is the source
        // itself. The target is resolved again here because the joined subfolder may be a link
        // back to the source.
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
            // In a shared folder "m6h1.db" matches both "m*h*.*" and "*6*.*"; the set lets only
            // the first match through, which keeps pattern order.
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
        // A database file at the target counts as replaced only if this source has a database to
        // copy over it.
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

// The copy's writes before they are put in place: the temporaries beside their targets and the
// folders made for them, all removed again unless the copy is finished.
class StagedCopy {
public:
    StagedCopy() = default;
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;
    // Also runs after finish(): renamed temporaries are already gone, and those whose rename
    // failed are removed here. Errors are swallowed, as a destructor must not throw.
    ~StagedCopy() {
        std::error_code ec;
        for (const auto& [temp, target] : staged_) {
            fs::remove(temp, ec);
        }
        // Newest first, so a folder made inside an earlier one goes before its parent.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            fs::remove_all(*it, ec);
        }
    }

    void makeFolder(const fs::path& folder) {
        std::error_code ec;
        // A folder that was there before is not recorded, so the clean-up cannot delete it along
        // with the user's files.
        if (fs::is_directory(folder, ec)) {
            return;
        }
        fs::create_directories(folder, ec);
        if (ec) {
            throw std::runtime_error("\r\nﾌｫﾙﾀﾞ " + folder.string() + " を作れません: " + ec.message());
        }
        made_.push_back(folder);
    }

    // Where `target` is written first.
    fs::path stage(const fs::path& target) {
        fs::path temp = target;
        // += appends to the file name without a separator: "a.db" becomes "a.db.copying" in the
        // same folder, so the later rename does not cross file systems.
        temp += ".copying";
        // Recorded before anything is written, so a half-written temporary is removed too.
        staged_.emplace_back(temp, target);
        return temp;
    }

    // Puts every temporary in its target's place; returns the targets that could not be replaced.
    std::vector<std::string> finish() {
        std::vector<std::string> failed;
        std::error_code ec;
        for (const auto& [temp, target] : staged_) {
            // A file whose copy failed may have left no temporary; CopyAllMasters has already
            // reported it, so it is passed over.
            if (fs::exists(temp, ec)) {
                fs::rename(temp, target, ec);
                if (ec) {
                    failed.push_back(target.string() + ": " + ec.message());
                }
            }
        }
        // Forgetting the folders keeps the destructor from deleting them together with the
        // finished copy.
        made_.clear();
        return failed;
    }

private:
    std::vector<std::pair<fs::path, fs::path>> staged_;
    std::vector<fs::path> made_;
};

}  // namespace

std::vector<std::string> CopyAllMasters(const MasterCopy& copy, ui::RunProgress* progress) {
    std::vector<std::vector<std::string>> sources;
    std::size_t total = 0;
    for (const MasterCopy::Folder& f : copy.folders) {
        // The lists are kept, so the copy takes exactly the files counted here. A folder with a
        // database and three files adds 4 to the total.
        sources.push_back(MasterCopySources(f));
        total += sources.back().size() + (db::Database::existsAt(f.source) ? 1 : 0);
    }
    std::vector<std::string> failed;
    StagedCopy staged;
    {
        ui::ProgressSteps steps(progress, "全ﾏｽﾀﾌｧｲﾙをｺﾋﾟｰしています", "ﾌｧｲﾙ", total);
        for (std::size_t i = 0; i < copy.folders.size(); ++i) {
            const MasterCopy::Folder& f = copy.folders[i];
            staged.makeFolder(f.target);
            // A folder without tables has only its files; a server location only its tables.
            if (db::Database::existsAt(f.source)) {
                // The backup calls tick() while it runs, but the database counts as one step only
                // once it is done. An exception leaves through StagedCopy's destructor, which
                // undoes everything staged.
                db::Database::open(f.source)->backupTo(staged.stage(f.target / db::Database::kFileName),
                                                       [&steps] { steps.tick(); });
                steps.step();
            }
            for (const std::string& source : sources[i]) {
                const fs::path target = f.target / fs::path(source).filename();
                // Unlike a failed backup, a failed file is only listed and the loop continues.
                if (const std::error_code ec = os::copyBeside(source, staged.stage(target))) {
                    failed.push_back(source + ": " + ec.message());
                }
                steps.step();
            }
        }
    }
    // The step counter's block has closed by now, so no step is taken between the renames.
    for (std::string& line : staged.finish()) {
        failed.push_back(std::move(line));
    }
    return failed;
}

}  // namespace shell
