#include "tests/office/loadworker.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/schema.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace officeload {

namespace {

using Clock = std::chrono::steady_clock;

class Worker {
public:
    explicit Worker(const WorkerPlan& plan)
        : plan_(plan),
          session_("Load" + std::to_string(plan.worker), std::make_shared<db::Aliases>()),
          tis_(session_, plan.location, std::string(core::tablefile::M8TIS)),
          rng_(plan.seed) {}

    void run() {
        // A fault may come while the workstation opens its table, as when a user opens the window
        // during a server's crash: it opens again once the server answers.
        withReconnect([&](int) {
            if (!tis_.active()) {
                tis_.open();
            }
        });
        for (int i = 0; i < plan_.operations; ++i) {
            operation(i);
            if (i % 10 == 9 || i + 1 == plan_.operations) {
                std::ofstream(plan_.progressFile, std::ios::trunc) << (i + 1) << '\n';
            }
        }
        tis_.close();
        write();
    }

private:
    int ownCode(int n) const { return (plan_.worker + 1) * 1000000 + n; }

    void operation(int i) {
        const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (r < 0.25) {
            guideLookup();
        } else if (r < 0.35) {
            listScreen();
        } else if (r < 0.65 || expected_.empty()) {
            addOwn(i);
        } else if (r < 0.80) {
            changeOwn(i);
        } else if (r < 0.85) {
            deleteOwn();
        } else if (r < 0.97) {
            changeShared(i);
        } else {
            addDuplicate(i);
        }
    }

