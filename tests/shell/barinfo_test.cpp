/*
 * Checks the conversion between a tool-bar layout and its stored form of eight 16-bit words: a
 * captions flag, one word of row breaks, one of visibility, then a word for each of the five
 * bands. Expected bytes are built from plain numbers by a helper, so encoding and decoding are
 * each tested against fixed values before a round trip joins them. Decoding updates a layout the
 * caller has already filled, so the tests start from the designed one and also check what must
 * survive.
 */
#include "shell/barinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

// 16 bytes laid out word by word, little-endian.
std::string words(std::initializer_list<std::uint16_t> values) {
    std::string bytes;
    for (const std::uint16_t v : values) {
        // Low byte first: 10000 (0x2710) becomes 10 27. Appending single characters keeps the zero
        // bytes that small values produce.
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

TEST(BarInfo, EncodesTheDesignedLayout) {
    // Bands 1,2,3,5,4; the last one on its own row; all visible; no captions.
    EXPECT_EQ(shell::encodeBarInfo(shell::designedBarLayout()),
              words({0, 10000, 11111, 10172, 20346, 30190, 50197, 40788}));
}

// Break and visibility words hold one decimal digit per band, band 0 in the units: 10100 breaks
// before bands 2 and 4, 10101 shows bands 0, 2 and 4. A band word is tool bar × 10000 + width, so
// 40200 is tool bar 4, width 200.
TEST(BarInfo, DecodesOrderBreaksVisibilityWidthsAndCaptions) {
    shell::BarLayout layout = shell::designedBarLayout();
    // captions on; breaks at bands 2 and 4; bands 1 and 3 hidden; tool bars 4,1,5,2,3.
    ASSERT_TRUE(shell::applyBarInfo(words({1, 10100, 10101, 40200, 10013, 50014, 20000, 39999}), layout));
    EXPECT_TRUE(layout.captions);
    const shell::Band expected[] = {{4, 200, false, true},
                                    {1, 13, false, false},
                                    {5, 14, true, true},
                                    {2, 0, false, false},
                                    {3, 9999, true, true}};
    for (std::size_t i = 0; i < shell::kBandCount; ++i) {
        EXPECT_EQ(layout.bands[i], expected[i]) << "band " << i;
    }
    // Widths of 13 and less keep the tool bar's own width.
    const int toolBarWidths[] = {187, 0, 1, 0, 9986};
    for (std::size_t i = 0; i < shell::kBandCount; ++i) {
        // The result is the stored width less 13, never below 0: 200 gives 187, 14 gives 1.
        EXPECT_EQ(shell::toolBarWidthOf(layout.bands[i]), toolBarWidths[i]) << "band " << i;
    }
}

// A flag other than 1 leaves captions as they were, so both starting states are needed to tell
// keeping from clearing.
TEST(BarInfo, CaptionsFlagOnlySwitchesOn) {
    for (const std::uint16_t flag : {0, 2, 0xFFFF}) {
        shell::BarLayout layout = shell::designedBarLayout();
        layout.captions = true;
        ASSERT_TRUE(shell::applyBarInfo(words({flag, 0, 11111, 10100, 20100, 30100, 40100, 50100}), layout));
        EXPECT_TRUE(layout.captions) << flag;
        layout.captions = false;
        ASSERT_TRUE(shell::applyBarInfo(words({flag, 0, 11111, 10100, 20100, 30100, 40100, 50100}), layout));
        EXPECT_FALSE(layout.captions) << flag;
    }
}

TEST(BarInfo, ToolBarNumberOutsideOneToFiveKeepsTheBandsToolBar) {
    shell::BarLayout layout = shell::designedBarLayout();
    // Band 0 stores 0 × 10000 + 50 and band 3 stores 6 × 10000 + 77: both keep their tool bars (1, 5).
    ASSERT_TRUE(shell::applyBarInfo(words({0, 0, 11111, 50, 20100, 30100, 60077, 40100}), layout));
    EXPECT_EQ(layout.bands[0], (shell::Band{1, 50, false, true}));
    EXPECT_EQ(layout.bands[3], (shell::Band{5, 77, false, true}));
}

TEST(BarInfo, RejectedValuesChangeNothing) {
    const std::string cases[] = {
        "",                                                          // missing
        words({0, 0, 11111, 10100, 20100, 30100, 40100}),            // 14 bytes
        words({0, 0, 11111, 10100, 20100, 30100, 40100, 50100, 0}),  // 18 bytes
        words({0, 0, 11111, 10100, 10100, 30100, 40100, 50100}),     // tool bar 1 twice
        words({1, 0, 11111, 10100, 20100, 30100, 50100, 50200}),     // tool bar 4 lost
    };
    for (const std::string& stored : cases) {
        shell::BarLayout layout = shell::designedBarLayout();
        EXPECT_FALSE(shell::applyBarInfo(stored, layout)) << stored.size();
        // The last case carries captions flag 1, so this also proves that nothing is applied
        // before the tool-bar numbers are checked.
        EXPECT_EQ(layout, shell::designedBarLayout());
    }
}

TEST(BarInfo, RoundTripAndClampedWidths) {
    shell::BarLayout layout;
    layout.captions = true;
    layout.bands = {shell::Band{3, 0, true, false}, shell::Band{5, 9999, false, true},
                    shell::Band{1, 14, true, true}, shell::Band{4, 500, false, false},
                    shell::Band{2, 13, true, true}};
    shell::BarLayout decoded = shell::designedBarLayout();
    ASSERT_TRUE(shell::applyBarInfo(shell::encodeBarInfo(layout), decoded));
    EXPECT_EQ(decoded, layout);

    // Unclamped, 3 × 10000 + 12345 = 42345 would read back as tool bar 4, width 2345.
    layout.bands[0].width = 12345;  // would spill into the tool-bar number
    // Unclamped, 50000 - 4 = 49996 would also turn into tool bar 4.
    layout.bands[1].width = -4;
    const std::string bytes = shell::encodeBarInfo(layout);
    ASSERT_TRUE(shell::applyBarInfo(bytes, decoded));
    EXPECT_EQ(decoded.bands[0].toolBar, 3);
    EXPECT_EQ(decoded.bands[0].width, 9999);
    EXPECT_EQ(decoded.bands[1].width, 0);
}

}  // namespace
