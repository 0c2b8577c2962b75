// Two workstations of one office on one server: this test program is one (its unit master window,
// typed into as a user types), the helper program office_workstation is the other (a process of its
// own, started from its own ze80.ini with its own work folder). Each case has its own location on
// the test's throwaway server.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdio.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/location.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "guides/codeguide.h"
#include "guides/tfrmgid.h"
#include "masters/dbnavigator.h"
#include "masters/itemfolders.h"
#include "masters/rowconflict.h"
#include "masters/tfrmtani.h"
#include "masters/tfrmtis.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/pgconn.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/focuswatch.h"
#include "tests/support/modalwatch.h"
#include "tests/support/mutelistener.h"
#include "tests/support/pgserver.h"

namespace {

namespace fs = std::filesystem;

// The other workstation: its own program folder, ze80.ini and work folder, the office's masters.
struct OtherWorkstation {
    fs::path folder;
    std::string location;

    OtherWorkstation(const fs::path& root, std::string masters)
        : folder(root / "other"), location(std::move(masters)) {
        fs::create_directories(folder / "work");
        std::ofstream ini(folder / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (folder / "work").string() << "/\r\nAliasTbl=" << location << "\r\n";
    }

    // Runs one command of office_workstation and returns what it printed.
    std::string run(const std::string& arguments) const {
        const std::string command =
            std::string(OFFICE_WORKSTATION) + " '" + folder.string() + "' " + arguments;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            std::array<char, 256> buffer{};
            while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
                out += buffer.data();
            }
            ::pclose(pipe);
        }
        return out;
    }
};

// The unit master window of the other workstation, open in its process (office_workstation
// window) and driven as a user drives it: clicks, keys typed into its focused widget, navigator
// buttons. Each command returns the boxes it showed ("box: ...", line breaks as "|") and what it
// printed.
class OtherWindow {
public:
    explicit OtherWindow(const OtherWorkstation& station) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(OFFICE_WORKSTATION),
                       {QString::fromStdString(station.folder.string()), QStringLiteral("window")});
        started_ = process_.waitForStarted(20000);
    }
    ~OtherWindow() {
        if (started_) {
            process_.write("quit\n");
            process_.closeWriteChannel();
            if (!process_.waitForFinished(20000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    std::string operator()(const std::string& command) {
        if (!started_) {
            return "(not started)";
        }
        process_.write((command + "\n").c_str());
        std::string reply;
        while (!(reply == ".\n" || reply.ends_with("\n.\n"))) {
            if (!process_.waitForReadyRead(30000)) {
                ADD_FAILURE() << "the other workstation did not answer " << command << " (so far: " << reply
                              << ")";
                return reply;
            }
            reply += process_.readAll().toStdString();
        }
        reply.resize(reply.size() - 2);
        return reply;
    }

private:
    QProcess process_;
    bool started_ = false;
};

class Workstations : public ::testing::Test {
protected:
    Workstations() {
        location_ = PgServer::shared().freshUri("ws");
        core::CreateMissingTables(*db::Database::open(db::Location::parse(location_)),
                                  core::masterTableDefs());
        // The item master in use of a workstation that has chosen none is the master location's.
        core::CreateMissingTables(*db::Database::open(db::Location::parse(location_)),
                                  core::itemMasterTableDefs());
        root_ = testsupport::FreshTestFolder("workstations-");
        fs::create_directories(root_ / "work");
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", location_);
        other_ = std::make_unique<OtherWorkstation>(root_, location_);
        boxes_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return answer_;
        });
        // The application keeps its handlers for the whole program: installed once, they ask for
        // the sessions of the test that runs.
        static bool installed = false;
        running_ = this;
        if (!installed) {
            auto* app = qobject_cast<ui::Application*>(QApplication::instance());
            masters::InstallRowConflictHandlers(*app, [] {
                return running_ != nullptr ? std::vector<db::Session*>{&running_->dbm_->Session1}
                                           : std::vector<db::Session*>{};
            });
            installed = true;
        }
        for (const auto& [code, name] : {std::pair{1, "m"}, {2, "s"}, {3, "h"}, {4, "AB"}}) {
            EXPECT_EQ(other_->run("unit-add " + std::to_string(code) + " " + name), "ok\n");
        }
    }

    ~Workstations() override {
        running_ = nullptr;
        otherWindow_.reset();
        window_.reset();
        boxes_.reset();
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The unit master window of this workstation, shown and active.
    masters::TFrmTani& window() {
        if (!window_) {
            window_ = std::make_unique<masters::TFrmTani>(*dbm_);
            window_->show();
            QApplication::setActiveWindow(window_.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        }
        return *window_;
    }

    // The other workstation's unit master window, opened on the rows stored now.
    OtherWindow& otherWindow() {
        if (!otherWindow_) {
            otherWindow_ = std::make_unique<OtherWindow>(*other_);
        }
        return *otherWindow_;
    }

    // The other workstation changes a unit's name in its window: a click on the name, the keys,
    // the navigator's post. Returns its boxes.
    std::string otherRenames(int code, const std::string& name) {
        OtherWindow& other = otherWindow();
        std::string boxes = other("click " + std::to_string(code) + " 1");
        boxes += other("type " + name);
        boxes += other("nav post");
        return boxes;
    }

    // The other workstation adds a unit in its window: the navigator's insert, the code, Tab, the
    // name, the navigator's post. Returns its boxes.
    std::string otherAdds(int code, const std::string& name) {
        OtherWindow& other = otherWindow();
        std::string boxes = other("nav insert");
        boxes += other("type " + std::to_string(code));
        boxes += other("key Tab");
        boxes += other("type " + name);
        boxes += other("nav post");
        return boxes;
    }

    // Types `text` into the name cell of the current unit, as a user does (the cell's editor stays
    // open, the row in edit).
    void typeText(const std::string& text) {
        masters::TFrmTani& w = window();
        TZEGrid& grid = *w.DBGrd1;
        grid.setFocus();
        QApplication::processEvents();
        grid.setSelectedIndex(1);
        for (const QChar c : QString::fromStdString(text)) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QApplication::processEvents();
        }
    }

    // Types and posts with the navigator.
    void typeName(const std::string& text) {
        typeText(text);
        post();
    }

    void post() {
        QTest::mouseClick(window().DBNavigator1->button(masters::DBNavigator::nbPost), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::string storedName(int code) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M6TANI));
        t.open();
        return t.locate("fCode", db::Value(code)) ? t.field("fMei").asString() : "(none)";
    }

    static inline Workstations* running_ = nullptr;
    std::string location_;
    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::unique_ptr<OtherWorkstation> other_;
    std::unique_ptr<OtherWindow> otherWindow_;
    std::unique_ptr<masters::TFrmTani> window_;
    std::optional<testsupport::AnsweredBoxes> boxes_;
    std::vector<std::string> messages_;
    ui::Answer answer_ = ui::Answer::Yes;
    testsupport::ModalWatch watch_;
};

// The other workstation changes unit 3 while this window is editing it: this workstation's post is
// refused naming the row, nothing is overwritten, and "はい" reads the other's change.
TEST_F(Workstations, AChangeMadeElsewhereIsRefusedNamedAndReloaded) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    typeText("Ba");
    EXPECT_EQ(otherRenames(3, "Ak"), "");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "\r\n単位 ｺｰﾄﾞ 3 「Ak」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容 「Ba」 "
              "は登録されていません。"
              "\r\n変更された内容を読み込みますか？");
    EXPECT_EQ(storedName(3), "Ak");
    EXPECT_EQ(w.TblTani.state(), db::TableState::Browse);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "Ak");

    // Answered "いいえ", the typed row stays for the user to decide.
    messages_.clear();
    answer_ = ui::Answer::No;
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    typeText("D");
    EXPECT_EQ(otherRenames(3, "Cc"), "");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(
        messages_[0].find("単位 ｺｰﾄﾞ 3 「Cc」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容 「D」"),
        std::string::npos)
        << messages_[0];
    EXPECT_EQ(w.TblTani.state(), db::TableState::Edit);
    EXPECT_EQ(storedName(3), "Cc");
}

