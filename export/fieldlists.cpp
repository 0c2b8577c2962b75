/*
 * Builds the catalogues of fields an export can offer, keeps the user's ordered choice from them,
 * and turns the export settings into text and back. Field ids tie these together: they find
 * duplicates, pick the default list and weed out saved fields the catalogue no longer has, while
 * captions are only carried along. A chosen list holds at least one row, a blank one standing for
 * "nothing chosen". FormatExportSettings and ParseExportSettings must change together, as the
 * reader relies on the line order and the count the writer produces.
 */
#include "export/fieldlists.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/deletespaces.h"
#include "core/schema.h"
#include "estimate/fieldlabels.h"
#include "platform/db/tabledef.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace exports {

namespace {

// Line fields never offered: the key, the picture and the fields the window keeps for itself.
bool IsHiddenLineField(std::string_view field) {
    static constexpr std::string_view kHidden[] = {"fMisNo",  "fSHin",   "fHikCD",  "fKake1",
                                                   "fTanStr", "fKinStr", "fImage",  "fRouTan",
                                                   "fRouGen", "fFSiki1", "fFSiki2", "fFTanCD"};
    return std::find(std::begin(kHidden), std::end(kHidden), field) != std::end(kHidden);
}

ExportField LineField(std::string_view field, std::string_view bunMei1, std::string_view bunMei2) {
    std::string caption = estimate::LineTableFieldLabel(field, bunMei1, bunMei2);
    core::DeleteSpaces(caption);
    return {caption, std::string(field)};
}

bool InCatalogue(const std::vector<ExportField>& catalogue, std::string_view id) {
    return std::any_of(catalogue.begin(), catalogue.end(), [&](const ExportField& f) { return f.id == id; });
}

// The raw lines of a file: split at LF, a CR before it dropped.
std::vector<std::string_view> RawLines(std::string_view bytes) {
    // The views point into `bytes`, which must outlive them. A final LF adds no empty line:
    // "a\r\nb\r\n" gives "a" and "b".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Without a further LF find gives npos; the minimum turns that into the end of the text,
        // so an unterminated last line is kept.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> CommaItems(std::string_view sjisLine) {
    // Splitting before the conversion is sound because the second byte of a Shift-JIS character is
    // 0x40 or higher, so a comma or double quote byte is never half of one.
    std::vector<std::string> items = text::splitCommaText(sjisLine);
    for (std::string& item : items) {
        item = text::fromSjis(item);
    }
    return items;
}

// Reads one list block starting at `lines[at]` (the row-count line); returns the index of the
// line after the block.
std::size_t ReadListBlock(const std::vector<std::string_view>& lines, std::size_t at, ChosenFieldList& list,
                          const std::vector<ExportField>& catalogue, std::string_view which) {
    const std::string_view countLine = lines[at];
    // The first digit names the block and the next three are the count. "1004" gives 4: the title
    // row and three fields.
    const std::optional<int> count = text::parseInt(countLine.substr(1, 3));
    if (!count || countLine.size() < 2) {
        throw ExportSettingsError(std::string(which) + "の項目数 \"" + text::fromSjis(countLine) +
                                  "\" が数値ではありません");
    }
    // The title row is taken off; a count of 0 would otherwise give -1 and, as a size, an enormous
    // vector.
    const int dataRows = std::max(0, *count - 1);
    std::vector<ExportField> rows(static_cast<std::size_t>(dataRows));
    ++at;
    // Captions come first, ids on the line after, matched by position. Items beyond the count are
    // ignored, and missing ones leave their part of the row empty, also when the file ends early.
    for (int column = 0; column < 2 && at < lines.size(); ++column, ++at) {
        const std::vector<std::string> items = CommaItems(lines[at]);
        // Item 0 is the title row.
        for (std::size_t i = 1; i < items.size() && i <= rows.size(); ++i) {
            if (column == 0) {
                rows[i - 1].caption = items[i];
            } else {
                rows[i - 1].id = std::string(text::trimControls(items[i]));
            }
        }
    }
    // A field the catalogue does not know is dropped, but a row without an id stays, as that is
    // how an empty list is saved. If nothing remains, the constructor supplies the blank row.
    std::erase_if(rows, [&](const ExportField& f) { return !f.id.empty() && !InCatalogue(catalogue, f.id); });
    list = ChosenFieldList(std::move(rows));
    return at;
}

std::string CountLine(int base, const ChosenFieldList& list) {
    // The base supplies the leading digit by which the reader recognises the block, and the 1
    // counts the title row: two line fields give "2003".
    return std::to_string(base + list.rowCount() + 1) + "\r\n";
}

std::string ListLines(const ChosenFieldList& list) {
    std::vector<std::string> captions{"項目名"};
    // The title has no id, but needs an empty item here so that ids and captions stay at the same
    // positions.
    std::vector<std::string> ids{""};
    for (const ExportField& f : list.rows()) {
        captions.push_back(f.caption);
        ids.push_back(f.id);
    }
    return text::commaTextLine(captions) + text::commaTextLine(ids);
}

}  // namespace

