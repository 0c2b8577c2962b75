/*
 * Keeps the items of one category in memory, with an order and a current row, and reports changes
 * through three callbacks. Open and Refresh have read() walk the item table and pick rows by
 * InCategory; the finished list then replaces the one held. Each replacement or reordering is
 * framed by rowsChanging and rowsChanged, and the current row is announced after them, so a view
 * has its rows before it is sent to one.
 */
#include "guides/materialquery.h"

#include <algorithm>
#include <utility>

#include "core/linecode.h"
#include "guides/materialguide.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace guides {

bool InCategory(const ItemRow& item, int category, const std::vector<int>& classes) {
    if (item.fHinsyu == category) {
        return true;
    }
    // An item's own category wins over its class. With 1000 codes to a class, item 12034 belongs
    // to class 12; it is found through that class only while its own category is 0.
    return item.fHinsyu == 0 &&
           std::find(classes.begin(), classes.end(), item.fCD / core::code::kClassSize) != classes.end();
}

namespace {

// A comparison of two rows by one field: negative, zero or positive.
using RowCompare = std::function<int(const ItemRow&, const ItemRow&)>;

template <class T>
int compareValues(const T& a, const T& b) {
    // Needs only operator<, so one template serves whole numbers and prices.
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::optional<RowCompare> comparisonOf(std::string_view field) {
    const std::string f = text::upperAscii(field);
    // The local name text does not get in the way of text::compareSjis: before :: the compiler
    // looks up only namespaces, types and templates.
    auto text = [](std::string ItemRow::*member) -> RowCompare {
        return
            [member](const ItemRow& a, const ItemRow& b) { return text::compareSjis(a.*member, b.*member); };
    };
    auto number = [](auto ItemRow::*member) -> RowCompare {
        return [member](const ItemRow& a, const ItemRow& b) { return compareValues(a.*member, b.*member); };
    };
    if (f == "FCD")
        return number(&ItemRow::fCD);
    if (f == "FHINSYU")
        return number(&ItemRow::fHinsyu);
    if (f == "FHINBAN")
        return text(&ItemRow::fHinban);
    if (f == "FMEI")
        return text(&ItemRow::fMei);
    if (f == "FTANI")
        return text(&ItemRow::fTani);
    if (f == "FTANKA")
        return number(&ItemRow::fTanka);
    if (f == "FGENKA")
        return number(&ItemRow::fGenka);
    if (f.size() == 6 && f.starts_with("FKAKE") && f[5] >= '1' && f[5] <= '5') {
        // The digit check above keeps k within 0 to 4: fKake3 gives '3' - '1' = 2.
        const int k = f[5] - '1';
        return RowCompare(
            [k](const ItemRow& a, const ItemRow& b) { return compareValues(a.fKake[k], b.fKake[k]); });
    }
    return std::nullopt;
}

}  // namespace

bool SortItems(std::vector<ItemRow>& rows, std::string_view field) {
    const std::optional<RowCompare> compare = comparisonOf(field);
    if (!compare) {
        return false;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const ItemRow& a, const ItemRow& b) {
        const int c = (*compare)(a, b);
        // Equal values fall back to the code, so the result does not depend on how the rows were
        // ordered before.
        return c != 0 ? c < 0 : a.fCD < b.fCD;
    });
    return true;
}

std::string ItemFieldText(const ItemRow& row, std::string_view field) {
    const std::string f = text::upperAscii(field);
    if (f == "FCD")
        return std::to_string(row.fCD);
    if (f == "FHINSYU")
        return std::to_string(row.fHinsyu);
    if (f == "FHINBAN")
        return row.fHinban;
    if (f == "FMEI")
        return row.fMei;
    if (f == "FTANI")
        return row.fTani;
    if (f == "FTANKA")
        return text::floatToStr(row.fTanka);
    if (f == "FGENKA")
        return text::floatToStr(row.fGenka);
    if (f.size() == 6 && f.starts_with("FKAKE") && f[5] >= '1' && f[5] <= '5') {
        return text::floatToStr(row.fKake[f[5] - '1']);
    }
    return {};
}

bool IsItemNumberField(std::string_view field) {
    const std::string f = text::upperAscii(field);
    return f == "FCD" || f == "FHINSYU" || f == "FTANKA" || f == "FGENKA" || f.starts_with("FKAKE");
}

MaterialQuery::MaterialQuery(db::Table& items) : items_(items) {}

