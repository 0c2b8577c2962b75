/*
 * Exercises a store of typed values kept in a text file, where a key path becomes a bracketed
 * section and each value a line of name, equals sign and data. Some tests write through a Registry
 * and read back through it, through a second one or from the raw bytes; others lay down the bytes
 * by hand first. The fixture gives each test its own folder, and the last test uses EnvVar to
 * steer which file is chosen when no path is passed.
 */
#include "platform/settings/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "tests/support/tempdir.h"

namespace {

using settings::Registry;
using settings::ValueType;
using settings::WrongValueType;
using Bytes = std::vector<std::uint8_t>;

const char* const kKey = "Software\\VORNAK Software\\ZOLT6";

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // The old value must be saved before set() overwrites it. An empty optional as the value
    // removes the variable for the lifetime of the object.
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    // If the variable did not exist before, old_ is still empty and set() removes it again instead
    // of leaving an empty string.
    ~EnvVar() { set(old_); }
    // A copy would restore the variable a second time, at a moment of its own.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class RegistryTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it. The file itself does not exist until a
    // test writes it.
    std::filesystem::path store = dir / "registry.ini";
};

TEST_F(RegistryTest, ValuesOfEachTypeComeBackAsWritten) {
    Registry reg(store, kKey);
    // Quotes, a backslash, line breaks, a tab and a trailing blank would each damage a one-line
    // quoted value unless they were escaped or enclosed.
    const std::string text = "小      計 \"q\" back\\slash\r\nline\ttab ";
    const Bytes rect = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
    reg.writeString("6.0", "SumStr", text);
    reg.writeString("6.0", "Empty", "");
    // The smallest int, written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    reg.writeInteger("6.0", "Gide2Col", -2147483647 - 1);
    reg.writeBool("6.0", "StBar", false);
    reg.writeBinary("6.0", "Gide1Rect", rect);
    reg.writeBinary("6.0", "None", {});

    // A second object on the same file shows that the values come from the store and not from the
    // state of the writer.
    const Registry again(store, kKey);
    EXPECT_EQ(again.readString("6.0", "SumStr"), text);
    EXPECT_EQ(again.readString("6.0", "Empty", "default"), "");
    EXPECT_EQ(again.readInteger("6.0", "Gide2Col"), -2147483647 - 1);
    EXPECT_FALSE(again.readBool("6.0", "StBar", true));
    EXPECT_EQ(again.readBinary("6.0", "Gide1Rect"), rect);
    EXPECT_EQ(again.readBinary("6.0", "None"), Bytes{});
    // Names come back in the order they were first written, not sorted.
    EXPECT_EQ(again.valueNames("6.0"),
              (std::vector<std::string>{"SumStr", "Empty", "Gide2Col", "StBar", "Gide1Rect", "None"}));

    reg.writeBinary("6.0", "SumStr", {4});  // a write replaces a value of another type
    EXPECT_EQ(reg.valueType("6.0", "SumStr"), ValueType::Binary);
}

TEST_F(RegistryTest, ReadsTheStoreFormatWrittenByHand) {
    // The last four values of the first section are damaged on purpose: g is no hex digit, abc has
    // an odd number of digits, plain has no quotes, and \q is no known escape. Each must read as
    // missing without spoiling its neighbours.
    writeBytes(store,
               "[Software\\VORNAK Software\\ZOLT6\\6.0]\n"
               "KenFont=\"ＭＳ 明朝\"\n"
               "Kakeku=\"3\"\n"
               "DEdit=int:1\n"
               "CodeFColor=hex:FFffff00\n"
               "Broken=hex:0g\n"
               "Odd=hex:abc\n"
               "Unquoted=plain\n"
               "BadEscape=\"a\\q\"\n"
               "[Software\\VORNAK Software\\zolreppro]\n"
               "Grid=int:5\n");
    const Registry reg(store, kKey);
    EXPECT_EQ(reg.readString("6.0", "KenFont"), "ＭＳ 明朝");
    EXPECT_EQ(reg.readInteger("6.0", "KakeKu"), 3);  // "KakeKu" and "Kakeku" are one value
    EXPECT_EQ(reg.readString("6.0", "DEdit"), "1");  // an integer reads as its decimal text
    EXPECT_EQ(reg.readBinary("6.0", "CodeFColor"), (Bytes{0xFF, 0xFF, 0xFF, 0x00}));
    for (const char* damaged : {"Broken", "Odd", "Unquoted", "BadEscape"}) {
        EXPECT_EQ(reg.valueType("6.0", damaged), ValueType::None) << damaged;
        EXPECT_EQ(reg.readString("6.0", damaged, "dflt"), "dflt") << damaged;
    }
    // The base key may stop at any level and the subkey supplies the rest, with case ignored
    // throughout. The 2 is the default, so getting 5 proves the value was found.
    EXPECT_EQ(Registry(store, "software\\vornak software").readInteger("ZOLREPPRO", "grid", 2), 5);
}

