// Start-up of the data module against temporary folders: a fresh installation, an existing one,
// the item-master hand-over, the emptied work tables, the configuration errors, and the services
// CloseSessionTables and AliasToFolder.

#include "core/tfrmdbm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using core::TFrmDbm;

// The folder that was tried follows directly after the line break. With none configured the
// message ends there, so tests compare either this constant alone or the constant plus a path.
constexpr const char* kItemMasterMissing =
    "品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。\r\n";

// Each test writes a settings file into home, calls start() and inspects the module's Tag, the
// collected messages and the folders. Tables are checked through a session separate from the
// module's own, so the checks see what was really stored.
class TFrmDbmTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto* f : {"home", "work", "master", "item"}) {
            fs::create_directories(dir_ / f);
        }
    }

    // Ends in a slash because that is the form AliasToFolder and netFileDir are expected to
    // return.
    std::string folder(const char* name) const { return (dir_ / name).string() + "/"; }
    fs::path ini() const { return dir_ / "home" / "ze80.ini"; }

    // The argument is raw text placed under the [Path] heading, so each entry has to bring its own
    // line break.
    void writeIni(const std::string& pathSection) const { writeBytes(ini(), "[Path]\r\n" + pathSection); }
    // Names the work and master folders but no item master. Tests add AliasHin through extra,
    // which lands in the same section.
    void writeStandardIni(const std::string& extra = {}) const {
        writeIni("AliasIni=" + folder("work") + "\r\nAliasTbl=" + folder("master") + "\r\n" + extra);
    }

    // Runs one complete start-up. Messages are cleared first, so messages_ describes the latest
    // start only. The hooks capture this fixture, so the returned module must not outlive it.
    std::unique_ptr<TFrmDbm> start() {
        messages_.clear();
        TFrmDbm::Hooks hooks;
        hooks.CheckPrinter = [this] { return printerResult_; };
        hooks.ShowError = [this](const std::string& text) { messages_.push_back(text); };
        auto dbm = std::make_unique<TFrmDbm>(TFrmDbm::Environment{dir_ / "home", {}}, std::move(hooks));
        // Start-up is a separate call after construction. Its outcome is read from Tag, so a
        // failed start still returns a module that tests can examine.
        dbm->DataModuleCreate();
        return dbm;
    }

    // The rows of a table, read through a session of the test's own.
    int rowCount(const std::string& folder, std::string_view table) {
        db::Table t(session_, folder, std::string(table));
        t.open();
        return t.recordCount();
    }

    // Values are assigned by field position, so their order must follow the table definition. A
    // shorter list leaves the remaining fields untouched: {"FrmMis1"} sets field 0 only.
    void addRow(const std::string& folder, std::string_view table, const std::vector<db::Value>& values) {
        db::Table t(session_, folder, std::string(table));
        t.open();
        t.append();
        for (std::size_t i = 0; i < values.size(); ++i) {
            t.field(static_cast<int>(i)).setValue(values[i]);
        }
        t.post();
    }

    // Declared before session_ and therefore destroyed after it, so the session is gone before the
    // folder object its tables depend on.
    TempDir dir_;
    db::Session session_{"TestSession"};
    // Handed back by the CheckPrinter hook; 0 lets the start continue.
    int printerResult_ = 0;
    std::vector<std::string> messages_;
};