const std::vector<ExportField>& HeaderFieldCatalogue() {
    // Built on the first call and shared from then on, so the returned reference stays valid. The
    // order here is the order offered.
    static const std::vector<ExportField> catalogue = {
        {"見積No.", "fMisNo2"},        {"提出日付", "fNengo2"},   {"提出先ｸﾞﾙｰﾌﾟNo.", "fGrpCD"},
        {"提出先ｸﾞﾙｰﾌﾟ名", "fGrpMei"}, {"提出先No.", "fTeiCD"},   {"提出先上", "fTei1"},
        {"提出先下", "fTei2"},         {"敬称", "fKeisyo"},       {"単価区分", "fTanKu"},
        {"単価率", "fTRitsu"},         {"端数", "fHasu"},         {"担当者No.", "fTanCD"},
        {"担当者", "fTMei"},           {"工事名", "fKMei"},       {"工事場所", "fKBasyo"},
        {"有効期限", "fKigen"},        {"備考", "fBikou"},        {"概要", "fGaiyo"},
        {"支払条件", "fHarai"},        {"条件名1", "fJyo1"},      {"条件名2", "fJyo2"},
        {"条件名3", "fJyo3"},          {"条件名4", "fJyo4"},      {"条件名5", "fJyo5"},
        {"条件名6", "fJyo6"},          {"印刷表題", "fHyodai"},   {"受注区分", "fJyuKu"},
        {"労務単価", "fRoumu1"},       {"消費税処理", "fZSyori"}, {"消費税率", "fZRitsu"},
        {"消費税端数", "fZHasu"},      {"メモ", "fMemo"},         {"自社名", "fSyaCD"},
        {"税抜金額", "fKin"},          {"税込金額", "fGenka"},    {"消費税", "fZei"},
        {"前月請求額", "fZenSei"},     {"当月入金額", "fNyukin"}, {"定価金額", "fTeiKin"},
    };
    return catalogue;
}

std::vector<ExportField> LineFieldCatalogue(std::string_view bunMei1, std::string_view bunMei2) {
    std::vector<ExportField> catalogue;
    for (const db::FieldDef& f : core::tableDef("M8MEISAI.DB").fields) {
        if (IsHiddenLineField(f.name)) {
            continue;
        }
        catalogue.push_back(LineField(f.name, bunMei1, bunMei2));
        // This name is put in by hand, directly after its code, and so does not depend on its own
        // place in the table definition.
        if (f.name == "fHatCD") {
            catalogue.push_back(LineField("fHatMei", bunMei1, bunMei2));
        }
    }
    return catalogue;
}

std::vector<ExportField> DefaultLineList(const std::vector<std::string>& gridFields,
                                         const std::vector<ExportField>& catalogue) {
    std::vector<ExportField> list;
    // The costs stay out of the default: a first export or mail to a customer must not carry
    // them. The user adds them to the list when wanted.
    static constexpr std::string_view kCostFields[] = {"fGSu",  "fMGen", "fMasGen", "fGen",   "fZGen",
                                                       "fRGen", "fKGen", "fEGen",   "fEGen1", "fEGen2"};
    for (const std::string& field : gridFields) {
        // Looking in the list built so far keeps a field shown in two grid columns from being
        // taken twice.
        if (field == "fKouNo" || InCatalogue(list, field) ||
            std::find(std::begin(kCostFields), std::end(kCostFields), field) != std::end(kCostFields)) {
            continue;
        }
        // The grid decides the order, the catalogue the caption; a grid field the catalogue does
        // not offer is left out.
        const auto f = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const ExportField& c) { return c.id == field; });
        if (f != catalogue.end()) {
            list.push_back(*f);
        }
    }
    return list;
}

