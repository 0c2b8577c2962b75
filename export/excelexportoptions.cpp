#include "export/excelexportoptions.h"

#include <vector>

#include "platform/settings/safefile.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"

namespace exports {

namespace {

// Splits on the LF byte before decoding, which cannot cut a character because no CP932 trail byte
// has that value. A last line without LF still counts, while a closing LF adds no empty line.
std::vector<std::string> fileLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(text::fromSjis(line));
        start = next;
    }
    return lines;
}

}  // namespace

void applyExcelSettings(std::string_view sjisFile, ExcelExportOptions& options) {
    const std::vector<std::string> lines = fileLines(sjisFile);
    const auto line = [&lines](std::size_t n) -> const std::string* {
        return n <= lines.size() ? &lines[n - 1] : nullptr;
    };
    if (const std::string* l = line(1); l != nullptr && l->size() >= 5 && text::isDigit(l->front())) {
        const int layout = l->front() - '0';
        if (layout < kExcelLayoutCount) {
            options.paper = layout;
        }
        bool* flags[] = {&options.keisen, &options.pageBreak, &options.sheetPerItem, &options.siki,
                         &options.speed1};
        // "311010" gives layout 3 with keisen, pageBreak and siki on, the other two off. In a
        // five-character line speed1 is off. A layout digit of 8 or 9 leaves the layout alone, yet
        // the flags are still read.
        for (std::size_t i = 0; i < 5; ++i) {
            *flags[i] = i + 1 < l->size() && (*l)[i + 1] == '1';
        }
    }
    std::string* texts[] = {&options.mMoji1, &options.mMoji2, &options.mMoji3,
                            &options.jiyo,   &options.kei,    &options.zenyo};
    for (std::size_t i = 0; i < 6; ++i) {
        // A line that is present but empty clears its text; only a missing line keeps the old one.
        if (const std::string* l = line(i + 2)) {
            *texts[i] = *l;
        }
    }
    if (const std::string* l = line(8); l != nullptr && !l->empty() && text::isDigit(l->front())) {
        const int mode = l->front() - '0';
        options.hyodai = mode <= 2 ? mode : -1;
        options.hyodaiText = l->substr(1);
    }
}

std::string excelSettingsBytes(const ExcelExportOptions& o) {
    const auto flag = [](bool on) { return on ? '1' : '0'; };
    std::string first =
        o.paper >= 0 && o.paper < kExcelLayoutCount ? std::to_string(o.paper) : std::string("-1");
    for (const bool f : {o.keisen, o.pageBreak, o.sheetPerItem, o.siki, o.speed1}) {
        first += flag(f);
    }
    const std::string eighth = (o.hyodai >= 0 ? std::to_string(o.hyodai) : std::string("-1")) + o.hyodaiText;
    std::string bytes;
    for (const std::string& l : {first, o.mMoji1, o.mMoji2, o.mMoji3, o.jiyo, o.kei, o.zenyo, eighth}) {
        bytes += text::toSjis(l);
        bytes += "\r\n";
    }
    return bytes;
}

void loadExcelSettings(const std::filesystem::path& workFolder, ExcelExportOptions& options) {
    const std::optional<std::string> bytes =
        settings::readWholeFile(workFolder / std::string(kExcelSettingsFile));
    if (bytes) {
        applyExcelSettings(*bytes, options);
    }
}

void saveExcelSettings(const std::filesystem::path& workFolder, const ExcelExportOptions& options) {
    // The bytes are complete before the file is touched, so a text that cannot be encoded leaves
    // the old settings in place.
    settings::replaceFile(workFolder / std::string(kExcelSettingsFile), excelSettingsBytes(options));
}

}  // namespace exports
