/*
 * Reads a master table into a list of rows and carries the chosen row into the estimate window. A
 * CodeGuideSelect, built by one of the select functions, says what to read; setSelect stores it,
 * Open takes the snapshot, and the row calls then work on that snapshot without touching the
 * table. Each row holds its values in the order of the select's fields, so fieldIndex is the link
 * between a field name and a column. applyCodeGuideChoice takes the current row and writes it only
 * where the focused control or selected column fits the kind of list.
 */
#include "guides/codeguide.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/linecode.h"
#include "core/tfrmdbm.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace guides {

namespace {

using core::TFrmDbm;

// The position in the array is the kind number, so the order has to follow CodeGuideKindNo:
// kGuideUnits is 4 and the fifth row is the unit list.
const std::array<CodeGuideKind, 10> kKinds{{
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [提出先]", &TFrmDbm::TblTis, "fTeiCD", "fTei1", "fTei2", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]", &TFrmDbm::TblTnt, "fTanCD", "fTMei", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [備考]", &TFrmDbm::TblBco, "fBikCD", "fBikou", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [工事項目]", &TFrmDbm::TblKom, "fCD", "fMei", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [単位]", &TFrmDbm::TblTan, "fCode", "fMei", "", 3},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [品種]", &TFrmDbm::TblHsy, "fCD", "fMei", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]", &TFrmDbm::TblSya, "fCD", "fMei1", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [発注先]", &TFrmDbm::TblHat, "fCD", "fMei", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [明細備考]", &TFrmDbm::TblMbc, "fBikCD", "fBikou", "", 0},
    {"ｺｰﾄﾞ ｶﾞｲﾄﾞ [グループ名]", &TFrmDbm::TblGrp, "fCD", "fMei", "", 0},
}};

// Blank, and a value that is neither number nor text, gives "".
std::string valueText(const db::Value& v) {
    if (v.isInteger()) {
        return std::to_string(v.integer());
    }
    if (v.isReal()) {
        return text::floatToStr(v.real());
    }
    return v.isText() ? v.text() : std::string();
}

// The common ground for comparing unlike types: integers widen to double, text is parsed, and
// blank has no number.
std::optional<double> number(const db::Value& v) {
    if (v.isInteger()) {
        return static_cast<double>(v.integer());
    }
    if (v.isReal()) {
        return v.real();
    }
    if (v.isText()) {
        return text::parseFloat(v.text());
    }
    return std::nullopt;
}

// Equality as a comparison in the query language: blank equals nothing, and a number equals the
// text that reads as it.
bool sameValue(const db::Value& a, const db::Value& b) {
    if (a.isNull() || b.isNull()) {
        return false;
    }
    // Two texts are compared as written, so "01" and "1" differ, while the integer 1 equals either
    // of them through the numeric comparison below.
    if (a.isText() && b.isText()) {
        return a.text() == b.text();
    }
    const std::optional<double> x = number(a);
    const std::optional<double> y = number(b);
    // A side that has no number makes the values unequal; it does not count as 0.
    return x && y && *x == *y;
}

// Sort order of a field: blanks first, numbers by value, texts in CP932 byte order.
bool lessValue(const db::Value& a, const db::Value& b) {
    if (a.isNull() || b.isNull()) {
        // Two blanks give false both ways, which the sort needs to treat them as equal.
        return a.isNull() && !b.isNull();
    }
    if (a.isText() && b.isText()) {
        return text::compareSjis(a.text(), b.text()) < 0;
    }
    // Reached when at least one side is not text; a text that is no number then sorts as 0.
    return number(a).value_or(0) < number(b).value_or(0);
}

// A blank field fails the test whatever `part` is.
bool fieldContains(db::Table& t, std::string_view field, std::string_view part) {
    const db::Field f = t.field(field);
    return !f.isNull() && f.asString().find(part) != std::string::npos;
}

bool fieldBegins(db::Table& t, std::string_view field, std::string_view start) {
    const db::Field f = t.field(field);
    return !f.isNull() && f.asString().starts_with(start);
}

// The group code fCD2 is read only on request; a list read without it throws when asked for that
// field.
std::vector<std::string> customerFields(bool withGroup) {
    std::vector<std::string> fields{"fTeiCD", "fTei1", "fTei2"};
    if (withGroup) {
        fields.emplace_back("fCD2");
    }
    return fields;
}

}  // namespace

