#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/table.h"
#include "platform/db/value.h"

namespace core {
class TFrmDbm;
}
namespace db {
class Session;
}

// The logic of the code guide, apart from its window: which master each list reads, which rows in
// which order, the customer search, and what a choice writes into the estimate window.
namespace guides {

// The lists of the code guide (TFrmGid::Kind).
enum CodeGuideKindNo : std::int16_t {
    kGuideCustomers = 0,
    kGuidePersons = 1,
    kGuideRemarks = 2,
    kGuideItemNames = 3,
    kGuideUnits = 4,
    kGuideCategories = 5,
    kGuideOwnCompany = 6,
    kGuideSuppliers = 7,
    kGuideDetailRemarks = 8,
    kGuideGroups = 9,
};

// The caption before the first list is loaded.
inline constexpr std::string_view kCodeGuideCaption = "ｺｰﾄﾞ ｶﾞｲﾄﾞ";

// One list: its caption, the data module's table object of its master (whose table name the list
// reads), the fields of the panel's three texts (the third empty when the list has none) and its
// panel column count (0: the grid's initial count).
struct CodeGuideKind {
    std::string_view caption;
    db::Table core::TFrmDbm::*master;
    std::string_view codeField;
    std::string_view nameField;
    std::string_view secondField;
    int columns;
};

// The list of `kind`; nullptr outside 0 to 9.
const CodeGuideKind* codeGuideKind(int kind);

// What a list reads: fields of the rows of one table of the master folder that pass every
// condition set, in the order asked.
struct CodeGuideSelect {
    std::string table;
    std::vector<std::string> fields;
    // Customers of one group only (fCD2 equal to it). A blank value, which is what a group list
    // without rows offers, matches no customer.
    std::optional<db::Value> group;
    std::string tei1Contains;  // fTei1 holds this text somewhere
    std::string tei2Contains;  // fTei2 holds this text somewhere
    std::string tel1Prefix;    // fTel1 begins with this text
    // Sort field; empty: the table's own order (its primary key).
    std::string orderBy;
};

// The plain list of `kind` on `table` (all rows, the table's own order).
CodeGuideSelect kindSelect(int kind, std::string table);

// The customer commands of the tool bar: "ｺｰﾄﾞ順", "提出先上順", "提出先下順", each limited to
// `group` when grouping is on.
enum class CustomerOrder { Code, NameLine1, NameLine2 };
CodeGuideSelect customerSelect(std::string table, CustomerOrder order, std::optional<db::Value> group);

// The texts of the customer search dialog.
struct CustomerSearch {
    std::string tei1;
    std::string tei2;
    std::string tel1;
    bool empty() const { return tei1.empty() && tei2.empty() && tel1.empty(); }
};
// The customers found by `search` (name texts anywhere in their line, the phone number from its
// start; every text taken literally), limited to `group` when grouping is on, in table order.
CodeGuideSelect searchSelect(std::string table, const CustomerSearch& search, std::optional<db::Value> group);

// The rows a list shows, read once when it opens; the query objects of the guide. The rows are a
// snapshot: after a master changes, closing and opening the list reads it again.
class CodeGuideQuery {
public:
    // Tables are found through `session` under `alias`.
    CodeGuideQuery(db::Session& session, std::string alias);

    const CodeGuideSelect& select() const { return select_; }
    // Closes the list and sets what it reads.
    void setSelect(CodeGuideSelect select);

    // Reads the rows; the first becomes current. Throws db::Error when the table or a field is
    // missing; the list stays closed then.
    void Open();
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    // The current row from 0; -1 when there is none.
    int RecNo() const { return current_; }
    // Makes `row` current (clamped to the rows).
    void setRecNo(int row);
    void Next();
    void Prior();
    // Goes to the first row whose `field` equals `value` (a number and its text are equal). False,
    // and the current row is kept, when no row has it. Throws db::Error for a field the list does
    // not read.
    bool Locate(std::string_view field, const db::Value& value);

    // A field of a row, and its text (a number in decimal, blank as ""). Throws db::Error for a
    // field the list does not read.
    db::Value value(int row, std::string_view field) const;
    std::string text(int row, std::string_view field) const;
    bool hasField(std::string_view field) const;

    // Bound views hear of new rows (or a closed list) and of a new current row. While controls
    // are disabled nothing is sent; enabling them sends one rows-changed.
    std::function<void()> onRowsChanged;
    std::function<void()> onCurrentChanged;
    void DisableControls() { ++disabled_; }
    void EnableControls();

private:
    int fieldIndex(std::string_view field) const;
    void rowsChanged();
    void currentChanged();

    db::Session& session_;
    std::string alias_;
    CodeGuideSelect select_;
    std::vector<std::vector<db::Value>> rows_;
    bool active_ = false;
    int current_ = -1;
    int disabled_ = 0;
};

// What the code guide needs of the program around it: the current estimate window (FrmMis) that
// receives a choice, and the main window that owns the guide. The main window implements it.
class CodeGuideTarget {
public:
    virtual ~CodeGuideTarget() = default;

    // Whether an estimate window is open; the other estimate calls are made only when it is.
    virtual bool hasEstimate() = 0;
    // The component name of the estimate window's focused control ("EditTeiCD"); "" when none.
    virtual std::string activeControlName() = 0;
    // The field name of the selected column of its detail grid DBGrd1; "" when none.
    virtual std::string selectedFieldName() = 0;
    // Its header table TblKen and its detail table TblMei (on the current line).
    virtual db::Table& headerTable() = 0;
    virtual db::Table& detailTable() = 0;
    // Sets the text of a cover-sheet edit named by its component name.
    virtual void setControlText(std::string_view control, const std::string& text) = 0;
    // Focuses the control that shows a header field ("fKeiCD").
    virtual void focusHeaderField(std::string_view field) = 0;

    // The main window takes the focus back, and with it the active estimate window.
    virtual void focusMainWindow() = 0;
    // Whether "ｶﾞｲﾄﾞ自動表示(&A)" is checked.
    virtual bool autoGuide() = 0;
    // The guide became visible (true) or was hidden: "ｺｰﾄﾞｶﾞｲﾄﾞ 表示(&G)" follows it.
    virtual void codeGuideShown(bool visible) = 0;
};

// What became of a choice.
enum class ChoiceResult {
    NoEstimate,  // no estimate window: nothing happens
    Written,     // written into the estimate window; the focus goes back to it
    NotApplied,  // the focused control or column takes no value of this list; the focus goes back
    Refused,     // the current line takes no value of this list; the focus stays in the guide
};

// Writes the current row of `list` (a list of `kind`) into the estimate window of `target`.
ChoiceResult applyCodeGuideChoice(int kind, const CodeGuideQuery& list, CodeGuideTarget* target);

// A detail line that links a construction item (core::LinkedItemNo).
bool isLinkLine(db::Table& detail);

// Panel rows of the guide's grid for a client height: the tool bar's height is taken off (shown or
// not) and the rest divided by the row height, two text lines for customers and one for every
// other list, a text line being 8 − `fontHeight` pixels (the font height is negative for a point
// size). At least one row.
int codeGuideRowCount(int clientHeight, int toolBarHeight, int fontHeight, bool customers);

}  // namespace guides
