#include "platform/db/pgconn.h"

#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/db/errors.h"
#include "platform/db/pgstart.h"
#include "platform/db/serverwait.h"
#include "platform/os/supportlog.h"

namespace db {

namespace {

constexpr std::size_t kMaxNameBytes = 63;
constexpr std::string_view kChannelPrefix = "zolt_";
constexpr std::size_t kHashedPrefixBytes = kMaxNameBytes - kChannelPrefix.size() - 1 - 8;
// The trigger function below spells these out.
static_assert(kMaxNameBytes - kChannelPrefix.size() == 58 && kHashedPrefixBytes == 49);

// 32-bit FNV-1a: plain arithmetic, so the trigger function can compute it in PL/pgSQL (md5 may be
// switched off on a server in FIPS mode).
std::uint32_t channelHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// The trigger function's body: the same channel as notifyChannel. Schema names are ASCII, so the
// characters left() counts are bytes.
constexpr std::string_view kNotifyBody =
    "$f$ DECLARE n text := TG_TABLE_SCHEMA; h bigint := 2166136261; b bytea; BEGIN "
    "IF octet_length(n) > 58 THEN b := convert_to(n, 'UTF8'); "
    "FOR i IN 0 .. length(b) - 1 LOOP h := ((h # get_byte(b, i)) * 16777619) % 4294967296; END LOOP; "
    "n := left(n, 49) || '_' || lpad(to_hex(h), 8, '0'); END IF; "
    "PERFORM pg_notify('zolt_' || n, 'data'); RETURN NULL; END $f$";

// Whether the schema ($1, quoted) keeps commit marks this role may write: "usable", "creatable"
// (no table yet, and this role may create one), or "" (none, or rights missing); and whether it
// has the function that removes old marks.
constexpr std::string_view kMarksQuery =
    "(SELECT CASE WHEN c IS NOT NULL THEN CASE WHEN has_table_privilege(c, 'SELECT') AND "
    "has_column_privilege(c, 'token', 'INSERT') AND has_column_privilege(c, 'fenced', 'INSERT') THEN "
    "'usable' ELSE '' END WHEN to_regnamespace($1) IS NOT NULL AND "
    "has_schema_privilege(to_regnamespace($1), 'CREATE') THEN 'creatable' ELSE '' END FROM "
    "to_regclass($1 || '.zolt_commits') c), (SELECT p IS NOT NULL AND has_function_privilege(p, 'EXECUTE') "
    "FROM to_regprocedure($1 || '.zolt_purge_commits()') p)";

// The rights on the commit marks of the current schema, set by the connections of the table's
// owner: every other role may read marks and add its own (a token and whether it is a fence),
// never change, delete or empty them, nor lock the table in a mode that holds up a post (which
// takes the right to change or delete). Old marks go through a function of the owner's, which
// removes only those older than a day and never waits long for a lock. Other roles' connections
// find nothing to do.
constexpr std::string_view kMarksRightsSql =
    "DO $z$ DECLARE c regclass := to_regclass('zolt_commits'); r record; BEGIN IF c IS NULL OR NOT "
    "pg_has_role((SELECT relowner FROM pg_class WHERE oid = c), 'USAGE') THEN RETURN; END IF; FOR r IN "
    "SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(g.rolname) END AS who FROM "
    "pg_class k CROSS JOIN aclexplode(k.relacl) a LEFT JOIN pg_roles g ON g.oid = a.grantee WHERE k.oid = c "
    "AND a.grantee <> k.relowner AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', "
    "'REFERENCES', 'TRIGGER') LOOP EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, "
    "TRIGGER ON %s FROM %s', c, r.who); EXECUTE format('GRANT INSERT (token, fenced) ON %s TO %s', c, "
    "r.who); END LOOP; IF to_regprocedure('zolt_purge_commits()') IS NULL THEN EXECUTE format('CREATE "
    "FUNCTION %I.zolt_purge_commits() RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = %I, "
    "pg_temp SET lock_timeout = 100 AS %L', current_schema(), current_schema(), 'DELETE FROM zolt_commits "
    "WHERE at < now() - interval ''1 day'''); END IF; END $z$";

// The commit marks of schema `s` (quoted): a write transaction adds one, with a token only its
// program knows; `fenced` rows are written by a program settling a commit cut off (see committed()).
std::string marksTable(const std::string& s) {
    return "CREATE TABLE IF NOT EXISTS " + s +
           ".zolt_commits(token uuid PRIMARY KEY, fenced boolean NOT NULL DEFAULT false, at timestamptz NOT "
           "NULL DEFAULT now())";
}

}  // namespace

const char* const kRowRightsSql =
    "DO $z$ DECLARE r record; cols text; BEGIN FOR r IN SELECT DISTINCT c.oid::regclass AS t, CASE WHEN "
    "a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(g.rolname) END AS who FROM pg_class c JOIN pg_namespace n "
    "ON n.oid = c.relnamespace CROSS JOIN aclexplode(c.relacl) a LEFT JOIN pg_roles g ON g.oid = a.grantee "
    "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.grantee <> c.relowner AND "
    "a.privilege_type IN ('INSERT', 'UPDATE') AND pg_has_role(c.relowner, 'USAGE') AND EXISTS (SELECT FROM "
    "pg_attribute i WHERE i.attrelid = c.oid AND i.attname = 'rowid' AND NOT i.attisdropped) LOOP "
    "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO cols FROM pg_attribute WHERE "
    "attrelid = r.t AND attnum > 0 AND NOT attisdropped AND attname <> 'rowid'; "
    "EXECUTE format('REVOKE INSERT, UPDATE ON %s FROM %s', r.t, r.who); IF cols IS NOT NULL THEN "
    "EXECUTE format('GRANT INSERT (%s), UPDATE (%s) ON %s TO %s', cols, cols, r.t, r.who); END IF; "
    "END LOOP; END $z$";

std::string notifyChannel(std::string_view schema) {
    std::string channel(kChannelPrefix);
    if (channel.size() + schema.size() <= kMaxNameBytes)
        return channel.append(schema);
    static constexpr char kHex[] = "0123456789abcdef";
    channel.append(schema.substr(0, kHashedPrefixBytes)).append("_");
    const std::uint32_t h = channelHash(schema);
    for (int shift = 28; shift >= 0; shift -= 4)
        channel += kHex[(h >> shift) & 15];
    return channel;
}

std::string markedWriteSql(std::string_view sql, int count) {
    if (!sql.starts_with("INSERT INTO ") && !sql.starts_with("UPDATE ") && !sql.starts_with("DELETE FROM "))
        return {};
    // A data-modifying WITH runs whole whatever the write does. Its name has the prefix the layer
    // refuses for a table's, so it hides no table the write names.
    return "WITH zolt_mark AS (INSERT INTO zolt_commits(token) VALUES ($" + std::to_string(count + 1) +
           "::uuid)) " + std::string(sql);
}

PgSql translateForServer(std::string_view in) {
    // The embedded dialect's "x IS ?" compares with blanks equal, which the server spells out.
    std::string sql;
    sql.reserve(in.size() + 16);
    for (std::size_t i = 0; i < in.size();) {
        if (in.substr(i, 5) == " IS ?") {
            sql += " IS NOT DISTINCT FROM ?";
            i += 5;
        } else if (in.substr(i, 8) == " WHERE 1" && (i + 8 == in.size() || in[i + 8] == ' ')) {
            sql += " WHERE TRUE";
            i += 8;
        } else {
            sql += in[i++];
        }
    }
    PgSql out;
    out.text.reserve(sql.size());
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (quote) {
            out.text += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out.text += c;
            continue;
        }
        if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            int n = 0;
            while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
                n = n * 10 + (sql[++i] - '0');
            if (n >= static_cast<int>(out.paramIndex.size()))
                out.paramIndex.resize(static_cast<std::size_t>(n) + 1, -1);
            int& slot = out.paramIndex[static_cast<std::size_t>(n)];
            if (slot < 0)
                slot = out.count++;
            out.highest = std::max(out.highest, n);
            out.text += "$" + std::to_string(slot + 1);
            continue;
        }
        out.text += c;
    }
    return out;
}

