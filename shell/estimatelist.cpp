/*
 * Builds the list of estimate files in a folder tree and handles what goes with it: filter, sort
 * order, row marks, the stored view and the history of opened folders. A scan reads the first two
 * records of a candidate file, decodes header fields at fixed byte positions and yields a row, a
 * reason for skipping the file, or nothing. The decoded values carry both the codes the filter
 * tests and the cells the list shows. The view and the history are kept as small byte records in
 * files.
 */
#include "shell/estimatelist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include "docfiles/filedamage.h"
#include "platform/os/filenames.h"
#include "platform/settings/safefile.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"
#include "platform/text/errortext.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnreadableFile = "ﾌｧｲﾙを読み込めません";
constexpr std::string_view kUnlistedFolder = "ﾌｫﾙﾀﾞの中を読めません";
constexpr std::string_view kNotRegular = "通常のファイルではありません";
constexpr std::string_view kBrokenListing = "ﾌｫﾙﾀﾞの中を最後まで読めません";

// Low byte first; the final cast restores the sign, so the bytes FF FF give -1. None of these
// readers checks the length, so the caller has to compare the size beforehand.
std::int16_t int16At(std::string_view r, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(r[at]) |
                                     (static_cast<unsigned char>(r[at + 1]) << 8));
}

std::int32_t int32At(std::string_view r, std::size_t at) {
    std::uint32_t v = 0;
    // Runs from the highest byte down: 10 27 00 00 becomes 0x2710, which is 10000.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(r[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(v);
}

int byteAt(std::string_view r, std::size_t at) {
    // Without the cast a byte above 127 could come out negative where char is signed.
    return static_cast<unsigned char>(r[at]);
}

double doubleAt(std::string_view r, std::size_t at) {
    double d = 0;
    std::memcpy(&d, r.data() + at, sizeof d);  // little-endian host, as the files
    return d;
}

void putInt16(std::string& r, std::size_t at, int v) {
    const auto u = static_cast<std::uint16_t>(v);
    r[at] = static_cast<char>(u & 0xFF);
    r[at + 1] = static_cast<char>(u >> 8);
}

void putInt32(std::string& r, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) {
        r[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

// Both positions are inclusive, hence the + 1: from 1 to 12 reads twelve bytes.
std::string slot(std::string_view r, std::size_t from, std::size_t to) {
    return text::readSlot(r.data() + from, to - from + 1);
}

// A day number as "yyyy/mm/dd"; empty for zero or a value no calendar date has.
std::string dayText(double day) {
    // The number comes straight from file bytes, so NaN and infinity are ruled out before the
    // calendar conversion.
    if (day == 0 || !std::isfinite(day) || !text::decodeDateTime(day)) {
        return {};
    }
    return text::formatDateTime("yyyy/mm/dd", day);
}

// One layout serves all formats, with `size` as the record length: the cover fields end at byte
// 331, inside even the shortest record of 346 bytes. A first byte other than 0 means no estimate
// file at all.
std::optional<HeaderValues> readHeader(std::string_view bytes, std::size_t size) {
    if (bytes.empty() || bytes[0] != 0) {
        return std::nullopt;
    }
    // A file that begins as an estimate file but lost its cover or terms record is listed with
    // what it still has: it can be opened (and told damaged) and a list of its folder names it.
    HeaderValues v;
    if (bytes.size() < size) {
        return v;
    }
    const std::string_view cover = bytes.substr(0, size);
    v.misKu = byteAt(cover, 327);
    const int yy = int16At(cover, 27);
    const int wa = int16At(cover, 29);
    const int mm = byteAt(cover, 31);
    const int dd = byteAt(cover, 32);
    // The filter compares this yyyymmdd form: year 2024, month 3, day 15 give 20240315.
    v.date = yy * 10000 + mm * 100 + dd;
    v.teiCD = int16At(cover, 33);
    v.tanCD = int16At(cover, 305);
    v.syaCD = int16At(cover, 330);
    v.cells[2] = slot(cover, 1, 12);
    v.cells[3] = slot(cover, 177, 240);
    v.cells[4] = slot(cover, 35, 98);
    v.cells[5] = slot(cover, 99, 162);
    // The shown date counts the year from `wa`: 2024 with 2018 gives 6, so 60315 and the text
    // "06/03/15". A zero year stays 0, as subtracting would make it negative.
    v.cells[6] = EraDateText((yy == 0 ? 0 : yy - wa) * 10000 + mm * 100 + dd);
    v.cells[7] = slot(cover, 307, 326);
    if (bytes.size() < 2 * size) {
        return v;  // no whole second record
    }
    const std::string_view second = bytes.substr(size, size);
    v.jyuKu = byteAt(second, 15);
    // The last of the three day numbers ends at byte 423, so the 346-byte records cannot hold them
    // and leave these cells unset.
    if (size >= 424) {
        v.cells[10] = dayText(doubleAt(second, 400));
        v.cells[11] = dayText(doubleAt(second, 408));
        v.cells[12] = dayText(doubleAt(second, 416));
    }
    return v;
}

bool startsWithTilde(const std::string& name) {
    return name.rfind("~=", 0) == 0;
}

std::string withTrailingSlash(std::string s) {
    if (s.empty() || s.back() != '/') {
        s += '/';
    }
    return s;
}

// Why a path of a listed kind that is no readable regular file is not listed; empty when it is one.
// A link is followed: one whose target is gone is named as such, and a pipe or device is not opened
// (opening a pipe would wait for a writer).
std::string notAFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // Saved at once, because the calls below may change errno.
        const int error = errno;
        std::error_code ec;
        // stat followed the link while symlink_status looks at the link itself; "not found" on an
        // existing link therefore means that its target is missing.
        if (error == ENOENT && fs::is_symlink(fs::symlink_status(file, ec))) {
            const fs::path target = fs::read_symlink(file, ec);
            return std::string(kUnreadableFile) + " (リンク先 " + target.string() + " がありません)";
        }
        return std::string(kUnreadableFile) + " (" + text::systemErrorText(error) + ")";
    }
    if (!S_ISREG(st.st_mode)) {
        return std::string(kUnreadableFile) + " (" + std::string(kNotRegular) + ")";
    }
    return {};
}

