/*
 * Converts layout files between raw bytes and typed structs, for records of 225, 207 and 193
 * bytes. A file is read whole and cut into fixed-size records, and the caller picks the decoder
 * for each. For each record type one template lists the fields, and a FieldReader or FieldWriter
 * is passed through it with the format's offsets, so both directions share one list. Records of
 * several objects store each field as a run of slots. The read functions at the end choose the old
 * or new decoder by record size and convert old objects to the current structs.
 */
#include "layoutfile/layoutrecords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "layoutfile/layoutrules.h"
#include "platform/os/filenames.h"
#include "platform/print/canvas.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/text/errortext.h"

namespace layouteditor {
namespace {

// One field list per record, walked by a reader (record to values) or by a writer (values to
// record), so the two directions cannot disagree on an offset. An offset of 0 marks a field the
// format does not store (byte 0 is always the kind).
class FieldReader {
public:
    explicit FieldReader(Record r) : r_(r) {}
    template <class V>
    void num(std::size_t at, std::size_t size, V& v) const {
        // An offset of 0 leaves v as it was, so a field the format lacks keeps the struct's
        // default.
        if (at == 0) {
            return;
        }
        check(at + size - 1);
        std::uint32_t u = 0;
        for (std::size_t b = 0; b < size; ++b) {
            // Little-endian: bytes 2C 01 give 0x012C, that is 300.
            u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(r_[at + b])) << (8 * b);
        }
        if constexpr (std::is_signed_v<V>) {
            // Sign-extend from the stored width.
            const std::uint32_t sign = 1u << (8 * size - 1);
            // Bytes FF FF give u = 65535 with the sign bit 32768 set; subtracting 65536 wraps to
            // 0xFFFFFFFF, which becomes -1 in V. Without this step a negative 16-bit value would
            // arrive as 65535 in a 32-bit field.
            const auto wide = static_cast<std::int64_t>(size < 4 && (u & sign) != 0 ? u - (sign << 1) : u);
            v = static_cast<V>(size == 4 ? static_cast<std::int32_t>(u) : wide);
        } else {
            v = static_cast<V>(u);
        }
    }
    // An unsigned stored value into a signed field (".mrp" z-order and borders).
    void unsignedNum(std::size_t at, std::size_t size, std::int32_t& v) const {
        // Going through an unsigned variable makes num() skip the sign extension, so bytes FF FF
        // come out as 65535 here and not as -1.
        std::uint32_t u = 0;
        num(at, size, u);
        v = static_cast<std::int32_t>(u);
    }
    void ch(std::size_t at, char& v) const { num(at, 1, v); }
    void f32(std::size_t at, float& v) const {
        std::uint32_t u = 0;
        num(at, 4, u);
        v = std::bit_cast<float>(u);
    }
    void text(std::size_t at, std::size_t width, std::string& v) const {
        // Text offsets get no test for 0, so a text field must have a real place in every format
        // that lists it.
        check(at + width - 1);
        v = text::readSlot(r_.data() + at, width);
    }
    std::size_t size() const { return r_.size(); }
    std::uint8_t byte(std::size_t at) const {
        check(at);
        return static_cast<std::uint8_t>(r_[at]);
    }

private:
    void check(std::size_t at) const {
        if (at >= r_.size()) {
            throw std::out_of_range("layout record field past its record");
        }
    }
    Record r_;
};

class FieldWriter {
public:
    FieldWriter(RecordOut r, std::uint8_t kind) : r_(r) {
        // The clearing comes before the kind byte is set, and later code relies on it: zero bytes
        // are what mark unused slots to readSlots(), and fields the format lacks stay zero.
        std::fill(r_.begin(), r_.end(), '\0');
        byte(0) = static_cast<char>(kind);
    }
    template <class V>
    void num(std::size_t at, std::size_t size, const V& v) {
        if (at == 0) {
            return;
        }
        // Negative values go through their two's complement, so -1 in two bytes is stored as FF
        // FF; only the low size bytes are kept.
        const auto u = static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
        for (std::size_t b = 0; b < size; ++b) {
            byte(at + b) = static_cast<char>((u >> (8 * b)) & 0xFF);
        }
    }
    // Signed or not, the stored bytes are the same; the method exists so that a field list can
    // call either class alike.
    void unsignedNum(std::size_t at, std::size_t size, const std::int32_t& v) { num(at, size, v); }
    void ch(std::size_t at, const char& v) { num(at, 1, v); }
    void f32(std::size_t at, const float& v) { num(at, 4, std::bit_cast<std::uint32_t>(v)); }
    void text(std::size_t at, std::size_t width, const std::string& v) {
        // Called for its bounds check alone: it throws before writeSlot() is given a range that
        // runs past the record.
        byte(at + width - 1);
        text::writeSlot(r_.data() + at, width, v);
    }
    std::size_t size() const { return r_.size(); }
    void setByte(std::size_t at, std::uint8_t v) { byte(at) = static_cast<char>(v); }

private:
    char& byte(std::size_t at) {
        if (at >= r_.size()) {
            throw std::out_of_range("layout record field past its record");
        }
        return r_[at];
    }
    RecordOut r_;
};

void checkSlots(std::size_t given, std::size_t slots) {
    if (given > slots) {
        throw std::length_error("more layout objects than one record holds");
    }
}

// A grid has one inner border fewer than columns: 3 columns give 2, 0 or 1 give none, and 25 are
// capped at 19. The test for less than 2 also keeps 0 - 1 from wrapping to a huge number.
std::size_t borderCount(std::uint8_t colCount) {
    return colCount < 2 ? 0 : std::min<std::size_t>(colCount - 1u, kMaxGridBorders);
}

// Offset of slot i of a field whose slots are `step` bytes apart; 0 stays 0 (not stored).
constexpr std::size_t slot(std::size_t base, std::size_t step, std::size_t i) {
    // For example slot(15, 2, 3) is 21, the fourth shape's left edge.
    return base == 0 ? 0 : base + step * i;
}

// The four lengths of a slot: i16 tenths 2 bytes apart per slot, or f32 millimetres 4 apart.
struct BoxOffsets {
    std::size_t left, top, width, height;
};

template <class IO, class B>
void boxFields(IO& io, const BoxOffsets& at, std::size_t i, B& b) {
    // The box type chooses the stored form at compile time. The const is stripped first because
    // the writer passes const objects.
    if constexpr (std::is_same_v<std::remove_const_t<B>, BoxMM>) {
        io.f32(slot(at.left, 4, i), b.left);
        io.f32(slot(at.top, 4, i), b.top);
        io.f32(slot(at.width, 4, i), b.width);
        io.f32(slot(at.height, 4, i), b.height);
    } else {
        io.num(slot(at.left, 2, i), 2, b.left);
        io.num(slot(at.top, 2, i), 2, b.top);
        io.num(slot(at.width, 2, i), 2, b.width);
        io.num(slot(at.height, 2, i), 2, b.height);
    }
}

// The six pens' (width, style) offsets, slot stride 1.
using PenOffsets = std::array<std::array<std::size_t, 2>, kPenCount>;

template <class IO, class P>
void penFields(IO& io, const PenOffsets& at, std::size_t i, P& pens) {
    for (std::size_t p = 0; p < kPenCount; ++p) {
        io.num(slot(at[p][0], 1, i), 1, pens[p].width);
        io.num(slot(at[p][1], 1, i), 1, pens[p].style);
    }
}

// z-order: a signed i16 in the 225/207-byte files, unsigned in ".mrp".
template <class IO, class Z>
void zField(IO& io, std::size_t at, bool isUnsigned, Z& z) {
    // Matters on reading alone: the bytes FF FF are -1 as signed and 65535 as unsigned. Grid
    // borders take this path too.
    if (isUnsigned) {
        io.unsignedNum(at, 2, z);
    } else {
        io.num(at, 2, z);
    }
}

// Multi-slot records: the slots up to the first band byte 0.
template <class T, class Fields>
std::vector<T> readSlots(Record r, std::size_t slots, Fields fields) {
    const FieldReader in(r);
    std::vector<T> out;
    // Band bytes stand at 1 + i in every multi-slot table here, which is why they can be tested
    // without the table. A slot with band 0 ends the list even if later slots hold data.
    for (std::size_t i = 0; i < slots && in.byte(1 + i) != 0; ++i) {
        // A fresh object each round, so fields the format does not store keep their defaults
        // rather than the previous slot's values.
        T value;
        fields(in, value, i);
        out.push_back(std::move(value));
    }
    return out;
}

template <class T, class Fields>
void writeSlots(std::span<const T> values, RecordOut r, RecordKind kind, std::size_t slots, Fields fields) {
    // Checked before the writer clears the record, so a refused call leaves r untouched.
    checkSlots(values.size(), slots);
    FieldWriter out(r, kind);
    // Slots after the last value stay zero, and their band byte 0 is the end mark for readSlots();
    // a value with band 0 would hide itself and the ones after it.
    for (std::size_t i = 0; i < values.size(); ++i) {
        fields(out, values[i], i);
    }
}

// ---- object records of both formats ----

struct ShapeOffsets {
    std::size_t band, layout;
    BoxOffsets box;
    std::size_t brushColour, brushStyle, penColour, penStyle, penWidth, shape, z;
    bool unsignedZ;
};
// Every field is a run over all slots. Here there are seven: bands at 1 to 7, layouts at 8 to 14,
// left edges at 15 to 28 in two bytes each. Changing the slot count or a field's width moves every
// run after it.
constexpr ShapeOffsets kShape{1, 8, {15, 29, 43, 57}, 71, 99, 106, 134, 141, 148, 155, false};
// Six slots: the box lengths take four bytes instead of two, so left runs from 13 to 36 and top
// starts at 37.
constexpr ShapeOffsets kLegacyShape{1, 7, {13, 37, 61, 85}, 109, 133, 139, 163, 169, 175, 181, true};

template <class IO, class S>
void shapeFields(IO& io, const ShapeOffsets& at, S& s, std::size_t i) {
    io.num(slot(at.band, 1, i), 1, s.band);
    io.num(slot(at.layout, 1, i), 1, s.layout);
    boxFields(io, at.box, i, s.box);
    io.num(slot(at.brushColour, 4, i), 4, s.brushColour);
    io.num(slot(at.brushStyle, 1, i), 1, s.brushStyle);
    io.num(slot(at.penColour, 4, i), 4, s.penColour);
    io.num(slot(at.penStyle, 1, i), 1, s.penStyle);
    io.num(slot(at.penWidth, 1, i), 1, s.penWidth);
    io.num(slot(at.shape, 1, i), 1, s.shape);
    zField(io, slot(at.z, 2, i), at.unsignedZ, s.z);
}

struct PictureOffsets {
    std::size_t band, layout;
    BoxOffsets box;
    std::size_t name, autoSize, stretch, z;
    bool unsignedZ;
};
// Four slots; the 32-byte names run from 41 to 168, so autoSize begins at 169.
constexpr PictureOffsets kPicture{1, 5, {9, 17, 25, 33}, 41, 169, 173, 177, false};
constexpr PictureOffsets kLegacyPicture{1, 4, {7, 19, 31, 43}, 55, 151, 154, 157, true};

template <class IO, class P>
void pictureFields(IO& io, const PictureOffsets& at, P& p, std::size_t i) {
    io.num(slot(at.band, 1, i), 1, p.band);
    io.num(slot(at.layout, 1, i), 1, p.layout);
    boxFields(io, at.box, i, p.box);
    io.text(slot(at.name, 32, i), 32, p.name);
    io.num(slot(at.autoSize, 1, i), 1, p.autoSize);
    io.num(slot(at.stretch, 1, i), 1, p.stretch);
    zField(io, slot(at.z, 2, i), at.unsignedZ, p.z);
}

struct FreeTextOffsets {
    std::size_t band, layout;
    BoxOffsets box;
    std::size_t text, alignment, fontName, fontSize, fontStyle, z, autoSize, fontColour, gridText;
    bool unsignedZ;
};
// One object fills the record, so neighbouring offsets differ by the plain field width: the text
// at 11 takes 128 bytes and alignment follows at 139.
constexpr FreeTextOffsets kFreeText{1, 2, {3, 5, 7, 9}, 11, 139, 140, 172, 176, 177, 179, 180, 184, false};
// The zeros say that fontColour and gridText have no place in this format: reading leaves their
// defaults and writing skips them.
constexpr FreeTextOffsets kLegacyFreeText{1, 2, {3, 7, 11, 15}, 19, 147, 148, 180, 184, 185, 187, 0, 0, true};

template <class IO, class T>
void freeTextFields(IO& io, const FreeTextOffsets& at, T& t) {
    io.num(at.band, 1, t.band);
    io.num(at.layout, 1, t.layout);
    // One object to a record: the box fields stand at their offsets, as slot 0.
    boxFields(io, at.box, 0, t.box);
    io.text(at.text, 128, t.text);
    io.num(at.alignment, 1, t.alignment);
    io.text(at.fontName, 32, t.fontName);
    io.num(at.fontSize, 4, t.fontSize);
    io.num(at.fontStyle, 1, t.fontStyle);
    zField(io, at.z, at.unsignedZ, t.z);
    io.num(at.autoSize, 1, t.autoSize);
    io.num(at.fontColour, 4, t.fontColour);
    io.num(at.gridText, 1, t.gridText);
}

struct PrintItemOffsets {
    std::size_t band, layout;
    BoxOffsets box;
    std::size_t item, itemSize, alignment, fontName, fontSize, fontStyle, z, autoSize, yen, thousands,
        spacing, wrap, fontColour, expenseCategory, linkedColumn, verticalAlignment;
    bool unsignedZ;
};
// Three slots. The 2 after the item offset is the item's width in bytes, not an offset.
constexpr PrintItemOffsets kPrintItem{
    1, 4, {7, 13, 19, 25}, 31, 2, 37, 40, 136, 148, 151, 157, 160, 163, 166, 169, 172, 184, 190, 196, false};
// Also three slots, with a one-byte item. The wrap run at 190 to 192 uses up the 193 bytes, and
// the four zeros are fields without a place.
constexpr PrintItemOffsets kLegacyPrintItem{
    1, 4, {7, 19, 31, 43}, 55, 1, 58, 61, 157, 169, 172, 178, 181, 184, 187, 190, 0, 0, 0, 0, true};

template <class IO, class P>
void printItemFields(IO& io, const PrintItemOffsets& at, P& p, std::size_t i) {
    io.num(slot(at.band, 1, i), 1, p.band);
    io.num(slot(at.layout, 1, i), 1, p.layout);
    boxFields(io, at.box, i, p.box);
    if (at.itemSize == 1) {
        // One unsigned byte in ".mrp".
        std::uint8_t item = static_cast<std::uint8_t>(p.item);
        io.num(slot(at.item, 1, i), 1, item);
        if constexpr (!std::is_const_v<P>) {
            p.item = item;
        }
    } else {
        io.num(slot(at.item, 2, i), 2, p.item);
    }
    io.num(slot(at.alignment, 1, i), 1, p.alignment);
    io.text(slot(at.fontName, 32, i), 32, p.fontName);
    io.num(slot(at.fontSize, 4, i), 4, p.fontSize);
    io.num(slot(at.fontStyle, 1, i), 1, p.fontStyle);
    zField(io, slot(at.z, 2, i), at.unsignedZ, p.z);
    io.num(slot(at.autoSize, 1, i), 1, p.autoSize);
    io.num(slot(at.yen, 1, i), 1, p.yen);
    io.num(slot(at.thousands, 1, i), 1, p.thousands);
    io.num(slot(at.spacing, 1, i), 1, p.spacing);
    io.num(slot(at.wrap, 1, i), 1, p.wrap);
    io.num(slot(at.fontColour, 4, i), 4, p.fontColour);
    io.num(slot(at.expenseCategory, 2, i), 2, p.expenseCategory);
    io.num(slot(at.linkedColumn, 2, i), 2, p.linkedColumn);
    io.num(slot(at.verticalAlignment, 1, i), 1, p.verticalAlignment);
}

struct RuleGridOffsets {
    std::size_t band, layout;
    BoxOffsets box;
    std::size_t brushColour, brushStyle, penColour;
    PenOffsets pens;
    std::size_t colCount, rowCount, z, borders;
    bool unsignedValues;  // z and borders
};
// Two slots. Each pen offset covers two bytes, and the borders from 71 take 38 bytes a slot, up to
// 146.
constexpr RuleGridOffsets kRuleGrid{1,
                                    3,
                                    {5, 9, 13, 17},
                                    21,
                                    29,
                                    31,
                                    {{{39, 41}, {43, 45}, {47, 49}, {51, 53}, {55, 57}, {59, 61}}},
                                    63,
                                    65,
                                    67,
                                    71,
                                    false};
// The 0 stands for a pen colour this format does not store; currentOf() fills in black.
constexpr RuleGridOffsets kLegacyRuleGrid{1,
                                          3,
                                          {5, 13, 21, 29},
                                          37,
                                          45,
                                          0,
                                          {{{55, 57}, {59, 61}, {63, 65}, {67, 69}, {71, 73}, {75, 77}}},
                                          79,
                                          81,
                                          83,
                                          87,
                                          true};

template <class IO, class G>
void ruleGridFields(IO& io, const RuleGridOffsets& at, G& g, std::size_t i) {
    io.num(slot(at.band, 1, i), 1, g.band);
    io.num(slot(at.layout, 1, i), 1, g.layout);
    boxFields(io, at.box, i, g.box);
    io.num(slot(at.brushColour, 4, i), 4, g.brushColour);
    io.num(slot(at.brushStyle, 1, i), 1, g.brushStyle);
    io.num(slot(at.penColour, 4, i), 4, g.penColour);
    penFields(io, at.pens, i, g.pens);
    io.num(slot(at.colCount, 1, i), 1, g.colCount);
    io.num(slot(at.rowCount, 1, i), 1, g.rowCount);
    zField(io, slot(at.z, 2, i), at.unsignedValues, g.z);
    // At most column count - 1 borders, never more than the 19 a slot holds.
    const std::size_t count = borderCount(g.colCount);
    // 38 bytes are 19 borders of two bytes, so the second slot's borders begin at 71 + 38 = 109 in
    // the newer format.
    const std::size_t base = at.borders + 38 * i;
    if constexpr (std::is_const_v<G>) {
        // A border list shorter than the column count calls for leaves zeros, and a longer one is
        // cut.
        for (std::size_t k = 0; k < std::min(count, g.borders.size()); ++k) {
            io.num(base + 2 * k, 2, g.borders[k]);
        }
    } else {
        g.borders.assign(count, 0);
        for (std::size_t k = 0; k < count; ++k) {
            zField(io, base + 2 * k, at.unsignedValues, g.borders[k]);
        }
    }
}

// ---- grid records ----

constexpr PenOffsets kFramePens{{{21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}, {31, 32}}};

// Bytes 2..38 of kinds 10 and 12.
template <class IO, class F>
void frameFields(IO& io, F& f) {
    // Byte 1 is not handled here; the encoders set it themselves before calling.
    io.num(2, 1, f.band);
    io.num(3, 1, f.layout);
    boxFields(io, BoxOffsets{4, 6, 8, 10}, 0, f.box);
    io.num(12, 4, f.brushColour);
    io.num(16, 1, f.brushStyle);
    io.num(17, 4, f.penColour);
    penFields(io, kFramePens, 0, f.pens);
    io.num(33, 1, f.colCount);
    io.num(34, 1, f.rowCount);
    io.num(35, 2, f.z);
    io.num(37, 2, f.linkNo);
}

// Offsets of column slot 0; slot k lies k fields further.
struct ColumnOffsets {
    std::size_t index, width, item, font, size, style, spacing, colour, yen, thousands, align, valign,
        expense, wrap;
};
// Three slots, placed after the frame fields, which end at byte 38. Used in the frame record of
// old detail grids and in take-off grids. There is no wrap run, hence the 0.
constexpr ColumnOffsets kOldGridColumns{39, 45, 57, 63, 159, 171, 174, 177, 189, 192, 195, 198, 201, 0};
// The same arrangement moved 37 bytes towards the start, since this record has no frame, with a
// wrap run added at 170.
constexpr ColumnOffsets kColumnRecord{2, 8, 20, 26, 122, 134, 137, 140, 152, 155, 158, 161, 164, 170};

template <class IO, class C>
void columnFields(IO& io, const ColumnOffsets& at, C& c, std::size_t k) {
    io.num(slot(at.index, 2, k), 2, c.index);
    io.num(slot(at.width, 2, k), 2, c.width);
    io.num(slot(at.item, 2, k), 2, c.item);
    io.text(slot(at.font, 32, k), 32, c.fontName);
    io.num(slot(at.size, 4, k), 4, c.fontSize);
    io.num(slot(at.style, 1, k), 1, c.fontStyle);
    io.num(slot(at.spacing, 1, k), 1, c.spacing);
    io.num(slot(at.colour, 4, k), 4, c.fontColour);
    io.num(slot(at.yen, 1, k), 1, c.yen);
    io.num(slot(at.thousands, 1, k), 1, c.thousands);
    io.num(slot(at.align, 1, k), 1, c.alignment);
    io.num(slot(at.valign, 1, k), 1, c.verticalAlignment);
    io.num(slot(at.expense, 2, k), 2, c.expenseCategory);
    io.num(slot(at.wrap, 1, k), 1, c.wrap);
}

// Columns up to the first empty slot (a marker above 999).
std::vector<GridColumn> readColumns(const FieldReader& in, const ColumnOffsets& at, std::size_t slots) {
    std::vector<GridColumn> columns;
    for (std::size_t k = 0; k < slots; ++k) {
        GridColumn c;
        // The column is read whole and then dropped if its index is the marker; slots behind it
        // are not looked at.
        columnFields(in, at, c, k);
        if (c.index > 999) {
            break;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

void writeColumns(FieldWriter& out, const ColumnOffsets& at, std::span<const GridColumn> columns,
                  std::size_t slots) {
    checkSlots(columns.size(), slots);
    for (std::size_t k = 0; k < slots; ++k) {
        if (k < columns.size()) {
            columnFields(out, at, columns[k], k);
        } else {
            // The marker has to be written, because a zeroed slot would read back as a valid
            // column with index 0.
            out.num(slot(at.index, 2, k), 2, kEmptyColumnSlot);
        }
    }
}

// ---- header records ----

template <class IO, class H>
void pageHeaderFields(IO& io, H& h) {
    // The last field of this list is byte 199, so one list serves the 225-byte and the 207-byte
    // records.
    io.num(1, 2, h.version);
    io.ch(3, h.reportKind);
    io.num(4, 2, h.paper);
    io.num(6, 2, h.customWidth);
    io.num(8, 2, h.customHeight);
    io.num(10, 2, h.leftMargin);
    io.num(12, 2, h.topMargin);
    io.num(14, 2, h.rightMargin);
    io.num(16, 2, h.bottomMargin);
    // The two page designs sit side by side: header heights at 18 and 20, title heights at 22 and
    // 24, and so on, while autoRows takes single bytes at 39 and 40.
    for (std::size_t d = 0; d < 2; ++d) {
        io.num(18 + 2 * d, 2, h.headerHeight[d]);
        io.num(22 + 2 * d, 2, h.titleHeight[d]);
        io.num(26 + 2 * d, 2, h.detailHeight[d]);
        io.num(30 + 2 * d, 2, h.footerHeight[d]);
        io.num(35 + 2 * d, 2, h.rowsPerPage[d]);
        io.num(39 + d, 1, h.autoRows[d]);
    }
    io.num(34, 1, h.titleBandUsed);
    io.num(41, 2, h.printStartPage);
    io.num(43, 2, h.firstPageNumber);
    io.num(45, 2, h.pageNumberStyle);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        io.num(48 + o, 1, h.options[o]);
    }
    for (std::size_t t = 0; t < 3; ++t) {
        io.text(54 + 30 * t, 30, h.headerTexts[t]);
    }
    io.text(144, 32, h.fontName);
    io.num(176, 4, h.fontSize);
    io.ch(180, h.titleMode);
    io.text(181, 12, h.titleText);
    io.num(193, 1, h.lastPageTotalOnly);
    for (std::size_t b = 0; b < 4; ++b) {
        io.num(194 + b, 1, h.design2HasObjects[b]);
    }
    io.num(198, 1, h.dateStyle);
    io.ch(199, h.dateSeparator);
}

template <class IO, class H>
void legacyHeaderFields(IO& io, H& h) {
    io.num(1, 2, h.paper);
    // Lengths are floats in this header, where the newer one has two-byte integers.
    io.f32(3, h.customWidth);
    io.f32(7, h.customHeight);
    io.f32(11, h.leftMargin);
    io.f32(15, h.topMargin);
    io.num(19, 2, h.printStartPage);
    io.num(21, 2, h.firstPageNumber);
    io.num(23, 2, h.pageNumberStyle);
    for (std::size_t o = 0; o < h.options.size(); ++o) {
        io.num(26 + o, 1, h.options[o]);
    }
    io.num(32, 2, h.rowsPerPage[0]);
    io.num(34, 2, h.rowsPerPage[1]);
    // One detail height and, at 190, one footer height stand for both designs; the extras record
    // has a footer height for each.
    io.f32(36, h.detailHeight);
    io.f32(40, h.headerHeight[0]);
    io.f32(44, h.headerHeight[1]);
    for (std::size_t t = 0; t < 3; ++t) {
        io.text(48 + 30 * t, 30, h.headerTexts[t]);
    }
    io.ch(138, h.reportKind);
    io.num(139, 2, h.version);
    io.text(141, 32, h.fontName);
    io.num(173, 4, h.fontSize);
    io.ch(177, h.titleMode);
    io.text(178, 12, h.titleText);
    io.num(190, 2, h.footerHeight);
}

template <class IO, class E>
void legacyExtrasFields(IO& io, E& e) {
    // Carries what the old header has no field for, such as right and bottom margins and title
    // heights, along with header and footer heights as two-byte integers per design.
    io.num(1, 2, e.footerHeight[0]);
    io.num(3, 2, e.footerHeight[1]);
    io.num(5, 1, e.autoRows[0]);
    io.num(6, 1, e.autoRows[1]);
    io.num(7, 1, e.titleBandUsed);
    io.num(8, 2, e.headerHeight[0]);
    io.num(10, 2, e.headerHeight[1]);
    io.num(12, 2, e.titleHeight[0]);
    io.num(14, 2, e.titleHeight[1]);
    io.num(16, 2, e.rightMargin);
    io.num(18, 2, e.bottomMargin);
    io.num(20, 1, e.dateStyle);
    io.ch(21, e.dateSeparator);
}

// The repeat mark's width: 32 bytes in the full format, its first 10 in the compact one, none in
// ".mrp".
std::size_t repeatTextWidth(std::size_t recordSize) {
    // The mark starts at 193: 32 bytes end exactly at 225, 10 end at 203 within the 207, and a
    // 193-byte record is already full.
    if (recordSize >= kFullRecordSize) {
        return 32;
    }
    return recordSize >= kCompactRecordSize ? 10 : 0;
}

template <class IO, class T>
void textLineFields(IO& io, bool estimateTexts, T& t) {
    for (std::size_t l = 0; l < 3; ++l) {
        io.text(1 + 64 * l, 64, t.lines[l]);
    }
    // The width follows from the record's size, so the caller's buffer decides the format. When
    // estimateTexts is false the mark is neither read nor written.
    if (const std::size_t w = repeatTextWidth(io.size()); w != 0 && estimateTexts) {
        io.text(193, w, t.repeatText);
    }
}

template <class IO, class D>
void extraDesignFields(IO& io, D& d) {
    // Designs vary fastest inside each run. The offsets leave room for five: names of 24 bytes
    // from 1 to 120, then ten bytes for each height.
    for (std::size_t j = 0; j < d.size(); ++j) {
        auto& e = d[j];
        io.text(1 + 24 * j, 24, e.name);
        io.num(121 + 2 * j, 2, e.headerHeight);
        io.num(131 + 2 * j, 2, e.titleHeight);
        io.num(141 + 2 * j, 2, e.detailHeight);
        io.num(151 + 2 * j, 2, e.footerHeight);
        io.num(161 + 2 * j, 2, e.rowsPerPage);
        io.num(171 + j, 1, e.autoRows);
        for (std::size_t b = 0; b < 4; ++b) {
            // Grouped by band with five designs each: band index 2 of design index 3 lies at 176 +
            // 10 + 3 = 189.
            io.num(176 + 5 * b + j, 1, e.hasObjects[b]);
        }
    }
}

// Decoding and encoding of one-object records through their field list.
template <class T, class Fields>
T readOne(Record r, Fields fields) {
    const FieldReader in(r);
    T value{};
    fields(in, value);
    return value;
}

template <class T, class Fields>
void writeOne(const T& value, RecordOut r, std::uint8_t kind, Fields fields) {
    FieldWriter out(r, kind);
    fields(out, value);
}

}  // namespace

std::size_t recordSizeFor(std::string_view fileName) {
    const std::string ext = os::lowerExtension(fileName);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2" || ext == ".rp3") {
        return kFullRecordSize;
    }
    if (ext == ".mrp") {
        return kLegacyRecordSize;
    }
    return kCompactRecordSize;
}

std::int16_t versionFor(std::string_view fileName) {
    const std::string ext = os::lowerExtension(fileName);
    if (ext == ".rp5") {
        return 500;
    }
    if (ext == ".rp4") {
        return 400;
    }
    if (ext == ".rp2") {
        return 200;
    }
    // Also the answer for .rp3 and .mrp. It lies below the 200 from which decodeDetailGrid()
    // expects margins instead of columns, so with this version a full-size .rp3 record is read
    // with old columns.
    return 100;
}

std::vector<std::string> readLayoutRecords(const std::string& path, std::size_t recordSize) {
    std::error_code ec;
    // Some platforms let a stream open a directory and fail only on reading, so this is tested
    // first. With ec given, a failed test does not throw; a missing path yields false and is
    // reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        throw LayoutFileError("レイアウトファイルを開けません: " + path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw LayoutFileError("レイアウトファイルを開けません: " + path + " (" +
                              text::systemErrorText(errno) + ")");
    }
    // Read in blocks, not a character at a time: every report run reads its layout again.
    std::string bytes;
    std::array<char, 16384> block{};
    // The last read usually comes up short and sets the fail state, yet its bytes count: a file of
    // 16400 bytes gives 16384, then 16, then 0, which ends the loop.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        bytes.append(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Tells a real read error from the plain end of file, which also ends the loop.
    if (in.bad()) {
        throw LayoutFileError("レイアウトファイルを読めません: " + path);
    }
    // The zero test comes first because the remainder would divide by it. An empty file passes and
    // yields no records.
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