void MaterialQuery::Open(int category, std::vector<int> classes) {
    // The read comes before any member is touched, since it may throw; classes is moved only after
    // read has used it.
    std::vector<ItemRow> rows = read(category, classes);
    category_ = category;
    classes_ = std::move(classes);
    order_.clear();
    rowsChanging();
    rows_ = std::move(rows);
    active_ = true;
    current_ = rows_.empty() ? -1 : 0;
    rowsChanged();
    currentChanged();
}

void MaterialQuery::Close() {
    // Category, classes and order stay stored, but Refresh does nothing until the next Open.
    rowsChanging();
    rows_.clear();
    active_ = false;
    current_ = -1;
    rowsChanged();
    currentChanged();
}

void MaterialQuery::Refresh() {
    if (!active_) {
        return;
    }
    // The code is remembered, not the row, because new or removed items shift the positions.
    const std::optional<int> code = CurrentCode();
    std::vector<ItemRow> rows = read(category_, classes_);
    if (!order_.empty()) {
        SortItems(rows, order_);
    }
    rowsChanging();
    rows_ = std::move(rows);
    // A valid row is set before rowsChanged, so that a handler asking for Current() never gets a
    // row beyond the new list.
    current_ = rows_.empty() ? -1 : 0;
    rowsChanged();
    // Locate announces the row itself when it succeeds; the call below covers the other case, so
    // views hear of the current row once.
    if (!code || !Locate(*code)) {
        currentChanged();
    }
}

// Reads into a list of its own, so that a failed read leaves the rows shown as they are.
std::vector<ItemRow> MaterialQuery::read(int category, const std::vector<int>& classes) const {
    std::vector<ItemRow> rows;
    const bool wasOpen = items_.active();
    items_.open();
    db::ControlsDisabled quiet(items_);
    for (items_.first(); !items_.eof(); items_.next()) {
        ItemRow row;
        // Category and code are read first because InCategory needs just these two; the other
        // fields are fetched for matching items alone.
        row.fHinsyu = items_.field("fHinsyu").asInteger();
        row.fCD = items_.field("fCD").asInteger();
        if (!InCategory(row, category, classes)) {
            continue;
        }
        row.fHinban = items_.field("fHinban").asString();
        row.fMei = items_.field("fMei").asString();
        row.fTani = items_.field("fTani").asString();
        row.fTanka = items_.field("fTanka").asFloat();
        row.fGenka = items_.field("fGenka").asFloat();
        for (int k = 0; k < 5; ++k) {
            row.fKake[k] = items_.field("fKake" + std::to_string(k + 1)).asFloat();
        }
        rows.push_back(std::move(row));
    }
    // The table object is left as it was found, open or closed.
    if (!wasOpen) {
        items_.close();
    }
    return rows;
}

bool MaterialQuery::OrderBy(std::string_view field) {
    // Checked first, so an unknown field leaves the stored order and the rows as they are.
    if (!comparisonOf(field)) {
        return false;
    }
    const std::optional<int> code = CurrentCode();
    order_ = std::string(field);
    rowsChanging();
    SortItems(rows_, order_);
    rowsChanged();
    // The old position now holds some other item, so the current row is found again by code. It
    // stays within range meanwhile, as sorting does not change the number of rows.
    if (!code || !Locate(*code)) {
        current_ = rows_.empty() ? -1 : 0;
        currentChanged();
    }
    return true;
}

void MaterialQuery::setCurrent(int row) {
    // -1 is accepted and means no current row. Setting the row already current is silent, which
    // stops a bound view from echoing a move it was just told of.
    if (row < -1 || row >= RecordCount() || row == current_) {
        return;
    }
    current_ = row;
    currentChanged();
}

std::optional<int> MaterialQuery::CurrentCode() const {
    if (current_ < 0 || current_ >= RecordCount()) {
        return std::nullopt;
    }
    return rows_[current_].fCD;
}

bool MaterialQuery::Locate(int code) {
    // A search from the top, as the rows may be in any column's order. Success is announced even
    // when the row number is the same, which Refresh and OrderBy rely on after replacing rows.
    for (int row = 0; row < RecordCount(); ++row) {
        if (rows_[row].fCD == code) {
            current_ = row;
            currentChanged();
            return true;
        }
    }
    return false;
}

void MaterialQuery::rowsChanging() {
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onRowsChanging) {
        onRowsChanging();
    }
}

void MaterialQuery::rowsChanged() {
    if (onRowsChanged) {
        onRowsChanged();
    }
}

void MaterialQuery::currentChanged() {
    if (onCurrentChanged) {
        onCurrentChanged(current_);
    }
}

}  // namespace guides
