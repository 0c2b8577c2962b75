/*
 * Collects what is wrong with an estimate file while its records are read, words it for the user,
 * and at the end refuses the file or hands the findings over. RecordTableCheck follows the order
 * of the records and the runs they form, and reports to a DamageSurvey, which keeps the findings,
 * the header records seen, the memo and an ItemTreeCheck of item numbers. Missing items, an
 * unreadable memo and unfinished reports can be judged only after the last record, so finish comes
 * last; it moves the findings out. settleDamage then takes the result.
 */
#include "docfiles/filedamage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/linecode.h"
#include "platform/os/filenames.h"
#include "platform/text/cp932.h"

namespace docfiles {
namespace {

// The set gives the numbers in ascending order and once each: 7, 3 and 7 come out as "3, 7".
std::string numberList(const std::set<int>& numbers) {
    std::string out;
    for (const int n : numbers) {
        out += (out.empty() ? "" : ", ") + std::to_string(n);
    }
    return out;
}

}  // namespace

// The error is returned, not thrown, so that a check can also take its what() as the text of a
// finding, as grid and url do.
Mi6FormatError RecordFormatError(std::size_t number, std::string_view what) {
    return Mi6FormatError("ファイルの " + std::to_string(number) +
                          " 番目のレコードが正しくありません: " + std::string(what));
}

std::string UnknownRecordFinding(std::size_t number, int type) {
    return "ファイルの " + std::to_string(number) +
           " 番目のレコードは見積ファイルのレコードではありません（種類 " + std::to_string(type) + "）";
}

std::string EmptyRecordFinding(std::size_t number) {
    return "ファイルの " + std::to_string(number) + " 番目のレコードは空です（すべてのバイトが 0）";
}

std::string MisplacedRecordFinding(std::size_t number, std::string_view what) {
    return "ファイルの " + std::to_string(number) + " 番目のレコードが正しい位置にありません（" +
           std::string(what) + "）";
}

std::string UnknownChunkFinding(std::size_t number) {
    return "ファイルの " + std::to_string(number) +
           " 番目のレコードは見積ファイルのレコードではありません（埋め込みファイルの種類が不明です）";
}

std::string UnreadVersionFinding(int version) {
    return "見積書のバージョン（" + std::to_string(version) + "）はこのプログラムでは読めません";
}

std::string RepeatedRecordFinding(std::size_t number, std::string_view what) {
    return "ファイルの " + std::to_string(number) + " 番目のレコードが重複しています（" + std::string(what) +
           "）";
}

std::string MemoTailFinding(std::size_t number) {
    return "ファイルの " + std::to_string(number) +
           " 番目のレコードはメモのレコードではありません（メモの後ろのバイトが 0 ではありません）";
}

std::string SplitMemoFinding(std::size_t number) {
    return "ファイルの " + std::to_string(number) +
           " 番目のレコードのメモが文字として読めません（2バイト文字が切れているか、文字でないバイトがありま"
           "す）";
}

std::string LineWhat(int kouNo, int gyoNo) {
    return "工事項目 " + std::to_string(kouNo) + " の " + std::to_string(gyoNo) + " 行目";
}

std::string ItemWhat(int kouNo) {
    return "工事項目 " + std::to_string(kouNo);
}

// Puts the separator before each finding but the first, so there is none at the end and no
// findings give an empty string.
std::string FileDamage::text() const {
    std::string out;
    for (const std::string& f : findings) {
        out += (out.empty() ? "" : "\r\n") + f;
    }
    return out;
}

std::string FileDamage::line() const {
    std::string out;
    for (const std::string& f : findings) {
        out += (out.empty() ? "" : "／") + f;
    }
    return out;
}

std::string FileDamage::message() const {
    return std::string(kDamagedFilePrefix) + file + "\r\n" + text();
}

// The base class is initialised before damage_, so message() still reads the findings before the
// move empties them.
DamagedFileError::DamagedFileError(FileDamage damage)
    : Mi6FormatError(damage.message()), damage_(std::move(damage)) {}

bool ItemTreeCheck::item(int kouNo, int parent) {
    // A repeated number leaves at once, so the parent named by the repeat is not recorded and
    // cannot be reported as missing.
    if (!items_.insert(kouNo).second) {
        return false;
    }
    // A parent outside the item numbers (1000) means "not linked"; item 0, the estimate itself,
    // has none.
    const bool unlinked = rules_.oldUnlinkedParent && parent == *rules_.oldUnlinkedParent;
    // A parent counts as named only if it is another item and is 0 or a link code; an item that
    // names itself asks for no further record.
    if (kouNo != 0 && parent != kouNo && !unlinked && (parent == 0 || core::IsLinkCode(parent))) {
        parents_.insert(parent);
    }
    return true;
}

void ItemTreeCheck::line(int kouNo, int code) {
    linesOf_.insert(kouNo);
    lastLineItem_ = kouNo;
    // The code of a link line is itself the number of the item it leads to, so it goes into
    // linked_ unchanged.
    if (core::IsLinkCode(code)) {
        linked_.insert(code);
    }
}

void ItemTreeCheck::addFindings(std::vector<std::string>& findings) const {
    // When the format does not always write the root, item 0 counts as present even without a
    // record.
    const auto present = [this](int item) {
        return items_.contains(item) || (item == 0 && !rules_.rootWritten);
    };
    if (items_.empty() && rules_.rootWritten) {
        // The root item's record is always written, after the lines: the file ends before it.
        findings.emplace_back(kNoItemsMessage);
        if (rules_.linesBeforeItems) {
            // The lines come in item order before the items: a linked item after the last line
            // read had its lines still to come.
            std::set<int> unread;
            for (const int item : linked_) {
                // With lines read up to item 5 and link lines to 5 and 9, item 9 is reported: it
                // lies after the last line read and has no lines. An item at or before the last
                // line's item is passed over, since its turn in the order had come.
                if (item > lastLineItem_ && !linesOf_.contains(item)) {
                    unread.insert(item);
                }
            }
            if (!unread.empty()) {
                findings.push_back("工事項目 " + numberList(unread) + " の明細がありません");
            }
        }
        // Leaving here keeps the items that lines and links name from being listed as missing one
        // by one, when no item record was read at all.
        return;
    }
    std::set<int> missing;
    // A root that is always written is missing even if no line, link or parent names it.
    if (rules_.rootWritten && !items_.contains(0)) {
        missing.insert(0);
    }
    // One set gathers the three sources, so an item that has lines and is also linked to is listed
    // once.
    for (const std::set<int>* named : {&linesOf_, &linked_, &parents_}) {
        for (const int item : *named) {
            if (!present(item)) {
                missing.insert(item);
            }
        }
    }
    if (!missing.empty()) {
        findings.push_back("工事項目 " + numberList(missing) + " のレコードがありません");
    }
}

void DamageSurvey::add(std::string finding) {
    // The same text is kept once, in the place where it was first found.
    if (std::find(damage_.findings.begin(), damage_.findings.end(), finding) == damage_.findings.end()) {
        damage_.findings.push_back(std::move(finding));
    }
}

// False marks a repeat and leaves the state as it was, so the first header stays the one that
// counts. The two methods below work the same way.
bool DamageSurvey::cover(std::size_t number) {
    if (cover_) {
        add(RepeatedRecordFinding(number, "見積書のヘッダ"));
        return false;
    }
    cover_ = true;
    return true;
}

bool DamageSurvey::terms(std::size_t number) {
    if (terms_) {
        add(RepeatedRecordFinding(number, "見積書のヘッダの2番目のレコード"));
        return false;
    }
    terms_ = true;
    return true;
}

bool DamageSurvey::totals(std::size_t number) {
    if (totals_) {
        add(RepeatedRecordFinding(number, "見積書の合計とバージョン"));
        return false;
    }
    totals_ = true;
    return true;
}

namespace {

// Whether every byte is 0, looked at eight at a time.
bool allZero(std::span<const char> bytes) {
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        // memcpy reads the word at whatever alignment the record has.
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word != 0) {
            return false;
        }
    }
    // Takes the bytes that fill no whole word: of 20 bytes, two words are tested above and the
    // last 4 here. An empty span counts as zero.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                       [](char b) { return b == 0; });
}

}  // namespace