namespace {

// The CP932 bytes of a text as the embedded engine's collation computes them (the iconv codec):
// the server's own SJIS codec agrees but for thirteen characters, which it writes with their IBM
// codes where iconv writes the NEC ones; the user-defined characters (private use U+E000..U+E757),
// which it has not at all; and characters without a CP932 form, which become "?" as there.
// Restricted to the leader of a parallel plan: the exception block is a subtransaction, which a
// parallel worker may not start.
// The key functions of the indexes are written out whole, each in one body that calls no function
// of its own schema: an index is maintained under the server's own search path (and a body naming
// the schema would make a location's name part of SQL text). PL/pgSQL keeps each statement's plan
// for the session, so a key is not planned again on every row.
// @PROLOGUE@ prepares t; @KEY(x)@ is what the function returns for CP932 bytes x.
constexpr const char* kKeyBody = R"sql(LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL RESTRICTED AS $f$
DECLARE
    r bytea := '\x'::bytea;
    c text;
    p int;
    m bytea;
BEGIN
    @PROLOGUE@
    IF octet_length(t) = char_length(t) THEN
        RETURN @KEY(convert_to(t, 'SJIS'))@;
    END IF;
    IF t !~ '[№℡Ⅰ-Ⅹ㈱\uE000-\uE757]' THEN
        BEGIN
            RETURN @KEY(convert_to(t, 'SJIS'))@;
        EXCEPTION WHEN untranslatable_character THEN
            NULL;
        END;
    END IF;
    FOREACH c IN ARRAY regexp_split_to_array(t, '') LOOP
        p := ascii(c);
        IF p BETWEEN 57344 AND 59223 THEN
            m := set_byte(set_byte('\x0000'::bytea, 0, 240 + (p - 57344) / 188), 1,
                          64 + (p - 57344) % 188 + CASE WHEN (p - 57344) % 188 >= 63 THEN 1 ELSE 0 END);
        ELSE
            m := CASE c WHEN '№' THEN '\x8782'::bytea WHEN '℡' THEN '\x8784'::bytea
                 WHEN 'Ⅰ' THEN '\x8754'::bytea WHEN 'Ⅱ' THEN '\x8755'::bytea WHEN 'Ⅲ' THEN '\x8756'::bytea
                 WHEN 'Ⅳ' THEN '\x8757'::bytea WHEN 'Ⅴ' THEN '\x8758'::bytea WHEN 'Ⅵ' THEN '\x8759'::bytea
                 WHEN 'Ⅶ' THEN '\x875a'::bytea WHEN 'Ⅷ' THEN '\x875b'::bytea WHEN 'Ⅸ' THEN '\x875c'::bytea
                 WHEN 'Ⅹ' THEN '\x875d'::bytea WHEN '㈱' THEN '\x878a'::bytea END;
            IF m IS NULL THEN
                BEGIN
                    m := convert_to(c, 'SJIS');
                EXCEPTION WHEN untranslatable_character THEN
                    m := '\x3f'::bytea;
                END;
            END IF;
        END IF;
        r := r || m;
    END LOOP;
    RETURN @KEY(r)@;
END $f$)sql";

