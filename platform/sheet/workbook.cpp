#include "platform/sheet/workbook.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xlsxwriter.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <tuple>
#include <unordered_map>

#include "platform/text/ascii.h"

namespace sheet {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

std::string cellName(int row, int col) {
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(row);
}

[[noreturn]] void failCall(lxw_error error, const std::string& what) {
    throw SheetError(what + ": " + lxw_strerror(error));
}

void check(lxw_error error, const std::string& what) {
    if (error != LXW_NO_ERROR) {
        failCall(error, what);
    }
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

std::uint8_t borderStyle(std::uint8_t weight) {
    switch (weight) {
        case 0:
            return LXW_BORDER_NONE;
        case 1:
            return LXW_BORDER_HAIR;
        case 2:
            return LXW_BORDER_THIN;
        default:
            return LXW_BORDER_MEDIUM;
    }
}

// The style as it is saved: the sheet's size and the default font filled in.
Style effective(Style style, double sheetFontSize) {
    if (style.fontName.empty()) {
        style.fontName = std::string(kDefaultFontName);
    }
    if (style.fontSize <= 0) {
        style.fontSize = sheetFontSize > 0 ? sheetFontSize : kDefaultFontSize;
    }
    return style;
}

// One library format per distinct effective style of the workbook. Sizes that agree to six
// decimals share a format. A workbook holds a few dozen styles and tens of thousands of cells,
// so a look-up compares the stored style's fields in place rather than building a key or a copy.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* book) : book_(book) {}

    // The format of `style` as saved on a sheet of font size `sheetFontSize`.
    lxw_format* get(const Style& style, double sheetFontSize) {
        const std::string_view fontName = style.fontName.empty() ? kDefaultFontName : style.fontName;
        const double fontSize = style.fontSize > 0  ? style.fontSize
                                : sheetFontSize > 0 ? sheetFontSize
                                                    : kDefaultFontSize;
        const std::int64_t sizeKey = std::llround(fontSize * 1e6);
        const std::uint64_t flags = flagsOf(style);
        if (last_ != nullptr && last_->matches(style.numberFormat, fontName, sizeKey, flags)) {
            return last_->format;
        }
        std::vector<Entry>& bucket =
            buckets_[flags ^ static_cast<std::uint64_t>(sizeKey) * 0x9E3779B97F4A7C15ULL];
        for (Entry& e : bucket) {
            if (e.matches(style.numberFormat, fontName, sizeKey, flags)) {
                last_ = &e;
                return e.format;
            }
        }
        lxw_format* format = make(effective(style, sheetFontSize));
        bucket.push_back({style.numberFormat, std::string(fontName), sizeKey, flags, format});
        last_ = nullptr;  // the bucket may have moved its entries
        return format;
    }

private:
    struct Entry {
        std::string numberFormat;
        std::string fontName;
        std::int64_t sizeKey = 0;
        std::uint64_t flags = 0;
        lxw_format* format = nullptr;

        bool matches(std::string_view number, std::string_view font, std::int64_t size,
                     std::uint64_t f) const {
            return flags == f && sizeKey == size && numberFormat == number && fontName == font;
        }
    };

    static std::uint64_t flagsOf(const Style& s) {
        std::uint64_t v = 0;
        for (const unsigned part :
             {unsigned(s.bold), unsigned(s.hAlign), unsigned(s.vAlign), unsigned(s.left), unsigned(s.right),
              unsigned(s.top), unsigned(s.bottom)}) {
            v = (v << 8) | (part & 0xFFu);
        }
        return v;
    }

    lxw_format* make(const Style& style) {
        lxw_format* format = workbook_add_format(book_);
        if (format == nullptr) {
            throw SheetError("書式を作成できません");
        }
        format_set_font_name(format, style.fontName.c_str());
        format_set_font_size(format, style.fontSize);
        if (style.bold) {
            format_set_bold(format);
        }
        if (!style.numberFormat.empty()) {
            format_set_num_format(format, style.numberFormat.c_str());
        }
        switch (style.hAlign) {
            case HAlign::Left:
                format_set_align(format, LXW_ALIGN_LEFT);
                break;
            case HAlign::Center:
                format_set_align(format, LXW_ALIGN_CENTER);
                break;
            case HAlign::Right:
                format_set_align(format, LXW_ALIGN_RIGHT);
                break;
            case HAlign::General:
                break;
        }
        if (style.vAlign == VAlign::Top) {
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        } else if (style.vAlign == VAlign::Center) {
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (style.left != 0) {
            format_set_left(format, borderStyle(style.left));
        }
        if (style.right != 0) {
            format_set_right(format, borderStyle(style.right));
        }
        if (style.top != 0) {
            format_set_top(format, borderStyle(style.top));
        }
        if (style.bottom != 0) {
            format_set_bottom(format, borderStyle(style.bottom));
        }
        return format;
    }

    lxw_workbook* book_;
    std::unordered_map<std::uint64_t, std::vector<Entry>> buckets_;
    const Entry* last_ = nullptr;
};

QByteArray rectanglePng(int widthPx, int heightPx) {
    QImage image(widthPx, heightPx, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);  // 96 dots per inch, as the spreadsheet sizes pictures
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPen pen(Qt::black);
        pen.setWidth(1);
        painter.setPen(pen);
        painter.drawRect(0, 0, widthPx - 1, heightPx - 1);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw SheetError("図形の画像を作成できません");
    }
    return png;
}

// The cells that differ from the sheet's when saved: a merge whose one value stands off its
// top-left cell shows that value there, with the value's font and alignment, and the value's own
// cell is left blank. With them each merge's top-left cell as saved (null: none), in the order of
// the merges: a detail sheet has merges on most of its rows, and every search of its cells walks
// nodes spread over the heap, so a top-left is searched once for both.
struct MergeCells {
    std::map<std::uint64_t, Cell> overrides;
    std::vector<const Cell*> topLefts;
};

MergeCells mergeCells(const Worksheet& ws) {
    const std::map<std::uint64_t, Cell>& cells = ws.cells();
    MergeCells out;
    std::map<std::uint64_t, Cell>& overrides = out.overrides;
    out.topLefts.reserve(ws.merges().size());
    for (const Range& m : ws.merges()) {
        const std::uint64_t topLeft = Worksheet::key(m.firstRow, m.firstCol);
        const auto first = cells.lower_bound(topLeft);
        const bool found = first != cells.end() && first->first == topLeft;
        out.topLefts.push_back(found ? &first->second : nullptr);
        if (found && first->second.kind != CellKind::Blank) {
            continue;
        }
        std::vector<std::uint64_t> valued;
        for (int r = m.firstRow; r <= m.lastRow; ++r) {
            for (auto it = r == m.firstRow ? first : cells.lower_bound(Worksheet::key(r, m.firstCol));
                 it != cells.end() && it->first <= Worksheet::key(r, m.lastCol); ++it) {
                if (it->second.kind != CellKind::Blank) {
                    valued.push_back(it->first);
                }
            }
        }
        if (valued.size() != 1) {
            continue;
        }
        const Cell& moved = cells.at(valued.front());
        Cell target = found ? first->second : Cell{};
        target.kind = moved.kind;
        target.text = moved.text;
        target.number = moved.number;
        target.style.fontName = moved.style.fontName;
        target.style.fontSize = moved.style.fontSize;
        target.style.bold = moved.style.bold;
        target.style.hAlign = moved.style.hAlign;
        target.style.vAlign = moved.style.vAlign;
        target.style.numberFormat = moved.style.numberFormat;
        Cell& saved = overrides[topLeft];
        saved = std::move(target);
        out.topLefts.back() = &saved;
        Cell source = moved;
        source.kind = CellKind::Blank;
        source.text.clear();
        overrides[valued.front()] = std::move(source);
    }
    return out;
}

// The workbook's own font (its normal style, the cells without a format of their own, and the unit
// of every column width) is the face the layouts were measured in, not the library's western
// default: an office program that lacks the western face would widen every column and spread a
// sheet over twice its pages. The first format of a new workbook is that default.
void setDefaultFont(lxw_workbook* book) {
    lxw_format* normal = STAILQ_FIRST(book->formats);
    if (normal == nullptr) {
        throw SheetError("書式を作成できません");
    }
    format_set_font_name(normal, std::string(kDefaultFontName).c_str());
    format_set_font_size(normal, kDefaultFontSize);
    // A theme's font scheme would win over the name in the spreadsheet program.
    format_set_font_scheme(normal, "");
}

void writeSheet(lxw_workbook* book, lxw_worksheet* out, const Worksheet& ws, FormatCache& formats) {
    const std::string where = "ワークシート「" + ws.name() + "」";
    const double size = ws.fontSize();
    lxw_format* columnFormat = size > 0 ? formats.get(Style{}, size) : nullptr;

    // Columns: explicit widths, and with a sheet-wide size the gaps between them in that size.
    int next = 1;
    for (const auto& [col, width] : ws.columnWidths()) {
        if (columnFormat != nullptr && col > next) {
            check(worksheet_set_column(out, static_cast<lxw_col_t>(next - 1), static_cast<lxw_col_t>(col - 2),
                                       LXW_DEF_COL_WIDTH, columnFormat),
                  where);
        }
        check(worksheet_set_column(out, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1),
                                   width, columnFormat),
              where);
        next = col + 1;
    }
    if (columnFormat != nullptr && next <= kMaxColumns) {
        check(worksheet_set_column(out, static_cast<lxw_col_t>(next - 1),
                                   static_cast<lxw_col_t>(kMaxColumns - 1), LXW_DEF_COL_WIDTH, columnFormat),
              where);
    }
    worksheet_set_default_row(out, ws.defaultRowHeight(), LXW_FALSE);
    for (const auto& [row, height] : ws.rowHeights()) {
        // The library leaves out the height of a row of exactly its own default (15 points), which
        // would then show in the sheet's default height; a hair above 15 is written as "15".
        const double written = height == LXW_DEF_ROW_HEIGHT && ws.defaultRowHeight() != LXW_DEF_ROW_HEIGHT
                                   ? std::nextafter(height, LXW_DEF_ROW_HEIGHT + 1)
                                   : height;
        check(worksheet_set_row(out, static_cast<lxw_row_t>(row - 1), written, nullptr), where);
    }

