// Sixteen workstations at once on one server's customer master, while the server is restarted, has
// its connections ended, crashes three times (a workstation's backend killed during its commit, so
// the server ends every session and recovers) and is stopped for twenty seconds: every row posted
// is there exactly once
// and whole, as its workstation was told, nothing reported not done is there, every conflict
// reached its workstation, and nothing else changed. The server's rows are read with bare SQL, not
// through the layer under test. Prints the throughput and the 95th-percentile post time
// (measured, never asserted).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/office/loadworker.h"
#include "tests/support/application.h"
#include "tests/support/pgserver.h"

// Sets up one table, spawns the worker processes on it and polls their progress files to decide
// when the next fault is due. Once the processes have ended, their result files are parsed and
// merged into what must, may and must not be stored. The table is then read over a plain libpq
// connection and compared with that in both directions, from reports to rows and from rows to
// reports. Results can be read only after the processes are reaped, since a worker writes its
// result file after its last progress count.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback; a set one is raised to at least 1, so "0" or text
// that atoi cannot read gives 1.
int envCount(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::max(1, std::atoi(value)) : fallback;
}

// The pointers handed over borrow the strings in args, which outlive the call. args[0] is used as
// a path, with no search of PATH, and the child inherits this process's environment. The caller
// has to reap the returned pid.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

// A file not yet written, or caught empty while its worker rewrites it, reads as 0. The sum over
// the workers can therefore dip for one poll; that only delays a fault, as the fault counter never
// goes back.
int progressOf(const fs::path& file) {
    std::ifstream in(file);
    int n = 0;
    in >> n;
    return n;
}

using Row = std::map<std::string, std::string>;

// One workstation's result file, parsed. complete is set by the closing "done" line alone, so a
// missing or cut-off file shows as incomplete.
struct Result {
    std::map<int, Row> own;
    std::map<int, std::array<int, 3>> shared;             // posted, unknown, conflicts
    std::vector<std::pair<int, std::string>> duplicates;  // code, "won NAME" / "unknown NAME" / "refused"
    std::vector<long long> posts;
    int lost = 0;
    int unknown = 0;
    int vanished = 0;
    bool complete = false;
};

// Kills a workstation's backend while it commits (SIGKILL: the server ends every session and
// recovers from its log). False when no commit was seen under way within ten seconds.
bool crashDuringCommit(PgServer& server) {
    PGconn* conn = PQconnectdb(server.uri().c_str());
    bool killed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!killed && PQstatus(conn) == CONNECTION_OK && std::chrono::steady_clock::now() < until) {
        // This query's own text contains the pattern it searches for, so without the
        // pg_backend_pid() condition it could find and kill its own backend.
        PGresult* res = PQexec(conn,
                               "SELECT pid FROM pg_stat_activity WHERE state = 'active' AND query LIKE "
                               "'%INSERT INTO zolt_commits%' AND pid <> pg_backend_pid() LIMIT 1");
        if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1) {
            // The pid is signalled as a local process, so the server has to run on the same
            // machine. The loop ends only once a signal was really sent.
            killed = ::kill(static_cast<pid_t>(std::atoi(PQgetvalue(res, 0, 0))), SIGKILL) == 0;
        }
        PQclear(res);
    }
    PQfinish(conn);
    return killed;
}

Result readResult(const fs::path& file) {
    Result r;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "own") {
            int code = 0;
            words >> code;
            Row& row = r.own[code];
            // Fields are split at white space and then at the first '=', so "fTel1=03-17" gives
            // fTel1 and 03-17. This works because the values the workers write for own rows
            // contain no spaces.
            for (std::string field; words >> field;) {
                const auto eq = field.find('=');
                row[field.substr(0, eq)] = field.substr(eq + 1);
            }
        } else if (kind == "shared") {
            int code = 0;
            std::array<int, 3> counts{};
            words >> code >> counts[0] >> counts[1] >> counts[2];
            r.shared[code] = counts;
        } else if (kind == "dup") {
            int code = 0;
            words >> code;
            std::string rest;
            std::getline(words, rest);
            // getline keeps the blank after the code: "dup 900007 won w3-d41" leaves " won
            // w3-d41", and dropping one character gives "won w3-d41".
            r.duplicates.emplace_back(code, rest.empty() ? rest : rest.substr(1));
        } else if (kind == "post") {
            long long us = 0;
            words >> us;
            r.posts.push_back(us);
        } else if (kind == "lost") {
            words >> r.lost;
        } else if (kind == "unknown") {
            words >> r.unknown;
        } else if (kind == "vanished") {
            words >> r.vanished;
        } else if (kind == "done") {
            r.complete = true;
        }
    }
    return r;
}