// The body of one key function: `prologue` runs first, `suffix` follows the CP932 bytes.
std::string keyBody(std::string_view prologue, std::string_view suffix) {
    std::string body = kKeyBody;
    const auto replace = [&body](std::string_view from, std::string_view to) {
        for (std::size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
            body.replace(at, from.size(), to);
    };
    replace("@PROLOGUE@", prologue);
    for (std::string_view bytes : {"convert_to(t, 'SJIS')", "r"}) {
        const std::string from = "@KEY(" + std::string(bytes) + ")@";
        replace(from, std::string(bytes) + std::string(suffix));
    }
    return body;
}

// The session settings the layer's promises rest on, sent with the connection's start: the server
// applies them over a role's and a database's defaults (ALTER ROLE ... SET), so that no login can
// make the posts of a workstation read-only, cut off by a timeout, told saved before they are on
// disk, or checked under another isolation level. They cost no round trip. A server older than
// these names (before version 14) refuses the connection, naming the setting. The lock timeout and
// the statement timeout follow the program's wait limit (serverWaitLimit), added with the connection.
constexpr std::string_view kSessionOptions =
    "-c synchronous_commit=on -c default_transaction_read_only=off "
    "-c default_transaction_isolation=read\\ committed "
    "-c idle_in_transaction_session_timeout=0 -c idle_session_timeout=0 -c standard_conforming_strings=on";

// A server that has not answered a statement a second after the lock timeout would have answered
// it does not answer.
constexpr std::chrono::milliseconds kAnswerGrace{1000};
// The server ends a statement this long after the lock timeout: a moment after the program gave it
// up, so that what the program no longer waits for does not hold rows and tables the other
// workstations wait for. No statement the program waits for is ever cut by it: the server's time
// of a statement starts after the program's, and ends before the program has its whole answer.
constexpr std::chrono::milliseconds kServerEndsAfter = kAnswerGrace + std::chrono::milliseconds(1000);
// The watcher hears of a wait once it has lasted this long, and then this often.
constexpr std::chrono::milliseconds kWatchAfter{100};
constexpr std::chrono::milliseconds kWatchEvery{50};

// The results of one round trip, cleared however the caller leaves.
struct Results {
    std::vector<PGresult*> list;
    Results() = default;
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results() {
        for (PGresult* r : list)
            if (r)
                PQclear(r);
    }
    PGresult* take(std::size_t i) { return i < list.size() ? std::exchange(list[i], nullptr) : nullptr; }
};

bool failedWith(const PGresult* r, const char* state) {
    const char* own = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return own && std::strcmp(own, state) == 0;
}

// A mark refused because the marks' table is gone, was made again differently, or its rights were
// taken: the transaction is begun again without a mark, and the next one asks what the location
// has.
bool markRefused(const PGresult* r) {
    return failedWith(r, "42P01") || failedWith(r, "42501") || failedWith(r, "42703");
}

// A write with its mark folded in that failed on the mark, or on what may be the mark (a name
// missing, a right refused): sent again with the mark apart, it tells which. A lock waited for
// too long names no table, and is not waited for again.
bool markedWriteFailedOnMark(const PGresult* r) {
    const char* table = r ? PQresultErrorField(r, PG_DIAG_TABLE_NAME) : nullptr;
    return markRefused(r) || (table && std::strcmp(table, "zolt_commits") == 0);
}

// A token as the text of a uuid, as SQL text compares it.
std::string uuidText(const MarkToken& token) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const auto byte = static_cast<unsigned char>(token[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool succeeded(const PGresult* r) {
    const ExecStatusType st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

// Settings of later server versions: set once connected, with the search path.
struct LaterSetting {
    int version;
    const char* name;
};
constexpr LaterSetting kLaterSettings[] = {{170000, "transaction_timeout"}};

void ignoreNotice(void*, const char*) {}

std::string trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

PgConnection::PgConnection(const Location& location) : address_(location) {
    address_.requireServer();
    channel_ = notifyChannel(address_.effectiveSchema());
    connect();
}

PgConnection::~PgConnection() {
    ahead_.reset();  // its thread ends before the connection goes
    if (conn_)
        PQfinish(conn_);
}

void PgConnection::ensure() {
    refuseWhileWaiting();
    if (ahead_)
        settleAhead();
    if (alive())
        return;
    connect();
}

void PgConnection::refuseWhileWaiting() const {
    if (waiting_)
        throw Error("データベースサーバーの応答を待っています: " + address_.shown());
}

namespace {

// One call on the server, as the watcher sees it: the outermost call of a connection starts the
// clock, and ends the watcher's sign when it had been shown.
class WatchedCall {
public:
    WatchedCall(std::chrono::steady_clock::time_point& start, bool& watched)
        : start_(start), watched_(watched), outer_(start == std::chrono::steady_clock::time_point{}) {
        if (outer_) {
            start_ = std::chrono::steady_clock::now();
            watched_ = false;
        }
    }
    ~WatchedCall() {
        if (!outer_)
            return;
        start_ = {};
        if (std::exchange(watched_, false))
            if (ServerWaitWatcher* watcher = serverWaitWatcher())
                watcher->ended();
    }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

private:
    std::chrono::steady_clock::time_point& start_;
    bool& watched_;
    bool outer_;
};

}  // namespace

bool PgConnection::awaitSocket(bool write, Clock::time_point until, bool connecting) {
    const int fd = PQsocket(conn_);
    if (fd < 0)
        return true;  // the client library says what is wrong
    while (true) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        ServerWaitWatcher* watcher = serverWaitWatcher();
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitStart_);
        auto slice = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (watcher)
            slice = std::min(slice, waited < kWatchAfter ? kWatchAfter - waited : kWatchEvery);
        if (socketReady(fd, write, slice))
            return true;
        tellWatcher(connecting);
    }
}

void PgConnection::tellWatcher(bool connecting) {
    ServerWaitWatcher* watcher = serverWaitWatcher();
    if (!watcher || Clock::now() - waitStart_ < kWatchAfter)
        return;
    watched_ = true;
    waiting_ = true;
    ServerWait wait;
    wait.location = address_.shown();
    wait.connecting = connecting;
    wait.waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waitStart_);
    // A lock is waited for as long as the limit, an answer a moment longer.
    wait.limit = connecting ? limit_ : limit_ + kAnswerGrace;
    try {
        watcher->waiting(wait);
    } catch (...) {
        // The sign's own trouble must not leave the statement on the wire half read.
    }
    waiting_ = false;
}

PgConnection::Clock::time_point PgConnection::answerDeadline() const {
    return Clock::now() + limit_ + kAnswerGrace;
}

PGresult* PgConnection::nextResult(Clock::time_point until) {
    while (PQisBusy(conn_)) {
        if (!awaitSocket(false, until, false)) {
            // Given up: what the server does with the statement is not learnt on this connection.
            // The connection is shut at once, so that the server ends the session as soon as the
            // statement ends (its statement timeout sees to that, and the transaction's locks go
            // then), rather than when this program next calls.
            broken_ = true;
            if (const int fd = PQsocket(conn_); fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
            throw ConnectionLost("データベースサーバーとの接続が切れました: " + address_.shown() +
                                     " (timeout expired: no answer within " +
                                     std::to_string((limit_ + kAnswerGrace).count()) + " ms)",
                                 address_.shown());
        }
        if (PQconsumeInput(conn_) == 0)
            break;
    }
    return PQgetResult(conn_);
}

PGresult* PgConnection::collect(Clock::time_point until) {
    PGresult* last = nullptr;
    try {
        while (PGresult* r = nextResult(until)) {
            if (last)
                PQclear(last);
            last = r;
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH)
                break;
        }
    } catch (...) {
        if (last)
            PQclear(last);
        throw;
    }
    return last;  // null when nothing came: check() takes it for a lost connection
}

// --- reads sent ahead ---

struct PgConnection::Ahead {
    const void* owner = nullptr;  // null once its statement no longer wants it
    int socket = -1;              // the connection's, known without asking it while the reader runs
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;  // under `mutex`: `res` is the connection's now
    std::atomic<bool> stop{false};
    PGresult* res = nullptr;

    Ahead() = default;
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    ~Ahead() {
        if (reader.joinable()) {
            stop = true;
            reader.join();
        }
        if (res)
            PQclear(res);
    }

    // On the reader's thread: every result of what was sent, as PQexec gives them, the last kept.
    // Stopped, it leaves the rest unread: the connection is being given up.
    void receive(PGconn* conn) {
        const int fd = PQsocket(conn);
        PGresult* last = nullptr;
        bool reading = true;
        while (reading) {
            while (PQisBusy(conn)) {
                if (stop) {
                    reading = false;
                    break;
                }
                if (socketReady(fd, false, kWatchEvery) && PQconsumeInput(conn) == 0)
                    break;  // the client library tells the error as a result
            }
            if (!reading)
                break;
            PGresult* r = PQgetResult(conn);
            if (!r)
                break;
            if (last)
                PQclear(last);
            last = r;
        }
        const std::lock_guard lock(mutex);
        res = last;
        done = true;
        arrived.notify_all();
    }
};

bool PgConnection::sendAhead(const void* owner, const std::string& name, int count, const char* const* values,
                             const int* lengths, const int* formats) {
    ensure();
    ahead_.reset();
    if (PQsendQueryPrepared(conn_, name.c_str(), count, values, lengths, formats, 1) != 1)
        return false;
    ++roundTrips_;
    ahead_ = std::make_unique<Ahead>();
    ahead_->owner = owner;
    ahead_->socket = PQsocket(conn_);
    try {
        ahead_->reader = std::thread([a = ahead_.get(), conn = conn_] { a->receive(conn); });
        receiving_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: received now, as any statement is.
        try {
            ahead_->res = collect(answerDeadline());
        } catch (...) {
            ahead_.reset();
            throw;
        }
        ahead_->done = true;
    }
    return true;
}

bool PgConnection::aheadArrived() {
    {
        const std::lock_guard lock(ahead_->mutex);
        if (!ahead_->done)
            return false;
    }
    ahead_->reader.join();
    receiving_ = false;
    return true;
}

void PgConnection::settleAhead() {
    if (receiving_ && !aheadArrived()) {
        WatchedCall call(waitStart_, watched_);
        const Clock::time_point until = answerDeadline();
        bool done = false;
        while (!done) {
            const Clock::time_point now = Clock::now();
            if (now >= until)
                break;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitStart_);
            auto slice = std::chrono::ceil<std::chrono::milliseconds>(until - now);
            if (serverWaitWatcher())
                slice = std::min(slice, waited < kWatchAfter ? kWatchAfter - waited : kWatchEvery);
            {
                std::unique_lock lock(ahead_->mutex);
                done = ahead_->arrived.wait_for(lock, slice, [this] { return ahead_->done; });
            }
            if (!done)
                tellWatcher(false);
        }
        if (!done) {
            // Given up, as any statement not answered in time: the connection goes with it.
            broken_ = true;
            ahead_->stop = true;
            if (ahead_->socket >= 0)
                ::shutdown(ahead_->socket, SHUT_RDWR);
        }
        ahead_->reader.join();
        receiving_ = false;
        if (!done) {
            ahead_.reset();
            return;
        }
    }
    if (ahead_ && !ahead_->owner)
        ahead_.reset();
}

