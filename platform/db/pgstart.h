#pragma once

// The start of a server connection within a time limit. The client library looks the server's name
// up inside PQconnectStartParams and PQconnectPoll, with the system's resolver, which waits as long
// as the system's settings say (half a minute and more for a name server that does not answer):
// the start therefore runs on a thread of its own, and the caller stops waiting for it at the limit.
// A start given up goes on alone until the resolver returns and then closes its connection. The
// client library's own reading of the address (services, environment, several hosts, TLS and its
// host name checks) is untouched. This header is the layer's own.

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace db {

struct StartedConnection {
    PGconn* conn = nullptr;  // connected (CONNECTION_OK), owned by the caller; else null
    std::string failure;     // the client library's message when it failed
    bool timedOut = false;   // given up at the limit
    bool lookingUp = false;  // ... while the client library was busy in a call of its own (the name's lookup)
};

// Connects with PQconnectStartParams(keys, values, expand_dbname 1) and PQconnectPoll until the
// connection is made, fails or `until` has come. `whileWaiting` runs on the calling thread about
// every `every` while it waits.
StartedConnection startConnection(const std::vector<std::pair<std::string, std::string>>& settings,
                                  std::chrono::steady_clock::time_point until,
                                  std::chrono::milliseconds every, const std::function<void()>& whileWaiting);

// Waits no longer than `slice` until socket `fd` can be read (or written): true when it can, and
// when the wait failed other than by a signal (the client library then says what is wrong).
bool socketReady(int fd, bool write, std::chrono::milliseconds slice);

}  // namespace db
