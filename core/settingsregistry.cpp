/*
 * Keeps program settings as named values in one section of a registry key. Numbers and flags are
 * stored as decimal texts; colours, window rectangles and the tool bar layout are little-endian
 * binary blocks. The private readers turn a missing value, or one of the wrong type or size, into
 * nullopt; the public getters then apply a default or pass the nullopt on, leaving the choice to
 * the caller. Setters write to the registry at once and nothing is cached here, so each getter
 * call reads the registry object again.
 */
#include "core/settingsregistry.h"

#include <vector>

#include "platform/text/cp932.h"

namespace core {

namespace {

// Writes the low byte first whatever the byte order of the machine: 0x1234 becomes 34 12.
void putLe16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v & 0xFF);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

// Byte i takes bits 8i to 8i + 7, so 0x00000080 becomes 80 00 00 00. The caller provides room for
// four bytes.
void putLe32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
}

// The bytes are combined as int; the largest result is 65535, so the cast back to 16 bits loses
// nothing.
std::uint16_t getLe16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

// Each byte is widened to 32 unsigned bits before its shift. Without that, a top byte of 0x80 or
// more would be shifted into the sign bit of an int.
std::uint32_t getLe32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

// The values deleteGuideValues() removes. The names must match those in the getters and setters
// below; a guide value added there but not here would survive the deletion.
constexpr std::string_view kGuideValues[] = {
    "Gide1Rect",   "Gide2Rect", "Gide2Col", "CodeFont",  "CodeFSize", "CodeFColor", "CodeBColor",
    "CodeFSColor", "ZaiFont",   "ZaiFSize", "ZaiFColor", "ZaiBColor", "ZaiFSColor",
};

}  // namespace

// Bytes 0-1 hold captions, 2-3 breaks, 4-5 visible, and the bands follow from byte 6, two bytes
// each. The 16 bytes have room for five bands, the fifth at bytes 14-15; more bands need a larger
// block here, in fromBytes() and in the size test of BarInfo().
std::array<std::uint8_t, 16> ToolBarLayout::toBytes() const {
    std::array<std::uint8_t, 16> out{};
    putLe16(&out[0], static_cast<std::uint16_t>(captions));
    putLe16(&out[2], static_cast<std::uint16_t>(breaks));
    putLe16(&out[4], static_cast<std::uint16_t>(visible));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        putLe16(&out[6 + 2 * i], bands[i]);
    }
    return out;
}

ToolBarLayout ToolBarLayout::fromBytes(const std::uint8_t* bytes, std::size_t size) {
    // The zeroed buffer makes every offset below readable whatever the input size. Six bytes, for
    // instance, fill captions, breaks and visible and leave the bands 0; bytes after the sixteenth
    // are ignored.
    std::array<std::uint8_t, 16> buf{};
    for (std::size_t i = 0; i < size && i < buf.size(); ++i) {
        buf[i] = bytes[i];
    }
    ToolBarLayout layout;
    // The cast through a signed 16-bit type restores negative values: FF FF reads as 65535 and
    // becomes -1. The bands stay unsigned.
    layout.captions = static_cast<std::int16_t>(getLe16(&buf[0]));
    layout.breaks = static_cast<std::int16_t>(getLe16(&buf[2]));
    layout.visible = static_cast<std::int16_t>(getLe16(&buf[4]));
    for (std::size_t i = 0; i < layout.bands.size(); ++i) {
        layout.bands[i] = getLe16(&buf[6 + 2 * i]);
    }
    return layout;
}

SettingsRegistry::SettingsRegistry() : reg_(kRegistryKey) {}

// Takes over a registry object the caller has set up, in place of the one on kRegistryKey; the
// section used below is the same for both.
SettingsRegistry::SettingsRegistry(settings::Registry registry) : reg_(std::move(registry)) {}

