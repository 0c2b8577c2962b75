#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "platform/db/collation.h"
#include "platform/db/errors.h"
#include "platform/db/pgconn.h"
#include "platform/db/tableinfo.h"
#include "tests/platform/db/db_fixture.h"

namespace dbtest {
namespace {

using V = std::vector<db::Value>;

std::string pragma(db::Database& d, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.handle(), sql, -1, &s, nullptr);
    std::string r =
        sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    return r;
}

using SqliteDbTest = OnSqlite<DbTest>;

TEST_P(DbTest, StoredDefinitionServesLaterTableObjects) {
    auto d = database();
    d->createTable(lineDef());
    EXPECT_TRUE(d->tableExists("m8meisai.db"));
    EXPECT_EQ(d->tableNames(), std::vector<std::string>{"M8MEISAI.DB"});
    db::TableDef stored = d->tableDef("M8Meisai.Db");
    EXPECT_EQ(stored.fields.size(), lineDef().fields.size());
    EXPECT_EQ(stored.indexes.size(), 4u);
    EXPECT_TRUE(stored.indexes[3].caseInsensitive);

    db::Table t(*session, "zoltini6", "m8meisai.DB", "MEIIX5");
    t.open();
    EXPECT_EQ(t.definition().name, "M8MEISAI.DB");
    EXPECT_EQ(t.field("fkin").type(), db::FieldType::Text);
    EXPECT_EQ(t.field("FKIN").size(), 15);
    EXPECT_TRUE(d->checkIntegrity().empty());
    if (onServer())
        return;
    // Every index exists under its name in the database.
    for (const char* ix : {"MeiIX2", "MeiIX3", "MeiIX4", "MeiIX5"}) {
        std::string sql =
            std::string("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='M8MEISAI.DB$") + ix +
            "'";
        EXPECT_EQ(pragma(*d, sql.c_str()), "1") << ix;
    }
    EXPECT_EQ(pragma(*d, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma(*d, "PRAGMA synchronous"), "2");  // FULL
}

TEST_P(DbTest, CreateReplacesEmptyAndDrop) {
    auto d = database();
    d->createTable(lineDef());
    {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        addLine(t, "K", 0, 1);
        // A table open in this process is not replaced or dropped under its table objects.
        EXPECT_THROW(d->createTable(lineDef()), db::Error);
        EXPECT_THROW(d->dropTable("M8MEISAI.DB"), db::Error);
        d->emptyTable("m8meisai.db");
        t.first();
        EXPECT_TRUE(t.eof() && t.bof());
        addLine(t, "K", 0, 1);
    }
    db::TableDef changed = lineDef();
    changed.fields.push_back({"fNew", db::FieldType::Int16, 0});
    d->createTable(changed);
    db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 0);  // replaced: the rows are gone
    EXPECT_TRUE(t.findField("fNew"));
    t.close();
    d->dropTable("M8MEISAI.DB");
    d->dropTable("M8MEISAI.DB");  // a missing table is no error
    EXPECT_FALSE(d->tableExists("M8MEISAI.DB"));
    EXPECT_FALSE(t.exists());
    EXPECT_THROW(t.open(), db::Error);
}

// A table's definition is kept once read, until it may have changed: a definition replaced in a
// transaction that is rolled back is the old one again, also after another table's change brings
// the schema's version back to where it stood inside the transaction; one replaced by another
// program is read anew.
TEST_P(DbTest, ADefinitionIsReadAnewWhenARollbackOrAnotherProgramChangedIt) {
    auto d = database();
    d->createTable(lineDef());
    d->createTable(lineDef("M8WMEI.DB"));
    const auto fieldsOf = [&] {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        std::vector<std::string> names;
        for (const std::string extra : {"fInTx", "fOther"}) {
            if (t.findField(extra))
                names.push_back(extra);
        }
        return names;
    };
    EXPECT_TRUE(fieldsOf().empty());
    const auto withField = [](const std::string& table, const std::string& field) {
        db::TableDef def = lineDef(table);
        def.fields.push_back({field, db::FieldType::Int16, 0});
        return def;
    };
    std::string versionInside;
    {
        db::Transaction tx(*d);
        d->createTable(withField("M8MEISAI.DB", "fInTx"));
        EXPECT_EQ(fieldsOf(), std::vector<std::string>{"fInTx"});
        if (!onServer())
            versionInside = pragma(*d, "PRAGMA schema_version");
    }
    // The same change to the other table: the schema's version is what it was inside.
    d->createTable(withField("M8WMEI.DB", "fInTx"));
    if (!onServer())
        ASSERT_EQ(pragma(*d, "PRAGMA schema_version"), versionInside);
    EXPECT_TRUE(fieldsOf().empty()) << "rolled back";

    // Another program (a connection of its own) replaces the table.
    db::Database::open(db::Location::parse(location), "other")
        ->createTable(withField("M8MEISAI.DB", "fOther"));
    // A server's announcement reaches this connection a moment after the commit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fieldsOf() != std::vector<std::string>{"fOther"} && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fieldsOf(), std::vector<std::string>{"fOther"});
}

TEST_P(DbTest, InvalidDefinitionsAreRefused) {
    auto d = database();
    auto bad = [&](auto change) {
        db::TableDef def = lineDef();
        change(def);
        EXPECT_THROW(d->createTable(def), db::Error);
    };
    bad([](db::TableDef& x) { x.name = "a\"b"; });
    bad([](db::TableDef& x) { x.name = "zolt_tables"; });
    bad([](db::TableDef& x) { x.name = ""; });
    bad([](db::TableDef& x) { x.fields[1].name = "FMISNO"; });
    bad([](db::TableDef& x) { x.fields[0].size = 0; });
    bad([](db::TableDef& x) { x.keyFieldCount = 99; });
    bad([](db::TableDef& x) { x.indexes[0].fields.push_back("fNothing"); });
    bad([](db::TableDef& x) { x.indexes[1].name = "meiix2"; });
    bad([](db::TableDef& x) { x.fields.clear(); });
    bad([](db::TableDef& x) { x.indexes[2].fields.clear(); });
    EXPECT_TRUE(d->tableNames().empty());
}

// The stored definition of a table, damaged in the file (by a disk, or by hand): the table is
// refused by its name, never opened with a layout read half or with another table's rows.
TEST_F(SqliteDbTest, ADamagedStoredDefinitionIsRefusedNamingTheTable) {
    {
        auto d = database();
        d->createTable(lineDef());
        db::TableDef other = lineDef("M8OTHER.DB");
        d->createTable(other);
    }
    const std::string good = db::serialize(lineDef());
    const std::string fields = good.substr(good.find("\nF\t") + 1);
    const struct {
        const char* what;
        std::string def;
    } cases[] = {
        {"empty", ""},
        {"no header line", fields},
        {"a type no field has", "T\tM8MEISAI.DB\t1\nF\tfMisNo\tWideText\t12\n"},
        {"a line of no kind", good + "X\tsomething\n"},
        {"a size that is no number", "T\tM8MEISAI.DB\t1\nF\tfMisNo\tText\ttwelve\n"},
        {"a key of more fields than there are", "T\tM8MEISAI.DB\t2\nF\tfMisNo\tText\t12\n"},
        {"an index of a field not there", good + "I\tix9\t0\t0\t0\tfNothing\n"},
        {"the definition of another table", "T\tM8OTHER.DB\t3\n" + fields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open((folder / db::Database::kFileName).c_str(), &raw), SQLITE_OK);
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE zolt_tables SET def = ?1 WHERE name = 'M8MEISAI.DB'",
                                         -1, &s, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(s, 1, c.def.data(), static_cast<int>(c.def.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            EXPECT_EQ(sqlite3_changes(raw), 1);
            sqlite3_finalize(s);
            sqlite3_close(raw);
        }
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        try {
            t.open();
            ADD_FAILURE() << "opened with fields " << t.fieldCount() << " of " << t.definition().name;
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("テーブル定義が壊れています: M8MEISAI.DB"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(t.active());
    }
}

TEST_P(DbTest, CopyBackupAndIntegrity) {
    auto d = database();
    d->createTable(lineDef());
    d->createTable(lineDef("M8WMEI.DB"));
    {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        addLine(t, "K", 0, 1, "1001");
        addLine(t, "K", 0, 2, "1002");
    }
    std::string other = freshLocation("copy");
    {
        auto target = db::Database::open(db::Location::parse(other));
        d->copyTable("m8meisai.db", *target);
        EXPECT_EQ(target->tableNames(), std::vector<std::string>{"M8MEISAI.DB"});
        d->copyAllTables(*target);
        EXPECT_EQ(target->tableNames(), (std::vector<std::string>{"M8MEISAI.DB", "M8WMEI.DB"}));
        EXPECT_THROW(d->copyTable("M8MEISAI.DB", *d), db::Error);
    }
    db::Session s1("Session1", std::make_shared<db::Aliases>());
    db::Table copy(s1, other, "M8MEISAI.DB", "MeiIX2");
    copy.open();
    EXPECT_EQ(copy.recordCount(), 2);
    EXPECT_TRUE(copy.findKey({"K", "1002"}));  // indexes came along

    fs::path backup = folder / "backup.sqlite3";
    d->backupTo(backup);
    {
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(backup.c_str(), &b), SQLITE_OK);
        db::collation::registerOn(b);  // the schema names the layer's collation
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(b, "SELECT count(*) FROM \"M8MEISAI.DB\"", -1, &s, nullptr), SQLITE_OK)
            << sqlite3_errmsg(b);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 2);
        sqlite3_finalize(s);
        sqlite3_close(b);
    }
    EXPECT_FALSE(fs::exists(backup.string() + ".part" + std::to_string(::getpid())));
    EXPECT_THROW(d->backupTo(folder / "no" / "such" / "folder" / "x.sqlite3"), db::Error);
    // A target that cannot be replaced (a folder of its name) fails whole: the folder is kept and
    // no part of the copy is left beside it.
    const fs::path blocked = folder / "blocked.sqlite3";
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(d->backupTo(blocked), db::Error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_FALSE(fs::exists(blocked.string() + ".part" + std::to_string(::getpid())));
    // Stopped by whoever follows it: the earlier backup stays whole and nothing is left beside it.
    struct Stop {};
    const auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(backup);
    EXPECT_THROW(d->backupTo(backup, [] { throw Stop{}; }), Stop);
    EXPECT_TRUE(bytes(backup) == before);
    EXPECT_FALSE(fs::exists(backup.string() + ".part" + std::to_string(::getpid())));
    EXPECT_THROW(d->backupTo(folder / "stopped.sqlite3", [] { throw Stop{}; }), Stop);
    EXPECT_FALSE(fs::exists(folder / "stopped.sqlite3"));
    int told = 0;
    d->backupTo(folder / "told.sqlite3", [&told] { ++told; });
    EXPECT_GE(told, 1);

    d->rebuildIndexes("M8MEISAI.DB");
    EXPECT_TRUE(d->checkIntegrity().empty());
    copy.close();
}

TEST(DatabaseFiles, DamagedOrMissingGivesAClearErrorNamingTheFile) {
    fs::path dir = freshFolder("bad");
    {
        std::ofstream f(dir / "tables.sqlite3", std::ios::binary);
        f << std::string(4096, 'x');
    }
    try {
        db::Database::open(db::Location::folderAt(dir));
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "tables.sqlite3").string()), std::string::npos)
            << e.what();
    }
    // The damaged file is left as it was.
    EXPECT_EQ(fs::file_size(dir / "tables.sqlite3"), 4096u);
    try {
        db::Database::open(db::Location::folderAt(dir / "missing"));
        FAIL() << "no error";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    fs::remove_all(dir);
}