bool DamageSurvey::memoPiece(std::size_t number, std::span<const char> record, std::string_view piece) {
    // The writers zero-fill every record before they set its fields: after the text and its
    // terminating zero, a memo record holds nothing but zeros.
    const std::size_t textEnd = std::min(record.size(), 1 + piece.size());
    if (!allZero(record.subspan(textEnd))) {
        add(MemoTailFinding(number));
        return false;
    }
    // A piece refused here or above changes neither the memo nor its state.
    if (memoEnded_) {
        add(RepeatedRecordFinding(number, "メモ"));
        return false;
    }
    // The writers cut the memo into pieces of 344 bytes; only the last is shorter.
    memoEnded_ = piece.size() < kMemoPieceSize;
    // Stored before the text is appended, so the number is the offset where this piece starts. The
    // offsets ascend, which the search in finish relies on.
    memoPieces_.emplace_back(memo_.size(), number);
    memo_ += piece;
    return true;
}

namespace {

// Where the first character of CP932 bytes lies that no writer writes: a double-byte character
// without its second byte, a pair of no character, a byte of none; npos when every one is text.
std::size_t firstUnreadableCharacter(std::string_view sjis) {
    // CP932 needs no state between characters: bytes that convert whole hold no character that
    // does not. Only a text that does not is looked at character by character.
    if (text::fromSjisStrict(sjis)) {
        return std::string_view::npos;
    }
    for (std::size_t at = 0; at < sjis.size();) {
        const std::size_t length = text::sjisCharLength(sjis, at);
        // A character that starts below 0x80 is passed over without a conversion; the others are
        // converted one by one.
        if (static_cast<unsigned char>(sjis[at]) >= 0x80 && !text::fromSjisStrict(sjis.substr(at, length))) {
            return at;
        }
        at += length;
    }
    return std::string_view::npos;
}

}  // namespace

