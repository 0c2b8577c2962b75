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

// A post or batch move that would duplicate a unique key. The text is the one the application's
// error handler shows; table() names the table for logs.
class KeyViolation : public Error {
public:
    explicit KeyViolation(std::string table) : Error("ｺｰﾄﾞ番号が重複しています"), table_(std::move(table)) {}
    const std::string& table() const { return table_; }

private:
    std::string table_;
};

// A post of a row that another connection changed or deleted since this table object read it.
// Nothing was written: the other change stands. table() and key() name the row (key() holds the
// primary key's values as texts, or the row's identity for a table without one); deleted() tells
// a row that is gone from one that was changed.
class RowConflict : public Error {
public:
    RowConflict(std::string table, std::vector<std::string> key, bool deleted)
        : Error(message(table, key, deleted)),
          table_(std::move(table)),
          key_(std::move(key)),
          deleted_(deleted) {}
    const std::string& table() const { return table_; }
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