// Another program holds the file's write lock longer than a writer waits: the post is refused with
// words that name the file, stores nothing, and keeps the row typed; once the lock goes, the same
// post goes through.
TEST_F(SqliteDbTest, APostWhileAnotherProgramHoldsTheWriteLockIsRefusedNamingTheFile) {
    db::Database::configure(db::Location::folderAt(folder), {.busyTimeoutMs = 100});
    database()->createTable(lineDef());
    auto t = lines();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder / db::Database::kFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    t->append();
    t->field("fMisNo").setString("K");
    t->field("fKouNo").setInteger(0);
    t->field("fGyoNo").setInteger(1);
    try {
        t->post();
        ADD_FAILURE() << "posted under another program's lock";
    } catch (const db::Error& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("データベースは他のプログラムが使用中です: ")) << what;
        EXPECT_NE(what.find((folder / db::Database::kFileName).string()), std::string::npos) << what;
    }
    EXPECT_EQ(t->state(), db::TableState::Insert);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    t->post();
    t->refresh();
    EXPECT_EQ(t->recordCount(), 1);
    db::Database::configure(db::Location::folderAt(folder), {});
}

TEST_F(SqliteDbTest, OneConnectionPerFolderAndWorkFolderOptions) {
    auto a = db::Database::open(db::Location::folderAt(folder));
    auto b = db::Database::open(db::Location::folderAt(folder.string() + "/"));
    EXPECT_EQ(a.get(), b.get());
    db::Database::configure(db::Location::folderAt(folder), {.synchronousOff = true});
    EXPECT_EQ(pragma(*a, "PRAGMA synchronous"), "0");
    db::Database::configure(db::Location::folderAt(folder), {});
    EXPECT_EQ(pragma(*a, "PRAGMA synchronous"), "2");
}

