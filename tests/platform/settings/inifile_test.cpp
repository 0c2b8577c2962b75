#include "platform/settings/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/text/cp932.h"
#include "tests/support/tempdir.h"

namespace {

using settings::IniFile;

// A settings file as another program would leave it: CP932, CR LF, a comment, blanks around keys
// and values, quotes, an empty value, a name whose second byte is a backslash (ソ = 83 5C), a
// second section of the same name, and a byte that is no CP932 character.
const std::string kHandWritten =
    "; folders\r\n"
    "[Path]\r\n"
    "AliasIni = /work/ \r\n"
    "aliastbl=\"/data/\xCF\xBD\xC0/\"\r\n"  // "/data/ﾏｽﾀ/"
    "DatDir=\r\n"
    "RepDir=/rep/\x83\x5C/\r\n"  // "/rep/ソ/"
    "\r\n"
    "[PATH]\r\n"
    "HbkDir=/dup/\r\n"
    "[ Other ]\r\n"
    "Count= 12 \r\n"
    "Bad=\x81\r\n";

class IniFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir / "ze80.ini";
};

TEST_F(IniFileTest, ReadsWithProfileSemantics) {
    writeBytes(file, kHandWritten);
    const IniFile ini(file);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"path", "ALIASINI", "/work/"},      // case and blanks do not matter
        {"Path", "AliasTbl", "/data/ﾏｽﾀ/"},  // enclosing quotes removed, CP932 decoded
        {"Path", "DatDir", ""},              // present and empty: not the default
        {"Path", "RepDir", "/rep/ソ/"},
        {"Path", "HbkDir", "default"},  // only the first section of a name counts
        {"Missing", "DatDir", "default"},
        {"Other", "Count", "12"},
        {"Other", "Bad", "\xEF\xBF\xBD"},  // an undecodable byte reads as U+FFFD, never throws
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_TRUE(ini.sectionExists("other"));
    EXPECT_FALSE(ini.sectionExists("Missing"));
    EXPECT_TRUE(ini.valueExists("PATH", "datdir"));
    EXPECT_FALSE(ini.valueExists("Path", "HbkDir"));
    EXPECT_EQ(ini.readSection("Path"),
              (std::vector<std::string>{"AliasIni", "aliastbl", "DatDir", "RepDir"}));
}

TEST_F(IniFileTest, MissingFileReadsAsDefaults) {
    const IniFile ini(dir / "absent.ini");
    EXPECT_EQ(ini.readString("Path", "DatDir", "x"), "x");
    EXPECT_EQ(ini.readInteger("Path", "N", 7), 7);
    EXPECT_TRUE(ini.readBool("Path", "F", true));
    EXPECT_TRUE(ini.readSection("Path").empty());
}

TEST_F(IniFileTest, IntegersAndFlags) {
    writeBytes(file, "[S]\r\na=12\r\nb= -3 \r\nc=+4\r\nd=abc\r\ne=\r\nf=99999999999\r\ng=0\r\nh=2x\r\n");
    const IniFile ini(file);
    const std::pair<const char*, int> cases[] = {{"a", 12}, {"b", -3}, {"c", 4},  {"d", 99}, {"e", 99},
                                                 {"f", 99}, {"g", 0},  {"h", 99}, {"z", 99}};
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(ini.readInteger("S", key, 99), expected) << key;
    }
    EXPECT_TRUE(ini.readBool("S", "a", false));
    EXPECT_FALSE(ini.readBool("S", "g", true));
    EXPECT_TRUE(ini.readBool("S", "d", true));  // not a number: the default
}

TEST_F(IniFileTest, WritingChangesOnlyTheLinesConcerned) {
    writeBytes(file, kHandWritten);
    IniFile ini(file);
    ini.writeString("PATH", "datdir", "/est/見積/");  // existing key keeps its spelling and place
    ini.writeString("Path", "HbkDir", "/bk/");        // new key after the section's last key
    ini.writeString("New", "Key", "v");               // new section at the end
    ini.writeInteger("Other", "Count", -5);
    ini.writeBool("Other", "Flag", true);

    const std::string expected =
        "; folders\r\n"
        "[Path]\r\n"
        "AliasIni = /work/ \r\n"
        "aliastbl=\"/data/\xCF\xBD\xC0/\"\r\n"
        "DatDir=/est/\x8C\xA9\x90\xCF/\r\n"
        "RepDir=/rep/\x83\x5C/\r\n"
        "HbkDir=/bk/\r\n"
        "\r\n"
        "[PATH]\r\n"
        "HbkDir=/dup/\r\n"
        "[ Other ]\r\n"
        "Count=-5\r\n"
        "Bad=\x81\r\n"
        "Flag=1\r\n"
        "[New]\r\n"
        "Key=v\r\n";
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(ini.readString("path", "HBKDIR"), "/bk/");
}