// A binary value where a text or number is expected (or the reverse) is a damaged value: it reads
// as missing, so the reader's default applies.
std::optional<std::string> SettingsRegistry::text(std::string_view name) const {
    try {
        // A value that does not exist gives nullopt by the ordinary return. Of the exceptions only
        // WrongValueType is treated as missing; others reach the caller.
        return reg_.readString(kRegistrySection, name);
    } catch (const settings::WrongValueType&) {
        return std::nullopt;
    }
}

std::optional<int> SettingsRegistry::integer(std::string_view name) const {
    try {
        return reg_.readInteger(kRegistrySection, name);
    } catch (const settings::WrongValueType&) {
        return std::nullopt;
    }
}

bool SettingsRegistry::flag(std::string_view name, bool defaultValue) const {
    const auto v = integer(name);
    // Every number but 0 counts as on. The default applies only when no number can be read, so a
    // stored "0" also switches off a flag whose default is true, such as StBar.
    return v ? *v != 0 : defaultValue;
}

std::optional<Colour> SettingsRegistry::colourValue(std::string_view name) const {
    try {
        const auto bytes = reg_.readBinary(kRegistrySection, name);
        // The size must be exactly 4 before getLe32() reads four bytes from the block.
        if (!bytes || bytes->size() != 4) {
            return std::nullopt;
        }
        return static_cast<Colour>(getLe32(bytes->data()));
    } catch (const settings::WrongValueType&) {
        return std::nullopt;
    }
}

std::optional<WindowRect> SettingsRegistry::rect(std::string_view name) const {
    try {
        const auto bytes = reg_.readBinary(kRegistrySection, name);
        // Four 32-bit numbers are needed, so a shorter or longer block reads as missing instead of
        // giving a partly filled rectangle.
        if (!bytes || bytes->size() != 16) {
            return std::nullopt;
        }
        const auto* b = bytes->data();
        // Left, top, right and bottom in the order writeRect() stores them. The signed cast keeps
        // negative coordinates: F6 FF FF FF reads as -10.
        return WindowRect{static_cast<std::int32_t>(getLe32(b)), static_cast<std::int32_t>(getLe32(b + 4)),
                          static_cast<std::int32_t>(getLe32(b + 8)),
                          static_cast<std::int32_t>(getLe32(b + 12))};
    } catch (const settings::WrongValueType&) {
        return std::nullopt;
    }
}

void SettingsRegistry::writeText(std::string_view name, std::string_view value) {
    reg_.writeString(kRegistrySection, name, value);
}

// Integers and flags are kept as decimal texts, as every program of the system reads them.
void SettingsRegistry::writeInteger(std::string_view name, int value) {
    reg_.writeString(kRegistrySection, name, std::to_string(value));
}

void SettingsRegistry::writeColour(std::string_view name, Colour value) {
    // Exactly the four bytes colourValue() demands; another length would read back as missing.
    std::vector<std::uint8_t> bytes(4);
    putLe32(bytes.data(), static_cast<std::uint32_t>(value));
    reg_.writeBinary(kRegistrySection, name, bytes);
}

void SettingsRegistry::writeRect(std::string_view name, const WindowRect& value) {
    std::vector<std::uint8_t> bytes(16);
    putLe32(&bytes[0], static_cast<std::uint32_t>(value.left));
    putLe32(&bytes[4], static_cast<std::uint32_t>(value.top));
    putLe32(&bytes[8], static_cast<std::uint32_t>(value.right));
    putLe32(&bytes[12], static_cast<std::uint32_t>(value.bottom));
    reg_.writeBinary(kRegistrySection, name, bytes);
}

int SettingsRegistry::IniFName() const {
    return integer("IniFName").value_or(0);
}
void SettingsRegistry::setIniFName(int value) {
    writeInteger("IniFName", value);
}

bool SettingsRegistry::DEdit() const {
    return flag("DEdit", false);
}
void SettingsRegistry::setDEdit(bool value) {
    writeInteger("DEdit", value ? 1 : 0);
}

int SettingsRegistry::KakeKu() const {
    return integer("KakeKu").value_or(0);
}
void SettingsRegistry::setKakeKu(int value) {
    writeInteger("KakeKu", value);
}