// The first two records of a file (or what there is of them); nullopt when the file cannot be
// opened or a read fails, with the reason in `why`.
std::optional<std::string> readStart(const fs::path& file, std::size_t size, std::string& why) {
    why = notAFile(file);
    if (!why.empty()) {
        return std::nullopt;
    }
    // Takes the error as an argument, because callers have to save errno before close, which may
    // overwrite it.
    const auto failed = [&why](int error) {
        why = std::string(kUnreadableFile) + " (" + text::systemErrorText(error) + ")";
        return std::nullopt;
    };
    // Non-blocking: a file swapped for a pipe since the look above is refused below, not waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return failed(errno);
    }
    struct stat st {};
    // Asks the opened descriptor instead of the path, so the answer belongs to the very file that
    // is read next.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = std::string(kUnreadableFile) + " (" + std::string(kNotRegular) + ")";
        return std::nullopt;
    }
    std::string bytes(2 * size, '\0');
    std::size_t got = 0;
    // A read may deliver less than asked for, so it is repeated until both records are in or the
    // file ends; an interrupted call is simply tried again.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cut to what was there, since readHeader judges by length which records exist: of a 1000-byte
    // .mi6 file 1000 of the 1576 bytes remain, one whole record and part of the second.
    bytes.resize(got);
    return bytes;
}

// Neither member set means the file is passed over silently: not of a listed kind, or held back by
// the filter.
struct Offered {
    std::optional<ListRow> row;
    std::string unreadable;  // why a file of a listed kind is not listed; empty when it is fine
};

