/*
 * Packs the tool-bar layout into a fixed-size byte string and unpacks it again. Both directions go
 * through putWord and wordAt and rely on the same word order, so a change to encodeBarInfo needs
 * its mirror in applyBarInfo. Reading fills a copy that replaces the caller's layout only after
 * the last check.
 */
#include "shell/barinfo.h"

#include <algorithm>
#include <cstdint>

namespace shell {
namespace {

constexpr int kMaxWidth = 9999;

std::uint16_t wordAt(std::string_view bytes, std::size_t index) {
    // Without the unsigned step a byte from 0x80 up could turn negative, and its sign bits would
    // spoil the combined word.
    const auto lo = static_cast<unsigned char>(bytes[index * 2]);
    const auto hi = static_cast<unsigned char>(bytes[index * 2 + 1]);
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

void putWord(std::string& bytes, std::size_t index, std::uint16_t value) {
    bytes[index * 2] = static_cast<char>(value & 0xFF);
    bytes[index * 2 + 1] = static_cast<char>(value >> 8);
}

}  // namespace

BarLayout designedBarLayout() {
    BarLayout layout;
    layout.bands = {Band{1, 172, false, true}, Band{2, 346, false, true}, Band{3, 190, false, true},
                    Band{5, 197, false, true}, Band{4, 788, true, true}};
    return layout;
}

std::string encodeBarInfo(const BarLayout& layout) {
    std::string bytes(kBarInfoSize, '\0');
    std::uint16_t breaks = 0;
    std::uint16_t visible = 0;
    std::uint16_t digit = 1;
    // The digit runs from 1 for band 0 to 10000 for band 4, so the designed layout gives breaks
    // 10000 and visible 11111.
    for (std::size_t i = 0; i < kBandCount; ++i, digit = static_cast<std::uint16_t>(digit * 10)) {
        const Band& band = layout.bands[i];
        const int width = std::clamp(band.width, 0, kMaxWidth);
        // Tool bar 4 at 788 pixels becomes 40788; the largest word, tool bar 5 at 9999 pixels, is
        // 59999 and still fits 16 bits.
        putWord(bytes, 3 + i, static_cast<std::uint16_t>(band.toolBar * 10000 + width));
        if (band.breakBefore) {
            breaks = static_cast<std::uint16_t>(breaks + digit);
        }
        if (band.visible) {
            visible = static_cast<std::uint16_t>(visible + digit);
        }
    }
    putWord(bytes, 0, layout.captions ? 1 : 0);
    putWord(bytes, 1, breaks);
    putWord(bytes, 2, visible);
    return bytes;
}

bool applyBarInfo(std::string_view stored, BarLayout& layout) {
    if (stored.size() != kBarInfoSize) {
        return false;
    }
    BarLayout result = layout;
    if (wordAt(stored, 0) == 1) {
        result.captions = true;
    }
    unsigned breaks = wordAt(stored, 1);
    unsigned visible = wordAt(stored, 2);
    for (std::size_t i = 0; i < kBandCount; ++i) {
        const unsigned word = wordAt(stored, 3 + i);
        Band& band = result.bands[i];
        band.width = static_cast<int>(word % 10000);
        // A number such as 0 or 6 keeps the band's present tool bar, which may then clash with
        // another band's; the sorted comparison below catches that.
        if (const int toolBar = static_cast<int>(word / 10000); toolBar >= 1 && toolBar <= 5) {
            band.toolBar = toolBar;
        }
        // The units digit belongs to the band in hand, and the division below brings up the next
        // one. A digit other than 1 counts as off.
        band.breakBefore = breaks % 10 == 1;
        band.visible = visible % 10 == 1;
        breaks /= 10;
        visible /= 10;
    }
    std::array<int, kBandCount> toolBars{};
    std::transform(result.bands.begin(), result.bands.end(), toolBars.begin(),
                   [](const Band& b) { return b.toolBar; });
    std::sort(toolBars.begin(), toolBars.end());
    if (toolBars != std::array<int, kBandCount>{1, 2, 3, 4, 5}) {
        return false;
    }
    layout = result;
    return true;
}

int toolBarWidthOf(const Band& band) {
    // A band of 172 pixels gives its tool bar 159.
    return band.width > kBandMargin ? band.width - kBandMargin : 0;
}

}  // namespace shell
