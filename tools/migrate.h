#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/location.h"

namespace db {
class Session;
}

// The migration tool's run without its window: an old installation's item masters become item
// folders of this installation listed in its item-master list, its twelve masters replace the
// current ones, and its report files are copied.
//
// Before the first change the run opens every table it will read (the old item-folder index, each
// listed folder's tables, the masters of the old generation) and checks every table it will write;
// a missing or refused one stops the run with nothing changed. The twelve masters are replaced in
// one transaction of the master folder's database. An item folder is built under a temporary name
// and gets its name and its row in the list only when complete. Old files are never written.
namespace tools {

struct MigrationFolders {
    std::string program;  // holds ze80.ini
    // Read from ze80.ini by CheckMigrationFolders.
    std::string newManagement;
    db::Location newMaster;  // a folder or a server address
    std::string newReport;
    // The three boxes of the window.
    std::string oldManagement;
    std::string oldMaster;
    std::string oldReport;
};

// Reads the new folders from ze80.ini of `folders.program` (cleared first) and checks the six
// folders in order. The message to show at the first failure, or nothing.
std::optional<std::string> CheckMigrationFolders(MigrationFolders& folders);

// A stop of the run: the message names the file or folder concerned.
class MigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An old item master to migrate: a row of the old index whose folder holds a complete pair.
struct ItemFolderPlan {
    std::string name;       // "fMei" of the old row
    std::string oldFolder;  // as found here, ending in "/"
    std::string itemTable;  // file names as found in the old folder
    std::string classTable;
    std::string setTable;  // empty: none
};

// One row of the master table.
struct MasterPlan {
    std::string_view status;
    std::string_view target;
    std::string source;  // the file as found; empty when the row's condition failed
};

class Migration {
public:
    using Status = std::function<void(const std::string&)>;
    // Points a database alias of the window at a location, where the run moves on to it.
    using PointAlias = std::function<void(std::string_view alias, const db::Location& place)>;

    // `folders` as CheckMigrationFolders left them.
    Migration(db::Session& session, MigrationFolders folders, Status status = {}, PointAlias pointAlias = {});
    ~Migration();
    Migration(const Migration&) = delete;
    Migration& operator=(const Migration&) = delete;

    // The whole run: Prepare, MigrateItemFolders, ConvertMasters, CopyReportFiles. Throws
    // MigrationError or the error of the reader, the row copy or the table layer; log() then says
    // what was done before.
    void Run();

    // The checks before any change; fills the plans. Throws MigrationError or OldTableError. Run
    // prepares only when this was not called before it.
    void Prepare();
    // After Prepare: the masters of the master location that the run replaces and that hold rows
    // now, each with its rows. Nothing is changed.
    std::vector<std::pair<std::string, std::int64_t>> ReplacedRows();
    void MigrateItemFolders();
    void ConvertMasters();
    void CopyReportFiles();

    const std::vector<ItemFolderPlan>& itemFolders() const { return itemFolders_; }
    // Rows of the old index passed over: folder not found (or found for another row), or no
    // complete pair of tables in it.
    int skippedItemFolders() const { return skippedItemFolders_; }
    const std::vector<MasterPlan>& masters() const { return masters_; }
    // "M5", "M6" or "M7": the old masters' generation.
    const std::string& generation() const { return generation_; }
    const std::vector<std::string>& log() const { return log_; }

private:
    struct Opened;

    void status(const std::string& text);
    void pointAlias(std::string_view alias, const db::Location& place);
    std::string migrateOne(std::size_t index);

    db::Session& session_;
    MigrationFolders folders_;
    Status status_;
    PointAlias pointAlias_;
    std::vector<ItemFolderPlan> itemFolders_;
    std::vector<MasterPlan> masters_;
    std::string generation_;
    int skippedItemFolders_ = 0;
    std::vector<std::string> log_;
    std::unique_ptr<Opened> opened_;
    bool prepared_ = false;
};

// The folder an old index row's "fPath" names here: the path itself when it is a folder, else its
// last component (split at "\" or "/") beside the old management folder, found without regard to
// case. Ends in "/"; nothing when not found Two rows that find one folder this way are
// told apart by Prepare: only one gets it.
std::optional<std::string> FindOldItemFolder(std::string_view storedPath, const std::string& oldManagement);

// The question before a run replaces masters holding rows: the master location (without a
// password), each table with its rows, and that they will be replaced.
std::string ReplaceMastersQuestion(const db::Location& masterLocation,
                                   const std::vector<std::pair<std::string, std::int64_t>>& held);

// The first line of the box that closes a run that went through: how many item masters were
// migrated and, when any were, how many rows of the old index were passed over.
std::string MigrationResultText(std::size_t migrated, int skipped);

// `base` in `parent` when no file or folder has that name, else the first free of "base_1",
// "base_2" and so on.
std::string FreeFolderName(const std::string& parent, const std::string& base);

}  // namespace tools
