/*
 * Reads the wait limit from the environment on each call, using a default for unusable text, and
 * keeps one process-wide watcher pointer in an atomic slot without owning it.
 */
#include "platform/db/serverwait.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace db {

namespace {

constexpr std::chrono::milliseconds kDefaultLimit{5000};

std::atomic<ServerWaitWatcher*>& watcherSlot() {
    static std::atomic<ServerWaitWatcher*> slot{nullptr};
    return slot;
}

}  // namespace

std::chrono::milliseconds serverWaitLimit() {
    const char* text = std::getenv("ZOLT_SERVER_WAIT");
    if (text == nullptr || *text == '\0')
        return kDefaultLimit;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // A day at most: a limit is meant to be reached.
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        return kDefaultLimit;
    // Rounding can give 0 for a tiny setting, so at least 1 ms is kept: 0.0004 becomes 1, while
    // 2.5 becomes 2500.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

ServerWaitWatcher* setServerWaitWatcher(ServerWaitWatcher* watcher) {
    return watcherSlot().exchange(watcher);
}

ServerWaitWatcher* serverWaitWatcher() {
    return watcherSlot().load();
}

}  // namespace db
