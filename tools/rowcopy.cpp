/*
 * Copies rows from a source into a target table by field name, converting each value to the target
 * field's type. The public routines differ only in the rules they hand to copyRows, which pairs
 * the fields once and then, for each row, appends, assigns, fills blank numbers and posts. The
 * conversion helpers throw a plain cause; copyRows cancels the pending row and rethrows the cause
 * with table, row and, where known, field. Rows posted before a failure are not undone here.
 */
#include "tools/rowcopy.h"

#include <cmath>
#include <limits>

#include "platform/db/errors.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace tools {

namespace {

// Both rules are off by default, so a routine passing {} gets plain matching by name and zero
// filling.
struct CopyRules {
    bool keepColorBlank = false;  // items: "fColor" is not set to 0
    bool mei2IntoMei = false;     // classes: "fMei2" feeds "fMei"
};

// Carries only the cause, since the conversion helpers know neither row nor field; copyRows
// catches it and builds the RowCopyError.
class CopyValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// AutoInc is not in the list, so a blank counter field reaches post() still blank instead of
// holding 0.
bool zeroFilled(db::FieldType type) {
    return type == db::FieldType::Int16 || type == db::FieldType::Int32 || type == db::FieldType::Float ||
           type == db::FieldType::Money;
}

bool isBinarySource(db::FieldType type) {
    return type == db::FieldType::Binary;
}

double numberOf(const db::FieldDef& source, const db::Value& v) {
    if (v.isInteger()) {
        return static_cast<double>(v.integer());
    }
    if (v.isReal()) {
        return v.real();
    }
    // Binary values also arrive as text, so the source type decides: bytes that happen to spell
    // digits are not parsed as a number.
    if (!isBinarySource(source.type)) {
        if (const auto parsed = text::parseFloat(text::trimBlanks(v.text()))) {
            return *parsed;
        }
    }
    throw CopyValueError("数値ではありません");
}

std::int64_t integerOf(const db::FieldDef& source, const db::Value& v, std::int64_t low, std::int64_t high) {
    std::int64_t n = 0;
    if (v.isInteger()) {
        n = v.integer();
    } else {
        // Rounding comes before the range check: for a 16-bit target 2.5 becomes 2 and 32767.4
        // becomes 32767, while 32767.5 becomes 32768 and is refused.
        const double d = numberOf(source, v);
        // The default floating-point environment rounds to the nearest, ties to even.
        const double rounded = std::nearbyint(d);
        // Must precede the cast, because converting a NaN, an infinity or a value too large for 64
        // bits to an integer is undefined.
        if (!std::isfinite(rounded) || rounded < static_cast<double>(low) ||
            rounded > static_cast<double>(high)) {
            throw CopyValueError("値が範囲を超えています");
        }
        n = static_cast<std::int64_t>(rounded);
    }
    // This is the only range check for values that were integers from the start.
    if (n < low || n > high) {
        throw CopyValueError("値が範囲を超えています");
    }
    return n;
}

std::string textOf(const db::FieldDef& source, const db::Value& v) {
    if (v.isInteger()) {
        return std::to_string(v.integer());
    }
    if (v.isReal()) {
        return text::floatToStr(v.real());
    }
    if (isBinarySource(source.type)) {
        throw CopyValueError("バイナリの値は文字列にできません");
    }
    return v.text();
}

void assign(const db::Field& target, const db::FieldDef& source, const db::Value& v) {
    if (v.isNull()) {
        // Null is handled before any conversion, so the helpers never get one from here; the zero
        // filling in copyRows may later turn the blank into 0.
        target.clear();
        return;
    }
    switch (target.type()) {
        case db::FieldType::Int16:
            target.setInteger(integerOf(source, v, std::numeric_limits<std::int16_t>::min(),
                                        std::numeric_limits<std::int16_t>::max()));
            return;
        case db::FieldType::Int32:
        case db::FieldType::AutoInc:
            target.setInteger(integerOf(source, v, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()));
            return;
        case db::FieldType::Float:
        case db::FieldType::Money: {
            const double d = numberOf(source, v);
            if (!std::isfinite(d)) {
                throw CopyValueError("数値ではありません");
            }
            target.setFloat(d);
            return;
        }
        case db::FieldType::Text:
            // Cut at a character boundary: a double-byte character never loses its second byte.
            target.setString(text::fitSjis(textOf(source, v), static_cast<std::size_t>(target.size())));
            return;
        case db::FieldType::Memo:
            target.setString(textOf(source, v));
            return;
        // Goes through a number, so the text "2" gives true and "0" false, while a word is
        // refused.
        case db::FieldType::Logical:
            target.setBool(numberOf(source, v) != 0);
            return;
        case db::FieldType::Date:
        case db::FieldType::Time:
        case db::FieldType::Timestamp:
            // Without this check numberOf would take a text such as "20" as a day count.
            if (v.isText()) {
                throw CopyValueError("日付ではありません");
            }
            target.setFloat(numberOf(source, v));
            return;
        case db::FieldType::Binary:
            if (!v.isText()) {
                throw CopyValueError("数値はバイナリの項目に入りません");
            }
            target.setBlob(v.text());
            return;
    }
}

// Closes the target on every way out; an unposted row is cancelled by the close.
class CloseOnExit {
public:
    explicit CloseOnExit(db::Table& table) : table_(table) {}
    ~CloseOnExit() { table_.close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    db::Table& table_;
};

int copyRows(RowSource& source, db::Table& target, const CopyRules& rules) {
    // Set up before open(), so the target is closed even when opening throws.
    CloseOnExit closeTarget(target);
    target.open();
    const std::string tableName = target.tableName();
    const std::vector<db::FieldDef>& sourceFields = source.fields();

    // The target field of each source field (-1: dropped), and for the classes the place of "fMei".
    std::vector<int> targetOf(sourceFields.size(), -1);
    std::vector<bool> isMei2(sourceFields.size(), false);
    const db::Field mei = target.findField("fMei");
    for (std::size_t i = 0; i < sourceFields.size(); ++i) {
        if (rules.mei2IntoMei && sourceFields[i].name == "fMei2") {
            isMei2[i] = true;
            continue;
        }
        // The first target field that matches wins. Two source fields whose names differ only in
        // case share one target, and the later one overwrites the earlier.
        for (int t = 0; t < target.fieldCount(); ++t) {
            if (text::equalsNoCase(target.field(t).name(), sourceFields[i].name)) {
                targetOf[i] = t;
                break;
            }
        }
    }

    int rows = 0;
    std::vector<db::Value> values;
    while (source.next(values)) {
        ++rows;
        // Checked before append(), so there is no pending row to cancel; the loops below index
        // values by the source's field positions.
        if (values.size() != sourceFields.size()) {
            throw RowCopyError(source.name(), tableName, rows, {}, "フィールドの数が違います");
        }
        target.append();
        std::string fieldName;
        try {
            for (std::size_t i = 0; i < sourceFields.size(); ++i) {
                fieldName = sourceFields[i].name;
                if (isMei2[i]) {
                    // A null or empty value is skipped instead of assigned, so it cannot wipe a
                    // "fMei" already set in this row.
                    if (mei && values[i].isText() && !values[i].text().empty()) {
                        assign(mei, sourceFields[i], values[i]);
                    }
                } else if (targetOf[i] >= 0) {
                    assign(target.field(targetOf[i]), sourceFields[i], values[i]);
                }
            }
            // Errors from zero filling or posting concern the row as a whole, so the last field
            // copied must not be named.
            fieldName.clear();
            for (int t = 0; t < target.fieldCount(); ++t) {
                const db::Field field = target.field(t);
                if (rules.keepColorBlank && field.name() == "fColor") {
                    continue;
                }
                // Runs after all assignments, so it catches both fields without a source and
                // fields given a null.
                if (zeroFilled(field.type()) && field.isNull()) {
                    field.setInteger(0);
                }
            }
            target.post();
        } catch (const db::KeyViolation& e) {
            target.cancel();
            throw RowCopyError(source.name(), tableName, rows, {}, e.what());
        } catch (const RowCopyError&) {
            // Passed on unchanged; the handler below would otherwise wrap the finished message in
            // a second one.
            target.cancel();
            throw;
        } catch (const std::exception& e) {
            target.cancel();
            throw RowCopyError(source.name(), tableName, rows, fieldName, e.what());
        }
    }
    return rows;
}

}  // namespace

// The base class is initialised before the members, so the message is built from the parameters
// while they are still intact, ahead of the moves.
RowCopyError::RowCopyError(std::string source, std::string table, int row, std::string field,
                           const std::string& cause)
    : std::runtime_error(source + ": 行 " + std::to_string(row) +
                         (field.empty() ? std::string() : " フィールド「" + field + "」") + ": " + cause +
                         "（変換先 " + table + "）"),
      source_(std::move(source)),
      table_(std::move(table)),
      row_(row),
      field_(std::move(field)) {}

int CopyHinRows(RowSource& TblWok, db::Table& TblHin) {
    return copyRows(TblWok, TblHin, {.keepColorBlank = true});
}

int CopyDisRows(RowSource& TblWok, db::Table& TblDis) {
    return copyRows(TblWok, TblDis, {});
}

int CopyKisRows(RowSource& TblWok, db::Table& TblKis) {
    return copyRows(TblWok, TblKis, {});
}

int CopyFukRows(RowSource& TblWok, db::Table& TblFuk) {
    return copyRows(TblWok, TblFuk, {});
}

int CopyMstRows(RowSource& TblWok, db::Table& TblMst) {
    return copyRows(TblWok, TblMst, {.mei2IntoMei = true});
}

}  // namespace tools
