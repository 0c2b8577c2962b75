/*
 * Checks the two ways a mail draft leaves the program: as a percent-encoded mailto link, and as an
 * argument list handed to an xdg-email program found on the PATH. The link and the list are
 * compared with exact expected values, so those tests start no process. The tests of the hand-off
 * put a temporary folder in place of the PATH, once with a recording script in it and once empty,
 * and restore the old value afterwards. The application object is created in main before the first
 * test runs.
 */
#include "platform/mail/mail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

namespace {

TEST(Mailto, EncodesSubjectAndBody) {
    struct Case {
        std::string subject;
        std::vector<std::string> lines;
        std::string url;
    };
    // Body lines are joined with an encoded CR LF, so {"100%", "+"} becomes 100%25%0D%0A%2B. The
    // plus sign is encoded too, because many readers of a query take a bare one for a space. Both
    // fields are written even when empty, and an empty list gives the same body as a list of one
    // empty line.
    const Case cases[] = {
        {"abc", {"one", "two", "three"}, "mailto:?subject=abc&body=one%0D%0Atwo%0D%0Athree"},
        {"A&B #1?x=y", {"a b"}, "mailto:?subject=A%26B%20%231%3Fx%3Dy&body=a%20b"},
        {"", {}, "mailto:?subject=&body="},
        {"見積", {"100%", "+"}, "mailto:?subject=%E8%A6%8B%E7%A9%8D&body=100%25%0D%0A%2B"},
        {"a-b.c_d~", {""}, "mailto:?subject=a-b.c_d~&body="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mail::buildMailto(c.subject, c.lines), c.url) << c.subject;
    }
}

TEST(Mailto, DelimitersInTheSubjectAddNoFields) {
    const std::string subject = "工事&body=x#frag?cc=a@b.c";
    const std::string url = mail::buildMailto(subject, {"line 1", "line 2"});
    const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    ASSERT_TRUE(link.isValid());
    EXPECT_EQ(link.toEncoded().toStdString(), url);
    EXPECT_FALSE(link.hasFragment());
    const QUrlQuery query(link);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // A bare & would start a further field and a bare # would cut the rest off into a fragment, so
    // a count of two shows that the whole subject stayed in one value.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[0].second.toStdString(), subject);
    EXPECT_EQ(items[1].second.toStdString(), "line 1\r\nline 2");
}

TEST(XdgEmail, ArgumentList) {
    using Args = std::vector<std::string>;
    struct Case {
        std::string subject;
        std::vector<std::string> lines;
        std::string attachment;
        Args args;
    };
    // An attachment takes the place of the body: the row with a path expects --attach and no
    // --body, although a line was given. An empty subject or an empty list drops its option
    // altogether. Lines are joined with a plain newline here, not with the CR LF of the link.
    // Shell characters stay as they are, since each element is one argument.
    const Case cases[] = {
        {"件名", {"a", "b"}, "", Args{"--utf8", "--subject", "件名", "--body", "a\nb"}},
        {"件名",
         {"a"},
         "/tmp/見積 1.xlsx",
         Args{"--utf8", "--subject", "件名", "--attach", "/tmp/見積 1.xlsx"}},
        {"", {"a"}, "", Args{"--utf8", "--body", "a"}},
        {"s", {}, "", Args{"--utf8", "--subject", "s"}},
        {"$(rm -rf ~); `x` 'q' \"d\"",
         {"-x"},
         "",
         Args{"--utf8", "--subject", "$(rm -rf ~); `x` 'q' \"d\"", "--body", "-x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mail::xdgEmailArguments(c.subject, c.lines, c.attachment), c.args) << c.subject;
    }
}

// A stand-in xdg-email on the PATH that records each argument on a line of its own.
class FakeXdgEmail : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        savedPath_ = qgetenv("PATH");
        log_ = dir_.filePath("args.txt");
        QFile script(dir_.filePath("xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends to a .part file and renames it after the last argument, so whoever
        // finds args.txt finds it complete. It calls mv by its full path because the PATH it runs
        // with holds only the test folder.
        script.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1.part'; done\n"
                           "/bin/mv '%1.part' '%1'\n")
                .arg(log_)
                .toUtf8());
        // QFile buffers its writes, so the script must be closed before anything runs it.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toUtf8());
    }
    void TearDown() override { qputenv("PATH", savedPath_); }

    // Looks every 20 ms for up to 10 seconds, as the script may still be running when compose
    // returns. If the file never appears the list is empty and the caller's comparison fails.
    // Skipping empty parts drops the piece after the last newline, so an empty argument would not
    // show in the list.
    QStringList recorded() const {
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(log_) && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
    QByteArray savedPath_;
    QString log_;
};

TEST_F(FakeXdgEmail, ComposePassesEachArgumentUnchanged) {
    mail::DesktopMail mail;
    ASSERT_TRUE(mail.present());
    // The attachment need not exist, because the script only records its arguments.
    const auto args = mail::xdgEmailArguments("a;b $(echo x) & c", {}, "/tmp/file name.txt");
    ASSERT_TRUE(mail.compose(args, {}));
    EXPECT_EQ(recorded(),
              QStringList({"--utf8", "--subject", "a;b $(echo x) & c", "--attach", "/tmp/file name.txt"}));
}

TEST(DesktopMailAbsent, NoXdgEmailOnPath) {
    QTemporaryDir empty;
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    // Created after the PATH is replaced, so it makes no difference whether the program is looked
    // up in the constructor or later.
    mail::DesktopMail mail;
    EXPECT_FALSE(mail.present());
    EXPECT_FALSE(mail.compose({"--utf8"}, {}));
    qputenv("PATH", saved);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
