#include "shell/maintenance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/db/location.h"
#include "tests/support/application.h"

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

}  // namespace