TEST_F(IniFileTest, WritingCreatesTheFileAndKeepsTheFilesLineEnds) {
    IniFile fresh(file);
    fresh.writeString("Path", "DatDir", "/見積/");
    EXPECT_EQ(readBytes(file), "[Path]\r\nDatDir=/\x8C\xA9\x90\xCF/\r\n");

    const auto lf = dir / "lf.ini";
    writeBytes(lf, "[A]\nx=1");  // LF line ends, no line end at the very end
    IniFile(lf).writeString("A", "y", "2");
    EXPECT_EQ(readBytes(lf), "[A]\nx=1\ny=2\n");
}

TEST_F(IniFileTest, DeleteKeyRemovesEveryLineOfTheKeyAndNothingElse) {
    writeBytes(file, "[A]\r\nx=1\r\n; note\r\nX=2\r\ny=3\r\n[B]\r\nx=4\r\n");
    IniFile ini(file);
    ini.deleteKey("a", "X");
    EXPECT_EQ(readBytes(file), "[A]\r\n; note\r\ny=3\r\n[B]\r\nx=4\r\n");
    EXPECT_EQ(ini.readString("A", "x", "gone"), "gone");

    ini.deleteKey("A", "missing");
    ini.deleteKey("Missing", "x");
    EXPECT_EQ(readBytes(file), "[A]\r\n; note\r\ny=3\r\n[B]\r\nx=4\r\n");

    IniFile absent(dir / "absent.ini");
    absent.deleteKey("A", "x");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini"));
    IniFile noFolder(dir / "no" / "such.ini");
    EXPECT_NO_THROW(noFolder.deleteKey("A", "x"));
}

TEST_F(IniFileTest, RefusedWritesLeaveTheFileAsItWas) {
    writeBytes(file, kHandWritten);
    IniFile ini(file);
    EXPECT_THROW(ini.writeString("Path", "DatDir", "/a😀/"), text::EncodingError);
    EXPECT_THROW(ini.writeString("Path😀", "DatDir", "/a/"), text::EncodingError);
    // A line break would let a value add keys of its own ("x\r\nAliasTbl=/").
    EXPECT_THROW(ini.writeString("Path", "DatDir", "x\r\nAliasTbl=/"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("Path", "a=b", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("Path", "[x", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("Path", ";x", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("Pa]th", "x", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("", "x", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("Path", " ", "x"), std::invalid_argument);
    EXPECT_EQ(readBytes(file), kHandWritten);
}

TEST_F(IniFileTest, WritesReplaceTheFileWhole) {
    writeBytes(file, "[A]\r\nx=1\r\n");
    ::chmod(file.c_str(), 0640);
    IniFile ini(file);
    for (int i = 0; i < 5; ++i) {
        ini.writeInteger("A", "n" + std::to_string(i), i);
    }
    // No temporary file is left behind, and the file keeps its permissions.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"ze80.ini"});
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A symbolic link is followed: the file it names changes and the link stays a link.
    const auto link = dir / "link.ini";
    std::filesystem::create_symlink(file, link);
    IniFile(link).writeString("A", "x", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ini.readString("A", "x"), "2");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder where the file should be: reading gives defaults, writing is refused with an
    // error and the folder and its content stay.
    std::filesystem::create_directory(file);
    writeBytes(file / "keep", "k");
    IniFile ini(file);
    EXPECT_EQ(ini.readString("A", "x", "d"), "d");
    EXPECT_THROW(ini.writeString("A", "x", "1"), std::runtime_error);
    EXPECT_THROW(ini.deleteKey("A", "x"), std::runtime_error);
    EXPECT_EQ(readBytes(file / "keep"), "k");

    IniFile noFolder(dir / "no" / "such.ini");
    EXPECT_THROW(noFolder.writeString("A", "x", "1"), std::runtime_error);
}

TEST_F(IniFileTest, TwoProcessesWritingAtOnceLoseNothing) {
    writeBytes(file, "");
    constexpr int kEach = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = 0;
        try {
            IniFile ini(file);
            for (int i = 0; i < kEach; ++i) {
                ini.writeInteger("S", "child" + std::to_string(i), i);
            }
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    IniFile ini(file);
    for (int i = 0; i < kEach; ++i) {
        ini.writeInteger("S", "parent" + std::to_string(i), i);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ini.readSection("S").size(), 2u * kEach);
}

}  // namespace