std::string SettingsRegistry::SumStr() const {
    // The default stands in for a missing or damaged value; a text that was stored empty is
    // returned empty.
    return text("SumStr").value_or(std::string(kDefaultSumStr));
}
void SettingsRegistry::setSumStr(std::string_view value) {
    // The fitting to kSumStrWidth happens on writing. SumStr() does not repeat it, so a text that
    // came into the registry by another way is returned at its own length.
    writeText("SumStr", text::fitSjis(value, kSumStrWidth));
}

bool SettingsRegistry::HinUBFlg() const {
    return flag("HinUBFlg", true);
}
void SettingsRegistry::setHinUBFlg(bool value) {
    writeInteger("HinUBFlg", value ? 1 : 0);
}

bool SettingsRegistry::HinRTFlg() const {
    return flag("HinRTFlg", false);
}

// Without a default here, the caller can tell that no font is stored and choose its own.
std::optional<std::string> SettingsRegistry::HinFont() const {
    return text("HinFont");
}
void SettingsRegistry::setHinFont(std::string_view value) {
    writeText("HinFont", value);
}
std::optional<int> SettingsRegistry::HinFSize() const {
    return integer("HinFSize");
}
void SettingsRegistry::setHinFSize(int value) {
    writeInteger("HinFSize", value);
}
bool SettingsRegistry::HinPic() const {
    return flag("HinPic", false);
}
void SettingsRegistry::setHinPic(bool value) {
    writeInteger("HinPic", value ? 1 : 0);
}

std::optional<std::string> SettingsRegistry::KenFont() const {
    return text("KenFont");
}
void SettingsRegistry::setKenFont(std::string_view value) {
    writeText("KenFont", value);
}
std::optional<int> SettingsRegistry::KenFSize() const {
    return integer("KenFSize");
}
void SettingsRegistry::setKenFSize(int value) {
    writeInteger("KenFSize", value);
}

// Each of the two colours falls back separately: if only GyoBColor is damaged, it reads maroon
// while GyoFColor keeps its stored value.
Colour SettingsRegistry::GyoFColor() const {
    return colourValue("GyoFColor").value_or(colour::White);
}
void SettingsRegistry::setGyoFColor(Colour value) {
    writeColour("GyoFColor", value);
}
Colour SettingsRegistry::GyoBColor() const {
    return colourValue("GyoBColor").value_or(colour::Maroon);
}
void SettingsRegistry::setGyoBColor(Colour value) {
    writeColour("GyoBColor", value);
}
bool SettingsRegistry::GyoBold() const {
    return flag("GyoBold", false);
}
void SettingsRegistry::setGyoBold(bool value) {
    writeInteger("GyoBold", value ? 1 : 0);
}

// The fonts, sizes and colours of the "Code" and "Zai" groups have no defaults here; after
// deleteGuideValues() their getters return nullopt.
std::optional<std::string> SettingsRegistry::CodeFont() const {
    return text("CodeFont");
}
void SettingsRegistry::setCodeFont(std::string_view value) {
    writeText("CodeFont", value);
}
std::optional<int> SettingsRegistry::CodeFSize() const {
    return integer("CodeFSize");
}
void SettingsRegistry::setCodeFSize(int value) {
    writeInteger("CodeFSize", value);
}
std::optional<Colour> SettingsRegistry::CodeFColor() const {
    return colourValue("CodeFColor");
}
void SettingsRegistry::setCodeFColor(Colour value) {
    writeColour("CodeFColor", value);
}
std::optional<Colour> SettingsRegistry::CodeBColor() const {
    return colourValue("CodeBColor");
}
void SettingsRegistry::setCodeBColor(Colour value) {
    writeColour("CodeBColor", value);
}
std::optional<Colour> SettingsRegistry::CodeFSColor() const {
    return colourValue("CodeFSColor");
}
void SettingsRegistry::setCodeFSColor(Colour value) {
    writeColour("CodeFSColor", value);
}