    const MergeCells merged = mergeCells(ws);
    const std::map<std::uint64_t, Cell>& overrides = merged.overrides;
    for (std::size_t i = 0; i < ws.merges().size(); ++i) {
        const Range& m = ws.merges()[i];
        const Cell* topLeft = merged.topLefts[i];
        const lxw_error error = worksheet_merge_range(
            out, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstCol - 1),
            static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastCol - 1), "",
            formats.get(topLeft != nullptr ? topLeft->style : Style{}, size));
        if (error != LXW_NO_ERROR) {
            failCall(error, where + " " + cellName(m.firstRow, m.firstCol));
        }
    }
    // Every cell after the merges, so that each cell of a merge keeps its own borders.
    const auto writeCell = [&](std::uint64_t key, const Cell& cell) {
        const auto row = static_cast<lxw_row_t>((key >> 16) - 1);
        const auto col = static_cast<lxw_col_t>((key & 0xFFFF) - 1);
        lxw_format* format = formats.get(cell.style, size);
        lxw_error error = LXW_NO_ERROR;
        switch (cell.kind) {
            case CellKind::Text:
                error = cell.text.empty() ? worksheet_write_blank(out, row, col, format)
                                          : worksheet_write_string(out, row, col, cell.text.c_str(), format);
                break;
            case CellKind::Number:
                error = worksheet_write_number(out, row, col, cell.number, format);
                break;
            case CellKind::Blank:
                error = worksheet_write_blank(out, row, col, format);
                break;
        }
        if (error != LXW_NO_ERROR) {
            failCall(error, where + " " + cellName(static_cast<int>(row) + 1, static_cast<int>(col) + 1));
        }
    };
    // The library places pictures as if a row with cells but no height of its own were of its own
    // default height, not the sheet's: such rows get the sheet's height outright. They are noted
    // on the one walk through the cells (the cells come in row order, so a row is noted once
    // however many cells it holds), and a row's height may follow its cells.
    const bool ownDefaultHeight = ws.defaultRowHeight() != LXW_DEF_ROW_HEIGHT;
    std::vector<int> cellRows;
    for (const auto& [key, cell] : ws.cells()) {
        const auto o = overrides.find(key);
        writeCell(key, o != overrides.end() ? o->second : cell);
        const int row = static_cast<int>(key >> 16);
        if (ownDefaultHeight && (cellRows.empty() || cellRows.back() != row)) {
            cellRows.push_back(row);
        }
    }
    for (const auto& [key, cell] : overrides) {
        if (ws.cells().find(key) == ws.cells().end()) {
            writeCell(key, cell);
        }
    }
    if (ownDefaultHeight) {
        for (const Range& m : ws.merges()) {
            for (int r = m.firstRow; r <= m.lastRow; ++r) {
                cellRows.push_back(r);
            }
        }
        std::sort(cellRows.begin(), cellRows.end());
        cellRows.erase(std::unique(cellRows.begin(), cellRows.end()), cellRows.end());
        for (const int row : cellRows) {
            if (!ws.rowHeights().contains(row)) {
                check(worksheet_set_row(out, static_cast<lxw_row_t>(row - 1), ws.defaultRowHeight(), nullptr),
                      where);
            }
        }
    }

    const PageSetup& page = ws.pageSetup();
    if (page.paper != 0) {
        worksheet_set_paper(out, static_cast<std::uint8_t>(page.paper));
    }
    if (page.orientation == Orientation::Landscape) {
        worksheet_set_landscape(out);
    } else if (page.orientation == Orientation::Portrait) {
        worksheet_set_portrait(out);
    }
    if (page.scale != 0) {
        worksheet_set_print_scale(out, static_cast<std::uint16_t>(std::clamp(page.scale, 10, 400)));
    }
    if (page.leftMargin || page.rightMargin || page.topMargin || page.bottomMargin) {
        // The library's defaults (inches) for the margins left unset.
        const auto inches = [](const std::optional<double>& pt, double fallback) {
            return pt ? *pt / 72.0 : fallback;
        };
        worksheet_set_margins(out, inches(page.leftMargin, 0.7), inches(page.rightMargin, 0.7),
                              inches(page.topMargin, 0.75), inches(page.bottomMargin, 0.75));
    }
    // The library sets these only through a header or footer text and refuses 0; the fields are
    // its public state and are written as they stand.
    if (page.headerMargin) {
        out->margin_header = *page.headerMargin / 72.0;
    }
    if (page.footerMargin) {
        out->margin_footer = *page.footerMargin / 72.0;
    }
    std::vector<int> rows = ws.rowBreaks();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.empty()) {
        std::vector<lxw_row_t> breaks;
        for (const int r : rows) {
            breaks.push_back(static_cast<lxw_row_t>(r - 1));
        }
        breaks.push_back(0);
        check(worksheet_set_h_pagebreaks(out, breaks.data()), where);
    }

    // Boxes of one size share their picture (the seal boxes of a cover are three of a size).
    std::map<std::pair<int, int>, QByteArray> pictures;
    for (const Rectangle& box : ws.rectangles()) {
        const int w = std::max(2, static_cast<int>(std::lround(box.width * kPixelsPerPoint)));
        const int h = std::max(2, static_cast<int>(std::lround(box.height * kPixelsPerPoint)));
        QByteArray& png = pictures[{w, h}];
        if (png.isEmpty()) {
            png = rectanglePng(w, h);
        }
        lxw_image_options options{};
        options.x_offset = static_cast<std::int32_t>(std::lround(box.x * kPixelsPerPoint));
        options.y_offset = static_cast<std::int32_t>(std::lround(box.y * kPixelsPerPoint));
        options.x_scale = box.width * kPixelsPerPoint / w;
        options.y_scale = box.height * kPixelsPerPoint / h;
        std::string description;
        options.description = description.data();
        check(worksheet_insert_image_buffer_opt(out, 0, 0,
                                                reinterpret_cast<const unsigned char*>(png.constData()),
                                                static_cast<std::size_t>(png.size()), &options),
              where);
    }
    (void)book;
}

