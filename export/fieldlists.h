#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The field lists of the export dialogs without their grids: the catalogues of the fields that can
// be exported, the lists the user chose from them, and the settings file that keeps those choices
// ("ExpMei50.dat" and its siblings).
namespace exports {

// A field as the lists show it: its caption and its id (the table field's name).
struct ExportField {
    std::string caption;
    std::string id;
    bool operator==(const ExportField&) const = default;
};

// The 39 header fields in catalogue order.
const std::vector<ExportField>& HeaderFieldCatalogue();

// Every field of the window's line table in the table's order, the supplier name `fHatMei` after
// the supplier code, without the key, the picture and the hidden bookkeeping fields; captions are
// the fields' display labels without blanks. `bunMei1` and `bunMei2` name the two extra cost groups
// (empty: not named).
std::vector<ExportField> LineFieldCatalogue(std::string_view bunMei1, std::string_view bunMei2);

// The line fields of the detail grid's columns in column order, as the default line list: the
// columns of fields that are not in `catalogue` (the key, the item number, the hidden ones) are
// left out, and so are a second column of a field and the cost fields (cost quantity, cost, master
// cost, cost amount and the cost side of the breakdown), which a customer must not get unasked.
std::vector<ExportField> DefaultLineList(const std::vector<std::string>& gridFields,
                                         const std::vector<ExportField>& catalogue);

// A list of chosen fields. It always holds at least one row; a list without fields shows one
// blank row and counts as empty when its first row has neither caption nor id. Rows without an id
// (blank rows a settings file asked for) stay in the list and export nothing. Order numbers are
// the rows' positions from 1.
class ChosenFieldList {
public:
    ChosenFieldList() : rows_(1) {}
    explicit ChosenFieldList(std::vector<ExportField> rows);

    const std::vector<ExportField>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.front().caption.empty() && rows_.front().id.empty(); }
    bool contains(std::string_view id) const;
    // The rows that have an id, in order.
    std::vector<ExportField> fields() const;

    // Adds a field after the last row, or into row 0 when the list is a single row without an id;
    // nothing (false) when its id is in the list already, whatever its caption.
    bool add(const ExportField& field);
    // Removes row `row` (0-based): the rows below move up; the only row is blanked instead.
    void remove(int row);
    // Moves row `from` to position `to` (both 0-based), as a drag does.
    void move(int from, int to);

private:
    std::vector<ExportField> rows_;
};

// What the settings file keeps: the output kind (the index of the kind choice), the header-block
// switch and both chosen lists.
struct ExportSettings {
    int kind = 0;
    bool cover = true;
    ChosenFieldList header;
    ChosenFieldList lines;
};

// A settings file that cannot be read; the text says why, without the file's name.
class ExportSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's bytes: CP932, CR LF. Line 1 "kind,cover"; the header block (1000 + rows with the
// title row, the captions, the ids) only when the header list is not empty; the line block (2000 +
// rows, captions, ids) always.
std::string FormatExportSettings(const ExportSettings& settings);

// Reads a settings file over `current` (the dialog as built). A kind beyond the last of
// `kindCount` choices selects the last. Ids that are not in their catalogue are dropped with their
// rows, so a damaged or hand-edited file cannot make an export fail; a list left without a field
// keeps one blank row. Lines may end in CR LF or LF. Throws ExportSettingsError when the kind or
// a row count is no number; `current` is then the caller's to keep.
ExportSettings ParseExportSettings(std::string_view bytes, const ExportSettings& current, int kindCount,
                                   const std::vector<ExportField>& headerCatalogue,
                                   const std::vector<ExportField>& lineCatalogue);

}  // namespace exports
