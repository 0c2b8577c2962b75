#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/platform/db/db_fixture.h"

// The embedded engine's commits with a write or a flush of its files failing at each step in turn,
// through a file layer of SQLite's own (a VFS) put in front of the system's for the test.
namespace {

using namespace dbtest;

// The calls of SQLite's files that write: the one numbered `failAt` (1 on; 0: none) fails. On a
// full disk (`rc` SQLITE_FULL) a write fails as full and every later write too, a flush or a cut
// as a failing device; on a failing device (SQLITE_IOERR) the call fails as such. Also keeps which files hold
// writes not yet flushed, which a crash could lose.
struct Faults {
    int failAt = 0;
    int rc = SQLITE_FULL;
    int count = 0;
    int failed = 0;  // the first failure's code
    bool full = false;
    std::set<sqlite3_file*> unflushed;

    bool hit() { return ++count == failAt; }
};

Faults* faults = nullptr;  // the test's, while its file layer is in place

struct FaultyFile {
    sqlite3_file base;
    sqlite3_file* real;  // the system layer's file, in the same allocation after this
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<FaultyFile*>(f)->real;
}

int faultyClose(sqlite3_file* f) {
    faults->unflushed.erase(realOf(f));
    return realOf(f)->pMethods->xClose(realOf(f));
}
int faultyRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    return realOf(f)->pMethods->xRead(realOf(f), out, n, at);
}
// A failed call leaves the system's reason where SQLite's own file layer would: in errno, which
// SQLite reads back as the connection's system error.
int failWith(int rc) {
    errno = rc == SQLITE_FULL ? ENOSPC : EIO;
    if (faults->failed == 0) {
        faults->failed = rc;
    }
    return rc;
}

int faultyWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (faults->hit() || faults->full) {
        if (faults->rc == SQLITE_FULL) {
            faults->full = true;
            return failWith(SQLITE_FULL);
        }
        return failWith(SQLITE_IOERR_WRITE);
    }
    faults->unflushed.insert(realOf(f));
    return realOf(f)->pMethods->xWrite(realOf(f), data, n, at);
}
int faultyTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (faults->hit()) {
        return failWith(SQLITE_IOERR_TRUNCATE);
    }
    faults->unflushed.insert(realOf(f));
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int faultySync(sqlite3_file* f, int flags) {
    if (faults->hit()) {
        return failWith(SQLITE_IOERR_FSYNC);
    }
    const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
    if (rc == SQLITE_OK) {
        faults->unflushed.erase(realOf(f));
    }
    return rc;
}
int faultyFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int faultyLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int faultyUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int faultyCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int faultyFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int faultySectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int faultyDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int faultyShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int faultyShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void faultyShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int faultyShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int faultyFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), at, n, out);
}
int faultyUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), at, p);
}

const sqlite3_io_methods kFaultyMethods = {
    3,
    faultyClose,
    faultyRead,
    faultyWrite,
    faultyTruncate,
    faultySync,
    faultyFileSize,
    faultyLock,
    faultyUnlock,
    faultyCheckReservedLock,
    faultyFileControl,
    faultySectorSize,
    faultyDeviceCharacteristics,
    faultyShmMap,
    faultyShmLock,
    faultyShmBarrier,
    faultyShmUnmap,
    faultyFetch,
    faultyUnfetch,
};

sqlite3_vfs* systemVfs = nullptr;

int faultyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<FaultyFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = systemVfs->xOpen(systemVfs, name, file->real, flags, outFlags);
    // SQLite closes a file only when its methods are set.
    file->base.pMethods = file->real->pMethods ? &kFaultyMethods : nullptr;
    return rc;
}

// Puts the failing file layer in front of the system's as the default for the databases opened
// while it lives; they must be closed before it goes.
class FaultyFiles {
public:
    explicit FaultyFiles(Faults& f) {
        systemVfs = sqlite3_vfs_find(nullptr);
        vfs_ = *systemVfs;
        vfs_.zName = "zolt_faulty";
        vfs_.szOsFile = static_cast<int>(sizeof(FaultyFile)) + systemVfs->szOsFile;
        vfs_.xOpen = faultyOpen;
        vfs_.pNext = nullptr;
        faults = &f;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyFiles() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(systemVfs, 1);
        faults = nullptr;
    }
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

private:
    sqlite3_vfs vfs_{};
};

