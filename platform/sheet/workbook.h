#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An in-memory spreadsheet workbook saved as .xlsx: the spreadsheet program's automation that the
// exports were designed for, reduced to what they set on cells, rows, columns and pages. Rows and
// columns count from 1 as the spreadsheet program shows them. Nothing reaches the disk before save().
namespace sheet {

// A cell, row, break or merge the spreadsheet cannot hold, or a file that could not be saved. The
// text names what failed; a failing call leaves the workbook and any file on disk as they were.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRowBreaks = 1023;
// The font and row height the fixed layouts were measured with.
inline constexpr std::string_view kDefaultFontName = "ＭＳ Ｐゴシック";
inline constexpr double kDefaultFontSize = 11.0;
inline constexpr double kDefaultRowHeight = 13.5;

enum class HAlign : std::uint8_t { General, Left, Center, Right };
enum class VAlign : std::uint8_t { Bottom, Top, Center };

// Border weights of one edge: 0 none, 1 hair, 2 thin, 3 medium (continuous, black).
enum class Edge : std::uint8_t { Left, Right, Top, Bottom };

struct Style {
    std::string numberFormat;  // empty: General
    std::string fontName;      // empty: kDefaultFontName
    double fontSize = 0;       // 0: the sheet-wide size, else kDefaultFontSize
    bool bold = false;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    std::uint8_t left = 0, right = 0, top = 0, bottom = 0;

    std::uint8_t& edge(Edge e);
    bool operator==(const Style&) const = default;
};

enum class CellKind : std::uint8_t { Blank, Text, Number };

struct Cell {
    CellKind kind = CellKind::Blank;
    std::string text;
    double number = 0;
    Style style;
};

// A block of cells, first and last row and column included.
struct Range {
    int firstRow = 1;
    int firstCol = 1;
    int lastRow = 1;
    int lastCol = 1;

    bool overlaps(const Range& other) const;
    bool contains(int row, int col) const;
    bool operator==(const Range&) const = default;
};

enum class Orientation : std::uint8_t { Default, Portrait, Landscape };

struct PageSetup {
    int paper = 0;  // the spreadsheet's paper code (9 A4, 13 B5); 0 the printer's default
    Orientation orientation = Orientation::Default;
    // Margins in points; unset ones keep the library's defaults.
    std::optional<double> leftMargin, rightMargin, topMargin, bottomMargin;
    // Header and footer margins in points (0 allowed); unset ones keep the library's 0.3 inch.
    std::optional<double> headerMargin, footerMargin;
    // Print scale in percent (10 to 400); 0 leaves the spreadsheet's 100.
    int scale = 0;
};

// A framed box with a white fill, placed in points from the sheet's top-left corner.
struct Rectangle {
    double x = 0, y = 0, width = 0, height = 0;
};

class Worksheet {
public:
    explicit Worksheet(std::string name);

    const std::string& name() const { return name_; }

    // Values; the cell keeps its style. setDateTime stores days since 1899-12-30 with `format`.
    void setText(int row, int col, std::string_view utf8);
    void setNumber(int row, int col, double value);
    void setDateTime(int row, int col, double serial, std::string_view format);
    void setBlank(int row, int col);
    // The style of a cell, made blank when it had no value.
    Style& style(int row, int col);
    const Cell* cell(int row, int col) const;
    const std::map<std::uint64_t, Cell>& cells() const { return cells_; }

    // Every cell of the range, made where missing, gets `apply`.
    template <typename F>
    void formatRange(const Range& range, F apply) {
        checkRange(range);
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            for (int c = range.firstCol; c <= range.lastCol; ++c) {
                apply(style(r, c));
            }
        }
    }
    // The outer edges of the range in `weight`.
    void borderAround(const Range& range, std::uint8_t weight);

    // Refused (SheetError) when it overlaps a merge already made or is a single cell.
    void merge(const Range& range);
    const std::vector<Range>& merges() const { return merges_; }

    void setColumnWidth(int col, double width);  // in the spreadsheet's character units
    void setRowHeight(int row, double points);
    void setDefaultRowHeight(double points) { defaultRowHeight_ = points; }
    // Font size of every cell and column without a size of its own.
    void setFontSize(double points) { fontSize_ = points; }
    double fontSize() const { return fontSize_; }
    double defaultRowHeight() const { return defaultRowHeight_; }
    const std::map<int, double>& columnWidths() const { return columnWidths_; }
    const std::map<int, double>& rowHeights() const { return rowHeights_; }

    PageSetup& pageSetup() { return pageSetup_; }
    const PageSetup& pageSetup() const { return pageSetup_; }

    // A manual page break above `row`; more than kMaxRowBreaks is refused.
    void addRowBreak(int row);
    const std::vector<int>& rowBreaks() const { return rowBreaks_; }

    void addRectangle(const Rectangle& box);
    const std::vector<Rectangle>& rectangles() const { return rectangles_; }

    static std::uint64_t key(int row, int col) {
        return (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(col);
    }
    static void checkCell(int row, int col);
    static void checkRange(const Range& range);

private:
    Cell& at(int row, int col);

    std::string name_;
    std::map<std::uint64_t, Cell> cells_;
    // The cell at() gave last; a copied or moved sheet starts without one.
    struct CellHint {
        std::map<std::uint64_t, Cell>::iterator cell;
        bool set = false;
        CellHint() = default;
        CellHint(const CellHint&) {}
        CellHint& operator=(const CellHint&) {
            set = false;
            return *this;
        }
    };
    CellHint lastCell_;
    std::vector<Range> merges_;
    std::map<int, std::vector<std::size_t>> mergesByRow_;  // row -> merges_ spanning it
    std::map<int, double> columnWidths_;
    std::map<int, double> rowHeights_;
    double defaultRowHeight_ = kDefaultRowHeight;
    double fontSize_ = 0;
    PageSetup pageSetup_;
    std::vector<int> rowBreaks_;
    std::vector<Rectangle> rectangles_;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A new sheet after the last one. Names follow the spreadsheet's rules: 1 to 31 characters,
    // none of []:*?/\ and unique without regard to case.
    Worksheet& addSheet(std::string_view name);
    std::size_t sheetCount() const { return sheets_.size(); }
    Worksheet& sheet(std::size_t index) { return *sheets_.at(index); }
    const Worksheet& sheet(std::size_t index) const { return *sheets_.at(index); }

    // Writes the workbook beside `path` and renames it over `path` only when complete: a failure
    // (SheetError) leaves no new file and an existing one whole. A workbook without sheets gets one
    // empty "Sheet1", as the spreadsheet program cannot open a workbook of none.
    void save(const std::string& path) const;

private:
    std::vector<std::unique_ptr<Worksheet>> sheets_;
};

}  // namespace sheet
