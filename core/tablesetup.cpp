/*
 * Builds tables from their stored definitions, each function working inside one transaction that
 * takes effect only at its final commit.
 */
#include "core/tablesetup.h"

#include "core/schema.h"
#include "platform/db/database.h"

namespace core {

void CreateWorkTables(db::Database& workFolder) {
    db::Transaction tx(workFolder);
    for (const auto* def : workTableDefs()) {
        workFolder.createTable(*def);
    }
    tx.commit();
}

int CreateMissingTables(db::Database& database, const std::vector<const db::TableDef*>& defs) {
    int created = 0;
    db::Transaction tx(database);
    for (const auto* def : defs) {
        // Checked first because createTable replaces a table of the same name, rows included.
        if (!database.tableExists(def->name)) {
            database.createTable(*def);
            ++created;
        }
    }
    tx.commit();
    return created;
}

}  // namespace core
