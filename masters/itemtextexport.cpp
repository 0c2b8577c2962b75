/*
 * Turns item rows into the bytes of a text file, either with fixed-width columns or separated by
 * tabs or commas, and stores the settings that choose those columns. One static field table
 * supplies the default settings, filters the rows read from a settings file and gives the labels
 * for error messages. Settings rows become columns through FixedColumns or DelimitedColumns, and
 * the matching Build function then walks the table from its first row. Both builders take each
 * cell from HinOutFieldText and convert it to Shift-JIS before measuring or joining it. The caller
 * must have ranged the table beforehand, since every row it yields is written.
 */
#include "masters/itemtextexport.h"

#include "masters/digittext.h"

#include <algorithm>
#include <cstddef>

#include "platform/db/table.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {
namespace {

std::string hinOutLabel(std::string_view field) {
    const HinOutField* f = FindHinOutField(field);
    return f != nullptr ? std::string(f->label) : std::string(field);
}

// The export's count of the rows of `items` (ranged by the caller).
ui::ProgressSteps exportSteps(db::Table& items, ui::RunProgress* progress) {
    // The row count is asked for only when there is a progress to show it.
    const std::size_t rows = progress != nullptr ? static_cast<std::size_t>(items.recordCount()) : 0;
    return ui::ProgressSteps(progress, "品名ﾏｽﾀを出力しています", "行", rows);
}

}  // namespace

const std::vector<HinOutField>& HinOutFields() {
    static const std::vector<HinOutField> fields = {
        {"fCD", "ｺｰﾄﾞ", 5},           {"fMei", "品名", 80},         {"fTani", "単位", 4},
        {"fTanka", "単価", 10},       {"fGenka", "原価", 10},       {"fKake1", "歩掛１", 10},
        {"fKake2", "歩掛２", 10},     {"fKake3", "歩掛３", 10},     {"fKake4", "歩掛４", 10},
        {"fKake5", "歩掛５", 10},     {"fHinsyu", "品種", 4},       {"fHinban", "品番", 64},
        {"fHikCD", "ﾏｽﾀ管理No.", 4},  {"fURL", "URL", 128},         {"fTiiki", "地域名", 20},
        {"fExpCD1", "外部ｺｰﾄﾞ1", 32}, {"fExpCD2", "外部ｺｰﾄﾞ2", 18}, {"fHokyu", "補給率", 10},
        {"fRi1", "率１", 10},         {"fRi2", "率２", 10},         {"fTeika", "定価", 10},
    };
    return fields;
}

// The result points into the static table, so it stays valid after the call; nullptr means the
// field cannot be exported.
const HinOutField* FindHinOutField(std::string_view field) {
    for (const HinOutField& f : HinOutFields()) {
        if (f.field == field) {
            return &f;
        }
    }
    return nullptr;
}

HinOutSettings DefaultHinOutSettings() {
    HinOutSettings s;
    int sum = 0;
    for (const HinOutField& f : HinOutFields()) {
        s.rows.push_back({std::string(f.label), std::to_string(f.width), std::string(f.field)});
        sum += f.width;
    }
    // The default widths add up to 469, so the record length is 471: the 2 extra bytes are the CR
    // LF that BuildFixedFile takes off again.
    s.recLn = std::to_string(sum + 2);
    return s;
}

std::string FormatHinOutSettings(const HinOutSettings& s) {
    std::string out =
        text::commaTextLine({s.strCD, s.endCD, std::to_string(s.kind), s.recLn, std::to_string(s.gyoKu)});
    // Each column line starts with a caption cell, empty for the field names. ParseHinOutSettings
    // skips that cell, so the lines must keep both this order and the extra cell.
    std::vector<std::string> labels{"項目名"}, widths{"ﾊﾞｲﾄ数"}, fields{""};
    for (const HinOutRow& row : s.rows) {
        labels.push_back(row.label);
        widths.push_back(row.width);
        fields.push_back(row.field);
    }
    out += text::commaTextLine(labels);
    out += text::commaTextLine(widths);
    out += text::commaTextLine(fields);
    return out;
}

HinOutSettings ParseHinOutSettings(std::string_view bytes, const HinOutSettings& current,
                                   std::size_t maxRows) {
    HinOutSettings s = current;
    const std::vector<std::vector<std::string>> lines = text::readCommaTextLines(bytes);
    if (lines.empty()) {
        return s;
    }
    const std::vector<std::string>& head = lines[0];
    const auto item = [&head](std::size_t i) { return i < head.size() ? head[i] : std::string(); };
    s.strCD = item(0);
    s.endCD = item(1);
    // A kind that does not parse or is above 2 leaves the current one in place, while the texts
    // around it are taken over as they are, empty when missing.
    if (const auto kind = DigitsValue(item(2)); kind && *kind <= 2) {
        s.kind = *kind;
    }
    s.recLn = item(3);
    if (const auto gyoKu = DigitsValue(item(4)); gyoKu && *gyoKu <= 1) {
        s.gyoKu = *gyoKu;
    }
    // A file with only the head line keeps the current rows.
    if (lines.size() < 2) {
        return s;
    }
    // The three columns are whole: a file of fewer rows leaves none of the defaults behind.
    std::vector<HinOutRow> rows(maxRows);
    const auto fill = [&](std::size_t line, std::string HinOutRow::*cell) {
        if (line >= lines.size()) {
            return;
        }
        const std::vector<std::string>& items = lines[line];
        // Cell 1 goes to row 0, past the caption; cells beyond maxRows are dropped.
        for (std::size_t i = 1; i < items.size() && i - 1 < maxRows; ++i) {
            rows[i - 1].*cell = items[i];
        }
    };
    fill(1, &HinOutRow::label);
    fill(2, &HinOutRow::width);
    fill(3, &HinOutRow::field);
    s.rows.clear();
    for (HinOutRow& row : rows) {
        // The first empty label ends the list, even if later rows are filled. A row with an
        // unknown field is only skipped, so a file without its field line yields no rows.
        if (row.label.empty()) {
            break;
        }
        if (FindHinOutField(row.field) != nullptr) {
            s.rows.push_back(std::move(row));
        }
    }
    return s;
}