// Goes from cheap to costly: name and extension are judged before the file is opened, and the
// filter comes last because it needs the decoded header.
Offered offerFile(const fs::path& file, const ScanOptions& options) {
    const std::string name = file.filename().string();
    const std::string ext = os::lowerPathExtension(file);
    if (ext.empty() || ext == ".") {
        return {};
    }
    if (options.backupMode) {
        // Recovery copies only, whatever the estimate list's kinds and filter are.
        if (!startsWithTilde(name) || ext != ".mi6") {
            return {};
        }
    } else if (startsWithTilde(name) || options.filter.Extensions.find(ext) == std::string::npos) {
        return {};
    }
    const std::size_t size = HeaderRecordSize(ext);
    // Needed besides the extension test above, which only looks for a piece of text: ".mi" is
    // found inside ".mi6" but has no record size, so it ends here.
    if (size == 0) {
        return {};
    }
    std::string why;
    const auto bytes = readStart(file, size, why);
    if (!bytes) {
        return {{}, std::move(why)};
    }
    auto values = readHeader(*bytes, size);
    if (!values) {
        // What opening it would say: no estimate file, be it empty or of other bytes.
        return {{}, std::string(docfiles::kNotOurFileMessage)};
    }
    if (options.filterOn && !options.backupMode && !PassesFilter(options.filter, *values)) {
        return {};
    }
    ListRow row;
    // Only the cells are moved out; the two kind codes stay readable in `values` for FillKindCells
    // below.
    row.cells = std::move(values->cells);
    row.cells[1] = name;
    row.cells[13] = withTrailingSlash(file.parent_path().string());
    FillKindCells(row.cells, values->jyuKu, values->misKu);
    row.path = file;
    return {std::move(row), {}};
}

// Walks the tree depth first, adding to one shared result. `visited` holds canonical paths, so a
// link to a folder already entered cannot cause endless recursion, and a folder reached by two
// ways is listed once.
void scanInto(const fs::path& folder, const ScanOptions& options, std::set<fs::path>& visited,
              ScanResult& result) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec) {
        return;  // a folder that does not exist lists nothing
    }
    if (!visited.insert(canonical).second) {
        return;  // entered already (a link back up the tree)
    }
    fs::directory_iterator it(folder, ec);
    if (ec) {
        result.skipped.push_back({folder, std::string(kUnlistedFolder)});
        return;
    }
    // The increment with an error code does not throw on a listing error; the iterator then equals
    // the end and the loop finishes. `ec` must stay untouched inside the loop, hence the separate
    // `typeError`, as it is read afterwards to tell a broken listing from a complete one.
    for (const fs::directory_iterator end; it != end && !result.stopped; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            if (options.subfolders) {
                scanInto(entry.path(), options, visited, result);
            }
        } else {
            // Anything else of a listed kind is offered: a file, and also a link whose target is
            // gone or a pipe, which are named as unreadable rather than left out unseen.
            Offered offered = offerFile(entry.path(), options);
            if (!offered.unreadable.empty()) {
                result.skipped.push_back({entry.path(), std::move(offered.unreadable)});
            } else if (offered.row) {
                result.rows.push_back(std::move(*offered.row));
            }
            // Counts each entry that is no folder, listed or not, across all subfolders. When the
            // callback returns false, the shared stop flag also ends the loops of the parent
            // folders.
            ++result.files;
            if (options.fileDone && !options.fileDone(result.files)) {
                result.stopped = true;
            }
        }
    }
    if (ec) {
        result.skipped.push_back({folder, std::string(kBrokenListing)});
    }
}

}  // namespace

bool ListFilter::anyValue() const {
    return FilterJyuKu != 0 || FilterMisKu != 0 || FilterFrom != 0 || FilterTo != 0 || FilterTeiCD != 0 ||
           FilterTanCD != 0 || FilterSyaCD != 0;
}

std::optional<HeaderValues> ReadHeaderMi6(std::string_view bytes) {
    return readHeader(bytes, 788);
}

std::optional<HeaderValues> ReadHeaderMi5(std::string_view bytes) {
    return readHeader(bytes, 586);
}

std::optional<HeaderValues> ReadHeaderMi3(std::string_view bytes) {
    return readHeader(bytes, 346);
}

// Expects the extension in lower case with its dot. The sizes must agree with those in the three
// functions above; 0 means that files of this kind cannot be listed.
std::size_t HeaderRecordSize(std::string_view extension) {
    if (extension == ".mi6") {
        return 788;
    }
    if (extension == ".mi5" || extension == ".mi4") {
        return 586;
    }
    if (extension == ".mi3" || extension == ".zlv" || extension == ".zlt") {
        return 346;
    }
    return 0;
}

std::string EraDateText(std::int32_t number) {
    const bool negative = number < 0;
    // Widened before negating, because the smallest 32-bit number has no positive counterpart in
    // 32 bits.
    std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(number) : number);
    if (digits.size() < 6) {
        digits.insert(0, 6 - digits.size(), '0');
    }
    // Slashes are placed counting from the right, so the last four digits are month and day and
    // the year takes the rest: 20240315 becomes "2024/03/15". The padding to six digits guarantees
    // both positions exist.
    digits.insert(digits.size() - 2, "/");
    digits.insert(digits.size() - 5, "/");
    return negative ? "-" + digits : digits;
}