TEST(OfficeLoad, SixteenWorkstationsAndTheServersFaultsLoseNothing) {
    const int workers = envCount("ZOLT_OFFICELOAD_WORKERS", 16);
    const int operations = envCount("ZOLT_OFFICELOAD_OPS", 500);
    PgServer& server = PgServer::shared();
    const std::string location = server.freshUri("load");
    {
        auto database = db::Database::open(db::Location::parse(location));
        for (const db::TableDef* def : core::masterTableDefs()) {
            if (def->name == core::tablefile::M8TIS) {
                database->createTable(*def);
            }
        }
        db::Session session("LoadSetUp", std::make_shared<db::Aliases>());
        db::Table tis(session, location, std::string(core::tablefile::M8TIS));
        tis.open();
        for (int code = 1; code <= officeload::kSharedRows; ++code) {
            tis.append();
            tis.field("fTeiCD").setInteger(code);
            // The name starts as "0" because each worker reads it as a number and writes it back
            // plus one; after n stored changes it must read n.
            tis.field("fTei1").setString("0");
            tis.post();
        }
    }
    const fs::path folder = testsupport::FreshTestFolder("officeload-");
    std::vector<pid_t> pids;
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < workers; ++w) {
        // The order must match the argument order that the worker's main reads. Each worker gets
        // its own fixed seed, so their random choices differ from one another but repeat from run
        // to run.
        pids.push_back(spawn({OFFICE_LOAD_WORKER, location, std::to_string(w), std::to_string(operations),
                              std::to_string(1000 + w), (folder / ("result" + std::to_string(w))).string(),
                              (folder / ("progress" + std::to_string(w))).string()}));
    }
    // The faults come at every seventh of all operations: a crash during a commit, the server
    // restarted at once, a crash, every connection's backend ended, a crash, the server stopped
    // for twenty seconds.
    constexpr int kFaults = 6;
    int faults = 0;
    int crashes = 0;
    const int total = workers * operations;
    for (;;) {
        int done = 0;
        for (int w = 0; w < workers; ++w) {
            done += progressOf(folder / ("progress" + std::to_string(w)));
        }
        // With 8000 operations the thresholds are 1142, 2285 and so on up to 6857. One pass
        // triggers one fault at most, so faults that fall due together are spread over successive
        // polls.
        if (faults < kFaults && done >= total * (faults + 1) / (kFaults + 1)) {
            if (faults % 2 == 0) {
                crashes += crashDuringCommit(server) ? 1 : 0;
            } else if (faults == 1) {
                server.restart();
            } else if (faults == 3) {
                server.psql(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'zolt' AND pid "
                    "<> "
                    "pg_backend_pid()");
            } else {
                // The workers retry an operation for 120 seconds before giving up, so a stop of 20
                // seconds is well within what they must ride out.
                server.stopServer();
                std::this_thread::sleep_for(std::chrono::seconds(20));
                server.startServer();
            }
            ++faults;
        }
        if (done >= total) {
            break;
        }
        bool anyRunning = false;
        for (pid_t pid : pids) {
            // waitpid returns 0 only for a child still running; one already reaped gives -1 on
            // later polls and counts as ended. Without this check, workers that failed early would
            // keep the loop waiting for a total that is never reached.
            anyRunning = anyRunning || ::waitpid(pid, nullptr, WNOHANG) == 0;
        }
        if (!anyRunning) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Waits for the workers still writing their results; for those reaped above the call returns
    // at once. Whether a worker succeeded is judged later by its "done" line.
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // The time includes the faults and the 20 seconds of standstill, so the printed throughput is
    // that of the whole disturbed run.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(faults, kFaults);
    EXPECT_EQ(crashes, 3) << "a crash found no commit under way";

    // What the workstations did.
    std::map<int, Row> own;
    std::map<int, std::array<int, 3>> shared;
    // mayHaveWon holds each name that may stand in a contested row, from confirmed posts and from
    // commits of unknown outcome; certainWins counts the confirmed ones only.
    std::map<int, std::set<std::string>> mayHaveWon;
    std::map<int, int> certainWins;
    std::vector<long long> posts;
    int lost = 0;
    int unknown = 0;
    int conflicts = 0;
    for (int w = 0; w < workers; ++w) {
        const Result r = readResult(folder / ("result" + std::to_string(w)));
        ASSERT_TRUE(r.complete) << "workstation " << w << " did not finish";
        // insert would silently keep the first of two equal codes, but the workers' code ranges
        // are disjoint: worker 0 starts at 1000001, worker 1 at 2000001.
        own.insert(r.own.begin(), r.own.end());
        for (const auto& [code, counts] : r.shared) {
            for (int i = 0; i < 3; ++i) {
                shared[code][static_cast<std::size_t>(i)] += counts[static_cast<std::size_t>(i)];
            }
            conflicts += counts[2];
        }
        // "won w3-d41" yields the name w3-d41. "lost" and "refused" add no name, so a row stored
        // under such an attempt's name fails the check further down.
        for (const auto& [code, outcome] : r.duplicates) {
            if (outcome.starts_with("won ")) {
                mayHaveWon[code].insert(outcome.substr(4));
                ++certainWins[code];
            } else if (outcome.starts_with("unknown ")) {
                mayHaveWon[code].insert(outcome.substr(8));
            }
        }
        posts.insert(posts.end(), r.posts.begin(), r.posts.end());
        lost += r.lost;
        unknown += r.unknown;
        EXPECT_EQ(r.vanished, 0) << "workstation " << w << ": own rows deleted by nobody";
    }

    // What the server holds, read with bare SQL: every field of every row.
    const db::TableDef* def = nullptr;
    for (const db::TableDef* d : core::masterTableDefs()) {
        if (d->name == core::tablefile::M8TIS) {
            def = d;
        }
    }
    ASSERT_NE(def, nullptr);
    std::map<int, Row> rows;
    {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < def->fields.size(); ++i) {
            // The quotes keep the mixed case of the field names, and the cast to text lets each
            // value be compared with the string its worker posted.
            sql += (i ? ", \"" : "\"") + def->fields[i].name + "\"::text";
        }
        sql += " FROM \"" + db::Location::parse(location).schema() + "\".\"" + def->name + "\"";
        PGconn* conn = PQconnectdb(server.uri().c_str());
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* res = PQexec(conn, sql.c_str());
        ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(conn);
        for (int r = 0; r < PQntuples(res); ++r) {
            // Column 0 is taken as the customer code, so the code must be the table's first field;
            // the loop over the other fields starts at 1 for the same reason.
            const int code = std::atoi(PQgetvalue(res, r, 0));
            EXPECT_FALSE(rows.contains(code)) << "customer " << code << " twice";
            Row& row = rows[code];
            for (std::size_t i = 1; i < def->fields.size(); ++i) {
                // Nulls are left out, so a row holds just its filled fields. The comparison with a
                // posted row then also fails when a field nobody set has a value.
                if (!PQgetisnull(res, r, static_cast<int>(i))) {
                    row[def->fields[i].name] = PQgetvalue(res, r, static_cast<int>(i));
                }
            }
        }
        PQclear(res);
        PQfinish(conn);
    }
    for (const auto& [code, row] : own) {
        auto it = rows.find(code);
        ASSERT_NE(it, rows.end()) << "posted customer " << code << " is lost";
        EXPECT_EQ(it->second, row) << "customer " << code << " is not what its workstation posted";
    }
    for (int code = 1; code <= officeload::kSharedRows; ++code) {
        // A shared row no worker touched gets zero counts here, which forces its name to be still
        // "0".
        const auto& counts = shared[code];
        const Row& row = rows.at(code);
        const long long count = std::stoll(row.at("fTei1"));
        // A changed row has fTei1 and the token in fTei2; an untouched one has fTei1 alone.
        EXPECT_EQ(row.size(), count > 0 ? 2u : 1u) << "shared customer " << code;
        // Every change posted is counted; one whose post met the restart may or may not be.
        EXPECT_GE(count, counts[0]) << "a change of shared customer " << code << " was overwritten unseen";
        // With 40 posted and 2 unknown, the name must read 40 to 42. 39 would mean a lost update,
        // 43 a change stored though reported as not done.
        EXPECT_LE(count, counts[0] + counts[1]) << "shared customer " << code;
    }
    for (const auto& [code, value] : rows) {
        if (code <= officeload::kSharedRows || own.contains(code)) {
            continue;
        }
        if (code >= officeload::kDuplicateCodeBase &&
            code < officeload::kDuplicateCodeBase + officeload::kDuplicateCodes) {
            // At most one confirmed winner may exist per code, and the stored name must come from
            // a confirmed or unknown attempt. Only fTei1 was set besides the code, hence the size
            // of 1.
            EXPECT_LE(certainWins[code], 1) << "two workstations added customer " << code;
            EXPECT_EQ(value.size(), 1u) << "customer " << code;
            EXPECT_TRUE(mayHaveWon[code].contains(value.at("fTei1"))) << "customer " << code;
            continue;
        }
        // Own rows that were deleted are no longer in their worker's report, so one that is still
        // stored ends up here.
        ADD_FAILURE() << "customer " << code << " was never posted, was reported not done or was deleted";
    }
    // The lookups above may have added codes with zero wins, but only for rows that exist, so they
    // cannot fail this check.
    for (const auto& [code, wins] : certainWins) {
        EXPECT_TRUE(rows.contains(code)) << "added customer " << code << " is lost";
    }

    std::sort(posts.begin(), posts.end());
    // Integer arithmetic keeps the index below the size: 1000 posts give index 950, a single post
    // gives 0.
    const long long p95 = posts.empty() ? 0 : posts[posts.size() * 95 / 100];
    std::printf(
        "office load: %d workstations x %d operations in %.1f s = %.0f operations/s; %zu posts, "
        "95th percentile %.1f ms; %d conflicts refused; %d operations met a lost connection, %d a "
        "commit whose outcome could not be settled\n",
        workers, operations, seconds, workers * operations / seconds, posts.size(), p95 / 1000.0, conflicts,
        lost, unknown);
    EXPECT_GT(conflicts, 0) << "the shared rows met no conflict: the test shows nothing";
    std::error_code ec;
    // The error code overload keeps a failed clean-up from throwing. A failed ASSERT returns
    // before this point, so the result files then stay in the folder.
    fs::remove_all(folder, ec);
}

}  // namespace