const CodeGuideKind* codeGuideKind(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kKinds.size())) {
        return nullptr;
    }
    return &kKinds[static_cast<std::size_t>(kind)];
}

// An unknown kind gives a select with the table but no fields. The sort field stays empty, which
// leaves the rows in table order.
CodeGuideSelect kindSelect(int kind, std::string table) {
    const CodeGuideKind* k = codeGuideKind(kind);
    CodeGuideSelect s;
    s.table = std::move(table);
    if (k != nullptr) {
        s.fields = {std::string(k->codeField), std::string(k->nameField)};
        if (!k->secondField.empty()) {
            s.fields.emplace_back(k->secondField);
        }
    }
    return s;
}

CodeGuideSelect customerSelect(std::string table, CustomerOrder order, std::optional<db::Value> group) {
    CodeGuideSelect s;
    s.table = std::move(table);
    s.fields = customerFields(order == CustomerOrder::Code);
    s.group = std::move(group);
    // The sort field has to be among the fields read, because Open sorts the rows it has collected
    // and not the table.
    s.orderBy = order == CustomerOrder::Code        ? "fTeiCD"
                : order == CustomerOrder::NameLine1 ? "fTei1"
                                                    : "fTei2";
    return s;
}

// The group limit works although fCD2 is not among the fields read: the filter looks at the
// table's record, not at the collected row.
CodeGuideSelect searchSelect(std::string table, const CustomerSearch& search,
                             std::optional<db::Value> group) {
    CodeGuideSelect s;
    s.table = std::move(table);
    s.fields = customerFields(false);
    s.tei1Contains = search.tei1;
    s.tei2Contains = search.tei2;
    s.tel1Prefix = search.tel1;
    s.group = std::move(group);
    return s;
}

// --- CodeGuideQuery ---

CodeGuideQuery::CodeGuideQuery(db::Session& session, std::string alias)
    : session_(session), alias_(std::move(alias)) {}

// The old rows are laid out by the old field list, so they are dropped before the select changes;
// otherwise fieldIndex would point into columns of another layout.
void CodeGuideQuery::setSelect(CodeGuideSelect select) {
    Close();
    select_ = std::move(select);
}

// Everything is collected in a local list and the members change only at the end, so an exception
// on the way leaves the query closed. On an open list the call does nothing; Close has to come
// first for a fresh read.
void CodeGuideQuery::Open() {
    if (active_) {
        return;
    }
    std::vector<std::vector<db::Value>> rows;
    {
        // The table object lives only in this block; sorting and display use the collected rows.
        db::Table t(session_, alias_, select_.table);
        t.open();
        std::vector<db::Field> fields;
        for (const std::string& name : select_.fields) {
            // The fields are looked up once before the loop, and f.value() below then reads the
            // record the table stands on.
            fields.push_back(t.field(name));
        }
        const CodeGuideSelect& s = select_;
        // Conditions left empty are skipped and the others must all hold. The filter keeps a
        // reference to select_, which outlives the table object.
        if (s.group || !s.tei1Contains.empty() || !s.tei2Contains.empty() || !s.tel1Prefix.empty()) {
            t.setFilter([&s](db::Table& row) {
                // A group that is set but blank rejects every row, as sameValue never matches a
                // blank.
                if (s.group && !sameValue(row.field("fCD2").value(), *s.group)) {
                    return false;
                }
                if (!s.tei1Contains.empty() && !fieldContains(row, "fTei1", s.tei1Contains)) {
                    return false;
                }
                if (!s.tei2Contains.empty() && !fieldContains(row, "fTei2", s.tei2Contains)) {
                    return false;
                }
                return s.tel1Prefix.empty() || fieldBegins(row, "fTel1", s.tel1Prefix);
            });
            t.setFiltered(true);
        }
        for (t.first(); !t.eof(); t.next()) {
            std::vector<db::Value> row;
            row.reserve(fields.size());
            for (const db::Field& f : fields) {
                row.push_back(f.value());
            }
            rows.push_back(std::move(row));
        }
    }
    if (!select_.orderBy.empty()) {
        // Throws when the sort field is not one of the fields read, still before any member has
        // changed.
        const int key = fieldIndex(select_.orderBy);
        // Stable, so rows with equal keys stay in table order, for example customers sharing the
        // same name line.
        std::stable_sort(rows.begin(), rows.end(), [key](const auto& a, const auto& b) {
            return lessValue(a[static_cast<std::size_t>(key)], b[static_cast<std::size_t>(key)]);
        });
    }
    rows_ = std::move(rows);
    active_ = true;
    current_ = rows_.empty() ? -1 : 0;
    // Sent last, so a listener that asks for rows or the current row already sees the new state.
    rowsChanged();
}