void WriteLayoutRecords(const std::vector<std::string>& records, const std::string& path) {
    std::string bytes;
    for (const std::string& r : records) {
        bytes += r;
    }
    try {
        settings::replaceFile(path, bytes);
    } catch (const std::exception& e) {
        throw LayoutFileError("レイアウトファイルを書き込めません: " + path + " (" + e.what() + ")");
    }
}

// A light probe: it reads one record, and reports a file that cannot be opened or is shorter than
// that as nullopt instead of throwing.
std::optional<LayoutFileHead> ReadLayoutFileHead(const std::string& path, bool legacy) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::size_t size = legacy ? kLegacyRecordSize : kFullRecordSize;
    std::string first(size, '\0');
    in.read(first.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(in.gcount()) < size) {
        return std::nullopt;
    }
    const Record r(first.data(), first.size());
    LayoutFileHead head;
    if (legacy) {
        const LegacyHeader h = decodeLegacyHeader(r);
        head = {h.reportKind, h.paper, h.customWidth, h.customHeight, static_cast<std::uint16_t>(h.version)};
    } else {
        // The custom sizes are tenths, read as the unsigned numbers a probe has always taken them for.
        const PageHeader h = decodePageHeader(r);
        // 2100 becomes 210.0 mm; a stored 40000 gives 4000.0, where a signed reading would give a
        // negative size.
        head = {h.reportKind, h.paper, static_cast<std::uint16_t>(h.customWidth) / 10.0,
                static_cast<std::uint16_t>(h.customHeight) / 10.0, static_cast<std::uint16_t>(h.version)};
    }
    return head;
}