struct BookDeleter {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};

}  // namespace

std::uint8_t& Style::edge(Edge e) {
    switch (e) {
        case Edge::Left:
            return left;
        case Edge::Right:
            return right;
        case Edge::Top:
            return top;
        case Edge::Bottom:
            break;
    }
    return bottom;
}

bool Range::overlaps(const Range& other) const {
    return firstRow <= other.lastRow && other.firstRow <= lastRow && firstCol <= other.lastCol &&
           other.firstCol <= lastCol;
}

bool Range::contains(int row, int col) const {
    return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
}

Worksheet::Worksheet(std::string name) : name_(std::move(name)) {}

void Worksheet::checkCell(int row, int col) {
    if (row < 1 || row > kMaxRows) {
        throw SheetError("行 " + std::to_string(row) + " はワークシートの行数 " + std::to_string(kMaxRows) +
                         " を超えています");
    }
    if (col < 1 || col > kMaxColumns) {
        throw SheetError("列 " + std::to_string(col) + " はワークシートの列数 " +
                         std::to_string(kMaxColumns) + " を超えています");
    }
}

void Worksheet::checkRange(const Range& range) {
    checkCell(range.firstRow, range.firstCol);
    checkCell(range.lastRow, range.lastCol);
    if (range.lastRow < range.firstRow || range.lastCol < range.firstCol) {
        throw SheetError("範囲 " + cellName(range.firstRow, range.firstCol) + ":" +
                         cellName(range.lastRow, range.lastCol) + " が正しくありません");
    }
}