db::TableDef rowsDef() {
    db::TableDef d;
    d.name = "M8TIS.DB";
    d.fields = {{"fTeiCD", db::FieldType::Int32, 0}, {"fTei1", db::FieldType::Text, 60}};
    d.keyFieldCount = 1;
    return d;
}

// The rows of the table, "code:name" in key order.
std::vector<std::string> rowsIn(db::Session& session) {
    db::Table t(session, "M", "M8TIS.DB");
    t.open();
    std::vector<std::string> rows;
    for (t.first(); !t.eof(); t.next()) {
        rows.push_back(t.field("fTeiCD").asString() + ":" + t.field("fTei1").asString());
    }
    return rows;
}

void post(db::Table& t, int code, const std::string& name) {
    if (t.findKey({db::Value(code)})) {
        t.edit();
    } else {
        t.append();
        t.field("fTeiCD").setInteger(code);
    }
    t.field("fTei1").setString(name);
    t.post();
}

// One transaction: three rows changed and enough new ones to fill several pages.
void change(db::Session& session) {
    db::Transaction tx(session.database("M"));
    db::Table t(session, "M", "M8TIS.DB");
    t.open();
    for (int code = 1; code <= 3; ++code) {
        post(t, code, "変更後の得意先 " + std::to_string(code));
    }
    for (int code = 100; code < 220; ++code) {
        post(t, code, std::string(50, 'n'));
    }
    t.close();
    tx.commit();
}

class FailingCommitTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = freshFolder("faults"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // A session on the folder's database, opened anew (by the file layer in place).
    std::unique_ptr<db::Session> openSession() {
        auto s = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        s->addAlias("M", folder_.string() + "/");
        return s;
    }
    // The database as it stands before the change: three rows.
    void makeOld() {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        auto s = openSession();
        s->database("M")->createTable(rowsDef());
        db::Table t(*s, "M", "M8TIS.DB");
        t.open();
        for (int code = 1; code <= 3; ++code) {
            post(t, code, "得意先 " + std::to_string(code));
        }
    }

    fs::path folder_;
};

// Every write and flush of a commit made to fail in turn, on a full disk and on a failing device:
// the database holds the old rows or the new ones, never a part; a failure is told in words with
// its reason; a commit told done is on disk; and the next change on the same connection is saved.
TEST_F(FailingCommitTest, EveryFailingWriteLeavesTheOldRowsOrTheNewOnes) {
    makeOld();
    std::vector<std::string> before;
    std::vector<std::string> after;
    before = rowsIn(*openSession());
    int calls = 0;
    {
        Faults counting;
        FaultyFiles layer(counting);
        auto s = openSession();
        // Held open, as a program holds its databases: closing one flushes everything.
        const std::shared_ptr<db::Database> open = s->database("M");
        counting.count = 0;
        change(*s);
        calls = counting.count;
        EXPECT_TRUE(counting.unflushed.empty()) << "a commit told done is not on disk yet";
    }
    after = rowsIn(*openSession());
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 123u);
    ASSERT_GE(calls, 2);

    for (const int rc : {SQLITE_FULL, SQLITE_IOERR}) {
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "code " << rc << ", call " << n);
            makeOld();
            Faults f;
            f.rc = rc;
            std::string told;
            bool saved = false;
            {
                FaultyFiles layer(f);
                auto s = openSession();
                const std::shared_ptr<db::Database> open = s->database("M");
                f.count = 0;
                f.failAt = n;
                try {
                    change(*s);
                } catch (const db::Error& e) {
                    told = e.what();
                }
                // The disk has room again: the next change of the same program is saved.
                f.failAt = 0;
                f.full = false;
                {
                    db::Table t(*s, "M", "M8TIS.DB");
                    t.open();
                    post(t, 1000, "後の変更");
                }
                saved = f.unflushed.empty();
            }
            auto s = openSession();
            std::vector<std::string> now = rowsIn(*s);
            ASSERT_FALSE(now.empty());
            EXPECT_EQ(now.back(), "1000:後の変更");
            EXPECT_TRUE(saved) << "a change told done is not on disk yet";
            now.pop_back();
            if (told.empty()) {
                EXPECT_EQ(now, after);
            } else {
                EXPECT_TRUE(now == before || now == after) << now.size();
                const char* reason =
                    f.failed == SQLITE_FULL ? "ディスクの空きがありません" : "入出力エラーです";
                EXPECT_NE(told.find(reason), std::string::npos) << told;
            }
            EXPECT_TRUE(s->database("M")->checkIntegrity().empty());
        }
    }
}

}  // namespace
