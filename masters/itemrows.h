#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/setitems.h"
#include "platform/db/table.h"
#include "platform/ui/runprogress.h"

// Whole item rows of the item master as the item clipboard and the item master's undo files hold
// them, and the commands that move them: cut, copy, delete, paste and undo. Every command changes
// the item master in one transaction and puts its files in place only after the commit, so a
// command that fails changes no row and leaves the previous clipboard and undo data as they were.
namespace masters {

using core::ItemMasterTables;
using core::TSetRow;

// Files of the work folder. The undo files have names of their own: the estimate window keeps
// its undo snapshots as temp001.dat and temp002.dat in the same folder.
inline constexpr std::string_view kItemClipboardFile = "temphin.dat";
inline constexpr std::string_view kItemUndoFile = "hinundo1.dat";
inline constexpr std::string_view kItemRedoFile = "hinundo2.dat";
inline constexpr std::string_view kSetUndoFile = "setundo1.dat";
inline constexpr std::string_view kSetRedoFile = "setundo2.dat";
inline constexpr std::string_view kCodeChangeFile = "temphin2.dat";

// A clipboard or undo file that cannot be read or written, or holds a partial record.
class ItemFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One item row: 463 bytes, little-endian, texts CP932 NUL-terminated in their slots; the picture
// bytes (imageLength of them) follow the record in the files.
struct TItemRow {
    static constexpr std::size_t kSize = 463;

    char marker = 0;  // '0' removed, '1' added, '2' changed
    std::int32_t fCD = 0;
    std::string fMei;
    std::string fTani;
    double fTanka = 0;
    double fGenka = 0;
    std::array<double, 5> fKake{};
    std::int16_t fHinsyu = 0;
    std::string fHinban;
    std::string fTiiki;
    std::int32_t fColor = 0;
    std::string fType1;  // at most one byte
    std::int16_t fLMode = 0;
    std::int16_t fPen = 0;
    std::int16_t fLine = 0;
    std::int16_t fClip = 0;
    std::string fSymbol;
    std::string fSetFlg;  // "", "1" or "2"
    std::string fURL;
    std::int32_t imageLength = 0;
    std::string fExpCD1;
    std::string fExpCD2;
    std::int16_t fRi1 = 0;
    std::int16_t fRi2 = 0;
    double fHokyu = 0;
    double fTeika = 0;