Cell& Worksheet::at(int row, int col) {
    checkCell(row, col);
    const std::uint64_t k = key(row, col);
    // Cells are mostly written in order: given a value and then a style, or a range row by row.
    // The cell used last and the place after it are tried before a search. Cells are never
    // removed, so the remembered one stays valid.
    auto& last = lastCell_.cell;
    if (lastCell_.set) {
        if (last->first == k) {
            return last->second;
        }
        if (last->first < k) {
            const auto next = std::next(last);
            if (next != cells_.end() && next->first == k) {
                last = next;
                return last->second;
            }
            if (next == cells_.end() || next->first > k) {
                last = cells_.emplace_hint(next, std::piecewise_construct, std::forward_as_tuple(k),
                                           std::forward_as_tuple());
                return last->second;
            }
        }
    }
    last = cells_.try_emplace(k).first;
    lastCell_.set = true;
    return last->second;
}

void Worksheet::setText(int row, int col, std::string_view utf8) {
    Cell& c = at(row, col);
    c.kind = CellKind::Text;
    c.text = std::string(utf8);
    c.number = 0;
}

void Worksheet::setNumber(int row, int col, double value) {
    if (!std::isfinite(value)) {
        throw SheetError("セル " + cellName(row, col) + " の数値が正しくありません");
    }
    Cell& c = at(row, col);
    c.kind = CellKind::Number;
    c.text.clear();
    c.number = value;
}

