#pragma once

// How long the program waits on a database server, and what it shows meanwhile.
//
// Every call to a server is bounded: a connection is given up when the server has not taken it
// within the limit, a lock another connection holds is waited for no longer than the limit (the
// call fails with db::ServerBusy), and a server or network that does not answer a statement is
// given up a second after the limit (db::ConnectionLost, or db::CommitUnknown for a commit whose
// end cannot be learnt). The limit is one setting for the whole program: the environment variable
// ZOLT_SERVER_WAIT, in seconds (fractions allowed), read when a connection is made; 5 seconds
// when it is not set or not a number above zero.

#include <chrono>
#include <string>

namespace db {

std::chrono::milliseconds serverWaitLimit();

// One wait on the server, as the program's windows show it.
struct ServerWait {
    std::string location;     // the address, as shown
    bool connecting = false;  // making the connection, rather than waiting for an answer
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds limit{0};  // the longest this wait lasts
};

// What the program shows while it waits: set once by the program's windows. waiting() is called
// about every 50 ms while a call has waited more than 100 ms, on the thread that waits; ended()
// once after the last waiting() of that wait. A call into the same location from waiting() is
// refused (db::Error): the connection is in the middle of a statement.
class ServerWaitWatcher {
public:
    virtual ~ServerWaitWatcher() = default;
    virtual void waiting(const ServerWait& wait) = 0;
    virtual void ended() = 0;
};

// The program's watcher, or null for none; returns the one set before.
ServerWaitWatcher* setServerWaitWatcher(ServerWaitWatcher* watcher);
ServerWaitWatcher* serverWaitWatcher();

}  // namespace db
