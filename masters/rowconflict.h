#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class ConnectionLost;
class ServerBusy;
class KeyViolation;
class RowConflict;
class Session;
class Table;
}  // namespace db
namespace ui {
class Application;
class RowDeletedElsewhere;
}  // namespace ui

// What a master window tells its user when a post meets the work of another workstation on the
// same shared masters: a row that was changed or deleted there since this window read it, or a
// connection to the server that was lost. The typed row stays in the window's table object.
namespace masters {

// The name a user knows a master table by ("単位", "提出先"); the table's own name for others.
std::string MasterCaption(std::string_view table);

// The row as a message names it: the master, its code and its name ("単位 ｺｰﾄﾞ 3 「ｍ」"). The code
// comes from the conflict, the name from the table object's buffer (the typed row) when it has one.
std::string ConflictRowName(const db::RowConflict& conflict, db::Table* table);

// The message of a refused post: the row by its code and its name as stored now, and what was typed
// apart from it. A changed row ends with the offer to reload it; a deleted one with the offer to
// show the master as it is now.
std::string RowConflictMessage(const db::RowConflict& conflict, db::Table* table);

// The message of a move to a row of a list that another workstation deleted: the row as the list
// showed it, and that the list was read again.
std::string RowDeletedMessage(const ui::RowDeletedElsewhere& gone);

// The message of a new row refused for a code that another workstation posted after this window's
// list was read: the row as stored, what was typed apart, and the offer to read the list again.
std::string CodePostedElsewhereMessage(db::Table& typed, const std::string& storedName);

// The message of a post that failed because the connection to the server was lost.
std::string ConnectionLostMessage(const db::ConnectionLost& lost);

// The message for a post or read that another workstation's lock held up past the wait limit:
// nothing was stored, the typed row stays, and trying later may go through.
std::string ServerBusyMessage(const db::ServerBusy& busy);

// The table object among `sessions`' whose post or delete was refused (the conflict's own source,
// never another object on the same table). Null when it is gone.
db::Table* RefusedTable(const db::RowConflict& conflict, const std::vector<db::Session*>& sessions);

// Drops the typed row and reads the row as the other workstation left it (or the next row when it
// was deleted).
void ReloadRow(const db::RowConflict& conflict, db::Table& table);

// The error box of a refused post; on "はい" the row is reloaded.
void ReportRowConflict(const db::RowConflict& conflict, const std::vector<db::Session*>& sessions);
void ReportConnectionLost(const db::ConnectionLost& lost);
// The box of a post refused for a duplicate code: when the code is not in the list the window shows
// (another workstation posted it), it says so and on "はい" reads the list again, standing on the
// stored row; otherwise the master's duplicate-code message.
void ReportKeyViolation(const db::KeyViolation& violation, const std::vector<db::Session*>& sessions);

// Makes the application's error handler report a refused post, a duplicate code and a lost
// connection with the
// messages above, looking for the refused table object among the sessions `sessions` gives.
void InstallRowConflictHandlers(ui::Application& app, std::function<std::vector<db::Session*>()> sessions);

}  // namespace masters
