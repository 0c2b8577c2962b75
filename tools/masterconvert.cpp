/*
 * Converts one kind of old master data, either DOS binary files or tables of an older layout, into
 * tables of the target database. FindKindSource looks into the source folder and yields a
 * KindSource; ConvertKind takes its road from that value, and KindLogLine turns the same value and
 * the result into log text. The kind number ties the parts together: it indexes MasterKinds() and
 * the function tables for the DOS files, so their orders must agree. Targets are emptied and
 * filled inside one transaction with the commit as its last step. The conversion asks nobody
 * before it empties a table; TargetHeldRows and ReplaceTargetQuestion give a caller what it needs
 * to ask first.
 */
#include "tools/masterconvert.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/location.h"
#include "core/schema.h"
#include "masters/itemfolders.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/fileops.h"
#include "platform/os/folders.h"
#include "platform/text/pathtext.h"
#include "tools/dosmasters.h"
#include "tools/oldtable.h"
#include "tools/rowcopy.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

using DosReader = int (*)(const fs::path&, db::Table&);
using RowCopier = int (*)(RowSource&, db::Table&);

// Positions in MasterKinds(). The item kind is branched off before the general code in most steps
// below; the unit kind is the last one with a DOS file.
constexpr int kItemKind = 0;
constexpr int kUnitKind = 7;
constexpr int kItemFileCount = 24;
constexpr std::string_view kClassFile = "HIMST";
// "ﾀﾝｲ.dt" as a DOS machine stored it: the name's CP932 bytes.
constexpr std::string_view kUnitFileCp932 = "\xC0\xDD\xB2.dt";

// The item-table and class-table pairs, newest first, and the set-item table of each.
struct ItemPair {
    std::string_view items;
    std::string_view classes;
    std::string_view sets;
};
// The order is the preference: the search stops at the first row whose items and classes are both
// there. A folder with M7HINMEI.db but no M7HIMST.db falls through to the M6 row. The first two
// rows name the same set table.
constexpr ItemPair kItemPairs[] = {
    {"M7HINMEI.db", "M7HIMST.db", "M6HINSET.db"},
    {"M6HINMEI.db", "M6HIMST.db", "M6HINSET.db"},
    {"M5HINMEI.db", "M5HIMST.db", "M5HINSET.db"},
};

// Slot 0 is null because the item kind reads two sorts of file and goes through ConvertDosItems. A
// kind outside 1 to 7 gives null too; readDosKind calls the result without a test, so it must be
// given 1 to 7.
DosReader dosReader(int kind) {
    static const DosReader readers[] = {nullptr,        ReadDosKisFile, ReadDosTisFile,    ReadDosTntFile,
                                        ReadDosBcoFile, ReadDosKomFile, ReadDosJyokenFile, ReadDosTaniFile};
    return kind >= 1 && kind <= kUnitKind ? readers[kind] : nullptr;
}

// Kinds 1 and 8 have copiers of their own, the other single-table kinds share CopyDisRows. Kind 0
// does not come here: ConvertKind hands it to convertItemTables before.
RowCopier rowCopier(int kind) {
    if (kind == 1) {
        return CopyKisRows;
    }
    if (kind == 8) {
        return CopyFukRows;
    }
    return CopyDisRows;
}

std::optional<std::string> findIn(const std::string& folder, std::string_view name) {
    return os::findFile(folder, name);
}

// KindSource holds bare names; the table road joins them to the source folder again when it opens
// them.
std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// The CP932 spelling is tried for the unit kind only, and only after the name in MasterKinds().
// FindKindSource and readDosKind both search through here, so a file found under the second
// spelling is found again when it is read.
std::optional<std::string> findDosFile(int kind, const std::string& folder) {
    const MasterKind& k = MasterKinds()[static_cast<std::size_t>(kind)];
    if (auto found = findIn(folder, k.dosFile)) {
        return found;
    }
    if (kind == kUnitKind) {
        return findIn(folder, kUnitFileCp932);
    }
    return std::nullopt;
}

// No zero padding: 1 gives "Hin1", 24 gives "Hin24".
std::string itemFileName(int n) {
    return "Hin" + std::to_string(n);
}

