#include "shell/gridlayout.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "shell/gridpattern.h"
#include "shell/patternlist.h"

namespace shell {
namespace {

constexpr std::array<std::string_view, 4> kLeftTitled = {"fMei", "fBikou", "fBikou2", "fHatMei"};
constexpr std::array<std::string_view, 19> kReadOnly = {
    "fGen",   "fGyoKu", "fZai",   "fZGen",  "fRoumu", "fRGen",   "fKeihi",  "fKGen",   "fEKei",  "fEGen",
    "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fKake1", "fTeiKin", "fFTanCD", "fFSiki1", "fFSiki2"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

db::Table gridTable(const docfiles::WorkTables& tables) {
    return db::Table(tables.session, tables.database, std::string(kGridTable));
}

bool locateColumn(db::Table& grid, std::string_view key, int pattern, int no) {
    return grid.findKey({db::Value(key), db::Value(pattern), db::Value(no)});
}

// Edits the row (key, pattern, no) or appends it with its key.
void editOrAppend(db::Table& grid, std::string_view key, int pattern, int no) {
    if (locateColumn(grid, key, pattern, no)) {
        grid.edit();
        return;
    }
    grid.append();
    grid.field("fMisNo").setString(key);
    grid.field("fPHyo").setInteger(pattern);
    grid.field("fNo").setInteger(no);
}

// Deletes the rows (key, pattern, m) for m = from, from + 1, ... as long as such a row exists.
void deleteFrom(db::Table& grid, std::string_view key, int pattern, int from) {
    for (int m = from; locateColumn(grid, key, pattern, m); ++m) {
        grid.del();
    }
}

void setColour(const db::Field& field, const std::optional<std::int32_t>& colour) {
    if (colour) {
        field.setInteger(*colour);
    } else {
        field.clear();
    }
}

std::optional<std::int32_t> colourOf(const db::Field& field) {
    if (field.isNull()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(field.asLargeInt());
}

}  // namespace

int PatternTitleAlign(std::string_view field) {
    return isOneOf(field, kLeftTitled) ? kTitleLeft : kTitleCentre;
}

bool PatternReadOnly(std::string_view field) {
    return isOneOf(field, kReadOnly);
}

namespace {

// The table side of a pattern import: `columns` become the rows 1..n of (`key`, `pattern`).
void importColumns(const docfiles::WorkTables& tables, std::string_view key,
                   std::span<const PatternColumn> columns, int pattern) {
    db::Transaction transaction(tables.session.database(tables.database));
    {
        db::Table grid = gridTable(tables);
        grid.open();
        int n = 1;
        for (const PatternColumn& c : columns) {
            editOrAppend(grid, key, pattern, n);
            grid.field("fFldName").setString(c.field);
            grid.field("fWidth").setInteger(c.width);
            grid.field("fRead").setBool(PatternReadOnly(c.field));
            grid.field("fTAlign").setInteger(PatternTitleAlign(c.field));
            grid.post();
            ++n;
        }
        deleteFrom(grid, key, pattern, n);
    }
    transaction.commit();
}

}  // namespace

bool ImportGridPattern(const docfiles::WorkTables& tables, std::string_view key, const std::string& file,
                       int pattern) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    const std::vector<PatternColumn> columns = ReadPatternFile(file);
    if (!columns.empty()) {
        importColumns(tables, key, columns, pattern);
    }
    return true;
}

void ImportGridPatternOrDefault(const docfiles::WorkTables& tables, std::string_view key,
                                std::string_view folder, int pattern) {
    if (!ImportGridPattern(tables, key, PatternFilePath(folder, pattern), pattern)) {
        importColumns(tables, key, PatternOfList(DefaultColumnList(pattern), DefaultWidths()), pattern);
    }
}

void ImportDosGridLayout(const docfiles::WorkTables& tables, std::string_view key, int pattern) {
    const WidthTable widths = DefaultWidths();
    const std::vector<PatternColumn> defaults = PatternOfList(DefaultColumnList(kPatternEstimate), widths);
    const auto from = std::find_if(defaults.begin(), defaults.end(),
                                   [](const PatternColumn& c) { return c.field == "fGyoNo"; });
    const auto to =
        std::find_if(from, defaults.end(), [](const PatternColumn& c) { return c.field == "fBikou"; });
    std::vector<PatternColumn> columns(from, to == defaults.end() ? to : to + 1);
    std::erase_if(columns,
                  [](const PatternColumn& c) { return c.field == "fSouTan" || c.field == "fSouKin"; });
    for (const char* field : {"fURL", "fImage"}) {
        columns.push_back({field, widths[static_cast<std::size_t>(CatalogueIndexOfField(field))]});
    }
    importColumns(tables, key, columns, pattern);
}

void StoreGridLayoutRows(const docfiles::WorkTables& tables, std::string_view key, int pattern,
                         std::span<const LayoutRow> columns) {
    db::Transaction transaction(tables.session.database(tables.database));
    {
        db::Table grid = gridTable(tables);
        grid.open();
        int i = 1;
        for (const LayoutRow& c : columns) {
            editOrAppend(grid, key, pattern, i);
            grid.field("fFldName").setString(c.fieldName);
            grid.field("fWidth").setInteger(c.width);
            grid.field("fRead").setBool(c.readOnly);
            setColour(grid.field("fFColor"), c.fontColor);
            setColour(grid.field("fCColor"), c.cellColor);
            grid.field("fTAlign").setInteger(c.titleAlign);
            grid.post();
            ++i;
        }
        deleteFrom(grid, key, pattern, i);
    }
    transaction.commit();
}

std::vector<LayoutRow> ReadGridLayoutRows(const docfiles::WorkTables& tables, std::string_view key,
                                          int pattern) {
    db::Table grid = gridTable(tables);
    grid.open();
    grid.setRange({db::Value(key), db::Value(pattern)}, {db::Value(key), db::Value(pattern)});
    std::vector<LayoutRow> rows;
    for (grid.first(); !grid.eof(); grid.next()) {
        LayoutRow row;
        row.fieldName = grid.field("fFldName").asString();
        row.width = grid.field("fWidth").asInteger();
        row.readOnly = grid.field("fRead").asBool();
        row.fontColor = colourOf(grid.field("fFColor"));
        row.cellColor = colourOf(grid.field("fCColor"));
        row.titleAlign = grid.field("fTAlign").asInteger();
        rows.push_back(std::move(row));
    }
    return rows;
}

bool DeleteGridLayoutRow(const docfiles::WorkTables& tables, std::string_view key, int pattern, int no) {
    db::Table grid = gridTable(tables);
    grid.open();
    if (!locateColumn(grid, key, pattern, no)) {
        return false;
    }
    grid.del();
    return true;
}

std::vector<ShownColumn> ColumnsToShow(std::span<const LayoutRow> rows, std::string_view taxMode) {
    const bool taxIncluded = taxMode == "3";
    std::vector<ShownColumn> shown;
    for (const LayoutRow& row : rows) {
        const std::string& f = row.fieldName;
        if (!taxIncluded && (f == "fSouTan" || f == "fSouKin")) {
            continue;
        }
        ShownColumn c;
        c.fieldName = f;
        c.width = row.width;
        c.readOnly = row.readOnly;
        c.titleAlign = row.titleAlign;
        const bool hiragana = f == "fMei" || f == "fBikou" || f == "fHatMei" || f.starts_with("fKaMei");
        c.ime = hiragana ? InputMethod::Hiragana : InputMethod::Closed;
        c.rowNumber = f == "fGyoNo";
        shown.push_back(std::move(c));
    }
    return shown;
}

std::string DetailPageCaption(int checkedUserPattern,
                              const std::function<std::string(int)>& userPatternName) {
    std::string caption = "明細";
    if (checkedUserPattern >= 1 && checkedUserPattern <= 5 && userPatternName) {
        caption += " [" + userPatternName(checkedUserPattern) + "]";
    }
    return caption;
}

}  // namespace shell
