/*
 * Cuts, copies, pastes and undoes item rows by way of binary files in a work folder. A command
 * reads table rows into records, changes the tables inside one transaction and writes the
 * clipboard or undo records to temporary files, which take their real names after the commit. Each
 * record carries a marker telling how to take its change back: 0 puts a deleted row back, 1
 * removes an added one, 2 restores a changed one. Undo plays the records back and stores their
 * inverse as the new undo data, so a second undo reverses the first. Items and set rows are kept
 * in separate files but are changed in the same transaction. The checks for a paste target and for
 * a code range return the refusal text, or nothing when the input is accepted.
 */
#include "masters/itemrows.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <system_error>

#include "core/linecode.h"
#include "core/schema.h"
#include "masters/itemmaster.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {

namespace fs = std::filesystem;

namespace {

// A table object of the item master, open, without events: the commands write through it, so no
// set work and no clearing of the colour mark happens behind their backs.
class RowsTable : public db::Table {
public:
    // With no `index` the set table is searched by set code and row number; with "fHinCD" a range
    // selects by member code instead. SaveSetRowsForUndo uses both.
    RowsTable(const ItemMasterTables& tables, std::string_view file, std::string index = {})
        : db::Table(tables.session, tables.database, std::string(file), std::move(index)) {
        open();
    }
};

// Stores the lowest byte first, whatever the byte order of the machine. Going through the unsigned
// type keeps the bit pattern of negative numbers: 0x1234 as 16 bits becomes 34 12, and -1 becomes
// FF FF.
template <class T>
void putLE(char* at, T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        at[i] = static_cast<char>(u & 0xFF);
        u = static_cast<std::make_unsigned_t<T>>(u >> 8);
    }
}

// Starts at the highest byte and shifts down to the first, so 34 12 gives 0x12 and then 0x1234.
// The cast to unsigned char matters: a byte of 0x80 or more in a signed char would spread its sign
// over the higher bits.
template <class T>
T getLE(const char* at) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        u = static_cast<std::make_unsigned_t<T>>((u << 8) | static_cast<unsigned char>(at[i]));
    }
    return static_cast<T>(u);
}

// The double is stored as its 64-bit pattern, so the exact value comes back and nothing is
// rounded.
void putDouble(char* at, double v) {
    putLE(at, std::bit_cast<std::uint64_t>(v));
}

double getDouble(const char* at) {
    return std::bit_cast<double>(getLE<std::uint64_t>(at));
}

// A text slot of `size` bytes keeps its last byte for the terminating NUL.
void putText(char* at, std::size_t size, std::string_view utf8) {
    text::writeSlot(at, size - 1, utf8);
}

std::string getText(const char* at, std::size_t size) {
    return text::readSlot(at, size);
}

// An empty text is stored as NUL, which ofOneSjisByte turns back into an empty text, so a blank
// flag survives the round trip.
char oneSjisByte(std::string_view utf8) {
    const std::string sjis = text::toSjisLossy(text::fitSjis(utf8, 1));
    return sjis.empty() ? '\0' : sjis[0];
}

std::string ofOneSjisByte(char c) {
    return c == '\0' ? std::string() : text::fromSjis(std::string_view(&c, 1));
}

std::int16_t itemRowInt16(db::Table& t, std::string_view name) {
    return static_cast<std::int16_t>(t.field(name).asInteger());
}

std::int32_t itemRowInt32(db::Table& t, std::string_view name) {
    return static_cast<std::int32_t>(t.field(name).asLargeInt());
}

const char* const kKakeFields[5] = {"fKake1", "fKake2", "fKake3", "fKake4", "fKake5"};

// Reads in binary mode, because the records hold raw numbers and pictures in which a line-end
// conversion would shift every later offset. An open failure and a read failure both end in
// ItemFileError, so a partly read file is not taken for a short one.
std::string readItemFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ItemFileError(file.string() + " を読み込めません: " + std::strerror(errno));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ItemFileError(file.string() + " を読み込めません。");
    }
    return bytes;
}

// The overload with an error code does not throw: a path that cannot be examined counts as
// missing, and ReadItemFile and ReadSetFile then return no records.
bool itemFileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

std::string itemFileLabel(std::string_view file) {
    return file.empty() ? std::string("ファイル") : std::string(file);
}

// The picture of a row: set from `picture`, or cleared when there is none.
void putRowPicture(db::Table& t, const std::string& picture) {
    if (picture.empty()) {
        t.field("fImage").clear();
    } else {
        t.field("fImage").setBlob(picture);
    }
}

// Every null number of the row becomes 0.
void zeroNullRowNumbers(db::Table& t) {
    for (int i = 0; i < t.fieldCount(); ++i) {
        const db::Field f = t.field(i);
        const db::FieldCategory c = f.category();
        if (f.isNull() && (c == db::FieldCategory::Integer || c == db::FieldCategory::Float)) {
            f.setInteger(0);
        }
    }
}