// An existing table keeps its structure and indexes and loses its rows; a missing one is created
// with the current layout, without the secondary index `leftOut` when one is named.
void prepareTarget(db::Database& database, std::string_view name, std::string_view leftOut = {}) {
    // Runs inside the caller's transaction, so the rows removed here come back when a later copy
    // fails.
    if (database.tableExists(name)) {
        database.emptyTable(name);
        return;
    }
    db::TableDef def = core::tableDef(name);
    // Works on this copy of the layout only. With an empty `leftOut` the test is false for each
    // index and the layout stays whole.
    std::erase_if(def.indexes,
                  [leftOut](const db::IndexDef& index) { return !leftOut.empty() && index.name == leftOut; });
    database.createTable(def);
}

// A missing customer table made from the DOS file gets its primary index only, not the index on
// the group code that the tables' road gives it.
std::string_view dosLeftOutIndex(std::string_view target) {
    // Matters only when the table has to be created: prepareTarget returns for an existing one
    // before it looks at the name. The empty view stands for leaving nothing out.
    return target == core::tablefile::M8TIS ? std::string_view("ix2") : std::string_view();
}

// Common body of the one-file DOS routines, for kinds 1 to 7. It looks the file up itself, so
// those routines need just the folder and no KindSource. A missing file is thrown before the
// transaction starts, with the target untouched.
int readDosKind(int kind, const std::string& sourceFolder, db::Session& session,
                const std::string& targetDatabase) {
    const MasterKind& k = MasterKinds()[static_cast<std::size_t>(kind)];
    const auto file = findDosFile(kind, sourceFolder);
    if (!file) {
        throw DosFileError(std::string(k.dosFile), 0, {}, "ファイルが見つかりません");
    }
    const auto database = session.database(targetDatabase);
    db::Transaction tx(*database);
    prepareTarget(*database, k.target, dosLeftOutIndex(k.target));
    // Made after prepareTarget, because the reader opens the table and it must exist by then.
    // Being declared after `tx`, it is also destroyed before it when the reader throws.
    db::Table table(session, targetDatabase, std::string(k.target));
    const int rows = dosReader(kind)(*file, table);
    tx.commit();
    return rows;
}

// Items, classes and set items belong together, so the three targets are replaced in one
// transaction; `source` must hold a complete pair. The category files are no part of the database
// and come after the commit.
KindResult convertItemTables(const KindSource& source, const std::string& sourceFolder,
                             const db::Location& target, db::Session& session,
                             const std::string& targetDatabase) {
    KindResult result;
    const auto database = session.database(targetDatabase);
    {
        // The block ends the transaction object before the files are copied: a file that cannot be
        // copied later becomes a note and does not undo the rows.
        db::Transaction tx(*database);
        prepareTarget(*database, core::tablefile::M8HINMEI);
        {
            const auto items = OldTable::open(fs::path(sourceFolder) / source.table);
            db::Table TblHin(session, targetDatabase, std::string(core::tablefile::M8HINMEI));
            result.rows += CopyHinRows(*items, TblHin);
        }
        // Emptied even when the source has no set table; otherwise the set items of the former
        // content would stay beside the new items.
        prepareTarget(*database, core::tablefile::M6HINSET);
        prepareTarget(*database, core::tablefile::M7HIMST);
        {
            const auto classes = OldTable::open(fs::path(sourceFolder) / source.classTable);
            db::Table TblMst(session, targetDatabase, std::string(core::tablefile::M7HIMST));
            result.rows += CopyDisRows(*classes, TblMst);
        }
        // An empty name means the source folder held no set table: M6HINSET then stays empty and
        // adds nothing to the count.
        if (!source.setTable.empty()) {
            const auto sets = OldTable::open(fs::path(sourceFolder) / source.setTable);
            db::Table TblSet(session, targetDatabase, std::string(core::tablefile::M6HINSET));
            result.rows += CopyDisRows(*sets, TblSet);
        }
        tx.commit();
    }
    // Only a folder can take the files. A server turns each file found into a note, and a location
    // that gives no folder is passed over silently.
    const std::optional<fs::path> targetFolder = target.filesFolder();
    for (const std::string_view name : masters::kPriceLoadFiles) {
        if (target.isServer()) {
            // A server keeps tables only: the files stay in the source folder, said in the log.
            if (findIn(sourceFolder, name)) {
                result.notes.push_back(std::string(name) + " はｻｰﾊﾞｰにはｺﾋﾟｰしません");
            }
            continue;
        }
        if (!targetFolder) {
            continue;
        }
        if (const auto found = findIn(sourceFolder, name)) {
            // A value here is the failure; it is noted and the loop goes on with the next file.
            if (const auto failure = os::copyBeside(*found, *targetFolder / std::string(name))) {
                result.notes.push_back(std::string(name) + " をコピーできません: " + failure.message());
            }
        }
    }
    return result;
}

}  // namespace