    // Retries an operation after a lost connection (the server restarting, stopped a while, a
    // backend ended): the next operation connects anew; the row typed stays in the table object's
    // buffer. A post reported lost is not on the server, so posting it again is what a user does;
    // a commit whose outcome the layer could not learn is looked up first, as a user would.
    // A commit whose outcome was unknown stays so for the rest of the operation: the server may be
    // down for the next attempts, and their lost connections say nothing about that commit.
    template <typename F>
    void withReconnect(F&& f) {
        const auto until = Clock::now() + std::chrono::seconds(120);
        mayHaveCommitted_ = false;
        for (int attempt = 0;; ++attempt) {
            try {
                f(attempt);
                return;
            } catch (const db::ConnectionLost&) {
                ++lost_;
            } catch (const db::CommitUnknown&) {
                ++unknown_;
                mayHaveCommitted_ = true;
            }
            if (Clock::now() > until) {
                throw std::runtime_error("the server did not come back");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void timedPost() {
        const auto start = Clock::now();
        tis_.post();
        postMicros_.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    }

    // The fields of an own row as this workstation last posted them.
    using Row = std::map<std::string, std::string>;

    void setFields(const Row& row) {
        for (const auto& [name, value] : row) {
            tis_.field(name).setString(value);
        }
    }

    bool storedAs(int code, const Row& row) {
        tis_.cancel();
        tis_.refresh();
        if (!tis_.locate("fTeiCD", db::Value(code))) {
            return false;
        }
        for (const auto& [name, value] : row) {
            if (tis_.field(name).asString() != value) {
                return false;
            }
        }
        return true;
    }

    void guideLookup() {
        withReconnect([&](int) {
            tis_.refresh();
            std::uniform_int_distribution<int> pick(1, kSharedRows);
            tis_.locate("fTeiCD", db::Value(pick(rng_)));
        });
    }

    void listScreen() {
        withReconnect([&](int) {
            tis_.refresh();
            tis_.first();
            for (int n = 0; n < 40 && !tis_.eof(); ++n) {
                tis_.next();
            }
            (void)tis_.recordCount();
        });
    }

    void addOwn(int i) {
        const int code = ownCode(next_++);
        const Row row{{"fTei1", "w" + std::to_string(plan_.worker) + "-" + std::to_string(i)},
                      {"fTel1", "03-" + std::to_string(i)},
                      {"fTRitsu", std::to_string(i % 97)},
                      {"fCD2", std::to_string(plan_.worker % 5)}};
        withReconnect([&](int attempt) {
            if (attempt > 0 && mayHaveCommitted_ && storedAs(code, row)) {
                return;
            }
            if (attempt == 0 || !tis_.editing()) {
                tis_.cancel();
                tis_.append();
                tis_.field("fTeiCD").setInteger(code);
                setFields(row);
            }
            try {
                timedPost();
            } catch (const db::KeyViolation&) {
                // An own code is never taken by another workstation, and a post reported lost was
                // not stored.
                throw std::runtime_error("own customer " + std::to_string(code) + " refused as a duplicate" +
                                         (attempt > 0 ? " after a post reported not done" : ""));
            }
        });
        expected_[code] = row;
    }

    int pickOwn() {
        auto it = expected_.begin();
        std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(expected_.size()) - 1)(rng_));
        return it->first;
    }

    void changeOwn(int i) {
        const int code = pickOwn();
        Row row = expected_[code];
        row["fTei1"] = "w" + std::to_string(plan_.worker) + "-c" + std::to_string(i);
        row["fAdd1"] = "a" + std::to_string(i);
        withReconnect([&](int attempt) {
            if (attempt > 0 && mayHaveCommitted_ && storedAs(code, row)) {
                return;
            }
            if (attempt == 0 || !tis_.editing()) {
                tis_.cancel();
                if (!tis_.locate("fTeiCD", db::Value(code))) {
                    throw std::runtime_error("own row " + std::to_string(code) + " is missing");
                }
                tis_.edit();
                setFields(row);
            }
            timedPost();  // nobody else changes an own row: a conflict is a fault
        });
        expected_[code] = row;
    }

    void deleteOwn() {
        const int code = pickOwn();
        withReconnect([&](int attempt) {
            tis_.cancel();
            tis_.refresh();
            if (tis_.locate("fTeiCD", db::Value(code))) {
                tis_.del();
            } else if (!mayHaveCommitted_) {
                // Only this workstation deletes its rows, and a delete reported lost was not done.
                ++vanished_;
            }
        });
        expected_.erase(code);
    }

    // The lost-update check: the name counts the changes; a change posted over another that this
    // workstation did not read would make the count fall short.
    void changeShared(int i) {
        const int code = std::uniform_int_distribution<int>(1, kSharedRows)(rng_);
        Shared& s = shared_[code];
        const std::string token = "w" + std::to_string(plan_.worker) + "-" + std::to_string(i);
        bool done = false;
        bool posting = false;
        withReconnect([&](int) {
            if (done) {
                return;
            }
            if (posting) {
                // A post reported lost was not stored: the change is given up. One whose commit's
                // outcome is unknown may or may not have been.
                if (mayHaveCommitted_) {
                    ++s.unknown;
                }
                done = true;
                tis_.cancel();
                return;
            }
            tis_.cancel();
            tis_.refresh();
            if (!tis_.locate("fTeiCD", db::Value(code))) {
                throw std::runtime_error("shared row " + std::to_string(code) + " is missing");
            }
            const long long count = std::stoll(tis_.field("fTei1").asString());
            tis_.edit();
            tis_.field("fTei1").setString(std::to_string(count + 1));
            tis_.field("fTei2").setString(token);
            // Another workstation's change between this read and this post is what is refused.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3)(rng_)));
            posting = true;
            try {
                timedPost();
                ++s.posted;
            } catch (const db::RowConflict&) {
                ++s.conflicts;
                tis_.cancel();
            }
            done = true;
        });
    }

    void addDuplicate(int i) {
        const int code =
            kDuplicateCodeBase + std::uniform_int_distribution<int>(0, kDuplicateCodes - 1)(rng_);
        const std::string name = "w" + std::to_string(plan_.worker) + "-d" + std::to_string(i);
        std::string outcome;
        bool posting = false;
        withReconnect([&](int) {
            if (posting) {
                outcome = mayHaveCommitted_ ? "unknown " + name : "lost";
                tis_.cancel();
                return;
            }
            tis_.cancel();
            tis_.append();
            tis_.field("fTeiCD").setInteger(code);
            tis_.field("fTei1").setString(name);
            posting = true;
            try {
                timedPost();
                outcome = "won " + name;
            } catch (const db::KeyViolation&) {
                outcome = "refused";
                tis_.cancel();
            }
        });
        duplicates_.push_back("dup " + std::to_string(code) + " " + outcome);
    }

    void write() const {
        std::ofstream out(plan_.resultFile, std::ios::trunc);
        for (const auto& [code, row] : expected_) {
            out << "own " << code;
            for (const auto& [name, value] : row) {
                out << ' ' << name << '=' << value;
            }
            out << '\n';
        }
        for (const auto& [code, s] : shared_) {
            out << "shared " << code << ' ' << s.posted << ' ' << s.unknown << ' ' << s.conflicts << '\n';
        }
        for (const std::string& line : duplicates_) {
            out << line << '\n';
        }
        out << "lost " << lost_ << '\n';
        out << "unknown " << unknown_ << '\n';
        out << "vanished " << vanished_ << '\n';
        for (const long long us : postMicros_) {
            out << "post " << us << '\n';
        }
        out << "done\n";
    }

    struct Shared {
        int posted = 0;
        int unknown = 0;
        int conflicts = 0;
    };

    WorkerPlan plan_;
    db::Session session_;
    db::Table tis_;
    std::mt19937 rng_;
    int next_ = 1;
    bool mayHaveCommitted_ = false;
    std::map<int, Row> expected_;
    std::map<int, Shared> shared_;
    std::vector<std::string> duplicates_;
    std::vector<long long> postMicros_;
    int lost_ = 0;
    int unknown_ = 0;
    int vanished_ = 0;
};

}  // namespace

int RunWorker(const WorkerPlan& plan) {
    try {
        Worker(plan).run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worker %d: %s\n", plan.worker, e.what());
        return 1;
    }
}

}  // namespace officeload