// A copy reads its source a page of rows at a time (so that a large table on a server never comes
// as one long answer): tables empty, of exactly a page, and of several pages with a run of rows
// deleted across a page's end come over whole and in their order, to the other engine.
TEST_P(DbTest, ATableOfSeveralPagesCopiesWholeAndInOrder) {
    struct Case {
        int rows;
        int deletedFrom, deletedTo;  // codes deleted before the copy
    };
    const std::string other =
        onServer() ? freshFolder("pages").string() : PgServer::shared().freshUri("pages");
    auto target = db::Database::open(db::Location::parse(other));
    auto source = database();
    int n = 0;
    for (const Case& c : {Case{0, 0, -1}, Case{1000, 0, -1}, Case{2500, 990, 1010}}) {
        SCOPED_TRACE(c.rows);
        db::TableDef d;
        d.name = "P" + std::to_string(n++) + ".DB";
        d.fields = {{"fCD", db::FieldType::Int32, 0}, {"fName", db::FieldType::Text, 20}};
        d.keyFieldCount = 1;
        source->createTable(d);
        source->exec("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < " +
                     std::to_string(c.rows) + ") INSERT INTO \"" + d.name +
                     "\"(\"fCD\", \"fName\") SELECT n, 'n' || n FROM g WHERE n <= " + std::to_string(c.rows));
        source->exec("DELETE FROM \"" + d.name + "\" WHERE \"fCD\" BETWEEN " + std::to_string(c.deletedFrom) +
                     " AND " + std::to_string(c.deletedTo));
        const std::uint64_t trips = onServer() ? source->server().roundTrips() : 0;
        source->copyTable(d.name, *target);
        if (onServer()) {
            EXPECT_GE(source->server().roundTrips() - trips, static_cast<std::uint64_t>(c.rows / 1000 + 1));
        }
        db::Session check("Pages", std::make_shared<db::Aliases>());
        db::Table t(check, other, d.name);
        t.open();
        std::vector<std::string> got, expected;
        for (int code = 1; code <= c.rows; ++code) {
            if (code < c.deletedFrom || code > c.deletedTo) {
                expected.push_back(std::to_string(code) + " n" + std::to_string(code));
            }
        }
        for (t.first(); !t.eof(); t.next()) {
            got.push_back(t.field("fCD").asString() + " " + t.field("fName").asString());
        }
        EXPECT_EQ(got, expected);
    }
}

