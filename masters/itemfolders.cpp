/*
 * Manages an item master as a unit of three tables and two side files, wherever a db::Location
 * places it. Creating, emptying, copying and backing up each open the database, change the tables
 * inside one transaction and commit at the end, so an exception on the way leaves the tables as
 * they were. Copy and backup walk the same table list and bring the side files over only after the
 * commit. The remaining functions compare locations, probe them for a table, or build the texts
 * and addresses shown to the user.
 */
#include "masters/itemfolders.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/location.h"
#include "core/schema.h"
#include "core/serverwords.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/os/fileops.h"

namespace masters {

namespace fs = std::filesystem;

namespace {

// CopyItemMaster and BackupItemMaster both run over this list, so a table added here is carried by
// both. EmptyItemMaster names its tables itself.
const std::string_view kMasterTables[3] = {core::tablefile::M8HINMEI, core::tablefile::M7HIMST,
                                           core::tablefile::M6HINSET};

// Brings a folder to one spelling so that two paths can be compared. Parts of the path that do not
// exist are accepted; if the file system reports an error, the path is only made absolute and
// tidied as text, without following links.
fs::path canonicalItemFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
    if (ec) {
        p = fs::absolute(fs::path(folder)).lexically_normal();
    }
    // A trailing separator leaves an empty filename, so "/m/a/" would differ from "/m/a"; its
    // parent path drops the separator. A root path is kept as it is.
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) {
        p = p.parent_path();
    }
    return p;
}

// Copies or removes the two files of the price imports, each through a file beside its target. A
// location on a server keeps no files: a workstation using it keeps them in its work folder.
void copyLoadFiles(const db::Location& source, const db::Location& destination) {
    const std::optional<fs::path> sourceFolder = source.filesFolder();
    const std::optional<fs::path> destinationFolder = destination.filesFolder();
    if (!sourceFolder || !destinationFolder) {
        return;
    }
    for (const std::string_view name : kPriceLoadFiles) {
        const fs::path from = *sourceFolder / std::string(name);
        const fs::path to = *destinationFolder / std::string(name);
        std::error_code ec;
        // A file missing at the source is removed at the destination too, so that no old
        // conversion table stays beside the new items. Removing a file that is not there is no
        // error.
        if (!fs::exists(from, ec)) {
            fs::remove(to, ec);
            if (ec) {
                throw std::runtime_error(to.string() + " を削除できません: " + ec.message());
            }
            continue;
        }
        if (const std::error_code failed = os::copyBeside(from, to)) {
            throw std::runtime_error(to.string() + " にコピーできません: " + failed.message());
        }
    }
}

}  // namespace

bool SameFolder(const db::Location& a, const db::Location& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    // With a server on either side the kept addresses are compared, since only two folders can be
    // resolved through the file system.
    if (a.isServer() || b.isServer()) {
        return a == b;
    }
    return canonicalItemFolder(a.kept()) == canonicalItemFolder(b.kept());
}

bool FolderHasTable(const db::Location& place, std::string_view table) {
    // A server location has its database whether or not it holds tables; opening a folder
    // without one would create it.
    if (!db::Database::existsAt(place)) {
        return false;
    }
    try {
        return db::Database::open(place)->tableExists(table);
    } catch (const db::Error&) {
        if (place.isServer()) {
            // A server that does not answer is not an empty location: the caller says why.
            throw;
        }
        return false;
    }
}

bool FolderHasItemMaster(const db::Location& place) {
    return FolderHasTable(place, core::tablefile::M8HINMEI);
}

void CreateItemMaster(const db::Location& place) {
    // The definitions come from core::itemMasterTableDefs. If one createTable throws, the commit
    // is not reached and the tables made before it go as well.
    const std::shared_ptr<db::Database> database = db::Database::open(place);
    db::Transaction tx(*database);
    for (const db::TableDef* def : core::itemMasterTableDefs()) {
        database->createTable(*def);
    }
    tx.commit();
}

void EmptyItemMaster(const db::Location& place) {
    const std::shared_ptr<db::Database> database = db::Database::open(place);
    db::Transaction tx(*database);
    database->emptyTable(core::tablefile::M8HINMEI);
    database->emptyTable(core::tablefile::M7HIMST);
    tx.commit();
}

void CopyItemMaster(const db::Location& source, const db::Location& destination, ui::RunProgress* progress) {
    // Checked before anything is opened: source and destination must be two databases, as one is
    // read while the other is rewritten.
    if (SameFolder(source, destination)) {
        throw std::runtime_error("転送元と転送先が同じﾌｫﾙﾀﾞです。");
    }
    const std::shared_ptr<db::Database> from = db::Database::open(source);
    const std::shared_ptr<db::Database> to = db::Database::open(destination);
    {
        // A stop unwinds through the transaction: the destination keeps its own master.
        ui::ProgressSteps steps(progress, "品名ﾏｽﾀを転送しています", "行", 0);
        // Both transactions span all three tables. They are declared after the progress object and
        // the databases, so on an exception they end first, while their databases are still open.
        db::Transaction read(*from);
        db::Transaction tx(*to);
        for (const std::string_view name : kMasterTables) {
            if (from->tableExists(name)) {
                from->copyTable(name, *to, [&steps] { steps.step(); });
            } else {
                to->dropTable(name);
            }
        }
        tx.commit();
        read.commit();
    }
    // The files lie outside the database transaction. They are touched only once the tables are
    // committed, so a stop during the rows leaves them alone.
    copyLoadFiles(source, destination);
}