FileDamage DamageSurvey::finish(std::size_t trailingBytes, bool needsTerms) {
    // Findings about the file as a whole are gathered apart, so that they can stand before those
    // about single records.
    std::vector<std::string> head;
    if (trailingBytes > 0) {
        head.emplace_back(kCutShortMessage);
    }
    if (!cover_) {
        head.emplace_back(kNoHeaderMessage);
    }
    if (needsTerms && !terms_) {
        head.emplace_back(kNoTermsMessage);
    }
    if (needsTerms && !totals_) {
        head.emplace_back(kNoTotalsMessage);
    }
    tree_.addFindings(head);
    // A memo is text: cut at 344 bytes a character may be split between two pieces, but joined
    // they hold whole characters. One that does not was cut or pieced together wrongly.
    if (const std::size_t split = firstUnreadableCharacter(memo_); split != std::string_view::npos) {
        // upper_bound finds the first piece that starts after the bad character, and the one
        // before it holds the character's first byte. With pieces at 0, 344 and 688, offset 343
        // leads to the piece at 0. The first piece starts at 0, so there is always one before.
        const auto piece = std::prev(std::upper_bound(
            memoPieces_.begin(), memoPieces_.end(), split,
            [](std::size_t at, const std::pair<std::size_t, std::size_t>& p) { return at < p.first; }));
        add(SplitMemoFinding(piece->second));
    }
    head.insert(head.end(), std::make_move_iterator(damage_.findings.begin()),
                std::make_move_iterator(damage_.findings.end()));
    damage_.findings = std::move(head);
    // damage_ is a member, so it would be copied without the explicit move. The survey has given
    // its findings away after this.
    return std::move(damage_);
}