// An office's masters go to a server and come back to a folder whole: definitions, indexes, every
// value (texts, blanks, reals, blobs) and the row order of every index.
TEST_F(SqliteDbTest, AWholeLocationCopiesToAServerAndBack) {
    auto d = database();
    d->createTable(lineDef());
    d->createTable(lineDef("M8WMEI.DB"));
    {
        auto t = lines();
        addLine(*t, "見積1", 0, 2, "ｺﾝｸﾘｰﾄ");
        addLine(*t, "見積1", 0, 1, "");
        addLine(*t, "abc", 1, 1, "鉄筋D13", 3);
        t->first();
        t->edit();
        t->field("fImage").setBlob(std::string("\x00\x01\xff jpeg", 8));
        t->field("fKake").setFloat(0.1);
        t->post();
    }
    const std::string server = PgServer::shared().freshUri("copy");
    auto s = db::Database::open(db::Location::parse(server));
    using Copied = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(d->copyAllTables(*s), (Copied{{"M8MEISAI.DB", 3}, {"M8WMEI.DB", 0}}));
    const std::string back = freshLocation("back");
    EXPECT_EQ(s->copyAllTables(*db::Database::open(db::Location::parse(back))),
              (Copied{{"M8MEISAI.DB", 3}, {"M8WMEI.DB", 0}}));
    // Stopped after a row: no file; then whole.
    struct Stop {};
    EXPECT_THROW(s->backupTo(folder / "backup.sqlite3", [] { throw Stop{}; }), Stop);
    EXPECT_FALSE(fs::exists(folder / "backup.sqlite3"));
    s->backupTo(folder / "backup.sqlite3");
    EXPECT_TRUE(fs::exists(folder / "backup.sqlite3"));
    auto rows = [&](const std::string& where, const std::string& index) {
        db::Table t(*session, where, "M8MEISAI.DB", index);
        t.open();
        std::vector<std::string> out;
        for (; !t.eof(); t.next()) {
            std::string row;
            for (int i = 0; i < t.fieldCount(); ++i)
                row += (t.field(i).isNull() ? "<blank>" : t.field(i).asString()) + "|";
            out.push_back(row);
        }
        return out;
    };
    for (const char* index : {"", "MeiIX2", "MeiIX5"}) {
        EXPECT_EQ(rows(server, index), rows(location, index)) << index;
        EXPECT_EQ(rows(back, index), rows(location, index)) << index;
    }
}