PGresult* PgConnection::takeAhead(const void* owner) {
    if (!ahead_ || ahead_->owner != owner)
        return nullptr;
    refuseWhileWaiting();
    settleAhead();
    if (!ahead_)
        return nullptr;
    PGresult* res = std::exchange(ahead_->res, nullptr);
    ahead_.reset();
    return res;
}

void PgConnection::dropAhead(const void* owner) {
    if (!ahead_ || ahead_->owner != owner)
        return;
    ahead_->owner = nullptr;
    if (!receiving_)
        ahead_.reset();
}

void PgConnection::lost(const std::string& reason) {
    broken_ = true;
    throw ConnectionLost(
        "データベースサーバーとの接続が切れました: " + address_.shown() + " (" + reason + ")",
        address_.shown());
}

void PgConnection::connect() {
    ahead_.reset();
    receiving_ = false;
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    WatchedCall call(waitStart_, watched_);
    limit_ = serverWaitLimit();
    // The address's own options (or the user's PGOPTIONS) stay, ahead of the layer's, which win.
    std::string options = address_.sessionOptions();
    if (options.empty())
        if (const char* own = std::getenv("PGOPTIONS"))
            options = own;
    options += (options.empty() ? "" : " ") + std::string(kSessionOptions) +
               " -c lock_timeout=" + std::to_string(limit_.count()) +
               " -c statement_timeout=" + std::to_string((limit_ + kServerEndsAfter).count());
    // Started on a thread of its own (the name's lookup cannot be stopped), so that a name server,
    // a server or a network that does not answer is given up at the limit, and the program's
    // windows are painted meanwhile.
    broken_ = true;
    const Clock::time_point until = Clock::now() + limit_;
    StartedConnection started = startConnection({{"dbname", address_.connectionUri()},
                                                 {"client_encoding", "UTF8"},
                                                 {"fallback_application_name", "zolt"},
                                                 {"options", options}},
                                                until, kWatchEvery, [this] { tellWatcher(true); });
    conn_ = started.conn;
    const auto refuse = [this](const std::string& reason) {
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
        std::string message =
            "データベースサーバーに接続できません: " + address_.shown() + " (" + reason + ")";
        os::supportLog("サーバー", message);
        throw ConnectionLost(std::move(message), address_.shown());
    };
    if (started.timedOut)
        refuse("timeout expired: " +
               std::string(started.lookingUp ? "the server's name was not looked up"
                                             : "the server did not answer") +
               " within " + std::to_string(limit_.count()) + " ms");
    if (!conn_)
        refuse(trimmed(started.failure.c_str()));
    broken_ = false;
    ++generation_;
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    // A location this role may not prepare (or a failure while preparing it) leaves no connection
    // behind: the caller gets the error and no object owns this one.
    try {
        // The schema's name is bound as a value, or quoted by the library where SQL needs a name.
        const std::string s = identifier(address_.effectiveSchema());
        const char* names[] = {s.c_str()};
        const std::string readiness =
            "SELECT to_regnamespace($1) IS NOT NULL AND to_regclass($1 || '.zolt_tables') IS "
            "NOT NULL AND to_regprocedure($1 || '.zolt_key_ci(text)') IS NOT NULL AND to_regprocedure($1 || "
            "'.zolt_sjis(text)') IS NOT NULL AND "
            "to_regprocedure($1 || '.zolt_notify()') IS NOT NULL, " +
            std::string(kMarksQuery);
        PGresult* res = runParams(readiness, 1, names);
        check(res, "schema");
        const bool ready = PQntuples(res) == 1 && std::strcmp(PQgetvalue(res, 0, 0), "t") == 0;
        const std::string marks = PQntuples(res) == 1 ? PQgetvalue(res, 0, 1) : "";
        purges_ = PQntuples(res) == 1 && std::strcmp(PQgetvalue(res, 0, 2), "t") == 0;
        PQclear(res);
        marks_ = marks == "usable" || !ready;
        // Made here, the table is this role's: the function that removes old marks comes with
        // the rights below.
        purges_ = purges_ || !ready || marks == "creatable";
        commitsToPurge_ = 0;
        if (!ready) {
            // What a location needs besides its tables; made once, by the first connection of a role
            // that may create them. A role that may only read and write rows finds them made.
            // The text order of the embedded engine: CP932 bytes, ties (characters without a CP932
            // form of their own) broken by the UTF-8 bytes; the _ci form folds ASCII letters first.
            exec("BEGIN; SELECT pg_advisory_xact_lock(7406313); CREATE SCHEMA IF NOT EXISTS " + s +
                 "; CREATE TABLE IF NOT EXISTS " + s +
                 ".zolt_tables(name text NOT NULL, seq bigint NOT NULL, def text NOT NULL); "
                 "CREATE UNIQUE INDEX IF NOT EXISTS zolt_tables_name ON " +
                 s + ".zolt_tables(lower(name)); CREATE OR REPLACE FUNCTION " + s +
                 ".zolt_sjis(t text) RETURNS bytea " + keyBody("", "") + "; CREATE OR REPLACE FUNCTION " + s +
                 ".zolt_key(t text) RETURNS bytea " +
                 keyBody("", " || '\\x00'::bytea || convert_to(t, 'UTF8')") +
                 "; CREATE OR REPLACE FUNCTION " + s + ".zolt_key_ci(t text) RETURNS bytea " +
                 keyBody("t := translate(t, 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ');",
                         " || '\\x00'::bytea || convert_to(t, 'UTF8')") +
                 "; CREATE OR REPLACE FUNCTION " + s + ".zolt_notify() RETURNS trigger LANGUAGE plpgsql AS " +
                 std::string(kNotifyBody) + "; " + marksTable(s) + "; COMMIT");
        } else if (marks == "creatable") {
            // A location made before commits were marked, opened by a role that may add the table.
            exec("BEGIN; SELECT pg_advisory_xact_lock(7406313); " + marksTable(s) + "; COMMIT");
            marks_ = true;
        }
        std::string settings = "SELECT pg_catalog.set_config('search_path', $1, false)";
        for (const LaterSetting& later : kLaterSettings)
            if (PQserverVersion(conn_) >= later.version)
                settings += ", pg_catalog.set_config('" + std::string(later.name) + "', '0', false)";
        res = runParams(settings, 1, names);
        check(res, "schema");
        PQclear(res);
        // The layer's own table of definitions is written by the role that owns it only: a role
        // granted every table of the schema (the day-to-day role, by default privileges) may read
        // it, never change it. Done by the owner's connections; for others there is nothing to do.
        // Likewise the row ids of its tables (kRowRightsSql), in the same round trip.
        exec(
            "DO $z$ DECLARE r record; BEGIN FOR r IN SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
            "ELSE quote_ident(g.rolname) END AS who FROM pg_class c CROSS JOIN aclexplode(c.relacl) a LEFT "
            "JOIN pg_roles g ON g.oid = a.grantee WHERE c.oid = 'zolt_tables'::regclass AND a.grantee <> "
            "c.relowner AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', "
            "'TRIGGER') AND pg_has_role(c.relowner, 'USAGE') LOOP EXECUTE format('REVOKE INSERT, UPDATE, "
            "DELETE, TRUNCATE, REFERENCES, TRIGGER ON zolt_tables FROM %s', r.who); END LOOP; END $z$; " +
            std::string(kRowRightsSql) + "; " + std::string(kMarksRightsSql));
        exec("LISTEN " + identifier(channel_));
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        broken_ = true;
        throw;
    }
}