// A criterion of 0 is switched off, and those that are set must all hold. Both date bounds are
// inclusive, and the upper one is looked at only when the lower one is set.
bool PassesFilter(const ListFilter& f, const HeaderValues& v) {
    if (f.FilterMisKu > 0 && f.FilterMisKu != v.misKu) {
        return false;
    }
    if (f.FilterFrom > 0 && (v.date < f.FilterFrom || v.date > f.FilterTo)) {
        return false;
    }
    if ((f.FilterTeiCD > 0 && f.FilterTeiCD != v.teiCD) || (f.FilterTanCD > 0 && f.FilterTanCD != v.tanCD) ||
        (f.FilterSyaCD > 0 && f.FilterSyaCD != v.syaCD)) {
        return false;
    }
    return !(f.FilterJyuKu > 0 && f.FilterJyuKu != v.jyuKu);
}

void FillKindCells(std::array<std::string, kListColumns>& cells, int jyuKu, int misKu) {
    static constexpr std::array<std::string_view, 3> kinds = {"見積書", "請求書", "その他"};
    cells[9] = misKu >= 1 && misKu <= 3 ? std::string(kinds[static_cast<std::size_t>(misKu - 1)]) : "";
    switch (jyuKu) {
        case 0:
        case 1:
            cells[8] = "未定";
            break;
        case 2:
            cells[8] = "受注";
            break;
        case 3:
            cells[8] = "失注";
            break;
        default:
            cells[8].clear();
    }
}

// Entries 0 to 8 stand for columns 1 to 9 and entry 9 for the folder column; other entries give 0.
int SortChoiceColumn(int entry) {
    if (entry >= 0 && entry <= 8) {
        return entry + 1;
    }
    return entry == 9 ? kFolderColumn : 0;
}

// The inverse of SortChoiceColumn: column 4 gives entry 3, and a column without an entry gives -1.
int SortChoiceOfColumn(int column) {
    if (column >= 1 && column <= 9) {
        return column - 1;
    }
    return column == kFolderColumn ? 9 : -1;
}

int CompareListText(std::string_view a, std::string_view b) {
    // With both sides in lower case, "A.mi6" and "a.mi6" count as equal, and the stable sort
    // leaves them in their present order.
    return text::compareSjis(text::lowerAscii(a), text::lowerAscii(b));
}

void SortByColumn(std::vector<ListRow>& rows, int column, SortState& state) {
    if (column < 0 || column >= kListColumns) {
        return;
    }
    const auto c = static_cast<std::size_t>(column);
    // The toggle tells whether the next sort by the same column runs downwards. A first sort by a
    // column ascends and sets it, the second descends and clears it, the third ascends again.
    const bool descending = column == state.ListSortColumn && state.ListSortToggle;
    std::stable_sort(rows.begin(), rows.end(), [&](const ListRow& a, const ListRow& b) {
        const int order = CompareListText(a.cells[c], b.cells[c]);
        // Descending uses > rather than a negated <, which would call equal rows smaller than each
        // other and break the order std::stable_sort requires.
        return descending ? order > 0 : order < 0;
    });
    state.ListSortToggle = column == state.ListSortColumn ? !state.ListSortToggle : true;
    state.ListSortColumn = column;
}

// A press outside the rows removes the marks and the anchor. A plain press marks its row alone,
// ctrl keeps the marks there are, and shift adds the rows between the anchor and the pressed one.
void PressRow(std::vector<ListRow>& rows, MarkState& state, std::optional<std::size_t> row, bool ctrl,
              bool shift) {
    if (!row || *row >= rows.size()) {
        for (ListRow& r : rows) {
            r.marked = false;
        }
        state.anchor.reset();
        return;
    }
    // The anchor may be left over from a longer list, so it is checked against the present size
    // before it is used as an index.
    const bool range = shift && state.anchor && *state.anchor < rows.size();
    if (!ctrl && !range) {
        for (ListRow& r : rows) {
            r.marked = false;
        }
    }
    if (range) {
        // std::minmax returns references, so `from` and `to` refer to the anchor and the pressed
        // row themselves; the anchor must not move before the loop is done.
        const auto [from, to] = std::minmax(*state.anchor, *row);
        for (std::size_t i = from; i <= to; ++i) {
            rows[i].marked = true;
        }
    }
    rows[*row].marked = true;
    // The anchor follows shift presses as well: from anchor 2, shift on 5 marks 2 to 5, then shift
    // on 3 runs from 5 to 3 and leaves row 2 marked.
    state.anchor = *row;
}