TEST_P(DbTest, TransactionsCommitOrRollBackEveryTable) {
    auto d = database();
    d->createTable(lineDef());
    d->createTable(lineDef("M8WMEI.DB"));
    db::Table a(*session, "ZOLTINI6", "M8MEISAI.DB");
    db::Table b(*session, "ZOLTINI6", "M8WMEI.DB");
    a.open();
    b.open();
    addLine(a, "K", 0, 1);
    try {
        db::Transaction tx(*d);
        addLine(a, "K", 0, 2);
        addLine(b, "K", 0, 1);
        a.first();
        a.del();
        {
            db::Transaction inner(*d);  // nested: a savepoint
            addLine(b, "K", 0, 2);
            inner.commit();
        }
        EXPECT_EQ(b.recordCount(), 2);
        throw std::runtime_error("half-way");
    } catch (const std::runtime_error&) {
    }
    // Nothing of the failed transaction is left, and the table objects see it.
    EXPECT_FALSE(d->inTransaction());
    a.first();
    EXPECT_EQ(walk(a), std::vector<std::string>{"K/0/1"});
    EXPECT_EQ(b.recordCount(), 0);

    {
        db::Transaction tx(*d);
        addLine(b, "K", 0, 1);
        try {
            db::Transaction inner(*d);
            addLine(b, "K", 0, 2);
            addLine(b, "K", 0, 2);  // key violation rolls back the inner part only
            inner.commit();
        } catch (const db::KeyViolation&) {
            b.cancel();
        }
        tx.commit();
    }
    EXPECT_EQ(b.recordCount(), 1);
}

