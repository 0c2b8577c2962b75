/*
 * Converts the fixed-size binary records of layout files to plain structs and back, for the 225-
 * and 207-byte formats and the 193-byte one. Helpers choose record size and version by extension
 * and cut a file into equal records. Decoders read through RecordIn; encoders write the same
 * offsets through RecordOutput, which zeroes the record first, so the two sides have to change
 * together. Records with several objects are laid out field by field, one array of slots per
 * field, and end at a zero band byte. Detail grid frames depend on the version, so the page header
 * is decoded before them.
 */
#include "layouteditor/layoutrecords.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/text/cp932.h"

namespace layouteditor {
namespace {

// Returns the extension in lower case with its dot: a/B.RP5 gives .rp5. A dot in a folder name
// does not count, so a.b/file gives an empty text.
std::string lowerExtension(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    std::string ext(fileName.substr(dot));
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Bounds-checked little-endian reads from one record; a layout out of step with the record size
// is a programming error, never a read past the buffer.
class RecordIn {
public:
    explicit RecordIn(Record r) : r_(r) {}
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(byte(at)); }
    std::int8_t i8(std::size_t at) const { return static_cast<std::int8_t>(u8(at)); }
    char ch(std::size_t at) const { return byte(at); }
    // Low byte first: the bytes F4 01 give 0x01F4, which is 500. Each byte is checked on its own,
    // so a field that straddles the end of the record throws.
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    // The same bits read as signed: FF FF gives -1.
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::int32_t i32(std::size_t at) const {
        // The upper half is widened to 32 unsigned bits before the shift; shifted as a signed int,
        // a value of 0x8000 or more would not fit.
        const std::uint32_t v =
            static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
        return static_cast<std::int32_t>(v);
    }
    // The four bytes are the bit pattern of the float, not a number to be converted.
    float f32(std::size_t at) const { return std::bit_cast<float>(static_cast<std::uint32_t>(i32(at))); }
    std::string text(std::size_t at, std::size_t width) const {
        // Checking the last byte covers the whole slot. The width must be at least 1.
        check(at + width - 1);
        return text::readSlot(r_.data() + at, width);
    }
    std::size_t size() const { return r_.size(); }

private:
    // Every read ends up here, which keeps a wrong offset from passing unnoticed.
    void check(std::size_t at) const {
        if (at >= r_.size()) {
            throw std::out_of_range("layout record field past its record");
        }
    }
    char byte(std::size_t at) const {
        check(at);
        return r_[at];
    }
    Record r_;
};

// Writing counterpart of RecordIn with the same byte order. The constructor clears the whole
// record, so every byte an encoder leaves out is 0; in slot records that zero band byte is what
// ends the list for readSlots.
class RecordOutput {
public:
    explicit RecordOutput(RecordOut r) : r_(r) { std::fill(r_.begin(), r_.end(), '\0'); }
    void u8(std::size_t at, unsigned v) { byte(at) = static_cast<char>(v & 0xFF); }
    void ch(std::size_t at, char v) { byte(at) = v; }
    // Stores the low 16 bits only. The cast to unsigned comes before the shift, so negative
    // numbers keep their two's complement form: -1 becomes FF FF. Unsigned 16-bit values can be
    // passed as well and come back intact through u16.
    void i16(std::size_t at, int v) {
        u8(at, static_cast<unsigned>(v));
        u8(at + 1, static_cast<unsigned>(v) >> 8);
    }
    // Split into two halves, low half first, to match RecordIn::i32.
    void i32(std::size_t at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        i16(at, static_cast<int>(u & 0xFFFF));
        i16(at + 2, static_cast<int>(u >> 16));
    }
    void f32(std::size_t at, float v) { i32(at, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
    void text(std::size_t at, std::size_t width, std::string_view utf8) {
        // Called for its bounds check alone: it throws before writeSlot could write past the end
        // of the record.
        byte(at + width - 1);
        text::writeSlot(r_.data() + at, width, utf8);
    }
    std::size_t size() const { return r_.size(); }

private:
    char& byte(std::size_t at) {
        if (at >= r_.size()) {
            throw std::out_of_range("layout record field past its record");
        }
        return r_[at];
    }
    RecordOut r_;
};

// Too many objects are an error and not cut off, because dropped objects would be lost from the
// saved layout. The caller has to spread them over several records.
void checkSlots(std::size_t given, std::size_t slots) {
    if (given > slots) {
        throw std::length_error("more layout objects than one record holds");
    }
}

// Inner borders of a grid: 5 columns have 4, and 0 or 1 column has none. The early return also
// keeps colCount - 1u from wrapping round at 0. The cap keeps one grid's positions inside its own
// slot.
std::size_t borderCount(std::uint8_t colCount) {
    return colCount < 2 ? 0 : std::min<std::size_t>(colCount - 1u, kMaxGridBorders);
}

// Offsets of the six pens (width, style) of a grid, slot stride 1.
struct PenOffsets {
    std::size_t width;
    std::size_t style;
};

// Reads the six pens of grid i. In a two-slot record, pen 0 with offsets 39 and 41 has its widths
// at 39 and 40 and its styles at 41 and 42.
template <std::size_t N>
void readPens(const RecordIn& in, const std::array<PenOffsets, N>& at, std::size_t i, Pens& pens) {
    for (std::size_t p = 0; p < kPenCount; ++p) {
        pens[p] = {in.u8(at[p].width + i), in.u8(at[p].style + i)};
    }
}

// Mirror of readPens; both must be given the same offset table.
template <std::size_t N>
void writePens(RecordOutput& out, const std::array<PenOffsets, N>& at, std::size_t i, const Pens& pens) {
    for (std::size_t p = 0; p < kPenCount; ++p) {
        out.u8(at[p].width + i, pens[p].width);
        out.u8(at[p].style + i, pens[p].style);
    }
}

// Offsets of one column slot k (k-th slot at base + stride * k).
struct ColumnLayout {
    // The fields differ in stride: 32 bytes for the font name, 4 for font size and colour, 2 for
    // index, width, item and expense, and 1 for the rest.
    std::size_t index, width, item, font, size, style, spacing, colour, yen, thousands, align, valign,
        expense, wrap;  // wrap 0: not stored
};
// Columns inside a grid frame record, right behind the frame's last byte, 38. There is room for
// three: the indexes lie at 39, 41 and 43, and the widths start at 45.
constexpr ColumnLayout kOldGridColumns{39, 45, 57, 63, 159, 171, 174, 177, 189, 192, 195, 198, 201, 0};
// Columns in a record of their own. Each offset is 37 lower than in the table above, as no frame
// precedes them, and the wrap bytes follow at 170.
constexpr ColumnLayout kColumnRecord{2, 8, 20, 26, 122, 134, 137, 140, 152, 155, 158, 161, 164, 170};

// Reads slot k whether it is used or not; testing for the empty marker is left to readColumns.
GridColumn readColumn(const RecordIn& in, const ColumnLayout& at, std::size_t k) {
    GridColumn c;
    c.index = in.i16(at.index + 2 * k);
    c.width = in.i16(at.width + 2 * k);
    c.item = in.i16(at.item + 2 * k);
    c.fontName = in.text(at.font + 32 * k, 32);
    c.fontSize = in.i32(at.size + 4 * k);
    c.fontStyle = in.u8(at.style + k);
    c.spacing = in.i8(at.spacing + k);
    c.fontColour = in.i32(at.colour + 4 * k);
    c.yen = in.u8(at.yen + k);
    c.thousands = in.u8(at.thousands + k);
    c.alignment = in.u8(at.align + k);
    c.verticalAlignment = in.u8(at.valign + k);
    c.expenseCategory = in.i16(at.expense + 2 * k);
    // Without a stored wrap byte the column keeps the default of GridColumn.
    if (at.wrap != 0) {
        c.wrap = in.u8(at.wrap + k);
    }
    return c;
}

// Mirror of readColumn. Wrap is silently left out where the layout has no place for it.
void writeColumn(RecordOutput& out, const ColumnLayout& at, std::size_t k, const GridColumn& c) {
    out.i16(at.index + 2 * k, c.index);
    out.i16(at.width + 2 * k, c.width);
    out.i16(at.item + 2 * k, c.item);
    out.text(at.font + 32 * k, 32, c.fontName);
    out.i32(at.size + 4 * k, c.fontSize);
    out.u8(at.style + k, c.fontStyle);
    // The cast keeps the bits of a negative spacing, which i8 reads back with its sign.
    out.u8(at.spacing + k, static_cast<std::uint8_t>(c.spacing));
    out.i32(at.colour + 4 * k, c.fontColour);
    out.u8(at.yen + k, c.yen);
    out.u8(at.thousands + k, c.thousands);
    out.u8(at.align + k, c.alignment);
    out.u8(at.valign + k, c.verticalAlignment);
    out.i16(at.expense + 2 * k, c.expenseCategory);
    if (at.wrap != 0) {
        out.u8(at.wrap + k, c.wrap);
    }
}

// Columns of a slot group up to the first empty slot (a marker above 999).
std::vector<GridColumn> readColumns(const RecordIn& in, const ColumnLayout& at, std::size_t slots) {
    std::vector<GridColumn> columns;
    for (std::size_t k = 0; k < slots; ++k) {
        // The index is tested before the rest of the slot is decoded, because an empty slot has no
        // valid content.
        if (in.i16(at.index + 2 * k) > 999) {
            break;
        }
        columns.push_back(readColumn(in, at, k));
    }
    return columns;
}

// Writes the columns from the front and marks each slot left over. The marker is needed because
// the record was zeroed: an index of 0 would read back as a real column 0.
void writeColumns(RecordOutput& out, const ColumnLayout& at, std::span<const GridColumn> columns,
                  std::size_t slots) {
    checkSlots(columns.size(), slots);
    for (std::size_t k = 0; k < slots; ++k) {
        if (k < columns.size()) {
            writeColumn(out, at, k, columns[k]);
        } else {
            out.i16(at.index + 2 * k, kEmptyColumnSlot);
        }
    }
}

// Bytes 2..38 of kinds 10 and 12.
constexpr std::array<PenOffsets, kPenCount> kFramePens{
    {{21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}}};

// Reads the part that detail and take-off grids have in common. Bytes 0 and 1, the kind and the
// part, are left to the callers.
GridFrame readFrame(const RecordIn& in) {
    GridFrame f;
    f.band = in.u8(2);
    f.layout = in.u8(3);
    f.box = {in.i16(4), in.i16(6), in.i16(8), in.i16(10)};
    f.brushColour = in.i32(12);
    f.brushStyle = in.u8(16);
    f.penColour = in.i32(17);
    // Slot 0 is the only one possible here: width and style of each pen lie side by side, so a
    // higher slot would read into the neighbouring field.
    readPens(in, kFramePens, 0, f.pens);
    f.colCount = in.u8(33);
    f.rowCount = in.u8(34);
    f.z = in.i16(35);
    f.linkNo = in.i16(37);
    return f;
}

// Mirror of readFrame. It ends at byte 38, so the caller may use everything from byte 39 on.
void writeFrame(RecordOutput& out, const GridFrame& f) {
    out.u8(2, f.band);
    out.u8(3, f.layout);
    out.i16(4, f.box.left);
    out.i16(6, f.box.top);
    out.i16(8, f.box.width);
    out.i16(10, f.box.height);
    out.i32(12, f.brushColour);
    out.u8(16, f.brushStyle);
    out.i32(17, f.penColour);
    writePens(out, kFramePens, 0, f.pens);
    out.u8(33, f.colCount);
    out.u8(34, f.rowCount);
    out.i16(35, f.z);
    out.i16(37, f.linkNo);
}

// Slot boxes: the four lengths at their own offsets, stride 2 (i16) or 4 (f32) per slot.
struct BoxOffsets {
    std::size_t left, top, width, height;
};

// For slot 2 of a shape record, with left at 15 and top at 29, the values come from bytes 19 and
// 33.
Box readBox(const RecordIn& in, const BoxOffsets& at, std::size_t i) {
    return {in.i16(at.left + 2 * i), in.i16(at.top + 2 * i), in.i16(at.width + 2 * i),
            in.i16(at.height + 2 * i)};
}
void writeBox(RecordOutput& out, const BoxOffsets& at, std::size_t i, const Box& b) {
    out.i16(at.left + 2 * i, b.left);
    out.i16(at.top + 2 * i, b.top);
    out.i16(at.width + 2 * i, b.width);
    out.i16(at.height + 2 * i, b.height);
}
// Same scheme with four-byte floats, as the 193-byte records store their lengths. The offsets must
// come from a table made for that stride.
BoxMM readBoxMM(const RecordIn& in, const BoxOffsets& at, std::size_t i) {
    return {in.f32(at.left + 4 * i), in.f32(at.top + 4 * i), in.f32(at.width + 4 * i),
            in.f32(at.height + 4 * i)};
}
void writeBoxMM(RecordOutput& out, const BoxOffsets& at, std::size_t i, const BoxMM& b) {
    out.f32(at.left + 4 * i, b.left);
    out.f32(at.top + 4 * i, b.top);
    out.f32(at.width + 4 * i, b.width);
    out.f32(at.height + 4 * i, b.height);
}

// Reads slots until the first band byte 0.
template <class T, class ReadSlot>
std::vector<T> readSlots(const RecordIn& in, std::size_t bandAt, std::size_t slots, ReadSlot readSlot) {
    std::vector<T> out;
    for (std::size_t i = 0; i < slots && in.u8(bandAt + i) != 0; ++i) {
        out.push_back(readSlot(i));
    }
    return out;
}

}  // namespace

// The choice rests on the name alone, the content is not looked at. Any other extension, or none,
// means compact records.
std::size_t recordSizeFor(std::string_view fileName) {
    const std::string ext = lowerExtension(fileName);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2" || ext == ".rp3") {
        return kFullRecordSize;
    }
    if (ext == ".mrp") {
        // The 193-byte format, which has decoders of its own further down.
        return kLegacyRecordSize;
    }
    return kCompactRecordSize;
}

// Any other name gives 100, and that includes .rp3 and .mrp. Size and version are separate
// questions: a .rp3 file has full-size records but version 100.
std::int16_t versionFor(std::string_view fileName) {
    const std::string ext = lowerExtension(fileName);
    if (ext == ".rp5") {
        return 500;
    }
    if (ext == ".rp4") {
        return 400;
    }
    if (ext == ".rp2") {
        return 200;
    }
    return 100;
}

// Reads the whole file and cuts it into records of equal length. The failures it detects are
// reported as LayoutFileError with the path. An empty file passes and gives no records, so a
// caller that needs a header has to check for it.
std::vector<std::string> readLayoutRecords(const std::string& path, std::size_t recordSize) {
    std::error_code ec;
    // On some systems a directory opens like a file and fails only when read, so it is refused
    // first. The error_code overload does not throw; a path that does not exist goes on to the
    // open below, which reports the reason.
    if (std::filesystem::is_directory(path, ec)) {
        throw LayoutFileError("レイアウトファイルを開けません: " + path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw LayoutFileError("レイアウトファイルを開けません: " + path + " (" + std::strerror(errno) + ")");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw LayoutFileError("レイアウトファイルを読めません: " + path);
    }
    // A remainder means a damaged file or the wrong record size: with 225-byte records, 450 bytes
    // give two and 451 are refused. Testing for 0 first avoids a division by zero.
    if (recordSize == 0 || bytes.size() % recordSize != 0) {
        throw LayoutFileError("レイアウトファイルの長さが正しくありません: " + path);
    }
    std::vector<std::string> records;
    records.reserve(bytes.size() / recordSize);
    for (std::size_t at = 0; at < bytes.size(); at += recordSize) {
        records.push_back(bytes.substr(at, recordSize));
    }
    return records;
}

// ---- 225- and 207-byte records ----

PageHeader decodePageHeader(Record r) {
    // The last field lies at byte 199, so the same decoder serves the 225- and the 207-byte
    // records.
    const RecordIn in(r);
    PageHeader h;
    h.version = in.i16(1);
    h.reportKind = in.ch(3);
    h.paper = in.i16(4);
    h.customWidth = in.i16(6);
    h.customHeight = in.i16(8);
    h.leftMargin = in.i16(10);
    h.topMargin = in.i16(12);
    h.rightMargin = in.i16(14);
    h.bottomMargin = in.i16(16);
    // Values for the two designs lie side by side: header heights at 18 and 20, title heights at
    // 22 and 24. The rows per page start at 35 because the single byte 34 holds the title band
    // flag.
    for (std::size_t d = 0; d < 2; ++d) {
        h.headerHeight[d] = in.i16(18 + 2 * d);
        h.titleHeight[d] = in.i16(22 + 2 * d);
        h.detailHeight[d] = in.i16(26 + 2 * d);
        h.footerHeight[d] = in.i16(30 + 2 * d);
        h.rowsPerPage[d] = in.i16(35 + 2 * d);
        h.autoRows[d] = in.u8(39 + d);
    }
    h.titleBandUsed = in.u8(34);
    h.printStartPage = in.i16(41);
    h.firstPageNumber = in.i16(43);
    h.pageNumberStyle = in.i16(45);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        h.options[o] = in.u8(48 + o);
    }
    // Three texts of 30 bytes at 54, 84 and 114, ending just before the font name at 144.
    for (std::size_t t = 0; t < 3; ++t) {
        h.headerTexts[t] = in.text(54 + 30 * t, 30);
    }
    h.fontName = in.text(144, 32);
    h.fontSize = in.i32(176);
    h.titleMode = in.ch(180);
    h.titleText = in.text(181, 12);
    h.lastPageTotalOnly = in.u8(193);
    for (std::size_t b = 0; b < 4; ++b) {
        h.design2HasObjects[b] = in.u8(194 + b);
    }
    h.dateStyle = in.u8(198);
    h.dateSeparator = in.ch(199);
    return h;
}

// Mirror of decodePageHeader. It does not touch byte 47 or the bytes from 200 on, which therefore
// stay 0.
void encodePageHeader(const PageHeader& h, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kHeaderRecord);
    out.i16(1, h.version);
    out.ch(3, h.reportKind);
    out.i16(4, h.paper);
    out.i16(6, h.customWidth);
    out.i16(8, h.customHeight);
    out.i16(10, h.leftMargin);
    out.i16(12, h.topMargin);
    out.i16(14, h.rightMargin);
    out.i16(16, h.bottomMargin);
    for (std::size_t d = 0; d < 2; ++d) {
        out.i16(18 + 2 * d, h.headerHeight[d]);
        out.i16(22 + 2 * d, h.titleHeight[d]);
        out.i16(26 + 2 * d, h.detailHeight[d]);
        out.i16(30 + 2 * d, h.footerHeight[d]);
        out.i16(35 + 2 * d, h.rowsPerPage[d]);
        out.u8(39 + d, h.autoRows[d]);
    }
    out.u8(34, h.titleBandUsed);
    out.i16(41, h.printStartPage);
    out.i16(43, h.firstPageNumber);
    out.i16(45, h.pageNumberStyle);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        out.u8(48 + o, h.options[o]);
    }
    for (std::size_t t = 0; t < 3; ++t) {
        out.text(54 + 30 * t, 30, h.headerTexts[t]);
    }
    out.text(144, 32, h.fontName);
    out.i32(176, h.fontSize);
    out.ch(180, h.titleMode);
    out.text(181, 12, h.titleText);
    out.u8(193, h.lastPageTotalOnly);
    for (std::size_t b = 0; b < 4; ++b) {
        out.u8(194 + b, h.design2HasObjects[b]);
    }
    out.u8(198, h.dateStyle);
    out.ch(199, h.dateSeparator);
}

