/*
 * Carries a price conversion row through its forms: dialog boxes become a grid row, grid rows are
 * written to and read from the settings file, and for an import the rows become rules from which
 * new item codes are drawn. The box checks come first, because the functions that build rows
 * assume boxes that passed. Rules keep the order of the grid, and the allocator tries them in that
 * order. During a run the allocator's table of used codes and its hints change together with each
 * code given out, so one allocator has to serve the whole run.
 */
#include "masters/priceconversion.h"

#include <algorithm>
#include <cstdio>

#include "core/linecode.h"
#include "masters/digittext.h"
#include "masters/itemmaster.h"
#include "masters/pricefiles.h"
#include "platform/text/ascii.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {
namespace {

// The highest running number within a class. One more than this serves in freeCode as the hint of
// a full class.
constexpr int kCodesPerClass = 999;

bool isDigitOrLetter(char c) {
    return text::isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An empty text fails, although std::all_of alone would accept it; this is how the box and key
// checks refuse an empty entry.
bool allOf(std::string_view s, bool (*pred)(char)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

// A cell beyond the end of the row reads as empty, so cell 8 may be asked of a row that has only 8
// cells.
std::string cellAt(const PriceRow& row, std::size_t i) {
    return i < row.size() ? std::string(text::trimBlanks(row[i])) : std::string();
}

// Splits the number by decimal pairs: 10203 gives "01-02-03".
std::string twoDigitParts(int code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", code / 10000 % 100, code / 100 % 100, code % 100);
    return buffer;
}

std::string sixDigits(int code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06d", code);
    return buffer;
}

std::string rowMessage(int row, std::string_view what) {
    return "\r\n新規追加用変換テーブルの " + std::to_string(row) + " 行目の" + std::string(what) +
           "が正しくありません。\r\n数字で入力し直してください。";
}

}  // namespace

int PriceRowCells(PricePublication publication) {
    return publication == PricePublication::Kensetsu ? 8 : 9;
}

// Looks only at the code and class cells 4 to 7. A row that has a number or a shown range but none
// of these four still counts as empty.
bool IsEmptyPriceRow(const PriceRow& row) {
    for (std::size_t i = 4; i <= 7; ++i) {
        if (!cellAt(row, i).empty()) {
            return false;
        }
    }
    return true;
}

PriceRow EmptyPriceRow(PricePublication publication) {
    return PriceRow(static_cast<std::size_t>(PriceRowCells(publication)));
}

// The index returned counts from 0, in the order of the KBBoxes array.
std::optional<int> KBBadBox(const KBBoxes& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!allOf(text::trimBlanks(boxes[i]), text::isDigit)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<int> SKBadBox(const SKBoxes& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Boxes 1 and 3 are the table codes, the only ones that may hold letters.
        const bool tableCode = i == 1 || i == 3;
        if (!allOf(text::trimBlanks(boxes[i]), tableCode ? isDigitOrLetter : text::isDigit)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Each triple of boxes is joined into one number: "1", "2", "3" give 10000 + 200 + 3 = 10203,
// shown as "01-02-03" and stored as "010203". Cells 4 to 7 are the ones the rules are later read
// from; cells 1 to 3 are for display.
PriceRow KBRowFromBoxes(int number, const KBBoxes& b) {
    const auto value = [&b](std::size_t i) { return DigitsValue(b[i]).value_or(0); };
    const int start = value(0) * 10000 + value(1) * 100 + value(2);
    const int end = value(3) * 10000 + value(4) * 100 + value(5);
    const std::string first(text::trimBlanks(b[6]));
    const std::string last(text::trimBlanks(b[7]));
    return {std::to_string(number),
            twoDigitParts(start) + " ～ " + twoDigitParts(end),
            "→",
            first + " ～ " + last,
            sixDigits(start),
            sixDigits(end),
            first,
            last};
}

std::string PadClass2(std::string_view box) {
    const std::string_view t = text::trimBlanks(box);
    return t.size() >= 4 ? std::string(t) : std::string(4 - t.size(), '0') + std::string(t);
}

// The class part has at least 4 characters after padding, so five more zeros are always enough for
// the cut at 9. "12" with "a1" gives "0012A100000", cut to "0012A1000".
std::string SKRowKey(std::string_view class2, std::string_view tableCode) {
    return (PadClass2(class2) + text::upperAscii(text::trimBlanks(tableCode)) + "00000").substr(0, 9);
}

// The last cell starts empty: no code was assigned through this row yet, so the allocator begins
// at the first class.
PriceRow SKRowFromBoxes(int number, const SKBoxes& b) {
    const std::string startKey = SKRowKey(b[0], b[1]);
    const std::string endKey = SKRowKey(b[2], b[3]);
    const auto shown = [](const std::string& key) { return key.substr(0, 4) + "-" + key.substr(4, 5); };
    const std::string first(text::trimBlanks(b[4]));
    const std::string last(text::trimBlanks(b[5]));
    return {std::to_string(number),
            shown(startKey) + " ～ " + shown(endKey),
            "→",
            first + " ～ " + last,
            startKey,
            endKey,
            first,
            last,
            ""};
}

// One filled end is enough. The missing one is padded to "000000" and fills its three boxes with
// "00".
std::optional<KBBoxes> KBBoxesFromRow(const PriceRow& row) {
    const std::string start = cellAt(row, 4);
    const std::string end = cellAt(row, 5);
    if (start.empty() && end.empty()) {
        return std::nullopt;
    }
    // Brings the code to at least 6 characters, so that the substr calls below stay in range:
    // "10203" becomes "010203" and fills 01, 02 and 03.
    const auto padded = [](const std::string& code) {
        return code.size() >= 6 ? code : std::string(6 - code.size(), '0') + code;
    };
    const std::string s = padded(start);
    const std::string e = padded(end);
    return KBBoxes{s.substr(0, 2), s.substr(2, 2), s.substr(4, 2), e.substr(0, 2),
                   e.substr(2, 2), e.substr(4, 2), cellAt(row, 6), cellAt(row, 7)};
}

std::optional<SKBoxes> SKBoxesFromRow(const PriceRow& row) {
    const std::string start = cellAt(row, 4);
    const std::string end = cellAt(row, 5);
    if (start.empty() && end.empty()) {
        return std::nullopt;
    }
    // A key shorter than expected gives an empty box; without the test, substr would throw for a
    // start beyond the end.
    const auto part = [](const std::string& key, std::size_t from, std::size_t n) {
        return from < key.size() ? key.substr(from, n) : std::string();
    };
    return SKBoxes{part(start, 0, 4), part(start, 4, 5), part(end, 0, 4),
                   part(end, 4, 5),   cellAt(row, 6),    cellAt(row, 7)};
}

// The number cell is overwritten here from the row's final position, whatever number the row was
// built with. The row needs at least one cell.
void AddPriceRow(std::vector<PriceRow>& rows, PriceRow row) {
    if (rows.size() == 1 && IsEmptyPriceRow(rows.front())) {
        row[0] = "1";
        rows.front() = std::move(row);
        return;
    }
    row[0] = std::to_string(rows.size() + 1);
    rows.push_back(std::move(row));
}

void DeletePriceRow(std::vector<PriceRow>& rows, std::size_t index, PricePublication publication) {
    // The shown range in cell 1 decides here, not the code cells that IsEmptyPriceRow looks at.
    if (index >= rows.size() || cellAt(rows[index], 1).empty()) {
        return;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][0] = std::to_string(i + 1);
    }
    // The new row has an empty number cell; AddPriceRow recognises it as the only, empty row and
    // replaces it.
    if (rows.empty()) {
        rows.push_back(EmptyPriceRow(publication));
    }
}

// The four options go out in the order in which ParsePriceLoadSettings takes them back by
// position.
std::string FormatPriceLoadSettings(const PriceLoadSettings& s) {
    std::string out = text::commaTextLine(
        {std::to_string(s.kind), std::to_string(s.nameUpdate), std::to_string(s.joining), s.joinText});
    for (const PriceRow& row : s.rows) {
        out += text::commaTextLine(row);
    }
    return out;
}

PriceLoadSettings ParsePriceLoadSettings(PricePublication publication, std::string_view bytes,
                                         const PriceLoadSettings& current) {
    PriceLoadSettings s = current;
    const std::vector<std::vector<std::string>> lines = text::readCommaTextLines(bytes);
    // Without a single line the current settings stay whole, their rows included.
    if (lines.empty()) {
        return s;
    }
    const std::vector<std::string>& head = lines.front();
    // With another item count the options keep their current values, but the line is still used
    // up: rows are read from the second line on.
    if (head.size() == 4) {
        const int kinds = publication == PricePublication::Kensetsu ? 2 : 3;
        // A value that is not a number or not below the count keeps the current setting. With two
        // kinds, "1" is taken and "2" is not.
        const auto index = [](const std::string& item, int count, int fallback) {
            const std::optional<int> v = DigitsValue(item);
            return v && *v < count ? *v : fallback;
        };
        s.kind = index(head[0], kinds, s.kind);
        s.nameUpdate = index(head[1], 2, s.nameUpdate);
        s.joining = index(head[2], 2, s.joining);
        s.joinText = head[3];
    }
    const auto cells = static_cast<std::size_t>(PriceRowCells(publication));
    s.rows.clear();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        PriceRow row = lines[i];
        // Short lines are filled with empty cells and surplus cells dropped, which also makes cell
        // 8 exist before it is cleared.
        row.resize(cells);
        if (publication == PricePublication::Sekisan) {
            row[8].clear();
        }
        s.rows.push_back(std::move(row));
    }
    if (s.rows.empty()) {
        s.rows.push_back(EmptyPriceRow(publication));
    }
    return s;
}

// A row with only some of cells 4 to 7 filled is not empty and therefore throws. The order and
// range of the classes are not checked here; PriceCodeAllocator does that when a key first meets
// the rule.
std::vector<PriceRule> PriceRulesFromRows(PricePublication publication, const std::vector<PriceRow>& rows) {
    const bool kensetsu = publication == PricePublication::Kensetsu;
    std::vector<PriceRule> rules;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PriceRow& row = rows[i];
        if (IsEmptyPriceRow(row)) {
            continue;
        }
        PriceRule rule;
        // The number comes from the position, not from cell 0, so messages stay right when a file
        // holds other numbers.
        rule.row = static_cast<int>(i) + 1;
        const std::string start = cellAt(row, 4);
        const std::string end = cellAt(row, 5);
        if (kensetsu) {
            const std::optional<int> s = DigitsValue(start);
            const std::optional<int> e = DigitsValue(end);
            if (!s || !e) {
                throw PriceRowError(rowMessage(rule.row, "建設物価コード"));
            }
            rule.start = *s;
            rule.end = *e;
        } else {
            // The length is tested first because substr(0, 4) of a shorter key would just return
            // what is there, and "12" would pass as digits.
            const auto keyOk = [](const std::string& key) {
                return key.size() >= 4 && allOf(std::string_view(key).substr(0, 4), text::isDigit) &&
                       allOf(key, isDigitOrLetter);
            };
            if (!keyOk(start) || !keyOk(end)) {
                throw PriceRowError(rowMessage(rule.row, "単価分類コード"));
            }
            rule.startKey = start;
            rule.endKey = end;
            rule.lastAssigned = DigitsValue(cellAt(row, 8)).value_or(0);
        }
        const std::optional<int> first = DigitsValue(cellAt(row, 6));
        const std::optional<int> last = DigitsValue(cellAt(row, 7));
        if (!first || !last) {
            throw PriceRowError(rowMessage(rule.row, "分類コード"));
        }
        rule.firstClass = *first;
        rule.lastClass = *last;
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Classes outside 1 to 99 are left out, as they would not fit the 100-element arrays.
PriceCodeAllocator::PriceCodeAllocator(std::vector<PriceRule> rules, const std::set<int>& classes,
                                       std::vector<bool> used, Warn warn)
    : rules_(std::move(rules)), used_(std::move(used)), warn_(std::move(warn)) {
    for (const int c : classes) {
        if (c >= 1 && c <= 99) {
            classes_[static_cast<std::size_t>(c)] = true;
        }
    }
    // Gives the table an entry for each code up to kLastItem. Missing entries count as free, and
    // entries beyond that are cut off.
    used_.resize(static_cast<std::size_t>(core::code::kLastItem) + 1, false);
    hint_.fill(1);
}

// A code outside the table is reported as not used.
bool PriceCodeAllocator::isUsed(int code) const {
    return code >= 0 && static_cast<std::size_t>(code) < used_.size() &&
           used_[static_cast<std::size_t>(code)];
}

// Callers test the key range first, so a row is warned about only once a key falls into it.
// Inserting the row number succeeds the first time only, which keeps the messages to one round per
// row.
bool PriceCodeAllocator::checkClasses(const PriceRule& rule) {
    if (warnedRows_.insert(rule.row).second && warn_) {
        if (rule.firstClass < 1 || rule.firstClass > 99) {
            warn_("start Hme error");
        }
        if (rule.lastClass < 1 || rule.lastClass > 99) {
            warn_("end Hme error");
        }
        if (rule.lastClass < rule.firstClass) {
            warn_("start Hme > end Hme error");
        }
    }
    // Classes out of range do not rule the row out: with 0 to 5 the user is warned, freeCode gives
    // nothing for 0, and classes 1 to 5 are still tried.
    return rule.lastClass >= rule.firstClass;
}

int PriceCodeAllocator::freeCode(int c, int from) {
    // Classes above 90 would give codes of the estimate's special lines (91000 and on).
    if (c < 1 || c > core::code::kLastClass || !classes_[static_cast<std::size_t>(c)]) {
        return 0;
    }
    // Codes are only ever taken during a run, so every number below the hint stays used.
    int& hint = hint_[static_cast<std::size_t>(c)];
    // The hint may move only if the scan covered everything from it upward. With hint 10 and
    // `from` 50, numbers 10 to 49 go unseen and may be free, so the hint must stay.
    const bool fromHint = from <= hint;
    for (int n = std::max(from, hint); n <= kCodesPerClass; ++n) {
        if (!used_[static_cast<std::size_t>(core::ClassBaseCode(c) + n)]) {
            if (fromHint) {
                // Set to n and not n + 1, because the code is not marked used until take.
                hint = n;
            }
            return core::ClassBaseCode(c) + n;
        }
    }
    if (fromHint) {
        // The class is full: later scans start past the limit and end at once.
        hint = kCodesPerClass + 1;
    }
    return 0;
}

// Expects a code that freeCode returned, as the index is not checked.
int PriceCodeAllocator::take(int code) {
    used_[static_cast<std::size_t>(code)] = true;
    return code;
}

int PriceCodeAllocator::NewCodeForKB(std::string_view key) {
    const std::optional<int> k = KBKeyNumber(key);
    if (!k) {
        return 0;
    }
    // A matching rule whose classes are full does not end the search; a later rule that also holds
    // the key may still give a code.
    for (const PriceRule& rule : rules_) {
        if (rule.start > *k || *k > rule.end || !checkClasses(rule)) {
            continue;
        }
        for (int c = rule.firstClass; c <= rule.lastClass; ++c) {
            if (const int code = freeCode(c, 1)) {
                return take(code);
            }
        }
    }
    return 0;
}

int PriceCodeAllocator::NewCodeForSK(std::string_view key) {
    for (PriceRule& rule : rules_) {
        if (text::compareSjis(rule.startKey, key) > 0 || text::compareSjis(key, rule.endKey) > 0 ||
            !checkClasses(rule)) {
            continue;
        }
        int startClass = rule.firstClass;
        int startNumber = 1;
        // Goes on after the last code instead of filling gaps below it. After number 999 of class
        // 5 the search starts at number 1 of class 6. If that lies past the last class, the loop
        // below does not run and the next rule is tried.
        if (rule.lastAssigned > 0) {
            startClass = core::ClassOfCode(rule.lastAssigned);
            startNumber = core::RunningNumberOf(rule.lastAssigned) + 1;
            if (startNumber > kCodesPerClass) {
                ++startClass;
                startNumber = 1;
            }
        }
        for (int c = startClass; c <= rule.lastClass; ++c) {
            // Only the class being continued starts at startNumber; the following ones start at 1.
            if (const int code = freeCode(c, c == startClass ? startNumber : 1)) {
                // Kept in the rule itself, so the next key continues from here and rules() shows
                // how far each row has come.
                rule.lastAssigned = code;
                return take(code);
            }
        }
    }
    return 0;
}

}  // namespace masters