// Matches exact bytes, so upper and lower case differ. An empty text is found in every name and
// drops nothing.
void KeepNameMatches(std::vector<ListRow>& rows, std::string_view text) {
    std::erase_if(rows, [&](const ListRow& r) { return r.cells[3].find(text) == std::string::npos; });
}

// Applies the same tests as a scan but gives up the reason, so an unreadable file and one of
// another kind both return nothing.
std::optional<ListRow> AddFileRow(const fs::path& file, const ScanOptions& options) {
    return offerFile(file, options).row;
}

ScanResult ScanFolder(const fs::path& folder, const ScanOptions& options) {
    ScanResult result;
    std::set<fs::path> visited;
    scanInto(folder, options, visited, result);
    return result;
}

// The positions here and in ViewRecordBytes must be changed together. A short record is refused
// whole, while extra bytes at the end are ignored.
std::optional<ListView> ParseViewRecord(std::string_view r) {
    if (r.size() < kViewRecordSize) {
        return std::nullopt;
    }
    ListView v;
    const std::int32_t column = int32At(r, 0);
    // Any other number leaves the default sort column in place.
    if ((column >= 1 && column <= 13) || column == kNoSort) {
        v.sort.ListSortColumn = column;
    }
    for (std::size_t i = 0; i < kStoredWidths; ++i) {
        // Goes through the unsigned type so that a width above 32767 does not turn negative.
        v.widths[i] = static_cast<std::uint16_t>(int16At(r, 6 + 2 * i));
    }
    v.filter.FilterJyuKu = byteAt(r, 30);
    v.filter.FilterMisKu = byteAt(r, 31);
    v.filter.FilterFrom = int32At(r, 32);
    v.filter.FilterTo = int32At(r, 36);
    v.filter.FilterTeiCD = int16At(r, 40);
    v.filter.FilterTanCD = int16At(r, 42);
    v.filter.FilterSyaCD = int16At(r, 44);
    const bool mi6 = r[46] != 0;
    const bool older = r[47] != 0;
    v.filter.Extensions = ExtensionsOf(mi6, older);
    v.subfolders = r[48] != 0;
    // Not stored but derived: the filter counts as on when a criterion is set or when one of the
    // two groups of file kinds is left out.
    v.FilterOn = v.filter.anyValue() || !mi6 || !older;
    return v;
}

std::string ViewRecordBytes(const ListView& v) {
    std::string r(kViewRecordSize, '\0');
    putInt32(r, 0, v.sort.ListSortColumn);
    r[4] = v.sort.ListSortToggle ? 1 : 0;
    for (std::size_t i = 0; i < kStoredWidths; ++i) {
        // Keeps the width within two unsigned bytes: 70000 is stored as 65535 and -1 as 0, where a
        // plain cast would wrap round.
        putInt16(r, 6 + 2 * i, std::clamp(v.widths[i], 0, 0xFFFF));
    }
    r[30] = static_cast<char>(v.filter.FilterJyuKu);
    r[31] = static_cast<char>(v.filter.FilterMisKu);
    putInt32(r, 32, v.filter.FilterFrom);
    putInt32(r, 36, v.filter.FilterTo);
    putInt16(r, 40, v.filter.FilterTeiCD);
    putInt16(r, 42, v.filter.FilterTanCD);
    putInt16(r, 44, v.filter.FilterSyaCD);
    r[46] = v.filter.Extensions.find(".mi6") != std::string::npos ? 1 : 0;
    // The older kinds are switched as one group, so .mi5 alone decides this flag.
    r[47] = v.filter.Extensions.find(".mi5") != std::string::npos ? 1 : 0;
    r[48] = v.subfolders ? 1 : 0;
    return r;
}

std::optional<ListView> ReadViewRecord(const fs::path& file) {
    const auto bytes = settings::readWholeFile(file);
    return bytes ? ParseViewRecord(*bytes) : std::nullopt;
}

