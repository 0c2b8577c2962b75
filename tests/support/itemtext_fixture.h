/*
 * Sets up two temporary folders with empty tables, points two sessions of a data module at them,
 * and offers short helpers to fill and dump the tables. Unlike a gtest fixture it is a plain
 * class, so a test can hold it as a local or a member, and its lifetime bounds that of the
 * folders. No rows are seeded: a test adds the items, classes and units it needs.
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
#include "masters/unittable.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "tests/support/application.h"

// A data module over a work folder (with the unit codes of the price files) and an item master of
// its own, for the item text export and import.
class ItemTextFixture {
public:
    using Values = std::vector<std::pair<const char*, db::Value>>;

    ItemTextFixture() {
        root_ = testsupport::FreshTestFolder("itemtext-");
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "items");
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        // The unit table's definition comes from the masters code, so it is created separately, in
        // the same work folder that addUnit() reaches through ZOLTINI6.
        db::Database::open(db::Location::folderAt(root_ / "work"))->createTable(masters::TaniTblDef());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        // Only Session0 and Session2 get an alias here, as there is no master folder.
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    }
    ~ItemTextFixture() {
        // Releases the data module before its folders are deleted; the error code keeps a failed
        // deletion from throwing.
        dbm_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The destructor deletes the folder, so two objects must not share one root_.
    ItemTextFixture(const ItemTextFixture&) = delete;
    ItemTextFixture& operator=(const ItemTextFixture&) = delete;

    void addItem(const Values& values) { addRow(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB", values); }
    void addClass(int code, int category) {
        addRow(dbm_->Session2, "ZOLTHIN6", "M7HIMST.DB", {{"fCD", code}, {"fHinsyu", category}});
    }
    void addUnit(int code, const char* unit) {
        addRow(dbm_->Session0, "ZOLTINI6", "TaniTbl.db", {{"fCD", code}, {"fTan", unit}});
    }

    // Every item as "code|name|unit|price" lines, for comparisons of the whole master.
    std::vector<std::string> itemLines() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB");
        t.open();
        std::vector<std::string> lines;
        // Lines follow the table's own order, not the order of the addItem() calls; an empty
        // master gives an empty list.
        for (t.first(); !t.eof(); t.next()) {
            lines.push_back(t.field("fCD").asString() + "|" + t.field("fMei").asString() + "|" +
                            t.field("fTani").asString() + "|" + t.field("fTanka").asString());
        }
        return lines;
    }

    std::filesystem::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;

private:
    // Sets just the listed fields of the new row, which is stored by the final post().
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