// ---- 225- and 207-byte records ----

PageHeader decodePageHeader(Record r) {
    return readOne<PageHeader>(r, [](const auto& io, auto& h) { pageHeaderFields(io, h); });
}
void encodePageHeader(const PageHeader& h, RecordOut r) {
    writeOne(h, r, kHeaderRecord, [](auto& io, const auto& v) { pageHeaderFields(io, v); });
}

TextLines decodeTextLines(Record r) {
    // The kind byte decides whether there is a repeat mark. The test for an empty record guards
    // r[0]; the field check then throws out_of_range.
    const bool estimate = !r.empty() && static_cast<std::uint8_t>(r[0]) == kEstimateTextRecord;
    return readOne<TextLines>(r, [&](const auto& io, auto& t) { textLineFields(io, estimate, t); });
}
void encodeTextLines(RecordKind kind, const TextLines& t, RecordOut r) {
    writeOne(t, r, kind,
             [&](auto& io, const auto& v) { textLineFields(io, kind == kEstimateTextRecord, v); });
}

ExtraDesigns decodeExtraDesigns(Record r) {
    return readOne<ExtraDesigns>(r, [](const auto& io, auto& d) { extraDesignFields(io, d); });
}
void encodeExtraDesigns(const ExtraDesigns& d, RecordOut r) {
    writeOne(d, r, kExtraDesignRecord, [](auto& io, const auto& v) { extraDesignFields(io, v); });
}