std::string PgConnection::identifier(const std::string& name) const {
    char* quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
    if (!quoted)
        throw Error("データベースのエラー: " + address_.shown() + " (" + trimmed(PQerrorMessage(conn_)) +
                    ")");
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

void PgConnection::check(PGresult* res, std::string_view context) {
    ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return;
    std::string state =
        res && PQresultErrorField(res, PG_DIAG_SQLSTATE) ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : "";
    std::string message = res && PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)
                              ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)
                              : trimmed(PQerrorMessage(conn_));
    if (res)
        PQclear(res);
    // An error of the client library itself (no state from the server) is a broken connection:
    // libpq may notice the closed socket only at the next call.
    if (PQstatus(conn_) != CONNECTION_OK || state.empty() || state.starts_with("08") || state == "57P01" ||
        state == "57P02" || state == "57P03")
        lost(message);
    if (state == "23505")
        throw KeyViolation(std::string(context));
    if (state == "42501")
        throw NotPermitted("データベースの権限がありません: " + address_.shown() + " (" + message + ")");
    if (state == "55P03")
        throw ServerBusy("他のﾜｰｸｽﾃｰｼｮﾝが使用中です: " + address_.shown() + " (" + message + ")",
                         address_.shown());
    throw Error("データベースのエラー: " + address_.shown() + " (" + message + ")");
}

std::string PgConnection::exec(const std::string& sql) {
    ensure();
    WatchedCall call(waitStart_, watched_);
    ++roundTrips_;
    if (sql.starts_with("BEGIN") || sql.starts_with("ROLLBACK"))
        txMark_.reset();
    PGresult* res = PQsendQuery(conn_, sql.c_str()) == 1 ? collect(answerDeadline()) : nullptr;
    check(res, sql);  // the last statement's result, as PQexec gives it
    std::string tag = PQcmdStatus(res);
    PQclear(res);
    return tag;
}

std::string PgConnection::value(const std::string& sql) {
    ensure();
    WatchedCall call(waitStart_, watched_);
    ++roundTrips_;
    PGresult* res = PQsendQuery(conn_, sql.c_str()) == 1 ? collect(answerDeadline()) : nullptr;
    check(res, sql);
    std::string out =
        PQntuples(res) > 0 && PQnfields(res) > 0 && !PQgetisnull(res, 0, 0) ? PQgetvalue(res, 0, 0) : "";
    PQclear(res);
    return out;
}

PGresult* PgConnection::runParams(const std::string& sql, int count, const char* const* values) {
    WatchedCall call(waitStart_, watched_);
    return PQsendQueryParams(conn_, sql.c_str(), count, nullptr, values, nullptr, nullptr, 0) == 1
               ? collect(answerDeadline())
               : nullptr;
}

PGresult* PgConnection::prepare(const std::string& name, const std::string& sql, int count) {
    ensure();
    WatchedCall call(waitStart_, watched_);
    return PQsendPrepare(conn_, name.c_str(), sql.c_str(), count, nullptr) == 1 ? collect(answerDeadline())
                                                                                : nullptr;
}

PGresult* PgConnection::execPrepared(const std::string& name, int count, const char* const* values,
                                     const int* lengths, const int* formats) {
    ensure();
    WatchedCall call(waitStart_, watched_);
    return PQsendQueryPrepared(conn_, name.c_str(), count, values, lengths, formats, 1) == 1
               ? collect(answerDeadline())
               : nullptr;
}

void PgConnection::discard(const std::string& name) {
    if (waiting_ || !alive())
        return;
    if (ahead_)
        settleAhead();
    if (!alive())
        return;
    try {
        WatchedCall call(waitStart_, watched_);
        // A failure (in an aborted transaction) leaves the statement until the connection ends.
        if (PQsendQuery(conn_, ("DEALLOCATE " + name).c_str()) == 1)
            if (PGresult* res = collect(answerDeadline()))
                PQclear(res);
    } catch (const Error&) {
        // A connection given up meanwhile takes its statements with it.
    }
}

