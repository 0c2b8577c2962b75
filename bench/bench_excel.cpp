// The estimate's workbooks, each against its floor in the same run: the same workbook written with
// bare libxlsxwriter (its cells with their formats, merges, row heights, column widths, page set-up,
// page breaks and pictures, taken once from the product's workbook outside the timing; the formats
// made once per run, as a hand-written program would).
//
// The frame's floor also pays for what the frame's run must do around the workbook, with bare SQLite
// and the bare system calls: the work and master databases opened and closed per run (a run holds no
// connection from the one before), the estimate's rows read by plain statements, and the file written
// beside the target, synced and renamed over it. Without those the ratio would charge the product for
// its duties (reading the estimate, never leaving a half-written file) as if they were overhead.
//
// - FrameWorkbook: the fixed-layout frame (the A4 portrait layout: tables read, pages planned, cells
//   styled, merged and ruled) of a 10,000-line estimate in one item on one worksheet with page breaks.
// - FrameScaling: the same layout over estimates of 1,000, 10,000 and 50,000 lines in items of 1,000
//   lines, a worksheet per item (one worksheet cannot take the page breaks of 50,000 lines).
// - FieldWorkbook: the estimate export's workbook kind (chosen fields, one row per line), 10,000 lines;
//   its floor likewise reads the estimate's rows by plain statements and writes beside the target,
//   synced and renamed over it, as the product's save does.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/amountrows.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "export/excela4portrait.h"
#include "export/excelframe.h"
#include "export/fieldworkbook.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "printing/estimatereport.h"