TEST_F(TFrmDbmTest, FreshInstallationGetsEveryTableAndOneBlankSettingsRow) {
    writeStandardIni();
    auto dbm = start();
    // The first message is printed on failure to show why the start stopped. The empty check is
    // needed because front() on an empty vector is undefined.
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk) << (messages_.empty() ? "" : messages_.front());

    auto work = db::Database::open(db::Location::folderAt(folder("work")));
    for (const auto* def : core::workTableDefs()) {
        EXPECT_TRUE(work->tableExists(def->name)) << def->name;
    }
    for (const auto* def : core::adminTableDefs()) {
        EXPECT_TRUE(work->tableExists(def->name)) << def->name;
    }
    auto master = db::Database::open(db::Location::folderAt(folder("master")));
    for (const auto* def : core::masterTableDefs()) {
        EXPECT_TRUE(master->tableExists(def->name)) << def->name;
    }
    // No item master configured: the item-master alias stays on the master folder, after the
    // message with an empty folder, and the item tables are there.
    EXPECT_EQ(messages_, (std::vector<std::string>{kItemMasterMissing}));
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasHin).kept(), folder("master"));
    for (const auto* def : core::itemMasterTableDefs()) {
        EXPECT_TRUE(master->tableExists(def->name)) << def->name;
    }

    EXPECT_EQ(rowCount(folder("work"), core::tablefile::M8drv), 1);
    ASSERT_TRUE(dbm->TblDrv.active());
    // The settings row exists, but none of its fields has been given a value, not even a default.
    for (int i = 0; i < dbm->TblDrv.fieldCount(); ++i) {
        EXPECT_TRUE(dbm->TblDrv.field(i).isNull()) << dbm->TblDrv.field(i).name();
    }
    EXPECT_TRUE(dbm->TblHsy.active());
    // Without a configured item master the location table is created but gets no row.
    EXPECT_EQ(rowCount(folder("work"), core::tablefile::M6hink), 0);

    EXPECT_EQ(dbm->Session0.netFileDir().kept(), folder("work"));
    EXPECT_EQ(dbm->Session1.netFileDir().kept(), folder("master"));
    // Session1 and Session3 both work on the master folder.
    EXPECT_EQ(dbm->Session3.netFileDir().kept(), folder("master"));
    EXPECT_EQ(core::BackupDir, folder("work") + "BACKUP/");
    EXPECT_TRUE(fs::is_directory(core::BackupDir));

    // The table objects reach their folders.
    dbm->TblMei4.open();
    dbm->TblHin2.open();
    dbm->TblTis.open();
    EXPECT_TRUE(dbm->TblMei4.isEmpty());
}

TEST_F(TFrmDbmTest, ItemMasterFolderIsHandedOverOnce) {
    // An AliasHin entry in the settings file triggers the hand-over: the start stores the folder
    // as a row of the location table, points the settings row at it and removes the entry.
    writeStandardIni("AliasHin=" + folder("item") + "\r\n");
    {
        // The inner block destroys this module before the settings file and the location table are
        // read again and a second start is made.
        auto dbm = start();
        ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(dbm->AliasToFolder(core::kAliasHin).kept(), folder("item"));
        EXPECT_EQ(dbm->Session2.netFileDir().kept(), folder("item"));
        EXPECT_EQ(dbm->Session2.privateDir(), (dir_ / "home").string() + "/");
        // This code selects the row of the location table whose fCD is also 1, as checkLocations
        // confirms.
        EXPECT_EQ(core::SettingsRecord(dbm->TblDrv).fHikCD(), 1);
        auto item = db::Database::open(db::Location::folderAt(folder("item")));
        for (const auto* def : core::itemMasterTableDefs()) {
            EXPECT_TRUE(item->tableExists(def->name)) << def->name;
        }
    }
    EXPECT_FALSE(core::SettingsFile(ini()).ini().valueExists("Path", "AliasHin"));
    // Used after both starts to show that the second one neither adds a row nor changes the first.
    // A failing ASSERT leaves only the lambda, not the test.
    const auto checkLocations = [&] {
        db::Table hik(session_, folder("work"), std::string(core::tablefile::M6hink));
        hik.open();
        ASSERT_EQ(hik.recordCount(), 1);
        EXPECT_EQ(hik.field("fCD").asInteger(), 1);
        EXPECT_EQ(hik.field("fMei").asString(), "ﾃﾞﾌｫﾙﾄ");
        EXPECT_EQ(hik.field("fPath").asString(), folder("item"));
    };
    checkLocations();

    // The next start finds the item master through the location table alone.
    auto again = start();
    ASSERT_EQ(again->Tag, TFrmDbm::kTagOk);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(again->AliasToFolder(core::kAliasHin).kept(), folder("item"));
    checkLocations();
}