std::optional<std::string> SettingsRegistry::ZaiFont() const {
    return text("ZaiFont");
}
void SettingsRegistry::setZaiFont(std::string_view value) {
    writeText("ZaiFont", value);
}
std::optional<int> SettingsRegistry::ZaiFSize() const {
    return integer("ZaiFSize");
}
void SettingsRegistry::setZaiFSize(int value) {
    writeInteger("ZaiFSize", value);
}
std::optional<Colour> SettingsRegistry::ZaiFColor() const {
    return colourValue("ZaiFColor");
}
void SettingsRegistry::setZaiFColor(Colour value) {
    writeColour("ZaiFColor", value);
}
std::optional<Colour> SettingsRegistry::ZaiBColor() const {
    return colourValue("ZaiBColor");
}
void SettingsRegistry::setZaiBColor(Colour value) {
    writeColour("ZaiBColor", value);
}
std::optional<Colour> SettingsRegistry::ZaiFSColor() const {
    return colourValue("ZaiFSColor");
}
void SettingsRegistry::setZaiFSColor(Colour value) {
    writeColour("ZaiFSColor", value);
}

// Returns the numbers as stored, without comparing them with the screen; nullopt means that no
// usable rectangle is kept.
std::optional<WindowRect> SettingsRegistry::Gide1Rect() const {
    return rect("Gide1Rect");
}
void SettingsRegistry::setGide1Rect(const WindowRect& value) {
    writeRect("Gide1Rect", value);
}
std::optional<WindowRect> SettingsRegistry::Gide2Rect() const {
    return rect("Gide2Rect");
}
void SettingsRegistry::setGide2Rect(const WindowRect& value) {
    writeRect("Gide2Rect", value);
}
// Reads 0 once deleteGuideValues() has removed it, where the two rectangles read nullopt.
int SettingsRegistry::Gide2Col() const {
    return integer("Gide2Col").value_or(0);
}
void SettingsRegistry::setGide2Col(int value) {
    writeInteger("Gide2Col", value);
}

std::optional<ToolBarLayout> SettingsRegistry::BarInfo() const {
    try {
        const auto bytes = reg_.readBinary(kRegistrySection, "BarInfo");
        // Unlike rect(), this accepts any length from 1 to 16, since fromBytes() fills up a short
        // block with zeros. An empty block is refused, as it would otherwise pass for a layout of
        // zeros, and one of 17 bytes is refused whole, not cut.
        if (!bytes || bytes->empty() || bytes->size() > 16) {
            return std::nullopt;
        }
        return ToolBarLayout::fromBytes(bytes->data(), bytes->size());
    } catch (const settings::WrongValueType&) {
        return std::nullopt;
    }
}
void SettingsRegistry::setBarInfo(const ToolBarLayout& value) {
    const auto bytes = value.toBytes();
    // Writes the full 16 bytes each time, so a shorter block read earlier is replaced by a
    // complete one.
    reg_.writeBinary(kRegistrySection, "BarInfo", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool SettingsRegistry::AutoG() const {
    return flag("AutoG", false);
}
void SettingsRegistry::setAutoG(bool value) {
    writeInteger("AutoG", value ? 1 : 0);
}
bool SettingsRegistry::StBar() const {
    return flag("StBar", true);
}
void SettingsRegistry::setStBar(bool value) {
    writeInteger("StBar", value ? 1 : 0);
}
bool SettingsRegistry::GrpFlg() const {
    return flag("GrpFlg", false);
}
void SettingsRegistry::setGrpFlg(bool value) {
    writeInteger("GrpFlg", value ? 1 : 0);
}

// Deletes the values instead of writing defaults, so that the getters see them as not stored and
// the caller's own choices apply again. Settings outside kGuideValues, such as BarInfo, stay as
// they are.
void SettingsRegistry::deleteGuideValues() {
    for (const auto name : kGuideValues) {
        reg_.deleteValue(kRegistrySection, name);
    }
}

}  // namespace core
