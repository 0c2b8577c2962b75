/*
 * Builds a throwaway folder tree with empty work and master tables, opens a data module over it,
 * and takes both down when the test ends. Tests seed rows through addWork and addMaster, which use
 * a table object of their own, or through add, which uses one of the data module's objects. The
 * files a test writes go into a third folder, beside the tables.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "tests/support/application.h"

// A data module over a work folder and a master folder of their own, for the export tests.
class ExportFixture {
public:
    using Values = std::vector<std::pair<const char*, db::Value>>;

    ExportFixture() {
        root_ = testsupport::FreshTestFolder("export-");
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "masters");
        std::filesystem::create_directories(root_ / "out");
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "masters")),
                                  core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // addRow opens its tables by these two names, so both have to be registered before a test
        // adds its first row.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "masters").string() + "/");
    }
    ~ExportFixture() {
        // Members are destroyed only after this body has run, so the data module is released by
        // hand before its folder is deleted. The error_code overload keeps a failed removal from
        // throwing out of the destructor.
        dbm_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ExportFixture(const ExportFixture&) = delete;
    ExportFixture& operator=(const ExportFixture&) = delete;

    void addWork(const char* table, const Values& values) {
        addRow(dbm_->Session0, "ZOLTINI6", table, values);
    }
    void addMaster(const char* table, const Values& values) {
        addRow(dbm_->Session1, "ZOLTTBL6", table, values);
    }
    // Only forms the path; the file exists once an export has written it.
    std::string out(const std::string& name) const { return (root_ / "out" / name).string(); }
    // Appends a row through one of the data module's own table objects, leaving it open or closed
    // as it was.
    static void add(db::Table& t, const Values& values) {
        const bool wasOpen = t.active();
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        if (!wasOpen) {
            t.close();
        }
    }

    std::filesystem::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;

private:
    static void addRow(db::Session& session, const char* alias, const char* table, const Values& values) {
        db::Table t(session, alias, table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
};