TEST_F(TFrmDbmTest, HandOverReplacesEarlierLocations) {
    writeStandardIni();
    // The returned module is discarded and destroyed at once; this start is needed only to create
    // the table that addRow fills.
    start();
    addRow(folder("work"), core::tablefile::M6hink, {5, "old", "/nowhere/"});
    addRow(folder("work"), core::tablefile::M6hink, {6, "older", "/nowhere2/"});
    writeStandardIni("AliasHin=" + folder("item") + "\r\n");
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    // Rows 5 and 6 are both gone, so the hand-over replaces the whole list and does not just add
    // to it.
    EXPECT_EQ(rowCount(folder("work"), core::tablefile::M6hink), 1);
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasHin).kept(), folder("item"));
}

TEST_F(TFrmDbmTest, MissingItemMasterFolderShowsTheMessageAndKeepsTheMasterFolder) {
    // Written without a trailing slash on purpose, because the message is expected to repeat the
    // path exactly as configured.
    const std::string gone = (dir_ / "gone").string();
    writeStandardIni("AliasHin=" + gone + "\r\n");
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    EXPECT_EQ(messages_, (std::vector<std::string>{kItemMasterMissing + gone}));
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasHin).kept(), folder("master"));
    // After a successful hand-over this is the program folder; it stays empty when the item-master
    // folder was not accepted.
    EXPECT_EQ(dbm->Session2.privateDir(), "");
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(TFrmDbmTest, LocationCodeNamingNoRowLeavesTheMasterFolder) {
    writeStandardIni();
    {
        auto dbm = start();
        dbm->TblDrv.edit();
        // Code 7 matches no row, since the only location added below has code 1.
        dbm->TblDrv.field("fHikCD").setInteger(7);
        dbm->TblDrv.post();
    }
    // This row names a folder that exists, so falling back to the first available location instead
    // of the master folder would show up in the last check.
    addRow(folder("work"), core::tablefile::M6hink, {1, "ﾃﾞﾌｫﾙﾄ", folder("item")});
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    EXPECT_EQ(messages_, (std::vector<std::string>{kItemMasterMissing}));
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasHin).kept(), folder("master"));
}

TEST_F(TFrmDbmTest, WorkTablesAreEmptiedAndClipboardTablesKeepTheirRows) {
    writeStandardIni();
    // Creates the tables so that rows can be added; the second start below is the one that has to
    // empty them.
    start();
    const std::string work = folder("work");
    addRow(work, core::tablefile::M8KENMEI, {"FrmMis1"});
    addRow(work, core::tablefile::M8KBN, {"FrmMis1", 0});
    addRow(work, core::tablefile::M8MEISAI, {"FrmMis1", 0, 1});
    addRow(work, core::tablefile::M6memo, {"FrmMis1", "memo"});
    addRow(work, core::tablefile::M7Grid, {"FrmMis1", 1, 1});
    addRow(work, core::tablefile::M8WKEN, {"FrmMis1"});
    addRow(work, core::tablefile::M8WKBN, {"FrmMis1", 3});
    addRow(work, core::tablefile::M8WMEI, {"FrmMis1", 0, 1});
    // A second row, differing only in its third value, shows that the table keeps all its rows and
    // not merely one.
    addRow(work, core::tablefile::M8WMEI, {"FrmMis1", 0, 2});

    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    for (const auto name : {core::tablefile::M8KENMEI, core::tablefile::M8KBN, core::tablefile::M8MEISAI,
                            core::tablefile::M6memo, core::tablefile::M7Grid}) {
        EXPECT_EQ(rowCount(work, name), 0) << name;
    }
    EXPECT_EQ(rowCount(work, core::tablefile::M8WKEN), 1);
    EXPECT_EQ(rowCount(work, core::tablefile::M8WKBN), 1);
    EXPECT_EQ(rowCount(work, core::tablefile::M8WMEI), 2);
    // The second start keeps the existing settings row and does not add another.
    EXPECT_EQ(rowCount(work, core::tablefile::M8drv), 1);
}

