/*
 * Checks and converts the values of the environment settings: master locations are made absolute,
 * expense code ranges validated, a master folder prepared and line colours moved between the
 * record and plain slots. The functions work on the row or location handed in and keep no state of
 * their own. Refusals come back as values for the caller to show, while a failing database
 * surfaces as an exception. The writing functions only set fields; storing the row is left to the
 * caller.
 */
#include "shell/envsettings.h"

#include "core/location.h"
#include "core/schema.h"
#include "core/serverwords.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/table.h"

namespace shell {

namespace {

constexpr int kExpenseCodeMin = 1001;
constexpr int kExpenseCodeMax = 90999;

}  // namespace

db::Location AbsoluteFolder(const std::filesystem::path& programFolder, const db::Location& folder) {
    if (folder.empty() || folder.isServer()) {
        return folder;
    }
    // A text that is neither a folder nor an address is taken for a folder of that name, which
    // then has no masters to offer.
    std::filesystem::path p = folder.isFolder() ? folder.folder() : std::filesystem::path(folder.kept());
    if (p.is_relative()) {
        p = programFolder / p;
    }
    // The path is normalised by its text alone, without asking the file system, and joining an
    // empty part adds the final slash. With the program folder /opt/app, the folder ../data
    // becomes /opt/data/.
    return db::Location::folderAt(p.lexically_normal() / "");
}

std::optional<SettingsRefusal> CheckExpenseRanges(db::Table& drv) {
    const core::SettingsRecord record(drv);
    const auto inRange = [](int code) { return code >= kExpenseCodeMin && code <= kExpenseCodeMax; };
    for (int n = 1; n <= 10; ++n) {
        const core::ExpenseRange range = record.expenseRange(n);
        const std::string start = "fBunS" + std::to_string(n);
        const std::string end = "fBunE" + std::to_string(n);
        // A range with both ends empty counts as unused; one with a single end filled is refused
        // below, at the empty field.
        if (!range.start && !range.end) {
            continue;
        }
        if (!range.start) {
            return SettingsRefusal{"\r\n開始ｺｰﾄﾞを入力してください", start};
        }
        if (!range.end) {
            return SettingsRefusal{"\r\n終了ｺｰﾄﾞを入力してください", end};
        }
        const std::string outside = "\r\n経費ｺｰﾄﾞは 1001 から 90999 の値が許されます";
        if (!inRange(*range.start)) {
            return SettingsRefusal{outside, start};
        }
        if (!inRange(*range.end)) {
            return SettingsRefusal{outside, end};
        }
        // Equal ends pass as a range of one code: 1001 to 1001 is valid, 1002 to 1001 is refused.
        if (*range.end < *range.start) {
            return SettingsRefusal{"\r\nｺｰﾄﾞ範囲指定の誤り", start};
        }
    }
    return std::nullopt;
}

std::string MasterFolderRefusal(const db::Location& folder) {
    if (folder.isServer()) {
        // No folder to join the file name to: the location and the table are named apart.
        return "提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'" + folder.shown() + " " +
               std::string(core::tablefile::M8TIS) + "'";
    }
    return "提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'" +
           (folder.filesFolder().value_or(std::filesystem::path()) / core::tablefile::M8TIS).string() + "'";
}

std::optional<std::string> PrepareMasterFolder(const db::Location& folder) {
    const bool server = folder.isServer();
    if (server) {
        if (auto refusal = core::ServerAddressRefusal(folder)) {
            return refusal;
        }
    } else if (!db::Database::existsAt(folder)) {
        // Opening a database creates its file: a folder without one is refused before that.
        return MasterFolderRefusal(folder);
    }
    std::shared_ptr<db::Database> database;
    try {
        database = db::Database::open(folder);
        // Tested before the missing tables are created, so that a database of some other kind is
        // refused unchanged instead of being filled with master tables.
        if (!database->tableExists(core::tablefile::M8TIS)) {
            return MasterFolderRefusal(folder);
        }
        core::CreateMissingTables(*database, core::masterTableDefs());
    } catch (const std::exception& e) {
        if (server) {
            throw std::runtime_error(core::MasterLocationFailure(folder, core::ServerFailureReason(e)));
        }
        throw std::runtime_error("ﾏｽﾀﾌｫﾙﾀﾞの表を準備できません。\r\n" + folder.shown() + "\r\n" + e.what());
    }
    return std::nullopt;
}

void FillEmptySettings(db::Table& drv) {
    static constexpr std::pair<const char*, int> kShown[] = {
        {"fZSyori", 1}, {"fZHasu", 1},  {"fTaniMd", 2}, {"fSuHa", 1},  {"fKinHa", 1}, {"fGSyori", 1},
        {"fSuSyo", 3},  {"fTanSyo", 1}, {"fKouRen", 0}, {"fYusen", 1}, {"fWa", 0}};
    for (const auto& [name, value] : kShown) {
        // Only a null field is filled. A stored 0 is not null and survives: fSuSyo holding 0 stays
        // 0, an empty one becomes 3.
        if (const db::Field f = drv.field(name); f.isNull()) {
            f.setInteger(value);
        }
    }
}

LineKindSlots ReadLineKindSlots(db::Table& drv) {
    const core::SettingsRecord record(drv);
    LineKindSlots slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The slot index is a position in kColouredLineKinds, not the line kind itself. Reading
        // and writing must go through the same array, or colours would land on another kind.
        const int kind = core::kColouredLineKinds[i];
        slots[i] = {record.fMCol(kind), record.fMBCol(kind), record.fMBold(kind)};
    }
    return slots;
}

void WriteLineKindSlots(db::Table& drv, const LineKindSlots& slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::string k = std::to_string(core::kColouredLineKinds[i]);
        const db::Field font = drv.field("fMCol" + k);
        if (slots[i].font == core::colour::White) {
            font.clear();
        } else {
            font.setInteger(slots[i].font);
        }
        drv.field("fMBCol" + k).setInteger(slots[i].back);
        drv.field("fMBold" + k).setBool(slots[i].bold);
    }
}

}  // namespace shell
