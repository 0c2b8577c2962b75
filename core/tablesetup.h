#pragma once

#include <vector>

#include "platform/db/tabledef.h"

namespace db {
class Database;
}

// Creation of the tables of a folder from their stored layouts.
namespace core {

// (Re)creates the eight work tables of the work folder in their order of creation, each with its
// primary key and named secondary indexes, replacing tables of the same names (their rows are
// lost). One transaction: when a table cannot be created, every table keeps its old form. The
// settings record and the item-master locations are not touched. The tables must be closed (the
// data module's CloseSessionTables(0)).
void CreateWorkTables(db::Database& workFolder);

// Creates, empty, each table of `defs` that `database` lacks (a fresh installation); tables that
// exist are left as they are. Returns the number created.
int CreateMissingTables(db::Database& database, const std::vector<const db::TableDef*>& defs);

}  // namespace core