// The refused row is the current one while the box asks about it and after, whatever the answer:
// the cursor key that was leaving it does not leave the grid's mark on the next row while the
// row is still in edit.
TEST_F(Workstations, TheRefusedRowIsCurrentWhileAndAfterTheConflictBox) {
    struct Case {
        ui::Answer answer;
        const char* other;     // the name the other workstation gives unit 3
        const char* shown;     // the name of unit 3 in the window after the box
        db::TableState state;  // the window's table object after the box
    };
    const Case cases[] = {
        {ui::Answer::No, "Bk", "AA", db::TableState::Edit},
        {ui::Answer::Yes, "Cc", "Cc", db::TableState::Browse},
    };
    masters::TFrmTani& w = window();
    TZEGrid& grid = *w.DBGrd1;
    for (const Case& c : cases) {
        messages_.clear();
        answer_ = c.answer;
        // A modal box runs the events that wait meanwhile.
        std::vector<int> markedInBox;
        boxes_.emplace([&](const ui::Message& m) {
            messages_.push_back(m.text);
            markedInBox.push_back(grid.currentIndex().row());
            for (const QModelIndex& index : grid.selectionModel()->selectedIndexes()) {
                markedInBox.push_back(index.row());
            }
            QApplication::processEvents();
            return answer_;
        });
        if (w.TblTani.editing()) {
            w.TblTani.cancel();
        }
        ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
        QApplication::processEvents();
        typeText("AA");
        ASSERT_EQ(otherRenames(3, c.other), "");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QApplication::processEvents();
        QApplication::processEvents();

        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("単位 ｺｰﾄﾞ 3 「" + std::string(c.other) +
                                    "」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容 「AA」"),
                  std::string::npos)
            << messages_[0];
        EXPECT_EQ(markedInBox, (std::vector<int>{2, 2}));
        EXPECT_EQ(grid.currentIndex().row(), 2);
        const QModelIndexList marked = grid.selectionModel()->selectedIndexes();
        ASSERT_EQ(marked.size(), 1);
        EXPECT_EQ(marked[0].row(), 2);
        EXPECT_EQ(w.TblTani.field("fCode").asInteger(), 3);
        EXPECT_EQ(w.TblTani.state(), c.state);
        EXPECT_EQ(w.TblTani.field("fMei").asString(), c.shown);
        EXPECT_EQ(grid.model()->index(2, 1).data().toString().toStdString(), c.shown);
        EXPECT_EQ(storedName(3), c.other);
    }
}