// The position in this array is the kind number, so an entry cannot be moved alone: entries 1 to 7
// must match the function arrays in dosReader and ConvertKind, and entry 8 is the one rowCopier
// singles out. Within an entry the source tables are tried from left to right. The array is built
// on the first call and lives until the program ends, so references to its entries may be kept.
const std::array<MasterKind, kMasterKindCount>& MasterKinds() {
    using namespace core::tablefile;
    static const std::array<MasterKind, kMasterKindCount> kinds{{
        {"品名ファイル",
         "Hin1",
         {"M7HINMEI.db", "M6HINMEI.db", "M5HINMEI.db"},
         M8HINMEI,
         "品名マスタが見つかりません",
         false},
        {"自動計算式品番",
         "M4Kis.dt",
         {"M6KIS.db", "M5KIS.db"},
         M6KIS,
         "自動計算式品番が見つかりません",
         false},
        {"提出先ファイル",
         "M4Tis.dt",
         {"M6TIS.db", "M5TIS.db"},
         M8TIS,
         "提出先ファイルが見つかりません",
         false},
        {"担当者ファイル",
         "M4Tnt.dt",
         {"M6TNT.db", "M5TNT.db"},
         M6TNT,
         "担当者ファイルが見つかりません",
         false},
        {"備考ファイル", "M4Bco.dt", {"M6BCO.db", "M5BCO.db"}, M6BCO, "備考ファイルが見つかりません", true},
        {"工事項目名ファイル",
         "M4Kom.dt",
         {"M6KOM.db", "M5KOM.db"},
         M6KOM,
         "工事項目名ファイルが見つかりません",
         true},
        {"条件名ファイル",
         "M4Jyoken.dt",
         {"M6JYOMEI.db", "M5JYOMEI.db"},
         M6JYOMEI,
         "条件名ファイルが見つかりません",
         true},
        {"単位ファイル", "ﾀﾝｲ.dt", {"M6Tani.db", "M5Tani.db"}, M6TANI, "単位ファイルが見つかりません", true},
        {"複合単価ファイル", "", {"M6FUK.db", "M5FUK.db"}, M6FUK, "複合単価ファイルが見つかりません", false},
        {"明細印刷ヘッダ",
         "",
         {"M7PRH.db", "M6PRH.db", "M5PRH.db"},
         M8PRH,
         "明細印刷ヘッダーファイルが見つかりません",
         false},
        {"発注先ファイル", "", {"M6HAT.db", "M5HAT.db"}, M6HAT, "発注先ファイルが見つかりません", false},
        {"自社名ファイル", "", {"M6SYA.db", "M5SYA.db"}, M8SYA, "自社名ファイルが見つかりません", false},
        {"品種ファイル",
         "",
         {"M7HINCD.db", "M6HINCD.db", "M5HINCD.db"},
         M7HINCD,
         "品種ファイルが見つかりません",
         false},
    }};
    return kinds;
}