// Records the items of set `code` as they are now (marker "2"), unless recorded already.
void recordMembers(const ItemMasterTables& tables, db::Table& items, std::int32_t code,
                   std::vector<ItemRecord>& undo, std::set<std::int32_t>& recorded) {
    // The caller must do this before the set is deleted, since the members are found through the
    // set's rows. The search moves the cursor of `items`, so the caller has to find its own row
    // again afterwards.
    RowsTable set(tables, core::tablefile::M6HINSET);
    set.setRange({code}, {code});
    std::vector<std::int32_t> members;
    for (set.first(); !set.eof(); set.next()) {
        members.push_back(itemRowInt32(set, "fHinCD"));
    }
    for (const std::int32_t member : members) {
        // A member in several sets, or twice in one, is recorded once, with its earliest state. A
        // member code without an item row is passed over, as there is nothing to restore.
        if (recorded.count(member) == 0 && items.findKey({member})) {
            undo.push_back(RecordOfRow(items, '2'));
            recorded.insert(member);
        }
    }
}

}  // namespace

// --- the record ---------------------------------------------------------------------------------------

std::array<char, TItemRow::kSize> TItemRow::toBytes() const {
    // The record is packed without padding: each offset is the one before plus its size. fMei at 5
    // takes 81 bytes, so fTani starts at 86, and fTeika at 455 takes 8, which ends the record at
    // 463. Changing one field's size moves every later offset, here and in fromBytes alike.
    std::array<char, kSize> b{};
    char* p = b.data();
    p[0] = marker;
    putLE(p + 1, fCD);
    putText(p + 5, 81, fMei);
    putText(p + 86, 5, fTani);
    putDouble(p + 91, fTanka);
    putDouble(p + 99, fGenka);
    for (std::size_t i = 0; i < fKake.size(); ++i) {
        putDouble(p + 107 + 8 * i, fKake[i]);
    }
    putLE(p + 147, fHinsyu);
    putText(p + 149, 65, fHinban);
    putText(p + 214, 21, fTiiki);
    putLE(p + 235, fColor);
    p[239] = oneSjisByte(fType1);
    putLE(p + 240, fLMode);
    putLE(p + 242, fPen);
    putLE(p + 244, fLine);
    putLE(p + 246, fClip);
    putText(p + 248, 9, fSymbol);
    p[257] = oneSjisByte(fSetFlg);
    putText(p + 258, 129, fURL);
    // The length is written as it stands in the row; EncodeItemRecords sets it from the picture
    // first, and the picture bytes follow after the record.
    putLE(p + 387, imageLength);
    putText(p + 391, 33, fExpCD1);
    putText(p + 424, 19, fExpCD2);
    putLE(p + 443, fRi1);
    putLE(p + 445, fRi2);
    putDouble(p + 447, fHokyu);
    putDouble(p + 455, fTeika);
    return b;
}

// Reads the fields at the offsets toBytes writes them to, and refuses any size but the exact one.
// The picture length is taken over unchecked here, because only DecodeItemRecords knows how many
// bytes follow.
TItemRow TItemRow::fromBytes(std::string_view bytes) {
    if (bytes.size() != kSize) {
        throw ItemFileError("品名レコードは 463 バイトです（" + std::to_string(bytes.size()) +
                            " バイトありました）。");
    }
    const char* p = bytes.data();
    TItemRow r;
    r.marker = p[0];
    r.fCD = getLE<std::int32_t>(p + 1);
    r.fMei = getText(p + 5, 81);
    r.fTani = getText(p + 86, 5);
    r.fTanka = getDouble(p + 91);
    r.fGenka = getDouble(p + 99);
    for (std::size_t i = 0; i < r.fKake.size(); ++i) {
        r.fKake[i] = getDouble(p + 107 + 8 * i);
    }
    r.fHinsyu = getLE<std::int16_t>(p + 147);
    r.fHinban = getText(p + 149, 65);
    r.fTiiki = getText(p + 214, 21);
    r.fColor = getLE<std::int32_t>(p + 235);
    r.fType1 = ofOneSjisByte(p[239]);
    r.fLMode = getLE<std::int16_t>(p + 240);
    r.fPen = getLE<std::int16_t>(p + 242);
    r.fLine = getLE<std::int16_t>(p + 244);
    r.fClip = getLE<std::int16_t>(p + 246);
    r.fSymbol = getText(p + 248, 9);
    r.fSetFlg = ofOneSjisByte(p[257]);
    r.fURL = getText(p + 258, 129);
    r.imageLength = getLE<std::int32_t>(p + 387);
    r.fExpCD1 = getText(p + 391, 33);
    r.fExpCD2 = getText(p + 424, 19);
    r.fRi1 = getLE<std::int16_t>(p + 443);
    r.fRi2 = getLE<std::int16_t>(p + 445);
    r.fHokyu = getDouble(p + 447);
    r.fTeika = getDouble(p + 455);
    return r;
}