std::vector<Shape> decodeShapes(Record r) {
    return readSlots<Shape>(r, kShapeSlots,
                            [](const auto& io, auto& s, std::size_t i) { shapeFields(io, kShape, s, i); });
}
// Throws length_error when given more than kShapeSlots shapes, so callers have to split longer
// lists over several records.
void encodeShapes(std::span<const Shape> slots, RecordOut r) {
    writeSlots(slots, r, kShapeRecord, kShapeSlots,
               [](auto& io, const auto& s, std::size_t i) { shapeFields(io, kShape, s, i); });
}

std::vector<Picture> decodePictures(Record r) {
    return readSlots<Picture>(
        r, kPictureSlots, [](const auto& io, auto& p, std::size_t i) { pictureFields(io, kPicture, p, i); });
}
void encodePictures(std::span<const Picture> slots, RecordOut r) {
    writeSlots(slots, r, kPictureRecord, kPictureSlots,
               [](auto& io, const auto& p, std::size_t i) { pictureFields(io, kPicture, p, i); });
}

FreeText decodeFreeText(Record r) {
    return readOne<FreeText>(r, [](const auto& io, auto& t) { freeTextFields(io, kFreeText, t); });
}
void encodeFreeText(const FreeText& t, RecordOut r) {
    writeOne(t, r, kFreeTextRecord, [](auto& io, const auto& v) { freeTextFields(io, kFreeText, v); });
}

