// The starter rows of a new installation: what the three folders get, that the rows fit together
// (the default code's class and category exist, so a line typed without a code is kept), and that
// a folder with tables keeps them untouched.

#include "core/starterset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class StarterSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto* f : {"home", "work", "master", "item"}) {
            fs::create_directories(dir_ / f);
        }
    }

    std::string folder(const char* name) const { return (dir_ / name).string() + "/"; }
    core::InstallationFolders folders() const { return {dir_ / "work", dir_ / "master", dir_ / "item"}; }

    std::unique_ptr<db::Table> table(const char* folderName, std::string_view name) {
        auto t = std::make_unique<db::Table>(session_, folder(folderName), std::string(name));
        t->open();
        return t;
    }

    TempDir dir_;
    db::Session session_{"TestSession"};
};

TEST_F(StarterSetTest, NewFoldersGetUnitsClassesAndSettingsThatFitTogether) {
    EXPECT_EQ(core::SeedNewInstallation(folders()), 5);

    auto units = table("master", core::tablefile::M6TANI);
    ASSERT_TRUE(units->locate("fMei", db::Value(std::string("式"))));
    EXPECT_TRUE(units->locate("fMei", db::Value(std::string("m2"))));
    EXPECT_GE(units->recordCount(), 10);

    auto drv = table("work", core::tablefile::M8drv);
    ASSERT_EQ(drv->recordCount(), 1);
    const core::SettingsRecord settings(*drv);
    EXPECT_EQ(settings.fZRitsu(), 10.0);
    EXPECT_EQ(settings.fZHasu(), 2);
    EXPECT_EQ(settings.fZSyori(), 1);
    EXPECT_EQ(settings.fAHsyCD(), 0);
    const int code = settings.fAHinCD();
    ASSERT_GE(code, 1001);
    ASSERT_LE(code, 90999);

    // The code's class exists (the code entry refuses codes of a missing class) and names a
    // category of the category master.
    auto classes = table("item", core::tablefile::M7HIMST);
    ASSERT_TRUE(classes->findKey({db::Value(code / 1000)}));
    const db::Value category = classes->field("fHinsyu").value();
    auto categories = table("master", core::tablefile::M7HINCD);
    ASSERT_TRUE(categories->findKey({category}));
    EXPECT_LT(categories->field("fCD").asInteger(), 9900) << "the default line is a material line";
    // Every class's category exists, and every item of an expense class (category 9900 and
    // above) falls in one of the settings' expense ranges, so its amounts are counted somewhere.
    int expenseClasses = 0;
    for (classes->first(); !classes->eof(); classes->next()) {
        EXPECT_TRUE(categories->findKey({classes->field("fHinsyu").value()}))
            << classes->field("fMei").asString();
        if (classes->field("fHinsyu").asInteger() < 9900) {
            continue;
        }
        ++expenseClasses;
        const int first = classes->field("fCD").asInteger() * 1000 + 1;
        for (const int item : {first, first + 998}) {
            bool placed = false;
            for (int r = 1; r <= 10; ++r) {
                const core::ExpenseRange range = settings.expenseRange(r);
                placed = placed || (range.start && range.end && *range.start <= item && item <= *range.end);
            }
            EXPECT_TRUE(placed) << item;
        }
    }
    EXPECT_GT(expenseClasses, 0);

    // The two detail print headers an item without a chosen one prints with, titled.
    auto headers = table("master", core::tablefile::M8PRH);
    EXPECT_EQ(headers->recordCount(), 2);
    for (const auto& [code, item] : {std::pair{98, "工　事　項　目"}, std::pair{99, "品　名　・　規　格"}}) {
        ASSERT_TRUE(headers->findKey({db::Value(code)})) << code;
        EXPECT_EQ(headers->field("fHinM").asString(), item);
        EXPECT_EQ(headers->field("fSuM").asString(), "数　量");
        EXPECT_EQ(headers->field("fTaniM").asString(), "単位");
        EXPECT_EQ(headers->field("fKinM").asString(), "金　額");
    }

    // Every table of a fresh installation is there.
    for (const auto& [name, defs] :
         {std::pair{"work", &core::workTableDefs()}, std::pair{"work", &core::adminTableDefs()},
          std::pair{"master", &core::masterTableDefs()}, std::pair{"item", &core::itemMasterTableDefs()}}) {
        auto database = db::Database::open(db::Location::folderAt(folder(name)));
        for (const auto* def : *defs) {
            EXPECT_TRUE(database->tableExists(def->name)) << name << " " << def->name;
        }
    }
}

TEST_F(StarterSetTest, ExistingTablesKeepTheirRowsAndEmptyOnesStayEmpty) {
    // An installation of its own: one unit, an empty class table, a settings row without tax.
    {
        auto master = db::Database::open(db::Location::folderAt(folder("master")));
        master->createTable(*core::findTableDef(core::tablefile::M6TANI));
        auto items = db::Database::open(db::Location::folderAt(folder("item")));
        items->createTable(*core::findTableDef(core::tablefile::M7HIMST));
        auto work = db::Database::open(db::Location::folderAt(folder("work")));
        work->createTable(*core::findTableDef(core::tablefile::M8drv));
    }
    auto units = table("master", core::tablefile::M6TANI);
    units->append();
    units->field("fCode").setInteger(1);
    units->field("fMei").setString("ｹ");
    units->post();
    auto drv = table("work", core::tablefile::M8drv);
    drv->append();
    drv->post();

    // Only the category master and the print headers were missing.
    EXPECT_EQ(core::SeedNewInstallation(folders()), 2);

    units->refresh();
    EXPECT_EQ(units->recordCount(), 1);
    EXPECT_EQ(table("item", core::tablefile::M7HIMST)->recordCount(), 0);
    drv->refresh();
    ASSERT_EQ(drv->recordCount(), 1);
    EXPECT_FALSE(core::SettingsRecord(*drv).fZRitsu());
    EXPECT_EQ(core::SettingsRecord(*drv).fAHinCD(), 0);
    EXPECT_GT(table("master", core::tablefile::M7HINCD)->recordCount(), 0);

    // A second run changes nothing.
    EXPECT_EQ(core::SeedNewInstallation(folders()), 0);
}