TEST_F(TFrmDbmTest, CloseSessionTablesClosesOnlyThatSessionsTables) {
    writeStandardIni();
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    std::vector<db::Table*> all = {&dbm->TblMei, &dbm->TblMei4, &dbm->TblKen,  &dbm->TblKbn,  &dbm->TblMem,
                                   &dbm->TblGrd, &dbm->TblWMei, &dbm->TblWKbn, &dbm->TblWKen, &dbm->TblDrv,
                                   &dbm->TblHik, &dbm->TblTis,  &dbm->TblGrp,  &dbm->TblTnt,  &dbm->TblBco,
                                   &dbm->TblMbc, &dbm->TblTan,  &dbm->TblKom,  &dbm->TblFuk,  &dbm->TblHsy,
                                   &dbm->TblKis, &dbm->TblJMe,  &dbm->TblPrh,  &dbm->TblHat,  &dbm->TblSya,
                                   &dbm->TblHme, &dbm->TblHin,  &dbm->TblHin2, &dbm->TblSet};
    // These are the item-master tables, which have a session of their own so that their folder can
    // differ from the master folder.
    const std::vector<db::Table*> session2 = {&dbm->TblHme, &dbm->TblHin, &dbm->TblHin2, &dbm->TblSet};
    for (auto* t : all) {
        t->open();
    }
    // None of the tables belongs to session 4, so the call must change nothing.
    dbm->CloseSessionTables(4);
    for (auto* t : all) {
        EXPECT_TRUE(t->active()) << t->tableName();
    }
    dbm->CloseSessionTables(2);
    for (auto* t : all) {
        // Compares addresses, so the very table object is looked up and not one with an equal
        // name.
        const bool inSession2 = std::find(session2.begin(), session2.end(), t) != session2.end();
        EXPECT_EQ(t->active(), !inSession2) << t->tableName();
    }
    // TblDrv and TblHik are on session 0, while TblHsy is on another session and must stay open.
    dbm->CloseSessionTables(0);
    EXPECT_FALSE(dbm->TblDrv.active());
    EXPECT_FALSE(dbm->TblHik.active());
    EXPECT_TRUE(dbm->TblHsy.active());
    dbm->CloseSessionTables(1);
    // After sessions 2, 0 and 1 nothing is left open, so no table in the list depends on session
    // 3.
    for (auto* t : all) {
        EXPECT_FALSE(t->active()) << t->tableName();
    }
}

TEST_F(TFrmDbmTest, AliasToFolderAddsOneTrailingSeparator) {
    // Without the separator in the settings file, and with it.
    writeIni("AliasIni=" + (dir_ / "work").string() + "\r\nAliasTbl=" + folder("master") + "\r\n");
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    EXPECT_EQ(dbm->AliasToFolder("ZOLTINI6").kept(), folder("work"));
    EXPECT_EQ(dbm->AliasToFolder("ZOLTTBL6").kept(), folder("master"));
    // No item master is configured here, so its alias answers with the master folder.
    EXPECT_EQ(dbm->AliasToFolder("ZOLTHIN6").kept(), folder("master"));
    // Alias names are matched without regard to case.
    EXPECT_EQ(dbm->AliasToFolder("zoltini6").kept(), folder("work"));
    // Callers append a file name directly, which works only with exactly one separator at the end.
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasIni).kept() + "temp001.dat", folder("work") + "temp001.dat");
    EXPECT_THROW(dbm->AliasToFolder("ZOLTXXX6"), std::invalid_argument);
}