std::vector<PrintItem> decodePrintItems(Record r) {
    return readSlots<PrintItem>(r, kPrintItemSlots, [](const auto& io, auto& p, std::size_t i) {
        printItemFields(io, kPrintItem, p, i);
    });
}
void encodePrintItems(std::span<const PrintItem> slots, RecordOut r) {
    writeSlots(slots, r, kPrintItemRecord, kPrintItemSlots,
               [](auto& io, const auto& p, std::size_t i) { printItemFields(io, kPrintItem, p, i); });
}

std::vector<RuleGrid> decodeRuleGrids(Record r) {
    return readSlots<RuleGrid>(r, kRuleGridSlots, [](const auto& io, auto& g, std::size_t i) {
        ruleGridFields(io, kRuleGrid, g, i);
    });
}
void encodeRuleGrids(std::span<const RuleGrid> slots, RecordOut r) {
    writeSlots(slots, r, kRuleGridRecord, kRuleGridSlots,
               [](auto& io, const auto& g, std::size_t i) { ruleGridFields(io, kRuleGrid, g, i); });
}

// Byte 1 is not looked at, so the caller has to tell a frame record from the columns and text
// records first.
DetailGrid decodeDetailGrid(Record r, std::int16_t version) {
    const FieldReader in(r);
    DetailGrid g;
    frameFields(in, g.frame);
    // The bytes from 39 on have two meanings: before version 200 up to three columns, later the
    // margins. The version must be the one the record was written with.
    if (version < 200) {
        g.oldColumns = readColumns(in, kOldGridColumns, kGridColumnSlots);
    } else {
        for (std::size_t m = 0; m < g.margins.size(); ++m) {
            in.num(39 + 2 * m, 2, g.margins[m]);
        }
    }
    return g;
}