// Fills the row from the table's current record but leaves the marker alone, which RecordOfRow
// sets. Only the length of the picture is taken, 0 for a null one.
void ReadItemRow(db::Table& t, TItemRow& r) {
    r.fCD = itemRowInt32(t, "fCD");
    r.fMei = t.field("fMei").asString();
    r.fTani = t.field("fTani").asString();
    r.fTanka = t.field("fTanka").asFloat();
    r.fGenka = t.field("fGenka").asFloat();
    for (std::size_t i = 0; i < r.fKake.size(); ++i) {
        r.fKake[i] = t.field(kKakeFields[i]).asFloat();
    }
    r.fHinsyu = itemRowInt16(t, "fHinsyu");
    r.fHinban = t.field("fHinban").asString();
    r.fTiiki = t.field("fTiiki").asString();
    r.fColor = itemRowInt32(t, "fColor");
    r.fType1 = t.field("fType1").asString();
    r.fLMode = itemRowInt16(t, "fLMode");
    r.fPen = itemRowInt16(t, "fPen");
    r.fLine = itemRowInt16(t, "fLine");
    r.fClip = itemRowInt16(t, "fClip");
    r.fSymbol = t.field("fSymbol").asString();
    r.fSetFlg = t.field("fSetFlg").asString();
    r.fURL = t.field("fURL").asString();
    const db::Field image = t.field("fImage");
    r.imageLength = image.isNull() ? 0 : static_cast<std::int32_t>(image.asBlob().size());
    r.fExpCD1 = t.field("fExpCD1").asString();
    r.fExpCD2 = t.field("fExpCD2").asString();
    r.fRi1 = itemRowInt16(t, "fRi1");
    r.fRi2 = itemRowInt16(t, "fRi2");
    r.fHokyu = t.field("fHokyu").asFloat();
    r.fTeika = t.field("fTeika").asFloat();
}

// The table must already be in edit or append state, and the caller posts. The picture is not
// written here: the record holds just its length, which is returned, and the caller stores the
// bytes.
int WriteItemRow(db::Table& t, const TItemRow& r, bool withCode) {
    if (withCode) {
        t.field("fCD").setInteger(r.fCD);
    }
    t.field("fMei").setString(r.fMei);
    t.field("fTani").setString(r.fTani);
    t.field("fTanka").setFloat(r.fTanka);
    t.field("fGenka").setFloat(r.fGenka);
    for (std::size_t i = 0; i < r.fKake.size(); ++i) {
        t.field(kKakeFields[i]).setFloat(r.fKake[i]);
    }
    t.field("fHinsyu").setInteger(r.fHinsyu);
    t.field("fHinban").setString(r.fHinban);
    t.field("fTiiki").setString(r.fTiiki);
    if (r.fColor != 0) {
        t.field("fColor").setInteger(r.fColor);
    }
    t.field("fType1").setString(r.fType1);
    t.field("fLMode").setInteger(r.fLMode);
    t.field("fPen").setInteger(r.fPen);
    t.field("fLine").setInteger(r.fLine);
    t.field("fClip").setInteger(r.fClip);
    t.field("fSymbol").setString(r.fSymbol);
    t.field("fSetFlg").setString(r.fSetFlg);
    t.field("fURL").setString(r.fURL);
    t.field("fExpCD1").setString(r.fExpCD1);
    t.field("fExpCD2").setString(r.fExpCD2);
    t.field("fRi1").setInteger(r.fRi1);
    t.field("fRi2").setInteger(r.fRi2);
    t.field("fHokyu").setFloat(r.fHokyu);
    t.field("fTeika").setFloat(r.fTeika);
    return r.imageLength;
}

// Takes a full copy of the current row with its picture, so it must run before the row is changed
// or deleted when the old state is wanted, and after the post when the new one is.
ItemRecord RecordOfRow(db::Table& t, char marker) {
    ItemRecord rec;
    ReadItemRow(t, rec.row);
    rec.row.marker = marker;
    const db::Field image = t.field("fImage");
    if (!image.isNull()) {
        rec.picture = image.asBlob();
    }
    rec.row.imageLength = static_cast<std::int32_t>(rec.picture.size());
    return rec;
}

// --- files ------------------------------------------------------------------------------------------

std::string EncodeItemRecords(const std::vector<ItemRecord>& records) {
    std::string out;
    for (const ItemRecord& rec : records) {
        TItemRow row = rec.row;
        // The length is set on a copy from the picture really held, because it is what the decoder
        // uses to find the next record. With a picture of 100 bytes the record takes 463 + 100 =
        // 563 bytes in the file.
        row.imageLength = static_cast<std::int32_t>(rec.picture.size());
        const std::array<char, TItemRow::kSize> b = row.toBytes();
        out.append(b.data(), b.size());
        out += rec.picture;
    }
    return out;
}

// Walks the file record by record, since pictures make the records differ in length. Empty input
// gives no records; a damaged file throws with the number of the record, counted from 1, and none
// of the records read so far are returned.
std::vector<ItemRecord> DecodeItemRecords(std::string_view bytes, std::string_view file) {
    std::vector<ItemRecord> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < TItemRow::kSize) {
            throw ItemFileError(itemFileLabel(file) + " の " + std::to_string(out.size() + 1) +
                                " 件目のレコードが途中で切れています。");
        }
        ItemRecord rec;
        rec.row = TItemRow::fromBytes(bytes.substr(at, TItemRow::kSize));
        at += TItemRow::kSize;
        const std::int32_t length = rec.row.imageLength;
        // The negative test must come first: cast to size_t, a negative length would become a huge
        // number. The comparison is made with the bytes left after the record, so no sum can
        // overflow, and a length that reaches exactly to the end is accepted.
        if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - at) {
            throw ItemFileError(itemFileLabel(file) + " の " + std::to_string(out.size() + 1) +
                                " 件目の画像の長さがファイルの終わりを越えています。");
        }
        rec.picture.assign(bytes.substr(at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
        out.push_back(std::move(rec));
    }
    return out;
}

