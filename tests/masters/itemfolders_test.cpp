// Item-master folders: switching the master in use, the folder list, new, empty, copy and backup,
// and the bulk-command dialogs of the item master window.

#include <gtest/gtest.h>
#include <QToolButton>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/location.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "core/ui/serveraddressdialog.h"
#include "core/ui/tfrmfld.h"
#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/itemfolders.h"
#include "masters/tfrmbulk.h"
#include "masters/tfrmfld2.h"
#include "masters/tfrmhin.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/pgserver.h"
#include "tests/support/progressstop.h"
#include "tests/support/stoppingprogress.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using masters::TFrmHin;

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One place however it is spelt is one place by ==, by identity() and by SameFolder, and two
// places are two by each of them.
TEST(OnePlace, EverySpellingOfAPlaceIsThatPlace) {
    const TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "items");
    fs::create_directories(root / "other");
    const std::string items = (root / "items").string();
    const std::vector<std::vector<db::Location>> places = {
        {db::Location::parse("postgresql://clerk@h:5433/ze?schema=hin1"),
         db::Location::parse("postgres://clerk@h:5433/ze?schema=hin1"),
         db::Location::parse("  postgresql://clerk@h:5433/ze?schema=hin1\t"),
         db::Location::parse("POSTGRES://clerk@h:5433/ze?schema=hin1"),
         db::Location::parse("postgresql://h:5433/ze?schema=hin1").withUser("clerk")},
        {db::Location::parse("postgresql://clerk@h:5433/ze?schema=hin2"),
         db::Location::parse("postgresql://clerk@h:5433/ze?schema=hin1").withSchema("hin2")},
        {db::Location::parse(items), db::Location::parse(items + "/"), db::Location::parse(items + "//"),
         db::Location::folderAt(root / "items"), db::Location::folderAt(items + "/")},
        {db::Location::parse((root / "other").string()), db::Location::folderAt(root / "other" / "")},
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = 0; j < places.size(); ++j) {
            for (const db::Location& a : places[i]) {
                for (const db::Location& b : places[j]) {
                    SCOPED_TRACE(a.kept() + " / " + b.kept());
                    EXPECT_EQ(a == b, i == j);
                    EXPECT_EQ(a.identity() == b.identity(), i == j);
                    EXPECT_EQ(masters::SameFolder(a, b), i == j);
                }
            }
        }
    }
    // A folder the file system alone knows to be the same is the same item master.
    fs::create_directory_symlink(root / "items", root / "link");
    EXPECT_TRUE(masters::SameFolder(db::Location::folderAt(root / "link"), places[2].front()));
    EXPECT_TRUE(
        masters::SameFolder(db::Location::folderAt(root / "other" / ".." / "items"), places[2].front()));
    // A folder whose path reads like an address is no server, though both keep one text.
    const db::Location server = db::Location::parse("postgresql://h/ze/");
    const db::Location folder = db::Location::folderAt("postgresql://h/ze");
    EXPECT_EQ(server.identity(), folder.identity());
    EXPECT_NE(server, folder);
    EXPECT_FALSE(masters::SameFolder(server, folder));
}

class Folders : public hintest::ItemMasterFixture {
protected:
    Folders() {
        // The master in use by its absolute folder, and a second master with one class and item.
        setPath(1, (root_ / "items").string() + "/");
        fs::create_directories(root_ / "other");
        masters::CreateItemMaster(db::Location::folderAt(root_ / "other"));
        db::Table cls(dbm_->Session2, (root_ / "other").string() + "/",
                      std::string(core::tablefile::M7HIMST));
        cls.open();
        cls.append();
        cls.field("fCD").setInteger(9);
        cls.field("fHinsyu").setInteger(100);
        cls.post();
        db::Table item(dbm_->Session2, (root_ / "other").string() + "/",
                       std::string(core::tablefile::M8HINMEI));
        item.open();
        item.append();
        item.field("fCD").setInteger(9001);
        item.post();
        add(core::tablefile::M6hink, "ZOLTINI6",
            {{"fCD", 2}, {"fMei", "別"}, {"fPath", (root_ / "other").string()}});
    }
    ~Folders() override {
        w_.reset();
        masters::GuideHooks = {};
    }