void encodeDetailGrid(const DetailGrid& g, std::int16_t version, RecordOut r) {
    FieldWriter out(r, kDetailGridRecord);
    out.setByte(1, kGridFramePart);
    frameFields(out, g.frame);
    // Just one of the two lists is stored; from version 200 on the columns need records of their
    // own from encodeGridColumns().
    if (version < 200) {
        writeColumns(out, kOldGridColumns, g.oldColumns, kGridColumnSlots);
    } else {
        for (std::size_t m = 0; m < g.margins.size(); ++m) {
            out.num(39 + 2 * m, 2, g.margins[m]);
        }
    }
}

std::vector<GridColumn> decodeGridColumns(Record r) {
    return readColumns(FieldReader(r), kColumnRecord, kGridColumnSlots);
}

void encodeGridColumns(std::span<const GridColumn> columns, RecordOut r) {
    FieldWriter out(r, kDetailGridRecord);
    // Same kind as the frame record, told apart by this byte.
    out.setByte(1, kGridColumnsPart);
    writeColumns(out, kColumnRecord, columns, kGridColumnSlots);
}

GridText decodeGridText(Record r) {
    const FieldReader in(r);
    GridText t;
    in.num(2, 2, t.column);
    in.text(4, 128, t.text);
    return t;
}