namespace {

// What the callers of a reader take a result of 0 to 2 for: no version of a file.
constexpr int kLastReaderResult = 2;

// The layout's name when the chunk's bytes are one: a plain CP932 file name without control
// characters and with a layout extension. A damaged chunk's bytes are not shown to the user.
std::optional<std::string> reportName(const std::string& sjis) {
    if (!isPlainReportName(sjis)) {
        return std::nullopt;
    }
    std::optional<std::string> name = text::fromSjisStrict(sjis);
    // The test runs on the UTF-8 text, where a byte below 0x80 is always a character of its own,
    // so it cannot hit the inside of a Japanese character.
    if (!name || std::any_of(name->begin(), name->end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return std::nullopt;
    }
    const std::string ext = os::lowerExtension(*name);
    if (ext != ".rp5" && ext != ".rp4" && ext != ".rp2" && ext != ".mrp") {
        return std::nullopt;
    }
    return name;
}

}  // namespace

bool RecordTableCheck::cover(std::size_t number) {
    // A repeat is reported by the survey and does not reach place, so it neither moves the stage
    // nor gets a second finding for its position. The terms, totals and memo records are handled
    // alike.
    if (!survey_.cover(number)) {
        return false;
    }
    place(number, Cover, "見積書のヘッダ");
    return true;
}

bool RecordTableCheck::terms(std::size_t number) {
    if (!survey_.terms(number)) {
        return false;
    }
    place(number, Terms, "見積書のヘッダの2番目のレコード");
    return true;
}

bool RecordTableCheck::totals(std::size_t number) {
    if (!survey_.totals(number)) {
        return false;
    }
    place(number, Totals, "見積書の合計とバージョン");
    return true;
}

void RecordTableCheck::version(int word) {
    // The word is only remembered here and reported by finish: 2 gives a finding, 3 does not.
    if (word <= kLastReaderResult) {
        unreadVersion_ = word;
    }
}

void RecordTableCheck::place(std::size_t number, Stage stage, std::string_view what) {
    if (stage < stage_) {
        survey_.add(MisplacedRecordFinding(number, what));
    }
    // The stage follows the record even when it goes back. A late stage, an early one and the late
    // one again thus give one finding, for the record in the middle, and not one for each record
    // after it.
    stage_ = stage;
}

void RecordTableCheck::line(std::size_t number, int kouNo, int gyoNo, int code, bool read) {
    // Set for repeated lines too, because picture names the line seen last, read or not.
    lastLineSeen_ = {kouNo, gyoNo};
    if (!read) {
        survey_.add(RepeatedRecordFinding(number, LineWhat(kouNo, gyoNo)));
        return;
    }
    lineRead_ = true;
    survey_.tree().line(kouNo, code);
    place(number, Lines, "明細行");
    const std::pair key{kouNo, gyoNo};
    // Pairs compare by item first and then by line: (3, 1) may follow (2, 9), but (2, 3) after (2,
    // 5) is out of place.
    if (lastLine_ && key < *lastLine_) {
        survey_.add(MisplacedRecordFinding(number, LineWhat(kouNo, gyoNo)));
    }
    lastLine_ = key;
    // Lines in order are appended without a search; a late one is inserted at its place unless it
    // is there already. lines_ stays sorted and free of duplicates, which the binary search in url
    // needs.
    if (lines_.empty() || lines_.back() < key) {
        lines_.push_back(key);
    } else if (const auto at = std::lower_bound(lines_.begin(), lines_.end(), key);
               at == lines_.end() || *at != key) {
        lines_.insert(at, key);
    }
}

// Gives one flag for each slot, in slot order, true where the item is new. A number that occurs
// twice within the same record is caught as well, since each slot is entered before the next is
// looked at.
std::vector<bool> RecordTableCheck::items(std::size_t number, const std::vector<std::pair<int, int>>& slots) {
    std::vector<bool> fresh;
    std::vector<int> newItems;
    for (const auto& [kouNo, parent] : slots) {
        fresh.push_back(survey_.tree().item(kouNo, parent));
        if (fresh.back()) {
            newItems.push_back(kouNo);
        } else {
            survey_.add(RepeatedRecordFinding(number, ItemWhat(kouNo)));
        }
    }
    if (newItems.empty()) {
        return fresh;  // a repeat, told as such
    }
    place(number, Items, "工事項目");
    if (itemRunEnded_) {
        survey_.add(MisplacedRecordFinding(number, "工事項目の最後のレコードの後の工事項目"));
    }
    // A record with fewer slots than itemsPerRecord_ is the last of its run; new items in a later
    // record are then out of place.
    itemRunEnded_ = slots.size() < itemsPerRecord_;
    // Repeats are left out, so they are not reported a second time for their order. Items 5, 3, 4
    // give one finding, for 3, because lastItem_ follows each number.
    for (const int kouNo : newItems) {
        if (lastItem_ && kouNo < *lastItem_) {
            survey_.add(MisplacedRecordFinding(number, ItemWhat(kouNo)));
        }
        lastItem_ = kouNo;
    }
    return fresh;
}

void RecordTableCheck::grid(std::size_t number, const std::vector<GridColumn>& columns) {
    place(number, Grid, "明細の列の設定");
    if (columns.empty()) {
        survey_.add(RecordFormatError(number, "明細の列の設定がありません").what());
    } else if (gridRunEnded_) {
        survey_.add(MisplacedRecordFinding(number, "明細の列の設定の最後のレコードの後の列の設定"));
    }
    // A record without columns ends the run too.
    gridRunEnded_ = columns.size() < kGridColumnsPerRecord;
    // One finding a record: a repeated record repeats all its columns.
    std::optional<std::string> back, twice;
    for (const GridColumn& c : columns) {
        const std::string pattern = "明細の列の設定 " + std::to_string(c.pattern);
        if (c.pattern < gridPattern_ && !back) {
            back = pattern;
        }
        gridPattern_ = c.pattern;
        // The insert stands first in the condition, so the remaining columns are still recorded
        // after the first duplicate has been noted.
        if (!gridFields_.insert({c.pattern, c.fieldName}).second && !twice) {
            twice = pattern + " の列 " + c.fieldName;
        }
    }
    if (back) {
        survey_.add(MisplacedRecordFinding(number, *back));
    }
    if (twice) {
        survey_.add(RepeatedRecordFinding(number, *twice));
    }
}

bool RecordTableCheck::memo(std::size_t number, std::span<const char> record, std::string_view piece) {
    if (!survey_.memoPiece(number, record, piece)) {
        return false;
    }
    place(number, Memo, "メモ");
    return true;
}

void RecordTableCheck::url(std::size_t number, const std::vector<UrlEntry>& entries) {
    // Links share the stage of the detail lines, so a line may follow a link record without being
    // out of place.
    place(number, Lines, "リンク先");
    // all_of is true for an empty list, which is why emptiness is tested first.
    const bool named = !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const UrlEntry& e) {
        return e.fieldName == "fURL";
    });
    if (!named) {
        survey_.add(RecordFormatError(number, "リンク先のレコードの形ではありません").what());
        return;
    }
    if (urlRunEnded_) {
        survey_.add(MisplacedRecordFinding(number, "リンク先の最後のレコードの後のリンク先"));
    }
    // Two entries fill a record; one with a single entry ends the run.
    urlRunEnded_ = entries.size() < 2;
    for (const UrlEntry& e : entries) {
        const std::pair key{static_cast<int>(e.kouNo), static_cast<int>(e.gyoNo)};
        const std::string what = LineWhat(key.first, key.second) + " のリンク先";
        // A link must come after its line: a line that has not been read by now is not in lines_,
        // and the link is reported as misplaced.
        if (!std::binary_search(lines_.begin(), lines_.end(), key)) {
            survey_.add(MisplacedRecordFinding(number, what));
        } else if (!linked_.insert(key).second) {
            survey_.add(RepeatedRecordFinding(number, what));
        }
    }
}