void PgConnection::refreshMarks() {
    const std::string s = identifier(address_.effectiveSchema());
    const char* names[] = {s.c_str()};
    PGresult* res = runParams("SELECT " + std::string(kMarksQuery), 1, names);
    check(res, "zolt_commits");
    const std::string marks = PQntuples(res) == 1 ? PQgetvalue(res, 0, 0) : "";
    purges_ = PQntuples(res) == 1 && std::strcmp(PQgetvalue(res, 0, 1), "t") == 0;
    PQclear(res);
    if (marks == "creatable") {
        // Made again by a role that may: the rights and the purge come with it.
        exec("BEGIN; SELECT pg_advisory_xact_lock(7406313); " + marksTable(s) + "; COMMIT; " +
             std::string(kMarksRightsSql));
        purges_ = true;
    }
    marks_ = marks == "usable" || marks == "creatable";
}

bool PgConnection::queueMark(bool prepare, bool mark, const MarkToken& token) {
    if (prepare && PQsendPrepare(conn_, "zolt_mark", "INSERT INTO zolt_commits(token) VALUES ($1::uuid)", 1,
                                 nullptr) != 1)
        return false;
    const char* values[] = {token.data()};
    const int lengths[] = {static_cast<int>(token.size())}, formats[] = {1};
    return !mark || PQsendQueryPrepared(conn_, "zolt_mark", 1, values, lengths, formats, 0) == 1;
}

void PgConnection::readyToWrite() {
    ensure();
    if (!marks_)
        refreshMarks();  // the marks' table may have been made since this connection last looked
    txMark_.reset();
}

PGresult* PgConnection::beginWithMark(bool withStatement, const std::function<int()>& send, bool& begun) {
    readyToWrite();
    WatchedCall call(waitStart_, watched_);
    for (bool mayMark = true;; mayMark = false) {
        txMark_.reset();
        const bool mark = marks_ && mayMark;
        const bool prepareMark = mark && markStatement_ != generation_;
        const MarkToken token = mark ? newMark() : MarkToken{};
        if (!withStatement)
            ++roundTrips_;  // the statement's caller counts its own
        bool complete = PQenterPipelineMode(conn_) == 1 &&
                        PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                        queueMark(prepareMark, mark, token);
        if (complete && withStatement)
            complete = send() == 1;
        complete = complete && PQpipelineSync(conn_) == 1;
        // Each query's result comes with a null after it, the sync's own result last. A connection
        // lost on the way gives an error or a null where a result belongs.
        const std::size_t queries = 1 + (prepareMark ? 1 : 0) + (mark ? 1 : 0) + (withStatement ? 1 : 0);
        const Clock::time_point until = answerDeadline();
        Results results;
        while (complete && results.list.size() < queries) {
            PGresult* r = nextResult(until);
            if (!r || PQstatus(conn_) != CONNECTION_OK) {
                if (r)
                    PQclear(r);
                complete = false;
                break;
            }
            results.list.push_back(r);
            if (PGresult* extra = nextResult(until)) {
                PQclear(extra);
                complete = false;
            }
        }
        if (complete) {
            PGresult* sync = nextResult(until);
            complete = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
            if (sync)
                PQclear(sync);
        }
        if (!complete || PQexitPipelineMode(conn_) != 1) {
            const std::string reason = trimmed(PQerrorMessage(conn_));
            lost(reason.empty() ? std::string("pipeline") : reason);
        }
        if (PQresultStatus(results.list[0]) != PGRES_COMMAND_OK) {
            check(results.take(0), "BEGIN");
            throw Error("データベースのエラー: " + address_.shown() + " (BEGIN)");
        }
        begun = true;
        // A statement prepared stays prepared, whatever becomes of the transaction.
        if (prepareMark && PQresultStatus(results.list[1]) == PGRES_COMMAND_OK)
            markStatement_ = generation_;
        if (mark) {
            const std::size_t first = 1, last = prepareMark ? 2 : 1;
            for (std::size_t i = first; i <= last; ++i) {
                if (PQresultStatus(results.list[i]) == PGRES_COMMAND_OK)
                    continue;
                // The transaction was aborted before its statement ran.
                if (markRefused(results.list[i])) {
                    exec("ROLLBACK");
                    begun = false;
                    marks_ = false;
                    break;
                }
                check(results.take(i), "zolt_commits");
                throw Error("データベースのエラー: " + address_.shown() + " (zolt_commits)");
            }
            if (!begun)
                continue;
            txMark_ = token;
        }
        return withStatement ? results.take(queries - 1) : nullptr;
    }
}

PGresult* PgConnection::execPreparedInNewTransaction(const std::string& name, int count,
                                                     const char* const* values, const int* lengths,
                                                     const int* formats, bool& begun) {
    return beginWithMark(
        true, [&] { return PQsendQueryPrepared(conn_, name.c_str(), count, values, lengths, formats, 1); },
        begun);
}