// Closing a closed list sends nothing, so setSelect can call this unconditionally.
void CodeGuideQuery::Close() {
    if (!active_) {
        return;
    }
    active_ = false;
    rows_.clear();
    current_ = -1;
    rowsChanged();
}

void CodeGuideQuery::setRecNo(int row) {
    if (rows_.empty()) {
        return;
    }
    // With five rows, 9 becomes 4 and -3 becomes 0. Next and Prior rely on this at the ends of the
    // list, where the row stays the same and no notice is sent.
    row = std::clamp(row, 0, RecordCount() - 1);
    if (row != current_) {
        current_ = row;
        currentChanged();
    }
}

void CodeGuideQuery::Next() {
    setRecNo(current_ + 1);
}

void CodeGuideQuery::Prior() {
    setRecNo(current_ - 1);
}

// The column is resolved before the search, so an unknown field throws even when the list is
// empty. Finding the row that is already current sends no notice.
bool CodeGuideQuery::Locate(std::string_view field, const db::Value& value) {
    const auto column = static_cast<std::size_t>(fieldIndex(field));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (sameValue(rows_[i][column], value)) {
            setRecNo(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// Field names are compared without regard to ASCII case, as in fieldIndex, so a name accepted here
// does not throw there.
bool CodeGuideQuery::hasField(std::string_view field) const {
    const std::string name = text::lowerAscii(field);
    return std::any_of(select_.fields.begin(), select_.fields.end(),
                       [&name](const std::string& f) { return text::lowerAscii(f) == name; });
}

int CodeGuideQuery::fieldIndex(std::string_view field) const {
    const std::string name = text::lowerAscii(field);
    for (std::size_t i = 0; i < select_.fields.size(); ++i) {
        if (text::lowerAscii(select_.fields[i]) == name) {
            return static_cast<int>(i);
        }
    }
    throw db::Error("Field '" + std::string(field) + "' not found");
}

// The field is checked before the row: an unknown name throws in any case, while a row outside the
// list, or any row of a closed one, gives a blank value.
db::Value CodeGuideQuery::value(int row, std::string_view field) const {
    const int column = fieldIndex(field);
    if (row < 0 || row >= RecordCount()) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string CodeGuideQuery::text(int row, std::string_view field) const {
    return valueText(value(row, field));
}

// Calls nest: after two DisableControls only the second EnableControls sends the notice. A surplus
// call is ignored, so the counter never goes below zero.
void CodeGuideQuery::EnableControls() {
    if (disabled_ > 0 && --disabled_ == 0) {
        rowsChanged();
    }
}

// A notice raised while controls are disabled is not queued; the single one from EnableControls
// stands in for it.
void CodeGuideQuery::rowsChanged() {
    if (disabled_ == 0 && onRowsChanged) {
        onRowsChanged();
    }
}

void CodeGuideQuery::currentChanged() {
    if (disabled_ == 0 && onCurrentChanged) {
        onCurrentChanged();
    }
}

// --- choices ---

bool isLinkLine(db::Table& detail) {
    return core::LinkedItemNo(detail.field("fHinCD")).has_value();
}

namespace {

// A cover-sheet code or text: the header goes into edit state and the edit takes the text.
void writeCover(CodeGuideTarget& target, std::string_view control, const std::string& text) {
    target.headerTable().edit();
    target.setControlText(control, text);
}

// The record is put into edit state before the field is set; posting it is left to others.
void writeLine(CodeGuideTarget& target, std::string_view field, const db::Value& value) {
    db::Table& line = target.detailTable();
    line.edit();
    line.field(field).setValue(value);
}

// Cuts off decimals, so 12.7 is written as 12; blank or unreadable text becomes a blank value.
db::Value asInteger(const db::Value& v) {
    const std::optional<double> n = number(v);
    return n ? db::Value(static_cast<std::int64_t>(*n)) : db::Value();
}

}  // namespace

// The list's kind decides which control or column may receive the value, and the target is asked
// whether that one is active. The checks come before the first write, so any result other than
// Written leaves the estimate as it was.
ChoiceResult applyCodeGuideChoice(int kind, const CodeGuideQuery& list, CodeGuideTarget* target) {
    if (target == nullptr || !target->hasEstimate()) {
        return ChoiceResult::NoEstimate;
    }
    const int row = list.RecNo();
    // A closed or empty list has no current row.
    if (row < 0) {
        return ChoiceResult::NotApplied;
    }
    CodeGuideTarget& t = *target;
    // Writes the code as the edit's text and then moves the focus on to the header field `next`.
    const auto coverCode = [&](std::string_view control, std::string_view field, std::string_view next) {
        if (t.activeControlName() != control) {
            return ChoiceResult::NotApplied;
        }
        writeCover(t, control, list.text(row, field));
        t.focusHeaderField(next);
        return ChoiceResult::Written;
    };
    // Passes the value on with its own type, unlike the code columns below, which go through
    // asInteger.
    const auto lineText = [&](std::string_view column, std::string_view from) {
        if (t.selectedFieldName() != column) {
            return ChoiceResult::NotApplied;
        }
        writeLine(t, column, list.value(row, from));
        return ChoiceResult::Written;
    };

    switch (kind) {
        case kGuideCustomers:
            return coverCode("EditTeiCD", "fTeiCD", "fKeiCD");
        case kGuidePersons:
            return coverCode("EditTanCD", "fTanCD", "fTMei");
        case kGuideRemarks: {
            const std::string active = t.activeControlName();
            // Six edits share the remarks list; the text goes to whichever has the focus, and the
            // focus is not moved on.
            for (std::string_view control :
                 {"EditKouMei", "EditKouBasyo", "EditYuuKigen", "EditBikou", "EdGaiyo", "EdHarai"}) {
                if (active == control) {
                    writeCover(t, control, list.text(row, "fBikou"));
                    return ChoiceResult::Written;
                }
            }
            return ChoiceResult::NotApplied;
        }
        case kGuideItemNames:
            return lineText("fMei", "fMei");
        case kGuideUnits:
            // The unit's name, not its code.
            return lineText("fTani", "fMei");
        case kGuideCategories:
            // The column is tested before the line, so Refused means the right column on a line
            // that may not take the value.
            if (t.selectedFieldName() != "fHinsyu") {
                return ChoiceResult::NotApplied;
            }
            if (isLinkLine(t.detailTable())) {
                return ChoiceResult::Refused;
            }
            writeLine(t, "fHinsyu", asInteger(list.value(row, "fCD")));
            return ChoiceResult::Written;
        case kGuideOwnCompany:
            return coverCode("DbSyaCD", "fCD", "fMisNo2");
        case kGuideSuppliers: {
            if (t.selectedFieldName() != "fHatCD") {
                return ChoiceResult::NotApplied;
            }
            db::Table& line = t.detailTable();
            // Besides link lines, tax, subtotal and comment lines take no supplier.
            const int lineKind = line.field("fGyoKu").asInteger();
            if (isLinkLine(line) || lineKind == core::linekind::kTax ||
                lineKind == core::linekind::kSubtotal || lineKind == core::linekind::kComment) {
                return ChoiceResult::Refused;
            }
            writeLine(t, "fHatCD", asInteger(list.value(row, "fCD")));
            return ChoiceResult::Written;
        }
        case kGuideDetailRemarks:
            return lineText("fBikou", "fBikou");
        case kGuideGroups:
            return coverCode("EdGrpCD", "fCD", "fGrpMei");
        default:
            return ChoiceResult::NotApplied;
    }
}

// With a font height of -12 a text line is 20 pixels and a customer row 40, so a client height of
// 500 less a tool bar of 30 gives 470 / 40 = 11 rows. A font height of 8 or more would make the
// divisor zero or negative, hence the early return.
int codeGuideRowCount(int clientHeight, int toolBarHeight, int fontHeight, bool customers) {
    const int line = 8 - fontHeight;
    const int rowHeight = customers ? 2 * line : line;
    if (rowHeight <= 0) {
        return 1;
    }
    return std::max(1, (clientHeight - toolBarHeight) / rowHeight);
}

}  // namespace guides