// Typed over in a window just opened, left by a click on another row after the other workstation
// changed it: the window compares what was typed with the row, and so reads the other's change,
// but the post is still refused; nothing is overwritten.
TEST_F(Workstations, ARowTypedOverAndLeftByAClickIsRefusedAfterAChangeElsewhere) {
    masters::TFrmTani& w = window();
    TZEGrid& grid = *w.DBGrd1;
    const auto clickCell = [&grid](int row, int column) {
        const QModelIndex cell = grid.model()->index(row, column);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QApplication::processEvents();
    };
    answer_ = ui::Answer::No;
    clickCell(2, 1);
    for (const QChar c : QStringLiteral("FF")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QApplication::processEvents();
    }
    EXPECT_EQ(otherRenames(3, "GG"), "");
    clickCell(3, 1);
    QApplication::processEvents();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(
        messages_[0].find("単位 ｺｰﾄﾞ 3 「GG」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容 「FF」"),
        std::string::npos)
        << messages_[0];
    EXPECT_EQ(storedName(3), "GG");
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(w.TblTani.state(), db::TableState::Edit);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "FF");
}

// The other way round, both in windows: the other workstation has typed into unit 3 when this one
// posts a change of it. Its cursor key leaving the row is refused with the box naming the row, its
// row stays the current one in edit ("いいえ"), and the next move asks again; "はい" reads the
// change made here.
TEST_F(Workstations, TheOtherWindowIsRefusedAChangeMadeHere) {
    OtherWindow& other = otherWindow();
    EXPECT_EQ(other("click 3 1"), "");
    EXPECT_EQ(other("type Bb"), "");
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    typeName("Aa");
    EXPECT_TRUE(messages_.empty());
    const std::string refused =
        "box: |単位 ｺｰﾄﾞ 3 「Aa」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。|入力した内容 「Bb」 "
        "は登録されていません。"
        "|変更された内容を読み込みますか？\n";
    EXPECT_EQ(other("answer no"), "");
    EXPECT_EQ(other("key Down"), refused);
    EXPECT_EQ(other("state"), "row 2 code 3 Edit Bb\n");
    EXPECT_EQ(storedName(3), "Aa");
    EXPECT_EQ(other("answer yes"), "");
    EXPECT_EQ(other("key Down"), refused);
    EXPECT_EQ(other("state"), "row 2 code 3 Browse Aa\n");
    EXPECT_EQ(storedName(3), "Aa");
}

// A new code the other workstation posted after this window read its list (the user sees it free):
// the post says so, naming the row as stored and what was typed, and offers to read the list again;
// "いいえ" keeps the typed row for another code, "はい" reads the list and stands on the stored row.
// A code the list shows gets the master's duplicate-code message. The same in the other window.
TEST_F(Workstations, ACodePostedElsewhereFirstIsSaidAndTheListReadAgain) {
    masters::TFrmTani& w = window();
    EXPECT_EQ(otherAdds(5, "kg"), "");
    EXPECT_EQ(storedName(5), "kg");
    const auto typeNewRow = [&w](const std::string& code, const std::string& name) {
        QTest::mouseClick(w.DBNavigator1->button(masters::DBNavigator::nbInsert), Qt::LeftButton);
        QApplication::processEvents();
        for (const std::string& keys : {code, std::string("\t"), name}) {
            if (keys == "\t") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            } else {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(keys));
            }
            QApplication::processEvents();
        }
    };
    const std::string elsewhere =
        "\r\n単位 ｺｰﾄﾞ 5 「kg」 は、他のﾜｰｸｽﾃｰｼｮﾝで登録されています。\r\n入力した内容 「t」 "
        "は登録されていません。"
        "\r\n一覧を読み直しますか？";
    answer_ = ui::Answer::No;
    typeNewRow("5", "t");
    post();
    EXPECT_EQ(messages_, std::vector<std::string>{elsewhere});
    EXPECT_EQ(w.TblTani.state(), db::TableState::Insert);
    EXPECT_EQ(w.TblTani.field("fCode").asInteger(), 5);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "t");
    EXPECT_EQ(storedName(5), "kg");

    messages_.clear();
    answer_ = ui::Answer::Yes;
    post();
    EXPECT_EQ(messages_, std::vector<std::string>{elsewhere});
    QApplication::processEvents();
    EXPECT_EQ(w.TblTani.state(), db::TableState::Browse);
    EXPECT_EQ(w.TblTani.field("fCode").asInteger(), 5);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "kg");
    TZEGrid& grid = *w.DBGrd1;
    ASSERT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.model()->index(4, 1).data().toString().toStdString(), "kg");

    // A code the list shows: the master's own message, the typed row kept.
    messages_.clear();
    typeNewRow("3", "u");
    post();
    EXPECT_EQ(messages_, std::vector<std::string>{"\r\nｺｰﾄﾞ番号が重複しています"});
    EXPECT_EQ(w.TblTani.state(), db::TableState::Insert);
    w.TblTani.cancel();

    // And the other way round: its add of a code this workstation posted after its list was read.
    messages_.clear();
    typeNewRow("7", "t");
    post();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(otherWindow()("answer no"), "");
    EXPECT_EQ(otherAdds(7, "z"),
              "box: |単位 ｺｰﾄﾞ 7 「t」 は、他のﾜｰｸｽﾃｰｼｮﾝで登録されています。|入力した内容 「z」 "
              "は登録されていません。|一覧を読み直しますか？\n");
    EXPECT_EQ(otherWindow()("state"), "row 4 code 7 Insert z\n");
    EXPECT_EQ(storedName(7), "t");
}

