#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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
