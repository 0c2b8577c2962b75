#include "shell/officecopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/runprogress.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;

db::Location at(const std::string& text) {
    return db::Location::parse(text);
}

// Rows of one table of a location, through a table object as the program reads them.
long long rowsIn(const std::string& location, std::string_view table) {
    db::Session session("OfficeCopyTest", std::make_shared<db::Aliases>());
    db::Table t(session, location, std::string(table));
    t.open();
    return t.recordCount();
}

void addUnit(const std::string& location, int code, const std::string& name) {
    db::Session session("OfficeCopyTest", std::make_shared<db::Aliases>());
    db::Table t(session, location, std::string(core::tablefile::M6TANI));
    t.open();
    t.append();
    t.field("fCode").setInteger(code);
    t.field("fMei").setString(name);
    t.post();
}

void addItem(const std::string& location, int code, const std::string& name) {
    db::Session session("OfficeCopyTest", std::make_shared<db::Aliases>());
    db::Table t(session, location, std::string(core::tablefile::M8HINMEI));
    t.open();
    t.append();
    t.field("fCD").setInteger(code);
    t.field("fMei").setString(name);
    t.post();
}

// An office of folders: masters with two units and the first item master beside them, a second
// item master in a folder of its own.
struct FolderOffice {
    fs::path root = testsupport::FreshTestFolder("officecopy-");
    std::string master = (root / "data").string() + "/";
    std::string items2 = (root / "hin-b").string() + "/";
    std::vector<shell::ItemMasterLocation> itemMasters{{1, "標準", db::Location::parse(master)},
                                                       {2, "設備", db::Location::parse(items2)}};

    FolderOffice() {
        fs::create_directories(master);
        fs::create_directories(items2);
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(master)),
                                  core::itemMasterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(items2)),
                                  core::itemMasterTableDefs());
        addUnit(master, 1, "ｍ");
        addUnit(master, 2, "式");
        addItem(master, 1001, "異形棒鋼");
        addItem(items2, 7, "配管");
        addItem(items2, 8, "継手");
    }
    ~FolderOffice() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TEST(OfficeCopy, PlansOneLocationPerFolderAndRefusesItsOwnSources) {
    FolderOffice office;
    const auto plan = shell::PlanOfficeCopy(at(office.master), office.itemMasters,
                                            at("postgresql://h/ze?sslmode=require"), office.root);
    ASSERT_EQ(plan.steps.size(), 2u);
    // The item master kept beside the masters travels with them.
    EXPECT_EQ(plan.steps[0].label, "ﾏｽﾀ");
    EXPECT_EQ(plan.steps[0].target.kept(), "postgresql://h/ze?sslmode=require&schema=master");
    EXPECT_EQ(plan.steps[0].itemMasterCodes, std::vector<int>{1});
    EXPECT_EQ(plan.steps[1].label, "品名ﾏｽﾀ 2 設備");
    EXPECT_EQ(plan.steps[1].target.kept(), "postgresql://h/ze?sslmode=require&schema=hin2");
    const auto moved = shell::CopiedItemMasters(plan, office.itemMasters);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].location, plan.steps[0].target);
    EXPECT_EQ(moved[1].location, plan.steps[1].target);

    const auto folders =
        shell::PlanOfficeCopy(at(office.master), office.itemMasters, at((office.root / "out").string()), "/");
    EXPECT_EQ(folders.steps[1].target.kept(), (office.root / "out" / "hin2").string() + "/");
    // A target whose sub-folder is a source, an address with a password, no target at all.
    EXPECT_THROW(
        shell::PlanOfficeCopy(at(office.master), {{3, "x", at((office.root / "o" / "master").string())}},
                              at((office.root / "o").string()), "/"),
        std::runtime_error);
    EXPECT_THROW(shell::PlanOfficeCopy(at(office.master), {}, at("postgresql://u:pw@h/ze"), "/"),
                 std::runtime_error);
    EXPECT_THROW(shell::PlanOfficeCopy(at(office.master), {}, at(""), "/"), std::runtime_error);
    // A connection string names no folder to copy into, and no address either.
    EXPECT_THROW(shell::PlanOfficeCopy(at(office.master), {}, at("host=h dbname=ze"), office.root),
                 std::runtime_error);
}

