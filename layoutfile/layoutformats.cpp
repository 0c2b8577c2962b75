/*
 * Maps a file name's extension to the reader, writer, record size and version of its format, plus
 * the question to ask before saving in it. Size and version come from the record codec, which
 * looks at the same extension.
 */
#include "layoutfile/layoutformats.h"

#include <algorithm>

#include "layoutfile/layoutrecords.h"
#include "platform/os/filenames.h"

namespace layouteditor {

LayoutFormat FormatOf(std::string_view fileName) {
    const std::string ext = os::lowerExtension(fileName);
    LayoutFormat f;
    f.RecordSize = recordSizeFor(fileName);
    f.Version = versionFor(fileName);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2" || ext == ".rp3") {
        f.Reader = ReaderKind::Full;
        // .rp3 files are read with the full reader but have no writer.
        f.Writer = ext == ".rp3" ? WriterKind::None : WriterKind::Full;
    } else if (ext == ".mrp") {
        f.Reader = ReaderKind::Legacy;
        f.Writer = WriterKind::Legacy;
    } else {
        // Any extension not named above, or none, lands here: read as compact, written only as
        // .rp1.
        f.Reader = ReaderKind::Compact;
        f.Writer = ext == ".rp1" ? WriterKind::Compact : WriterKind::None;
    }
    // One sentence a line: a box that wrapped the text itself could break it inside a word.
    if (ext == ".rp2") {
        f.Warning =
            "見積ゾルテ４のレポートファイルで保存します。\r\n"
            "このバージョンでは一部の印刷項目は保存されません。\r\n"
            "このバージョンで保存しますか？";
    } else if (ext == ".mrp") {
        f.Warning =
            "見積ゾルテ１から３のレポートファイルで保存します。\r\n"
            "このバージョンではレイアウト３～７の情報は保存されません。\r\n"
            "また明細グリッドはライングリッドと印刷項目に展開されます。\r\n"
            "このバージョンで保存しますか？";
    } else if (ext == ".rp1") {
        f.Warning =
            "見積ボルカのバージョンで保存するとレイアウト３～７の情報は保存されません。\r\n"
            "また明細グリッド内の入力文字は通常の文字に展開されます。\r\n"
            "見積ボルカのバージョンで保存しますか？";
    }
    // Formats that ask a question are the ones reopened after saving.
    f.Reopen = !f.Warning.empty();
    return f;
}

}  // namespace layouteditor