RecordTableCheck::ChunkUse RecordTableCheck::chunk(std::size_t number, const Mi6Record& record) {
    const std::string tag = decodeChunk(record).tag;
    if (tag == "jpg") {
        // A run that does not follow its line belongs to none.
        if (!afterLine_) {
            survey_.add(MisplacedRecordFinding(number, "画像"));
            return ChunkUse::LostPicture;
        }
        return ChunkUse::Picture;
    }
    if (tag == "rep") {
        place(number, Reports, "埋め込まれたレポート");
        report(record);
        return ChunkUse::Report;
    }
    survey_.add(UnknownChunkFinding(number));
    return ChunkUse::None;
}

void RecordTableCheck::picture(bool whole) {
    // The picture is named by the line seen last, so this has to be called before the next line is
    // entered.
    if (!whole) {
        survey_.add(LineWhat(lastLineSeen_.first, lastLineSeen_.second) + "の画像が途中で切れています");
    }
}

// The first chunk of a "rep" run carries the name and the file's size.
void RecordTableCheck::report(const Mi6Record& record) {
    const Chunk chunk = decodeChunk(record);
    // Nothing left to come means that this chunk opens a new report; otherwise it continues the
    // current one.
    if (reportLeft_ <= 0) {
        // The first data byte is the length of the name, the name follows, and the file's bytes
        // take the rest. A name of 10 bytes leaves kChunkDataSize - 11 for them.
        const std::size_t n = static_cast<unsigned char>(chunk.data[0]);
        reportName_ = std::string(chunk.data.substr(1, n));
        const std::int64_t room =
            static_cast<std::int64_t>(kChunkDataSize) - 1 - static_cast<std::int64_t>(n);
        // A file that fits into the first chunk leaves 0, so the next "rep" chunk starts another
        // report.
        reportLeft_ = static_cast<std::int64_t>(chunk.size) - std::min<std::int64_t>(room, chunk.size);
        return;
    }
    // The minimum stops the count at 0 when the last chunk is only partly filled.
    reportLeft_ -= std::min<std::int64_t>(reportLeft_, kChunkDataSize);
}

FileDamage RecordTableCheck::finish(std::size_t trailingBytes) {
    // Bytes still expected mean that the report broke off. This and the version finding must be
    // added before survey_.finish moves the findings out.
    if (reportLeft_ > 0) {
        const std::optional<std::string> name = reportName(reportName_);
        survey_.add(name ? "埋め込まれたレポート " + *name + " が途中で切れています"
                         : std::string("埋め込まれたレポートが途中で切れています"));
    }
    if (unreadVersion_) {
        survey_.add(UnreadVersionFinding(*unreadVersion_));
    }
    return survey_.finish(trailingBytes);
}

void settleDamage(FileDamage found, const ReadOptions& options, bool hasCover) {
    // Damage is tolerated only when the caller asked for the findings and the file has its header;
    // otherwise the findings travel in the exception and *options.damage is left untouched.
    if (found.damaged() && (options.damage == nullptr || !hasCover)) {
        throw DamagedFileError(std::move(found));
    }
    // An undamaged result is assigned too, so findings from an earlier read do not remain in the
    // caller's object.
    if (options.damage != nullptr) {
        *options.damage = std::move(found);
    }
}

}  // namespace docfiles