TEST_F(Workstations, ARowDeletedElsewhereWhileShownOrEditedIsSaidClearly) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(4)));
    typeText("x");
    OtherWindow& other = otherWindow();
    EXPECT_EQ(other("click 4 0"), "");
    EXPECT_TRUE(other("nav delete").starts_with("box: ")) << "the delete is confirmed";
    EXPECT_EQ(other("state"), "row 2 code 3 Browse h\n");
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(
        messages_[0],
        "\r\n単位 ｺｰﾄﾞ 4 は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n入力した内容 「x」 は登録されていません。"
        "\r\n最新の内容を表示しますか？");
    EXPECT_EQ(storedName(4), "(none)");
    EXPECT_EQ(w.TblTani.state(), db::TableState::Browse);
    EXPECT_FALSE(w.TblTani.locate("fCode", db::Value(4)));
    EXPECT_EQ(w.TblTani.recordCount(), 3);
}

void clickCell(TZEGrid& grid, int row, int column) {
    const QModelIndex cell = grid.model()->index(row, column);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

std::vector<std::string> shownCodes(TZEGrid& grid) {
    std::vector<std::string> codes;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        codes.push_back(grid.model()->index(row, 0).data().toString().toStdString());
    }
    return codes;
}

// A row the other workstation deleted after this window read its list: a click on it says which
// row went, by the master's own name, and the list is read again (the row gone, the count right);
// the next click goes where it is aimed. The same in the customer window and a code master.
TEST_F(Workstations, ARowDeletedElsewhereAndClickedIsSaidAndTheListReadAgain) {
    for (const auto& [code, name] : {std::pair{101, "rA"}, {202, "rB"}, {303, "rC"}}) {
        EXPECT_EQ(other_->run("customer-add " + std::to_string(code) + " " + name), "ok\n");
    }
    masters::TFrmTis customers(*dbm_);
    customers.show();
    QApplication::setActiveWindow(&customers);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&customers));
    QApplication::processEvents();
    TZEGrid& grid = *customers.DBGrd1;
    ASSERT_EQ(shownCodes(grid), (std::vector<std::string>{"101", "202", "303"}));
    EXPECT_EQ(customers.PanelText(1), "登録件数 3 件");
    EXPECT_EQ(other_->run("customer-delete 202"), "ok\n");
    clickCell(grid, 1, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "\r\n提出先 ｺｰﾄﾞ 202 「rB」 は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n一覧を読み直しました。");
    EXPECT_EQ(shownCodes(grid), (std::vector<std::string>{"101", "303"}));
    EXPECT_EQ(customers.PanelText(1), "登録件数 2 件");
    messages_.clear();
    clickCell(grid, 1, 1);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(customers.TblTis.field("fTeiCD").asInteger(), 303);
    customers.close();

    masters::TFrmTani& units = window();
    ASSERT_EQ(shownCodes(*units.DBGrd1), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(other_->run("unit-delete 2"), "ok\n");
    clickCell(*units.DBGrd1, 1, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "\r\n単位 ｺｰﾄﾞ 2 「s」 は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n一覧を読み直しました。");
    EXPECT_EQ(shownCodes(*units.DBGrd1), (std::vector<std::string>{"1", "3", "4"}));
}

// The code guide reads its list each time it is shown, and on F5, staying on the code it was on:
// customers the other workstation added appear without the list changing its kind.
TEST_F(Workstations, TheGuideReadsItsListAgainWhenShownAndOnF5) {
    EXPECT_EQ(other_->run("customer-add 101 rA"), "ok\n");
    guides::TFrmGid guide(*dbm_);
    guide.Kind = guides::kGuideCustomers;
    guide.ChangeKind();
    guide.show();
    const auto codes = [&guide] {
        std::vector<std::string> out;
        for (int row = 0; row < guide.Qry1.RecordCount(); ++row) {
            out.push_back(guide.Qry1.text(row, "fTeiCD"));
        }
        return out;
    };
    EXPECT_EQ(codes(), (std::vector<std::string>{"101"}));
    EXPECT_EQ(other_->run("customer-add 303 rC"), "ok\n");
    guide.hide();
    guide.ChangeKind();
    guide.show();
    EXPECT_EQ(codes(), (std::vector<std::string>{"101", "303"}));
    EXPECT_EQ(guide.DBCtrGrd1->model()->rowCount(), 2);

    guide.Qry1.setRecNo(1);
    EXPECT_EQ(other_->run("customer-add 202 rB"), "ok\n");
    QApplication::setActiveWindow(&guide);
    guide.DBCtrGrd1->setFocus();
    QTest::keyClick(guide.DBCtrGrd1, Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(codes(), (std::vector<std::string>{"101", "202", "303"}));
    EXPECT_EQ(guide.Qry1.text(guide.Qry1.RecNo(), "fTeiCD"), "303");
}

// A delete checks the row as the window showed it: changed elsewhere meanwhile, it is refused with
// the post's message and offer, and nothing is deleted. The message reaches the table object that
// was refused, not another one on the same table that is in edit.
TEST_F(Workstations, ADeleteOfARowChangedElsewhereIsRefusedAndReloaded) {
    // "OK" to the delete's question, "はい" to the offer to read the row again.
    boxes_.reset();
    boxes_.emplace([this](const ui::Message& m) {
        messages_.push_back(m.text);
        return m.buttons == ui::Buttons::OkCancel ? ui::Answer::Ok : ui::Answer::Yes;
    });
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(3)));
    EXPECT_EQ(otherRenames(3, "Ak"), "");
    QTest::mouseClick(w.DBNavigator1->button(masters::DBNavigator::nbDelete), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(messages_.size(), 2u);  // the delete's question, then the refusal
    // The row named as it now stands: the delete read it again to find it changed.
    EXPECT_EQ(
        messages_[1],
        "\r\n単位 ｺｰﾄﾞ 3 「Ak」 は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n入力した内容は登録されていません。"
        "\r\n変更された内容を読み込みますか？");
    EXPECT_EQ(storedName(3), "Ak");
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "Ak");

    db::Table editing(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M6TANI));
    db::Table deleting(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M6TANI));
    editing.open();
    deleting.open();
    ASSERT_TRUE(editing.locate("fCode", db::Value(1)));
    editing.edit();
    ASSERT_TRUE(deleting.locate("fCode", db::Value(2)));
    EXPECT_EQ(otherRenames(2, "ss"), "");
    try {
        deleting.del();
        FAIL() << "a row changed elsewhere was deleted";
    } catch (const db::RowConflict& conflict) {
        EXPECT_EQ(masters::RefusedTable(conflict, {&dbm_->Session1}), &deleting);
    }
    editing.cancel();
    EXPECT_EQ(storedName(2), "ss");
}