    void setPath(int code, const std::string& path) {
        db::Table t(dbm_->Session0, "ZOLTINI6", std::string(core::tablefile::M6hink));
        t.open();
        ASSERT_TRUE(t.locate("fCD", code));
        t.edit();
        t.field("fPath").setString(path);
        t.post();
    }
    TFrmHin& window(masters::ItemMasterPage page = masters::ItemMasterPage::Items) {
        w_ = std::make_unique<TFrmHin>(*dbm_);
        w_->ShowPage(page);
        settle();
        return *w_;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void choose(int code) {
        for (int i = 0; i < w_->Combo2->count(); ++i) {
            if (w_->Combo2->itemText(i).trimmed().startsWith(QString::number(code))) {
                w_->Combo2->setCurrentIndex(i);
                w_->Combo2Change();
                settle();
                return;
            }
        }
        FAIL() << "no master " << code;
    }
    int currentMaster() { return core::SettingsRecord(dbm_->TblDrv).fHikCD().value_or(0); }
    template <typename D>
    void onDialog(std::function<void(D&)> act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }
    std::vector<std::string> tablesOf(const fs::path& folder) {
        return db::Database::open(db::Location::folderAt(folder))->tableNames();
    }

    std::unique_ptr<TFrmHin> w_;
};

TEST_F(Folders, SwitchingChecksTheTablesAndKeepsTheMasterOtherwise) {
    TFrmHin& w = window();
    int closed = 0;
    std::string reopened;
    masters::GuideHooks.closeTables = [&closed] { ++closed; };
    masters::GuideHooks.reopenTables = [&reopened](const std::string& name) { reopened = name; };

    // A folder without the class table: the warning names it, the master stays.
    db::Database::open(db::Location::folderAt(root_ / "other"))->dropTable(core::tablefile::M7HIMST);
    choose(2);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"品名分類ﾌｧｲﾙが見つかりません。'" +
                                                        (root_ / "other").string() + "/M7HIMST.DB'"}));
    EXPECT_EQ(currentMaster(), 1);
    EXPECT_FALSE(w.TblHin.active());
    EXPECT_EQ(closed, 0);

    // A folder that does not exist: the item table's warning, and no database is made there.
    setPath(2, (root_ / "gone").string() + "/");
    messages_.clear();
    choose(2);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"品名ﾏｽﾀが見つかりません。'" +
                                                        (root_ / "gone").string() + "/M8HINMEI.DB'"}));
    EXPECT_FALSE(fs::exists(root_ / "gone"));

    // A sound folder: the master in use moves, the guide is told.
    setPath(2, (root_ / "other").string());
    masters::CreateItemMaster(db::Location::folderAt(root_ / "other"));
    db::Table cls(dbm_->Session2, (root_ / "other").string() + "/", std::string(core::tablefile::M7HIMST));
    cls.open();
    cls.append();
    cls.field("fCD").setInteger(9);
    cls.field("fHinsyu").setInteger(100);
    cls.post();
    cls.close();
    messages_.clear();
    choose(2);
    EXPECT_TRUE(messages_.empty()) << messageTexts().front();
    EXPECT_EQ(currentMaster(), 2);
    EXPECT_TRUE(w.TblHin.active());
    EXPECT_EQ(w.TblHin.recordCount(), 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reopened, "別");
    EXPECT_EQ(dbm_->AliasToFolder("ZOLTHIN6").kept(), (root_ / "other").string() + "/");
    EXPECT_EQ(w.LHik->text().toStdString(), "2 別");
}