// The program's first start on seeded folders keeps the starter settings and hands the item
// master over into them.
TEST_F(StarterSetTest, FirstStartKeepsTheStarterSettings) {
    core::SeedNewInstallation(folders());
    writeBytes(dir_ / "home" / "ze80.ini", "[Path]\r\nAliasIni=" + folder("work") + "\r\nAliasTbl=" +
                                               folder("master") + "\r\nAliasHin=" + folder("item") + "\r\n");
    std::vector<std::string> messages;
    core::TFrmDbm::Hooks hooks;
    hooks.ShowError = [&messages](const std::string& text) { messages.push_back(text); };
    core::TFrmDbm dbm(core::TFrmDbm::Environment{dir_ / "home", {}}, std::move(hooks));
    ASSERT_EQ(dbm.DataModuleCreate(), core::TFrmDbm::kTagOk) << (messages.empty() ? "" : messages.front());
    EXPECT_TRUE(messages.empty());
    const core::SettingsRecord settings(dbm.TblDrv);
    EXPECT_EQ(settings.fZRitsu(), 10.0);
    EXPECT_EQ(settings.fAHinCD(), core::kStarterDefaultCode);
    EXPECT_EQ(settings.fHikCD(), 1);
    EXPECT_EQ(dbm.AliasToFolder(core::kAliasHin).kept(), folder("item"));
    dbm.TblHme.open();
    EXPECT_TRUE(dbm.TblHme.findKey({db::Value(core::kStarterDefaultCode / 1000)}));
}

}  // namespace

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(StarterSetTest, ShippedLayoutsFillTheLayoutFolderAndSlotOneOnce) {
    using namespace std::string_literals;
    core::SeedNewInstallation(folders());
    fs::create_directories(dir_ / "shipped");
    fs::create_directories(dir_ / "reports");
    // Byte 3 of a layout's first record is its report kind.
    writeFile(dir_ / "shipped" / "見積書A4.rp5",
              "\0\0\0"
              "1 new estimate layout"s);
    writeFile(dir_ / "shipped" / "発注書A4.rp5",
              "\0\0\0"
              "5 new order layout"s);
    // The user's own file of that name, under another extension and case, stays.
    writeFile(dir_ / "reports" / "発注書a4.RP4", "the user's");

    EXPECT_EQ(core::InstallDefaultLayouts(dir_ / "shipped", dir_ / "reports", dir_ / "work"), 1);
    EXPECT_EQ(readFile(dir_ / "reports" / "見積書A4.rp5"),
              "\0\0\0"
              "1 new estimate layout"s);
    EXPECT_FALSE(fs::exists(dir_ / "reports" / "発注書A4.rp5"));
    EXPECT_EQ(readFile(dir_ / "reports" / "発注書a4.RP4"), "the user's");
    {
        auto drv = table("work", core::tablefile::M8drv);
        EXPECT_EQ(core::SettingsRecord(*drv).fPPat(1), "見積書A4");
    }

    // A second start changes nothing: the file is there and slot 1 is taken.
    writeFile(dir_ / "reports" / "見積書A4.rp5", "edited by the user");
    auto drv = table("work", core::tablefile::M8drv);
    drv->edit();
    drv->field("fPPat1").setString("自社見積");
    drv->post();
    EXPECT_EQ(core::InstallDefaultLayouts(dir_ / "shipped", dir_ / "reports", dir_ / "work"), 0);
    EXPECT_EQ(readFile(dir_ / "reports" / "見積書A4.rp5"), "edited by the user");
    drv->refresh();
    EXPECT_EQ(core::SettingsRecord(*drv).fPPat(1), "自社見積");
}

TEST_F(StarterSetTest, EachReportKindTakesTheFirstEmptySlotOnlyWhenItHasNone) {
    using namespace std::string_literals;
    core::SeedNewInstallation(folders());
    fs::create_directories(dir_ / "shipped");
    fs::create_directories(dir_ / "reports");
    // Names sort against the kinds: the slots follow the kinds (1, 2, 3, 5), not the names.
    const std::pair<const char*, char> shipped[] = {
        {"a-order", '5'}, {"b-cost", '3'}, {"c-material", '2'}, {"d-estimate", '1'}, {"e-list", '6'}};
    for (const auto& [name, kind] : shipped) {
        writeFile(dir_ / "shipped" / (std::string(name) + ".rp5"), "\0\0\0"s + kind + " layout");
    }
    // The user's own cost-detail layout sits in slot 1 already; slot 3 is taken by a name.
    writeFile(dir_ / "reports" / "自社原価.rp4",
              "\0\0\0"
              "3 the user's"s);
    {
        auto drv = table("work", core::tablefile::M8drv);
        drv->edit();
        drv->field("fPPat1").setString("自社原価");
        drv->field("fPPat3").setString("消えた帳票");
        drv->post();
    }
    EXPECT_EQ(core::InstallDefaultLayouts(dir_ / "shipped", dir_ / "reports", dir_ / "work"), 5);
    auto drv = table("work", core::tablefile::M8drv);
    const core::SettingsRecord settings(*drv);
    const char* const expected[] = {"自社原価", "d-estimate", "消えた帳票", "c-material", "a-order",
                                    "",         "",           "",           "",           ""};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(settings.fPPat(n), expected[n - 1]) << "slot " << n;
    }
}

}  // namespace