TEST_F(Workstations, RowsPostedElsewhereAreSeenWhenTheWindowIsOpenedOrRefreshed) {
    masters::TFrmTani& w = window();
    EXPECT_EQ(other_->run("unit-add 9 kg"), "ok\n");
    w.TblTani.refresh();
    EXPECT_EQ(w.TblTani.recordCount(), 5);
    EXPECT_TRUE(w.TblTani.locate("fCode", db::Value(9)));
    // What this workstation posts, the other reads at once.
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(1)));
    typeName("2");
    EXPECT_TRUE(messages_.empty());
    EXPECT_NE(other_->run("units").find("1 2\n"), std::string::npos);
}

// The connection lost while the window is open: the failed post says so, the typed row stays, and
// once the server is back the same post stores it.
TEST_F(Workstations, ALostConnectionKeepsTheTypedRowForASecondPost) {
    masters::TFrmTani& w = window();
    ASSERT_TRUE(w.TblTani.locate("fCode", db::Value(2)));
    typeText("S");
    PgServer::shared().stopServer();
    post();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].starts_with("\r\nｻｰﾊﾞｰとの接続が切れました。")) << messages_[0];
    EXPECT_EQ(w.TblTani.state(), db::TableState::Edit);
    EXPECT_EQ(w.TblTani.field("fMei").asString(), "S");
    PgServer::shared().startServer();
    messages_.clear();
    post();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(storedName(2), "S");
    // A restart loses nothing posted.
    PgServer::shared().restart();
    EXPECT_EQ(storedName(2), "S");
    EXPECT_NE(other_->run("units").find("2 S\n"), std::string::npos);
}

// An item priced here while the other workstation is changing it: the price read is the committed
// one, never a change still in the other's transaction.
TEST_F(Workstations, PricesAreReadFromCommittedRowsOnly) {
    {
        db::Table items(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M8HINMEI));
        items.open();
        items.append();
        items.field("fCD").setInteger(1001);
        items.field("fMei").setString("異形棒鋼");
        items.field("fTanka").setFloat(100);
        items.post();
    }
    const auto price = [this] {
        db::Table items(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M8HINMEI));
        items.open();
        return items.locate("fCD", db::Value(1001)) ? items.field("fTanka").asFloat() : -1.0;
    };
    const std::string command = std::string(OFFICE_WORKSTATION) + " '" + other_->folder.string() +
                                "' item-price-hold 1001 250 3 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 64> line{};
    ASSERT_NE(std::fgets(line.data(), line.size(), pipe), nullptr);
    EXPECT_STREQ(line.data(), "held\n");
    EXPECT_EQ(price(), 100.0);  // the other's change is not committed yet
    ASSERT_NE(std::fgets(line.data(), line.size(), pipe), nullptr);
    EXPECT_STREQ(line.data(), "ok\n");
    ::pclose(pipe);
    EXPECT_EQ(price(), 250.0);
}

// A role that may only read and write rows does the day-to-day work; creating a location needs a
// role that may create tables, and the message says so.
TEST_F(Workstations, AReadWriteRoleWorksButMayNotCreateLocations) {
    const std::string schema = db::Location::parse(location_).schema();
    PgServer& server = PgServer::shared();
    server.psql(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN CREATE ROLE clerk "
        "LOGIN; END IF; END $$");
    server.psql("GRANT USAGE ON SCHEMA " + schema + " TO clerk");
    server.psql("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO clerk");
    std::string clerk = location_;
    clerk.replace(clerk.find("zolt@"), 5, "clerk@");
    OtherWorkstation clerkStation(root_ / "clerk", clerk);
    EXPECT_EQ(clerkStation.run("unit-add 7 kg"), "ok\n");
    EXPECT_EQ(clerkStation.run("unit-name 7 t"), "ok\n");
    EXPECT_EQ(clerkStation.run("unit-delete 1"), "ok\n");
    EXPECT_EQ(storedName(7), "t");

    const db::Location newLocation = db::Location::parse(clerk).withSchema("hin" + schema);
    try {
        masters::CreateItemMaster(newLocation);
        FAIL() << "a read/write role created an item master";
    } catch (const std::exception& e) {
        const std::string text = masters::ItemMasterNotCreated(newLocation, e);
        EXPECT_NE(text.find("ﾛｰﾙ clerk には、ｻｰﾊﾞｰに表を作成する権限がありません。"), std::string::npos)
            << text;
        EXPECT_NE(text.find("表を作成する権限のあるﾛｰﾙ (ﾃﾞｰﾀﾍﾞｰｽ zolt の所有者"), std::string::npos) << text;
    }
    // The role that may: the same location is created.
    masters::CreateItemMaster(db::Location::parse(location_).withSchema("hin" + schema));
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::parse(location_).withSchema("hin" + schema)));
}