namespace {
// The repeat mark's width: 32 bytes in the full format, its first 10 in the compact one, none in
// ".mrp".
std::size_t repeatTextWidth(std::size_t recordSize) {
    // The three text lines end at byte 192, so the mark starts at 193: 32 bytes fill the 225-byte
    // record exactly, 10 fit into 207 bytes, and a 193-byte record has no room at all.
    if (recordSize >= kFullRecordSize) {
        return 32;
    }
    return recordSize >= kCompactRecordSize ? 10 : 0;
}
}  // namespace

// Serves all three record sizes, because the lines lie at the same offsets in each.
TextLines decodeTextLines(Record r) {
    const RecordIn in(r);
    TextLines t;
    for (std::size_t l = 0; l < 3; ++l) {
        t.lines[l] = in.text(1 + 64 * l, 64);
    }
    // The kind is read from the record itself, since only the estimate text has a repeat mark. For
    // other kinds, and for 193-byte records, repeatText keeps its default.
    if (const std::size_t w = repeatTextWidth(r.size()); w != 0 && in.u8(0) == kEstimateTextRecord) {
        t.repeatText = in.text(193, w);
    }
    return t;
}

// Mirror of decodeTextLines. A repeat mark given for another kind or for a 193-byte record is
// dropped without an error.
void encodeTextLines(RecordKind kind, const TextLines& t, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kind);
    for (std::size_t l = 0; l < 3; ++l) {
        out.text(1 + 64 * l, 64, t.lines[l]);
    }
    if (const std::size_t w = repeatTextWidth(r.size()); w != 0 && kind == kEstimateTextRecord) {
        out.text(193, w, t.repeatText);
    }
}

