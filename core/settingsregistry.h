#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/colour.h"
#include "platform/settings/registry.h"

// The per-user option values of the estimating program: the registry key below, subkey "6.0".
// Texts are string values; integers and flags are string values too, in decimal ("1" and "0" for
// flags). Colours are 4-byte binary values (the colour number, little-endian), rectangles 16 bytes
// (left, top, right, bottom, each a little-endian int32), the tool-bar layout 16 bytes.
//
// One reader per value, named as the value, applying the value's default; a value of the wrong
// type or length reads as missing. Value names match without regard to case, so "KakeKu" and the
// "Kakeku" that the estimate window writes are one value.
namespace core {

inline constexpr std::string_view kRegistryKey = "Software\\VORNAK Software\\ZOLT6";
inline constexpr std::string_view kRegistrySection = "6.0";

// The default wording of subtotal lines: one full-width character, six half-width blanks, one
// full-width character.
inline constexpr std::string_view kDefaultSumStr = "小      計";
// "SumStr" keeps at most this many CP932 bytes.
inline constexpr int kSumStrWidth = 64;

// What the environment settings dialog shows for a missing guide colour.
inline constexpr Colour kGuideFColorShown = colour::White;
inline constexpr Colour kGuideBColorShown = colour::Teal;
inline constexpr Colour kGuideFSColorShown = colour::Yellow;

// A window placement in screen pixels.
struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const WindowRect&) const = default;
};

// The tool-bar layout "BarInfo": eight little-endian 16-bit words.
struct ToolBarLayout {
    std::int16_t captions = 0;  // 1 when tool-button captions are shown
    std::int16_t breaks = 0;    // decimal digit i (units = band 0) is 1 when band i starts a row
    std::int16_t visible = 0;   // decimal digit i is 1 when band i is visible
    // Band 0 to 4: tool-bar number (1-5) × 10000 + band width in pixels.
    std::array<std::uint16_t, 5> bands{};
    bool operator==(const ToolBarLayout&) const = default;

    std::array<std::uint8_t, 16> toBytes() const;
    // Fewer than 16 bytes are read as if the rest were zero.
    static ToolBarLayout fromBytes(const std::uint8_t* bytes, std::size_t size);
};

class SettingsRegistry {
public:
    // The key in the user's store (settings::Registry::storePath()).
    SettingsRegistry();
    // The key of `registry` (tests, tools).
    explicit SettingsRegistry(settings::Registry registry);

    settings::Registry& registry() { return reg_; }

    // Initial file name of save-as: 0 the estimate number, 1 the construction name, 2 nothing.
    int IniFName() const;  // default 0
    void setIniFName(int value);
    // Table-form input of detail lines (takes effect at the next start).
    bool DEdit() const;  // default off
    void setDEdit(bool value);
    // Labour-factor kind used for every line, 0 to 5; 0 = the user chooses for each line.
    int KakeKu() const;  // default 0
    void setKakeKu(int value);
    // Wording of subtotal lines; kDefaultSumStr when missing, cut to kSumStrWidth bytes when set.
    std::string SumStr() const;
    void setSumStr(std::string_view value);
    // The character "_" in the first item-name field is not printed.
    bool HinUBFlg() const;  // default on
    void setHinUBFlg(bool value);
    // A report option that no dialog sets.
    bool HinRTFlg() const;  // default off

    // Font of the item-master grid; nullopt: the grid takes its parent's font. The size counts
    // only when the font is set; nullopt: the window's own size.
    std::optional<std::string> HinFont() const;
    void setHinFont(std::string_view value);
    std::optional<int> HinFSize() const;
    void setHinFSize(int value);
    // Item picture panel shown (written by the item master at close).
    bool HinPic() const;  // default off
    void setHinPic(bool value);

    // Font of an estimate's cover-sheet page; nullopt: the window's own.
    std::optional<std::string> KenFont() const;
    void setKenFont(std::string_view value);
    std::optional<int> KenFSize() const;
    void setKenFSize(int value);

    // The line-number column of the detail grid.
    Colour GyoFColor() const;  // default white
    void setGyoFColor(Colour value);
    Colour GyoBColor() const;  // default maroon
    void setGyoBColor(Colour value);
    bool GyoBold() const;  // default off
    void setGyoBold(bool value);

    // The code guide's panels; nullopt: the guide keeps its own.
    std::optional<std::string> CodeFont() const;
    void setCodeFont(std::string_view value);
    std::optional<int> CodeFSize() const;
    void setCodeFSize(int value);
    std::optional<Colour> CodeFColor() const;
    void setCodeFColor(Colour value);
    std::optional<Colour> CodeBColor() const;
    void setCodeBColor(Colour value);
    std::optional<Colour> CodeFSColor() const;
    void setCodeFSColor(Colour value);

    // The material guide's panels; nullopt: the guide keeps its own.
    std::optional<std::string> ZaiFont() const;
    void setZaiFont(std::string_view value);
    std::optional<int> ZaiFSize() const;
    void setZaiFSize(int value);
    std::optional<Colour> ZaiFColor() const;
    void setZaiFColor(Colour value);
    std::optional<Colour> ZaiBColor() const;
    void setZaiBColor(Colour value);
    std::optional<Colour> ZaiFSColor() const;
    void setZaiFSColor(Colour value);

    // Placements of the code guide and the material guide; nullopt unless exactly 16 bytes.
    std::optional<WindowRect> Gide1Rect() const;
    void setGide1Rect(const WindowRect& value);
    std::optional<WindowRect> Gide2Rect() const;
    void setGide2Rect(const WindowRect& value);
    // Column count of the material guide's panel grid; 0: keep the designed count.
    int Gide2Col() const;  // default 0
    void setGide2Col(int value);

    // The tool-bar layout; nullopt when missing, empty or longer than 16 bytes.
    std::optional<ToolBarLayout> BarInfo() const;
    void setBarInfo(const ToolBarLayout& value);

    bool AutoG() const;  // guides shown automatically; default off
    void setAutoG(bool value);
    bool StBar() const;  // status bar visible; default on
    void setStBar(bool value);
    bool GrpFlg() const;  // customers shown by group; default off
    void setGrpFlg(bool value);

    // Deletes the guide placements, "Gide2Col" and the ten guide font and colour values, so that
    // both guides come back as designed.
    void deleteGuideValues();

private:
    std::optional<std::string> text(std::string_view name) const;
    std::optional<int> integer(std::string_view name) const;
    bool flag(std::string_view name, bool defaultValue) const;
    std::optional<Colour> colourValue(std::string_view name) const;
    std::optional<WindowRect> rect(std::string_view name) const;
    void writeText(std::string_view name, std::string_view value);
    void writeInteger(std::string_view name, int value);
    void writeColour(std::string_view name, Colour value);
    void writeRect(std::string_view name, const WindowRect& value);

    settings::Registry reg_;
};

}  // namespace core
