/*
 * Checks a named lock that admits one holder at a time, both within a process and between
 * processes. Its file lies in the runtime folder, which the fixture moves into a temporary folder
 * so that the tests stay apart from a running program. The presence of the file alone does not
 * mean that the lock is held: one left by a crashed process must not keep the next owner out.
 */
#include "platform/os/instancelock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "envvar.h"

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir because its value is built from that path.
    EnvVar runtime{"ZOLT6_RUNTIME", (dir.path() + "/runtime").toStdString()};
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
    os::InstanceLock first("zolt6.0");
    os::InstanceLock second("zolt6.0");
    EXPECT_EQ(first.path(), (dir.path() + "/runtime/zolt6.0.lock").toStdString());
    EXPECT_TRUE(first.tryLock());
    EXPECT_TRUE(first.tryLock());  // taking it again keeps it
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(first.path())));
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(os::InstanceLock("other").tryLock());  // other names are other locks
    first.unlock();
    EXPECT_FALSE(first.isLocked());
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(second.isLocked());
}

TEST_F(InstanceLockTest, ReleasedWhenItsOwnerGoesAway) {
    {
        os::InstanceLock scoped("zolt6.0");
        ASSERT_TRUE(scoped.tryLock());
    }
    EXPECT_TRUE(os::InstanceLock("zolt6.0").tryLock());
}

TEST_F(InstanceLockTest, HeldByAnotherProcessUntilItCrashes) {
    // The two pipes keep the processes in step. The child sends y once it holds the lock and then
    // waits for a byte; the parent tries the lock in between and only then sends g to let the
    // child end.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::InstanceLock lock("zolt6.0");
        const char held = lock.tryLock() ? 'y' : 'n';
        (void)!::write(toParent[1], &held, 1);
        char go;
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);  // ends without unlocking, as a crash would
    }
    char held = 0;
    ASSERT_EQ(::read(toParent[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    os::InstanceLock lock("zolt6.0");
    EXPECT_FALSE(lock.tryLock());  // the other process runs and holds it

    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    // Waits until the child has really ended. Without this the next tryLock could run while the
    // child still holds the lock.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(lock.path())));  // the crash left its file
    EXPECT_TRUE(lock.tryLock());
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        ::close(fd);
    }
}

TEST_F(InstanceLockTest, NamesThatAreNoFileNameAreRefused) {
    // Each of these is empty, means a folder or contains a slash, so it could not name a file
    // directly in the runtime folder.
    for (const char* bad : {"", ".", "..", "a/b", "../zolt6.0"}) {
        EXPECT_THROW(os::InstanceLock{bad}, std::invalid_argument) << bad;
    }
}

}  // namespace
