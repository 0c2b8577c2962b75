/*
 * Checks which recovery copies a purge removes by filling a temporary folder with files of set
 * ages and looking at what is left. Both tests pass one fixed day as today, so the ages do not
 * hang on the clock. The purge returns its failures, not its deletions, so each file's fate is
 * read from the disk.
 */
#include "shell/recoverycopies.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QDate kToday(2024, 5, 20);

void makeFile(const QString& path, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
    f.flush();  // a write still buffered at close would set the time anew
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime)) << path.toStdString();
}

TEST(RecoveryCopies, PurgeKeepsTenDaysAndDeletesElevenAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The bound is a midnight, not a span of 240 hours: for 2024-05-20 it is 2024-05-10 00:00, so
    // a copy from 2024-05-09 23:59:59 goes.
    const QDateTime tenDays(kToday.addDays(-10), QTime(0, 0));
    struct Entry {
        const char* name;
        QDateTime modified;
        bool kept;
    };
    // The forty-day-old rows that stay each break the name pattern; the one in capitals goes, as
    // case does not count.
    const Entry entries[] = {
        {"~=a 0510_101010.mi6", QDateTime(kToday.addDays(-10), QTime(14, 0)), true},
        {"~=b.mi6", tenDays, true},               // exactly midnight ten days ago
        {"~=c.mi6", tenDays.addSecs(-1), false},  // one second earlier
        {"~=d.mi6", QDateTime(kToday.addDays(-11), QTime(12, 0)), false},
        {"~=E.MI6", QDateTime(kToday.addDays(-40), QTime(12, 0)), false},
        {"~=f.mi6", QDateTime(kToday, QTime(9, 0)), true},
        {"~=g.mi5", QDateTime(kToday.addDays(-40), QTime(12, 0)), true},
        {"h.mi6", QDateTime(kToday.addDays(-40), QTime(12, 0)), true},
        {"~=i.mi6.bak", QDateTime(kToday.addDays(-40), QTime(12, 0)), true},
        {"temp001.dat", QDateTime(kToday.addDays(-40), QTime(12, 0)), true},
    };
    for (const Entry& e : entries) {
        makeFile(dir.filePath(e.name), e.modified);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("~=sub.mi6"));

    const auto failed = shell::purgeRecoveryCopies(dir.path().toStdString(), kToday);
    EXPECT_TRUE(failed.empty());
    for (const Entry& e : entries) {
        EXPECT_EQ(QFile::exists(dir.filePath(e.name)), e.kept) << e.name;
    }
    EXPECT_TRUE(QDir(dir.filePath("~=sub.mi6")).exists());
}

TEST(RecoveryCopies, EmptyOrMissingFolderDeletesNothing) {
    // No folder means nothing to purge, which is not reported as a failure.
    EXPECT_TRUE(shell::purgeRecoveryCopies({}, kToday).empty());
    EXPECT_TRUE(shell::purgeRecoveryCopies("/nonexistent/zolt-backup/", kToday).empty());
}

}  // namespace