TEST_F(Folders, PostingThePathOfTheMasterInUseRepointsAtOnce) {
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    ASSERT_TRUE(w.TblHik.locate("fCD", 1));
    w.TblHik.edit();
    w.TblHik.field("fPath").setString((root_ / "other").string());
    w.TblHik.post();
    EXPECT_EQ(w.TblHik.field("fPath").asString(), (root_ / "other").string() + "/");
    EXPECT_EQ(dbm_->AliasToFolder("ZOLTHIN6").kept(), (root_ / "other").string() + "/");
    EXPECT_TRUE(w.TblHin.active());
    EXPECT_EQ(w.TblHin2.recordCount(), 1);  // the other master's one item

    // The last row cannot be deleted.
    ASSERT_TRUE(w.TblHik.locate("fCD", 2));
    w.TblHik.del();
    EXPECT_ANY_THROW(w.TblHik.del());
    EXPECT_EQ(messageTexts().back(),
              "このﾚｺｰﾄﾞは削除できません。見積書を作成するには、少なくとも１件の品名ﾏｽﾀが必要です。");
    EXPECT_EQ(w.TblHik.recordCount(), 1);
}

TEST_F(Folders, NewMasterAsksFirstAndTouchesOnlyItsTables) {
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    // The folder of another master that also holds a table of its own.
    for (const db::TableDef* def : core::masterTableDefs()) {
        if (def->name == core::tablefile::M7HINCD) {
            db::Database::open(db::Location::folderAt(root_ / "other"))->createTable(*def);
        }
    }

    answer_ = ui::Answer::Cancel;
    w.CreateMasterIn(db::Location::folderAt((root_ / "other").string() + "/"));
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"品名ﾏｽﾀが既に存在します。この品名ﾏｽﾀの内容を全て削除しますか？"}));
    {
        db::Table t(dbm_->Session2, (root_ / "other").string() + "/", "M8HINMEI.DB");
        t.open();
        EXPECT_EQ(t.recordCount(), 1);
    }
    answer_ = ui::Answer::Ok;
    w.CreateMasterIn(db::Location::folderAt((root_ / "other").string() + "/"));
    {
        db::Table t(dbm_->Session2, (root_ / "other").string() + "/", "M8HINMEI.DB");
        t.open();
        EXPECT_EQ(t.recordCount(), 0);
    }
    EXPECT_TRUE(db::Database::open(db::Location::folderAt(root_ / "other"))->tableExists("M7HINCD.DB"));

    // The folder in use, spelled otherwise: only emptied, after the question.
    messages_.clear();
    answer_ = ui::Answer::Cancel;
    w.CreateMasterIn(db::Location::folderAt(root_ / "items" / ".." / "items"));
    EXPECT_EQ(itemCodes().size(), 4U);
    answer_ = ui::Answer::Ok;
    w.CreateMasterIn(db::Location::folderAt(root_ / "items" / ".." / "items"));
    EXPECT_EQ(messageTexts().back(),
              "指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀの内容を全て削除しますか？。");
    EXPECT_TRUE(itemCodes().empty());
    EXPECT_TRUE(classCodes().empty());
    EXPECT_TRUE(db::Database::open(db::Location::folderAt(root_ / "items"))->tableExists("M6HINSET.DB"));

    // A folder without a master gets the three tables.
    fs::create_directories(root_ / "fresh");
    w.CreateMasterIn(db::Location::folderAt((root_ / "fresh").string() + "/"));
    EXPECT_EQ(tablesOf(root_ / "fresh").size(), 3U);
}