// Fields are grouped by kind, not by design: the five names of 24 bytes fill 1 to 120, then come
// five header heights, five title heights and so on.
ExtraDesigns decodeExtraDesigns(Record r) {
    const RecordIn in(r);
    ExtraDesigns d;
    for (std::size_t j = 0; j < d.size(); ++j) {
        ExtraDesign& e = d[j];
        e.name = in.text(1 + 24 * j, 24);
        e.headerHeight = in.i16(121 + 2 * j);
        e.titleHeight = in.i16(131 + 2 * j);
        e.detailHeight = in.i16(141 + 2 * j);
        e.footerHeight = in.i16(151 + 2 * j);
        e.rowsPerPage = in.i16(161 + 2 * j);
        e.autoRows = in.u8(171 + j);
        for (std::size_t b = 0; b < 4; ++b) {
            // The flags are ordered by band first and design second: band 1 of design 2 is at 176
            // + 5 + 2 = 183.
            e.hasObjects[b] = in.u8(176 + 5 * b + j);
        }
    }
    return d;
}

// Mirror of decodeExtraDesigns. Every slot is written, also the ones with an empty name, which the
// reader skips.
void encodeExtraDesigns(const ExtraDesigns& d, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kExtraDesignRecord);
    for (std::size_t j = 0; j < d.size(); ++j) {
        const ExtraDesign& e = d[j];
        out.text(1 + 24 * j, 24, e.name);
        out.i16(121 + 2 * j, e.headerHeight);
        out.i16(131 + 2 * j, e.titleHeight);
        out.i16(141 + 2 * j, e.detailHeight);
        out.i16(151 + 2 * j, e.footerHeight);
        out.i16(161 + 2 * j, e.rowsPerPage);
        out.u8(171 + j, e.autoRows);
        for (std::size_t b = 0; b < 4; ++b) {
            out.u8(176 + 5 * b + j, e.hasObjects[b]);
        }
    }
}