std::string EncodeSetRows(const std::vector<TSetRow>& rows) {
    std::string out;
    for (const TSetRow& row : rows) {
        const std::array<char, TSetRow::kSize> b = row.toBytes();
        out.append(b.data(), b.size());
    }
    return out;
}

// Set rows have a fixed size, so a remainder in the division is enough to tell that the last
// record is cut off.
std::vector<TSetRow> DecodeSetRows(std::string_view bytes, std::string_view file) {
    if (bytes.size() % TSetRow::kSize != 0) {
        throw ItemFileError(itemFileLabel(file) + " の最後のセット行レコードが途中で切れています。");
    }
    std::vector<TSetRow> out;
    for (std::size_t at = 0; at < bytes.size(); at += TSetRow::kSize) {
        out.push_back(TSetRow::fromBytes(bytes.substr(at, TSetRow::kSize)));
    }
    return out;
}

std::vector<ItemRecord> ReadItemFile(const fs::path& file) {
    if (!itemFileExists(file)) {
        return {};
    }
    return DecodeItemRecords(readItemFileBytes(file), file.string());
}

std::vector<TSetRow> ReadSetFile(const fs::path& file) {
    if (!itemFileExists(file)) {
        return {};
    }
    return DecodeSetRows(readItemFileBytes(file), file.string());
}