TEST_F(TFrmDbmTest, RelativeFoldersAreTakenFromTheProgramFolder) {
    // The paths start at home, where the settings file lies. The expected values contain no "..",
    // so the folder has to be normalised as well: home/../work becomes work. One entry has a
    // trailing slash and one has none.
    writeIni("AliasIni=../work\r\nAliasTbl=../master/\r\n");
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk) << (messages_.empty() ? "" : messages_.front());
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasIni).kept(), folder("work"));
    EXPECT_EQ(dbm->AliasToFolder(core::kAliasTbl).kept(), folder("master"));
    EXPECT_EQ(core::BackupDir, folder("work") + "BACKUP/");
}

TEST_F(TFrmDbmTest, MissingOrEmptyFolderKeysEndTheProgramWithAMessage) {
    struct Case {
        std::string ini;
        std::string key;
    };
    const std::string work = "AliasIni=" + folder("work") + "\r\n";
    const std::string master = "AliasTbl=" + folder("master") + "\r\n";
    // The cases cover, for either key, an absent entry, a blank value and a folder that does not
    // exist. The second blank value consists of spaces, which count as empty.
    const std::vector<Case> cases = {
        {master, "\"AliasIni\""},
        {"AliasIni=\r\n" + master, "\"AliasIni\""},
        {work, "\"AliasTbl\""},
        {work + "AliasTbl=  \r\n", "\"AliasTbl\""},
        {"AliasIni=" + (dir_ / "nowhere").string() + "\r\n" + master, "\"AliasIni\""},
        {work + "AliasTbl=" + (dir_ / "nowhere").string() + "\r\n", "\"AliasTbl\""},
    };
    for (const auto& c : cases) {
        writeIni(c.ini);
        auto dbm = start();
        EXPECT_NE(dbm->Tag, TFrmDbm::kTagOk) << c.ini;
        // start() clears the messages, so the count applies to this case alone.
        ASSERT_EQ(messages_.size(), 1u) << c.ini;
        EXPECT_NE(messages_[0].find(c.key), std::string::npos) << messages_[0];
        EXPECT_NE(messages_[0].find(ini().string()), std::string::npos) << messages_[0];
        EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
        // In the cases where only AliasTbl is wrong the work folder is usable, yet no database
        // appears there. Both folders must therefore be checked before a database is created.
        EXPECT_FALSE(fs::exists(dir_ / "work" / db::Database::kFileName)) << c.ini;
        // Relative folders start at home, so an empty value taken as a path would have put the
        // database there.
        EXPECT_FALSE(fs::exists(dir_ / "home" / db::Database::kFileName)) << c.ini;
    }

    // Without any settings file the message still gives the path where it was expected.
    fs::remove(ini());
    auto dbm = start();
    EXPECT_NE(dbm->Tag, TFrmDbm::kTagOk);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(ini().string()), std::string::npos) << messages_[0];
}

TEST_F(TFrmDbmTest, NoPrinterStopsBeforeAnythingElse) {
    writeStandardIni();
    printerResult_ = TFrmDbm::kTagNoPrinter;
    auto dbm = start();
    EXPECT_EQ(dbm->Tag, TFrmDbm::kTagNoPrinter);
    // This configuration would normally produce the item-master message, so an empty list shows
    // that the printer check comes first.
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(fs::exists(dir_ / "work" / db::Database::kFileName));
}