namespace {
// In these tables the step from one offset to the next is the slot count times two bytes: 14 for
// seven shapes, 8 for four pictures, 6 for three print items, 4 for two rule grids. A change of
// the slot count would move every offset behind it.
constexpr BoxOffsets kShapeBox{15, 29, 43, 57};
constexpr BoxOffsets kPictureBox{9, 17, 25, 33};
constexpr BoxOffsets kPrintItemBox{7, 13, 19, 25};
constexpr BoxOffsets kRuleGridBox{5, 9, 13, 17};
constexpr std::array<PenOffsets, kPenCount> kRuleGridPens{
    {{39, 41}, {43, 45}, {47, 49}, {51, 53}, {55, 57}, {59, 61}}};
}  // namespace

// Up to seven shapes per record; slot i of a one-byte field is at its offset plus i, of a colour
// at plus 4 * i.
std::vector<Shape> decodeShapes(Record r) {
    const RecordIn in(r);
    return readSlots<Shape>(in, 1, kShapeSlots, [&](std::size_t i) {
        Shape s;
        s.band = in.u8(1 + i);
        s.layout = in.u8(8 + i);
        s.box = readBox(in, kShapeBox, i);
        s.brushColour = in.i32(71 + 4 * i);
        s.brushStyle = in.u8(99 + i);
        s.penColour = in.i32(106 + 4 * i);
        s.penStyle = in.u8(134 + i);
        s.penWidth = in.u8(141 + i);
        s.shape = in.u8(148 + i);
        // Stacking numbers are signed here, unlike in the 193-byte records.
        s.z = in.i16(155 + 2 * i);
        return s;
    });
}

