#include <libpq-fe.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/serverwords.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/pgconn.h"
#include "platform/db/tableinfo.h"
#include "tests/platform/db/db_fixture.h"
#include "tests/support/mutelistener.h"

namespace dbtest {
namespace {

// Two programs on one location: sessions with connections of their own, each with a supplier
// table object, as two estimators' master dialogs would have.
class Concurrency : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        using T = db::FieldType;
        db::TableDef d;
        d.name = "M6HAT.db";
        d.fields = {{"fCD", T::Int32, 0}, {"fName", T::Text, 20}, {"fTel", T::Text, 15}};
        d.keyFieldCount = 1;
        database()->createTable(d);
        for (const char* who : {"A", "B"}) {
            auto s = std::make_unique<db::Session>(who, std::make_shared<db::Aliases>());
            s->setConnectionName(who);
            s->addAlias("ZOLTTBL6", location);
            sessions.push_back(std::move(s));
        }
        a = open(0);
        b = open(1);
        add(*a, 32, "Aoki");
        b->refresh();
    }
    void TearDown() override {
        a.reset();
        b.reset();
        sessions.clear();
        DbTest::TearDown();
    }
    std::unique_ptr<db::Table> open(int who) {
        auto t =
            std::make_unique<db::Table>(*sessions[static_cast<std::size_t>(who)], "ZOLTTBL6", "M6HAT.db");
        t->open();
        return t;
    }
    static void add(db::Table& t, int cd, const std::string& name) {
        t.append();
        t.field("fCD").setInteger(cd);
        t.field("fName").setString(name);
        t.post();
    }
    static void rename(db::Table& t, int cd, const std::string& name) {
        ASSERT_TRUE(t.findKey({cd}));
        t.edit();
        t.field("fName").setString(name);
        t.post();
    }
    static std::string storedName(db::Table& t, int cd) {
        t.refresh();
        return t.findKey({cd}) ? t.field("fName").asString() : "(none)";
    }
    // B shows row 32 as "Aoki"; A renames it "Akai"; `b2`, another table object of B's program,
    // notices A's commit, and B's read of the field takes the new name in without a move.
    void takeInAnotherProgramsChange(db::Table& b2) {
        ASSERT_TRUE(b->findKey({32}));
        EXPECT_EQ(b->field("fName").asString(), "Aoki");
        rename(*a, 32, "Akai");
        settle();
        b2.first();
        EXPECT_EQ(b->field("fName").asString(), "Akai");
    }
    // Lets the polling of other programs' commits run at the next move.
    static void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(db::Database::kRemoteCheckIntervalMs + 10));
    }

    std::vector<std::unique_ptr<db::Session>> sessions;
    std::unique_ptr<db::Table> a, b;
};

TEST_P(Concurrency, APostOverARowChangedMeanwhileIsRefusedAndOverwritesNothing) {
    ASSERT_NE(&a->database(), &b->database());
    for (bool waited : {false, true}) {
        const std::string theirs = waited ? "Akai2" : "Akai";
        ASSERT_TRUE(b->findKey({32}));  // B's dialog shows the row
        EXPECT_EQ(b->field("fCD").asInteger(), 32);
        EXPECT_NE(b->field("fName").asString(), theirs);
        rename(*a, 32, theirs);
        // Whether or not B has noticed A's commit before it starts editing, B edits what it showed.
        if (waited)
            settle();
        b->edit();
        b->field("fName").setString("Baba");
        try {
            b->post();
            FAIL() << "B's post overwrote A's change";
        } catch (const db::RowConflict& e) {
            EXPECT_EQ(e.table(), "M6HAT.db");
            EXPECT_EQ(e.key(), std::vector<std::string>{"32"});
            EXPECT_FALSE(e.deleted());
            EXPECT_NE(std::string(e.what()).find("M6HAT.db (32)"), std::string::npos) << e.what();
        }
        // B keeps what was typed; the stored row is A's.
        EXPECT_EQ(b->state(), db::TableState::Edit);
        EXPECT_EQ(b->field("fName").asString(), "Baba");
        EXPECT_EQ(storedName(*a, 32), theirs);
        b->cancel();
        b->refresh();
        EXPECT_EQ(b->field("fName").asString(), theirs);
    }
    // Read anew, B's change goes through, and A's next edit sees it.
    b->refresh();
    rename(*b, 32, "Baba");
    EXPECT_EQ(storedName(*a, 32), "Baba");
    // Changes through table objects of the same program are no conflict: they are read anew.
    auto b2 = open(1);
    rename(*b2, 32, "Bito");
    rename(*b, 32, "Bando");
    EXPECT_EQ(storedName(*a, 32), "Bando");
    // A row changed while an edit of it is open: through this program's other table object it
    // goes through with both changes, through another program's it is refused.
    for (bool ownProgram : {true, false}) {
        b->refresh();
        ASSERT_TRUE(b->findKey({32}));
        EXPECT_EQ(b->field("fName").asString(), ownProgram ? "Bando" : "Bessho");
        b->edit();
        b->field("fTel").setString(ownProgram ? "03-1111" : "03-2222");
        db::Table& other = ownProgram ? *b2 : *a;
        other.refresh();
        rename(other, 32, ownProgram ? "Bessho" : "Arai");
        if (ownProgram) {
            b->post();
            EXPECT_EQ(storedName(*a, 32), "Bessho");
            EXPECT_EQ(a->field("fTel").asString(), "03-1111");
        } else {
            EXPECT_THROW(b->post(), db::RowConflict);
            EXPECT_EQ(b->state(), db::TableState::Edit);
            b->cancel();
            EXPECT_EQ(storedName(*a, 32), "Arai");
            EXPECT_EQ(a->field("fTel").asString(), "03-1111");
        }
    }
}

// A window that reads the current row's field again (to compare what was typed into a cell with
// it) after another table object of its program has noticed another program's commit takes that
// change in without showing it: the edit that follows still checks the row as it was shown, until
// the row is read anew by a refresh or a move.
TEST_P(Concurrency, AFieldReadThatTakesInAnotherProgramsChangeHidesNothingFromThePost) {
    auto b2 = open(1);
    takeInAnotherProgramsChange(*b2);
    b->edit();
    b->field("fName").setString("Baba");
    EXPECT_THROW(b->post(), db::RowConflict);
    EXPECT_EQ(storedName(*a, 32), "Akai");
    b->cancel();
    // Refreshed, the row is seen as it is: the same edit goes through, and so does the next one.
    b->refresh();
    rename(*b, 32, "Baba");
    EXPECT_EQ(storedName(*a, 32), "Baba");
    rename(*b, 32, "Bito");
    EXPECT_EQ(storedName(*a, 32), "Bito");
    // Moved away and back, likewise.
    rename(*a, 32, "Arai");
    settle();
    b2->first();
    EXPECT_EQ(b->field("fName").asString(), "Arai");
    add(*a, 40, "Abe");
    ASSERT_TRUE(b->findKey({40}));
    rename(*b, 32, "Bando");
    EXPECT_EQ(storedName(*a, 32), "Bando");
}

// Likewise for a delete: the row is deleted only as it was shown, so another program's change that
// a field read took in unseen is never deleted with it.
TEST_P(Concurrency, AFieldReadThatTakesInAnotherProgramsChangeHidesNothingFromTheDelete) {
    auto b2 = open(1);
    takeInAnotherProgramsChange(*b2);
    EXPECT_THROW(b->del(), db::RowConflict);
    EXPECT_EQ(storedName(*a, 32), "Akai");
    // Refreshed, the row is seen as it is and goes.
    b->refresh();
    ASSERT_TRUE(b->findKey({32}));
    b->del();
    EXPECT_EQ(storedName(*a, 32), "(none)");
}

// A field first read during an edit can take in another program's change that the post does not
// check (the row's shown values did not hold it). Once this object's own post has gone through,
// that older row is no longer what it shows: its next edit of the row is no conflict.
TEST_P(Concurrency, AFieldTakenInDuringAnEditDoesNotOutliveTheObjectsOwnPost) {
    auto b2 = open(1);
    for (int walk = 0; walk < 2; ++walk) {
        for (b->first(); !b->eof(); b->next()) {
            EXPECT_FALSE(b->field("fName").asString().empty());
        }
    }
    b->refresh();
    b->first();
    b->edit();
    EXPECT_EQ(b->field("fTel").asString(), "");
    ASSERT_TRUE(a->findKey({32}));
    a->edit();
    a->field("fTel").setString("03");
    a->post();
    settle();
    b2->first();  // notices A's commit for the whole program
    b->field("fName").setString("Baba");
    EXPECT_EQ(b->field("fTel").asString(), "03");
    b->post();
    EXPECT_EQ(storedName(*a, 32), "Baba");
    b->edit();
    b->field("fName").setString("Bito");
    EXPECT_NO_THROW(b->post());
    EXPECT_EQ(storedName(*a, 32), "Bito");
    EXPECT_EQ(a->field("fTel").asString(), "03");
}