void encodeGridText(const GridText& t, RecordOut r) {
    FieldWriter out(r, kDetailGridRecord);
    out.setByte(1, kGridTextPart);
    out.num(2, 2, t.column);
    out.text(4, 128, t.text);
}

TakeOffGrid decodeTakeOffGrid(Record r) {
    const FieldReader in(r);
    TakeOffGrid g;
    frameFields(in, g.frame);
    // Unlike readColumns() this takes every column of the struct without testing for the empty
    // marker.
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
        columnFields(in, kOldGridColumns, g.columns[k], k);
    }
    return g;
}

void encodeTakeOffGrid(const TakeOffGrid& g, RecordOut r) {
    FieldWriter out(r, kTakeOffGridRecord);
    out.setByte(1, 2);
    frameFields(out, g.frame);
    for (std::size_t k = 0; k < g.columns.size(); ++k) {
        columnFields(out, kOldGridColumns, g.columns[k], k);
    }
    // Marks the third slot, bytes 43 and 44, as empty; left at zero it would look like a column
    // with index 0 to a reader that stops at the marker.
    out.num(slot(kOldGridColumns.index, 2, 2), 2, kEmptyColumnSlot);
}

// ---- 193-byte records ----

LegacyHeader decodeLegacyHeader(Record r) {
    return readOne<LegacyHeader>(r, [](const auto& io, auto& h) { legacyHeaderFields(io, h); });
}
void encodeLegacyHeader(const LegacyHeader& h, RecordOut r) {
    // The kind values for header, shapes, pictures, texts, items and rule grids are shared with
    // the newer formats, so a record's size has to tell them apart.
    writeOne(h, r, kHeaderRecord, [](auto& io, const auto& v) { legacyHeaderFields(io, v); });
}
LegacyExtras decodeLegacyExtras(Record r) {
    return readOne<LegacyExtras>(r, [](const auto& io, auto& e) { legacyExtrasFields(io, e); });
}
void encodeLegacyExtras(const LegacyExtras& e, RecordOut r) {
    writeOne(e, r, kLegacyExtrasRecord, [](auto& io, const auto& v) { legacyExtrasFields(io, v); });
}

std::vector<LegacyShape> decodeLegacyShapes(Record r) {
    return readSlots<LegacyShape>(r, kLegacyShapeSlots, [](const auto& io, auto& s, std::size_t i) {
        shapeFields(io, kLegacyShape, s, i);
    });
}
void encodeLegacyShapes(std::span<const LegacyShape> slots, RecordOut r) {
    writeSlots(slots, r, kShapeRecord, kLegacyShapeSlots,
               [](auto& io, const auto& s, std::size_t i) { shapeFields(io, kLegacyShape, s, i); });
}

std::vector<LegacyPicture> decodeLegacyPictures(Record r) {
    return readSlots<LegacyPicture>(r, kLegacyPictureSlots, [](const auto& io, auto& p, std::size_t i) {
        pictureFields(io, kLegacyPicture, p, i);
    });
}
void encodeLegacyPictures(std::span<const LegacyPicture> slots, RecordOut r) {
    writeSlots(slots, r, kPictureRecord, kLegacyPictureSlots,
               [](auto& io, const auto& p, std::size_t i) { pictureFields(io, kLegacyPicture, p, i); });
}

