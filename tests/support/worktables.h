/*
 * Gives each test a new folder tree and a database session whose alias ZOLTINI6 points at the
 * tree's work folder, where SetUp creates the work tables. Rows go in through addRow and come back
 * through rowsOf as name-to-value maps, which textOf and realOf read. The path helpers name places
 * under the same root, so TearDown clears away what is written there.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/tablesetup.h"
#include "docfiles/zeio6.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/application.h"
#include "tests/support/keyrows.h"

// A work folder with empty work tables, for the tests of the readers and writers.
namespace {

namespace fs = std::filesystem;

using Row = std::map<std::string, db::Value>;

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("docfiles-");
        fs::create_directories(root_ / "work" / "BACKUP");
        fs::create_directories(root_ / "files");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        core::CreateWorkTables(*session_->database("ZOLTINI6"));
    }
    void TearDown() override {
        // The session is released before the folder holding its tables is removed.
        session_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    docfiles::WorkTables tables() { return {*session_, "ZOLTINI6"}; }
    std::string file(const std::string& name) const { return (root_ / "files" / name).string(); }
    std::string workFile(const std::string& name) const { return (root_ / "work" / name).string(); }
    // Ends in a slash, unlike the paths from file() and workFile().
    std::string backupDir() const { return (root_ / "work" / "BACKUP").string() + "/"; }

    static void writeBytes(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the function returns.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Appends one row; a bool value goes into a logical field.
    void addRow(const char* table, const std::vector<std::pair<const char*, db::Value>>& values,
                const std::vector<std::pair<const char*, bool>>& flags = {}) {
        db::Table t(*session_, "ZOLTINI6", table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        // Flags are set after the values, so a field named in both lists ends with its flag.
        for (const auto& [name, flag] : flags) {
            t.field(name).setBool(flag);
        }
        t.post();
    }

    // Every row of `table` whose fMisNo is `key`, in primary-key order, field name to value.
    std::vector<Row> rowsOf(const char* table, const std::string& key) {
        return testsupport::RowsOfKey(*session_, table, key, true);
    }
    std::size_t rowCountOfKey(const std::string& key) { return testsupport::RowCountOfKey(*session_, key); }

    fs::path root_;
    std::unique_ptr<db::Session> session_;
};

// A null or a number also gives an empty string, so an empty result does not prove an empty text
// field. A name the row lacks throws std::out_of_range from at(), here and in realOf.
inline std::string textOf(const Row& row, const char* name) {
    const db::Value& v = row.at(name);
    return v.isText() ? v.text() : std::string();
}
inline double realOf(const Row& row, const char* name) {
    return row.at(name).toDouble();
}

}  // namespace