// An existing but empty file counts as no rows; a cut or copy that found none of its codes writes
// such a file. The error code is tested last because file_size reports a failure as a very large
// number, which would pass the test for more than 0.
bool ClipboardHasRows(const fs::path& workFolder) {
    std::error_code ec;
    const fs::path file = workFolder / std::string(kItemClipboardFile);
    return fs::exists(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

// Decodes the whole file, as the rows cannot be counted from its size when pictures are in it. A
// missing file gives 0, a damaged one throws ItemFileError.
int ClipboardRowCount(const fs::path& workFolder) {
    return static_cast<int>(ReadItemFile(workFolder / std::string(kItemClipboardFile)).size());
}

// Writes the bytes to a temporary file beside the target, with ".new" and a random number below
// 100000 added to the name. The target keeps its old content until place() renames the new file
// over it, and staying in one folder lets that be a plain rename.
StagedFile::StagedFile(fs::path target, std::string_view bytes) : target_(std::move(target)) {
    static std::mt19937 random{std::random_device{}()};
    temp_ = target_;
    temp_ += ".new" + std::to_string(random() % 100000);
    std::ofstream out(temp_, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
    }
    // The stream is tested after close(), so a failure to write out the last buffered bytes is
    // noticed too. The destructor does not run when a constructor throws, so the temporary file
    // has to be removed here.
    if (!out) {
        const std::string reason = std::strerror(errno);
        std::error_code ec;
        fs::remove(temp_, ec);
        throw ItemFileError(target_.string() + " を書き込めません: " + reason);
    }
}

// A file that was not placed is removed, so a command that fails or is stopped leaves no temporary
// file behind. The error code form is used because a destructor must not throw.
StagedFile::~StagedFile() {
    if (!placed_) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void StagedFile::place() {
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
        throw ItemFileError(target_.string() + " を書き込めません: " + ec.message());
    }
    // Set only after the rename succeeded; after a failed one the destructor still removes the
    // temporary file.
    placed_ = true;
}

// --- set rows -----------------------------------------------------------------------------------------

std::vector<TSetRow> SaveSetRowsForUndo(const ItemMasterTables& tables, int k, std::uint8_t marker,
                                        std::int32_t code) {
    std::vector<TSetRow> out;
    // `k` is the item's set flag as a number: 1 takes the rows of the set the item heads, 2 the
    // rows in which the item is a member. Any other value has no set rows to save.
    if (k != 1 && k != 2) {
        return out;
    }
    RowsTable set(tables, core::tablefile::M6HINSET, k == 1 ? std::string() : std::string("fHinCD"));
    set.setRange({code}, {code});
    for (set.first(); !set.eof(); set.next()) {
        TSetRow row;
        core::ReadSetRow(set, row);
        row.kind = marker;
        out.push_back(row);
    }
    if (k == 2) {
        // As if the memberships went highest row first: then each row's number is the one it had
        // when it went, and putting them back last-first restores every number.
        std::sort(out.begin(), out.end(), [](const TSetRow& a, const TSetRow& b) {
            // Take a set with X in rows 2 and 4, A in 1 and B in 3. X is saved as 4, 2, and
            // without X the set is A 1, B 2. UndoSetRows starts from the end: X goes in at 2 and
            // pushes B to 3, then X goes in at 4, which is free. The old numbers are back.
            return a.fCD != b.fCD ? a.fCD < b.fCD : a.fGyo > b.fGyo;
        });
    }
    return out;
}

// Opens no transaction of its own for the whole run, so the caller has to hold one, as
// UndoItemRows does. The inverse is collected in the order of the undo, that is, reversed;
// replayed last-first it repeats the changes in their first order.
std::vector<TSetRow> UndoSetRows(const ItemMasterTables& tables, const std::vector<TSetRow>& records) {
    std::vector<TSetRow> inverse;
    if (records.empty()) {
        return inverse;
    }
    RowsTable set(tables, core::tablefile::M6HINSET);
    // The rows with changed codes are all taken out before any goes back, so that a row returning
    // to its old set and number does not meet one that is still waiting to be moved.
    for (const TSetRow& r : records) {
        if (r.kind == 2 && set.findKey({r.fCD, r.fGyo})) {
            set.del();
        }
    }
    std::optional<std::int32_t> current;
    bool renumber = false;
    // Renumbering waits until the records move on to another set. Done after each deletion it
    // would change the row numbers by which the remaining records of this set find their rows.
    const auto finishSet = [&] {
        if (renumber && current) {
            RenumberSet(tables, *current);
        }
        renumber = false;
    };
    // Last-first: each record was taken when its row changed, so the rows go back in the reverse
    // order of the changes.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const TSetRow& r = *it;
        if (!current || *current != r.fCD) {
            finishSet();
            current = r.fCD;
        }
        // A row that was added is deleted again, and its inverse is a record of kind 0 that would
        // put it back. The gap left in the numbers is closed later by finishSet.
        if (r.kind == 1) {
            if (set.findKey({r.fCD, r.fGyo})) {
                set.del();
                renumber = true;
            }
            TSetRow back = r;
            back.kind = 0;
            inverse.push_back(back);
        } else if (r.kind == 2) {
            // For a changed row, fCD and fHinCD hold the codes it has now, foCD and foHinCD those
            // it had before. The row goes back under the old codes, and the inverse swaps the
            // pairs, so the next undo leads to the new codes again.
            TSetRow row = r;
            row.fCD = r.foCD;
            row.fHinCD = r.foHinCD;
            set.append();
            core::WriteSetRow(set, row, true);
            set.post();
            TSetRow back;
            core::ReadSetRow(set, back);
            back.kind = 2;
            back.foCD = r.fCD;
            back.foHinCD = r.fHinCD;
            inverse.push_back(back);
        } else if (r.kind == 0) {
            if (set.findKey({r.fCD, r.fGyo})) {
                set.setRange({r.fCD}, {r.fCD});
                // The numbers are collected before any is changed: the row number is part of the
                // key, so editing it during the walk would move rows under the cursor.
                std::vector<int> numbers;
                for (set.first(); !set.eof(); set.next()) {
                    const int gyo = set.field("fGyo").asInteger();
                    if (gyo >= r.fGyo) {
                        numbers.push_back(gyo);
                    }
                }
                set.cancelRange();
                // Highest first, so that no number is held twice.
                for (auto g = numbers.rbegin(); g != numbers.rend(); ++g) {
                    if (set.findKey({r.fCD, *g})) {
                        set.edit();
                        set.field("fGyo").setInteger(*g + 1);
                        set.post();
                    }
                }
            }
            set.append();
            core::WriteSetRow(set, r, true);
            set.post();
            TSetRow back = r;
            back.kind = 1;
            inverse.push_back(back);
        }
    }
    finishSet();
    return inverse;
}

// --- commands -------------------------------------------------------------------------------------------

RowCommandResult CutItemRows(const ItemMasterTables& tables, const fs::path& workFolder,
                             const std::vector<std::int32_t>& codes, bool cut, ui::RunProgress* progress) {
    // A copy and a cut share this loop. A copy collects no undo records but still places both undo
    // files, now empty, so an earlier command can no longer be undone after it.
    RowCommandResult result;
    std::vector<ItemRecord> clipboard;
    std::vector<ItemRecord> undo;
    std::vector<TSetRow> setUndo;
    std::set<std::int32_t> recorded;
    RowsTable items(tables, core::tablefile::M8HINMEI);
    // A stop unwinds through the transaction before a file is placed: rows, clipboard and undo
    // data stay as they were.
    ui::ProgressSteps steps(progress, cut ? "切り取っています" : "ｺﾋﾟｰしています", "行", codes.size());
    db::Transaction tx(items.database());
    for (const std::int32_t code : codes) {
        steps.step();
        // A code without a row is skipped: it counts as a progress step but not in `result.rows`.
        if (!items.findKey({code})) {
            continue;
        }
        ItemRecord rec = RecordOfRow(items, '0');
        clipboard.push_back(rec);
        ++result.rows;
        if (!cut) {
            continue;
        }
        undo.push_back(rec);
        const std::string flag = rec.row.fSetFlg;
        const int k = flag == "1" ? 1 : flag == "2" ? 2 : 0;
        // The set rows must be saved while they still exist, because ItemAfterDelete below removes
        // or changes them.
        std::vector<TSetRow> rows = SaveSetRowsForUndo(tables, k, 0, code);
        setUndo.insert(setUndo.end(), rows.begin(), rows.end());
        if (k == 1) {
            // Deleting the head may clear its members' flags.
            recordMembers(tables, items, code, undo, recorded);
        }
        // Searched again because recordMembers may have left the cursor on a member, and del()
        // would then delete the wrong item.
        if (items.findKey({code})) {
            items.del();
        }
        ItemAfterDelete(tables, code, flag);
    }
    // The files are written before the commit, so a full disk or a locked folder throws while the
    // row changes can still be rolled back. After the commit, only the renames remain.
    StagedFile clipFile(workFolder / std::string(kItemClipboardFile), EncodeItemRecords(clipboard));
    StagedFile undoFile(workFolder / std::string(kItemUndoFile), EncodeItemRecords(undo));
    StagedFile setFile(workFolder / std::string(kSetUndoFile), EncodeSetRows(setUndo));
    tx.commit();
    clipFile.place();
    undoFile.place();
    setFile.place();
    return result;
}

std::string NotAnIntegerText(std::string_view text) {
    return "'" + std::string(text) + "' は有効な整数値ではありません。";
}

// The tests run from general to specific, so the message names the first thing that is wrong: not
// a number, outside the item classes, a class number such as 5000, and last a class that does not
// exist. `classExists` is asked only about a code that passed the others.
std::optional<std::string> PasteTargetRefusal(std::string_view text,
                                              const std::function<bool(int)>& classExists) {
    const std::optional<int> t = text::parseInt(text);
    if (!t) {
        return "\r\n" + NotAnIntegerText(text) + "\r\n品ｺｰﾄﾞは 1001 ～ 90999 の整数で入力してください。";
    }
    if (!core::InItemClasses(*t)) {
        return std::string("品ｺｰﾄﾞは 1001 ～ 90999 の値が許されます。");
    }
    if (core::IsClassNumberCode(*t)) {
        return std::string("品ｺｰﾄﾞの下3桁は 1 ～ 999 の値が許されます。");
    }
    const int c = core::ClassOfCode(*t);
    if (!classExists(c)) {
        return "分類ｺｰﾄﾞ " + std::to_string(c) + " がありません。分類を登録してからこの処理を行って下さい。";
    }
    return std::nullopt;
}

std::optional<std::string> PasteOverflowQuestion(std::int32_t target, int count) {
    const std::int32_t last = core::LastCodeOfClass(core::ClassOfCode(target));
    // Minus 1 because the target itself takes the first row. With 1999 as the last code, 2 rows
    // from 1998 end at 1999 and fit, while 3 would end at 2000 and bring up the question.
    if (target + count - 1 <= last) {
        return std::nullopt;
    }
    return "複写先の品ｺｰﾄﾞが " + std::to_string(last) + " を越えます。" +
           "全てのﾚｺｰﾄﾞを複写できません。続行しますか？";
}

// The rows take consecutive codes from `target` on, whatever codes they had in the clipboard; an
// existing row is overwritten and a free code gets a new row. The clipboard file is only read, so
// the same rows can be pasted again.
RowCommandResult PasteItemRows(const ItemMasterTables& tables, const fs::path& workFolder,
                               std::int32_t target, PasteFields fields, ui::RunProgress* progress) {
    RowCommandResult result;
    const std::vector<ItemRecord> clipboard = ReadItemFile(workFolder / std::string(kItemClipboardFile));
    const std::int32_t last = core::LastCodeOfClass(core::ClassOfCode(target));
    RowsTable items(tables, core::tablefile::M8HINMEI);
    RowsTable set(tables, core::tablefile::M6HINSET);
    db::Transaction tx(items.database());

    // The sets of the set heads in the clipboard as they are before anything is pasted, so that a
    // head pasted over its own code keeps its set.
    std::map<std::int32_t, std::vector<TSetRow>> sourceSets;
    for (const ItemRecord& rec : clipboard) {
        if (rec.row.fSetFlg == "1" && sourceSets.count(rec.row.fCD) == 0) {
            sourceSets[rec.row.fCD] = SaveSetRowsForUndo(tables, 1, 1, rec.row.fCD);
        }
    }

    std::vector<ItemRecord> undo;
    std::vector<TSetRow> setUndo;
    std::set<std::int32_t> recorded;
    const auto has = [&fields](PasteField f) { return fields.test(static_cast<std::size_t>(f)); };
    std::int32_t r = target;
    ui::ProgressSteps steps(progress, "貼り付けています", "行", clipboard.size());
    for (const ItemRecord& rec : clipboard) {
        // Codes do not run on into the next class. The clipboard rows left over are dropped, which
        // PasteOverflowQuestion announces beforehand; `result.rows` counts those really pasted.
        if (r > last) {
            break;
        }
        steps.step();
        const TItemRow& src = rec.row;
        const bool exists = items.findKey({r});
        if (exists) {
            // The row may already be recorded as a member of a set head pasted over earlier in
            // this run. That older record holds the state before the command and must remain the
            // only one.
            if (recorded.insert(r).second) {
                undo.push_back(RecordOfRow(items, '2'));
            }
            const std::string flag = items.field("fSetFlg").asString();
            // The old row's ties to sets are recorded first and then removed, since the pasted row
            // brings its own flag. For a head that is its set and its members' flags, for a member
            // its rows in other sets.
            if (flag == "1") {
                std::vector<TSetRow> rows = SaveSetRowsForUndo(tables, 1, 0, r);
                setUndo.insert(setUndo.end(), rows.begin(), rows.end());
                recordMembers(tables, items, r, undo, recorded);
                core::DeleteItemSet(tables, r);
            } else if (flag == "2") {
                std::vector<TSetRow> rows = SaveSetRowsForUndo(tables, 2, 0, r);
                setUndo.insert(setUndo.end(), rows.begin(), rows.end());
                core::RemoveItemFromSets(tables, r);
            }
            // The set work above may have moved the cursor and changed item rows through other
            // table objects, so the target is found anew before it is edited.
            items.findKey({r});
            items.edit();
        } else {
            items.append();
        }
        items.field("fCD").setInteger(r);
        const auto text = [&](PasteField f, const char* name, const std::string& value) {
            if (has(f)) {
                items.field(name).setString(value);
            }
        };
        const auto number = [&](PasteField f, const char* name, double value) {
            if (has(f)) {
                items.field(name).setFloat(value);
            }
        };
        text(PasteField::Mei, "fMei", src.fMei);
        text(PasteField::Tani, "fTani", src.fTani);
        number(PasteField::Tan, "fTanka", src.fTanka);
        number(PasteField::Gen, "fGenka", src.fGenka);
        for (std::size_t i = 0; i < 5; ++i) {
            // The five rates are reached by counting on from Kake1, so their PasteField values
            // must stay consecutive and in the order of kKakeFields.
            number(static_cast<PasteField>(static_cast<int>(PasteField::Kake1) + static_cast<int>(i)),
                   kKakeFields[i], src.fKake[i]);
        }
        number(PasteField::Hinsyu, "fHinsyu", src.fHinsyu);
        text(PasteField::Hinban, "fHinban", src.fHinban);
        text(PasteField::Tiiki, "fTiiki", src.fTiiki);
        text(PasteField::ExpCD1, "fExpCD1", src.fExpCD1);
        text(PasteField::ExpCD2, "fExpCD2", src.fExpCD2);
        text(PasteField::URL, "fURL", src.fURL);
        number(PasteField::Ri1, "fRi1", src.fRi1);
        number(PasteField::Ri2, "fRi2", src.fRi2);
        number(PasteField::Hokyu, "fHokyu", src.fHokyu);
        number(PasteField::Teika, "fTeika", src.fTeika);
        // From here to the set flag the values are copied whatever `fields` says; the choice
        // covers only the fields tested with `has`.
        if (src.fColor == 0) {
            items.field("fColor").clear();
        } else {
            items.field("fColor").setInteger(src.fColor);
        }
        items.field("fType1").setString(src.fType1);
        items.field("fLMode").setInteger(src.fLMode);
        items.field("fPen").setInteger(src.fPen);
        items.field("fLine").setInteger(src.fLine);
        items.field("fClip").setInteger(src.fClip);
        items.field("fSymbol").setString(src.fSymbol);
        // A pasted member belongs to no set yet.
        items.field("fSetFlg").setString(src.fSetFlg == "2" ? std::string() : src.fSetFlg);
        if (has(PasteField::Image)) {
            putRowPicture(items, rec.picture);
        }
        // In a new row, a number left out of `fields` would otherwise stay null.
        zeroNullRowNumbers(items);
        items.post();

        if (src.fSetFlg == "1") {
            // The pasted head gets a copy of each set row under its own code, with members and row
            // numbers unchanged. Kind 1 marks the copies as added, so UndoSetRows deletes them.
            // They follow the old set's records in `setUndo`, and as undo runs last-first, the
            // copies are gone before the old rows return.
            for (const TSetRow& from : sourceSets[src.fCD]) {
                TSetRow row = from;
                row.fCD = r;
                row.foCD = r;
                row.foHinCD = row.fHinCD;
                row.kind = 1;
                set.append();
                core::WriteSetRow(set, row, true);
                set.post();
                setUndo.push_back(row);
            }
        }
        // A new row is recorded after its post, because only then is there a row to read. Marker 1
        // makes undo delete it.
        if (!exists) {
            items.findKey({r});
            undo.push_back(RecordOfRow(items, '1'));
        }
        result.lastCode = r;
        ++result.rows;
        ++r;
    }
    StagedFile undoFile(workFolder / std::string(kItemUndoFile), EncodeItemRecords(undo));
    StagedFile setFile(workFolder / std::string(kSetUndoFile), EncodeSetRows(setUndo));
    tx.commit();
    undoFile.place();
    setFile.place();
    return result;
}

RowCommandResult UndoItemRows(const ItemMasterTables& tables, const fs::path& workFolder,
                              ui::RunProgress* progress) {
    RowCommandResult result;
    const std::vector<ItemRecord> records = ReadItemFile(workFolder / std::string(kItemUndoFile));
    const std::vector<TSetRow> setRecords = ReadSetFile(workFolder / std::string(kSetUndoFile));
    RowsTable items(tables, core::tablefile::M8HINMEI);
    // Each record is counted as it is taken back.
    ui::ProgressSteps steps(progress, "元に戻しています", "行", records.size());
    db::Transaction tx(items.database());
    std::vector<ItemRecord> inverse;
    // Added rows go first, then deleted rows come back, and changed rows are restored last. The
    // last step matters when a head and then its member were cut: the member's deletion record may
    // hold a flag already cleared, while its change record holds the flag from before the command
    // and has to win.
    for (const ItemRecord& rec : records) {
        if (rec.row.marker == '1' && items.findKey({rec.row.fCD})) {
            steps.step();
            // The inverse swaps the markers: a row deleted here is stored as 0, one put back as 1.
            // A changed row stays 2 but is recorded with its present values before they are
            // overwritten.
            inverse.push_back(RecordOfRow(items, '0'));
            items.del();
            ++result.rows;
        }
    }
    for (const ItemRecord& rec : records) {
        if (rec.row.marker != '0') {
            continue;
        }
        steps.step();
        if (items.findKey({rec.row.fCD})) {
            items.edit();
        } else {
            items.append();
        }
        WriteItemRow(items, rec.row, true);
        if (!rec.picture.empty()) {
            items.field("fImage").setBlob(rec.picture);
        }
        items.post();
        inverse.push_back(RecordOfRow(items, '1'));
        ++result.rows;
    }
    for (const ItemRecord& rec : records) {
        // A changed row may be gone by now, for example a member that the same paste had added and
        // the first loop has just deleted. It is skipped, not created again.
        if (rec.row.marker != '2' || !items.findKey({rec.row.fCD})) {
            continue;
        }
        steps.step();
        inverse.push_back(RecordOfRow(items, '2'));
        items.edit();
        WriteItemRow(items, rec.row, true);
        putRowPicture(items, rec.picture);
        items.post();
        ++result.rows;
    }
    // Runs inside the same transaction as the item rows, so a failure in the set rows takes the
    // items back as well.
    const std::vector<TSetRow> setInverse = UndoSetRows(tables, setRecords);

    const std::string itemBytes = EncodeItemRecords(inverse);
    // Redo and undo get the same bytes: the inverse is both what a redo needs and what the next
    // undo has to reverse.
    StagedFile redo(workFolder / std::string(kItemRedoFile), itemBytes);
    StagedFile undo(workFolder / std::string(kItemUndoFile), itemBytes);
    // Optional because a StagedFile writes its temporary file as soon as it is constructed.
    // Without set records neither set file is written.
    std::optional<StagedFile> setRedo;
    std::optional<StagedFile> setUndo;
    if (!setRecords.empty()) {
        const std::string setBytes = EncodeSetRows(setInverse);
        setRedo.emplace(workFolder / std::string(kSetRedoFile), setBytes);
        setUndo.emplace(workFolder / std::string(kSetUndoFile), setBytes);
    }
    tx.commit();
    redo.place();
    undo.place();
    if (setRedo) {
        setRedo->place();
        setUndo->place();
    }
    return result;
}

// Checks both texts before any limit, then the limits, then the order. The 0 or 1 in the refusal
// tells whether the start or the end code is meant, and the last value is true when the text is no
// number.
std::optional<RangeRefusal> CodeRangeRefusal(std::string_view start, std::string_view end, int classNo) {
    // Class 3 allows 3001 to 3999, and class 0 the codes of every class. The same limits appear in
    // the message, so it matches the check.
    const CodeLimits limits = CodeLimitsOfClass(classNo);
    const std::string span = std::to_string(limits.min) + " から " + std::to_string(limits.max);
    const std::optional<int> s = text::parseInt(start);
    if (!s) {
        return RangeRefusal{
            "\r\n" + NotAnIntegerText(start) + "\r\n開始品ｺｰﾄﾞは " + span + " までの整数で入力してください。",
            0, true};
    }
    const std::optional<int> e = text::parseInt(end);
    if (!e) {
        return RangeRefusal{
            "\r\n" + NotAnIntegerText(end) + "\r\n終了品ｺｰﾄﾞは " + span + " までの整数で入力してください。",
            1, true};
    }
    if (*s < limits.min || *s > limits.max) {
        return RangeRefusal{"\r\n開始品ｺｰﾄﾞは " + span + " までの値が許されます", 0};
    }
    if (*e < limits.min || *e > limits.max) {
        return RangeRefusal{"\r\n終了品ｺｰﾄﾞは " + span + " までの値が許されます", 1};
    }
    // A reversed range such as 3500 to 3100 is reported on the start code. Equal codes are
    // accepted and mean a single item.
    if (*e < *s) {
        return RangeRefusal{"\r\n開始品ｺｰﾄﾞが終了品ｺｰﾄﾞより大きい", 0};
    }
    return std::nullopt;
}

}  // namespace masters
