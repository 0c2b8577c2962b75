#include "shell/maintenance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "tests/support/application.h"
#include "tests/support/stoppingprogress.h"

namespace {

namespace fs = std::filesystem;

// Where the copy of all masters goes; refused where a database would land on another or on
// itself.
TEST(MasterCopyPlan, TargetsPerFolderAndRefusals) {
    const fs::path root = testsupport::FreshTestFolder("mastercopy-");
    for (const char* folder : {"a/master", "a/item", "b/master", "out"}) {
        fs::create_directories(root / folder);
    }
    const auto targets = [](const shell::MasterCopy& copy) {
        std::vector<std::string> names;
        for (const auto& f : copy.folders) {
            names.push_back(f.target.filename().string() + ":" + std::to_string(f.patterns.size()));
        }
        return names;
    };
    const auto at = [&root](const char* folder) { return db::Location::folderAt(root / folder); };
    EXPECT_EQ(targets(shell::PlanMasterCopy(at("a/item"), at("a/master/"), at("out"))),
              (std::vector<std::string>{"item:2", "master:3"}));
    EXPECT_EQ(targets(shell::PlanMasterCopy(at("a/master"), at("a/master"), at("out"))),
              (std::vector<std::string>{"master:5"}));
    EXPECT_EQ(targets(shell::PlanMasterCopy({}, at("a/master"), at("out"))),
              (std::vector<std::string>{"master:3"}));
    // Masters on a server go into a folder named by their schema, by their tables alone.
    const auto server = shell::PlanMasterCopy(
        at("a/item"), db::Location::parse("postgresql://h/ze?schema=master"), at("out"));
    EXPECT_EQ(targets(server), (std::vector<std::string>{"item:2", "master:3"}));
    EXPECT_TRUE(shell::MasterCopySources(server.folders[1]).empty());
    // Two folders of one name would put both databases in one file.
    EXPECT_THROW(shell::PlanMasterCopy(at("b/master"), at("a/master"), at("out")), std::runtime_error);
    // Into the folder that holds the masters: the copy would be the masters themselves.
    EXPECT_THROW(shell::PlanMasterCopy(at("a/item"), at("a/master"), at("a")), std::runtime_error);
    EXPECT_THROW(shell::PlanMasterCopy(at("a/item"), at("a/master"), {}), std::runtime_error);
    // The copy goes into a folder only.
    for (const char* target : {"postgresql://h/ze", "host=h dbname=ze"}) {
        EXPECT_THROW(shell::PlanMasterCopy(at("a/item"), at("a/master"), db::Location::parse(target)),
                     std::runtime_error)
            << target;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

namespace {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Whatever the copy writes beside a target before it is complete.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".copying") != std::string::npos || name.find(".part") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace

// The copy of all masters stopped at its first, a middle and its last file: an earlier copy at the
// target is as it was, a folder it made is gone, nothing is left beside a target; unstopped, the
// copy replaces the earlier one whole.
TEST(MasterCopyRun, AStopLeavesTheTargetAsItWas) {
    const fs::path root = testsupport::FreshTestFolder("mastercopyrun-");
    for (const char* folder : {"a/master", "a/item"}) {
        fs::create_directories(root / folder);
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root / folder)),
                                  core::masterTableDefs());
    }
    put(root / "a/master/M6X.txt", "new");
    put(root / "a/master/M8Y.txt", "new");
    put(root / "a/item/hinload_KB.dat", "kb");
    put(root / "out/master/M6X.txt", "old");
    put(root / "out/master" / db::Database::kFileName, "olddb");
    const shell::MasterCopy copy = shell::PlanMasterCopy(db::Location::folderAt(root / "a/item"),
                                                         db::Location::folderAt(root / "a/master"),
                                                         db::Location::folderAt(root / "out"));
    for (const std::size_t stopAt : {1U, 3U, 5U}) {
        testsupport::StoppingProgress stop(stopAt);
        EXPECT_THROW(shell::CopyAllMasters(copy, &stop), ui::RunStopped) << stopAt;
        EXPECT_EQ(stop.begun, "全ﾏｽﾀﾌｧｲﾙをｺﾋﾟｰしています 5 ﾌｧｲﾙ") << stopAt;
        EXPECT_EQ(stop.counts.back(), stopAt);
        EXPECT_TRUE(stop.ended) << stopAt;
        EXPECT_FALSE(fs::exists(root / "out/item")) << stopAt;
        EXPECT_EQ(contents(root / "out/master/M6X.txt"), "old") << stopAt;
        EXPECT_EQ(contents(root / "out/master" / db::Database::kFileName), "olddb") << stopAt;
        EXPECT_FALSE(fs::exists(root / "out/master/M8Y.txt")) << stopAt;
        EXPECT_EQ(leftovers(root / "out"), std::vector<std::string>{}) << stopAt;
    }
    testsupport::StoppingProgress counted;
    EXPECT_EQ(shell::CopyAllMasters(copy, &counted), std::vector<std::string>{});
    EXPECT_EQ(counted.counts.back(), 5U);
    EXPECT_EQ(contents(root / "out/master/M6X.txt"), "new");
    EXPECT_EQ(contents(root / "out/item/hinload_KB.dat"), "kb");
    EXPECT_TRUE(db::Database::open(db::Location::folderAt(root / "out/master"))->tableExists("M8TIS.DB"));
    EXPECT_EQ(leftovers(root / "out"), std::vector<std::string>{});
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The index repair counts its tables; a stop names those rebuilt, and at the last table the check
// still runs.
TEST(MasterIndexRepair, AStopNamesTheTablesRebuilt) {
    const fs::path root = testsupport::FreshTestFolder("indexrepair-");
    const auto masters = db::Database::open(db::Location::folderAt(root));
    core::CreateMissingTables(*masters, core::masterTableDefs());
    testsupport::StoppingProgress stop(2);
    try {
        shell::RebuildMasterIndexes(*masters, &stop);
        ADD_FAILURE() << "not stopped";
    } catch (const ui::RunStopped& stopped) {
        EXPECT_EQ(stopped.done, 2U);
    }
    EXPECT_EQ(stop.begun, "ｲﾝﾃﾞｯｸｽを修復しています 14 表");
    EXPECT_EQ(stop.counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(stop.ended);
    EXPECT_EQ(shell::IndexRepairStoppedMessage(2, {"M6FUK.DB: gone"}),
              "\r\nインデックスの修復を中止しました。\r\n修復した表 (2 / 14): M6BCO.DB M6FUK.DB"
              "\r\nM6FUK.DB: gone\r\n見積ゾルテを終了します。");
    EXPECT_EQ(
        shell::IndexRepairStoppedMessage(0, {}),
        "\r\nインデックスの修復を中止しました。\r\n修復した表はありません。\r\n見積ゾルテを終了します。");
    testsupport::StoppingProgress atTheLast(14);
    EXPECT_EQ(shell::RebuildMasterIndexes(*masters, &atTheLast), std::vector<std::string>{});
    EXPECT_EQ(atTheLast.counts.size(), 14U);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
