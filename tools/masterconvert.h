#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/location.h"

namespace db {
class Session;
class Table;
}  // namespace db

// The master converter's run without its window: which file or table each of the thirteen master
// kinds comes from, and the conversion of one kind into the target folder. Each kind is one
// transaction of the target folder's database: a failure leaves its tables as they were.
namespace tools {

inline constexpr int kMasterKindCount = 13;

struct MasterKind {
    std::string_view caption;              // the check list's text
    std::string_view dosFile;              // empty: no DOS file (kind 0 has two, see FindKindSource)
    std::vector<std::string_view> tables;  // source tables, preferred first (kind 0: the item tables)
    std::string_view target;
    std::string_view missing;  // the message when nothing is found
    bool yesButton;            // the message box has a Yes button in place of OK
};

const std::array<MasterKind, kMasterKindCount>& MasterKinds();

enum class Road { Dos, Tables, Missing };

// Where a kind comes from in the source folder. Names are the files' own names as found.
struct KindSource {
    Road road = Road::Missing;
    std::vector<std::string> dosFiles;  // the DOS road: the files to read ("Hin1" ... "Hin24", "HIMST")
    std::string table;                  // the table road: the source table (kind 0: the item table)
    std::string classTable;             // kind 0: the class table of the pair
    std::string setTable;               // kind 0: the set-item table, when the folder holds it
};

// The DOS file when the folder holds it, else the first table of the kind's list (kind 0: the first
// complete pair of item and class tables, newest first), else nothing. Names are found without
// regard to case; "ﾀﾝｲ.dt" also when its name is stored as CP932 bytes.
KindSource FindKindSource(int kind, const std::string& sourceFolder);

// What one kind did, for the run's log.
struct KindResult {
    int rows = 0;                    // rows added (kind 0: items, classes and set items)
    std::vector<std::string> notes;  // category files that could not be copied, and why
};

// Converts one found kind: the target tables are created from the current layouts when missing,
// emptied when present, and filled from the source, all in one transaction; then, for kind 0 from
// tables, the two category files are copied into the target when it is a folder. `targetDatabase`
// names the target for the table objects (an alias of `session` or the target itself); the source
// folder ends in "/". Throws the error of the reader, the row copy or the table layer after rolling
// back.
KindResult ConvertKind(int kind, const KindSource& source, const std::string& sourceFolder,
                       const db::Location& target, db::Session& session, const std::string& targetDatabase);

// The DOS roads, one per kind with a DOS file; each one transaction of the target database.
KindResult ConvertDosItems(const std::string& sourceFolder, db::Session& session,
                           const std::string& targetDatabase);
int ConvertDosKis(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);
int ConvertDosTis(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);
int ConvertDosTnt(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);
int ConvertDosBco(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);
int ConvertDosKom(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);
int ConvertDosJyoken(const std::string& sourceFolder, db::Session& session,
                     const std::string& targetDatabase);
int ConvertDosTani(const std::string& sourceFolder, db::Session& session, const std::string& targetDatabase);

// A table of the target that a conversion would replace, with the rows it holds now.
struct HeldRows {
    std::string table;
    std::int64_t rows = 0;
};

// The tables of the target that converting `kind` empties and that hold rows now (kind 0: the
// items, classes and set items); nothing is changed. A target without the tables holds none.
std::vector<HeldRows> TargetHeldRows(int kind, db::Session& session, const std::string& targetDatabase);

// The question before a conversion replaces tables holding rows: the target (without a password),
// each kind's caption with its tables and their rows, and that they will be replaced.
std::string ReplaceTargetQuestion(const db::Location& target,
                                  const std::vector<std::pair<int, std::vector<HeldRows>>>& held);

// The log line of a kind: its caption and what happened.
std::string KindLogLine(int kind, const KindSource& source, const KindResult& result);

}  // namespace tools
