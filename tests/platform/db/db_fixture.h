/*
 * Gives table-layer tests a fresh, empty database for each test on either engine. SetUp picks the
 * location by engine and registers it in the session under the alias that lines() opens; TearDown
 * drops the session and then deletes the folders. No table exists at first, so a test creates one
 * through database(), usually from lineDef(), before it calls lines(). addLine() and walk() then
 * fill the table and read it back as short strings that are easy to compare.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/db/tabledef.h"
#include "tests/support/pgserver.h"
#include "tests/support/waitlimit.h"

namespace dbtest {

namespace fs = std::filesystem;

inline fs::path freshFolder(const std::string& tag) {
    static std::atomic<int> n{0};
    // With tag "t", process 1234 and a first call this ends in zolt_db_t_1234_0. The process id
    // keeps test programs running side by side apart, the counter the calls within one.
    fs::path p = fs::temp_directory_path() /
                 ("zolt_db_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    // A process id can come round again, so a folder left by an earlier run is emptied first.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

using testsupport::WaitLimit;

// The detail-line layout: key fMisNo;fKouNo;fGyoNo, the fourteen amount columns fKin..fEGen2 at
// positions 19..32, and the secondary indexes of the line table.
inline db::TableDef lineDef(const std::string& name = "M8MEISAI.DB") {
    using T = db::FieldType;
    db::TableDef d;
    d.name = name;
    // Tests also address fields by position, counted from 0 (8 is fMei, 11 is fTani), so a field
    // put in earlier shifts them.
    d.fields = {{"fMisNo", T::Text, 12},  {"fKouNo", T::Int16, 0},  {"fGyoNo", T::Int16, 0},
                {"fHinCD", T::Text, 16},  {"fGyoKu", T::Int16, 0},  {"fHinsyu", T::Int16, 0},
                {"fSHin", T::Int32, 0},   {"fHinban", T::Text, 64}, {"fMei", T::Text, 80},
                {"fMSu", T::Text, 11},    {"fGSu", T::Text, 11},    {"fTani", T::Text, 4},
                {"fKake", T::Float, 0},   {"fMTan", T::Text, 13},   {"fMasTan", T::Float, 0},
                {"fMGen", T::Text, 13},   {"fMasGen", T::Float, 0}, {"fMKake1", T::Float, 0},
                {"fMKake2", T::Float, 0}, {"fKin", T::Text, 15},    {"fGen", T::Float, 0},
                {"fZai", T::Float, 0},    {"fZGen", T::Float, 0},   {"fRoumu", T::Float, 0},
                {"fRGen", T::Float, 0},   {"fKeihi", T::Float, 0},  {"fKGen", T::Float, 0},
                {"fEKei", T::Float, 0},   {"fEGen", T::Float, 0},   {"fEKei1", T::Float, 0},
                {"fEGen1", T::Float, 0},  {"fEKei2", T::Float, 0},  {"fEGen2", T::Float, 0},
                {"fBikou", T::Text, 30},  {"fImage", T::Binary, 1}, {"fDate", T::Timestamp, 0}};
    d.keyFieldCount = 3;
    d.indexes = {{"MeiIX2", {"fMisNo", "fHinCD"}},
                 {"MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}},
                 {"MeiIX4", {"fMisNo", "fKouNo", "fGyoKu"}},
                 {"MeiIX5", {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"}, false, true}};
    return d;
}

// The engines every test of the layer runs on: a folder's SQLite file, and a schema of a throwaway
// database server started for the test program.
enum class Engine { Sqlite, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Server";
}

// Engine and engineName are unqualified here, so use this where the names of dbtest are visible.
#define DB_ENGINES(fixture) \
    INSTANTIATE_TEST_SUITE_P(Engines, fixture, ::testing::Values(Engine::Sqlite, Engine::Server), engineName)

class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    // GetParam() works only inside a TEST_P test; a fixture used with TEST_F has to override this.
    // SetUp calls it, so the answer must be ready by then.
    virtual Engine engine() const { return GetParam(); }
    bool onServer() const { return engine() == Engine::Server; }

    void SetUp() override {
        folder = freshFolder("t");  // scratch files (backups) on either engine
        location = onServer() ? PgServer::shared().freshUri("t") : folder.string();
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", location);
    }
    void TearDown() override {
        // The session goes before its folder, so that it does not hold files being deleted. The
        // error_code overloads do not throw, so one folder that cannot be removed does not stop
        // the rest.
        session.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
        for (const fs::path& p : folders_)
            fs::remove_all(p, ec);
    }

    // A new empty location of the test's engine: a folder or a schema on the server.
    std::string freshLocation(const std::string& tag) {
        if (onServer())
            return PgServer::shared().freshUri(tag);
        // Remembered so that TearDown deletes it.
        folders_.push_back(freshFolder(tag));
        return folders_.back().string();
    }

    // Goes by the location itself, not through the session's alias.
    std::shared_ptr<db::Database> database() { return db::Database::open(db::Location::parse(location)); }

    // Without an index the rows come in key order; with one, findKey() takes that index's fields.
    std::unique_ptr<db::Table> lines(const std::string& index = {}) {
        auto t = std::make_unique<db::Table>(*session, "ZOLTINI6", "M8MEISAI.DB", index);
        t->open();
        return t;
    }

    // Leaves the table standing on the new row. A duplicate of the three key fields makes post()
    // throw KeyViolation, with the table still in insert state.
    static void addLine(db::Table& t, const std::string& misNo, int kou, int gyo,
                        const std::string& hinCD = {}, int hinsyu = 0, int gyoKu = 0) {
        t.append();
        t.field("fMisNo").setString(misNo);
        t.field("fKouNo").setInteger(kou);
        t.field("fGyoNo").setInteger(gyo);
        // An empty code leaves the field null instead of storing an empty string.
        if (!hinCD.empty())
            t.field("fHinCD").setString(hinCD);
        t.field("fHinsyu").setInteger(hinsyu);
        t.field("fGyoKu").setInteger(gyoKu);
        // A value that tells rows apart: kou 2, gyo 3 gives 203.
        t.field("fGen").setFloat(kou * 100 + gyo);
        t.post();
    }

    // "misNo/kou/gyo" of every row from the current one on, walking with next().
    static std::vector<std::string> walk(db::Table& t) {
        std::vector<std::string> keys;
        // There is no first() here, so callers position the table beforehand; afterwards it is at
        // eof. An active range or filter limits the rows.
        for (; !t.eof(); t.next())
            keys.push_back(t.field("fMisNo").asString() + "/" + t.field("fKouNo").asString() + "/" +
                           t.field("fGyoNo").asString());
        return keys;
    }

    fs::path folder;
    std::string location;
    std::unique_ptr<db::Session> session;

private:
    std::vector<fs::path> folders_;
};

// A fixture for tests of what only the embedded engine has (its file, its pragmas, its plans).
template <class Base>
class OnSqlite : public Base {
protected:
    Engine engine() const override { return Engine::Sqlite; }
};

}  // namespace dbtest