// A scope left without commit() - an early return, a forgotten commit, a nested part given up - keeps
// nothing, and ending a transaction never throws.
TEST_P(DbTest, TransactionKeepsOnlyWhatWasCommitted) {
    static_assert(std::is_nothrow_destructible_v<db::Transaction>);
    auto d = database();
    d->createTable(lineDef());
    db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
    t.open();
    auto addUnless = [&](int no, bool leaveEarly) {
        db::Transaction tx(*d);
        addLine(t, "K", 0, no);
        if (leaveEarly)
            return;
        tx.commit();
    };
    addUnless(1, false);
    addUnless(2, true);
    addUnless(5, true);  // a connection's later rollbacks revert as its first did
    EXPECT_FALSE(d->inTransaction());
    {
        db::Transaction tx(*d);
        addLine(t, "K", 0, 3);
        {
            db::Transaction inner(*d);
            addLine(t, "K", 0, 4);  // the savepoint is given up, the outer part kept
        }
        tx.commit();
    }
    t.first();
    EXPECT_EQ(walk(t), (std::vector<std::string>{"K/0/1", "K/0/3"}));
}

TEST_P(DbTest, SessionsAliasesAndClosingASessionsTables) {
    database()->createTable(lineDef());
    std::string masters = freshLocation("m");
    db::Database::open(db::Location::parse(masters))->createTable(lineDef());
    auto aliases = std::make_shared<db::Aliases>();
    db::Session s0("Session0", aliases), s2("Session2", aliases), s3("Session3", aliases);
    s0.addAlias("ZOLTINI6", location);
    s2.addAlias("ZOLTHIN6", location);
    s3.modifyAlias("zolthin6", masters);  // one alias list: s2 sees the change
    EXPECT_EQ(s2.location("ZOLTHIN6"), db::Location::parse(masters));
    EXPECT_TRUE(s3.isAlias("ZoltIni6"));
    EXPECT_THROW(s3.modifyAlias("ZOLTXXX6", "/"), db::Error);
    EXPECT_THROW(s3.location("ZOLTXXX6"), db::Error);

    db::Table work(s0, "ZOLTINI6", "M8MEISAI.DB");
    db::Table item(s2, "ZOLTHIN6", "M8MEISAI.DB");
    work.open();
    item.open();
    addLine(item, "in-masters", 0, 1);
    EXPECT_EQ(work.recordCount(), 0);
    s2.closeAllTables();
    EXPECT_FALSE(item.active());
    EXPECT_TRUE(work.active());
    // Re-pointing the alias and re-opening moves the table object.
    s2.modifyAlias("ZOLTHIN6", location);
    item.open();
    EXPECT_EQ(item.recordCount(), 0);
    item.close();
    s2.modifyAlias("ZOLTHIN6", masters);
    item.open();
    EXPECT_EQ(item.recordCount(), 1);
    EXPECT_EQ(s2.tables().size(), 1u);

    db::Table unknown(s0, "NOALIAS", "M8MEISAI.DB");
    EXPECT_THROW(unknown.open(), db::Error);
    // A session that ends first closes its table objects and leaves them without a session.
    std::unique_ptr<db::Table> orphan;
    {
        db::Session gone("Gone", aliases);
        orphan = std::make_unique<db::Table>(gone, "ZOLTINI6", "M8MEISAI.DB");
        orphan->open();
    }
    EXPECT_FALSE(orphan->active());
    EXPECT_THROW(orphan->open(), db::Error);
    orphan.reset();
    // Pointing an alias moves the network control folder with it.
    s0.point("ZOLTINI6", db::Location::folderAt(folder));
    EXPECT_EQ(s0.netFileDir().kept(), folder.string() + "/");
    EXPECT_EQ(s2.location("zoltini6"), db::Location::folderAt(folder.string() + "/"));
    item.close();
}

DB_ENGINES(DbTest);

}  // namespace
}  // namespace dbtest
