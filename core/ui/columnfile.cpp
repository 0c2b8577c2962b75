/*
 * Converts grid column layouts to and from a CP932 text file with one tab-separated line per
 * column: field name, title, width, alignment letter and, on request, a visibility flag. Reading
 * is all or nothing: one malformed line discards the columns gathered so far and yields nullopt,
 * the same result as a file that cannot be read. Reader and writer share the field order and must
 * change together. Callers must pass the same withVisibility for both directions, because the
 * reader demands an exact field count.
 */
#include "core/ui/columnfile.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace core {
namespace {

// Keeps empty fields, so n tabs give n + 1 parts: "A\t\t80\t" yields "A", "", "80" and "". The
// parts point into the caller's text, which must outlive them.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return parts;
        }
        start = tab + 1;
    }
}

}  // namespace

std::optional<std::vector<ui::GridColumn>> ReadColumnFile(const std::filesystem::path& file,
                                                          bool withVisibility) {
    std::optional<std::string> bytes;
    try {
        bytes = settings::readWholeFile(file);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (!bytes) {
        return std::nullopt;
    }
    const std::string content = text::fromSjis(*bytes);
    const std::size_t fieldCount = withVisibility ? 5 : 4;
    std::vector<ui::GridColumn> columns;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string_view line(content.data() + start, end - start);
        // Without a final line break, end is the content size, so start moves past it and the loop
        // stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> parts = splitTabs(line);
        const std::optional<int> width = parts.size() == fieldCount ? text::parseInt(parts[2]) : std::nullopt;
        // A wrong field count leaves width empty, and the short-circuit then keeps parts[0],
        // parts[3] and parts[4] from being indexed.
        if (!width || *width < 0 || parts[0].empty() || parts[3].size() > 1 ||
            (withVisibility && parts[4] != "0" && parts[4] != "1")) {
            return std::nullopt;
        }
        ui::GridColumn column;
        column.FieldName = std::string(parts[0]);
        column.Title = std::string(parts[1]);
        column.Width = *width;
        // An empty field leaves Alignment as the new column had it, matching the writer's empty
        // text for an unset alignment.
        if (parts[3] == "L") {
            column.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (parts[3] == "R") {
            column.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        } else if (parts[3] == "C") {
            column.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        } else if (!parts[3].empty()) {
            return std::nullopt;
        }
        if (withVisibility) {
            column.Visible = parts[4] == "1";
        }
        columns.push_back(std::move(column));
    }
    if (columns.empty()) {
        return std::nullopt;
    }
    return columns;
}

void WriteColumnFile(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns,
                     bool withVisibility) {
    std::string content;
    for (const ui::GridColumn& column : columns) {
        std::string alignment;
        if (column.Alignment) {
            // Only the horizontal part is stored; reading adds AlignVCenter back. Horizontal
            // values other than right and centre become "L".
            const Qt::Alignment h = *column.Alignment & Qt::AlignHorizontal_Mask;
            alignment = (h & Qt::AlignRight) ? "R" : (h & Qt::AlignHCenter) ? "C" : "L";
        }
        // Tabs and line breaks would break the line apart; titles never need them.
        std::string title = column.Title;
        std::replace_if(
            title.begin(), title.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        content += column.FieldName + "\t" + title + "\t" + std::to_string(column.Width) + "\t" + alignment;
        if (withVisibility) {
            content += column.Visible ? "\t1" : "\t0";
        }
        content += "\r\n";
    }
    settings::replaceFile(file, text::toSjisLossy(content));
}

}  // namespace core