// The count is checked before RecordOutput clears the record, so a refused call leaves the
// caller's buffer as it was. The other slot encoders keep this order.
void encodeShapes(std::span<const Shape> slots, RecordOut r) {
    checkSlots(slots.size(), kShapeSlots);
    RecordOutput out(r);
    out.u8(0, kShapeRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Shape& s = slots[i];
        out.u8(1 + i, s.band);
        out.u8(8 + i, s.layout);
        writeBox(out, kShapeBox, i, s.box);
        out.i32(71 + 4 * i, s.brushColour);
        out.u8(99 + i, s.brushStyle);
        out.i32(106 + 4 * i, s.penColour);
        out.u8(134 + i, s.penStyle);
        out.u8(141 + i, s.penWidth);
        out.u8(148 + i, s.shape);
        out.i16(155 + 2 * i, s.z);
    }
}

// Four pictures per record. Their names take 32 bytes each from 41 on and end at 168, right before
// the autoSize bytes.
std::vector<Picture> decodePictures(Record r) {
    const RecordIn in(r);
    return readSlots<Picture>(in, 1, kPictureSlots, [&](std::size_t i) {
        Picture p;
        p.band = in.u8(1 + i);
        p.layout = in.u8(5 + i);
        p.box = readBox(in, kPictureBox, i);
        p.name = in.text(41 + 32 * i, 32);
        p.autoSize = in.u8(169 + i);
        p.stretch = in.u8(173 + i);
        p.z = in.i16(177 + 2 * i);
        return p;
    });
}

// Mirror of decodePictures; pictures with band 0 must not be passed, as the decoder would stop at
// them.
void encodePictures(std::span<const Picture> slots, RecordOut r) {
    checkSlots(slots.size(), kPictureSlots);
    RecordOutput out(r);
    out.u8(0, kPictureRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Picture& p = slots[i];
        out.u8(1 + i, p.band);
        out.u8(5 + i, p.layout);
        writeBox(out, kPictureBox, i, p.box);
        out.text(41 + 32 * i, 32, p.name);
        out.u8(169 + i, p.autoSize);
        out.u8(173 + i, p.stretch);
        out.i16(177 + 2 * i, p.z);
    }
}

// One text per record, because the 128 bytes of text leave no room for a second. There is no end
// mark to test, so the record is decoded whatever its band; the reader's place check sorts out an
// invalid one.
FreeText decodeFreeText(Record r) {
    const RecordIn in(r);
    FreeText t;
    t.band = in.u8(1);
    t.layout = in.u8(2);
    t.box = {in.i16(3), in.i16(5), in.i16(7), in.i16(9)};
    t.text = in.text(11, 128);
    t.alignment = in.u8(139);
    t.fontName = in.text(140, 32);
    t.fontSize = in.i32(172);
    t.fontStyle = in.u8(176);
    t.z = in.i16(177);
    t.autoSize = in.u8(179);
    t.fontColour = in.i32(180);
    t.gridText = in.u8(184);
    return t;
}

// Mirror of decodeFreeText.
void encodeFreeText(const FreeText& t, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kFreeTextRecord);
    out.u8(1, t.band);
    out.u8(2, t.layout);
    out.i16(3, t.box.left);
    out.i16(5, t.box.top);
    out.i16(7, t.box.width);
    out.i16(9, t.box.height);
    out.text(11, 128, t.text);
    out.u8(139, t.alignment);
    out.text(140, 32, t.fontName);
    out.i32(172, t.fontSize);
    out.u8(176, t.fontStyle);
    out.i16(177, t.z);
    out.u8(179, t.autoSize);
    out.i32(180, t.fontColour);
    out.u8(184, t.gridText);
}

// Three items per record. Fonts start at 40 with 32 bytes each and end at 135, where the sizes
// follow.
std::vector<PrintItem> decodePrintItems(Record r) {
    const RecordIn in(r);
    return readSlots<PrintItem>(in, 1, kPrintItemSlots, [&](std::size_t i) {
        PrintItem p;
        p.band = in.u8(1 + i);
        p.layout = in.u8(4 + i);
        p.box = readBox(in, kPrintItemBox, i);
        // Signed 16 bits, so a negative number can come out of a file; LayoutReader::printItem
        // drops it.
        p.item = in.i16(31 + 2 * i);
        p.alignment = in.u8(37 + i);
        p.fontName = in.text(40 + 32 * i, 32);
        p.fontSize = in.i32(136 + 4 * i);
        p.fontStyle = in.u8(148 + i);
        p.z = in.i16(151 + 2 * i);
        p.autoSize = in.u8(157 + i);
        p.yen = in.u8(160 + i);
        p.thousands = in.u8(163 + i);
        p.spacing = in.i8(166 + i);
        p.wrap = in.u8(169 + i);
        p.fontColour = in.i32(172 + 4 * i);
        p.expenseCategory = in.i16(184 + 2 * i);
        p.linkedColumn = in.i16(190 + 2 * i);
        p.verticalAlignment = in.u8(196 + i);
        return p;
    });
}