TEST_F(Folders, CopyRefusesTheMasterInUseAndCopiesTablesAndFiles) {
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    writeFile(root_ / "items" / "hinload_KB.dat", "KB");
    writeFile(root_ / "other" / "hinload_SK.dat", "OLD-SK");
    const auto copy = [&](const fs::path& from, const fs::path& to) {
        onDialog<masters::TFrmFld2>([from, to](masters::TFrmFld2& d) {
            d.DList1->setDirectory(from.string());
            d.DList2->setDirectory(to.string());
            d.Button1->click();
            if (d.isVisible()) {
                d.reject();
            }
        });
        w.Button5Click();
    };
    // Onto the master in use through a symbolic link: refused.
    fs::create_directory_symlink(root_ / "items", root_ / "link");
    copy(root_ / "other", root_ / "link");
    EXPECT_EQ(messageTexts().back(),
              "指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀは入れ替えできません。");
    EXPECT_EQ(itemCodes().size(), 4U);

    // Onto another master: asked, then copied; the files follow the source's.
    answer_ = ui::Answer::Ok;
    copy(root_ / "items", root_ / "other");
    EXPECT_EQ(messageTexts().back(), "品名ﾏｽﾀが既に存在します。上書きしますか?");
    db::Table t(dbm_->Session2, (root_ / "other").string() + "/", "M8HINMEI.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(readFile(root_ / "other" / "hinload_KB.dat"), "KB");
    EXPECT_FALSE(fs::exists(root_ / "other" / "hinload_SK.dat"));
    EXPECT_TRUE(w.TblHin.active());
}

// A stop on the copy's progress: the destination keeps its own master, tables and files.
TEST_F(Folders, AStoppedCopyLeavesTheDestinationAsItWas) {
    writeFile(root_ / "other" / "hinload_SK.dat", "OLD-SK");
    testsupport::StoppingProgress stopping(2);
    EXPECT_THROW(masters::CopyItemMaster(db::Location::folderAt(root_ / "items"),
                                         db::Location::folderAt(root_ / "other"), &stopping),
                 ui::RunStopped);
    EXPECT_EQ(stopping.begun, "品名ﾏｽﾀを転送しています 0 行");
    EXPECT_EQ(stopping.counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(stopping.ended);
    db::Table t(dbm_->Session2, (root_ / "other").string() + "/", "M8HINMEI.DB");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t.field("fCD").asInteger(), 9001);
    EXPECT_EQ(readFile(root_ / "other" / "hinload_SK.dat"), "OLD-SK");
}

// As a user works the copy dialog: Enter on a highlighted folder opens it and copies nothing;
// only OK copies, into the folder the destination label shows.
TEST_F(Folders, EnterOpensAFolderAndOnlyOkCopiesIntoTheFolderShown) {
    fs::create_directories(root_ / "p" / "item4");
    masters::TFrmFld2 d(nullptr, db::Location::folderAt((root_ / "items").string() + "/"));
    d.show();
    d.DList1->setDirectory((root_ / "other").string());
    d.DList2->setDirectory((root_ / "p" / "item4").string());
    const auto entry = [&d](const fs::path& folder) {
        for (int i = 0; i < d.DList2->count(); ++i) {
            if (d.DList2->item(i)->data(Qt::UserRole).toString().toStdString() == folder.string()) {
                return d.DList2->item(i);
            }
        }
        return static_cast<QListWidgetItem*>(nullptr);
    };
    QListWidgetItem* parent = entry(root_ / "p");
    ASSERT_NE(parent, nullptr);
    d.DList2->setFocus();
    d.DList2->setCurrentItem(parent);  // a single click highlights the parent
    EXPECT_EQ(d.LdName2->text().toStdString(), (root_ / "p" / "item4").string());
    QTest::keyClick(d.DList2, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible()) << "Enter opened the folder and did not press OK";
    EXPECT_EQ(d.LdName2->text().toStdString(), (root_ / "p").string());
    EXPECT_FALSE(masters::FolderHasItemMaster(db::Location::folderAt((root_ / "p").string() + "/")));

    // Back into item4 by Enter on its entry, then OK: the master goes where the label says.
    QListWidgetItem* child = entry(root_ / "p" / "item4");
    ASSERT_NE(child, nullptr);
    d.DList2->setCurrentItem(child);
    QTest::keyClick(d.DList2, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    d.DList2->setCurrentItem(entry(root_ / "p"));
    d.Button1->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::folderAt((root_ / "p" / "item4").string() + "/")));
    EXPECT_FALSE(masters::FolderHasItemMaster(db::Location::folderAt((root_ / "p").string() + "/")));
}