// Decides by names alone; whether a file can really be read shows only in the conversion. `kind`
// is used as an index and must be 0 to 12.
KindSource FindKindSource(int kind, const std::string& sourceFolder) {
    KindSource source;
    if (kind == kItemKind) {
        // Each number is looked up by itself, so gaps are allowed: Hin1, Hin3 and HIMST give three
        // names.
        for (int n = 1; n <= kItemFileCount; ++n) {
            if (const auto found = findIn(sourceFolder, itemFileName(n))) {
                source.dosFiles.push_back(fileName(*found));
            }
        }
        // Hin1 or HIMST must be there for the DOS road. A folder with Hin2 alone is no DOS source
        // and goes on to the table pairs.
        const bool firstItemFile = findIn(sourceFolder, itemFileName(1)).has_value();
        const auto classFile = findIn(sourceFolder, kClassFile);
        if (classFile) {
            source.dosFiles.push_back(fileName(*classFile));
        }
        if (firstItemFile || classFile) {
            source.road = Road::Dos;
            return source;
        }
        // Drops names such as Hin2 collected above, which would otherwise stay in a result that
        // ends as Tables or Missing.
        source.dosFiles.clear();
        for (const ItemPair& pair : kItemPairs) {
            const auto items = findIn(sourceFolder, pair.items);
            const auto classes = findIn(sourceFolder, pair.classes);
            // The pair decides alone; the set table is optional and leaves `setTable` empty when
            // it is not found.
            if (items && classes) {
                source.road = Road::Tables;
                source.table = fileName(*items);
                source.classTable = fileName(*classes);
                if (const auto sets = findIn(sourceFolder, pair.sets)) {
                    source.setTable = fileName(*sets);
                }
                return source;
            }
        }
        return source;
    }
    const MasterKind& k = MasterKinds()[static_cast<std::size_t>(kind)];
    // Kinds 8 to 12 have no DOS file and go straight to their tables.
    if (!k.dosFile.empty()) {
        if (const auto found = findDosFile(kind, sourceFolder)) {
            source.road = Road::Dos;
            source.dosFiles.push_back(fileName(*found));
            return source;
        }
    }
    for (const std::string_view table : k.tables) {
        if (const auto found = findIn(sourceFolder, table)) {
            source.road = Road::Tables;
            source.table = fileName(*found);
            return source;
        }
    }
    // The road still has its initial value, Missing, which KindLogLine reports and ConvertKind
    // refuses.
    return source;
}

// All three item tables are replaced whatever was found: with HIMST alone, M8HINMEI ends empty.
// Ask FindKindSource first, since a folder with none of the files gives three empty tables and 0
// rows.
KindResult ConvertDosItems(const std::string& sourceFolder, db::Session& session,
                           const std::string& targetDatabase) {
    KindResult result;
    const auto database = session.database(targetDatabase);
    db::Transaction tx(*database);
    prepareTarget(*database, core::tablefile::M8HINMEI);
    {
        db::Table TblHin(session, targetDatabase, std::string(core::tablefile::M8HINMEI));
        for (int n = 1; n <= kItemFileCount; ++n) {
            // One table object serves all the files: each reader call opens it and closes it
            // again, and the counts add up.
            if (const auto found = findIn(sourceFolder, itemFileName(n))) {
                result.rows += ReadDosItemFile(*found, TblHin);
            }
        }
    }
    prepareTarget(*database, core::tablefile::M7HIMST);
    if (const auto found = findIn(sourceFolder, kClassFile)) {
        db::Table TblMst(session, targetDatabase, std::string(core::tablefile::M7HIMST));
        result.rows += ReadDosClassFile(*found, TblMst);
    }
    // The DOS version has no set items and no category files.
    prepareTarget(*database, core::tablefile::M6HINSET);
    tx.commit();
    return result;
}

// This and the six routines below only fix the kind number. Their common signature lets
// ConvertKind keep them in one array.
int ConvertDosKis(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(1, sourceFolder, session, targetDatabase);
}
int ConvertDosTis(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(2, sourceFolder, session, targetDatabase);
}
int ConvertDosTnt(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(3, sourceFolder, session, targetDatabase);
}
int ConvertDosBco(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(4, sourceFolder, session, targetDatabase);
}
int ConvertDosKom(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(5, sourceFolder, session, targetDatabase);
}
int ConvertDosJyoken(const std::string& sourceFolder, db::Session& session,
                     const std::string& targetDatabase) {
    return readDosKind(6, sourceFolder, session, targetDatabase);
}
int ConvertDosTani(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase) {
    return readDosKind(7, sourceFolder, session, targetDatabase);
}

