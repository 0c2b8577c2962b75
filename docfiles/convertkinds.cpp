/*
 * Turns a kind number into a filter, a file name or a writer call, and a file name back into a
 * kind. The number is an index into kConvertKinds throughout, and writeEstimateAs repeats that
 * order by hand in its switch. A number outside the table throws std::out_of_range.
 */
#include "docfiles/convertkinds.h"

#include "docfiles/olderfiles.h"
#include "docfiles/siblingfiles.h"
#include "platform/os/filenames.h"

namespace docfiles {
namespace {

// A negative kind becomes a huge index in the cast, so at() refuses it as well.
const ConvertKind& kindAt(int kind) {
    return kConvertKinds.at(static_cast<std::size_t>(kind));
}

// The name's extension with its dot; "" when its last part has none.
std::string_view extensionOf(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    // A dot in a folder name does not count ("v1.2/plan" has no extension), nor does one that ends
    // the name ("plan.").
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot);
}

}  // namespace

std::string convertFilter(int kind) {
    const ConvertKind& k = kindAt(kind);
    return std::string(k.filterName) + " (*" + std::string(k.extension) + ")";
}

// Only the last extension is replaced: "plan.old.mi6" with kind 1 gives "plan.old.mi4".
std::string offeredFileName(int kind, std::string_view preset) {
    const std::string_view ext = extensionOf(preset);
    std::string_view stem = preset.substr(0, preset.size() - ext.size());
    // extensionOf finds nothing in "plan.", so its dot is still on the stem; without this the name
    // would come out as "plan..mi5".
    if (!stem.empty() && stem.back() == '.') {
        stem.remove_suffix(1);
    }
    return std::string(stem) + std::string(kindAt(kind).extension);
}

std::string withDefaultExtension(int kind, std::string_view chosen) {
    if (!extensionOf(chosen).empty()) {
        return std::string(chosen);
    }
    return std::string(chosen) + std::string(kindAt(kind).extension);
}

std::optional<int> writerKindOf(std::string_view chosen) {
    const std::string ext = os::lowerPathExtension(chosen);
    for (std::size_t k = 0; k < kConvertKinds.size(); ++k) {
        if (ext == kConvertKinds[k].extension) {
            return static_cast<int>(k);
        }
    }
    return std::nullopt;
}

void writeEstimateAs(int kind, const std::string& path, const ConvertSource& source) {
    // Each case must match its row in kConvertKinds: reordering the table alone would write one
    // format under another's extension. The writers differ in what they take; kind 0, for one,
    // gets no grid columns.
    switch (kind) {
        case 0:
            WriteMi5File(path, source.tables, source.key, source.repDir);
            return;
        case 1:
            WriteMi4File(path, source.tables, source.key, source.gridColumns, source.repDir);
            return;
        case 2:
            WriteOldEstimateFile(path, source.tables, source.key, source.gridColumns);
            return;
        case 3:
            WriteBk2File(path, source.tables, source.key, source.gridColumns, source.repDir);
            return;
        case 4:
            WriteBk1File(path, source.tables, source.key, source.gridColumns);
            return;
        case 5:
            WriteNe1File(path, source.tables, source.key, source.gridColumns);
            return;
        default:
            throw std::out_of_range("unknown estimate file kind");
    }
}

}  // namespace docfiles
