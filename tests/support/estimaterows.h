#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "docfiles/zeio6.h"
#include "estimate/rowdefaults.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/application.h"
#include "tests/support/estimatekey.h"
#include "tests/support/keyrows.h"

// A work folder with empty work tables and a settings record, and a master folder with the
// masters the cover sheet looks codes up in and those the recalculation reads.
namespace estimate_test {

namespace fs = std::filesystem;

// The key of the estimate the fixtures build.
inline constexpr const char* kKey = testsupport::kMisNo;

using Row = std::map<std::string, db::Value>;
using Values = std::vector<std::pair<const char*, db::Value>>;

inline std::string show(const db::Value& v) {
    if (v.isNull()) {
        return "null";
    }
    if (v.isText()) {
        return "'" + v.text() + "'";
    }
    return v.isInteger() ? std::to_string(v.integer()) : std::to_string(v.real());
}

// The first difference of two row lists as a short text; empty when they are equal.
inline std::string diffRows(const std::vector<Row>& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) {
        return "row counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& [name, value] : a[i]) {
            const auto other = b[i].find(name);
            const db::Value w = other == b[i].end() ? db::Value() : other->second;
            if (!(value == w)) {
                return "row " + std::to_string(i) + " " + name + ": " + show(value) + " and " + show(w);
            }
        }
    }
    return {};
}

class WorkFolderTest : public ::testing::Test {
protected:
    // The folders and the session exist from construction on, so that fixtures can hold table
    // objects as members.
    WorkFolderTest() {
        root_ = testsupport::FreshTestFolder("estimate-");
        fs::create_directories(root_ / "work" / "BACKUP");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "files");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        session_->addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        core::CreateWorkTables(*session_->database("ZOLTINI6"));
        // The settings layout with its first field as a key: the table layer cannot yet open a table
        // without one. Fields are read by name, so the key changes nothing here.
        db::TableDef drv = *core::findTableDef("M8drv.DB");
        drv.keyFieldCount = 1;
        core::CreateMissingTables(*session_->database("ZOLTINI6"), {&drv});
        std::vector<const db::TableDef*> masters;
        for (const char* name : {"M8TIS.DB", "M6TNT.DB", "M8SYA.db", "M8GRP.DB", "M6BCO.DB", "M6JYOMEI.DB",
                                 "M6FUK.DB", "M7HINCD.DB", "M6KIS.DB"}) {
            masters.push_back(core::findTableDef(name));
        }
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), masters);
        addRow("ZOLTINI6", "M8drv.DB", {{"fNengo", "令和"}, {"fWa", 2018}, {"fZRitsu", 10.0}});
    }
    ~WorkFolderTest() override {
        session_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    docfiles::WorkTables tables() { return {*session_, "ZOLTINI6"}; }
    std::string file(const std::string& name) const { return (root_ / "files" / name).string(); }
    std::string filesFolder() const { return (root_ / "files").string() + "/"; }
    std::string backupDir() const { return (root_ / "work" / "BACKUP").string() + "/"; }
    std::string workFile(const std::string& name) const { return (root_ / "work" / name).string(); }

    // `posted`: blank numbers become 0 first, as the window's before-post events do.
    void addRow(const char* alias, const char* table, const Values& values, bool posted = false) {
        db::Table t(*session_, alias, table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        if (posted) {
            estimate::ZeroNullNumbers(t);
        }
        t.post();
    }
    void addWork(const char* table, const Values& values) { addRow("ZOLTINI6", table, values, true); }
    void addMaster(const char* table, const Values& values) { addRow("ZOLTTBL6", table, values); }

    // A three-level estimate under `key`: item 0 links items 1 and 3, item 1 links item 2; each
    // item has ordinary lines and a header with totals. Link lines are ordinary lines (kind 0) whose
    // code is an item number, so every total agrees with its lines.
    void addThreeLevelEstimate(const std::string& key) {
        addWork("M8KENMEI.DB", {{"fMisNo", key},
                                {"fMisNo2", "M-001"},
                                {"fKMei", "本社改修工事"},
                                {"fKin", 45000.0},
                                {"fGenka", 30000.0},
                                {"fSouKin", 49500.0},
                                {"fTeiKin", 50000.0},
                                {"fZSyori", "1"},
                                {"fPHyo", "1"}});
        addWork("M6memo.db", {{"fMisNo", key}, {"fMemo", "memo"}});
        for (auto [kou, parent] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 0}}) {
            addWork("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", kou}, {"fFLG", 1}, {"fOKouNo", parent}});
        }
        addLine(key, 0, 1, "1", "建築工事", 0, "30000", "20000");
        addLine(key, 0, 2, "3", "設備工事", 0, "15000", "10000");
        addLine(key, 1, 1, "2", "内装", 0, "10000", "8000");
        addLine(key, 1, 2, "1001", "配管", 0, "20000", "12000");
        addLine(key, 2, 1, "1002", "クロス", 0, "10000", "8000");
        addLine(key, 3, 1, "1003", "照明", 0, "15000", "10000");
    }
    void addLine(const std::string& key, int kou, int gyo, const char* code, const char* name, int kind,
                 const char* price, const char* cost) {
        addWork("M8MEISAI.DB", {{"fMisNo", key},
                                {"fKouNo", kou},
                                {"fGyoNo", gyo},
                                {"fHinCD", code},
                                {"fSHin", std::atoi(code)},
                                {"fGyoKu", kind},
                                {"fMei", name},
                                {"fMSu", "1"},
                                {"fGSu", "1"},
                                {"fMTan", price},
                                {"fMGen", cost},
                                {"fKin", price},
                                {"fGen", std::atof(cost)}});
    }

    // Every row of `table` whose fMisNo is `key`, in primary-key order; fMisNo left out.
    std::vector<Row> rowsOf(const char* table, const std::string& key) {
        return testsupport::RowsOfKey(*session_, table, key, false);
    }
    std::size_t rowCountOfKey(const std::string& key) { return testsupport::RowCountOfKey(*session_, key); }

    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path root_;
    std::unique_ptr<db::Session> session_;
};

}  // namespace estimate_test