void WriteViewRecord(const fs::path& file, const ListView& view) {
    settings::replaceFile(file, ViewRecordBytes(view));
}

std::vector<std::string> ReadPathLog(const fs::path& file) {
    std::vector<std::string> lines;
    const auto bytes = settings::readWholeFile(file);
    if (!bytes) {
        return lines;
    }
    std::string_view rest(*bytes);
    while (!rest.empty()) {
        // On a last line without a line end this is npos: substr then takes all that is left and
        // the loop stops below. Both line end styles are accepted and empty lines dropped.
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.push_back(text::fromSjis(line));
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::vector<std::string>> PathLogAfterOpen(const std::vector<std::string>& history,
                                                         const std::string& folder) {
    // Nothing returned means the log needs no rewriting. A folder already in the history keeps its
    // place instead of moving to the top, and one with characters the log's encoding lacks is not
    // recorded.
    if (folder.empty() || std::find(history.begin(), history.end(), folder) != history.end() ||
        text::firstUnencodable(folder)) {
        return std::nullopt;
    }
    std::vector<std::string> lines{folder};
    // The new folder stands first, and the entries at the end fall off once the limit is reached.
    for (std::size_t i = 0; i < history.size() && lines.size() < kPathLogLines; ++i) {
        lines.push_back(history[i]);
    }
    return lines;
}

void WritePathLog(const fs::path& file, const std::vector<std::string>& lines) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size() && i < kPathLogLines; ++i) {
        bytes += text::toSjis(lines[i]);
        bytes += "\r\n";
    }
    settings::replaceFile(file, bytes);
}

std::string FilterStatusText(bool filterOn, const ListFilter& f, const std::string& nameSearch,
                             const StatusLookups& lookups) {
    if (!filterOn) {
        return "全て表示";
    }
    std::string s;
    static constexpr std::array<std::string_view, 3> jyu = {"未定） ", "受注） ", "失注） "};
    static constexpr std::array<std::string_view, 3> mis = {"見積） ", "請求） ", "その他） "};
    if (f.FilterJyuKu >= 1 && f.FilterJyuKu <= 3) {
        s += "（受注区分：" + std::string(jyu[static_cast<std::size_t>(f.FilterJyuKu - 1)]);
    }
    if (f.FilterMisKu >= 1 && f.FilterMisKu <= 3) {
        s += "（見積区分：" + std::string(mis[static_cast<std::size_t>(f.FilterMisKu - 1)]);
    }
    if (f.FilterFrom != 0) {
        const auto n = [](std::int32_t v) { return std::to_string(v); };
        // Splits the yyyymmdd number by division: 20240315 gives 2024, 3 and 15, shown as
        // "2024/3/15" without padding.
        s += "（提出日：" + n(f.FilterFrom / 10000) + "/" + n(f.FilterFrom / 100 % 100) + "/" +
             n(f.FilterFrom % 100) + "～" + n(f.FilterTo / 10000) + " /" + n(f.FilterTo / 100 % 100) + "/" +
             n(f.FilterTo % 100) + "） ";
    }
    const auto named = [&](int code, const auto& lookup, std::string_view label) {
        // A code without a lookup function, or one the lookup does not know, is left out of the
        // text.
        if (code != 0 && lookup) {
            if (const auto name = lookup(code)) {
                s += std::string(label) + *name + "） ";
            }
        }
    };
    named(f.FilterTeiCD, lookups.customer, "（提出先：");
    named(f.FilterTanCD, lookups.person, "（担当：");
    named(f.FilterSyaCD, lookups.company, "（自社：");
    if (!nameSearch.empty()) {
        s += "（工事名：" + nameSearch + "）";
    }
    return s;
}

namespace {
int number(const std::string& text) {
    int v = 0;
    for (const char c : text) {
        // Stopping above 99999 keeps the value at six digits or fewer, so it cannot overflow:
        // "1234567" gives 123456. An empty text gives 0.
        if (c < '0' || c > '9' || v > 99999) {
            return v;  // the edits take digits only; anything else ends the number
        }
        v = v * 10 + (c - '0');
    }
    return v;
}
}  // namespace