TEST_F(Folders, BackupGoesIntoADatedFolderOfItsOwn) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 12;
    when.tm_hour = 19;
    when.tm_min = 57;
    when.tm_sec = 57;
    EXPECT_EQ(masters::BackupFolderName(when), "h20261212_195757");

    TFrmHin& w = window();
    w.Clock = [when] { return when; };
    writeFile(root_ / "items" / "hinload_SK.dat", "SK");
    fs::create_directories(root_ / "bk");
    writeFile(root_ / "ze80.ini", "[Path]\nHbkDir=" + (root_ / "bk").string() + "/\n");
    const fs::path target = root_ / "bk" / "h20261212_195757";
    // 中止 on the progress box: no backup folder, the item tables open again.
    EXPECT_EQ(testsupport::StopOnProgressBox([&w] { w.BtBackUpClick(); }),
              (std::vector<QString>{QStringLiteral("品名ﾏｽﾀを退避しています 1 行")}));
    EXPECT_EQ(messageTexts().back(), "\r\n品名ﾊﾞｯｸｱｯﾌﾟを中止しました。退避先は元のままです。");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(w.TblHin.active());
    w.BtBackUpClick();
    EXPECT_EQ(messageTexts().back(), "コピー終了\r\n" + target.string());
    EXPECT_EQ(tablesOf(target).size(), 3U);
    EXPECT_EQ(readFile(target / "hinload_SK.dat"), "SK");
    EXPECT_TRUE(w.TblHin.active());

    // A backup folder that is missing is reported.
    writeFile(root_ / "ze80.ini", "[Path]\nHbkDir=" + (root_ / "nowhere").string() + "/\n");
    w.BtBackUpClick();
    EXPECT_EQ(messageTexts().back(),
              "退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。");
}

// --- bulk-command dialogs --------------------------------------------------------------------------------

TEST_F(Folders, PriceDialogChecksThePercentageBeforeAnyRow) {
    {
        db::Table t(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({3005}));
        t.edit();
        t.field("fTanka").setFloat(100);
        t.post();
    }
    TFrmHin& w = window();
    w.SpGyoSel->setChecked(true);
    w.SpGyoSelClick();
    w.SelectCodeRange(3001, 3002);
    w.SpCutClick(true);  // undo data of a previous command
    settle();
    const std::string undo = readFile(root_ / "work" / "hinundo1.dat");
    ASSERT_TRUE(w.TblHin.findKey({3005}));
    // Typed: the keys start in the percentage (not in the choice before it); a refused one is
    // named and keeps the keys, selected, so the next digits replace it.
    onDialog<masters::TFrmTan5>([this](masters::TFrmTan5& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "原価一括変更");
        EXPECT_EQ(d.Label2->text().toStdString(), "原価＝");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.Edit1);
        QTest::keyClicks(QApplication::focusWidget(), "-");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(messageTexts().back(),
                  "\r\n'-' は有効な整数値ではありません（％）\r\n率は ％ の整数で入力してください。");
        QTest::keyClicks(QApplication::focusWidget(), "9");
        EXPECT_EQ(d.Edit1->text(), "9");
        d.reject();
    });
    w.SpTan1Click(1);
    EXPECT_EQ(readFile(root_ / "work" / "hinundo1.dat"), undo);
    EXPECT_EQ(w.FCanUndo, 1);

    onDialog<masters::TFrmTan5>([](masters::TFrmTan5& d) {
        d.Edit1->setText("110");
        d.cTan->setCurrentIndex(0);
        d.Button1->click();
    });
    w.SpTan1Click(1);
    settle();
    db::Table t(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB");
    t.open();
    ASSERT_TRUE(t.findKey({3005}));
    EXPECT_EQ(t.field("fGenka").asFloat(), 110.0);  // the current row, selected for the command
    EXPECT_NE(readFile(root_ / "work" / "hinundo1.dat"), undo);
    t.close();

    // An empty percentage is read as 0, after a question: cancelled, nothing changes.
    answer_ = ui::Answer::Cancel;
    onDialog<masters::TFrmTan5>([this](masters::TFrmTan5& d) {
        d.Edit1->clear();
        d.Button1->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(messageTexts().back(), "\r\n％が入力されていません。\r\n選択した行を 0 にしますか?");
        d.reject();
    });
    w.SpTan1Click(1);
    settle();
    t.open();
    ASSERT_TRUE(t.findKey({3005}));
    EXPECT_EQ(t.field("fGenka").asFloat(), 110.0);
    t.close();
    answer_ = ui::Answer::Ok;
    onDialog<masters::TFrmTan5>([](masters::TFrmTan5& d) {
        d.Edit1->clear();
        d.Button1->click();
    });
    w.SpTan1Click(1);
    settle();
    t.open();
    ASSERT_TRUE(t.findKey({3005}));
    EXPECT_EQ(t.field("fGenka").asFloat(), 0.0);
}