// `source` must come from FindKindSource for the same kind and folder. The table road uses its
// names; the DOS road uses only `source.road` and looks its files up again.
KindResult ConvertKind(int kind, const KindSource& source, const std::string& sourceFolder,
                       const db::Location& target, db::Session& session, const std::string& targetDatabase) {
    if (kind < 0 || kind >= kMasterKindCount || source.road == Road::Missing) {
        throw std::invalid_argument("ConvertKind: no source for kind " + std::to_string(kind));
    }
    if (source.road == Road::Dos) {
        if (kind == kItemKind) {
            return ConvertDosItems(sourceFolder, session, targetDatabase);
        }
        // The index needs no range test: FindKindSource gives the DOS road only to kinds with a
        // DOS file, which are 0, handled above, and 1 to 7.
        static const decltype(&ConvertDosKis) routines[] = {nullptr,          ConvertDosKis, ConvertDosTis,
                                                            ConvertDosTnt,    ConvertDosBco, ConvertDosKom,
                                                            ConvertDosJyoken, ConvertDosTani};
        return {routines[kind](sourceFolder, session, targetDatabase), {}};
    }
    if (kind == kItemKind) {
        return convertItemTables(source, sourceFolder, target, session, targetDatabase);
    }
    const MasterKind& k = MasterKinds()[static_cast<std::size_t>(kind)];
    // Opened before the transaction begins, so a source that cannot be opened stops the call while
    // the target still has its rows.
    const auto old = OldTable::open(fs::path(sourceFolder) / source.table);
    const auto database = session.database(targetDatabase);
    db::Transaction tx(*database);
    // No index is left out here: a customer table created on this road gets its full layout.
    prepareTarget(*database, k.target);
    db::Table table(session, targetDatabase, std::string(k.target));
    const int rows = rowCopier(kind)(*old, table);
    tx.commit();
    return {rows, {}};
}

// To be called before ConvertKind, which removes these rows. An empty result means that no rows
// would be lost.
std::vector<HeldRows> TargetHeldRows(int kind, db::Session& session, const std::string& targetDatabase) {
    if (kind < 0 || kind >= kMasterKindCount) {
        throw std::invalid_argument("TargetHeldRows: no kind " + std::to_string(kind));
    }
    std::vector<std::string_view> tables;
    if (kind == kItemKind) {
        tables = {core::tablefile::M8HINMEI, core::tablefile::M7HIMST, core::tablefile::M6HINSET};
    } else {
        tables = {MasterKinds()[static_cast<std::size_t>(kind)].target};
    }
    std::vector<HeldRows> held;
    const auto database = session.database(targetDatabase);
    for (const std::string_view name : tables) {
        // A missing table is normal, as the conversion creates it; it is passed over because there
        // is nothing to open.
        if (!database->tableExists(name)) {
            continue;
        }
        db::Table table(session, targetDatabase, std::string(name));
        table.open();
        if (const std::int64_t rows = table.recordCount(); rows > 0) {
            held.push_back({std::string(name), rows});
        }
    }
    return held;
}

// Each kind gives one line: its caption, then each table's name and count, as in "120 件". Pass
// only kinds that hold rows, since a kind with an empty list would still show its caption.
std::string ReplaceTargetQuestion(const db::Location& target,
                                  const std::vector<std::pair<int, std::vector<HeldRows>>>& held) {
    std::string text = "\r\n変換先には既にﾃﾞｰﾀがあります。\r\n" + target.shown() + "\r\n";
    for (const auto& [kind, tables] : held) {
        text += "\r\n" + std::string(MasterKinds()[static_cast<std::size_t>(kind)].caption) + ":";
        for (const HeldRows& t : tables) {
            text += " " + t.table + " " + std::to_string(t.rows) + " 件";
        }
    }
    return text + "\r\n\r\n変換すると、これらの内容は全て変換元の内容に置き換わります。変換しますか？";
}

// A missing source ends with the kind's own message and no count. The two roads share the tail
// with the row count, followed by one indented line for each note.
std::string KindLogLine(int kind, const KindSource& source, const KindResult& result) {
    const MasterKind& k = MasterKinds()[static_cast<std::size_t>(kind)];
    std::string line(k.caption);
    line += ": ";
    switch (source.road) {
        case Road::Missing:
            line += k.missing;
            return line;
        case Road::Dos:
            line += "DOS版";
            // A name copied from a DOS disk keeps its Shift-JIS bytes ("ﾀﾝｲ.dt"): shown readable.
            for (const std::string& f : source.dosFiles) {
                line += " " + text::displayPath(f);
            }
            break;
        case Road::Tables:
            line += text::displayPath(source.table);
            // Both names are empty for kinds other than the item kind, which therefore show one
            // table.
            for (const std::string* t : {&source.classTable, &source.setTable}) {
                if (!t->empty()) {
                    line += " " + text::displayPath(*t);
                }
            }
            break;
    }
    line += " から " + std::to_string(result.rows) + " 件";
    for (const std::string& note : result.notes) {
        line += "\n  " + note;
    }
    return line;
}

}  // namespace tools
