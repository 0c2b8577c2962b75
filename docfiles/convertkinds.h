#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "docfiles/mi6record.h"
#include "docfiles/zeio6.h"

// The older formats of this program and the sibling products' formats an estimate can be saved in
// from "見積書変換": the kinds offered, the file name offered for a kind, and the writer a chosen
// name calls.
namespace docfiles {

struct ConvertKind {
    std::string_view radioText;
    std::string_view extension;  // with its dot
    std::string_view filterName;
};

inline constexpr std::array<ConvertKind, 6> kConvertKinds = {{
    {"見積ゾルテ V5 (*.mi5)", ".mi5", "見積ゾルテV5"},
    {"見積ゾルテ V4 (*.mi4)", ".mi4", "見積ゾルテV4"},
    {"見積ゾルテ V3 (*.mi3)", ".mi3", "見積ゾルテV3"},
    {"見積ボルカ V2 (*.bk2)", ".bk2", "見積ボルカV2"},
    {"見積ボルカ (*.bk1)", ".bk1", "見積ボルカ"},
    {"見積ミネア (*.ne1)", ".ne1", "見積ミネア"},
}};

// The kind written in the 346-byte records of the oldest versions (.mi3).
inline constexpr int kOldFormatKind = 2;

// The refusal of a chosen name whose extension belongs to no kind.
inline constexpr std::string_view kNoKindMessage =
    "ファイル名の拡張子は .mi5 .mi4 .mi3 .bk2 .bk1 .ne1 のいずれかにして下さい。";

// The save dialog's filter of a kind, as "見積ゾルテV5 (*.mi5)".
std::string convertFilter(int kind);

// The name the save dialog offers: `preset` with its extension replaced by the kind's (appended when
// it has none).
std::string offeredFileName(int kind, std::string_view preset);

// The save dialog's default extension: a name typed without one gets the kind's.
std::string withDefaultExtension(int kind, std::string_view chosen);

// The kind whose writer a chosen name calls, by its extension compared without regard to case;
// nullopt for a name with no kind's extension.
std::optional<int> writerKindOf(std::string_view chosen);

// What the writers read: the estimate window's work tables and key, its detail-grid columns in
// display order, and the report folder ("RepDir").
struct ConvertSource {
    WorkTables tables;
    std::string key;
    std::span<const GridColumn> gridColumns;
    std::string repDir;
};

// Writes the estimate with the writer of `kind`. Throws as the writers do.
void writeEstimateAs(int kind, const std::string& path, const ConvertSource& source);

}  // namespace docfiles