// Mirror of decodePrintItems.
void encodePrintItems(std::span<const PrintItem> slots, RecordOut r) {
    checkSlots(slots.size(), kPrintItemSlots);
    RecordOutput out(r);
    out.u8(0, kPrintItemRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PrintItem& p = slots[i];
        out.u8(1 + i, p.band);
        out.u8(4 + i, p.layout);
        writeBox(out, kPrintItemBox, i, p.box);
        out.i16(31 + 2 * i, p.item);
        out.u8(37 + i, p.alignment);
        out.text(40 + 32 * i, 32, p.fontName);
        out.i32(136 + 4 * i, p.fontSize);
        out.u8(148 + i, p.fontStyle);
        out.i16(151 + 2 * i, p.z);
        out.u8(157 + i, p.autoSize);
        out.u8(160 + i, p.yen);
        out.u8(163 + i, p.thousands);
        out.u8(166 + i, static_cast<std::uint8_t>(p.spacing));
        out.u8(169 + i, p.wrap);
        out.i32(172 + 4 * i, p.fontColour);
        out.i16(184 + 2 * i, p.expenseCategory);
        out.i16(190 + 2 * i, p.linkedColumn);
        out.u8(196 + i, p.verticalAlignment);
    }
}

// Two grids per record, each with 38 bytes for its border positions.
std::vector<RuleGrid> decodeRuleGrids(Record r) {
    const RecordIn in(r);
    return readSlots<RuleGrid>(in, 1, kRuleGridSlots, [&](std::size_t i) {
        RuleGrid g;
        g.band = in.u8(1 + i);
        g.layout = in.u8(3 + i);
        g.box = readBox(in, kRuleGridBox, i);
        g.brushColour = in.i32(21 + 4 * i);
        g.brushStyle = in.u8(29 + i);
        g.penColour = in.i32(31 + 4 * i);
        readPens(in, kRuleGridPens, i, g.pens);
        g.colCount = in.u8(63 + i);
        g.rowCount = in.u8(65 + i);
        g.z = in.i16(67 + 2 * i);
        // The count of borders is not stored but follows from the column count. With 5 columns,
        // grid 0 reads four positions at 71, 73, 75 and 77; those of grid 1 start at 71 + 38 =
        // 109.
        for (std::size_t k = 0; k < borderCount(g.colCount); ++k) {
            g.borders.push_back(in.i16(71 + 38 * i + 2 * k));
        }
        return g;
    });
}

void encodeRuleGrids(std::span<const RuleGrid> slots, RecordOut r) {
    checkSlots(slots.size(), kRuleGridSlots);
    RecordOutput out(r);
    out.u8(0, kRuleGridRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const RuleGrid& g = slots[i];
        out.u8(1 + i, g.band);
        out.u8(3 + i, g.layout);
        writeBox(out, kRuleGridBox, i, g.box);
        out.i32(21 + 4 * i, g.brushColour);
        out.u8(29 + i, g.brushStyle);
        out.i32(31 + 4 * i, g.penColour);
        writePens(out, kRuleGridPens, i, g.pens);
        out.u8(63 + i, g.colCount);
        out.u8(65 + i, g.rowCount);
        out.i16(67 + 2 * i, g.z);
        // Positions beyond the column count are not written, as the decoder would not read them.
        // If fewer are given, the rest stay 0 and come back as borders at position 0.
        const std::size_t n = std::min(g.borders.size(), borderCount(g.colCount));
        for (std::size_t k = 0; k < n; ++k) {
            out.i16(71 + 38 * i + 2 * k, g.borders[k]);
        }
    }
}

// From byte 39 on, the same bytes mean columns below version 200 and cell margins from 200 on. The
// wrong version would therefore give plausible but false values and no error.
DetailGrid decodeDetailGrid(Record r, std::int16_t version) {
    const RecordIn in(r);
    DetailGrid g;
    g.frame = readFrame(in);
    if (version < 200) {
        g.oldColumns = readColumns(in, kOldGridColumns, kGridColumnSlots);
    } else {
        for (std::size_t m = 0; m < g.margins.size(); ++m) {
            g.margins[m] = in.i16(39 + 2 * m);
        }
    }
    return g;
}

// The version has to be the one written into the page header, since the decoder has nothing else
// to tell the two forms apart. Depending on it, either margins or oldColumns is ignored.
void encodeDetailGrid(const DetailGrid& g, std::int16_t version, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kDetailGridRecord);
    out.u8(1, kGridFramePart);
    writeFrame(out, g.frame);
    if (version < 200) {
        writeColumns(out, kOldGridColumns, g.oldColumns, kGridColumnSlots);
    } else {
        for (std::size_t m = 0; m < g.margins.size(); ++m) {
            out.i16(39 + 2 * m, g.margins[m]);
        }
    }
}

// Returns the used slots of one record. Each column carries its own index, so a wide grid can be
// spread over several records.
std::vector<GridColumn> decodeGridColumns(Record r) {
    return readColumns(RecordIn(r), kColumnRecord, kGridColumnSlots);
}

// The caller passes at most kGridColumnSlots columns at a time. Here the count is checked after
// the record was cleared, so the buffer is already changed when length_error is thrown.
void encodeGridColumns(std::span<const GridColumn> columns, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kDetailGridRecord);
    out.u8(1, kGridColumnsPart);
    writeColumns(out, kColumnRecord, columns, kGridColumnSlots);
}

// Fixed text of one column, with the column index in front; whether the column exists is for the
// reader to check.
GridText decodeGridText(Record r) {
    const RecordIn in(r);
    return {in.i16(2), in.text(4, 128)};
}

// Mirror of decodeGridText.
void encodeGridText(const GridText& t, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kDetailGridRecord);
    out.u8(1, kGridTextPart);
    out.i16(2, t.column);
    out.text(4, 128, t.text);
}

// The columns have the same place as in old detail grid frames but do not depend on the version.
// Their number is fixed, so they are read without looking for the empty marker.
TakeOffGrid decodeTakeOffGrid(Record r) {
    const RecordIn in(r);
    TakeOffGrid g;
    g.frame = readFrame(in);
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
        g.columns[k] = readColumn(in, kOldGridColumns, k);
    }
    return g;
}

void encodeTakeOffGrid(const TakeOffGrid& g, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kTakeOffGridRecord);
    // Take-off grids have no further parts; the byte is written with this fixed value, and the
    // decoder does not read it.
    out.u8(1, 2);
    writeFrame(out, g.frame);
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
        writeColumn(out, kOldGridColumns, k, g.columns[k]);
    }
    // Marks the third column slot as empty: index offset 39 plus two slots of two bytes is 43.
    // Otherwise its zero would look like column 0 to code that reads up to the marker.
    out.i16(kOldGridColumns.index + 4, kEmptyColumnSlot);
}