// The README's statements, run once in this test program as an office's administrator runs them,
// and the masters made by its administrator's role. Returns the address part that follows the
// user ("/ze80office?host=...").
std::string ReadmeOffice() {
    static std::string socket;
    if (!socket.empty()) {
        return socket;
    }
    PgServer& server = PgServer::shared();
    std::ifstream readme(ZOLT_README);
    EXPECT_TRUE(readme.good());
    std::vector<std::string> statements;
    for (std::string line; std::getline(readme, line);) {
        if (statements.empty() && line.find("CREATE ROLE ze_admin") == std::string::npos) {
            continue;
        }
        if (line.find_first_not_of(' ') == std::string::npos) {
            break;
        }
        statements.push_back(line.substr(line.find_first_not_of(' ')));
    }
    EXPECT_GE(statements.size(), 8u);
    std::string database = "postgres";
    for (std::string statement : statements) {
        if (statement.starts_with("\\c ")) {
            database = statement.substr(3);
            continue;
        }
        // The passwords are the administrator's to choose; this server trusts its socket.
        if (const auto at = statement.find(" PASSWORD "); at != std::string::npos) {
            statement.erase(at, statement.find_first_of(" ;", at + 11) - at);
        }
        server.psql(statement, database);
    }
    socket = "/ze80office?host=" + server.folder().string();
    const std::string admin = "postgresql://ze_admin@" + socket + "&schema=master";
    core::CreateMissingTables(*db::Database::open(db::Location::parse(admin)), core::masterTableDefs());
    core::CreateMissingTables(*db::Database::open(db::Location::parse(admin)), core::itemMasterTableDefs());
    return socket;
}

// A statement run on a connection of its own as `role` (with connection `options`, "name=value"):
// its SQLSTATE ("" when it succeeded).
std::string RunAs(const std::string& role, const std::string& sql, const std::string& options = {}) {
    PGconn* conn = PQconnectdb(
        ("postgresql://" + role + "@" + ReadmeOffice() + (options.empty() ? "" : "&" + options)).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
        PQfinish(conn);
        return "connection";
    }
    PGresult* res = PQexec(conn, sql.c_str());
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    std::string out =
        PQresultStatus(res) == PGRES_FATAL_ERROR ? std::string(state != nullptr ? state : "?") : "";
    PQclear(res);
    PQfinish(conn);
    return out;
}