TEST_F(Folders, CodeChangeDialogPresetsTheRangeAndMovesTheRows) {
    TFrmHin& w = window();
    w.SpGyoSel->setChecked(true);
    w.SpGyoSelClick();
    w.SelectCodeRange(3001, 3005);
    onDialog<masters::TFrmHani3>([this](masters::TFrmHani3& d) {
        EXPECT_EQ(d.eStrHin->text(), "3001");
        EXPECT_EQ(d.eEndHin->text(), "3005");
        d.eNewHin->setText("3010");
        d.cReNum->setChecked(true);
        d.Button1->click();
        EXPECT_FALSE(d.isVisible()) << messageTexts().back();
    });
    w.SpCdAddClick();
    EXPECT_EQ(itemCodes(), (std::vector<int>{3010, 3011, 3012, 4001}));
    EXPECT_EQ(w.FCanUndo, 1);
    w.Undo1Click();
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
}

}  // namespace

namespace {

TEST_F(Folders, AFailedBackupLeavesNoFolder) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mday = 1;
    // The second file cannot be copied: it is a folder.
    fs::create_directories(root_ / "items" / "hinload_SK.dat");
    fs::create_directories(root_ / "bk");
    EXPECT_ANY_THROW(masters::BackupItemMaster(db::Location::folderAt(root_ / "items"), root_ / "bk", when));
    EXPECT_FALSE(fs::exists(root_ / "bk" / masters::BackupFolderName(when)));
    EXPECT_TRUE(fs::is_empty(root_ / "bk"));
}

// The office's masters on a server, and an item master there entered as a user enters it:
// 「ｻｰﾊﾞｰ...」 starts from the masters' server with a schema of the row's own, the address is stored
// as entered (no "/" made part of its schema), and the master in use moves there at once. A
// location that cannot be opened is named with its reason, and the master in use stays.
class ServerFolders : public Folders {
protected:
    ServerFolders() : master_(PgServer::shared().freshUri("hinm")) {
        core::CreateMissingTables(*db::Database::open(db::Location::parse(master_)), core::masterTableDefs());
        dbm_->Session1.modifyAlias("ZOLTTBL6", master_);
    }
    // An item master of its own on the server with one item.
    std::string serverItemMaster(int item) {
        const std::string address =
            db::Location::parse(master_)
                .withSchema(db::Location::parse(PgServer::shared().freshUri("hinr")).schema())
                .kept();
        masters::CreateItemMaster(db::Location::parse(address));
        db::Table t(dbm_->Session2, address, std::string(core::tablefile::M8HINMEI));
        t.open();
        t.append();
        t.field("fCD").setInteger(item);
        t.post();
        return address;
    }
    // Types `schema` over the dialog's schema and presses OK; returns the address it started from.
    void answerAddressDialog(const std::string& schema, std::string& startedFrom) {
        onDialog<core::ServerAddressDialog>([schema, &startedFrom](core::ServerAddressDialog& d) {
            startedFrom = d.address().kept();
            d.EdSchema->setFocus();
            d.EdSchema->selectAll();
            QTest::keyClicks(d.EdSchema, QString::fromStdString(schema));
            QTest::mouseClick(d.BtnOk, Qt::LeftButton);
        });
    }
    // An address as the dialog writes it (its socket folder encoded).
    static std::string asComposed(const std::string& address) {
        return core::ComposeServerAddress(*core::ParseServerAddress(db::Location::parse(address)));
    }
    std::string storedPath(int code) {
        db::Table t(dbm_->Session0, "ZOLTINI6", std::string(core::tablefile::M6hink));
        t.open();
        return t.locate("fCD", code) ? t.field("fPath").asString() : "(none)";
    }
    std::string master_;
};