TEST_P(Concurrency, AnEditOfARowDeletedMeanwhileSaysSo) {
    ASSERT_TRUE(b->findKey({32}));
    EXPECT_EQ(b->field("fCD").asInteger(), 32);
    ASSERT_TRUE(a->findKey({32}));
    a->del();
    b->edit();
    b->field("fTel").setString("03-1234");
    try {
        b->post();
        FAIL() << "no error";
    } catch (const db::RowConflict& e) {
        EXPECT_TRUE(e.deleted());
        EXPECT_EQ(e.key(), std::vector<std::string>{"32"});
    }
    EXPECT_EQ(b->state(), db::TableState::Edit);
    b->cancel();
    b->refresh();
    EXPECT_EQ(b->recordCount(), 0);
}

// A delete checks the row as this object showed it, as a post does: a change or a delete made
// elsewhere since is refused with the object that asked, and nothing is deleted.
TEST_P(Concurrency, ADeleteOfARowChangedOrDeletedMeanwhileIsRefused) {
    auto a2 = open(0);  // a second object of A's program on the same table
    for (bool waited : {false, true}) {
        SCOPED_TRACE(waited);
        b->refresh();
        ASSERT_TRUE(b->findKey({32}));
        const std::string before = b->field("fName").asString();
        rename(*a, 32, before + "x");
        if (waited)
            settle();
        try {
            b->del();
            FAIL() << "B deleted a row it had not seen changed";
        } catch (const db::RowConflict& e) {
            EXPECT_FALSE(e.deleted());
            EXPECT_EQ(e.key(), std::vector<std::string>{"32"});
            EXPECT_EQ(e.source(), b.get());
        }
        EXPECT_EQ(storedName(*a, 32), before + "x");
    }
    b->refresh();
    ASSERT_TRUE(b->findKey({32}));
    ASSERT_TRUE(a->findKey({32}));
    a->del();
    try {
        b->del();
        FAIL() << "no error";
    } catch (const db::RowConflict& e) {
        EXPECT_TRUE(e.deleted());
        EXPECT_EQ(e.source(), b.get());
    }
    // A row as read is deleted; its own program's other object is no other workstation.
    add(*a, 33, "Aida");
    ASSERT_TRUE(a2->findKey({33}));
    rename(*a, 33, "Aizawa");
    a2->del();
    EXPECT_EQ(storedName(*b, 33), "(none)");
}

TEST_P(Concurrency, OneNewCodeTwiceIsAKeyViolationAndListsSeeOthersRows) {
    EXPECT_EQ(b->recordCount(), 1);
    add(*a, 40, "Abe");
    b->append();
    b->field("fCD").setInteger(40);
    b->field("fName").setString("Ban");
    EXPECT_THROW(b->post(), db::KeyViolation);
    EXPECT_EQ(b->state(), db::TableState::Insert);
    b->cancel();
    EXPECT_EQ(storedName(*a, 40), "Abe");
    // B's list counts and walks A's rows without being opened again.
    add(*a, 41, "Ando");
    EXPECT_EQ(b->recordCount(), 3);
    settle();
    std::vector<int> codes;
    for (b->first(); !b->eof(); b->next())
        codes.push_back(static_cast<int>(b->field("fCD").asInteger()));
    EXPECT_EQ(codes, (std::vector<int>{32, 40, 41}));
}

class ServerConnection : public Concurrency {};

