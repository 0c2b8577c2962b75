/*
 * Runs the first-start setup against real folders, each test in a TempDir of its own. The main
 * case makes an installation, reads the settings file back and then starts TFrmDbm on it, so what
 * setup writes is judged by the code that later uses it. Two more cases treat the settings file as
 * the mark of a finished setup: present, nothing is touched; setup failed, it must be absent. The
 * last covers the choice of the shipped layouts' folder.
 */
#include "core/userinstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/schema.h"
#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/starterset.h"
#include "core/tfrmdbm.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(UserInstallation, FirstStartMakesTheFoldersTheStarterRowsAndTheSettingsFileLast) {
    TempDir dir;
    fs::create_directories(dir / "shipped");
    // The literal is split because "\01" would be read as one octal escape, and the s suffix keeps
    // the zero bytes, at which a plain C string would end.
    writeBytes(dir / "shipped" / "見積書A4.rp5",
               "\0\0\0"
               "1 estimate layout"s);
    const fs::path ini = dir / "config" / "zolt6" / "ze80.ini";
    // Neither the settings file's folder nor the data folder exists yet, so the call has to make
    // both.
    ASSERT_TRUE(core::MakeUserInstallation(ini, dir / "data" / "zolt6", dir / "shipped"));

    const core::SettingsFile settings(ini);
    const std::string data = (dir / "data" / "zolt6").string();
    EXPECT_EQ(settings.AliasIni(), data + "/work/");
    EXPECT_EQ(settings.AliasTbl(), data + "/master/");
    EXPECT_EQ(settings.AliasHin(), data + "/item/");
    EXPECT_EQ(settings.DatDir(), data + "/estimates/");
    EXPECT_EQ(settings.RepDir(), data + "/reports/");
    EXPECT_EQ(settings.HbkDir(), data + "/itembackup/");
    EXPECT_FALSE(fs::exists(ini.string() + ".new"));
    EXPECT_TRUE(fs::exists(data + "/reports/見積書A4.rp5"));

    // The program's start on it finds what an installer would have left: starter settings, the
    // item master handed over, the shipped estimate layout in slot 1.
    std::vector<std::string> messages;
    core::TFrmDbm::Hooks hooks;
    // The hook holds a reference to messages, which is declared before dbm and so outlives it.
    hooks.ShowError = [&messages](const std::string& text) { messages.push_back(text); };
    core::TFrmDbm dbm(core::TFrmDbm::Environment{ini.parent_path(), {}}, std::move(hooks));
    ASSERT_EQ(dbm.DataModuleCreate(), core::TFrmDbm::kTagOk) << (messages.empty() ? "" : messages.front());
    const core::SettingsRecord record(dbm.TblDrv);
    EXPECT_EQ(record.fZRitsu(), core::kStarterTaxRate);
    EXPECT_EQ(record.fPPat(1), "見積書A4");
    EXPECT_EQ(dbm.AliasToFolder(core::kAliasHin).kept(), data + "/item/");
}

TEST(UserInstallation, AnExistingSettingsFileIsLeftAlone) {
    TempDir dir;
    fs::create_directories(dir / "config");
    writeBytes(dir / "config" / "ze80.ini", "[Path]\r\nAliasIni=/elsewhere/\r\n");
    // The data path must stay unmade too: a false result means that nothing was started.
    EXPECT_FALSE(core::MakeUserInstallation(dir / "config" / "ze80.ini", dir / "data", dir / "shipped"));
    EXPECT_EQ(readBytes(dir / "config" / "ze80.ini"), "[Path]\r\nAliasIni=/elsewhere/\r\n");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

// A data folder that cannot be made leaves no settings file, so the next start tries again.
TEST(UserInstallation, AFailedFirstStartWritesNoSettingsFile) {
    TempDir dir;
    // A regular file holds the data folder's name, so no folder can be made there.
    writeBytes(dir / "data", "a file where the folder belongs");
    const fs::path ini = dir / "config" / "ze80.ini";
    EXPECT_THROW(core::MakeUserInstallation(ini, dir / "data", dir / "shipped"), std::exception);
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_FALSE(fs::exists(ini.string() + ".new"));
}

TEST(UserInstallation, ShippedLayoutsLieBesideTheProgramsElseInTheSharedDataOfThePrefix) {
    TempDir dir;
    fs::create_directories(dir / "prefix" / "bin");
    // The trailing "" ends the path in a separator, so its parent_path() is still "prefix/bin",
    // not "prefix". The shared folder is returned although it does not exist.
    EXPECT_EQ(core::DefaultLayoutsFolder(dir / "prefix" / "bin" / ""),
              dir / "prefix" / "share" / "zolt6" / "layouts");
    fs::create_directories(dir / "prefix" / "bin" / "layouts");
    EXPECT_EQ(core::DefaultLayoutsFolder(dir / "prefix" / "bin" / ""), dir / "prefix" / "bin" / "layouts");
}

}  // namespace
