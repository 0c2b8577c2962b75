/*
 * Opens a libpq connection on a detached thread while the caller waits with a deadline.
 * startConnection copies the settings into a shared Start and launches run, which steps the
 * handshake through awaitSocket and socketReady. Both sides meet only through Start's mutex: run
 * publishes a result and sets done, or the caller sets abandoned and leaves. Whichever flag is set
 * first under that lock decides who must close the connection.
 */
#include "platform/db/pgstart.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

// What the starting thread and the waiting one share; the last of them to finish frees it.
struct Start {
    // A copy, because the detached thread may outlive the caller's vector; run's key and value
    // pointers point into it.
    std::vector<std::pair<std::string, std::string>> settings;
    Clock::time_point until;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;       // the start has its result
    bool abandoned = false;  // the caller stopped waiting: the result is the start's own to free
    bool insideLibrary = false;
    StartedConnection result;
};

// Waits until the socket can be read (or written) or `until` has come: false then.
bool awaitSocket(PGconn* conn, bool write, Clock::time_point until) {
    const int fd = PQsocket(conn);
    if (fd < 0)
        return true;  // the client library says what is wrong
    while (true) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of becoming a zero wait.
        if (socketReady(fd, write, std::chrono::ceil<std::chrono::milliseconds>(until - now)))
            return true;
    }
}

void run(const std::shared_ptr<Start>& start) {
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : start->settings) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Marks entry to and exit from a library call, and tells whether the caller still waits.
    const auto inLibrary = [&start](bool inside) {
        const std::lock_guard lock(start->mutex);
        start->insideLibrary = inside;
        return !start->abandoned;
    };
    StartedConnection result;
    inLibrary(true);
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 1);
    bool wanted = inLibrary(false);
    if (!conn) {
        result.failure = "out of memory";
    } else {
        // libpq wants the first wait to be for writing, as if PQconnectPoll had just asked for it.
        PostgresPollingStatusType step =
            PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
        while (wanted && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
            if (!awaitSocket(conn, step == PGRES_POLLING_WRITING, start->until)) {
                result.timedOut = true;
                break;
            }
            wanted = inLibrary(true);
            step = PQconnectPoll(conn);
            // inLibrary comes first, since a false wanted would otherwise skip the call and leave
            // insideLibrary set.
            wanted = inLibrary(false) && wanted;
        }
        if (!result.timedOut && (step != PGRES_POLLING_OK || PQstatus(conn) != CONNECTION_OK))
            result.failure = PQerrorMessage(conn);
        if (result.timedOut || !result.failure.empty() || !wanted) {
            PQfinish(conn);
            conn = nullptr;
        }
    }
    result.conn = conn;
    const std::lock_guard lock(start->mutex);
    // The caller has gone and will not look at result, so the connection is closed here.
    if (start->abandoned) {
        if (result.conn)
            PQfinish(result.conn);
        return;
    }
    start->result = std::move(result);
    start->done = true;
    start->ended.notify_all();
}

}  // namespace

bool socketReady(int fd, bool write, std::chrono::milliseconds slice) {
    pollfd p{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    // At least 1 ms, as a negative timeout would make poll wait forever; at most a day, which fits
    // an int.
    const int rc = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(slice.count(), 1, 86'400'000)));
    // A timeout and an interrupting signal both give false; awaitSocket then looks at the clock
    // again.
    return rc > 0 || (rc < 0 && errno != EINTR);
}

StartedConnection startConnection(const std::vector<std::pair<std::string, std::string>>& settings,
                                  Clock::time_point until, std::chrono::milliseconds every,
                                  const std::function<void()>& whileWaiting) {
    auto start = std::make_shared<Start>();
    start->settings = settings;
    start->until = until;
    try {
        std::thread([start] { run(start); }).detach();
    } catch (const std::system_error& e) {
        StartedConnection none;
        none.failure = e.what();  // no thread to be had: said as the connection's failure
        return none;
    }
    std::unique_lock lock(start->mutex);
    while (!start->done) {
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            start->abandoned = true;
            StartedConnection given;
            given.timedOut = true;
            given.lookingUp = start->insideLibrary;
            return given;
        }
        // With 250 ms left and every at 100 ms, the waits end after about 100, 200 and 250 ms.
        start->ended.wait_until(lock, std::min(until, now + every), [&start] { return start->done; });
        if (!start->done && whileWaiting) {
            // Unlocked so that run can go on, and even finish, during the callback.
            lock.unlock();
            try {
                whileWaiting();
            } catch (...) {
                lock.lock();
                start->abandoned = true;
                // run may have finished during the callback, before abandoned was set; its
                // connection is then closed here.
                if (start->done && start->result.conn)
                    PQfinish(start->result.conn);
                throw;
            }
            lock.lock();
        }
    }
    return std::move(start->result);
}

}  // namespace db
