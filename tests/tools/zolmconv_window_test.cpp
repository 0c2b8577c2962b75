/*
 * Works the master converter's window by keys and clicks and checks the message boxes, the target
 * tables and whether the window stays open. A test writes old master files into the source folder,
 * ticks kinds by their row in the list, types the source and target and presses OK; the whole run
 * happens inside that click. The fixture's message handler records each box and answers it at
 * once, using replaceAnswer_ for the question about replacing rows. Results are read back through
 * separate sessions, from a folder or from a PostgreSQL server. A run that gets to its end hides
 * the window, while a stop, an error, a refusal or a "no" leaves it open.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>
#include <chrono>
#include <map>
#include <memory>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/serverwait.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/pgserver.h"
#include "tests/support/progressstop.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitlimit.h"
#include "tools/masterconvert.h"
#include "tools/zolmconv_tform1.h"

namespace {

namespace fs = std::filesystem;

class Zolmconv : public ::testing::Test {
protected:
    Zolmconv() {
        // The answer has to fit the buttons the box offers: the question takes the test's choice,
        // a box with only a Yes button takes Yes, and the rest take OK.
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            if (m.buttons == ui::Buttons::YesNo) {
                return replaceAnswer_;
            }
            return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
        });
        fs::create_directories(dir_ / "src");
        fs::create_directories(dir_ / "dst");
        form_.show();
        QApplication::setActiveWindow(&form_);
    }
    // Ends the handler before the members it uses, boxes_ and replaceAnswer_, are destroyed.
    ~Zolmconv() override { boxAnswers_.reset(); }

    // Ticks a kind as a user does: the row made current, then the space bar.
    void tick(int kind) {
        form_.ClFile->setFocus();
        form_.ClFile->setCurrentRow(kind);
        // Space toggles the row, so ticking the same kind twice clears it again.
        QTest::keyClick(form_.ClFile, Qt::Key_Space);
    }

    // Keys add to what the box already holds; a test that uses a box a second time has to clear it
    // first.
    void type(QLineEdit* box, const std::string& text) {
        box->setFocus();
        QTest::keyClicks(box, QString::fromStdString(text));
    }

    int rowCount(std::string_view table) {
        // A session of its own reads what the converter left in the table and shares nothing with
        // the window. It looks only in the target folder, not on a server.
        db::Session session("check");
        db::Table t(session, (dir_ / "dst").string() + "/", std::string(table));
        t.open();
        return t.recordCount();
    }

    // The application comes before the window.
    struct Application {
        // Done in a member's constructor because members are built in declaration order, all
        // before the fixture's constructor body. A call in that body would come after form_ was
        // already built.
        Application() { testsupport::EnsureApplication("zolmconv"); }
    } application_;
    TempDir dir_;
    zolmconv::TForm1 form_;
    std::vector<ui::Message> boxes_;
    ui::Answer replaceAnswer_ = ui::Answer::Yes;  // the question before a target holding rows is replaced
    // Optional, so that the destructor can end the handler at a chosen moment.
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(Zolmconv, TheWindowOpensWithThirteenUntickedKindsAndOkDisabled) {
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("見積ゾルテV6　マスタ変換"));
    ASSERT_EQ(form_.ClFile->count(), 13);
    EXPECT_EQ(form_.ClFile->item(0)->text(), QStringLiteral("品名ファイル"));
    EXPECT_EQ(form_.ClFile->item(12)->text(), QStringLiteral("品種ファイル"));
    for (int k = 0; k < 13; ++k) {
        EXPECT_FALSE(form_.ticked(k));
    }
    EXPECT_FALSE(form_.BtOk->isEnabled());

    tick(3);
    EXPECT_TRUE(form_.ticked(3));
    EXPECT_TRUE(form_.BtOk->isEnabled());
    // OK follows the ticks in both directions: it goes dead again with the last one removed.
    tick(3);
    EXPECT_FALSE(form_.BtOk->isEnabled());

    QTest::mouseClick(form_.BtAll, Qt::LeftButton);
    EXPECT_TRUE(form_.ticked(0) && form_.ticked(12));
    EXPECT_TRUE(form_.BtOk->isEnabled());
    QTest::mouseClick(form_.BtClear, Qt::LeftButton);
    EXPECT_FALSE(form_.ticked(0) || form_.ticked(12));
    EXPECT_FALSE(form_.BtOk->isEnabled());
}

TEST_F(Zolmconv, AnEmptyFolderBoxMakesOkDoNothing) {
    tick(4);
    type(form_.EdDis, (dir_ / "dst").string());
    // The tick has enabled OK, so the click does reach the window; with the source box empty it
    // returns without even a message.
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(form_.isVisible());
}

TEST_F(Zolmconv, TickedKindsConvertAndAMissingOneIsReportedWithItsButton) {
    // 108 bytes in records of 36 make three remarks.
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a') + std::string(36, 'b') + std::string(36, 'c'));
    // The file name is given as raw bytes because it is not valid UTF-8. Of the 160 bytes in the
    // file only the first four are set, and they make the single row expected below; the zero
    // bytes add none.
    writeBytes(dir_ / "src" / "\xC0\xDD\xB2.dt", "m   " + std::string(156, '\0'));
    tick(3);  // 担当者: nothing in the folder
    tick(4);  // 備考
    tick(7);  // 単位
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string() + "/");
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);

    // One box for the missing kind, then the closing report. A missing kind does not stop the ones
    // after it.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "担当者ファイルが見つかりません");
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(boxes_[0].caption, "ﾏｽﾀ変換");
    EXPECT_NE(boxes_[1].text.find("備考ファイル"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(rowCount(core::tablefile::M6BCO), 3);
    EXPECT_EQ(rowCount(core::tablefile::M6TANI), 1);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(form_.runLog().size(), 3u);
}

// The progress box counts the kinds; 中止 clicked while the first kind converts lets it finish and
// converts no kind after it, and the message names what was done.
TEST_F(Zolmconv, StopOnTheProgressBoxEndsTheRunBetweenKinds) {
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a') + std::string(36, 'b') + std::string(36, 'c'));
    writeBytes(dir_ / "src" / "\xC0\xDD\xB2.dt", "m   " + std::string(156, '\0'));
    tick(4);  // 備考
    tick(7);  // 単位
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string() + "/");
    // Stopped as soon as the box shows, while the first kind is about to convert.
    const std::vector<QString> seen =
        testsupport::StopOnProgressBox([this] { QTest::mouseClick(form_.BtOk, Qt::LeftButton); }, 0);

    // The first number counts finished kinds, so it is still 0 while the first one is being
    // converted.
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("マスターを変換しています 0 / 2 種類")});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.starts_with("変換を中止しました。")) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("備考ファイル"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("以降の種類は変換していません"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(rowCount(core::tablefile::M6BCO), 3);
    const auto target = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    // The table may already have been created, but it must hold no rows. The existence test comes
    // first because rowCount opens the table.
    EXPECT_TRUE(!target->tableExists(core::tablefile::M6TANI) || rowCount(core::tablefile::M6TANI) == 0);
    EXPECT_TRUE(form_.isVisible());
}

TEST_F(Zolmconv, KindsFourToSevenAskWithAYesButton) {
    for (int k = 4; k <= 7; ++k) {
        tick(k);
    }
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string());
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    // Four missing files and the closing report. Box i belongs to kind 4 + i, so box 3 is about
    // kind 7.
    ASSERT_EQ(boxes_.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes_[static_cast<std::size_t>(i)].buttons, ui::Buttons::Yes) << i;
    }
    EXPECT_EQ(boxes_[3].text, "単位ファイルが見つかりません");
}

TEST_F(Zolmconv, AnErrorStopsTheRunAndKeepsTheWindowOpen) {
    // Two records of 14 zero bytes each. The second repeats the first one's code, which is why the
    // error names record 2.
    writeBytes(dir_ / "src" / "M4Tnt.dt", std::string(14 * 2, '\0'));  // code 0 twice
    writeBytes(dir_ / "src" / "M4Bco.dt", std::string(36, 'a'));
    tick(3);
    tick(4);
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, (dir_ / "dst").string());
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    EXPECT_NE(boxes_[0].text.find("M4Tnt.dt"), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("レコード 2"), std::string::npos) << boxes_[0].text;
    EXPECT_TRUE(form_.isVisible());
    const auto target = db::Database::open(db::Location::folderAt(dir_ / "dst"));
    // Not even the first, valid record leaves a table behind, and the ticked kind after the
    // failing one is not converted.
    EXPECT_FALSE(target->tableExists(core::tablefile::M6TNT));
    EXPECT_FALSE(target->tableExists(core::tablefile::M6BCO));
}

// The target typed as the address of an office's masters on a database server: the kinds land
// in its tables as they land in a folder's (a table there is emptied and filled), and the source
// folder is not touched.
TEST_F(Zolmconv, AServerTargetIsFilledAsAFolderIs) {
    const std::string location = PgServer::shared().freshUri("mconv");
    {
        // The block ends the session and its table before the converter works on the same table.
        db::Session session("fill");
        db::Database::open(db::Location::parse(location))
            ->createTable(core::tableDef(core::tablefile::M6BCO));
        db::Table t(session, location, std::string(core::tablefile::M6BCO));
        t.open();
        t.append();
        t["fBikCD"].setInteger(99);
        // This row must be gone afterwards; its code 99 is one that the new rows do not use.
        t["fBikou"].setString("old");
        t.post();
    }
    std::string items(179 * 256, '\0');  // the DOS item file: one item, 1001
    // Overwrites three bytes with three, so the file keeps its length of 179 x 256 = 45824 bytes.
    items.replace(0, 3, "ABC");
    writeBytes(dir_ / "src" / "HIN1", items);
    std::string classes(256, '\0');
    classes.replace(0, 2, "CL");
    writeBytes(dir_ / "src" / "Himst", classes);
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a') + std::string(36, 'b'));
    writeBytes(dir_ / "src" / "\xC0\xDD\xB2.dt", "m   " + std::string(156, '\0'));
    // Keeps every source file with its bytes. The same map is built again after the run, so a
    // changed, added or removed file would show up in the comparison.
    std::map<fs::path, std::string> source;
    for (const auto& e : fs::directory_iterator(dir_ / "src")) {
        source[e.path()] = readBytes(e.path());
    }

    tick(0);  // 品名
    tick(4);  // 備考
    tick(7);  // 単位
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, location);
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);

    // The one table there holding rows is named with its rows before it is replaced.
    ASSERT_EQ(boxes_.size(), 2u) << (boxes_.empty() ? std::string("no box") : boxes_.back().text);
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::YesNo);
    EXPECT_NE(boxes_[0].text.find("備考ファイル: M6BCO.DB 1 件"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[1].kind, ui::MessageKind::Information) << boxes_[1].text;
    EXPECT_FALSE(form_.isVisible());
    db::Session check("check");
    // Returns only the first two fields of each row, in table order.
    const auto rowsOf = [&](std::string_view name) {
        std::vector<std::pair<db::Value, db::Value>> out;
        db::Table t(check, location, std::string(name));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            out.emplace_back(t.field(0).value(), t.field(1).value());
        }
        return out;
    };
    using Rows = std::vector<std::pair<db::Value, db::Value>>;
    const Rows itemRows = rowsOf(core::tablefile::M8HINMEI);
    ASSERT_EQ(itemRows.size(), 1u);
    EXPECT_EQ(itemRows[0].first, db::Value(1001));
    // Six classes come from a file in which only the first two bytes are set.
    EXPECT_EQ(rowsOf(core::tablefile::M7HIMST).size(), 6u);
    // The codes 1 and 2 are the records' places in the file. Comparing whole lists also proves
    // that the earlier row 99 is gone.
    EXPECT_EQ(rowsOf(core::tablefile::M6BCO), (Rows{{db::Value(1), db::Value(std::string(36, 'a'))},
                                                    {db::Value(2), db::Value(std::string(36, 'b'))}}));
    // The blanks after the "m" in the file are not stored.
    EXPECT_EQ(rowsOf(core::tablefile::M6TANI), (Rows{{db::Value(1), db::Value("m")}}));
    std::map<fs::path, std::string> after;
    for (const auto& e : fs::directory_iterator(dir_ / "src")) {
        after[e.path()] = readBytes(e.path());
    }
    EXPECT_EQ(after, source);
}

// Sees, after the converter's own sign, whether the sign's box was on the screen while it waited.
class SignOnlooker : public db::ServerWaitWatcher {
public:
    // Installing a watcher hands back the one before it, which is kept so that calls can be passed
    // on and the old watcher put back at the end.
    SignOnlooker() : before_(db::setServerWaitWatcher(this)) {}
    ~SignOnlooker() override { db::setServerWaitWatcher(before_); }
    SignOnlooker(const SignOnlooker&) = delete;
    SignOnlooker& operator=(const SignOnlooker&) = delete;

    void waiting(const db::ServerWait& wait) override {
        // There must already be a watcher to pass the call to, so an onlooker is created only once
        // the converter has installed its own.
        ASSERT_NE(before_, nullptr);
        // The converter's sign goes first, so that a box it opens is already among the top-level
        // widgets searched next.
        before_->waiting(wait);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The box is found by its object name. Its latest text is kept because the box may be
            // gone by the time the test looks.
            if (w->objectName() == "ServerWaitSign" && w->isVisible()) {
                boxText = qobject_cast<QLabel*>(w)->text().toStdString();
            }
        }
    }
    void ended() override { before_->ended(); }

    std::string boxText;

private:
    // Borrowed, not owned.
    db::ServerWaitWatcher* before_;
};

// Another session holds the target table on the server: while the converter waits, its window
// shows the wait sign (past a second the box naming the server); at the limit it says that
// another workstation uses the table, and the table keeps its rows.
TEST_F(Zolmconv, AServerTargetHeldByAnotherSessionShowsTheSignAndIsGivenUpAtTheLimit) {
    // The limit in seconds, and the reason for the time bounds checked below.
    const testsupport::WaitLimit limit("2");
    const std::string location = PgServer::shared().freshUri("mconvheld");
    const auto holder = db::Database::open(db::Location::parse(location), "holder");
    holder->createTable(core::tableDef(core::tablefile::M6BCO));
    // Opens the remarks table in the given session, which must outlive the returned table.
    const auto remarks = [&location](db::Session& session) {
        auto t = std::make_unique<db::Table>(session, location, std::string(core::tablefile::M6BCO));
        t->open();
        return t;
    };
    {
        // Filled and let go before the lock is taken, so that this session does not stand in the
        // way of it.
        db::Session fill("fill");
        const auto t = remarks(fill);
        t->append();
        t->field("fBikCD").setInteger(7);
        t->field("fBikou").setString("office");
        t->post();
    }
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a'));
    tick(4);  // 備考
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, location);

    SignOnlooker onlooker;
    // PostgreSQL keeps a table lock until its transaction ends, so the transaction is left open
    // here. ACCESS EXCLUSIVE conflicts with every other lock mode, so even a plain read from
    // another session has to wait.
    holder->exec("BEGIN; LOCK TABLE \"" + std::string(core::tablefile::M6BCO) +
                 "\" IN ACCESS EXCLUSIVE MODE");
    const auto start = std::chrono::steady_clock::now();
    // Returns only once the converter has given up, so the time around it is the whole wait.
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Comes before the checks: the session further down reads the same table and would otherwise
    // be kept waiting as well.
    holder->exec("ROLLBACK");

    EXPECT_NE(onlooker.boxText.find(db::Location::parse(location).shown()), std::string::npos)
        << onlooker.boxText;
    // Slightly under two seconds allows for timer slack, and the upper bound shows that the wait
    // is not repeated several times over.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    EXPECT_NE(boxes_[0].text.find("他のﾜｰｸｽﾃｰｼｮﾝが使用中"), std::string::npos) << boxes_[0].text;
    EXPECT_TRUE(form_.isVisible());
    db::Session check("check");
    const auto t = remarks(check);
    // The converter had not emptied the table before it gave up.
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->field("fBikou").asString(), "office");
}

// An address with a password is refused before anything is opened: the box says why without the
// password, the window stays open with the keys in the target box, and the server gets nothing.
TEST_F(Zolmconv, AServerTargetWithAPasswordIsRefused) {
    const std::string location = PgServer::shared().freshUri("mconvpw");
    std::string withPassword = location;
    // The five characters "zolt@" make way for the same user name with a password, and the rest of
    // the address stays as it was.
    withPassword.replace(withPassword.find("zolt@"), 5, "zolt:geheim@");
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a'));
    tick(4);
    type(form_.EdSrc, (dir_ / "src").string());
    type(form_.EdDis, withPassword);
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Warning);
    EXPECT_NE(boxes_[0].text.find("ﾊﾟｽﾜｰﾄﾞ"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].text.find("geheim"), std::string::npos) << boxes_[0].text;
    EXPECT_TRUE(form_.isVisible());
    // The focus is back in the target box, ready for the address to be corrected.
    EXPECT_EQ(QApplication::focusWidget(), form_.EdDis);
    // Looks with the address that has no password, since the other form is refused.
    EXPECT_FALSE(db::Database::open(db::Location::parse(location))->tableExists(core::tablefile::M6BCO));
}

// A target holding rows, on a server as in a folder, is named with its tables and rows before
// anything is emptied; "いいえ" leaves every row as it was and the window open.
TEST_F(Zolmconv, ATargetHoldingRowsIsReplacedOnlyAfterTheQuestion) {
    const std::string server = PgServer::shared().freshUri("mconvask");
    const std::string folder = (dir_ / "dst").string() + "/";
    writeBytes(dir_ / "src" / "M4BCO.DT", std::string(36, 'a'));
    writeBytes(dir_ / "src" / "\xC0\xDD\xB2.dt", "m   " + std::string(156, '\0'));
    tick(4);  // 備考
    tick(7);  // 単位
    type(form_.EdSrc, (dir_ / "src").string());
    // The form, its ticks and the source folder carry over from one round to the next; only the
    // target changes.
    for (const std::string& target : {server, folder}) {
        db::Session session("fill");
        // Both tables are created but only the remarks get rows, so the question must leave out
        // the empty units table.
        for (const std::string_view name : {core::tablefile::M6BCO, core::tablefile::M6TANI}) {
            db::Database::open(db::Location::parse(target))->createTable(core::tableDef(name));
        }
        db::Table remarks(session, target, std::string(core::tablefile::M6BCO));
        remarks.open();
        for (int code = 1; code <= 18; ++code) {
            remarks.append();
            remarks["fBikCD"].setInteger(code);
            remarks["fBikou"].setString("office");
            remarks.post();
        }
        // Closed so that the test's own table is not in the converter's way during the run.
        remarks.close();

        boxes_.clear();
        replaceAnswer_ = ui::Answer::No;
        // Typing appends, so the first round's address has to go before the second is entered.
        form_.EdDis->clear();
        type(form_.EdDis, target);
        QTest::mouseClick(form_.BtOk, Qt::LeftButton);
        // Just the question: after "no" there is no closing report.
        ASSERT_EQ(boxes_.size(), 1u) << target;
        EXPECT_EQ(boxes_[0].text,
                  "\r\n変換先には既にﾃﾞｰﾀがあります。\r\n" + target +
                      "\r\n\r\n備考ファイル: M6BCO.DB 18 件"
                      "\r\n\r\n変換すると、これらの内容は全て変換元の内容に置き換わります。変換しますか？");
        EXPECT_TRUE(form_.isVisible());
        remarks.open();
        EXPECT_EQ(remarks.recordCount(), 18);
        // The count alone would not notice rows with replaced contents, so the first text is
        // checked too.
        remarks.first();
        EXPECT_EQ(remarks["fBikou"].asString(), "office");
        remarks.close();
    }
    // "はい": replaced.
    boxes_.clear();
    // The target box still holds the folder from the last round, which is where rowCount looks.
    replaceAnswer_ = ui::Answer::Yes;
    QTest::mouseClick(form_.BtOk, Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 2u);
    // The 18 rows have given way to the one remark of 36 bytes in the source file.
    EXPECT_EQ(rowCount(core::tablefile::M6BCO), 1);
    EXPECT_FALSE(form_.isVisible());
}

}  // namespace