TEST_F(ServerFolders, AnItemMasterAddressIsStoredAsEnteredAndOpened) {
    const std::string address = asComposed(serverItemMaster(7001));
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    ASSERT_TRUE(w.TblHik.locate("fCD", 1));
    std::string startedFrom;
    answerAddressDialog(db::Location::parse(address).schema(), startedFrom);
    QTest::mouseClick(w.BtnSrvPath, Qt::LeftButton);
    settle();
    EXPECT_EQ(startedFrom, asComposed(db::Location::parse(master_).withSchema("hin1").kept()));
    QTest::mouseClick(w.DBNav1->button(masters::DBNavigator::nbPost), Qt::LeftButton);
    settle();
    EXPECT_TRUE(messages_.empty()) << messageTexts().front();
    EXPECT_EQ(storedPath(1), address);
    EXPECT_EQ(dbm_->AliasToFolder("ZOLTHIN6").kept(), address);
    ASSERT_TRUE(w.TblHin2.active());
    EXPECT_EQ(w.TblHin2.recordCount(), 1);

    // A server that does not answer: the box names the location and why, in this program's words
    // with the library's after, and the master in use stays where it was.
    const std::string nobody = "postgresql://zolt@/zolt?host=" + (root_ / "nobody").string() + "&schema=hin1";
    w.TblHik.edit();
    w.TblHik.field("fPath").setString(nobody);
    QTest::mouseClick(w.DBNav1->button(masters::DBNavigator::nbPost), Qt::LeftButton);
    settle();
    EXPECT_EQ(storedPath(1), nobody);
    ASSERT_EQ(messages_.size(), 1u);
    const std::string& box = messages_[0].text;
    EXPECT_TRUE(box.starts_with("\r\n品名ﾏｽﾀが見つかりません。品名管理ﾌｧｲﾙを正しく設定してください。\r\n" +
                                db::Location::parse(nobody).shown() + "\r\nｻｰﾊﾞｰが動いていないか"))
        << box;
    EXPECT_EQ(box.find('\t'), std::string::npos) << box;
    EXPECT_EQ(dbm_->AliasToFolder("ZOLTHIN6").kept(), address);
}

// What the closing message of a new item master says to a role that may create tables when the
// masters' address names no other role.
const std::string kDailyRoleNote =
    "\r\n毎日の作業には、表を作成できない担当者のﾛｰﾙを使います。品名ﾏｽﾀ管理で、この場所のﾕｰｻﾞｰを担当者"
    "のﾛｰﾙに変えてください。";

// 新規作成 (ｻｰﾊﾞｰ): the new item master gets its row in the list, the message says where it was made
// and under which code, and the same address again adds no second row.
TEST_F(ServerFolders, ANewItemMasterOnTheServerIsListedAndSaid) {
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    const std::string schema = db::Location::parse(PgServer::shared().freshUri("hinn")).schema();
    const std::string address = asComposed(db::Location::parse(master_).withSchema(schema).kept());
    std::string startedFrom;
    answerAddressDialog(schema, startedFrom);
    QTest::mouseClick(w.BtnCreSrv, Qt::LeftButton);
    settle();
    EXPECT_EQ(startedFrom, asComposed(db::Location::parse(master_).withSchema("hin3").kept()));
    EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::parse(address)));
    EXPECT_EQ(storedPath(3), address);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"\r\n品名ﾏｽﾀを作成しました。\r\n" + address +
                                                        "\r\n品名ﾏｽﾀ管理に ｺｰﾄﾞ 3 「" + schema +
                                                        "」 として追加しました。使うときは品名ﾏｽﾀの切り替えで"
                                                        "選んでください。" +
                                                        kDailyRoleNote}));
    EXPECT_EQ(w.Combo2->count(), 3);

    messages_.clear();
    answer_ = ui::Answer::Ok;
    answerAddressDialog(schema, startedFrom);
    QTest::mouseClick(w.BtnCreSrv, Qt::LeftButton);
    settle();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].text, "品名ﾏｽﾀが既に存在します。この品名ﾏｽﾀの内容を全て削除しますか？");
    EXPECT_EQ(messages_[1].text, "\r\n品名ﾏｽﾀを作成しました。\r\n" + address +
                                     "\r\n品名ﾏｽﾀ管理の ｺｰﾄﾞ 3 の場所です。" + kDailyRoleNote);
    EXPECT_EQ(w.TblHik.recordCount(), 3);

    // A role that may only read and write rows is told which role may, and nothing is listed.
    PgServer::shared().psql(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN CREATE ROLE clerk "
        "LOGIN; END IF; END $$");
    std::string clerk = db::Location::parse(master_).withSchema(schema + "c").kept();
    clerk.replace(clerk.find("zolt@"), 5, "clerk@");
    messages_.clear();
    EXPECT_FALSE(w.CreateMasterIn(db::Location::parse(clerk)));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.starts_with("\r\n品名ﾏｽﾀを作成できません。\r\n" + clerk +
                                              "\r\nこの操作の権限がありません。"))
        << messages_[0].text;
    EXPECT_NE(messages_[0].text.find("ﾛｰﾙ clerk には、ｻｰﾊﾞｰに表を作成する権限がありません。"),
              std::string::npos)
        << messages_[0].text;
    EXPECT_EQ(w.TblHik.recordCount(), 3);
}

