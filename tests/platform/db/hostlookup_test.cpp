#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/serverwords.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/serverwait.h"
#include "tests/platform/db/db_fixture.h"

// The system's name lookup as the client library calls it, taken over for names of this test
// program's own (every other name goes to the system's): a name under "unanswered.test" is
// never answered until the test lets it go, as a name server that drops the questions; a name
// under "slow.test" is 127.0.0.1, answered after a while.
namespace {

std::mutex lookupMutex;
std::condition_variable lookupChanged;
bool lookupsLetGo = false;
int lookupsHeld = 0;

constexpr std::chrono::milliseconds kSlowLookup{400};

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto system = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    const std::string_view name = node ? node : "";
    if (name.ends_with(".unanswered.test")) {
        std::unique_lock lock(lookupMutex);
        ++lookupsHeld;
        lookupChanged.notify_all();
        // A minute at most, so that a fault of the test cannot hang the test program.
        lookupChanged.wait_for(lock, std::chrono::minutes(1), [] { return lookupsLetGo; });
        --lookupsHeld;
        lookupChanged.notify_all();
        return EAI_AGAIN;
    }
    if (name.ends_with(".slow.test")) {
        std::this_thread::sleep_for(kSlowLookup);
        return system("127.0.0.1", service, hints, res);
    }
    return system(node, service, hints, res);
}

namespace dbtest {
namespace {

// The program's watcher, as its wait sign: what it was told.
class Onlooker : public db::ServerWaitWatcher {
public:
    Onlooker() : before_(db::setServerWaitWatcher(this)) {}
    ~Onlooker() override { db::setServerWaitWatcher(before_); }
    Onlooker(const Onlooker&) = delete;
    Onlooker& operator=(const Onlooker&) = delete;
    void waiting(const db::ServerWait& wait) override {
        ++told;
        connecting = connecting && wait.connecting;
        longest = std::max(longest, wait.waited);
    }
    void ended() override { ++ends; }

    int told = 0;
    int ends = 0;
    bool connecting = true;
    std::chrono::milliseconds longest{0};

private:
    db::ServerWaitWatcher* before_;
};

// A port of this machine where nothing listens.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), size), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size), 0);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The server's name is looked up by a name server that never answers: the start is given up at the
// limit with the words for a server that does not answer, the watcher shows the wait meanwhile,
// and the lookup left behind ends on its own once the system's resolver gives up.
TEST(ServerNameLookup, ANameServerThatNeverAnswersIsGivenUpAtTheLimit) {
    const WaitLimit limit("1");
    {
        const std::lock_guard lock(lookupMutex);
        lookupsLetGo = false;
    }
    Onlooker onlooker;
    const auto start = std::chrono::steady_clock::now();
    try {
        db::Database::open(db::Location::parse("postgresql://zolt@db.unanswered.test/zolt"));
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost& e) {
        EXPECT_NE(core::ServerFailureReason(e).find("ｻｰﾊﾞｰが時間内に応答しません"), std::string::npos)
            << core::ServerFailureReason(e);
        EXPECT_NE(std::string(e.what()).find("db.unanswered.test"), std::string::npos) << e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(3));  // the limit, and room for a loaded machine
    EXPECT_GE(onlooker.told, 5);
    EXPECT_TRUE(onlooker.connecting);
    EXPECT_GE(onlooker.longest, std::chrono::milliseconds(800));
    EXPECT_EQ(onlooker.ends, 1);

    std::unique_lock lock(lookupMutex);
    EXPECT_EQ(lookupsHeld, 1);
    lookupsLetGo = true;
    lookupChanged.notify_all();
    EXPECT_TRUE(lookupChanged.wait_for(lock, std::chrono::seconds(10), [] { return lookupsHeld == 0; }));
}

// A lookup slower than a moment but within the limit is waited for, with the sign, and its answer
// used under the name typed: here the address it gives refuses the connection, and the refusal
// is told as such, not as a wait given up.
TEST(ServerNameLookup, ASlowLookupWithinTheLimitIsWaitedForAndItsAnswerUsed) {
    const WaitLimit limit("3");
    Onlooker onlooker;
    const int port = closedPort();
    const auto start = std::chrono::steady_clock::now();
    try {
        db::Database::open(
            db::Location::parse("postgresql://zolt@db.slow.test:" + std::to_string(port) + "/zolt"));
        ADD_FAILURE() << "no error";
    } catch (const db::ConnectionLost& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("timeout expired"), std::string::npos) << what;
        EXPECT_NE(what.find("db.slow.test"), std::string::npos) << what;
        EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
        EXPECT_NE(what.find(std::to_string(port)), std::string::npos) << what;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, kSlowLookup);
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_GE(onlooker.told, 2);
    EXPECT_TRUE(onlooker.connecting);
    EXPECT_EQ(onlooker.ends, 1);
}

}  // namespace
}  // namespace dbtest