TEST_F(RegistryTest, WritesTheStoreFormatAndKeepsOtherLines) {
    writeBytes(store, "# kept\n[Other]\nA=int:1\n");
    Registry reg(store, kKey);
    reg.writeString("6.0", "KenFont", "明朝");
    reg.writeInteger("6.0", "Gide2Col", 4);
    reg.writeBinary("6.0", "GyoFColor", {0xFF, 0xFF, 0xFF, 0x00});
    // The same value in another case: the line is rewritten where it stands and keeps its first
    // spelling, KenFont, so no second line appears.
    reg.writeString("6.0", "kenfont", "ゴシック");
    EXPECT_EQ(readBytes(store),
              "# kept\n[Other]\nA=int:1\n"
              "[Software\\VORNAK Software\\ZOLT6\\6.0]\n"
              "KenFont=\"ゴシック\"\n"
              "Gide2Col=int:4\n"
              "GyoFColor=hex:ffffff00\n");
}

TEST_F(RegistryTest, MissingValuesAndWrongTypesAreTold) {
    Registry reg(store, kKey);
    // Without a default, a missing value comes back as an empty optional, which keeps it apart
    // from a stored empty string.
    EXPECT_EQ(reg.readString("6.0", "KenFont"), std::nullopt);  // no store file at all
    reg.writeString("6.0", "Text", "abc");
    reg.writeString("6.0", "Number", " 42 ");
    reg.writeInteger("6.0", "Int", 7);
    reg.writeBinary("6.0", "Bin", {1, 2, 3, 4});

    EXPECT_EQ(reg.readString("6.0", "Missing"), std::nullopt);
    EXPECT_EQ(reg.readInteger("6.0", "Missing"), std::nullopt);
    EXPECT_EQ(reg.readBinary("6.0", "Missing"), std::nullopt);
    EXPECT_EQ(reg.readString("6.0", "Missing", "d"), "d");
    EXPECT_EQ(reg.readInteger("6.0", "Missing", 9), 9);
    EXPECT_TRUE(reg.readBool("6.0", "Missing", true));

    // Text converts to a number after its blanks are dropped, so " 42 " reads as 42.
    EXPECT_EQ(reg.readInteger("6.0", "Number"), 42);
    EXPECT_EQ(reg.readInteger("6.0", "Text"), std::nullopt);  // text that is no number
    EXPECT_EQ(reg.readInteger("6.0", "Text", 9), 9);
    EXPECT_THROW(reg.readString("6.0", "Bin"), WrongValueType);
    EXPECT_THROW(reg.readInteger("6.0", "Bin"), WrongValueType);
    // A default covers missing values and text that is no number, but not binary data: that throws
    // even when a default is given.
    EXPECT_THROW(reg.readBool("6.0", "Bin", false), WrongValueType);
    EXPECT_THROW(reg.readBinary("6.0", "Text"), WrongValueType);
    EXPECT_THROW(reg.readBinary("6.0", "Int"), WrongValueType);

    EXPECT_EQ(reg.valueType("6.0", "Text"), ValueType::String);
    EXPECT_EQ(reg.valueType("6.0", "INT"), ValueType::Integer);
    EXPECT_EQ(reg.valueType("6.0", "bin"), ValueType::Binary);
    EXPECT_EQ(reg.valueType("6.0", "Missing"), ValueType::None);
    EXPECT_EQ(reg.valueType("5.0", "Text"), ValueType::None);
}