std::string TableInLocation(const db::Location& place, std::string_view table) {
    // A location with a files folder gives a real path. The other two cases put the table name
    // behind the shown location, with a space between them for a server.
    if (const std::optional<fs::path> folder = place.filesFolder()) {
        return (*folder / std::string(table)).string();
    }
    if (place.isServer()) {
        return place.shown() + " " + std::string(table);
    }
    return place.shown() + std::string(table);
}

std::string ItemMasterUnreachable(const db::Location& place, std::string_view reason) {
    return "\r\n品名ﾏｽﾀの場所を開けません。\r\n" + place.shown() + "\r\n" + std::string(reason);
}

std::string ItemMasterNotCreated(const db::Location& place, const std::exception& error) {
    std::string text =
        "\r\n品名ﾏｽﾀを作成できません。\r\n" + place.shown() + "\r\n" + core::ServerFailureReason(error);
    // The basic text above stands for any failure. The advice about a role with more rights is
    // added only when the server refused to create the table.
    if (core::IsCreateRefused(error)) {
        // The role that may is the one that owns the office's database: it put the office there.
        const std::optional<core::ServerAddressParts> parts = core::ParseServerAddress(place);
        // An address that cannot be parsed, or that names no user, still gives a complete
        // sentence, with a placeholder for the login name.
        const std::string role = parts && !parts->user.empty() ? parts->user : "(ﾛｸﾞｲﾝ名)";
        const std::string database = parts ? parts->database : std::string();
        text += "\r\nﾛｰﾙ " + role +
                " には、ｻｰﾊﾞｰに表を作成する権限がありません。品名ﾏｽﾀの作成には、表を作成する権限のあるﾛｰﾙ "
                "(ﾃﾞｰﾀﾍﾞｰｽ " +
                database + " の所有者、ｵﾌｨｽをｻｰﾊﾞｰに置いたﾛｰﾙ) でｻｰﾊﾞｰに接続してください。";
    }
    return text;
}

std::optional<db::Location> DailyRoleAddress(const db::Location& created, const db::Location& masters) {
    const auto readable = [](const db::Location& l) {
        return l.isServer() && l.problem() != db::Location::Problem::Unreadable;
    };
    // For example, created under user a with masters under user b gives the created address with
    // user b. The same user on both sides, or none in masters, gives nullopt.
    if (!readable(created) || !readable(masters) || masters.user().empty() ||
        masters.user() == created.user()) {
        return std::nullopt;
    }
    return created.withUser(masters.user());
}

std::string BackupFolderName(const std::tm& when) {
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are written as 202403. The name is
    // 16 characters long for a four-digit year.
    std::snprintf(text, sizeof text, "h%04d%02d%02d_%02d%02d%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

fs::path BackupItemMaster(const db::Location& itemMaster, const fs::path& backupRoot, const std::tm& when,
                          ui::RunProgress* progress) {
    const fs::path target = backupRoot / BackupFolderName(when);
    std::error_code ec;
    // Must be asked before create_directories. The name is exact only to the second, so the folder
    // may be there already, and the cleanup below must not delete one that this call did not make.
    const bool existed = fs::exists(target, ec);
    try {
        fs::create_directories(target);
        const db::Location backup = db::Location::folderAt(target);
        {
            const std::shared_ptr<db::Database> from = db::Database::open(itemMaster);
            const std::shared_ptr<db::Database> to = db::Database::open(backup);
            ui::ProgressSteps steps(progress, "品名ﾏｽﾀを退避しています", "行", 0);
            // One read transaction: the three tables as they were at one moment.
            db::Transaction read(*from);
            db::Transaction tx(*to);
            for (const std::string_view name : kMasterTables) {
                // A table the source lacks is passed over; there is no dropTable as in
                // CopyItemMaster, because the target is normally a new folder.
                if (from->tableExists(name)) {
                    from->copyTable(name, *to, [&steps] { steps.step(); });
                }
            }
            tx.commit();
            read.commit();
        }
        copyLoadFiles(itemMaster, backup);
    } catch (...) {
        if (!existed) {
            // By now the inner block has been unwound, so this function's handles on the new
            // database are released before its folder is deleted.
            fs::remove_all(target, ec);
        }
        throw;
    }
    return target;
}

}  // namespace masters