// ---- 193-byte records ----

LegacyHeader decodeLegacyHeader(Record r) {
    const RecordIn in(r);
    LegacyHeader h;
    h.paper = in.i16(1);
    h.customWidth = in.f32(3);
    h.customHeight = in.f32(7);
    h.leftMargin = in.f32(11);
    h.topMargin = in.f32(15);
    h.printStartPage = in.i16(19);
    h.firstPageNumber = in.i16(21);
    h.pageNumberStyle = in.i16(23);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        h.options[o] = in.u8(26 + o);
    }
    h.rowsPerPage = {in.i16(32), in.i16(34)};
    // One detail height serves both designs, while header heights and rows come in pairs. Lengths
    // are floats, except the footer height at 190.
    h.detailHeight = in.f32(36);
    h.headerHeight = {in.f32(40), in.f32(44)};
    for (std::size_t t = 0; t < 3; ++t) {
        h.headerTexts[t] = in.text(48 + 30 * t, 30);
    }
    h.reportKind = in.ch(138);
    h.version = in.i16(139);
    h.fontName = in.text(141, 32);
    h.fontSize = in.i32(173);
    h.titleMode = in.ch(177);
    h.titleText = in.text(178, 12);
    h.footerHeight = in.i16(190);
    return h;
}

// Mirror of decodeLegacyHeader. The last field ends at byte 191, so the final byte of the record
// stays 0.
void encodeLegacyHeader(const LegacyHeader& h, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kHeaderRecord);
    out.i16(1, h.paper);
    out.f32(3, h.customWidth);
    out.f32(7, h.customHeight);
    out.f32(11, h.leftMargin);
    out.f32(15, h.topMargin);
    out.i16(19, h.printStartPage);
    out.i16(21, h.firstPageNumber);
    out.i16(23, h.pageNumberStyle);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        out.u8(26 + o, h.options[o]);
    }
    out.i16(32, h.rowsPerPage[0]);
    out.i16(34, h.rowsPerPage[1]);
    out.f32(36, h.detailHeight);
    out.f32(40, h.headerHeight[0]);
    out.f32(44, h.headerHeight[1]);
    for (std::size_t t = 0; t < 3; ++t) {
        out.text(48 + 30 * t, 30, h.headerTexts[t]);
    }
    out.ch(138, h.reportKind);
    out.i16(139, h.version);
    out.text(141, 32, h.fontName);
    out.i32(173, h.fontSize);
    out.ch(177, h.titleMode);
    out.text(178, 12, h.titleText);
    out.i16(190, h.footerHeight);
}

namespace {
// With four-byte floats the step between offsets is the slot count times four: 24 for six shapes,
// 12 for three pictures or print items, 8 for two rule grids.
constexpr BoxOffsets kLegacyShapeBox{13, 37, 61, 85};
constexpr BoxOffsets kLegacySlotBox{7, 19, 31, 43};  // pictures and print items
constexpr BoxOffsets kLegacyRuleGridBox{5, 13, 21, 29};
constexpr std::array<PenOffsets, kPenCount> kLegacyRuleGridPens{
    {{55, 57}, {59, 61}, {63, 65}, {67, 69}, {71, 73}, {75, 77}}};
}  // namespace

// Six shapes fill the record to its last byte: the stacking numbers take 181 to 192.
std::vector<LegacyShape> decodeLegacyShapes(Record r) {
    const RecordIn in(r);
    return readSlots<LegacyShape>(in, 1, kLegacyShapeSlots, [&](std::size_t i) {
        LegacyShape s;
        s.band = in.u8(1 + i);
        s.layout = in.u8(7 + i);
        s.box = readBoxMM(in, kLegacyShapeBox, i);
        s.brushColour = in.i32(109 + 4 * i);
        s.brushStyle = in.u8(133 + i);
        s.penColour = in.i32(139 + 4 * i);
        s.penStyle = in.u8(163 + i);
        s.penWidth = in.u8(169 + i);
        s.shape = in.u8(175 + i);
        // Read as unsigned, so a number above 32767 stays positive.
        s.z = in.u16(181 + 2 * i);
        return s;
    });
}

void encodeLegacyShapes(std::span<const LegacyShape> slots, RecordOut r) {
    checkSlots(slots.size(), kLegacyShapeSlots);
    RecordOutput out(r);
    out.u8(0, kShapeRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const LegacyShape& s = slots[i];
        out.u8(1 + i, s.band);
        out.u8(7 + i, s.layout);
        writeBoxMM(out, kLegacyShapeBox, i, s.box);
        out.i32(109 + 4 * i, s.brushColour);
        out.u8(133 + i, s.brushStyle);
        out.i32(139 + 4 * i, s.penColour);
        out.u8(163 + i, s.penStyle);
        out.u8(169 + i, s.penWidth);
        out.u8(175 + i, s.shape);
        // i16 stores the low 16 bits whatever the sign, so the unsigned number comes back
        // unchanged.
        out.i16(181 + 2 * i, s.z);
    }
}

// Three pictures per record, one fewer than in the larger formats, since their boxes take twice
// the space.
std::vector<LegacyPicture> decodeLegacyPictures(Record r) {
    const RecordIn in(r);
    return readSlots<LegacyPicture>(in, 1, kLegacyPictureSlots, [&](std::size_t i) {
        LegacyPicture p;
        p.band = in.u8(1 + i);
        p.layout = in.u8(4 + i);
        p.box = readBoxMM(in, kLegacySlotBox, i);
        p.name = in.text(55 + 32 * i, 32);
        p.autoSize = in.u8(151 + i);
        p.stretch = in.u8(154 + i);
        p.z = in.u16(157 + 2 * i);
        return p;
    });
}

// Mirror of decodeLegacyPictures.
void encodeLegacyPictures(std::span<const LegacyPicture> slots, RecordOut r) {
    checkSlots(slots.size(), kLegacyPictureSlots);
    RecordOutput out(r);
    out.u8(0, kPictureRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const LegacyPicture& p = slots[i];
        out.u8(1 + i, p.band);
        out.u8(4 + i, p.layout);
        writeBoxMM(out, kLegacySlotBox, i, p.box);
        out.text(55 + 32 * i, 32, p.name);
        out.u8(151 + i, p.autoSize);
        out.u8(154 + i, p.stretch);
        out.i16(157 + 2 * i, p.z);
    }
}