PGresult* PgConnection::execPreparedCommitted(const std::string& name, int count, const char** values,
                                              int* lengths, int* formats, bool resultFirst, PGresult*& early,
                                              MarkedWrite* marked) {
    early = nullptr;
    readyToWrite();
    WatchedCall call(waitStart_, watched_);
    bool mayFold = marked && !marked->sql.empty();
    for (bool mark = marks_;;) {
        const bool folded = mark && mayFold;
        const bool prepareMark = mark && !folded && markStatement_ != generation_;
        const bool prepareFolded = folded && marked->generation != generation_;
        // Now and then the marks older than a day go, in a transaction of their own after this
        // one's sync, as commit() purges them.
        const bool purge = mark && commitsToPurge_ == 0 && purges_;
        // A write that is one statement, prepared already, with nothing after it and no result
        // wanted ahead of its commit, is sent as the client library sends any statement: its sync
        // comes with it, and the server's being ready again is the end of its transaction heard.
        // Pipeline mode would cost the program more for the same messages.
        const bool single = folded && !prepareFolded && !purge && !resultFirst;
        const MarkToken token = mark ? newMark() : MarkToken{};
        if (mark)
            inDoubt_ = token;
        else
            inDoubt_.reset();
        bool sent = single || PQenterPipelineMode(conn_) == 1;
        if (folded) {
            if (prepareFolded) {
                marked->name = nextStatementName();
                sent = sent && PQsendPrepare(conn_, marked->name.c_str(), marked->sql.c_str(), count + 1,
                                             nullptr) == 1;
            }
            values[count] = token.data();
            lengths[count] = static_cast<int>(token.size());
            formats[count] = 1;
            sent = sent && PQsendQueryPrepared(conn_, marked->name.c_str(), count + 1, values, lengths,
                                               formats, 1) == 1;
        } else {
            sent = sent && queueMark(prepareMark, mark, token);
            sent = sent && PQsendQueryPrepared(conn_, name.c_str(), count, values, lengths, formats, 1) == 1;
        }
        if (!single) {
            // A commit cut off (a standby that never answers, a backend ended meanwhile) then still
            // knows what the statement did.
            if (sent && resultFirst)
                sent = PQsendFlushRequest(conn_) == 1;
            sent = sent && PQpipelineSync(conn_) == 1;
            if (sent && purge)
                sent = PQsendQueryParams(conn_, "SELECT zolt_purge_commits()", 0, nullptr, nullptr, nullptr,
                                         nullptr, 0) == 1 &&
                       PQpipelineSync(conn_) == 1;
        }
        // One result per query, each followed by a null; then the sync's own result, or before it
        // the error of a commit the server refused. After an error the rest of the queries are
        // skipped and the whole transaction is rolled back at the sync. A single statement's
        // result is followed by the commit's error, if any, and then by a null once the server is
        // ready again.
        const std::size_t queries =
            (prepareMark ? 1 : 0) + (prepareFolded ? 1 : 0) + (mark && !folded ? 1 : 0) + 1;
        const Clock::time_point until = answerDeadline();
        Results results;
        PGresult* refused = nullptr;
        bool heard = false;
        // The commit's own error, when one came after the results: the server still answers.
        const auto isRefusal = [this](const PGresult* r) {
            return r && PQresultStatus(r) == PGRES_FATAL_ERROR && PQstatus(conn_) == CONNECTION_OK &&
                   PQresultErrorField(r, PG_DIAG_SQLSTATE);
        };
        try {
            while (sent && results.list.size() < queries && PQstatus(conn_) == CONNECTION_OK) {
                PGresult* r = nextResult(until);
                if (!r)
                    break;
                results.list.push_back(r);
                if (single)
                    break;
                while (PGresult* extra = nextResult(until))
                    PQclear(extra);
            }
            if (results.list.size() == queries && PQstatus(conn_) == CONNECTION_OK) {
                PGresult* end = nextResult(until);
                if (isRefusal(end)) {
                    refused = end;
                    if (!single)
                        while (PGresult* extra = nextResult(until))
                            PQclear(extra);
                    end = nextResult(until);
                }
                heard = PQstatus(conn_) == CONNECTION_OK &&
                        (single ? !end : end && PQresultStatus(end) == PGRES_PIPELINE_SYNC);
                if (end)
                    PQclear(end);
            }
            if (heard && purge) {
                // Its failure (another program's lock held) changes nothing of the write.
                for (int q = 0; q < 2; ++q)
                    while (PGresult* r = nextResult(until)) {
                        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                        PQclear(r);
                        if (sync)
                            break;
                    }
            }
        } catch (const ConnectionLost&) {
            // No answer in time: broken_ is set, and what came is judged below.
        }
        if (refused)
            results.list.push_back(refused);  // cleared with the rest
        if (!heard) {
            // The statement's own result, when it came: a committed write still needs it.
            if (results.list.size() >= queries)
                early = results.take(queries - 1);
            const std::string reason = trimmed(PQerrorMessage(conn_));
            lost(reason.empty() ? std::string("COMMIT") : reason);
        }
        if (!single && PQexitPipelineMode(conn_) != 1)
            broken_ = true;  // the write's end was heard; the next call connects anew
        if (purge)
            commitsToPurge_ = kCommitsBetweenPurges;
        else if (mark)
            --commitsToPurge_;
        // A statement prepared stays prepared, whatever becomes of the transaction.
        if (prepareMark && PQresultStatus(results.list[0]) == PGRES_COMMAND_OK)
            markStatement_ = generation_;
        if (prepareFolded && PQresultStatus(results.list[0]) == PGRES_COMMAND_OK)
            marked->generation = generation_;
        if (folded) {
            // Nothing was stored: the write was rolled back whole.
            const PGresult* failed = prepareFolded && PQresultStatus(results.list[0]) != PGRES_COMMAND_OK
                                         ? results.list[0]
                                         : results.list[queries - 1];
            if (!succeeded(failed) && markedWriteFailedOnMark(failed)) {
                mayFold = false;
                continue;
            }
        }
        bool again = false;
        for (std::size_t i = 0; mark && !folded && i + 1 < queries; ++i) {
            if (PQresultStatus(results.list[i]) == PGRES_COMMAND_OK)
                continue;
            // The write was rolled back before it ran.
            if (markRefused(results.list[i])) {
                again = true;
                break;
            }
            inDoubt_.reset();
            check(results.take(i), "zolt_commits");
            throw Error("データベースのエラー: " + address_.shown() + " (zolt_commits)");
        }
        if (again) {
            marks_ = false;
            mark = false;
            continue;
        }
        inDoubt_.reset();
        if (refused)
            return results.take(queries);
        return results.take(queries - 1);
    }
}

void PgConnection::beginWrite() {
    bool begun = false;
    beginWithMark(false, {}, begun);
}

MarkToken PgConnection::newMark() {
    // The token's first six bytes are the time in milliseconds, so that a workstation's marks (and
    // those of workstations whose clocks agree) go at the end of the marks' index, which costs the
    // server less than a place at random; the other ten, 80 bits of the system's random source,
    // are what no other program can guess.
    constexpr std::size_t kTimeBytes = 6, kRandomBytes = 10, kBytes = kTimeBytes + kRandomBytes;
    if (randomUsed_ + kRandomBytes > randomBytes_.size()) {
        for (std::size_t got = 0; got < randomBytes_.size();) {
            const ssize_t n = ::getrandom(randomBytes_.data() + got, randomBytes_.size() - got, 0);
            if (n < 0 && errno != EINTR)
                throw Error(std::string("乱数を得られません (") + std::strerror(errno) + ")");
            if (n > 0)
                got += static_cast<std::size_t>(n);
        }
        randomUsed_ = 0;
    }
    static_assert(kBytes == std::tuple_size_v<MarkToken>);
    MarkToken bytes;
    const auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count());
    for (std::size_t i = 0; i < kTimeBytes; ++i)
        bytes[i] = static_cast<char>(ms >> (8 * (kTimeBytes - 1 - i)));
    std::copy_n(randomBytes_.data() + randomUsed_, kRandomBytes, bytes.data() + kTimeBytes);
    // Given out once: the bytes are not kept where a later token could repeat them.
    std::fill_n(randomBytes_.data() + randomUsed_, kRandomBytes, 0);
    randomUsed_ += kRandomBytes;
    return bytes;
}