// 新規作成 (ｻｰﾊﾞｰ) by the administrator on a workstation whose masters are at the estimators' role:
// the user types the administrator's role into the dialog, and is offered to list the new item
// master under the estimators' role ("はい") or as typed ("いいえ").
TEST_F(ServerFolders, ANewItemMasterMadeByTheAdministratorIsOfferedToTheEstimatorsRole) {
    std::string estimators = master_;
    estimators.replace(estimators.find("zolt@"), 5, "clerk@");
    dbm_->Session1.modifyAlias("ZOLTTBL6", estimators);
    TFrmHin& w = window(masters::ItemMasterPage::Folders);
    for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
        const std::string schema = db::Location::parse(PgServer::shared().freshUri("hina")).schema();
        const std::string made = asComposed(db::Location::parse(master_).withSchema(schema).kept());
        const std::string daily = asComposed(db::Location::parse(estimators).withSchema(schema).kept());
        std::string startedFrom;
        onDialog<core::ServerAddressDialog>([&](core::ServerAddressDialog& d) {
            startedFrom = d.address().kept();
            d.EdUser->setFocus();
            d.EdUser->selectAll();
            QTest::keyClicks(d.EdUser, QStringLiteral("zolt"));
            d.EdSchema->setFocus();
            d.EdSchema->selectAll();
            QTest::keyClicks(d.EdSchema, QString::fromStdString(schema));
            QTest::mouseClick(d.BtnOk, Qt::LeftButton);
        });
        messages_.clear();
        answer_ = answer;
        QTest::mouseClick(w.BtnCreSrv, Qt::LeftButton);
        settle();
        EXPECT_EQ(core::ParseServerAddress(db::Location::parse(startedFrom))->user, "clerk");
        EXPECT_TRUE(masters::FolderHasItemMaster(db::Location::parse(made)));
        ASSERT_EQ(messages_.size(), 2u) << messageTexts().front();
        EXPECT_EQ(messages_[0].text,
                  "\r\n品名ﾏｽﾀを作成しました。\r\n" + made +
                      "\r\nﾛｰﾙ zolt は表を作成できるﾛｰﾙです。毎日の作業には担当者のﾛｰﾙを使います。"
                      "\r\n品名ﾏｽﾀ管理には、ﾏｽﾀの場所と同じﾛｰﾙ clerk で登録しますか？");
        const std::string listed = answer == ui::Answer::Yes ? daily : made;
        const int code = w.TblHik.recordCount();
        EXPECT_EQ(storedPath(code), listed);
        EXPECT_TRUE(messages_[1].text.starts_with("\r\n品名ﾏｽﾀを作成しました。\r\n" + listed +
                                                  "\r\n品名ﾏｽﾀ管理に ｺｰﾄﾞ " + std::to_string(code)))
            << messages_[1].text;
    }
}

}  // namespace