// This format has no place for a font colour or a gridText flag, so the struct is filled from the
// fields up to byte 187.
LegacyFreeText decodeLegacyFreeText(Record r) {
    const RecordIn in(r);
    LegacyFreeText t;
    t.band = in.u8(1);
    t.layout = in.u8(2);
    t.box = {in.f32(3), in.f32(7), in.f32(11), in.f32(15)};
    t.text = in.text(19, 128);
    t.alignment = in.u8(147);
    t.fontName = in.text(148, 32);
    t.fontSize = in.i32(180);
    t.fontStyle = in.u8(184);
    t.z = in.u16(185);
    t.autoSize = in.u8(187);
    return t;
}

// Mirror of decodeLegacyFreeText; the box is written field by field because a single object needs
// no slot offsets.
void encodeLegacyFreeText(const LegacyFreeText& t, RecordOut r) {
    RecordOutput out(r);
    out.u8(0, kFreeTextRecord);
    out.u8(1, t.band);
    out.u8(2, t.layout);
    out.f32(3, t.box.left);
    out.f32(7, t.box.top);
    out.f32(11, t.box.width);
    out.f32(15, t.box.height);
    out.text(19, 128, t.text);
    out.u8(147, t.alignment);
    out.text(148, 32, t.fontName);
    out.i32(180, t.fontSize);
    out.u8(184, t.fontStyle);
    out.i16(185, t.z);
    out.u8(187, t.autoSize);
}

// Three items per record, with the boxes at the same offsets as the pictures' boxes.
std::vector<LegacyPrintItem> decodeLegacyPrintItems(Record r) {
    const RecordIn in(r);
    return readSlots<LegacyPrintItem>(in, 1, kPrintItemSlots, [&](std::size_t i) {
        LegacyPrintItem p;
        p.band = in.u8(1 + i);
        p.layout = in.u8(4 + i);
        p.box = readBoxMM(in, kLegacySlotBox, i);
        // A single byte, so numbers run from 0 to 255 and there is no negative value for no item.
        p.item = in.u8(55 + i);
        p.alignment = in.u8(58 + i);
        p.fontName = in.text(61 + 32 * i, 32);
        p.fontSize = in.i32(157 + 4 * i);
        p.fontStyle = in.u8(169 + i);
        p.z = in.u16(172 + 2 * i);
        p.autoSize = in.u8(178 + i);
        p.yen = in.u8(181 + i);
        p.thousands = in.u8(184 + i);
        p.spacing = in.i8(187 + i);
        p.wrap = in.u8(190 + i);
        return p;
    });
}

void encodeLegacyPrintItems(std::span<const LegacyPrintItem> slots, RecordOut r) {
    checkSlots(slots.size(), kPrintItemSlots);
    RecordOutput out(r);
    out.u8(0, kPrintItemRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const LegacyPrintItem& p = slots[i];
        out.u8(1 + i, p.band);
        out.u8(4 + i, p.layout);
        writeBoxMM(out, kLegacySlotBox, i, p.box);
        // Only the low byte is kept. A number has to be 255 or less to come back as it was.
        out.u8(55 + i, static_cast<std::uint8_t>(p.item));
        out.u8(58 + i, p.alignment);
        out.text(61 + 32 * i, 32, p.fontName);
        out.i32(157 + 4 * i, p.fontSize);
        out.u8(169 + i, p.fontStyle);
        out.i16(172 + 2 * i, p.z);
        out.u8(178 + i, p.autoSize);
        out.u8(181 + i, p.yen);
        out.u8(184 + i, p.thousands);
        out.u8(187 + i, static_cast<std::uint8_t>(p.spacing));
        out.u8(190 + i, p.wrap);
    }
}

// Two grids per record with the same border scheme as decodeRuleGrids, starting at 87 and 125.
std::vector<LegacyRuleGrid> decodeLegacyRuleGrids(Record r) {
    const RecordIn in(r);
    return readSlots<LegacyRuleGrid>(in, 1, kRuleGridSlots, [&](std::size_t i) {
        LegacyRuleGrid g;
        g.band = in.u8(1 + i);
        g.layout = in.u8(3 + i);
        g.box = readBoxMM(in, kLegacyRuleGridBox, i);
        g.brushColour = in.i32(37 + 4 * i);
        g.brushStyle = in.u8(45 + i);
        readPens(in, kLegacyRuleGridPens, i, g.pens);
        g.colCount = in.u8(79 + i);
        g.rowCount = in.u8(81 + i);
        g.z = in.u16(83 + 2 * i);
        for (std::size_t k = 0; k < borderCount(g.colCount); ++k) {
            // Unsigned here, signed in the larger formats; the two agree up to 32767.
            g.borders.push_back(in.u16(87 + 38 * i + 2 * k));
        }
        return g;
    });
}

// Mirror of decodeLegacyRuleGrids.
void encodeLegacyRuleGrids(std::span<const LegacyRuleGrid> slots, RecordOut r) {
    checkSlots(slots.size(), kRuleGridSlots);
    RecordOutput out(r);
    out.u8(0, kRuleGridRecord);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const LegacyRuleGrid& g = slots[i];
        out.u8(1 + i, g.band);
        out.u8(3 + i, g.layout);
        writeBoxMM(out, kLegacyRuleGridBox, i, g.box);
        out.i32(37 + 4 * i, g.brushColour);
        out.u8(45 + i, g.brushStyle);
        writePens(out, kLegacyRuleGridPens, i, g.pens);
        out.u8(79 + i, g.colCount);
        out.u8(81 + i, g.rowCount);
        out.i16(83 + 2 * i, g.z);
        // As in encodeRuleGrids, the smaller of the two counts is written, so neither the vector
        // nor the grid's slot is overrun.
        const std::size_t n = std::min(g.borders.size(), borderCount(g.colCount));
        for (std::size_t k = 0; k < n; ++k) {
            out.i16(87 + 38 * i + 2 * k, g.borders[k]);
        }
    }
}

}  // namespace layouteditor
