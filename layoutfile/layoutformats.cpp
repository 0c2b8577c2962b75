#include "layoutfile/layoutformats.h"

#include <algorithm>
#include <cctype>

#include "layoutfile/layoutrecords.h"

namespace layouteditor {

std::string LowerExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string ext(base.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

LayoutFormat FormatOf(std::string_view fileName) {
    const std::string ext = LowerExtension(fileName);
    LayoutFormat f;
    f.RecordSize = recordSizeFor(fileName);
    f.Version = versionFor(fileName);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2" || ext == ".rp3") {
        f.Reader = ReaderKind::Full;
        f.Writer = ext == ".rp3" ? WriterKind::None : WriterKind::Full;
    } else if (ext == ".mrp") {
        f.Reader = ReaderKind::Legacy;
        f.Writer = WriterKind::Legacy;
    } else {
        f.Reader = ReaderKind::Compact;
        f.Writer = ext == ".rp1" ? WriterKind::Compact : WriterKind::None;
    }
    if (ext == ".rp2") {
        f.Warning =
            "見積ゾルテ４のレポートファイルで保存します。このバージョンでは一部の印刷項目は保存されません。"
            "このバージョンで保存しますか？";
    } else if (ext == ".mrp") {
        f.Warning =
            "見積ゾルテ１から３のレポートファイルで保存します。このバージョンではレイアウト３～７の情報は保存"
            "されま"
            "せん。また明細グリッドはライングリッドと印刷項目に展開されます。このバージョンで保存しますか？";
    } else if (ext == ".rp1") {
        f.Warning =
            "見積ボルカのバージョンで保存するとレイアウト３～７の情報は保存されません。また明細グリッド内の入"
            "力文字は"
            "通常の文字に展開されます。見積ボルカのバージョンで保存しますか？";
    }
    f.Reopen = !f.Warning.empty();
    return f;
}

}  // namespace layouteditor