void Worksheet::setDateTime(int row, int col, double serial, std::string_view format) {
    setNumber(row, col, serial);
    at(row, col).style.numberFormat = std::string(format);
}

void Worksheet::setBlank(int row, int col) {
    Cell& c = at(row, col);
    c.kind = CellKind::Blank;
    c.text.clear();
    c.number = 0;
}

Style& Worksheet::style(int row, int col) {
    return at(row, col).style;
}

const Cell* Worksheet::cell(int row, int col) const {
    const auto it = cells_.find(key(row, col));
    return it == cells_.end() ? nullptr : &it->second;
}

void Worksheet::borderAround(const Range& range, std::uint8_t weight) {
    checkRange(range);
    for (int c = range.firstCol; c <= range.lastCol; ++c) {
        style(range.firstRow, c).top = weight;
        style(range.lastRow, c).bottom = weight;
    }
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        style(r, range.firstCol).left = weight;
        style(r, range.lastCol).right = weight;
    }
}

void Worksheet::merge(const Range& range) {
    checkRange(range);
    const auto name = [&range] {
        return cellName(range.firstRow, range.firstCol) + ":" + cellName(range.lastRow, range.lastCol);
    };
    if (range.firstRow == range.lastRow && range.firstCol == range.lastCol) {
        throw SheetError("セル結合 " + name() + " は一つのセルです");
    }
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        const auto row = mergesByRow_.find(r);
        if (row == mergesByRow_.end()) {
            continue;
        }
        for (const std::size_t i : row->second) {
            const Range& m = merges_[i];
            if (m.overlaps(range)) {
                throw SheetError("セル結合 " + name() + " が結合済みの " + cellName(m.firstRow, m.firstCol) +
                                 ":" + cellName(m.lastRow, m.lastCol) + " と重なります");
            }
        }
    }
    merges_.push_back(range);
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        mergesByRow_[r].push_back(merges_.size() - 1);
    }
}