TEST_P(ServerConnection, ALostConnectionIsReportedAndTheNextOperationReconnects) {
    ASSERT_TRUE(a->findKey({32}));
    a->edit();
    a->field("fName").setString("Akai");
    PgServer::shared().restart();  // every connection is cut
    try {
        a->post();
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << typeid(e).name() << ": " << e.what();
    }
    EXPECT_EQ(a->state(), db::TableState::Edit);  // the typed row stays for a second post
    EXPECT_EQ(a->field("fName").asString(), "Akai");
    a->post();  // connects anew
    EXPECT_EQ(storedName(*b, 32), "Akai");

    // A transaction cut half-way keeps nothing and never reports success.
    auto& d = a->database();
    try {
        db::Transaction tx(d);
        add(*a, 50, "Aso");
        PgServer::shared().restart();
        add(*a, 51, "Asai");
        tx.commit();
        FAIL() << "the transaction was reported done";
    } catch (const db::ConnectionLost& e) {
        EXPECT_EQ(std::string(e.what()).find("password"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(db::Location::parse(location).shown()), std::string::npos)
            << e.what();
    }
    a->cancel();
    EXPECT_FALSE(d.inTransaction());
    a->refresh();
    EXPECT_EQ(a->recordCount(), 1);
    EXPECT_FALSE(a->findKey({50}));
}

// A setting of the shared server changed for one test, and reset when the test ends.
class ServerSetting {
public:
    ServerSetting(PgServer& server, const std::string& name, const std::string& value)
        : server_(server), name_(name), value_(value) {
        server_.psql("ALTER SYSTEM SET " + name_ + " = '" + value + "'");
        server_.psql("SELECT pg_reload_conf()");
        awaitShown(true);
    }
    ~ServerSetting() {
        server_.psql("ALTER SYSTEM RESET " + name_);
        server_.psql("SELECT pg_reload_conf()");
        awaitShown(false);
    }
    ServerSetting(const ServerSetting&) = delete;
    ServerSetting& operator=(const ServerSetting&) = delete;

private:
    // Waits until a new connection shows the value (or no longer does): the server's main process
    // signals every running process to read the setting again before it starts one with it, and
    // they read it before their next statement. The checkpointer, which tells the others whether
    // standbys are named, reads it before the checkpoint asked for here.
    void awaitShown(bool shown) {
        for (int i = 0; i < 3000; ++i) {
            PGconn* conn = PQconnectdb(server_.uri().c_str());
            PGresult* res = PQexec(conn, ("SHOW " + name_).c_str());
            const bool now = PQntuples(res) == 1 && value_ == PQgetvalue(res, 0, 0);
            PQclear(res);
            PQfinish(conn);
            if (now == shown) {
                server_.psql("CHECKPOINT");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the server never took " << name_;
    }

    PgServer& server_;
    std::string name_;
    std::string value_;
};

// A raw connection of the superuser, to end another connection's backend at a chosen moment.
class Admin {
public:
    Admin() : conn_(PQconnectdb(PgServer::shared().uri().c_str())) {}
    ~Admin() { PQfinish(conn_); }
    // The first value of the answer, or "" (a connection a crash of the server ended is made anew:
    // the client library's own error, without the server's code).
    std::string value(const std::string& sql) {
        PGresult* res = PQexec(conn_, sql.c_str());
        if (PQresultStatus(res) == PGRES_FATAL_ERROR &&
            PQresultErrorField(res, PG_DIAG_SQLSTATE) == nullptr) {
            PQclear(res);
            PQreset(conn_);
            res = PQexec(conn_, sql.c_str());
        }
        std::string out = PQntuples(res) > 0 ? PQgetvalue(res, 0, 0) : "";
        PQclear(res);
        return out;
    }
    // Waits until backend `pid` waits for `event`; false when it never did (within a minute, for a
    // loaded machine).
    bool waitFor(int pid, const std::string& event) {
        for (int i = 0; i < 6000; ++i) {
            if (value("SELECT wait_event FROM pg_stat_activity WHERE pid = " + std::to_string(pid)) == event)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits until backend `pid` waits for `event` and ends it; false when it never did.
    bool terminateWhenWaiting(int pid, const std::string& event) {
        return waitFor(pid, event) &&
               value("SELECT pg_terminate_backend(" + std::to_string(pid) + ")") == "t";
    }
    // Ends the backend of `conn` and waits until it is gone; the client library has not seen it
    // yet (as a network that dropped the connection unseen).
    void cutUnseen(PGconn* conn) {
        const std::string pid = std::to_string(PQbackendPID(conn));
        value("SELECT pg_terminate_backend(" + pid + ")");
        for (int i = 0; i < 500 && value("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0";
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    PGconn* conn_;
};

// The connection ends while the server commits: the layer asks the server on a new connection and
// reports what happened. A standby that is named but never answers holds the commit; ending the
// backend then leaves the transaction committed on the server. A post is sent one way as the first
// of its connection (its statement prepared, old marks purged) and another way after a post.
TEST_P(ServerConnection, ACommitCutOffIsReportedAsTheServerEndedIt) {
    PgServer& server = PgServer::shared();
    std::optional<ServerSetting> absentStandby;
    Admin admin;
    for (const int code : {61, 60, 63}) {
        const bool inTransaction = code == 61;
        SCOPED_TRACE(code);
        if (code == 63) {
            absentStandby.reset();
            add(*a, 64, "Iida");
        }
        absentStandby.emplace(server, "synchronous_standby_names", "absent");
        const int pid = PQbackendPID(a->database().server().get());
        std::jthread killer([&] {
            if (!admin.terminateWhenWaiting(pid, "SyncRep")) {
                // Ended anyway, or the commit would wait for the absent standby for ever.
                ADD_FAILURE() << "the commit of backend " << pid
                              << " never waited for the standby; backends: "
                              << admin.value(
                                     "SELECT string_agg(pid || ' ' || coalesce(wait_event, '-') || ' ' || "
                                     "coalesce(state, '-') || ' ' || left(query, 60), '; ') FROM "
                                     "pg_stat_activity WHERE backend_type = 'client backend'");
                admin.value("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
            }
        });
        if (inTransaction) {
            db::Transaction tx(a->database());
            add(*a, code, "Inoue");
            tx.commit();  // committed: no error
        } else {
            add(*a, code, "Inoue");
        }
        killer.join();
        EXPECT_EQ(a->state(), db::TableState::Browse);
        EXPECT_EQ(storedName(*b, code), "Inoue");
    }
    absentStandby.reset();
    // The object stands on the row it posted last, whose identity it knows though the answer to
    // the post never came: an edit of it goes in.
    EXPECT_EQ(a->field("fCD").asInteger(), 63);
    a->edit();
    a->field("fName").setString("Inoue2");
    EXPECT_NO_THROW(a->post());
    EXPECT_EQ(storedName(*b, 63), "Inoue2");
    // Ended before its commit, a post is reported not done, and is not on the server.
    PGconn* locker = PQconnectdb(
        (server.uri() + "&options=-csearch_path%3D" + db::Location::parse(location).schema()).c_str());
    PQclear(PQexec(locker, "BEGIN; LOCK TABLE \"M6HAT.db\" IN EXCLUSIVE MODE"));
    const int pid = PQbackendPID(a->database().server().get());
    std::jthread killer([&] {
        EXPECT_TRUE(admin.terminateWhenWaiting(pid, "relation"));
        PQclear(PQexec(locker, "ROLLBACK"));
    });
    a->append();
    a->field("fCD").setInteger(62);
    a->field("fName").setString("Imai");
    EXPECT_THROW(a->post(), db::ConnectionLost);
    killer.join();
    PQfinish(locker);
    EXPECT_EQ(a->state(), db::TableState::Insert);
    EXPECT_EQ(a->field("fName").asString(), "Imai");
    EXPECT_EQ(storedName(*b, 62), "(none)");
    a->post();  // entered again, stored once
    EXPECT_EQ(storedName(*b, 62), "Imai");
}

// The backend of a transaction ends, and the client library learns of it in a call whose failure
// never reaches the layer (as when a statement is released). Connecting anew for the COMMIT would commit
// nothing and say it was done; the transaction must be reported lost and nothing of it stored.
TEST_P(ServerConnection, ATransactionWhoseConnectionClosedUnseenIsNeverReportedDone) {
    Admin admin;
    db::Database& d = a->database();
    db::Transaction tx(d);
    add(*a, 70, "Ueda");
    PGconn* conn = d.server().get();
    admin.cutUnseen(conn);
    PQclear(PQexec(conn, "SELECT 1"));
    ASSERT_NE(PQstatus(conn), CONNECTION_OK);
    EXPECT_THROW(tx.commit(), db::ConnectionLost);
    EXPECT_FALSE(d.inTransaction());
    a->cancel();
    EXPECT_EQ(storedName(*b, 70), "(none)");
}

// A rollback fails because the connection went unseen: the transaction object cannot report it
// (the server has rolled back anyway), but it must leave nothing open behind it. The next
// transaction commits for real on a new connection; an outer transaction whose savepoint's rollback
// failed is never reported done.
TEST_P(ServerConnection, ARollbackThatFailsLeavesNoTransactionOpen) {
    Admin admin;
    db::Database& d = a->database();
    {
        db::Transaction tx(d);
        add(*a, 72, "Ueki");
        admin.cutUnseen(d.server().get());
        ASSERT_EQ(PQstatus(d.server().get()), CONNECTION_OK);
    }  // the ROLLBACK meets the closed connection
    EXPECT_FALSE(d.inTransaction());
    {
        db::Transaction tx(d);
        add(*a, 73, "Umeda");
        tx.commit();
    }
    EXPECT_EQ(storedName(*b, 72), "(none)");
    EXPECT_EQ(storedName(*b, 73), "Umeda");

    db::Transaction outer(d);
    add(*a, 74, "Uno");
    {
        db::Transaction inner(d);
        add(*a, 75, "Usui");
        admin.cutUnseen(d.server().get());
        ASSERT_EQ(PQstatus(d.server().get()), CONNECTION_OK);
    }  // the ROLLBACK TO its savepoint meets the closed connection
    EXPECT_THROW(outer.commit(), db::ConnectionLost);
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(storedName(*b, 74), "(none)");
    EXPECT_EQ(storedName(*b, 75), "(none)");
    add(*a, 76, "Ushio");  // outside any transaction, on a new connection
    EXPECT_EQ(storedName(*b, 76), "Ushio");
}

// The server goes while a walk is between chunks: the walk reports the lost connection, never an
// end with rows left out, in a read transaction as outside one; the next walk has every row.
TEST_P(ServerConnection, AWalkCutOffBetweenChunksIsAnErrorNotAnEarlyEnd) {
    {
        db::Transaction tx(a->database());
        for (int cd = 100; cd < 400; ++cd)
            add(*a, cd, "n" + std::to_string(cd));
        tx.commit();
    }
    // The rows walked; the server restarts after the `cutAfter`th (0: never). The first chunk of a
    // walk on a server has 64 rows.
    const auto walkAll = [this](int cutAfter) {
        int n = 0;
        for (b->first(); !b->eof(); b->next())
            if (++n == cutAfter)
                PgServer::shared().restart();
        return n;
    };
    for (const bool inRead : {false, true}) {
        SCOPED_TRACE(inRead ? "in a read transaction" : "outside a transaction");
        std::optional<db::ReadTransaction> read;
        if (inRead)
            read.emplace(b->database());
        try {
            EXPECT_EQ(walkAll(10), 301) << "the walk ended early";
        } catch (const db::ConnectionLost&) {
        }
        read.reset();
        EXPECT_EQ(walkAll(0), 301);
    }
}

// A long walk on a server asks for its next chunk while it reads the one it has. Whatever comes
// between (a post of its own program, another program's change heard of, a seek, a turn, a refresh,
// closing the table) the rows asked for ahead are never shown for rows that have changed since, and
// nothing of them is left on the connection for the next statement.
TEST_P(ServerConnection, RowsAskedForAheadGiveWayToWhateverComesBetween) {
    std::map<int, std::string> names{{32, "Aoki"}};
    {
        db::Transaction tx(a->database());
        for (int cd = 100; cd < 800; ++cd)
            add(*a, cd, names[cd] = "n" + std::to_string(cd));
        tx.commit();
    }
    auto other = open(1);  // B's program's other object: keeps its connection while B closes
    db::PgConnection& c = other->database().server();
    // B stands on the `rows`th row (its code returned): its first chunk has 64 rows, the second
    // 256, and when the second came the third was asked for. Its 320th row is the second chunk's
    // last, from which the third goes on.
    const auto walkTo = [&](int rows) {
        std::size_t read = 0;
        b->first();
        for (int i = 1; i < rows; ++i, b->next())
            read +=
                b->field("fName").asString().size() + static_cast<std::size_t>(b->field("fCD").asInteger());
        EXPECT_GT(read, 0u);
        EXPECT_TRUE(c.readingAhead());
        return static_cast<int>(b->field("fCD").asInteger());
    };
    // From B's row on, every row and its name as stored.
    const auto expectRowsFrom = [&](int cd) {
        std::vector<std::string> seen, stored;
        for (; !b->eof(); b->next())
            seen.push_back(std::to_string(b->field("fCD").asInteger()) + " " + b->field("fName").asString());
        for (auto it = names.find(cd); it != names.end(); ++it)
            stored.push_back(std::to_string(it->first) + " " + it->second);
        EXPECT_EQ(seen, stored);
        EXPECT_EQ(c.value("SELECT 'next'"), "next");
    };
    struct Case {
        const char* what;
        int walked;
        std::function<int(int)> between;  // given B's row, the row B goes on from
    };
    const std::vector<Case> cases = {
        {"its own program's post", 320,
         [&](int here) {
             rename(*other, 500, names[500] = "own");
             return here;
         }},
        {"its own post", 320,
         [&](int here) {
             b->edit();
             b->field("fName").setString(names[here] = "edited");
             b->post();
             return here;
         }},
        {"another program's change", 320,
         [&](int here) {
             rename(*a, 600, names[600] = "other");
             settle();
             return here;
         }},
        {"a seek", 70,
         [&](int) {
             EXPECT_TRUE(b->findKey({450}));
             return 450;
         }},
        {"a turn", 65,  // the second chunk's first row
         [&](int here) {
             b->prior();
             return here - 1;
         }},
        {"a refresh", 320,
         [&](int here) {
             rename(*a, 700, names[700] = "unheard");
             b->refresh();
             return here;
         }},
        {"closing", 70,
         [&](int) {
             b->close();
             EXPECT_EQ(c.value("SELECT 'next'"), "next");
             b->open();
             return 32;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        expectRowsFrom(k.between(walkTo(k.walked)));
    }
}

// A statement of a transaction fails and the caller goes on to commit: the server has rolled the
// whole transaction back, so the commit must not be reported done.
TEST_P(ServerConnection, ACommitOfATransactionTheServerAbortedIsRefused) {
    db::Database& d = a->database();
    db::Transaction tx(d);
    add(*a, 71, "Ueno");
    a->append();
    a->field("fCD").setInteger(32);  // Aoki's code
    a->field("fName").setString("Twice");
    EXPECT_THROW(a->post(), db::KeyViolation);
    a->cancel();
    EXPECT_THROW(tx.commit(), db::Error);
    EXPECT_FALSE(d.inTransaction());
    EXPECT_EQ(storedName(*b, 71), "(none)");
    EXPECT_EQ(storedName(*b, 32), "Aoki");
}

// The server crashes while a transaction is open and before its writes reached the log: after the
// restart the server gives the transaction's id to the next one, which commits. Asked about the id,
// the server then says "committed" of another transaction: the layer must not report ours done.
TEST_P(ServerConnection, ACommitAfterACrashIsNotTakenForAnotherTransactionsWithItsId) {
    PgServer& server = PgServer::shared();
    // Nothing writes the open transaction's log records out before the crash.
    const ServerSetting slowLogWriter(server, "wal_writer_delay", "10s");
    db::Database& d = a->database();
    db::Transaction tx(d);
    add(*a, 80, "Kato");
    server.restart();
    EXPECT_EQ(storedName(*b, 32), "Aoki");  // a read connects anew
    add(*b, 81, "Kudo");                    // takes the crashed transaction's id
    EXPECT_THROW(tx.commit(), db::ConnectionLost);
    a->cancel();
    EXPECT_EQ(storedName(*b, 80), "(none)");
    EXPECT_EQ(storedName(*b, 81), "Kudo");
}

// What a post was told: "saved", "not saved" (the connection was lost and nothing is stored) or
// "unknown" (the layer could not learn it). A post not saved is cancelled.
std::string postOutcome(db::Table& t) {
    try {
        t.post();
        return "saved";
    } catch (const db::CommitUnknown&) {
        t.cancel();
        return "unknown";
    } catch (const db::ConnectionLost&) {
        t.cancel();
        return "not saved";
    }
}

// A deferred constraint trigger holds the COMMIT of a supplier named "Hold…" for `seconds` and
// then lets it commit ("RETURN NULL") or refuses it ("RAISE EXCEPTION …").
void holdCommits(const std::string& location, const std::string& seconds, const std::string& then) {
    const std::string s = db::Location::parse(location).schema();
    PgServer::shared().psql("CREATE OR REPLACE FUNCTION " + s +
                            ".hold() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"fName\" LIKE "
                            "'Hold%' THEN PERFORM pg_sleep(" +
                            seconds + "); " + then + "; END IF; RETURN NULL; END $$");
    PgServer::shared().psql("DROP TRIGGER IF EXISTS hold ON " + s +
                            ".\"M6HAT.db\"; CREATE CONSTRAINT TRIGGER hold AFTER INSERT OR UPDATE ON " + s +
                            ".\"M6HAT.db\" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION " + s +
                            ".hold()");
}

// The program's side of the connection is cut while the server holds the COMMIT, and the server
// goes on to end the transaction after the layer has begun to ask: the answer waits for that end,
// and is unknown when the end comes later than the layer may wait. Each post is the first of its
// connection but those made after a post of their own.
TEST_P(ServerConnection, ACommitWhoseConnectionIsCutIsToldAsTheServerGoesOnToEndIt) {
    struct Case {
        const char* seconds;
        const char* then;
        const char* told;
        bool afterAPost;
    };
    Admin admin;
    int code = 82;
    for (const Case& c : {Case{"1.5", "RETURN NULL", "saved", true},
                          Case{"1.5", "RAISE EXCEPTION 'refused'", "not saved", false},
                          Case{"1.5", "RAISE EXCEPTION 'refused'", "not saved", true},
                          Case{"8", "RETURN NULL", "unknown", false}}) {
        SCOPED_TRACE(std::string(c.then) + (c.afterAPost ? ", after a post" : ""));
        holdCommits(location, c.seconds, c.then);
        if (c.afterAPost)
            add(*a, 100 + ++code, "Warm");
        PGconn* conn = a->database().server().get();
        const int pid = PQbackendPID(conn);
        std::jthread cutter([&] {
            EXPECT_TRUE(admin.waitFor(pid, "PgSleep"));
            ::shutdown(PQsocket(conn), SHUT_RDWR);
        });
        a->append();
        a->field("fCD").setInteger(++code);
        a->field("fName").setString("Hold");
        EXPECT_EQ(postOutcome(*a), c.told);
        cutter.join();
        if (std::string(c.told) == "unknown") {
            // The server commits it after all: "not saved" would have been wrong.
            for (int i = 0; i < 300 && storedName(*b, code) == "(none)"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(storedName(*b, code), std::string(c.told) == "not saved" ? "(none)" : "Hold");
    }
}

// A backend that crashes makes the server end every session and recover, without a restart; a
// transaction whose log never reached the disk is gone, and its id is given out again. Another
// program takes ids at once, so that the crashed transaction's id is another's commit when the
// layer asks. Held before its commit is logged (by a deferred trigger), the post is not saved;
// held after (waiting for a standby), it is.
TEST_P(ServerConnection, ACommitCutOffByACrashIsToldAsItEndedThoughItsIdIsGivenAgain) {
    PgServer& server = PgServer::shared();
    // Nothing writes the held transaction's log records out before the crash.
    const ServerSetting slowLogWriter(server, "wal_writer_delay", "10s");
    const ServerSetting noAutovacuum(server, "autovacuum", "off");
    holdCommits(location, "600", "RETURN NULL");
    struct Case {
        const char* waitsIn;
        const char* name;
        const char* told;
    };
    Admin admin;
    int code = 85;
    for (const Case& c : {Case{"PgSleep", "Hold", "not saved"}, Case{"SyncRep", "Sato", "saved"}}) {
        // Under load the log writer can write the held transaction out before the crash (it also
        // wakes when the log fills); its id is then not given again and the round is tried anew.
        for (int attempt = 1;; ++attempt) {
            SCOPED_TRACE(c.waitsIn);
            std::optional<ServerSetting> absentStandby;
            if (std::string(c.waitsIn) == "SyncRep")
                absentStandby.emplace(server, "synchronous_standby_names", "absent");
            const int pid = PQbackendPID(a->database().server().get());
            std::string heldXid;
            std::jthread crash([&] {
                if (!admin.waitFor(pid, c.waitsIn)) {
                    ADD_FAILURE() << "the commit was never held";
                } else {
                    heldXid = admin.value("SELECT backend_xid FROM pg_stat_activity WHERE pid = " +
                                          std::to_string(pid));
                }
                ::kill(pid, SIGKILL);
                // Another program takes ids as soon as the server answers (a connection made before
                // the server has ended every session is ended too).
                PGconn* taker = PQconnectdb(server.uri().c_str());
                int taken = 0;
                for (int i = 0; i < 3000 && taken < 50; ++i) {
                    if (PQstatus(taker) != CONNECTION_OK) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        PQreset(taker);
                        continue;
                    }
                    PGresult* res = PQexec(taker, "SET synchronous_commit = local; SELECT txid_current()");
                    taken += PQresultStatus(res) == PGRES_TUPLES_OK ? 1 : 0;
                    PQclear(res);
                }
                PQfinish(taker);
                EXPECT_EQ(taken, 50) << "the server did not come back";
            });
            a->append();
            a->field("fCD").setInteger(++code);
            a->field("fName").setString(c.name);
            EXPECT_EQ(postOutcome(*a), c.told);
            crash.join();
            absentStandby.reset();
            EXPECT_EQ(storedName(*b, code), std::string(c.told) == "saved" ? c.name : "(none)");
            if (std::string(c.told) != "not saved")
                break;
            // The crashed transaction's id now stands for another's commit: asked by its id, the
            // server would have said "committed".
            const std::string status = admin.value("SELECT pg_xact_status('" + heldXid + "')");
            if (status == "committed")
                break;
            if (attempt == 3) {
                ADD_FAILURE() << "the crashed transaction's id " << heldXid
                              << " was never given again: " << status;
                break;
            }
        }
    }
}

// Every commit leaves a mark for a day: the first commit of a connection removes the older ones,
// which no question about a commit needs any more.
TEST_P(ServerConnection, CommitMarksStayADay) {
    Admin admin;
    const std::string marks = db::Location::parse(location).schema() + ".zolt_commits";
    admin.value(
        "INSERT INTO " + marks +
        "(token, at) VALUES (md5('old')::uuid, now() - interval '25 hours'), (md5('new')::uuid, now() - "
        "interval '23 hours')");
    const std::string before = admin.value("SELECT count(*) FROM " + marks);
    add(*a, 40, "Abe");   // one more: not the first commit of a's connection
    add(*b, 41, "Baba");  // b's first: one more, one less
    EXPECT_EQ(admin.value("SELECT count(*) FROM " + marks), std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(admin.value("SELECT count(*) FROM " + marks + " WHERE token = md5('old')::uuid"), "0");
    EXPECT_EQ(admin.value("SELECT count(*) FROM " + marks + " WHERE token = md5('new')::uuid"), "1");
}

// A location made before commits were marked: a commit cut off is of unknown outcome, never done
// on a guess, until a role that may create tables opens the location and adds the marks' table,
// which the day-to-day role then writes by the default privileges its owner gives.
TEST_P(ServerConnection, ALocationWithoutCommitMarksTellsACommitCutOffUnknownUntilItsOwnerOpensIt) {
    PgServer& server = PgServer::shared();
    const std::string s = db::Location::parse(location).schema();
    server.psql("DROP TABLE " + s + ".zolt_commits");
    server.psql(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN CREATE ROLE clerk "
        "LOGIN; END IF; END $$");
    server.psql("GRANT USAGE ON SCHEMA " + s +
                " TO clerk; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + s +
                " TO clerk; ALTER DEFAULT PRIVILEGES IN SCHEMA " + s +
                " GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO clerk");
    std::string clerk = location;
    clerk.replace(clerk.find("zolt@"), 5, "clerk@");
    const auto clerkTable = [&](const std::string& connection) {
        sessions.push_back(std::make_unique<db::Session>(connection, std::make_shared<db::Aliases>()));
        sessions.back()->setConnectionName(connection);
        sessions.back()->addAlias("ZOLTTBL6", clerk);
        return open(static_cast<int>(sessions.size()) - 1);
    };
    auto c = clerkTable("C");
    EXPECT_FALSE(c->database().server().marksCommits());
    holdCommits(location, "1", "RETURN NULL");
    Admin admin;
    PGconn* conn = c->database().server().get();
    const int pid = PQbackendPID(conn);
    std::jthread cutter([&] {
        EXPECT_TRUE(admin.waitFor(pid, "PgSleep"));
        ::shutdown(PQsocket(conn), SHUT_RDWR);
    });
    c->append();
    c->field("fCD").setInteger(90);
    c->field("fName").setString("Hold");
    EXPECT_EQ(postOutcome(*c), "unknown");
    cutter.join();
    // The server commits it after all: "not saved" would have been wrong.
    for (int i = 0; i < 300 && storedName(*b, 90) == "(none)"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(storedName(*b, 90), "Hold");

    EXPECT_TRUE(db::Database::open(db::Location::parse(location), "Owner")->server().marksCommits());
    auto later = clerkTable("C2");
    EXPECT_TRUE(later->database().server().marksCommits());
    add(*later, 91, "Chiba");
    EXPECT_EQ(storedName(*b, 91), "Chiba");
}

// A delete is committed, and the connection is lost while the table object reads the row that
// follows it, with the server gone: the delete is done and must say so, or the user would take the
// row for still there. The commit waits for an absent standby while a lock is queued; cancelling the
// wait lets the commit end and the lock hold the next read, and the server stops under that read.
TEST_P(ServerConnection, ADeleteCommittedIsDoneWhenTheReadAfterItIsCutOff) {
    PgServer& server = PgServer::shared();
    add(*a, 33, "Abe");
    add(*a, 34, "Ando");
    const ServerSetting absentStandby(server, "synchronous_standby_names", "absent");
    Admin admin;
    PGconn* locker = PQconnectdb(
        (server.uri() + "&options=-csearch_path%3D" + db::Location::parse(location).schema()).c_str());
    ASSERT_EQ(PQstatus(locker), CONNECTION_OK);
    ASSERT_TRUE(a->findKey({33}));
    const int pid = PQbackendPID(a->database().server().get());
    const int lockerPid = PQbackendPID(locker);
    std::jthread cutter([&] {
        // A step that never comes ends both waits, so the test fails instead of hanging.
        const auto fail = [&](const char* what) {
            ADD_FAILURE() << what;
            admin.value("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
            admin.value("SELECT pg_terminate_backend(" + std::to_string(lockerPid) + ")");
        };
        if (!admin.waitFor(pid, "SyncRep"))
            return fail("the commit never waited");
        PQsendQuery(locker, "BEGIN; LOCK TABLE \"M6HAT.db\" IN ACCESS EXCLUSIVE MODE");
        if (!admin.waitFor(lockerPid, "relation"))
            return fail("the lock was never queued");
        admin.value("SELECT pg_cancel_backend(" + std::to_string(pid) + ")");
        if (!admin.waitFor(pid, "relation"))
            return fail("the read after the delete never waited");
        server.stopServer();
    });
    EXPECT_NO_THROW(a->del());
    cutter.join();
    PQfinish(locker);
    server.startServer();
    EXPECT_EQ(a->state(), db::TableState::Browse);
    EXPECT_EQ(storedName(*b, 33), "(none)");
    EXPECT_EQ(storedName(*b, 34), "Ando");
    // The object reads on from the deleted row's place.
    a->next();
    EXPECT_FALSE(a->eof());
    EXPECT_EQ(a->field("fCD").asInteger(), 34);
}

// On a server every statement is a round trip: a fresh table object reads the fields of its first
// rows in one statement, not row by row, and a guide's page fetches the rows it shows and one more.
TEST_P(ServerConnection, ThePagesARePagedInRoundTripsNotRows) {
    for (int cd = 100; cd < 160; ++cd)
        add(*a, cd, "N" + std::to_string(cd));
    auto fresh = open(1);
    db::PgConnection& c = fresh->database().server();
    std::uint64_t trips = c.roundTrips();
    std::vector<std::string> names;
    fresh->first();
    for (int i = 0; i < 30 && !fresh->eof(); ++i, fresh->next())
        names.push_back(fresh->field("fName").asString() + fresh->field("fTel").asString());
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names[29], "N128");
    EXPECT_LE(c.roundTrips() - trips, 3u);

    auto guide = open(1);
    guide->setPageRows(20);
    for (int search : {110, 131}) {
        trips = c.roundTrips();
        const std::uint64_t rows = c.rowsReceived();
        guide->findNearest({search});
        std::vector<int> page;
        for (int i = 0; i < 20 && !guide->eof(); ++i, guide->next())
            page.push_back(static_cast<int>(guide->field("fCD").asInteger()) +
                           static_cast<int>(guide->field("fName").asString().size()));
        ASSERT_EQ(page.size(), 20u);
        EXPECT_FALSE(guide->eof());
        if (search == 131) {  // the fields are known from the first page on
            EXPECT_EQ(c.roundTrips() - trips, 1u);
            EXPECT_EQ(c.rowsReceived() - rows, 21u);
        }
    }
}

// A post outside a transaction is one round trip: its mark, its write and its commit; a delete
// likewise. Inside a transaction the COMMIT is a round trip of its own.
TEST_P(ServerConnection, APostIsOneRoundTrip) {
    add(*a, 40, "Arai");  // the statements are prepared once per connection
    rename(*a, 40, "Arai1");
    db::PgConnection& c = a->database().server();
    for (const int cd : {41, 40}) {
        SCOPED_TRACE(cd);
        if (cd == 40) {
            ASSERT_TRUE(a->findKey({cd}));
            a->edit();
        } else {
            a->append();
            a->field("fCD").setInteger(cd);
        }
        a->field("fName").setString("Asai");
        const std::uint64_t trips = c.roundTrips();
        a->post();
        EXPECT_EQ(c.roundTrips() - trips, 1u);
        EXPECT_EQ(storedName(*b, cd), "Asai");
    }
    {
        db::Transaction tx(a->database());
        add(*a, 43, "Arai");
        const std::uint64_t trips = c.roundTrips();
        tx.commit();
        EXPECT_EQ(c.roundTrips() - trips, 1u);
        EXPECT_EQ(storedName(*b, 43), "Arai");
    }
    // A delete: one round trip fewer than the same delete with its commit in a transaction.
    const auto deleteTrips = [&](int cd, bool inTransaction) {
        add(*a, cd, "Abe");
        EXPECT_TRUE(a->findKey({cd}));
        const std::uint64_t before = c.roundTrips();
        if (inTransaction) {
            db::Transaction tx(a->database());
            a->del();
            tx.commit();
        } else {
            a->del();
        }
        const std::uint64_t trips = c.roundTrips() - before;
        EXPECT_EQ(storedName(*b, cd), "(none)");
        return trips;
    };
    deleteTrips(50, false);  // prepares the statements
    const std::uint64_t alone = deleteTrips(51, false);
    EXPECT_EQ(alone + 1, deleteTrips(52, true));
}

// The server refuses a post's commit (a deferred check of the location's own): the post is told
// the server's words, not saved, its typed row kept, and the connection serves the next post.
TEST_P(ServerConnection, ACommitTheServerRefusesIsToldAndStoresNothing) {
    holdCommits(location, "0", "RAISE EXCEPTION 'refused at commit'");
    a->append();
    a->field("fCD").setInteger(44);
    a->field("fName").setString("Hold");
    try {
        a->post();
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost& e) {
        ADD_FAILURE() << e.what();
    } catch (const db::CommitUnknown& e) {
        ADD_FAILURE() << e.what();
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("refused at commit"), std::string::npos) << e.what();
    }
    EXPECT_EQ(a->state(), db::TableState::Insert);
    EXPECT_EQ(a->field("fName").asString(), "Hold");
    EXPECT_EQ(storedName(*b, 44), "(none)");
    a->field("fName").setString("Honda");
    a->post();
    EXPECT_EQ(storedName(*b, 44), "Honda");
}

TEST(ServerLocation, PasswordsAreRefusedAndNeverShown) {
    EXPECT_TRUE(db::Location::parse("postgresql://h/db").isServer());
    EXPECT_TRUE(db::Location::parse("POSTGRES://h/db").isServer());
    EXPECT_FALSE(db::Location::parse("/home/x/postgresql://").isServer());
    EXPECT_EQ(
        db::Location::parse("postgresql://u:secret@h:5433/db?password=s2&schema=m&sslmode=require").shown(),
        "postgresql://u@h:5433/db?schema=m&sslmode=require");
    // The client library decodes an option's name, so an encoded "password" is one; in another
    // case it is no option of the library's, and an address it cannot read shows its hosts only.
    EXPECT_EQ(db::Location::parse("postgresql://h/db?pass%77ord=secret&schema=m").shown(),
              "postgresql://h/db?schema=m");
    EXPECT_EQ(db::Location::parse("postgresql://h/db?PASS%77ORD=secret&schema=m").shown(),
              "postgresql://h/…");
    EXPECT_EQ(db::Location::parse("/data/masters").shown(), "/data/masters");
    for (const char* bad : {"postgresql://u:secret@h/db", "postgresql://h/db?password=x",
                            "postgresql://h/db?pass%77ord=secret", "postgresql://h/db?schema=a%22b",
                            "postgresql://h/db?schema=pg_catalog", "postgresql://h/db?schema=o'q"}) {
        try {
            db::Location::parse(bad).requireServer();
            ADD_FAILURE() << bad;
        } catch (const db::Error& e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
    const db::Location a =
        db::Location::parse("postgresql://u@/db?host=/tmp/s&schema=hin1&connect_timeout=5");
    EXPECT_NO_THROW(a.requireServer());
    EXPECT_EQ(a.effectiveSchema(), "hin1");
    EXPECT_EQ(a.connectionUri(), "postgresql://u@/db?host=/tmp/s&connect_timeout=5");
    EXPECT_EQ(db::Location::parse("postgresql:///db").effectiveSchema(), "public");
    // An unreachable server is its own error kind, naming the address.
    try {
        db::Database::open(
            db::Location::parse("postgresql://u@/db?host=/nonexistent-zolt&connect_timeout=2"));
        FAIL() << "no error";
    } catch (const db::ConnectionLost& e) {
        EXPECT_NE(std::string(e.what()).find("postgresql://u@/db"), std::string::npos) << e.what();
    }
}

// The channel of a schema whose "zolt_<schema>" fits a server name is that name, as office servers
// and their workstations have always used; a longer schema gets a channel of its own that fits.
TEST(ServerSchema, TheNotifyChannelIsTheOldNameWhileItFitsAndAFittingNameAfter) {
    const std::string fits(58, 'a');
    const std::string office = "Office_" + std::string(56, 'x');
    struct Case {
        std::string schema;
        std::string channel;
    } cases[] = {
        {"hin1", "zolt_hin1"},
        {"Mixed_Q", "zolt_Mixed_Q"},
        {fits, "zolt_" + fits},
        {fits + "a", "zolt_" + std::string(49, 'a') + "_e1afc92a"},
        {office, "zolt_Office_" + std::string(42, 'x') + "_3cbae90a"},
        // The same first 49 bytes: the hash of the whole name keeps them apart.
        {office.substr(0, 62) + "y", "zolt_Office_" + std::string(42, 'x') + "_3dbaea9d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        EXPECT_EQ(db::notifyChannel(c.schema), c.channel);
        EXPECT_LE(c.channel.size(), 63u);
    }
}

// The schema's name comes from the address, its case kept, up to the server's 63 bytes: the other
// connection hears that a definition changed, and each hears the other's rows.
TEST(ServerSchema, ConnectionsOfOneSchemaHearEachOthersChangesWhateverItsName) {
    PgServer& server = PgServer::shared();
    const std::string tag = std::to_string(::getpid());
    const auto named = [&](std::string head, std::size_t bytes) {
        return head + std::string(bytes - head.size() - tag.size(), 'x') + tag;
    };
    for (const std::string& schema : {"Mixed_Q" + tag, named("Q58_", 58), named("Q63_", 63)}) {
        SCOPED_TRACE(schema);
        const std::string location = server.uri(schema);
        auto a = db::Database::open(db::Location::parse(location), "A");
        auto b = db::Database::open(db::Location::parse(location), "B");
        db::TableDef d;
        d.name = "M6TANI.db";
        d.fields = {{"fCode", db::FieldType::Int32, 0}};
        d.keyFieldCount = 1;
        a->createTable(d);
        ASSERT_TRUE(b->tableExists("M6TANI.db"));
        EXPECT_EQ(b->tableInfo("M6TANI.db")->def.fields.size(), 1u);
        d.fields.push_back({"fMei", db::FieldType::Text, 10});
        a->createTable(d);
        // The announcement reaches the other connection a moment after the commit.
        const auto heard = [](db::Database& db, const auto& done) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                db.checkRemote(true);
            }
            return done();
        };
        EXPECT_TRUE(heard(*b, [&] { return b->tableInfo("M6TANI.db")->def.fields.size() == 2; }));
        for (db::Database* writer : {a.get(), b.get()}) {
            db::Database& reader = writer == a.get() ? *b : *a;
            reader.checkRemote(true);
            const std::uint64_t before = reader.remoteEpoch();
            const auto info = writer->tableInfo("M6TANI.db");
            writer->exec("INSERT INTO " + info->quoted + "(" + info->columns[0].quoted + ") VALUES(" +
                         std::to_string(writer == a.get() ? 1 : 2) + ")");
            EXPECT_TRUE(heard(reader, [&] { return reader.remoteEpoch() != before; }));
        }
    }
    // One byte more than a server name holds is refused before anything reaches the server.
    const std::string tooLong = named("Q64_", 64);
    EXPECT_THROW(db::Database::open(db::Location::parse(server.uri(tooLong)), "A"), db::Error);
    EXPECT_EQ(Admin().value("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'Q64_%'"), "0");
}

// A plain connection of a login to a location, as that estimator's own psql would have.
class Login {
public:
    Login(const std::string& user, const std::string& schema)
        : conn_(PQconnectdb(
              (PgServer::shared().uri() + "&user=" + user + "&options=-csearch_path%3D" + schema).c_str())) {}
    ~Login() { PQfinish(conn_); }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    bool connected() const { return PQstatus(conn_) == CONNECTION_OK; }
    // "" when the SQL went through, else the server's error code.
    std::string run(const std::string& sql) {
        PGresult* res = PQexec(conn_, sql.c_str());
        const ExecStatusType st = PQresultStatus(res);
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        std::string out = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? "" : state ? state : "?";
        PQclear(res);
        return out;
    }
    PGconn* get() const { return conn_; }

private:
    PGconn* conn_;
};

// An office on the test server as the README sets it up: a role that makes the locations, a group
// for day-to-day work with its default privileges, and two estimators' logins of that group. The
// first estimator works through the table layer; the second is a plain session.
class OfficeLogins : public ::testing::Test {
protected:
    void SetUp() override {
        PgServer& server = PgServer::shared();
        server.psql(
            "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'o_admin') THEN CREATE ROLE "
            "o_admin LOGIN; CREATE ROLE o_estimators NOLOGIN; CREATE ROLE o_est1 LOGIN IN ROLE o_estimators; "
            "CREATE ROLE o_est2 LOGIN IN ROLE o_estimators; END IF; END $$");
        server.psql(
            "GRANT CREATE ON DATABASE zolt TO o_admin; ALTER DEFAULT PRIVILEGES FOR ROLE o_admin GRANT USAGE "
            "ON SCHEMAS TO o_estimators; ALTER DEFAULT PRIVILEGES FOR ROLE o_admin GRANT SELECT, INSERT, "
            "UPDATE, DELETE ON TABLES TO o_estimators");
        static int n = 0;
        schema = "o" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        const auto owner = db::Database::open(at("o_admin"), "office-admin");
        db::TableDef d;
        d.name = "M6HAT.db";
        d.fields = {{"fCD", db::FieldType::Int32, 0}, {"fName", db::FieldType::Text, 20}};
        d.keyFieldCount = 1;
        owner->createTable(d);
    }
    void TearDown() override {
        tables.clear();
        sessions.clear();
    }
    db::Location at(const std::string& user) const {
        std::string uri = PgServer::shared().uri(schema);
        uri.replace(uri.find("zolt@"), 5, user + "@");
        return db::Location::parse(uri);
    }
    // A supplier table of the first estimator's program (a session of its own each time).
    db::Table& estimator() {
        sessions.push_back(std::make_unique<db::Session>("E" + std::to_string(sessions.size()),
                                                         std::make_shared<db::Aliases>()));
        sessions.back()->setConnectionName("est1-" + std::to_string(sessions.size()));
        sessions.back()->addAlias("ZOLTTBL6", at("o_est1").kept());
        tables.push_back(std::make_unique<db::Table>(*sessions.back(), "ZOLTTBL6", "M6HAT.db"));
        tables.back()->open();
        return *tables.back();
    }
    static void fill(db::Table& t, int cd, const std::string& name) {
        t.append();
        t.field("fCD").setInteger(cd);
        t.field("fName").setString(name);
    }
    std::string stored(int cd) {
        return Admin().value("SELECT coalesce((SELECT \"fName\" FROM " + schema +
                             ".\"M6HAT.db\" WHERE \"fCD\" = " + std::to_string(cd) + "), '(none)')");
    }
    std::string marks() { return Admin().value("SELECT count(*) FROM " + schema + ".zolt_commits"); }

    std::string schema;
    std::vector<std::unique_ptr<db::Session>> sessions;
    std::vector<std::unique_ptr<db::Table>> tables;
};

// Another estimator may read the marks and add marks of its own, nothing else: no change, delete,
// emptying or lock that would hold up a post, and a fence of a committed mark changes nothing.
TEST_F(OfficeLogins, AnEstimatorCannotChangeDeleteFenceOrLockAnothersMarks) {
    db::Table& a = estimator();
    fill(a, 40, "Abe");
    a.post();
    Login b("o_est2", schema);
    ASSERT_TRUE(b.connected());
    for (const char* act :
         {"DELETE FROM zolt_commits", "UPDATE zolt_commits SET fenced = true", "TRUNCATE zolt_commits",
          "LOCK TABLE zolt_commits IN ROW EXCLUSIVE MODE", "LOCK TABLE zolt_commits IN SHARE MODE",
          "LOCK TABLE zolt_commits IN EXCLUSIVE MODE", "LOCK TABLE zolt_commits IN ACCESS EXCLUSIVE MODE",
          "SELECT FROM zolt_commits FOR KEY SHARE",
          "INSERT INTO zolt_commits(token, at) VALUES "
          "(gen_random_uuid(), now() - interval '2 days')",
          "DROP TABLE zolt_commits", "ALTER TABLE zolt_commits ADD COLUMN x int"}) {
        SCOPED_TRACE(act);
        EXPECT_EQ(b.run(std::string("BEGIN; ") + act), "42501");
        b.run("ROLLBACK");
    }
    EXPECT_EQ(b.run("INSERT INTO zolt_commits(token, fenced) SELECT token, true FROM zolt_commits ON "
                    "CONFLICT DO NOTHING"),
              "");
    EXPECT_EQ(Admin().value("SELECT count(*) FROM " + schema + ".zolt_commits WHERE fenced"), "0");
    // The lock every reader may take holds up no post.
    EXPECT_EQ(b.run("BEGIN; LOCK TABLE zolt_commits IN ACCESS SHARE MODE"), "");
    fill(a, 41, "Aoki");
    EXPECT_NO_THROW(a.post());
    b.run("ROLLBACK");
    EXPECT_EQ(stored(41), "Aoki");
}

// A post committed while its backend is ended (held by an absent standby, then terminated) is
// settled by its mark while the other estimator deletes and fences every mark it sees: it is
// never told "not saved" while its row is there. The control: the other estimator only reads.
TEST_F(OfficeLogins, ACommittedPostIsToldSavedWhileAnotherEstimatorAttacksTheMarks) {
    PgServer& server = PgServer::shared();
    const ServerSetting absentStandby(server, "synchronous_standby_names", "absent");
    Admin admin;
    db::Table& a = estimator();
    int code = 50;
    for (const bool attack : {true, false, true, false, true}) {
        SCOPED_TRACE(attack);
        ++code;
        std::atomic<bool> settled{false};
        std::jthread other([&] {
            Login b("o_est2", schema);
            b.run("SET synchronous_commit = local");  // what it may write waits for no standby
            while (!settled) {
                if (attack) {
                    b.run("DELETE FROM zolt_commits");
                    b.run("UPDATE zolt_commits SET fenced = true");
                    b.run(
                        "INSERT INTO zolt_commits(token, fenced) SELECT token, true FROM zolt_commits ON "
                        "CONFLICT DO NOTHING");
                } else {
                    b.run("SELECT count(*) FROM zolt_commits");
                }
            }
        });
        const int pid = PQbackendPID(a.database().server().get());
        std::jthread killer([&] {
            if (!admin.terminateWhenWaiting(pid, "SyncRep")) {
                ADD_FAILURE() << "the commit never waited for the standby";
                admin.value("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
            }
        });
        struct Settled {
            std::atomic<bool>& flag;
            ~Settled() { flag = true; }  // the other estimator stops however the post ends
        } settle{settled};
        fill(a, code, "Sato");
        const std::string told = postOutcome(a);
        settled = true;
        killer.join();
        other.join();
        EXPECT_EQ(stored(code), "Sato");
        if (attack)
            EXPECT_NE(told, "not saved");
        else
            EXPECT_EQ(told, "saved");
    }
}

// Another estimator holds a lock on a master table far longer than the program waits: the post
// fails within the limit, told the table is in use, keeps its typed row and stores nothing; a
// read held up by a lock that keeps out readers fails likewise. Both go through once the lock ends.
TEST_F(OfficeLogins, ALockHeldByAnotherEstimatorFailsThePostWithinTheLimit) {
    const WaitLimit limit("1");
    db::Table& a = estimator();
    fill(a, 60, "Ito");
    a.post();
    Login b("o_est2", schema);
    struct Case {
        const char* mode;
        bool post;
    };
    for (const Case& c : {Case{"EXCLUSIVE", true}, Case{"ACCESS EXCLUSIVE", false}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(b.run("BEGIN; LOCK TABLE \"M6HAT.db\" IN " + std::string(c.mode) + " MODE"), "");
        const auto start = std::chrono::steady_clock::now();
        try {
            if (c.post) {
                fill(a, 61, "Iwai");
                a.post();
            } else {
                a.refresh();
                a.findKey({60});
            }
            ADD_FAILURE() << "no error";
        } catch (const db::ServerBusy& e) {
            EXPECT_NE(std::string(e.what()).find("他のﾜｰｸｽﾃｰｼｮﾝが使用中です"), std::string::npos) << e.what();
            EXPECT_EQ(e.location(), at("o_est1").shown());
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(900));
        EXPECT_LT(waited, std::chrono::seconds(4));  // the limit, and room for a loaded machine
        b.run("ROLLBACK");
        if (c.post) {
            EXPECT_EQ(a.state(), db::TableState::Insert);
            EXPECT_EQ(a.field("fName").asString(), "Iwai");
            EXPECT_EQ(stored(61), "(none)");
            a.post();
            EXPECT_EQ(stored(61), "Iwai");
        } else {
            a.refresh();
            EXPECT_TRUE(a.findKey({60}));
        }
    }
}

// A statement the program gave up on (a server too slow to answer it) is ended by the server a
// moment later, and its session with it: the lock its transaction held is granted to another
// estimator then, not when the statement would have ended nor when the program next calls.
TEST_F(OfficeLogins, AStatementGivenUpIsEndedByTheServerAndItsLocksGoWithIt) {
    const WaitLimit limit("1");
    db::Table& a = estimator();
    fill(a, 90, "Sato");
    a.post();
    db::PgConnection& conn = a.database().server();
    const int pid = PQbackendPID(conn.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(conn.exec("BEGIN; LOCK TABLE \"M6HAT.db\" IN SHARE MODE; SELECT pg_sleep(60)"),
                 db::ConnectionLost);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    Login b("o_est2", schema);
    ASSERT_EQ(b.run("SET lock_timeout = '20s'"), "");
    EXPECT_EQ(b.run("BEGIN; LOCK TABLE \"M6HAT.db\" IN EXCLUSIVE MODE"), "");
    // The server's bound is two seconds past the limit: room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    b.run("ROLLBACK");
    Admin admin;
    for (int i = 0; i < 300 && admin.value("SELECT count(*) FROM pg_stat_activity WHERE pid = " +
                                           std::to_string(pid)) != "0";
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(admin.value("SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid)), "0");
    a.refresh();  // a new connection
    EXPECT_TRUE(a.findKey({90}));
}

// The administrator drops the marks' table between two posts of a running program, and makes it
// again later: no post is lost, and marks are written again once the table is back.
TEST_F(OfficeLogins, AMarksTableDroppedOrMadeAgainCostsNoPost) {
    db::Table& a = estimator();
    fill(a, 70, "Ueda");
    a.post();
    EXPECT_TRUE(a.database().server().marksCommits());
    PgServer::shared().psql("DROP TABLE " + schema + ".zolt_commits");
    fill(a, 71, "Ueno");
    EXPECT_NO_THROW(a.post());
    EXPECT_EQ(stored(71), "Ueno");
    EXPECT_FALSE(a.database().server().marksCommits());
    // A new connection of the administrator's makes it again, with the estimators' rights narrowed.
    db::Database::open(at("o_admin"), "office-admin-again");
    fill(a, 72, "Usui");
    EXPECT_NO_THROW(a.post());
    EXPECT_EQ(stored(72), "Usui");
    EXPECT_TRUE(a.database().server().marksCommits());
    EXPECT_EQ(marks(), "1");  // the first post after the table is back asks and marks
    Login b("o_est2", schema);
    EXPECT_EQ(b.run("DELETE FROM zolt_commits"), "42501");
}

// A post's mark goes in the post's own statement. A mark the server refuses fails the post with
// the marks' own error: told not saved, nothing stored, the typed row kept, never taken for a
// duplicate code. Rights on the marks taken away while the statement is prepared cost no post.
TEST_F(OfficeLogins, AMarkRefusedInThePostsOwnStatementIsToldAsTheMarks) {
    db::Table& a = estimator();
    fill(a, 80, "Oda");
    a.post();
    const std::string marked = marks();
    PgServer::shared().psql("ALTER TABLE " + schema +
                            ".zolt_commits ADD CONSTRAINT never CHECK (fenced) NOT VALID");
    fill(a, 81, "Ono");
    try {
        a.post();
        ADD_FAILURE() << "no error";
    } catch (const db::KeyViolation& e) {
        ADD_FAILURE() << e.what();
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("zolt_commits"), std::string::npos) << e.what();
    }
    EXPECT_EQ(a.state(), db::TableState::Insert);
    EXPECT_EQ(a.field("fName").asString(), "Ono");
    EXPECT_EQ(stored(81), "(none)");
    PgServer::shared().psql("ALTER TABLE " + schema +
                            ".zolt_commits DROP CONSTRAINT never; REVOKE INSERT ON " + schema +
                            ".zolt_commits FROM o_estimators");
    EXPECT_NO_THROW(a.post());
    EXPECT_EQ(stored(81), "Ono");
    EXPECT_FALSE(a.database().server().marksCommits());
    EXPECT_EQ(marks(), marked);
}

// A server that takes the connection and never answers: opening the location, and a statement of
// a connection whose server stops answering, end at the limit with words that say so.
TEST_F(OfficeLogins, AServerThatNeverAnswersIsGivenUpAtTheLimit) {
    const WaitLimit limit("1");
    const fs::path dir = freshFolder("mute");
    std::optional<MuteListener> mute(std::in_place, dir);
    auto start = std::chrono::steady_clock::now();
    try {
        db::Database::open(db::Location::parse("postgresql://u@/db?host=" + dir.string()));
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost& e) {
        EXPECT_NE(core::ServerFailureReason(e).find("ｻｰﾊﾞｰが時間内に応答しません"), std::string::npos)
            << core::ServerFailureReason(e);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    mute.reset();

    // The backend of a running program stops: a read is given up a second after the limit.
    db::Table& a = estimator();
    fill(a, 80, "Kato");
    a.post();
    const int pid = PQbackendPID(a.database().server().get());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    start = std::chrono::steady_clock::now();
    try {
        db::Database& d = a.database();
        d.server().value("SELECT 1");
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost& e) {
        EXPECT_NE(core::ServerFailureReason(e).find("ｻｰﾊﾞｰが時間内に応答しません"), std::string::npos)
            << core::ServerFailureReason(e);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    ::kill(pid, SIGCONT);
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    a.refresh();  // a new connection
    EXPECT_TRUE(a.findKey({80}));
    fs::remove_all(dir);
}

DB_ENGINES(Concurrency);
INSTANTIATE_TEST_SUITE_P(Engines, ServerConnection, ::testing::Values(Engine::Server), engineName);

}  // namespace
}  // namespace dbtest