TEST_F(TFrmDbmTest, DamagedWorkDatabaseEndsTheProgramWithTheError) {
    writeStandardIni();
    // A file of plain x characters under the database's name stands where the start expects a
    // usable database.
    writeBytes(dir_ / "work" / db::Database::kFileName, std::string(4096, 'x'));
    auto dbm = start();
    EXPECT_EQ(dbm->Tag, TFrmDbm::kTagSetupFailed);
    ASSERT_EQ(messages_.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with a line break.
    EXPECT_EQ(messages_[0].rfind("\r\n", 0), 0u);
    EXPECT_NE(messages_[0].find(db::Database::kFileName), std::string::npos) << messages_[0];
}

TEST_F(TFrmDbmTest, CreateAndDestroyOwnTheGlobalInstance) {
    writeStandardIni();
    // CheckPrinter is left unset, and the start still ends with kTagOk, so that hook is optional.
    TFrmDbm::Hooks hooks;
    hooks.ShowError = [this](const std::string& text) { messages_.push_back(text); };
    EXPECT_EQ(TFrmDbm::create({dir_ / "home", {}}, hooks), TFrmDbm::kTagOk);
    ASSERT_NE(core::FrmDbm, nullptr);
    EXPECT_TRUE(core::FrmDbm->TblDrv.active());
    EXPECT_EQ(core::FrmDbm->AliasToFolder(core::kAliasIni).kept(), folder("work"));
    TFrmDbm::destroy();
    EXPECT_EQ(core::FrmDbm, nullptr);
    // With no instance left, a further call must do nothing.
    TFrmDbm::destroy();
}

TEST_F(TFrmDbmTest, DataModuleDestroyClosesItsTablesAndSessions) {
    writeStandardIni();
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    for (auto* t : {&dbm->TblHme, &dbm->TblHin, &dbm->TblKen, &dbm->TblMei, &dbm->TblKbn, &dbm->TblMei4,
                    &dbm->TblTis, &dbm->TblGrd}) {
        t->open();
    }
    // Called explicitly while the object still exists, so that the state of its tables can be
    // inspected before the destructor runs.
    dbm->DataModuleDestroy();
    // TblDrv and TblHsy were opened by the start itself. TblGrd was opened above but is left out
    // here because it is expected to stay open.
    for (auto* t : {&dbm->TblHme, &dbm->TblHin, &dbm->TblDrv, &dbm->TblKen, &dbm->TblMei, &dbm->TblKbn,
                    &dbm->TblMei4, &dbm->TblTis, &dbm->TblHsy}) {
        EXPECT_FALSE(t->active()) << t->tableName();
    }
    // Session0 is not closed: its other tables stay open.
    EXPECT_TRUE(dbm->TblGrd.active());
}

TEST_F(TFrmDbmTest, CreateWorkTablesReplacesTheEightTablesOnly) {
    writeStandardIni();
    auto dbm = start();
    ASSERT_EQ(dbm->Tag, TFrmDbm::kTagOk);
    const std::string work = folder("work");
    // This table keeps its rows in a normal start, so finding it empty below shows that
    // CreateWorkTables really rebuilt it.
    addRow(work, core::tablefile::M8WMEI, {"FrmMis1", 0, 1});
    addRow(work, core::tablefile::M6hink, {1, "a", "/a/"});
    // Releases the module's open tables on the work folder before those tables are replaced.
    dbm->CloseSessionTables(0);
    auto database = db::Database::open(db::Location::folderAt(work));
    // One table is missing and the others exist, so the call has to handle both situations.
    database->dropTable(core::tablefile::M7Grid);
    core::CreateWorkTables(*database);
    for (const auto* def : core::workTableDefs()) {
        const auto stored = database->tableDef(def->name);
        EXPECT_EQ(stored.fields.size(), def->fields.size()) << def->name;
        // Must stop the test on a mismatch, because the loop below indexes the stored list up to
        // the size of the definition.
        ASSERT_EQ(stored.indexes.size(), def->indexes.size()) << def->name;
        for (std::size_t i = 0; i < def->indexes.size(); ++i) {
            EXPECT_EQ(stored.indexes[i].name, def->indexes[i].name);
            EXPECT_EQ(stored.indexes[i].fields, def->indexes[i].fields);
            EXPECT_EQ(stored.indexes[i].caseInsensitive, def->indexes[i].caseInsensitive);
        }
        EXPECT_EQ(rowCount(work, def->name), 0) << def->name;
    }
    // The location and settings tables lie in the same database but are not work tables, so their
    // rows must survive.
    EXPECT_EQ(rowCount(work, core::tablefile::M6hink), 1);
    EXPECT_EQ(rowCount(work, core::tablefile::M8drv), 1);
}

}  // namespace