ChosenFieldList::ChosenFieldList(std::vector<ExportField> rows) : rows_(std::move(rows)) {
    // The other methods count on at least one row, so an empty vector gets a blank one.
    if (rows_.empty()) {
        rows_.resize(1);
    }
}

bool ChosenFieldList::contains(std::string_view id) const {
    return InCatalogue(rows_, id);
}

std::vector<ExportField> ChosenFieldList::fields() const {
    std::vector<ExportField> out;
    // Blank rows are for display only; with nothing chosen the result is empty.
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(out),
                 [](const ExportField& f) { return !f.id.empty(); });
    return out;
}

bool ChosenFieldList::add(const ExportField& field) {
    if (contains(field.id)) {
        return false;
    }
    // The first real field replaces the blank row instead of following it.
    if (rows_.size() == 1 && rows_.front().id.empty()) {
        rows_.front() = field;
    } else {
        rows_.push_back(field);
    }
    return true;
}

void ChosenFieldList::remove(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    // The only row is cleared rather than erased, which keeps the list at one row.
    if (rows_.size() == 1) {
        rows_.front() = {};
        return;
    }
    rows_.erase(rows_.begin() + row);
}

void ChosenFieldList::move(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to) {
        return;
    }
    ExportField f = std::move(rows_[static_cast<std::size_t>(from)]);
    // After the erase `to` is already the final index and needs no correction: A B C D with 0 to 2
    // becomes B C D, then B C A D.
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(f));
}

std::string FormatExportSettings(const ExportSettings& settings) {
    std::string out = std::to_string(settings.kind) + (settings.cover ? ",1" : ",0") + "\r\n";
    // An empty header list writes no block, so reading the text back keeps the header list the
    // reader started with. The line block is always written.
    if (!settings.header.empty()) {
        out += CountLine(1000, settings.header) + ListLines(settings.header);
    }
    out += CountLine(2000, settings.lines) + ListLines(settings.lines);
    return out;
}

ExportSettings ParseExportSettings(std::string_view bytes, const ExportSettings& current, int kindCount,
                                   const std::vector<ExportField>& headerCatalogue,
                                   const std::vector<ExportField>& lineCatalogue) {
    // Whatever the text does not mention keeps its current value. Work is on a copy, so an
    // exception leaves `current` unchanged.
    ExportSettings s = current;
    const std::vector<std::string_view> lines = RawLines(bytes);
    if (lines.empty() || lines.front().empty()) {
        return s;
    }
    const std::string_view first = lines.front();
    std::string_view rest = first;
    // Without a comma the whole first line is taken as the cover flag and the kind stays as it is.
    if (const std::size_t comma = first.find(','); comma != std::string_view::npos) {
        const std::optional<int> kind = text::parseInt(first.substr(0, comma));
        if (!kind || *kind < 0) {
            throw ExportSettingsError("出力ﾌｧｲﾙの種類 \"" + text::fromSjis(first.substr(0, comma)) +
                                      "\" が数値ではありません");
        }
        // A kind past the end becomes the last one: with 3 kinds, 7 gives 2.
        s.kind = std::min(*kind, kindCount - 1);
        rest = first.substr(comma + 1);
    }
    // Nothing after the comma keeps the current cover setting; any text other than "1" turns the
    // cover off.
    if (!rest.empty()) {
        s.cover = rest == "1";
    }
    std::size_t at = 1;
    // The leading digit tells whether the optional header block is there. If so, `at` moves past
    // its three lines to index 4; if not, the line block is looked for at index 1.
    if (at < lines.size() && lines[at].starts_with('1')) {
        at = ReadListBlock(lines, at, s.header, headerCatalogue, "件名");
    }
    if (at < lines.size() && lines[at].starts_with('2')) {
        ReadListBlock(lines, at, s.lines, lineCatalogue, "明細");
    }
    return s;
}

}  // namespace exports
