#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which reader and writer a layout file's extension takes, with the record size and version the
// codec gives it, and the question asked before the editor saves in an older format.
namespace layouteditor {

enum class ReaderKind { Full, Compact, Legacy };
enum class WriterKind { None, Full, Compact, Legacy };

struct LayoutFormat {
    ReaderKind Reader = ReaderKind::Compact;
    WriterKind Writer = WriterKind::None;
    std::size_t RecordSize = 0;
    std::int16_t Version = 0;
    // Asked before saving in this format unless the layout's own file has the same extension;
    // empty: nothing asked.
    std::string Warning;
    // After saving, the file is opened again so that the window shows what the format kept.
    bool Reopen = false;
};

// The extension of a file name in lower case with its ".", empty when it has none.
std::string LowerExtension(std::string_view fileName);

// ".rp5", ".rp4", ".rp2", ".rp3" the full reader, ".mrp" the oldest, every other the compact one;
// written are ".rp5", ".rp4", ".rp2" (full), ".mrp" (oldest) and ".rp1" (compact). Extensions
// are compared in lower case.
LayoutFormat FormatOf(std::string_view fileName);

}  // namespace layouteditor
