#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace db {

// Every failure of the table layer: a file that is no database, a missing table or field, a call
// in the wrong state. The text names the file or table concerned.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Table;

// A post or batch move that would duplicate a unique key. The text is the one the application's
// error handler shows; table() names the table for logs; source() is the table object whose post
// was refused, when a post was (for identity only: it may be gone by the time this is read).
class KeyViolation : public Error {
public:
    explicit KeyViolation(std::string table, const Table* source = nullptr)
        : Error("ｺｰﾄﾞ番号が重複しています"), table_(std::move(table)), source_(source) {}
    const std::string& table() const { return table_; }
    const Table* source() const { return source_; }

private:
    std::string table_;
    const Table* source_ = nullptr;
};

// A post or a delete of a row that another connection changed or deleted since this table object
// read it. Nothing was written: the other change stands. table() and key() name the row (key()
// holds the primary key's values as texts, or the row's identity for a table without one);
// deleted() tells a row that is gone from one that was changed; source() is the table object
// whose post or delete was refused (for identity only: it may be gone by the time this is read).
class RowConflict : public Error {
public:
    RowConflict(std::string table, std::vector<std::string> key, bool deleted, const Table* source = nullptr)
        : Error(message(table, key, deleted)),
          table_(std::move(table)),
          key_(std::move(key)),
          deleted_(deleted),
          source_(source) {}
    const std::string& table() const { return table_; }
    const Table* source() const { return source_; }
    const std::vector<std::string>& key() const { return key_; }
    bool deleted() const { return deleted_; }

private:
    static std::string message(const std::string& table, const std::vector<std::string>& key, bool deleted) {
        std::string k;
        for (const std::string& part : key)
            k += (k.empty() ? "" : ", ") + part;
        return std::string(deleted ? "レコードは他のユーザーが削除しました: "
                                   : "レコードは他のユーザーが変更しました: ") +
               table + " (" + k + ")";
    }
    std::string table_;
    std::vector<std::string> key_;
    bool deleted_ = false;
    const Table* source_ = nullptr;
};

// The database server could not be reached, or the connection to it was lost. Whatever the failed
// operation was doing is not done (an open transaction is rolled back by the server); the next
// operation on the location connects anew. location() is the address without a password; the text
// adds the client library's reason.
class ConnectionLost : public Error {
public:
    ConnectionLost(const std::string& message, std::string location)
        : Error(message), location_(std::move(location)) {}
    const std::string& location() const { return location_; }

private:
    std::string location_;
};

// Another connection held a lock longer than the program waits (serverWaitLimit): the failed
// operation is not done (its transaction is rolled back), and may be tried again later.
// location() is the address without a password; the text adds the server's reason.
class ServerBusy : public Error {
public:
    ServerBusy(const std::string& message, std::string location)
        : Error(message), location_(std::move(location)) {}
    const std::string& location() const { return location_; }

private:
    std::string location_;
};

// The connection to the server was lost while a commit was under way and the server could not be
// asked afterwards whether the transaction was committed: the change may be stored or not. Not a
// ConnectionLost, whose "not done" would invite entering the change a second time.
class CommitUnknown : public Error {
public:
    CommitUnknown(const std::string& message, std::string location)
        : Error(message), location_(std::move(location)) {}
    const std::string& location() const { return location_; }

private:
    std::string location_;
};

// The database refused for want of a right: a role that may only read and write rows creating a
// table or a location, say. The text names the location and the server's reason.
class NotPermitted : public Error {
public:
    using Error::Error;
};

// A value a field cannot take (a text that is no number, a number beyond the field's type). The
// text is what the user is told, without the field's name, which field() gives: the grid or form
// that took the text adds the caption the user knows the field by.
class FieldValueError : public Error {
public:
    FieldValueError(const std::string& message, std::string field)
        : Error(message), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

// A row refused at its post for one field's value (left empty, say). The text is the message
// shown; field() names the field, where a form puts the cursor for the correction.
class FieldRefusal : public std::runtime_error {
public:
    FieldRefusal(const std::string& message, std::string field)
        : std::runtime_error(message), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

}  // namespace db