std::optional<std::pair<int, int>> HinOutCodeRange(std::string_view strCD, std::string_view endCD) {
    // Two blank ends mean every code from 0 to 99999. A single blank end counts as 0: blank to 500
    // gives 0 to 500, but 100 to blank is refused because 0 is below 100.
    if (text::trimBlanks(strCD).empty() && text::trimBlanks(endCD).empty()) {
        return std::make_pair(0, 99999);
    }
    const int first = DigitsValue(strCD).value_or(0);
    const int last = DigitsValue(endCD).value_or(0);
    if (last < first) {
        return std::nullopt;
    }
    return std::make_pair(first, last);
}

std::vector<HinOutColumn> FixedColumns(const std::vector<HinOutRow>& rows) {
    std::vector<HinOutColumn> columns;
    for (const HinOutRow& row : rows) {
        const auto width = DigitsValue(row.width);
        if (!width) {
            throw HinOutError("\r\n「" + row.label + "」のﾊﾞｲﾄ数を数字で入力してください");
        }
        columns.push_back({row.field, *width});
    }
    return columns;
}

int FixedRecordLength(std::string_view recLn) {
    const auto length = DigitsValue(recLn);
    if (!length) {
        throw HinOutError("\r\nﾚｺｰﾄﾞ長を数字で入力してください");
    }
    return *length;
}

std::vector<HinOutColumn> DelimitedColumns(const std::vector<HinOutRow>& rows) {
    std::vector<HinOutColumn> columns;
    for (const HinOutRow& row : rows) {
        // The width is a placeholder; BuildDelimitedFile does not read it.
        columns.push_back({row.field, 0});
    }
    return columns;
}

std::string HinOutFieldText(db::Table& items, std::string_view field, std::optional<int> hikCD) {
    // This value comes from the caller and not from the row, so it must be answered before the
    // table is asked for a field.
    if (field == "fHikCD") {
        return hikCD ? std::to_string(*hikCD) : std::string();
    }
    const db::Field f = items.field(field);
    // A null number becomes an empty text, not 0.
    if (f.isNull()) {
        return {};
    }
    switch (f.category()) {
        case db::FieldCategory::Integer:
            return std::to_string(f.asLargeInt());
        case db::FieldCategory::Float:
            return text::floatToStr(f.asFloat());
        default:
            return f.asString();
    }
}

std::string BuildFixedFile(db::Table& items, const std::vector<HinOutColumn>& columns, int recordLength,
                           bool crlf, std::optional<int> hikCD, ui::RunProgress* progress) {
    // The record length includes the line end. The max keeps a length below 2 from going negative
    // and turning into a huge unsigned size.
    const std::size_t body = static_cast<std::size_t>(std::max(0, crlf ? recordLength - 2 : recordLength));
    std::string out;
    ui::ProgressSteps steps = exportSteps(items, progress);
    for (items.first(); !items.eof(); items.next()) {
        steps.step();
        std::string record;
        for (const HinOutColumn& column : columns) {
            const std::string value = text::toSjis(HinOutFieldText(items, column.field, hikCD));
            const auto width = static_cast<std::size_t>(column.width);
            // Widths count Shift-JIS bytes, so 品名 takes 4. The padding makes up whatever the cut
            // leaves free: code 123 in a width of 5 becomes "123" and two blanks.
            const std::string_view cut = text::cutSjisBytes(value, width);
            record += cut;
            record.append(width - cut.size(), ' ');
        }
        // This only fills up; columns that together exceed the body are not shortened.
        if (record.size() < body) {
            record.append(body - record.size(), ' ');
        }
        out += record;
        if (crlf) {
            out += "\r\n";
        }
    }
    return out;
}

std::string BuildDelimitedFile(db::Table& items, const std::vector<HinOutColumn>& columns, HinOutKind kind,
                               std::optional<int> hikCD, ui::RunProgress* progress) {
    const char separator = kind == HinOutKind::Tab ? '\t' : ',';
    std::string out;
    ui::ProgressSteps steps = exportSteps(items, progress);
    for (items.first(); !items.eof(); items.next()) {
        steps.step();
        std::string line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string value = text::toSjis(HinOutFieldText(items, columns[i].field, hikCD));
            if (kind == HinOutKind::Tab) {
                // Tab output has no quoting, so a tab or line break inside a value would shift the
                // columns or split the row. The whole export stops with the item's code and the
                // field's label, and no partial text is returned.
                if (value.find_first_of("\t\r\n") != std::string::npos) {
                    throw HinOutError("\r\n品ｺｰﾄﾞ " + items.field("fCD").asString() + " の「" +
                                      hinOutLabel(columns[i].field) +
                                      "」にﾀﾌﾞか改行が含まれているため、ﾀﾌﾞ区切りでは出力できません");
                }
            } else {
                value = text::csvValue(value);
            }
            if (i > 0) {
                line += separator;
            }
            line += value;
        }
        out += line + "\r\n";
    }
    return out;
}

}  // namespace masters
