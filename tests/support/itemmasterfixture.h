/*
 * Gives each test a throwaway set of database folders on disk and a data module whose sessions
 * point at them. The constructor works in dependency order: folders, tables, data module, aliases,
 * box answers, then seed rows, which go through those aliases. The helpers open a table of their
 * own on the data module's sessions for each call, so what a test adds or reads back goes through
 * the database and not through the data module's own table objects. The destructor takes
 * everything down again, including the environment variable.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/setitems.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

// A data module over a work folder, a master folder and one item master of its own: classes 3, 4
// and 7 with a few items and a set, and answers to every message box that the test chooses.
namespace hintest {

namespace fs = std::filesystem;
using Values = std::vector<std::pair<const char*, db::Value>>;

// The handlers installed here capture `this`, so the object must stay in place while they are
// active.
class ItemMasterFixture : public ::testing::Test {
protected:
    // Runs once, before the first fixture of the suite is constructed, so the application exists
    // by the time the constructor needs it.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    ItemMasterFixture() {
        root_ = testsupport::FreshTestFolder("hin-");
        for (const char* folder : {"work", "master", "items"}) {
            fs::create_directories(root_ / folder);
        }
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "work")),
                                  core::adminTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // The pairing of session and alias here must match sessionOf(), which the row helpers use
        // to reach the same folders.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. An unset variable leaves savedRegistry_ empty, which the destructor tells
        // apart from one set to empty text.
        if (const char* old = std::getenv("ZOLT6_REGISTRY")) {
            savedRegistry_ = old;
        }
        ::setenv("ZOLT6_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        // answer_ is read when a box is asked, so a test can change it between two steps.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m);
            return answer_;
        });
        boxAnswers_->answerInputs([this](const ui::InputRequest&) { return input_; });

        add(core::tablefile::M8drv, "ZOLTINI6", {{"fHikCD", 1}});
        add(core::tablefile::M6hink, "ZOLTINI6", {{"fCD", 1}, {"fMei", "標準"}, {"fPath", "items/"}});
        for (int c : {3, 4, 7}) {
            addClass(c);
        }
        // A fresh fixture makes itemCodes() return 3001, 3002, 3005, 4001: a gap after 3002 and
        // nothing in the 7000s. No set rows are seeded; tests add them with addSetRow().
        addItem(3001, "ABC-1", "鋼材");
        addItem(3002, "abd-2", "ボルト");
        addItem(3005, "X-9", "ナット");
        addItem(4001, "Q-1", "塗料");
        // The data module keeps the settings record open for the whole run.
        dbm_->TblDrv.open();
    }

    ~ItemMasterFixture() override {
        // Must go first: members are destroyed in reverse order, so messages_ and answer_ would
        // otherwise be gone while the handlers that use them were still installed.
        boxAnswers_.reset();
        if (savedRegistry_) {
            ::setenv("ZOLT6_REGISTRY", savedRegistry_->c_str(), 1);
        } else {
            ::unsetenv("ZOLT6_REGISTRY");
        }
        // The data module holds a table open in these folders, so it is released before they are
        // deleted.
        dbm_.reset();
        // With an error code, remove_all reports a failed deletion without throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Any name other than the first two yields Session2.
    db::Session& sessionOf(std::string_view alias) {
        return alias == "ZOLTINI6" ? dbm_->Session0 : alias == "ZOLTTBL6" ? dbm_->Session1 : dbm_->Session2;
    }

    void add(std::string_view table, std::string_view alias, const Values& values) {
        db::Table t(sessionOf(alias), std::string(alias), std::string(table));
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void addClass(int code) {
        add(core::tablefile::M7HIMST, "ZOLTHIN6", {{"fCD", code}, {"fHinsyu", 100}, {"fMei", "分類"}});
    }
    // The flag is stored as given and no set rows are written; addSetRow() in turn leaves the flag
    // alone, so a test that needs both calls both.
    void addItem(int code, const char* partNumber, const char* name, const char* flag = "") {
        add(core::tablefile::M8HINMEI, "ZOLTHIN6",
            {{"fCD", code}, {"fHinban", partNumber}, {"fMei", name}, {"fSetFlg", flag}, {"fColor", 255}});
    }
    // The previous codes start equal to the current ones: addSetRow(7001, 1, 3001) reads back from
    // setRows() as {7001, 1, 3001, 7001, 3001}.
    void addSetRow(int code, int gyo, int member) {
        add(core::tablefile::M6HINSET, "ZOLTHIN6",
            {{"fCD", code},
             {"fGyo", gyo},
             {"fHinCD", member},
             {"fbai", 1},
             {"foCD", code},
             {"foHinCD", member}});
    }

    core::ItemMasterTables tables() { return {dbm_->Session2, "ZOLTHIN6"}; }

    // The item codes of the item master in code order.
    std::vector<int> itemCodes() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(t.field("fCD").asInteger());
        }
        return out;
    }
    std::string flagOf(int code) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        // The placeholder keeps a missing item distinct from an item whose flag is empty.
        return t.findKey({code}) ? t.field("fSetFlg").asString() : std::string("(none)");
    }
    // Every set row as (set, row, member, previous set, previous member), in key order.
    struct SetRowView {
        int fCD, fGyo, fHinCD, foCD, foHinCD;
        bool operator==(const SetRowView&) const = default;
    };
    std::vector<SetRowView> setRows() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M6HINSET));
        t.open();
        std::vector<SetRowView> out;
        for (t.first(); !t.eof(); t.next()) {
            // The values fill SetRowView by position, so their order must follow its declaration.
            out.push_back({t.field("fCD").asInteger(), t.field("fGyo").asInteger(),
                           t.field("fHinCD").asInteger(), t.field("foCD").asInteger(),
                           t.field("foHinCD").asInteger()});
        }
        return out;
    }
    std::vector<int> classCodes() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M7HIMST));
        t.open();
        std::vector<int> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(t.field("fCD").asInteger());
        }
        return out;
    }
    // Texts come in the order the boxes were asked and accumulate over the whole test.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const ui::Message& m : messages_) {
            out.push_back(m.text);
        }
        return out;
    }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<ui::Message> messages_;
    ui::Answer answer_ = ui::Answer::Ok;
    // Returned as it stands to every input request; it holds nothing until a test sets it.
    std::optional<std::string> input_;
    std::optional<std::string> savedRegistry_;
};

}  // namespace hintest