// Checks the parts in input order and returns the first refusal with the field to focus. Month and
// day may stay empty: a start year 2024 alone gives 20240000, which lies below each real date of
// that year.
SiboCheck CheckSiboDates(const SiboDates& d) {
    SiboCheck c;
    const auto refuse = [&c](std::string_view message, SiboFocus focus) {
        c.message = message;
        c.focus = focus;
        return c;
    };
    const int sy = number(d.startYear), sm = number(d.startMonth), sd = number(d.startDay);
    const int ey = number(d.endYear);
    int em = number(d.endMonth), ed = number(d.endDay);
    if ((sm != 0 || sd != 0) && sy == 0) {
        return refuse("\r\n開始年を入力してください。", SiboFocus::StartYear);
    }
    if (sm >= 13) {
        return refuse("\r\n０から１２の値で入力してください。", SiboFocus::StartMonth);
    }
    if (sd >= 32) {
        return refuse("\r\n０から３１の値で入力してください。", SiboFocus::StartDay);
    }
    if ((em != 0 || ed != 0) && ey == 0) {
        return refuse("\r\n終了年を入力してください。", SiboFocus::EndYear);
    }
    if (em >= 13) {
        return refuse("\r\n０から１２の値で入力してください。", SiboFocus::EndMonth);
    }
    // An end year alone means the whole year: 2024 becomes 20241231. The test is for empty text,
    // so a typed 0 stays 0.
    if (ey != 0 && d.endMonth.empty()) {
        em = 12;
    }
    if (ed >= 32) {
        return refuse("\r\n０から３１の値で入力してください。", SiboFocus::EndDay);
    }
    if (ey != 0 && d.endDay.empty()) {
        ed = 31;
    }
    const std::int32_t from = sy * 10000 + sm * 100 + sd;
    const std::int32_t to = ey * 10000 + em * 100 + ed;
    // Also catches a start without any end, since the end is then 0. Both dates empty pass as 0
    // and 0, which leaves the date filter off.
    if (to < from) {
        return refuse("\r\n開始日付が終了日付より大きい。", SiboFocus::StartYear);
    }
    if (from == 0 && to != 0) {
        return refuse("\r\n開始日付を入力してください。", SiboFocus::StartYear);
    }
    c.from = from;
    c.to = to;
    return c;
}

std::string CheckSiboPart(const std::string& text, int max) {
    if (text.empty()) {
        return {};
    }
    const int v = number(text);
    if (v >= 0 && v <= max) {
        return {};
    }
    // The bound also selects the message: 12 gives the month text, any other value the day text.
    return max == 12 ? "\r\n１から１２の値で入力してください。" : "\r\n１から３１の値で入力してください。";
}

std::pair<std::int32_t, std::int32_t> MonthRange(std::int32_t today, bool previous) {
    int year = today / 10000;
    int month = today / 100 % 100;
    // The month is lowered only when the previous one is wanted. For 20240115 it reaches 0 and
    // becomes December of the year before, giving 20231201 and 20231231.
    if (previous && --month == 0) {
        month = 12;
        --year;
    }
    const std::int32_t first = year * 10000 + month * 100 + 1;
    return {first, year * 10000 + month * 100 + text::daysInMonth(year, month)};
}

// With both flags off the text is empty, no extension is found in it, and an ordinary scan lists
// nothing.
std::string ExtensionsOf(bool mi6, bool older) {
    std::string e = mi6 ? ".mi6" : "";
    if (older) {
        e += kOlderExtensions;
    }
    return e;
}

}  // namespace shell

namespace shell {

// The pointer leads into the vector, so it holds only until the vector is changed or destroyed.
const MasterEntry* FindMasterEntry(const std::vector<MasterEntry>& entries, int code) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [code](const MasterEntry& e) { return e.code == code; });
    return it == entries.end() ? nullptr : &*it;
}

StatusLookups LookupsOf(const MasterLists& lists) {
    const auto lookup = [](const std::vector<MasterEntry>& entries, bool second) {
        // The function captures its vector by reference, so the MasterLists passed in must outlive
        // the lookups made from it.
        return [&entries, second](int code) -> std::optional<std::string> {
            const MasterEntry* e = FindMasterEntry(entries, code);
            if (e == nullptr) {
                return std::nullopt;
            }
            // Only customers are looked up with `second` set: their name2 steps in when the name
            // is empty.
            return second && e->name.empty() ? e->name2 : e->name;
        };
    };
    return {lookup(lists.customers, true), lookup(lists.persons, false), lookup(lists.companies, false)};
}

}  // namespace shell