    std::array<char, kSize> toBytes() const;
    // Throws ItemFileError unless `bytes` holds exactly kSize bytes.
    static TItemRow fromBytes(std::string_view bytes);
};

// A record of an item file with the picture bytes that follow it.
struct ItemRecord {
    TItemRow row;
    std::string picture;
};

// Fills `row` from the current row of `table` (an item table); the marker is left to the caller.
// Null numbers read 0; imageLength is the size of the picture.
void ReadItemRow(db::Table& table, TItemRow& row);
// Writes `row` into the current (edited or appended) row of `table`: the code only when
// `withCode`, the colour mark only when it is not 0, never the picture. Returns the image length.
int WriteItemRow(db::Table& table, const TItemRow& row, bool withCode);
// The current row of `table` with its picture, under `marker`.
ItemRecord RecordOfRow(db::Table& table, char marker);

std::string EncodeItemRecords(const std::vector<ItemRecord>& records);
// Throws ItemFileError for a partial record or a picture length beyond the end, naming `file`.
std::vector<ItemRecord> DecodeItemRecords(std::string_view bytes, std::string_view file = {});
std::string EncodeSetRows(const std::vector<TSetRow>& rows);
std::vector<TSetRow> DecodeSetRows(std::string_view bytes, std::string_view file = {});
// A file's records; none when the file is missing. Throws ItemFileError as the decoders do.
std::vector<ItemRecord> ReadItemFile(const std::filesystem::path& file);
std::vector<TSetRow> ReadSetFile(const std::filesystem::path& file);
// Whether the item clipboard holds at least one record.
bool ClipboardHasRows(const std::filesystem::path& workFolder);

// A file written beside its target and put in place by place(); until then the target keeps what
// it held, and a file never placed is removed.
class StagedFile {
public:
    StagedFile(std::filesystem::path target, std::string_view bytes);  // throws ItemFileError
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    void place();  // throws ItemFileError

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool placed_ = false;
};

// --- set rows in the undo ---------------------------------------------------------------------------

// The set rows an item takes with it when it leaves: k = 1 its set's rows, k = 2 its memberships,
// other k none; each under `marker`. They are listed so that replaying them last-first puts every
// row back at its number.
std::vector<TSetRow> SaveSetRowsForUndo(const ItemMasterTables& tables, int k, std::uint8_t marker,
                                        std::int32_t code);
// Replays set-row undo records (marker 0 insert back at the row number, 1 delete, 2 back under the
// previous codes), last-first, and returns the inverse records, so replaying those redoes. Runs
// inside the caller's transaction.
std::vector<TSetRow> UndoSetRows(const ItemMasterTables& tables, const std::vector<TSetRow>& records);

// --- commands ---------------------------------------------------------------------------------------

struct RowCommandResult {
    int rows = 0;               // rows cut, copied, pasted or undone
    std::int32_t lastCode = 0;  // the last row pasted
};

// Cut (`cut`) or copy of the rows `codes` (in this order) into the clipboard. A copy empties the
// undo data; a cut records the rows, their set rows and the members of cut set heads, and deletes
// the rows with their set work. `progress` counts the rows; a stop throws ui::RunStopped with the
// rows, the clipboard and the undo data as they were.
RowCommandResult CutItemRows(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                             const std::vector<std::int32_t>& codes, bool cut,
                             ui::RunProgress* progress = nullptr);

// The fields a paste copies: the check boxes of "複写設定" in their order.
enum class PasteField {
    Mei,
    Tani,
    Tan,
    Gen,
    Kake1,
    Kake2,
    Kake3,
    Kake4,
    Kake5,
    Hinsyu,
    Hinban,
    Tiiki,
    ExpCD1,
    ExpCD2,
    URL,
    Image,
    Ri1,
    Ri2,
    Hokyu,
    Teika,
};
inline constexpr std::size_t kPasteFieldCount = 20;
using PasteFields = std::bitset<kPasteFieldCount>;
inline PasteFields AllPasteFields() {
    return PasteFields().set();
}

// Why a paste target typed into "複写先品ｺｰﾄﾞ" is refused; nothing when it is accepted.
std::optional<std::string> PasteTargetRefusal(std::string_view text,
                                              const std::function<bool(int)>& classExists);
// The last code of the target's class and the question when the clipboard's `count` rows reach
// beyond it; nothing when they fit.
std::optional<std::string> PasteOverflowQuestion(std::int32_t target, int count);
int ClipboardRowCount(const std::filesystem::path& workFolder);

// Pastes the clipboard at `target`, target + 1, … up to the end of its class. `progress` as for
// CutItemRows.
RowCommandResult PasteItemRows(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                               std::int32_t target, PasteFields fields, ui::RunProgress* progress = nullptr);

// Takes the last command back (and, run again, redoes it). `progress` as for CutItemRows.
RowCommandResult UndoItemRows(const ItemMasterTables& tables, const std::filesystem::path& workFolder,
                              ui::RunProgress* progress = nullptr);

// Why a code range typed into "範囲指定" is refused, with the edit to focus (0 start, 1 end).
struct RangeRefusal {
    std::string text;
    int focus = 0;
    bool error = false;  // an error box (a conversion error) rather than a warning
};
std::optional<RangeRefusal> CodeRangeRefusal(std::string_view start, std::string_view end, int classNo);

// The conversion error of a text that is no integer.
std::string NotAnIntegerText(std::string_view text);

}  // namespace masters