namespace {

namespace fs = std::filesystem;

const int kLines = bench::Count(10000, 200);
const int kScalingSizes[] = {bench::Count(1000, 100), bench::Count(10000, 200), bench::Count(50000, 400)};
const int kScalingItemLines = bench::Count(1000, 100);
constexpr const char* kMisNo = "FrmMis";

// What the floor writes: a workbook's cells, formats and layout as flat lists.
struct BareBook {
    struct CellOut {
        lxw_row_t row = 0;
        lxw_col_t col = 0;
        sheet::CellKind kind = sheet::CellKind::Blank;
        std::string text;
        double number = 0;
        std::size_t format = 0;
    };
    struct SheetOut {
        std::string name;
        std::vector<std::pair<lxw_col_t, double>> columnWidths;
        double defaultRowHeight = 0;
        std::vector<std::pair<lxw_row_t, double>> rowHeights;
        std::vector<std::pair<sheet::Range, std::size_t>> merges;  // with the top-left cell's format
        std::vector<CellOut> cells;
        sheet::PageSetup page;
        std::vector<lxw_row_t> breaks;  // ended by 0, as the library takes them
        std::vector<sheet::Rectangle> boxes;
    };
    std::vector<sheet::Style> formats;
    std::vector<SheetOut> sheets;
    std::size_t cellCount = 0, mergeCount = 0, breakCount = 0;
};

BareBook BareBookOf(const sheet::Workbook& book) {
    BareBook out;
    std::map<std::string, std::size_t> index;
    const auto formatOf = [&out, &index](sheet::Style style, double sheetSize) {
        if (style.fontName.empty()) {
            style.fontName = std::string(sheet::kDefaultFontName);
        }
        if (style.fontSize <= 0) {
            style.fontSize = sheetSize > 0 ? sheetSize : sheet::kDefaultFontSize;
        }
        std::string key =
            style.numberFormat + '\x01' + style.fontName + '\x01' + std::to_string(style.fontSize);
        for (const int v : {int(style.bold), int(style.hAlign), int(style.vAlign), int(style.left),
                            int(style.right), int(style.top), int(style.bottom)}) {
            key += static_cast<char>('0' + v);
        }
        const auto [it, added] = index.try_emplace(key, out.formats.size());
        if (added) {
            out.formats.push_back(style);
        }
        return it->second;
    };
    for (std::size_t s = 0; s < book.sheetCount(); ++s) {
        const sheet::Worksheet& ws = book.sheet(s);
        BareBook::SheetOut& so = out.sheets.emplace_back();
        so.name = ws.name();
        for (const auto& [col, width] : ws.columnWidths()) {
            so.columnWidths.emplace_back(static_cast<lxw_col_t>(col - 1), width);
        }
        so.defaultRowHeight = ws.defaultRowHeight();
        for (const auto& [row, height] : ws.rowHeights()) {
            const double written = height == LXW_DEF_ROW_HEIGHT && so.defaultRowHeight != LXW_DEF_ROW_HEIGHT
                                       ? std::nextafter(height, LXW_DEF_ROW_HEIGHT + 1)
                                       : height;
            so.rowHeights.emplace_back(static_cast<lxw_row_t>(row - 1), written);
        }
        // Rows with cells but no height of their own get the sheet's height outright on a sheet of
        // another default, or the library would place the pictures below them wrong.
        if (so.defaultRowHeight != LXW_DEF_ROW_HEIGHT) {
            std::set<int> rows;
            for (const auto& [key, cell] : ws.cells()) {
                rows.insert(static_cast<int>(key >> 16));
            }
            for (const sheet::Range& m : ws.merges()) {
                for (int r = m.firstRow; r <= m.lastRow; ++r) {
                    rows.insert(r);
                }
            }
            for (const int row : rows) {
                if (!ws.rowHeights().contains(row)) {
                    so.rowHeights.emplace_back(static_cast<lxw_row_t>(row - 1), so.defaultRowHeight);
                }
            }
        }
        for (const sheet::Range& m : ws.merges()) {
            const sheet::Cell* first = ws.cell(m.firstRow, m.firstCol);
            so.merges.emplace_back(m,
                                   formatOf(first != nullptr ? first->style : sheet::Style{}, ws.fontSize()));
        }
        for (const auto& [key, cell] : ws.cells()) {
            so.cells.push_back({static_cast<lxw_row_t>((key >> 16) - 1),
                                static_cast<lxw_col_t>((key & 0xFFFF) - 1), cell.kind, cell.text, cell.number,
                                formatOf(cell.style, ws.fontSize())});
        }
        so.page = ws.pageSetup();
        so.boxes = ws.rectangles();
        for (const int row : ws.rowBreaks()) {
            so.breaks.push_back(static_cast<lxw_row_t>(row - 1));
        }
        out.cellCount += so.cells.size();
        out.mergeCount += so.merges.size();
        out.breakCount += so.breaks.size();
        so.breaks.push_back(0);
    }
    return out;
}

std::uint8_t bareBorder(std::uint8_t weight) {
    return weight == 1 ? LXW_BORDER_HAIR : weight == 2 ? LXW_BORDER_THIN : LXW_BORDER_MEDIUM;
}

constexpr double kPixelsPerPoint = 96.0 / 72.0;

// A box outlined in black on white, at the spreadsheet's 96 dots per inch.
QByteArray boxPng(int widthPx, int heightPx) {
    QImage image(widthPx, heightPx, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(0, 0, widthPx - 1, heightPx - 1);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The floor: `book` written with bare libxlsxwriter.
bool WriteBare(const BareBook& book, const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    std::vector<lxw_format*> formats;
    for (const sheet::Style& s : book.formats) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, s.fontName.c_str());
        format_set_font_size(f, s.fontSize);
        if (s.bold) {
            format_set_bold(f);
        }
        if (!s.numberFormat.empty()) {
            format_set_num_format(f, s.numberFormat.c_str());
        }
        if (s.hAlign != sheet::HAlign::General) {
            format_set_align(f, s.hAlign == sheet::HAlign::Left     ? LXW_ALIGN_LEFT
                                : s.hAlign == sheet::HAlign::Center ? LXW_ALIGN_CENTER
                                                                    : LXW_ALIGN_RIGHT);
        }
        if (s.vAlign != sheet::VAlign::Bottom) {
            format_set_align(
                f, s.vAlign == sheet::VAlign::Top ? LXW_ALIGN_VERTICAL_TOP : LXW_ALIGN_VERTICAL_CENTER);
        }
        if (s.left != 0) {
            format_set_left(f, bareBorder(s.left));
        }
        if (s.right != 0) {
            format_set_right(f, bareBorder(s.right));
        }
        if (s.top != 0) {
            format_set_top(f, bareBorder(s.top));
        }
        if (s.bottom != 0) {
            format_set_bottom(f, bareBorder(s.bottom));
        }
        formats.push_back(f);
    }
    for (const BareBook::SheetOut& so : book.sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, so.name.c_str());
        for (const auto& [col, width] : so.columnWidths) {
            worksheet_set_column(ws, col, col, width, nullptr);
        }
        worksheet_set_default_row(ws, so.defaultRowHeight, LXW_FALSE);
        for (const auto& [row, height] : so.rowHeights) {
            worksheet_set_row(ws, row, height, nullptr);
        }
        for (const auto& [m, format] : so.merges) {
            worksheet_merge_range(ws, static_cast<lxw_row_t>(m.firstRow - 1),
                                  static_cast<lxw_col_t>(m.firstCol - 1),
                                  static_cast<lxw_row_t>(m.lastRow - 1),
                                  static_cast<lxw_col_t>(m.lastCol - 1), "", formats[format]);
        }
        for (const BareBook::CellOut& c : so.cells) {
            lxw_format* f = formats[c.format];
            if (c.kind == sheet::CellKind::Number) {
                worksheet_write_number(ws, c.row, c.col, c.number, f);
            } else if (c.kind == sheet::CellKind::Text && !c.text.empty()) {
                worksheet_write_string(ws, c.row, c.col, c.text.c_str(), f);
            } else {
                worksheet_write_blank(ws, c.row, c.col, f);
            }
        }
        if (so.page.paper != 0) {
            worksheet_set_paper(ws, static_cast<std::uint8_t>(so.page.paper));
        }
        if (so.page.orientation == sheet::Orientation::Landscape) {
            worksheet_set_landscape(ws);
        }
        if (so.page.scale != 0) {
            worksheet_set_print_scale(ws, static_cast<std::uint16_t>(so.page.scale));
        }
        const sheet::PageSetup& p = so.page;
        if (p.leftMargin || p.rightMargin || p.topMargin || p.bottomMargin) {
            worksheet_set_margins(ws, p.leftMargin.value_or(50.4) / 72.0, p.rightMargin.value_or(50.4) / 72.0,
                                  p.topMargin.value_or(54) / 72.0, p.bottomMargin.value_or(54) / 72.0);
        }
        if (p.headerMargin) {
            ws->margin_header = *p.headerMargin / 72.0;
        }
        if (p.footerMargin) {
            ws->margin_footer = *p.footerMargin / 72.0;
        }
        if (so.breaks.size() > 1) {
            std::vector<lxw_row_t> breaks = so.breaks;  // the library takes them unconst
            worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        // A picture per size drawn in the run, as the seal boxes have no other form the library takes.
        std::map<std::pair<int, int>, QByteArray> pictures;
        for (const sheet::Rectangle& box : so.boxes) {
            const int w = std::max(2, static_cast<int>(std::lround(box.width * kPixelsPerPoint)));
            const int h = std::max(2, static_cast<int>(std::lround(box.height * kPixelsPerPoint)));
            QByteArray& png = pictures[{w, h}];
            if (png.isEmpty()) {
                png = boxPng(w, h);
            }
            lxw_image_options options{};
            options.x_offset = static_cast<std::int32_t>(std::lround(box.x * kPixelsPerPoint));
            options.y_offset = static_cast<std::int32_t>(std::lround(box.y * kPixelsPerPoint));
            options.x_scale = box.width * kPixelsPerPoint / w;
            options.y_scale = box.height * kPixelsPerPoint / h;
            char noDescription[] = "";
            options.description = noDescription;
            worksheet_insert_image_buffer_opt(ws, 0, 0,
                                              reinterpret_cast<const unsigned char*>(png.constData()),
                                              static_cast<std::size_t>(png.size()), &options);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The workbook written beside `target` under a name of its own, on disk before it takes the
// target's name: the product never leaves a half-written file in place of a good one, and the sync
// is most of what that costs.
bool SaveBare(const BareBook& book, const std::string& target) {
    const fs::path path(target);
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    bool saved = WriteBare(book, temp);
    if (saved) {
        const int written = ::open(temp.c_str(), O_RDONLY);
        saved = written >= 0 && ::fsync(written) == 0;
        if (written >= 0) {
            ::close(written);
        }
    }
    saved = saved && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!saved) {
        ::unlink(temp.c_str());
    }
    return saved;
}

using bench::BareDb;
using bench::BareOpen;

// A detail line as the frame keeps it until its pages are laid out.
struct BareLine {
    std::string hinCD, kind, mei, quantity, unit, price, amount, remarks, tanStr, kinStr;
};

// What the floor read in one run; `lines` counts every line row, the items' link lines included.
struct BareRead {
    std::size_t items = 0, lines = 0, headers = 0, headerFields = 0;
};

std::string textOf(const bench::BareStatement& s, int c) {
    return std::string(s.text(c));
}

// The estimate's printed items in their print order, with their print-header codes.
std::vector<std::pair<int, int>> BareItemsInPrintOrder(sqlite3* work, const std::string& misNo) {
    bench::BareStatement kbn(
        work,
        "SELECT \"fKouNo\", \"fPNo\" FROM \"M8KBN.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = "
        "?1 AND \"fFLG\" = 1 ORDER BY \"fMisNo\" COLLATE zolt_sjis, \"fOKouNo\", rowid");
    std::vector<std::pair<int, int>> items;
    kbn.bind(1, misNo);
    while (kbn.step()) {
        items.emplace_back(static_cast<int>(kbn.integer(0)), static_cast<int>(kbn.integer(1)));
    }
    return items;
}

// The rows and columns the frame reads, with plain ranged statements in the frame's order: the
// settings record, the estimate's header, its items in print order (page-break check counts
// included, as the frame counts every item's lines before it writes), and per item its name from
// the link line, its lines and its print header; the own company for the cover.
BareRead ReadBare(const fs::path& root, const std::string& misNo, int ownCompany) {
    BareRead read;
    const BareDb work(BareOpen(root / "work"));
    const BareDb master(BareOpen(root / "master"));
    bench::BareStatement drv(work.get(),
                             "SELECT \"fJyun\", \"fYusen\" FROM \"M8drv.DB\" ORDER BY rowid LIMIT 1");
    if (!drv.step()) {
        throw std::runtime_error("no settings record");
    }
    const bool numbered = drv.integer(0) == 0;
    const bool itemsFirst = drv.integer(1) == 1;
    drv.reset();
    if (numbered) {
        throw std::runtime_error("the floor reads items in their own order only (fJyun 1)");
    }
    bench::BareStatement ken(
        work.get(),
        "SELECT \"fHyodai\", \"fZSyori\", \"fZHasu\", \"fZRitsu\", \"fKin\", \"fZei\", "
        "\"fSouKin\", \"fTMei\", \"fJyo1\", \"fJyo2\", \"fJyo3\", \"fJyo4\", \"fJyo5\", "
        "\"fJyo6\", \"fKMei\", \"fKBasyo\", \"fKigen\", \"fBikou\", \"fGaiyo\", \"fHarai\" "
        "FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = ?1");
    ken.bind(1, misNo);
    if (!ken.step()) {
        throw std::runtime_error("no estimate header");
    }
    std::vector<std::string> header;
    for (int c = 0; c < sqlite3_column_count(ken.handle()); ++c) {
        header.push_back(textOf(ken, c));
    }
    const bool withTax = ken.integer(1) == 3;
    ken.reset();
    read.headerFields = header.size();
    bench::BareStatement sya(master.get(),
                             "SELECT \"fMei1\", \"fMei2\", \"fMei3\", \"fYubin\", \"fAdd1\", \"fAdd2\", "
                             "\"fTel1\", \"fTel2\" FROM \"M8SYA.db\" WHERE \"fCD\" = ?1 LIMIT 1");
    sya.bind(1, ownCompany);
    std::vector<std::string> company;
    if (sya.step()) {
        for (int c = 0; c < 8; ++c) {
            company.push_back(textOf(sya, c));
        }
        sya.reset();
    }

    const std::vector<std::pair<int, int>> items = BareItemsInPrintOrder(work.get(), misNo);
    read.items = items.size();
    bench::BareStatement count(
        work.get(),
        "SELECT count(*) FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = ?1 AND "
        "\"fKouNo\" = ?2");
    std::size_t counted = 0;
    for (const auto& [kouNo, pNo] : items) {
        count.bind(1, misNo).bind(2, kouNo);
        if (count.step()) {
            counted += static_cast<std::size_t>(count.integer(0));
            count.reset();
        }
    }
    bench::BareStatement name(
        work.get(),
        "SELECT \"fMei\" FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = ?1 AND "
        "\"fHinCD\" COLLATE zolt_sjis = ?2 ORDER BY \"fMisNo\" COLLATE zolt_sjis, "
        "\"fKouNo\", \"fGyoNo\", rowid LIMIT 1");
    const std::string price = withTax ? "\"fSouTan\"" : "\"fMTan\"";
    const std::string amount = withTax ? "\"fSouKin\"" : "\"fKin\"";
    bench::BareStatement lines(
        work.get(), "SELECT \"fHinCD\", \"fGyoKu\", \"fMei\", \"fMSu\", \"fTani\", " + price + ", " + amount +
                        ", \"fBikou\", \"fTanStr\", \"fKinStr\" FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" "
                        "COLLATE zolt_sjis = ?1 AND \"fKouNo\" = ?2 ORDER BY \"fMisNo\" COLLATE "
                        "zolt_sjis, \"fKouNo\", \"fGyoNo\", rowid");
    bench::BareStatement prh(
        master.get(),
        "SELECT \"fHinM\", \"fSuM\", \"fTaniM\", \"fTanM\", \"fKinM\", \"fBiM\", \"fHyoM\", "
        "\"fMoji1\", \"fMoji2\" FROM \"M8PRH.db\" WHERE \"fCD\" = ?1 LIMIT 1");
    std::string itemName;
    std::vector<BareLine> itemLines;
    std::vector<std::string> headings;
    const auto findHeader = [&prh, &headings, &read](int code) {
        prh.bind(1, code);
        if (!prh.step()) {
            return false;
        }
        headings.clear();
        for (int c = 0; c < 9; ++c) {
            headings.push_back(textOf(prh, c));
        }
        prh.reset();
        ++read.headers;
        return true;
    };
    for (const auto& [kouNo, pNo] : items) {
        if (kouNo != 0) {
            itemName.clear();
            name.bind(1, misNo).bind(2, std::to_string(kouNo));
            if (name.step()) {
                itemName = textOf(name, 0);
                name.reset();
            }
        }
        itemLines.clear();
        lines.bind(1, misNo).bind(2, kouNo);
        while (lines.step()) {
            BareLine& l = itemLines.emplace_back();
            l.hinCD = textOf(lines, 0);
            l.kind = textOf(lines, 1);
            l.mei = textOf(lines, 2);
            l.quantity = textOf(lines, 3);
            l.unit = textOf(lines, 4);
            l.price = textOf(lines, 5);
            l.amount = textOf(lines, 6);
            l.remarks = textOf(lines, 7);
            l.tanStr = textOf(lines, 8);
            l.kinStr = textOf(lines, 9);
        }
        read.lines += itemLines.size();
        if (pNo == 0 || !findHeader(pNo)) {
            std::optional<int> firstLine;
            if (!itemLines.empty()) {
                firstLine = std::atoi(itemLines.front().hinCD.c_str());
            }
            findHeader(printing::DefaultPrintHeaderCode(kouNo, firstLine, itemsFirst));
        }
    }
    if (counted != read.lines) {
        throw std::runtime_error("line counts differ from the lines read");
    }
    return read;
}

// The rows and columns the field workbook reads, with plain statements in its order: the
// settings record, the estimate's header, its items in print order and per item its lines' kind
// and the chosen fields. Returns the lines read.
std::size_t ReadBareFields(const fs::path& root, const std::string& misNo,
                           const std::vector<std::string>& ids) {
    const BareDb work(BareOpen(root / "work"));
    bench::BareStatement drv(work.get(), "SELECT \"fJyun\" FROM \"M8drv.DB\" ORDER BY rowid LIMIT 1");
    if (!drv.step() || drv.integer(0) == 0) {
        throw std::runtime_error("the floor reads items in their own order only (fJyun 1)");
    }
    drv.reset();
    bench::BareStatement ken(
        work.get(), "SELECT \"fMisNo\" FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = ?1");
    ken.bind(1, misNo);
    if (!ken.step()) {
        throw std::runtime_error("no estimate header");
    }
    ken.reset();
    std::string columns = "\"fGyoKu\"";
    for (const std::string& id : ids) {
        columns += ", \"" + id + "\"";
    }
    bench::BareStatement lines(work.get(),
                               "SELECT " + columns +
                                   " FROM \"M8MEISAI.DB\" WHERE \"fMisNo\" COLLATE zolt_sjis = ?1 "
                                   "AND \"fKouNo\" = ?2 ORDER BY \"fMisNo\" COLLATE zolt_sjis, "
                                   "\"fKouNo\", \"fGyoNo\", rowid");
    std::size_t read = 0;
    std::vector<std::string> row;
    for (const auto& [kouNo, pNo] : BareItemsInPrintOrder(work.get(), misNo)) {
        lines.bind(1, misNo).bind(2, kouNo);
        while (lines.step()) {
            row.clear();
            for (int c = 0; c <= static_cast<int>(ids.size()); ++c) {
                row.push_back(textOf(lines, c));
            }
            benchmark::DoNotOptimize(row.data());
            ++read;
        }
    }
    return read;
}

// An estimate of `lines` lines: in item 0 alone (itemLines 0), or in items of `itemLines` lines
// linked from item 0, written with a worksheet per item or all on one.
class Estimate {
public:
    Estimate(int lines, int itemLines, bool sheetPerItem) {
        root_ = fs::temp_directory_path() / ("zolt_bench_excel_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(lines) + "_" + std::to_string(itemLines));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "master");
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        dbm = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        add(dbm->TblDrv, {{"fJyun", "1"}});
        add(dbm->TblKen, {{"fMisNo", kMisNo}, {"fHyodai", "御見積書"}, {"fZSyori", "1"}, {"fKin", 1000000}});
        const int items = itemLines > 0 ? lines / itemLines : 0;
        for (int k = 0; k <= items; ++k) {
            add(dbm->TblKbn, {{"fMisNo", kMisNo}, {"fKouNo", k}, {"fFLG", 1}});
        }
        {
            db::Table& mei = dbm->TblMei;
            mei.open();
            db::Transaction tx(mei.database());
            for (int k = 1; k <= items; ++k) {
                line(mei, 0, k, std::to_string(k), "工事項目" + std::to_string(k), k);
            }
            for (int i = 1; i <= lines; ++i) {
                const int kouNo = items > 0 ? (i - 1) / itemLines + 1 : 0;
                const int gyoNo = items > 0 ? (i - 1) % itemLines + 1 : i;
                line(mei, kouNo, gyoNo, std::to_string(1000 + i % 300),
                     "配管材料_VP" + std::to_string(i % 50), i);
            }
            tx.commit();
            mei.close();
        }
        job.layout = 3;
        job.dbm = dbm.get();
        job.window.misNo = kMisNo;
        job.options.sheetPerItem = sheetPerItem;
        job.fileName = (root_ / "frame.xlsx").string();
    }
    ~Estimate() {
        dbm.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static void line(db::Table& mei, int kouNo, int gyoNo, const std::string& code, const std::string& name,
                     int i) {
        mei.append();
        mei.field("fMisNo").setString(kMisNo);
        mei.field("fKouNo").setInteger(kouNo);
        mei.field("fGyoNo").setInteger(gyoNo);
        mei.field("fHinCD").setString(code);
        mei.field("fMei").setString(name);
        mei.field("fMSu").setString(std::to_string(i % 17) + ".5");
        mei.field("fTani").setString("m");
        mei.field("fMTan").setString(std::to_string(100 + i % 900));
        mei.field("fKin").setString(std::to_string((100 + i % 900) * (i % 17)));
        mei.post();
    }

    static void add(db::Table& t, const std::vector<std::pair<const char*, db::Value>>& values) {
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        t.close();
    }

    std::string file(const char* name) const { return (root_ / name).string(); }

    exports::EstimateExportJob fieldJob() const {
        return {exports::ExportSourcesOf(*dbm),
                core::CalcTablesOf(*dbm),
                kMisNo,
                3,
                false,
                {},
                {{"名称", "fMei"}, {"数量", "fMSu"}, {"単位", "fTani"}, {"単価", "fMTan"}, {"金額", "fKin"}},
                {},
                {}};
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm;
    exports::ExcelExportJob job;
    std::unique_ptr<BareBook> frameFloor, fieldFloor;
};

// The estimate of the benchmark that runs; the one before goes first, as the work tables' aliases
// are the program's own, not a data module's.
Estimate& estimate(int lines, int itemLines, bool sheetPerItem) {
    static std::unique_ptr<Estimate> current;
    static std::tuple<int, int, bool> key;
    if (!current || key != std::tuple{lines, itemLines, sheetPerItem}) {
        current.reset();
        current = std::make_unique<Estimate>(lines, itemLines, sheetPerItem);
        key = {lines, itemLines, sheetPerItem};
    }
    return *current;
}

void frame(benchmark::State& state, Estimate& e) {
    const exports::ExcelLayoutSpec layout = exports::SetupA4Portrait();
    bench::stamp(state);
    for (auto _ : state) {
        exports::ExcelSheetFrame frame(e.job, layout, -1);
        frame.Run();
    }
}

void bareFrame(benchmark::State& state, Estimate& e) {
    if (!e.frameFloor) {
        const exports::ExcelLayoutSpec layout = exports::SetupA4Portrait();
        exports::ExcelSheetFrame frame(e.job, layout, -1);
        frame.Run();
        e.frameFloor = std::make_unique<BareBook>(BareBookOf(frame.workbook()));
    }
    BareRead read;
    bench::stamp(state);
    for (auto _ : state) {
        read = ReadBare(e.root_, kMisNo, e.job.window.fSyaCD);
        if (!SaveBare(*e.frameFloor, e.file("floor.xlsx"))) {
            state.SkipWithError("the floor's workbook was not saved");
        }
    }
    state.counters["items"] = static_cast<double>(read.items);
    state.counters["lines"] = static_cast<double>(read.lines);
    state.counters["boxes"] = static_cast<double>(e.frameFloor->sheets.front().boxes.size());
    state.counters["sheets"] = static_cast<double>(e.frameFloor->sheets.size());
    state.counters["cells"] = static_cast<double>(e.frameFloor->cellCount);
    state.counters["formats"] = static_cast<double>(e.frameFloor->formats.size());
    state.counters["merges"] = static_cast<double>(e.frameFloor->mergeCount);
    state.counters["breaks"] = static_cast<double>(e.frameFloor->breakCount);
}

void BM_FrameWorkbook(benchmark::State& state) {
    frame(state, estimate(kLines, 0, false));
}

void BM_BareFrameWorkbook(benchmark::State& state) {
    bareFrame(state, estimate(kLines, 0, false));
}

void BM_FieldWorkbook(benchmark::State& state) {
    Estimate& e = estimate(kLines, 0, false);
    const exports::EstimateExportJob job = e.fieldJob();
    bench::stamp(state);
    for (auto _ : state) {
        exports::WriteFieldWorkbook(job, e.file("fields.xlsx"));
    }
}

void BM_BareFieldWorkbook(benchmark::State& state) {
    Estimate& e = estimate(kLines, 0, false);
    if (!e.fieldFloor) {
        sheet::Workbook book;
        exports::FillFieldWorkbook(e.fieldJob(), book);
        e.fieldFloor = std::make_unique<BareBook>(BareBookOf(book));
    }
    std::vector<std::string> ids;
    for (const exports::ExportField& f : e.fieldJob().lineFields) {
        ids.push_back(f.id);
    }
    std::size_t lines = 0;
    bench::stamp(state);
    for (auto _ : state) {
        lines = ReadBareFields(e.root_, kMisNo, ids);
        if (!SaveBare(*e.fieldFloor, e.file("floor-fields.xlsx"))) {
            state.SkipWithError("the floor's workbook was not saved");
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["cells"] = static_cast<double>(e.fieldFloor->cellCount);
    state.counters["formats"] = static_cast<double>(e.fieldFloor->formats.size());
}

void BM_FrameScaling(benchmark::State& state) {
    frame(state, estimate(static_cast<int>(state.range(0)), kScalingItemLines, true));
}

void BM_BareFrameScaling(benchmark::State& state) {
    bareFrame(state, estimate(static_cast<int>(state.range(0)), kScalingItemLines, true));
}

// Each estimate's benchmarks one after another, so each estimate is made once.
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_FrameWorkbook", BM_FrameWorkbook)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFrameWorkbook", BM_BareFrameWorkbook)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FieldWorkbook", BM_FieldWorkbook)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFieldWorkbook", BM_BareFieldWorkbook)->Unit(benchmark::kMillisecond);
    for (const int n : kScalingSizes) {
        benchmark::RegisterBenchmark("BM_FrameScaling", BM_FrameScaling)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_BareFrameScaling", BM_BareFrameScaling)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
    }
}

// The frame of 50,000 lines in two items on one worksheet, which its page breaks do not fit:
// refused before anything is written.
void printRefusal() {
    Estimate& e = estimate(50000, 25000, false);
    const exports::ExcelLayoutSpec layout = exports::SetupA4Portrait();
    const auto start = std::chrono::steady_clock::now();
    try {
        exports::ExcelSheetFrame(e.job, layout, -1).Run();
        std::printf("50,000 lines on one worksheet: written\n");
    } catch (const std::exception& error) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("50,000 lines on one worksheet: refused after %.0f ms: %s\n", ms, error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks();
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    std::printf(
        "floor of each workbook: the same cells with their formats, merges, row heights, column widths, page "
        "set-up and page breaks (taken from the product's workbook once), written with bare libxlsxwriter, "
        "every format made once per run; both floors also open the work database (the frame's the master "
        "database too), read the estimate's rows by plain statements and write beside the target, synced and "
        "renamed over it; the frame's floor also draws the seal boxes\n");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fields = reporter.ratio("BM_FieldWorkbook", "BM_BareFieldWorkbook");
    if (fields > 0) {
        std::printf("field workbook, %d lines / floor: %.2f\n", kLines, fields);
    }
    const double one = reporter.ratio("BM_FrameWorkbook", "BM_BareFrameWorkbook");
    if (one > 0) {
        std::printf("frame workbook, %d lines on one worksheet / floor: %.2f\n", kLines, one);
    }
    reporter.printScaling("frame workbook, a worksheet per 1,000-line item", "BM_FrameScaling",
                          "BM_BareFrameScaling", {std::begin(kScalingSizes), std::end(kScalingSizes)});
    if (!bench::Smoke()) {
        printRefusal();
    }
    benchmark::Shutdown();
    return reporter.exitCode();
}
