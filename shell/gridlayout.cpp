/*
 * Turns column lists, taken from pattern files or the built-in defaults, into stored layout rows,
 * and stored rows into the columns a grid shows. The import functions end in importColumns, which
 * derives the read-only flag and title alignment from the field name alone and rewrites the rows
 * of one key and pattern. DesignedGridColumns applies the same two rules without touching a table,
 * so a change to one has to be made in the other. ColumnsToShow works on rows already read and
 * needs no table either.
 */
#include "shell/gridlayout.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "shell/gridpattern.h"
#include "shell/patternlist.h"

namespace shell {
namespace {

constexpr std::array<std::string_view, 4> kLeftTitled = {"fMei", "fBikou", "fBikou2", "fHatMei"};
constexpr std::array<std::string_view, 19> kReadOnly = {
    "fGen",   "fGyoKu", "fZai",   "fZGen",  "fRoumu", "fRGen",   "fKeihi",  "fKGen",   "fEKei",  "fEGen",
    "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fKake1", "fTeiKin", "fFTanCD", "fFSiki1", "fFSiki2"};

// Whole names are compared, case included, so listing "fBikou" does not cover "fBikou2"; each name
// needs its own entry.
template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int PatternTitleAlign(std::string_view field) {
    return isOneOf(field, kLeftTitled) ? kTitleLeft : kTitleCentre;
}

bool PatternReadOnly(std::string_view field) {
    return isOneOf(field, kReadOnly);
}

namespace {

// The table side of a pattern import: `columns` become the rows 1..n of (`key`, `pattern`); a row
// edited in place keeps the colours it had, a new one has none.
void importColumns(const docfiles::WorkTables& tables, std::string_view key,
                   std::span<const PatternColumn> columns, int pattern) {
    // Read before the store below replaces the rows, because the colours live only there. They are
    // carried over by position, not by field: if the stored rows are A, B and the new columns B,
    // A, then B in row 1 gets the colours A had.
    const std::vector<LayoutRow> stored = ReadGridLayoutRows(tables, key, pattern);
    std::vector<LayoutRow> rows;
    for (const PatternColumn& c : columns) {
        LayoutRow row{c.field, c.width, PatternReadOnly(c.field), {}, {}, PatternTitleAlign(c.field)};
        // rows.size() is the zero-based position of the row being built, as the push comes last.
        // With 3 stored rows and 5 columns, the rows 4 and 5 keep empty colours.
        if (rows.size() < stored.size()) {
            row.fontColor = stored[rows.size()].fontColor;
            row.cellColor = stored[rows.size()].cellColor;
        }
        rows.push_back(std::move(row));
    }
    StoreGridLayoutRows(tables, key, pattern, rows);
}

}  // namespace

bool ImportGridPattern(const docfiles::WorkTables& tables, std::string_view key, const std::string& file,
                       int pattern) {
    std::error_code ec;
    // With the error code passed, a path that cannot be examined counts as no file instead of
    // throwing; a directory of that name gives false too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    const std::vector<PatternColumn> columns = ReadPatternFile(file);
    // A file without columns still ends in true, so ImportGridPatternOrDefault does not put the
    // defaults in its place.
    if (!columns.empty()) {
        importColumns(tables, key, columns, pattern);
    }
    return true;
}

void ImportGridPatternOrDefault(const docfiles::WorkTables& tables, std::string_view key,
                                std::string_view folder, int pattern) {
    // PatternFilePath throws for a pattern without a file kind, so `pattern` must satisfy
    // IsPatternKind even where the defaults would be used. An error while reading an existing file
    // passes on as well and does not lead to the defaults.
    if (!ImportGridPattern(tables, key, PatternFilePath(folder, pattern), pattern)) {
        importColumns(tables, key, PatternOfList(DefaultColumnList(pattern), DefaultWidths()), pattern);
    }
}

std::vector<docfiles::GridColumn> DesignedGridColumns(int pattern) {
    std::vector<docfiles::GridColumn> out;
    for (const PatternColumn& c : PatternOfList(DefaultColumnList(pattern), DefaultWidths())) {
        docfiles::GridColumn g;
        g.pattern = pattern;
        g.fieldName = c.field;
        g.width = c.width;
        g.readOnly = PatternReadOnly(c.field);
        g.titleAlign = PatternTitleAlign(c.field);
        out.push_back(std::move(g));
    }
    return out;
}

void ImportDosGridLayout(const docfiles::WorkTables& tables, std::string_view key, int pattern) {
    const WidthTable widths = DefaultWidths();
    // The estimate pattern's list is the source whatever `pattern` is; `pattern` only selects the
    // rows that are written.
    const std::vector<PatternColumn> defaults = PatternOfList(DefaultColumnList(kPatternEstimate), widths);
    const auto from = std::find_if(defaults.begin(), defaults.end(),
                                   [](const PatternColumn& c) { return c.field == "fGyoNo"; });
    // Searching from `from` keeps the range in order. `fBikou` itself belongs to it, hence to + 1
    // below, but the end iterator must not be advanced: without `fBikou` the range runs to the end
    // of the list, and without `fGyoNo` it is empty.
    const auto to =
        std::find_if(from, defaults.end(), [](const PatternColumn& c) { return c.field == "fBikou"; });
    std::vector<PatternColumn> columns(from, to == defaults.end() ? to : to + 1);
    std::erase_if(columns,
                  [](const PatternColumn& c) { return c.field == "fSouTan" || c.field == "fSouKin"; });
    // The index is used unchecked, so a field added here must be in the catalogue:
    // CatalogueIndexOfField gives -1 otherwise, which the cast would turn into a huge index.
    // `fURL` is at 34 and `fImage` at 35.
    for (const char* field : {"fURL", "fImage"}) {
        columns.push_back({field, widths[static_cast<std::size_t>(CatalogueIndexOfField(field))]});
    }
    importColumns(tables, key, columns, pattern);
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
        // The prefix test takes in `fKaMei0` to `fKaMei5`; the other names must match whole.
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
    // An empty std::function would throw when called, so it is tested first. Pattern 2 named "A"
    // gives "明細 [A]"; 0 or 6 gives plain "明細".
    if (checkedUserPattern >= 1 && checkedUserPattern <= 5 && userPatternName) {
        caption += " [" + userPatternName(checkedUserPattern) + "]";
    }
    return caption;
}

}  // namespace shell
