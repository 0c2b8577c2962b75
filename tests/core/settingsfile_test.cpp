// Section "Path" of the settings file: readers, the folders the settings dialog writes, and the
// one-time hand-over key.

#include "core/settingsfile.h"

#include <gtest/gtest.h>

#include "platform/db/location.h"
#include "tests/support/tempdir.h"

namespace {

TEST(SettingsFileTest, ReadsThePathKeysAndWritesFoldersWithTrailingSeparator) {
    TempDir dir;
    const auto path = core::SettingsFile::pathIn(dir.path());
    EXPECT_EQ(path, dir.path() / "ze80.ini");
    // The same key stands in another section with another value, and the section and key names
    // differ in case from those asked for later. The readers must match without regard to case,
    // yet only inside "Path".
    writeBytes(path,
               "[Other]\r\nAliasIni=/elsewhere/\r\n"
               "[path]\r\naliasini=/z/work/\r\nAliasTbl=/z/master\r\nALIASHIN=/z/hin\r\n");
    core::SettingsFile file(path);
    // Readers return the text as stored: `AliasTbl` comes back without a trailing separator, which
    // only the setters add.
    EXPECT_EQ(file.AliasIni(), "/z/work/");
    EXPECT_EQ(file.AliasTbl(), "/z/master");
    EXPECT_EQ(file.AliasHin(), "/z/hin");
    EXPECT_EQ(file.DatDir(), "");
    EXPECT_EQ(file.RepDir(), "");
    EXPECT_EQ(file.HbkDir(), "");

    file.setAliasTbl(db::Location::parse("/z/master2"));
    file.setDatDir("/z/dat/");
    file.setRepDir("/z/rep");
    // An empty folder stays empty; a separator added here would turn it into the root folder.
    file.setHbkDir("");
    EXPECT_EQ(file.AliasTbl(), "/z/master2/");
    EXPECT_EQ(file.DatDir(), "/z/dat/");
    EXPECT_EQ(file.RepDir(), "/z/rep/");
    EXPECT_EQ(file.HbkDir(), "");

    file.deleteAliasHin();
    EXPECT_EQ(file.AliasHin(), "");
    // The key itself must be gone, which an empty reading alone would not show.
    EXPECT_FALSE(file.ini().valueExists("Path", "AliasHin"));
    EXPECT_EQ(file.AliasIni(), "/z/work/");
    EXPECT_EQ(file.ini().readString("Other", "AliasIni"), "/elsewhere/");
}

TEST(SettingsFileTest, MissingFileReadsEmpty) {
    TempDir dir;
    core::SettingsFile file(dir / "ze80.ini");
    EXPECT_EQ(file.AliasIni(), "");
    EXPECT_EQ(file.AliasTbl(), "");
    file.deleteAliasHin();  // nothing to delete, no file made
    EXPECT_FALSE(std::filesystem::exists(dir / "ze80.ini"));
}

}  // namespace