std::string PgConnection::commit(bool mark) {
    refuseWhileWaiting();
    inDoubt_.reset();
    const std::optional<MarkToken> begunWith = std::exchange(txMark_, std::nullopt);
    // A transaction begun with its mark commits alone; one that was not writes its mark first.
    const bool writeMark = mark && marks_ && !begunWith;
    if (!writeMark && (!begunWith || !mark))
        return exec("COMMIT");
    if (!alive())
        lost("COMMIT");  // a new connection would commit nothing
    WatchedCall call(waitStart_, watched_);
    const MarkToken token = writeMark ? newMark() : *begunWith;
    // One round trip: the mark where it is still to be written, the COMMIT, and now and then the
    // purge of the marks older than a day, in a transaction of its own that never waits long for
    // another program's. A mark stays a day: long past any question about its commit, and long
    // past the time the statements of a transaction cut off may still reach the server (a network
    // that held them) and meet a fence.
    const bool prepare = writeMark && markStatement_ != generation_;
    const bool purge = commitsToPurge_ == 0 && purges_;
    inDoubt_ = token;
    ++roundTrips_;
    bool sent = PQenterPipelineMode(conn_) == 1 && queueMark(prepare, writeMark, token);
    sent = sent && PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    if (sent && purge)
        sent = PQsendQueryParams(conn_, "SELECT zolt_purge_commits()", 0, nullptr, nullptr, nullptr, nullptr,
                                 0) == 1;
    sent = sent && PQpipelineSync(conn_) == 1;
    // One result per query, each followed by a null, the sync's own result last. After an error
    // the rest of the queries are skipped; what follows the COMMIT (the purge) changes nothing of it.
    const std::size_t commitAt = (prepare ? 1 : 0) + (writeMark ? 1 : 0);
    const std::size_t queries = commitAt + 1 + (purge ? 1 : 0);
    const Clock::time_point until = answerDeadline();
    Results results;
    for (std::size_t q = 0; sent && q < queries; ++q) {
        PGresult* r = nextResult(until);
        if (!r)
            break;
        results.list.push_back(r);
        if (PQstatus(conn_) != CONNECTION_OK)
            break;
        while (PGresult* extra = nextResult(until))
            PQclear(extra);
    }
    bool synced = false;
    if (results.list.size() == queries && PQstatus(conn_) == CONNECTION_OK) {
        PGresult* sync = nextResult(until);
        synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        if (sync)
            PQclear(sync);
    }
    if (!synced || PQexitPipelineMode(conn_) != 1)
        broken_ = true;
    // A statement prepared stays prepared, whatever becomes of the transaction.
    if (prepare && !results.list.empty() && PQresultStatus(results.list[0]) == PGRES_COMMAND_OK)
        markStatement_ = generation_;
    std::string tag;
    PGresult* failed = nullptr;
    for (std::size_t i = 0; i <= commitAt && i < results.list.size(); ++i) {
        const ExecStatusType st = PQresultStatus(results.list[i]);
        if (i == commitAt && st == PGRES_COMMAND_OK) {
            tag = PQcmdStatus(results.list[i]);
        } else if (st != PGRES_COMMAND_OK) {
            if (i < commitAt &&
                (failedWith(results.list[i], "42P01") || failedWith(results.list[i], "42501")))
                marks_ = false;  // the next transaction asks what the location has
            failed = results.take(i);
            break;
        }
    }
    const std::string reason = trimmed(PQerrorMessage(conn_));
    if (!tag.empty()) {
        commitsToPurge_ = purge ? kCommitsBetweenPurges : commitsToPurge_ - 1;
        inDoubt_.reset();
        return tag;
    }
    if (!failed || broken_) {
        if (failed)
            PQclear(failed);
        lost(reason.empty() ? std::string("COMMIT") : reason);
    }
    if (failedWith(failed, "25P02")) {
        // A statement of the transaction failed before: nothing after it ran, the COMMIT
        // included, and the transaction is ended here as the COMMIT would have ended it.
        PQclear(failed);
        inDoubt_.reset();
        exec("ROLLBACK");
        return "ROLLBACK";
    }
    check(failed, "COMMIT");
    throw Error("データベースのエラー: " + address_.shown() + " (COMMIT)");
}

std::optional<bool> PgConnection::committed(int waitMs) {
    refuseWhileWaiting();
    if (!inDoubt_)
        return std::nullopt;
    const std::string token = uuidText(*inDoubt_);
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    const char* values[] = {token.c_str()};
    while (true) {
        try {
            ensure();
            if (!marks_)
                return std::nullopt;
            // Waits for the old transaction no longer than the question may take. The fence needs no
            // standby's answer: only this server's transactions are settled by it. Only this
            // program knows the token: no other login can write it, and none can change or delete
            // a mark, so a fence never hides a commit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            exec("BEGIN; SET LOCAL synchronous_commit = local; SET LOCAL lock_timeout = " +
                 std::to_string(std::max<long long>(100, left.count())));
            PGresult* res =
                runParams("INSERT INTO zolt_commits(token, fenced) VALUES ($1, true) ON CONFLICT DO NOTHING",
                          1, values);
            std::optional<bool> answer;
            if (PQresultStatus(res) == PGRES_FATAL_ERROR && failedWith(res, "55P03")) {
                PQclear(res);  // the old transaction is still under way
            } else {
                check(res, "zolt_commits");
                const bool fenced = std::strcmp(PQcmdTuples(res), "1") == 0;
                PQclear(res);
                if (fenced) {
                    answer = false;
                } else {
                    // A committed row holds the token: the transaction's own mark, or a fence of an
                    // earlier question whose answer was lost with its connection.
                    res = runParams("SELECT fenced FROM zolt_commits WHERE token = $1", 1, values);
                    check(res, "zolt_commits");
                    if (PQntuples(res) == 1)
                        answer = std::strcmp(PQgetvalue(res, 0, 0), "f") == 0;
                    PQclear(res);
                }
            }
            // A fence holds only once committed.
            const std::string tag = exec(answer ? "COMMIT" : "ROLLBACK");
            if (answer && (*answer || tag == "COMMIT")) {
                inDoubt_.reset();
                if (*answer)
                    settled_ = token;
                return answer;
            }
        } catch (const ConnectionLost&) {
            // The server is not back yet.
        } catch (const Error&) {
            // Anything else the server says settles nothing; the transaction may be left open.
            if (alive() && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
                try {
                    exec("ROLLBACK");
                } catch (const Error&) {
                    // Lost as well: the server ends it.
                }
            }
            return std::nullopt;
        }
        if (Clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

PGresult* PgConnection::rowsInsertedBySettled(const std::string& quotedTable) {
    ensure();
    WatchedCall call(waitStart_, watched_);
    ++roundTrips_;
    const char* values[] = {settled_.c_str()};
    // A full look at the table, made only after a commit cut off.
    return PQsendQueryParams(
               conn_,
               ("SELECT rowid FROM " + quotedTable +
                " WHERE xmin = (SELECT xmin FROM zolt_commits WHERE token = $1::uuid AND NOT fenced)")
                   .c_str(),
               1, nullptr, values, nullptr, nullptr, 1) == 1
               ? collect(answerDeadline())
               : nullptr;
}

void PgConnection::poll(bool& data, bool& schema) {
    // A read sent ahead that is still coming holds the connection; its notifications are looked at
    // once it has come.
    if (!conn_ || broken_ || waiting_ || (receiving_ && !aheadArrived()))
        return;
    PQconsumeInput(conn_);
    const int own = PQbackendPID(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        if (n->be_pid != own) {
            data = true;
            if (n->extra && std::strcmp(n->extra, "schema") == 0)
                schema = true;
        }
        PQfreemem(n);
    }
}

}  // namespace db