TEST(OfficeCopy, CopiesEveryLocationLeavesTheSourcesAndReplacesOnlyWhenRunAgain) {
    FolderOffice office;
    const fs::path out = office.root / "out";
    const auto plan =
        shell::PlanOfficeCopy(at(office.master), office.itemMasters, at(out.string()), office.root);
    EXPECT_TRUE(shell::NonEmptyTargets(plan).empty());
    const auto sourceTime = fs::last_write_time(fs::path(office.items2) / db::Database::kFileName);

    const auto copied = shell::RunOfficeCopy(plan);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(rowsIn(plan.steps[0].target.kept(), core::tablefile::M6TANI), 2);
    EXPECT_EQ(rowsIn(plan.steps[0].target.kept(), core::tablefile::M8HINMEI), 1);
    EXPECT_EQ(rowsIn(plan.steps[1].target.kept(), core::tablefile::M8HINMEI), 2);
    EXPECT_EQ(copied[1].rows, 2);
    const std::string report = shell::OfficeCopyReport(copied);
    EXPECT_NE(report.find("品名ﾏｽﾀ 2 設備: 3表 2件 → " + plan.steps[1].target.kept()), std::string::npos)
        << report;
    EXPECT_NE(report.find("ﾏｽﾀ: "), std::string::npos);
    // The sources are only read.
    EXPECT_EQ(fs::last_write_time(fs::path(office.items2) / db::Database::kFileName), sourceTime);
    EXPECT_EQ(rowsIn(office.items2, core::tablefile::M8HINMEI), 2);

    // A second run finds both targets holding tables: the dialog asks before replacing them.
    EXPECT_EQ(shell::NonEmptyTargets(plan).size(), 2u);
    // Replaced, the target holds exactly the source's tables: a table only the target had is gone.
    db::TableDef extra{"EXTRA.DB", {{"fCD", db::FieldType::Int32, 0}}, 1, {}};
    db::Database::open(plan.steps[1].target)->createTable(extra);
    addItem(office.items2, 9, "バルブ");
    shell::RunOfficeCopy(plan);
    EXPECT_FALSE(db::Database::open(plan.steps[1].target)->tableExists("EXTRA.DB"));
    EXPECT_EQ(rowsIn(plan.steps[1].target.kept(), core::tablefile::M8HINMEI), 3);
}

TEST(OfficeCopy, AFolderWithoutTablesIsNoSourceAndNothingIsCreatedThere) {
    FolderOffice office;
    const fs::path empty = office.root / "empty";
    fs::create_directories(empty);
    const auto plan = shell::PlanOfficeCopy(at(office.master), {{5, "空", at(empty.string())}},
                                            at((office.root / "out").string()), office.root);
    try {
        shell::RunOfficeCopy(plan);
        FAIL() << "copied from a folder without tables";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("品名ﾏｽﾀ 5 空"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(empty / db::Database::kFileName));
}

// A progress that keeps every count it was told, each after the text its location began with, and
// asks the copy to stop at row `row` of location `location` (1-based).
class StopInLocation final : public ui::RunProgress {
public:
    StopInLocation(std::size_t location, std::size_t row) : location_(location), row_(row) {}

    void Begin(const std::string& what, const std::string& unit, std::size_t total) override {
        if (told.empty() || told.back().first != what) {
            ++locations_;
        }
        told.emplace_back(what, std::to_string(total) + " " + unit);
    }
    bool Advance(std::size_t done) override {
        told.back().second += " " + std::to_string(done);
        return locations_ != location_ || done < row_;
    }
    void End() override { ++ended; }

    std::vector<std::pair<std::string, std::string>> told;  // (what, "total unit done done ...")
    int ended = 0;

private:
    std::size_t location_;
    std::size_t row_;
    std::size_t locations_ = 0;
};

// 中止 within a location: the location in hand is rolled back, its target keeping the copy it had;
// the locations before it stay copied, those after it are not begun.
TEST(OfficeCopy, AStopWithinALocationRollsItBackAndEndsTheCopy) {
    struct Case {
        std::size_t location, row;
        std::size_t copied;
        std::vector<std::pair<std::string, std::string>> told;
    };
    const std::string first = "ﾏｽﾀ をｺﾋﾟｰしています (1 / 2 箇所)";
    const std::string second = "品名ﾏｽﾀ 2 設備 をｺﾋﾟｰしています (2 / 2 箇所)";
    const std::vector<Case> cases = {
        {1, 2, 0, {{first, "0 行 0"}, {first, "4 行 0 1 2"}}},
        {2, 1, 1, {{first, "0 行 0"}, {first, "4 行 0 1 2 3 4"}, {second, "0 行 0"}, {second, "3 行 0 1"}}},
    };
    for (const Case& c : cases) {
        FolderOffice office;
        const auto plan = shell::PlanOfficeCopy(at(office.master), office.itemMasters,
                                                at((office.root / "out").string()), office.root);
        shell::RunOfficeCopy(plan);
        // The sources change after the first copy; the second copy is stopped.
        addUnit(office.master, 3, "ｍ2");
        addItem(office.items2, 9, "バルブ");
        StopInLocation stop(c.location, c.row);
        const auto copied = shell::RunOfficeCopy(plan, &stop);

        ASSERT_EQ(copied.size(), c.copied) << c.location;
        EXPECT_EQ(stop.told, c.told);
        EXPECT_EQ(stop.ended, 1);
        EXPECT_EQ(rowsIn(plan.steps[0].target.kept(), core::tablefile::M6TANI), c.location == 1 ? 2 : 3);
        EXPECT_EQ(rowsIn(plan.steps[1].target.kept(), core::tablefile::M8HINMEI), 2);
        EXPECT_EQ(db::Database::open(plan.steps[1].target)->tableNames().size(), 3u);
    }
}

// A stop on a target that had no tables leaves none there, and the next location is not begun.
TEST(OfficeCopy, AStopOnANewTargetLeavesItWithoutTables) {
    FolderOffice office;
    const auto plan = shell::PlanOfficeCopy(at(office.master), office.itemMasters,
                                            at((office.root / "out").string()), office.root);
    StopInLocation stop(1, 1);
    EXPECT_TRUE(shell::RunOfficeCopy(plan, &stop).empty());
    EXPECT_TRUE(shell::NonEmptyTargets(plan).empty());
    EXPECT_FALSE(fs::exists(fs::path(plan.steps[1].target.kept()) / db::Database::kFileName));
}

}  // namespace