TEST_F(RegistryTest, KeysExistWithTheirSubkeys) {
    Registry vornak(store, "Software\\VORNAK Software");
    EXPECT_FALSE(vornak.keyExists("ZOLT\\4.0"));
    vornak.writeString("ZOLT\\4.0", "RepDir", "/rep/");
    EXPECT_TRUE(vornak.keyExists("zolt\\4.0"));
    EXPECT_TRUE(vornak.keyExists("ZOLT"));  // a parent key exists through its subkey
    EXPECT_TRUE(vornak.keyExists());
    // Leading, doubled and trailing backslashes are dropped before the parts are joined, so this
    // names the same key as ZOLT\4.0 above.
    EXPECT_TRUE(Registry(store, "\\Software\\\\VORNAK Software\\ZOLT\\").keyExists("\\4.0"));
    // Key names match by whole parts: ZOL is only the beginning of ZOLT, so it is no parent key.
    EXPECT_FALSE(vornak.keyExists("ZOL"));
    EXPECT_FALSE(vornak.keyExists("ZOLT\\5.0"));
    // An empty subkey addresses the base key itself.
    EXPECT_EQ(Registry(store, "Software\\VORNAK Software\\ZOLT\\4.0").readString("", "RepDir"), "/rep/");
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
    Registry reg(store, kKey);
    // With parentheses this is sixteen bytes of value 1; braces would make it the two bytes 16 and
    // 1.
    reg.writeBinary("6.0", "Gide1Rect", Bytes(16, 1));
    reg.writeString("6.0", "KenFont", "明朝");
    reg.deleteValue("6.0", "GIDE1RECT");
    reg.deleteValue("6.0", "Missing");
    EXPECT_FALSE(reg.valueExists("6.0", "Gide1Rect"));
    EXPECT_EQ(reg.readString("6.0", "KenFont"), "明朝");

    // Deleting from a store that does not exist must not create the file.
    Registry(dir / "absent.ini", kKey).deleteValue("6.0", "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini"));
}

TEST_F(RegistryTest, BadNamesAreRefusedAndChangeNothing) {
    Registry reg(store, kKey);
    reg.writeString("6.0", "A", "1");
    const std::string before = readBytes(store);
    EXPECT_THROW(reg.writeString("6.0", "", "x"), std::invalid_argument);
    EXPECT_THROW(reg.writeString("6.0", "a=b", "x"), std::invalid_argument);
    EXPECT_THROW(reg.writeString("6.0", "a\nb", "x"), std::invalid_argument);
    // A closing bracket would end the section header early, just as an equals sign or a line break
    // would split a value line wrongly.
    EXPECT_THROW(reg.writeString("6.0]", "a", "x"), std::invalid_argument);
    // The base key is checked on construction, before anything is read or written.
    EXPECT_THROW(Registry(store, "Soft]ware"), std::invalid_argument);
    EXPECT_EQ(readBytes(store), before);
}

TEST_F(RegistryTest, TheStoreFollowsTheEnvironment) {
    {
        EnvVar file("ZOLT6_REGISTRY", (dir / "override.ini").string());
        EXPECT_EQ(Registry::storePath(), dir / "override.ini");
        Registry reg(kKey);
        reg.writeString("6.0", "KenFont", "明朝");
        EXPECT_TRUE(std::filesystem::exists(dir / "override.ini"));
    }
    // These two stay in force to the end of the test, while the blocks below change only
    // XDG_CONFIG_HOME. The override has to be absent here because it would win over the folders
    // being tested.
    EnvVar noOverride("ZOLT6_REGISTRY", std::nullopt);
    EnvVar home("HOME", (dir / "home").string());
    {
        EnvVar xdg("XDG_CONFIG_HOME", (dir / "config").string());
        EXPECT_EQ(Registry::storePath(), dir / "config" / "zolt6" / "registry.ini");
        Registry(kKey).writeInteger("6.0", "N", 1);  // creates the missing folders
        EXPECT_TRUE(std::filesystem::exists(dir / "config" / "zolt6" / "registry.ini"));
    }
    {
        EnvVar relative("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
        EXPECT_EQ(Registry::storePath(), dir / "home" / ".config" / "zolt6" / "registry.ini");
    }
    // With the variable absent altogether, the path falls back to .config under HOME, as it does
    // for a relative value.
    EnvVar unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(Registry::storePath(), dir / "home" / ".config" / "zolt6" / "registry.ini");
}

}  // namespace