// The README's statements: the day-to-day role does ze80's work with rows and is refused
// everything else it could change the office with.
TEST(OfficeRoles, TheReadmesDayToDayRoleWorksWithRowsAndIsRefusedTheRest) {
    PgServer& server = PgServer::shared();
    const std::string socket = ReadmeOffice();
    const std::string clerk = "postgresql://ze_clerk@" + socket + "&schema=master";

    // The day-to-day role marks its commits, so that one cut off by a crash can be settled.
    EXPECT_TRUE(db::Database::open(db::Location::parse(clerk))->server().marksCommits());

    const fs::path root = testsupport::FreshTestFolder("officeroles-");
    OtherWorkstation station(root, clerk);
    EXPECT_EQ(station.run("unit-add 7 kg"), "ok\n");
    EXPECT_EQ(station.run("unit-add 8 t"), "ok\n");
    EXPECT_EQ(station.run("unit-name 7 kgs"), "ok\n");
    EXPECT_EQ(station.run("unit-delete 8"), "ok\n");
    EXPECT_EQ(station.run("units"), "7 kgs\n");

    const std::string units = "master.\"" + std::string(core::tablefile::M6TANI) + "\"";
    PGconn* conn = PQconnectdb(("postgresql://ze_clerk@" + socket).c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* read = PQexec(conn, "SELECT count(*) FROM master.zolt_tables");
    EXPECT_EQ(PQresultStatus(read), PGRES_TUPLES_OK);
    PQclear(read);
    for (const std::string& sql : {
             std::string("UPDATE master.zolt_tables SET def = replace(def, '40', '2')"),
             std::string("DELETE FROM master.zolt_tables"),
             std::string("INSERT INTO master.zolt_tables SELECT * FROM master.zolt_tables"),
             std::string("TRUNCATE master.zolt_tables"),
             "SELECT setval(pg_get_serial_sequence('" + units + "', 'rowid'), 1000)",
             "ALTER TABLE " + units + " ADD COLUMN x int",
             "DROP TABLE " + units,
             "TRUNCATE " + units,
             std::string("CREATE TABLE master.x(i int)"),
             std::string("CREATE SCHEMA other"),
             std::string("CREATE OR REPLACE FUNCTION master.zolt_key(t text) RETURNS bytea LANGUAGE sql "
                         "AS 'SELECT NULL::bytea'"),
             // The row ids are the server's.
             "INSERT INTO " + units + "(\"fCode\", \"fMei\", rowid) VALUES (90, 'x', 100000)",
             "UPDATE " + units + " SET rowid = rowid + 100000",
             // No estimator changes another's role, or the group's.
             std::string("ALTER ROLE ze_admin SET default_transaction_read_only = on"),
             std::string("ALTER ROLE ze_estimators SET default_transaction_read_only = on"),
             std::string("ALTER ROLE ze_admin PASSWORD 'x'"),
         }) {
        SCOPED_TRACE(sql);
        PGresult* res = PQexec(conn, sql.c_str());
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        EXPECT_STREQ(state != nullptr ? state : "", "42501");
        PQclear(res);
    }
    PQfinish(conn);
    for (const char* other : {"postgres", "template1"}) {
        SCOPED_TRACE(other);
        PGconn* elsewhere = PQconnectdb(
            ("postgresql://ze_clerk@/" + std::string(other) + "?host=" + server.folder().string()).c_str());
        EXPECT_NE(PQstatus(elsewhere), CONNECTION_OK);
        PQfinish(elsewhere);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

// One estimator's login sets careless defaults of its own: its own plain sessions get them, but
// ze80's connections set what their posts rely on, on that login's workstation and every other.
TEST(OfficeRoles, ALoginsOwnRoleSettingsChangeNothingForPosts) {
    const std::string socket = ReadmeOffice();
    PgServer& server = PgServer::shared();
    server.psql("CREATE ROLE ze_sato LOGIN IN ROLE ze_estimators", "postgres");
    struct Reset {
        ~Reset() {
            PgServer::shared().psql("ALTER ROLE ze_clerk RESET ALL", "postgres");
            PgServer::shared().psql("DROP ROLE ze_sato", "postgres");
        }
    } reset;
    struct Setting {
        const char* name;
        const char* careless;  // what the login sets for itself
        const char* layer;     // what ze80's connections have all the same
    } const settings[] = {
        {"default_transaction_read_only", "on", "off"},
        {"statement_timeout", "1", "7s"},  // two seconds past the wait limit
        {"synchronous_commit", "off", "on"},
        {"lock_timeout", "1", "5s"},  // the program's wait limit, by default
        {"idle_in_transaction_session_timeout", "1", "0"},
        {"default_transaction_isolation", "'serializable'", "read committed"},
        {"search_path", "public", "\"master\""},
        {"idle_session_timeout", "1", "0"},
    };
    // In one session: the first makes the login's next sessions read-only.
    std::string careless;
    for (const Setting& setting : settings) {
        careless += "ALTER ROLE ze_clerk SET " + std::string(setting.name) + " = " + setting.careless + "; ";
    }
    EXPECT_EQ(RunAs("ze_clerk", careless), "");
    const std::string units = "master.\"" + std::string(core::tablefile::M6TANI) + "\"";
    // The login's own plain sessions are refused the write now: read-only, or cut off by the timeout
    // first. (This session keeps the idle timeout off, which would cut it before its statement.)
    const std::string plain =
        RunAs("ze_clerk", "INSERT INTO " + units + "(\"fCode\", \"fMei\") VALUES (95, 'x')",
              "options=-c%20idle_session_timeout%3D0");
    EXPECT_TRUE(plain == "25006" || plain == "57014") << plain;

    for (const char* login : {"ze_clerk", "ze_sato"}) {
        SCOPED_TRACE(login);
        const std::string address = "postgresql://" + std::string(login) + "@" + socket + "&schema=master";
        auto layer = db::Database::open(db::Location::parse(address), std::string("settings-") + login);
        for (const Setting& setting : settings) {
            EXPECT_EQ(layer->server().value("SHOW " + std::string(setting.name)), setting.layer)
                << setting.name;
        }
        // Posts through a workstation of this login: added, changed, deleted.
        const fs::path root = testsupport::FreshTestFolder("officesettings-");
        OtherWorkstation station(root, address);
        EXPECT_EQ(station.run("unit-add 96 kg"), "ok\n");
        EXPECT_EQ(station.run("unit-name 96 kgs"), "ok\n");
        EXPECT_NE(station.run("units").find("96 kgs\n"), std::string::npos);
        EXPECT_EQ(station.run("unit-delete 96"), "ok\n");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

// Rows written with row ids of their own: an estimator cannot (not even on tables of an office whose
// rights were granted on whole tables before, once ze80 ran as the administrator), and the rows
// a role that may write leaves ahead of the numbering do not make new codes duplicates.
TEST(OfficeRoles, RowsWrittenWithChosenIdsLeaveNewCodesPostable) {
    const std::string socket = ReadmeOffice();
    PgServer& server = PgServer::shared();
    const std::string units = "master.\"" + std::string(core::tablefile::M6TANI) + "\"";
    // `count` rows with codes from `code` and the ids the numbering gives next.
    const auto ahead = [&units](int code, int count) {
        return "INSERT INTO " + units + "(\"fCode\", \"fMei\", rowid) SELECT " + std::to_string(code) +
               " + i, 'c', (SELECT greatest(max(rowid), "
               "coalesce(pg_sequence_last_value(pg_get_serial_sequence('" +
               units + "', 'rowid')::regclass), 0)) FROM " + units + ") + i FROM generate_series(1, " +
               std::to_string(count) + ") i";
    };
    const std::string chosen =
        "INSERT INTO " + units + "(\"fCode\", \"fMei\", rowid) VALUES (300, 'c', 100000)";
    EXPECT_EQ(RunAs("ze_clerk", chosen), "42501");
    // An office set up before with rights on whole tables: the administrator's ze80 narrows them.
    server.psql("GRANT INSERT, UPDATE ON ALL TABLES IN SCHEMA master TO ze_estimators", "ze80office");
    EXPECT_EQ(RunAs("ze_clerk", "UPDATE " + units + " SET rowid = rowid WHERE false"), "");
    db::Database::open(db::Location::parse("postgresql://ze_admin@" + socket + "&schema=master"),
                       "narrowing");
    EXPECT_EQ(RunAs("ze_clerk", "UPDATE " + units + " SET rowid = rowid WHERE false"), "42501");
    EXPECT_EQ(RunAs("ze_clerk", chosen), "42501");

    // Written by the owner, ahead of the numbering: the new codes take the next free ids.
    EXPECT_EQ(RunAs("ze_admin", ahead(300, 5)), "");
    const fs::path root = testsupport::FreshTestFolder("officerowids-");
    OtherWorkstation station(root, "postgresql://ze_clerk@" + socket + "&schema=master");
    for (int code = 401; code <= 407; ++code) {
        EXPECT_EQ(station.run("unit-add " + std::to_string(code) + " n"), "ok\n") << code;
    }
    EXPECT_EQ(station.run("unit-add 401 n"), "duplicate: ｺｰﾄﾞ番号が重複しています\n");
    // Far ahead: the post says what happened, never that the code is a duplicate.
    server.psql(ahead(500, 200), "ze80office");
    const std::string refused = station.run("unit-add 408 n");
    EXPECT_TRUE(refused.starts_with("error: 新しい行の番号 (rowid) が")) << refused;
    EXPECT_EQ(station.run("units").find("408 "), std::string::npos);
    server.psql("SELECT setval(pg_get_serial_sequence('" + units + "', 'rowid'), max(rowid)) FROM " + units,
                "ze80office");
    EXPECT_EQ(station.run("unit-add 408 n"), "ok\n");
    std::error_code ec;
    fs::remove_all(root, ec);
}

// A server that cannot be reached at start: the data module names the location (never its password)
// and the reason, and offers the settings; a location changed there is tried at once.
TEST(OfficeStart, AnUnreachableServerIsNamedWithItsReasonAndTheSettingsAreOffered) {
    const fs::path root = testsupport::FreshTestFolder("officestart-");
    fs::create_directories(root / "work");
    fs::create_directories(root / "master");
    const std::string unreachable =
        "postgresql://clerk@/zolt?host=" + (root / "no-server").string() + "&schema=master";
    {
        std::ofstream ini(root / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (root / "work").string() << "/\r\nAliasTbl=" << unreachable << "\r\n";
    }
    std::vector<std::string> offered;
    bool change = false;
    core::TFrmDbm::Hooks hooks;
    hooks.ShowError = [](const std::string&) {};
    hooks.OfferLocationSettings = [&](const std::string& text) {
        offered.push_back(text);
        if (change) {
            std::ofstream ini(root / "ze80.ini");
            ini << "[Path]\r\nAliasIni=" << (root / "work").string()
                << "/\r\nAliasTbl=" << (root / "master").string() << "/\r\n";
        }
        return change;
    };
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagSetupFailed);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(offered[0].starts_with("\r\nﾏｽﾀの場所を開けません。\r\n" + unreachable + "\r\n"))
        << offered[0];
    EXPECT_NE(offered[0].find("no-server"), std::string::npos);
    core::TFrmDbm::destroy();

    // Changed in the offered settings: the start goes on with the new location.
    offered.clear();
    change = true;
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagOk);
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(core::FrmDbm->AliasToFolder(core::kAliasTbl).kept(), (root / "master").string() + "/");
    core::TFrmDbm::destroy();

    // A password in the address is refused before any connection is tried.
    {
        std::ofstream ini(root / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (root / "work").string()
            << "/\r\nAliasTbl=postgresql://clerk:secret@h/zolt\r\n";
    }
    offered.clear();
    change = false;
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagSetupFailed);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].find("secret"), std::string::npos) << offered[0];
    EXPECT_NE(offered[0].find("ﾊﾟｽﾜｰﾄﾞ"), std::string::npos) << offered[0];
    core::TFrmDbm::destroy();

    // A server that takes the connection and never answers: the start says so at the wait limit
    // rather than hang.
    fs::create_directories(root / "mute");
    const MuteListener mute(root / "mute");
    {
        std::ofstream ini(root / "ze80.ini");
        ini << "[Path]\r\nAliasIni=" << (root / "work").string()
            << "/\r\nAliasTbl=postgresql://clerk@/zolt?host=" << (root / "mute").string()
            << "&schema=master\r\n";
    }
    ::setenv("ZOLT_SERVER_WAIT", "1", 1);
    offered.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(core::TFrmDbm::create({root, {}}, hooks), core::TFrmDbm::kTagSetupFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ::unsetenv("ZOLT_SERVER_WAIT");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_NE(offered[0].find("ｻｰﾊﾞｰが時間内に応答しません"), std::string::npos) << offered[0];
    core::TFrmDbm::destroy();
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