void Worksheet::setColumnWidth(int col, double width) {
    checkCell(1, col);
    columnWidths_[col] = width;
}

void Worksheet::setRowHeight(int row, double points) {
    checkCell(row, 1);
    rowHeights_[row] = points;
}

void Worksheet::addRowBreak(int row) {
    checkCell(row, 1);
    if (std::find(rowBreaks_.begin(), rowBreaks_.end(), row) != rowBreaks_.end() || row == 1) {
        return;
    }
    if (static_cast<int>(rowBreaks_.size()) >= kMaxRowBreaks) {
        throw SheetError("ワークシート「" + name_ + "」の改ページが " + std::to_string(kMaxRowBreaks) +
                         " を超えます");
    }
    rowBreaks_.push_back(row);
}

void Worksheet::addRectangle(const Rectangle& box) {
    if (!(box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0)) {
        throw SheetError("ワークシート「" + name_ + "」の図形の位置か大きさが正しくありません");
    }
    rectangles_.push_back(box);
}

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

Worksheet& Workbook::addSheet(std::string_view name) {
    const std::size_t length = utf8Length(name);
    if (length == 0 || length > 31) {
        throw SheetError("ワークシート名「" + std::string(name) + "」は1から31文字にしてください");
    }
    if (name.find_first_of("[]:*?/\\") != std::string_view::npos || name.front() == '\'' ||
        name.back() == '\'') {
        throw SheetError("ワークシート名「" + std::string(name) + "」に使えない文字があります");
    }
    for (const auto& s : sheets_) {
        if (text::equalsNoCase(s->name(), name)) {
            throw SheetError("ワークシート名「" + std::string(name) + "」は既にあります");
        }
    }
    sheets_.push_back(std::make_unique<Worksheet>(std::string(name)));
    return *sheets_.back();
}

void Workbook::save(const std::string& path) const {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw SheetError("ファイルを作成できません: " + path + " (" + ::strerror(errno) + ")");
    }
    // mkstemp makes the file private; the workbook gets the mode a newly created file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    const std::string temp = pattern;
    const auto removeTemp = [&temp] {
        std::error_code ignored;
        fs::remove(temp, ignored);
    };

    try {
        std::unique_ptr<lxw_workbook, BookDeleter> book(workbook_new(temp.c_str()));
        if (!book) {
            throw SheetError("ブックを作成できません: " + path);
        }
        setDefaultFont(book.get());
        FormatCache formats(book.get());
        std::vector<std::pair<lxw_worksheet*, const Worksheet*>> outs;
        if (sheets_.empty()) {
            if (workbook_add_worksheet(book.get(), nullptr) == nullptr) {
                throw SheetError("ワークシートを作成できません: " + path);
            }
        }
        for (const auto& s : sheets_) {
            lxw_worksheet* out = workbook_add_worksheet(book.get(), s->name().c_str());
            if (out == nullptr) {
                throw SheetError("ワークシート「" + s->name() + "」を作成できません");
            }
            writeSheet(book.get(), out, *s, formats);
        }
        // workbook_close frees the workbook whatever it returns.
        const lxw_error error = workbook_close(book.release());
        if (error != LXW_NO_ERROR) {
            throw SheetError("ファイルを保存できません: " + path + " (" + lxw_strerror(error) + ")");
        }
        // On disk before it takes the target's name, so that a crash never leaves an empty workbook
        // in place of the old one.
        const int written = ::open(temp.c_str(), O_RDONLY);
        if (written < 0 || ::fsync(written) != 0) {
            const int err = errno;
            if (written >= 0) {
                ::close(written);
            }
            throw SheetError("ファイルを保存できません: " + path + " (" + ::strerror(err) + ")");
        }
        ::close(written);
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) {
            throw SheetError("ファイルを保存できません: " + path + " (" + ec.message() + ")");
        }
    } catch (...) {
        removeTemp();
        throw;
    }
}

}  // namespace sheet
