#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The tool-bar layout of the main window and its stored form "BarInfo": 16 bytes, eight
// little-endian 16-bit words: captions flag; break digits; visible digits; then for band 0-4 the
// number of the band's tool bar (1-5, `ToolBar1`...`ToolBar5`) × 10000 + the band width in pixels.
// A digit number holds one decimal digit per band, band 0 the units digit.
namespace shell {

inline constexpr std::size_t kBandCount = 5;
inline constexpr std::size_t kBarInfoSize = 16;
// A band is wider than its tool bar by its grip and margins; a stored band width of this or less
// leaves the tool bar at its own width.
inline constexpr int kBandMargin = 13;

struct Band {
    int toolBar = 0;  // 1-5
    int width = 0;    // band width in pixels, 0-9999
    bool breakBefore = false;
    bool visible = true;

    friend bool operator==(const Band&, const Band&) = default;
};

struct BarLayout {
    bool captions = false;
    std::array<Band, kBandCount> bands;

    friend bool operator==(const BarLayout&, const BarLayout&) = default;
};

// The layout of a first start and of "標準に戻す": tool bars 1, 2, 3, 5, 4; the fifth band on a
// row of its own; all visible; no captions.
BarLayout designedBarLayout();

// The 16 bytes stored at close. Widths outside 0-9999 are clamped so that the tool-bar number
// survives the 16-bit word.
std::string encodeBarInfo(const BarLayout& layout);

// Applies a stored value to `layout` as the first show does: captions switched on when the flag
// is 1 (never off); per band its width, its row break and visibility, and its tool bar when the
// stored number is 1-5. A value that is not 16 bytes long, or that would leave a tool bar in two
// bands, changes nothing and returns false.
bool applyBarInfo(std::string_view stored, BarLayout& layout);

// The width a band's tool bar takes after a restore, or 0 when the band keeps the tool bar's own.
int toolBarWidthOf(const Band& band);

}  // namespace shell