LegacyFreeText decodeLegacyFreeText(Record r) {
    return readOne<LegacyFreeText>(r,
                                   [](const auto& io, auto& t) { freeTextFields(io, kLegacyFreeText, t); });
}
void encodeLegacyFreeText(const LegacyFreeText& t, RecordOut r) {
    writeOne(t, r, kFreeTextRecord, [](auto& io, const auto& v) { freeTextFields(io, kLegacyFreeText, v); });
}

std::vector<LegacyPrintItem> decodeLegacyPrintItems(Record r) {
    return readSlots<LegacyPrintItem>(r, kPrintItemSlots, [](const auto& io, auto& p, std::size_t i) {
        printItemFields(io, kLegacyPrintItem, p, i);
    });
}
void encodeLegacyPrintItems(std::span<const LegacyPrintItem> slots, RecordOut r) {
    writeSlots(slots, r, kPrintItemRecord, kPrintItemSlots,
               [](auto& io, const auto& p, std::size_t i) { printItemFields(io, kLegacyPrintItem, p, i); });
}

std::vector<LegacyRuleGrid> decodeLegacyRuleGrids(Record r) {
    return readSlots<LegacyRuleGrid>(r, kRuleGridSlots, [](const auto& io, auto& g, std::size_t i) {
        ruleGridFields(io, kLegacyRuleGrid, g, i);
    });
}
void encodeLegacyRuleGrids(std::span<const LegacyRuleGrid> slots, RecordOut r) {
    writeSlots(slots, r, kRuleGridRecord, kRuleGridSlots,
               [](auto& io, const auto& g, std::size_t i) { ruleGridFields(io, kLegacyRuleGrid, g, i); });
}

// ---- the oldest format's objects as the newer formats' ----

namespace {

Box tenthsOf(const BoxMM& b) {
    return {tenthsOfMM(b.left), tenthsOfMM(b.top), tenthsOfMM(b.width), tenthsOfMM(b.height)};
}

template <class Current, class Legacy>
std::vector<Current> allCurrent(const std::vector<Legacy>& slots) {
    std::vector<Current> out;
    out.reserve(slots.size());
    for (const Legacy& s : slots) {
        // Picks the currentOf() overload by the slot's type; order and number of objects stay the
        // same.
        out.push_back(currentOf(s));
    }
    return out;
}

bool isLegacy(Record r) {
    // Size is the one sign used, so the record passed in has to have exactly its length in the
    // file.
    return r.size() == kLegacyRecordSize;
}

}  // namespace

Shape currentOf(const LegacyShape& s) {
    // Positional, so the order has to match the member order of Shape.
    return {s.band,      s.layout,   tenthsOf(s.box), s.brushColour, s.brushStyle,
            s.penColour, s.penStyle, s.penWidth,      s.shape,       s.z};
}

Picture currentOf(const LegacyPicture& p) {
    // The old name is extended: logo becomes logo.bmp.
    return {p.band, p.layout, tenthsOf(p.box), p.name + ".bmp", p.autoSize, p.stretch, p.z};
}

FreeText currentOf(const LegacyFreeText& t) {
    FreeText out;
    out.band = t.band;
    out.layout = t.layout;
    out.box = tenthsOf(t.box);
    out.text = t.text;
    out.alignment = t.alignment;
    out.fontName = t.fontName;
    out.fontSize = t.fontSize;
    out.fontStyle = t.fontStyle;
    out.z = t.z;
    out.autoSize = t.autoSize;
    // The old record has no colour, so the default colour of a print font is used. gridText has no
    // place there either and is left at its default.
    out.fontColour = static_cast<std::int32_t>(print::Font{}.color);
    return out;
}

PrintItem currentOf(const LegacyPrintItem& p) {
    // Expense category, linked column and vertical alignment are not stored in the old record and
    // keep the defaults set here.
    PrintItem out;
    out.band = p.band;
    out.layout = p.layout;
    out.box = tenthsOf(p.box);
    out.item = p.item;
    out.alignment = p.alignment;
    out.fontName = p.fontName;
    out.fontSize = p.fontSize;
    out.fontStyle = p.fontStyle;
    out.z = p.z;
    out.autoSize = p.autoSize;
    out.yen = p.yen;
    out.thousands = p.thousands;
    out.spacing = p.spacing;
    // Any nonzero byte becomes 1, so the converted item holds 0 or 1.
    out.wrap = p.wrap != 0 ? 1 : 0;
    out.fontColour = static_cast<std::int32_t>(print::kBlack);
    return out;
}

RuleGrid currentOf(const LegacyRuleGrid& g) {
    RuleGrid out;
    out.band = g.band;
    out.layout = g.layout;
    out.box = tenthsOf(g.box);
    out.brushColour = g.brushColour;
    out.brushStyle = g.brushStyle;
    // Supplied here because kLegacyRuleGrid has no pen colour offset.
    out.penColour = static_cast<std::int32_t>(print::kBlack);
    out.pens = g.pens;
    out.colCount = g.colCount;
    out.rowCount = g.rowCount;
    out.z = g.z;
    // Copied without conversion, unlike the box, whose lengths are turned from millimetres into
    // tenths.
    out.borders = g.borders;
    return out;
}

// This and the read functions below give callers the current structs for any record size. They do
// not test the kind byte, so the caller must have matched it.
std::vector<Shape> readShapes(Record r) {
    return isLegacy(r) ? allCurrent<Shape>(decodeLegacyShapes(r)) : decodeShapes(r);
}

std::vector<Picture> readPictures(Record r) {
    return isLegacy(r) ? allCurrent<Picture>(decodeLegacyPictures(r)) : decodePictures(r);
}

FreeText readFreeText(Record r) {
    return isLegacy(r) ? currentOf(decodeLegacyFreeText(r)) : decodeFreeText(r);
}

std::vector<PrintItem> readPrintItems(Record r) {
    return isLegacy(r) ? allCurrent<PrintItem>(decodeLegacyPrintItems(r)) : decodePrintItems(r);
}

std::vector<RuleGrid> readRuleGrids(Record r) {
    return isLegacy(r) ? allCurrent<RuleGrid>(decodeLegacyRuleGrids(r)) : decodeRuleGrids(r);
}

}  // namespace layouteditor
