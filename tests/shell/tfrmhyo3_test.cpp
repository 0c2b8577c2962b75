#include "shell/tfrmhyo3.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

#include "core/tfileoperation.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "shell/tfrmsibo.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"
#include "tests/support/progressstop.h"

namespace {

namespace fs = std::filesystem;
using shell::TFrmHyo3;

// The first two records of an estimate file, laid out from the record offsets.
std::string records(std::size_t size, std::string_view kMei, int pHyo) {
    std::string r(2 * size, '\0');
    const std::string name = text::toSjis(kMei);
    std::memcpy(r.data() + 177, name.data(), name.size());
    r[327] = static_cast<char>(pHyo);
    return r;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> column(const TFrmHyo3& b, int c) {
    std::vector<std::string> out;
    for (const auto& r : b.rows()) {
        out.push_back(r.cells[static_cast<std::size_t>(c)]);
    }
    return out;
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        work_ = root_ / "work";
        files_ = root_ / "files";
        fs::create_directories(work_);
        writeFile(files_ / "b.mi6", records(788, "倉庫新築工事", 1));
        writeFile(files_ / "A.MI6", records(788, "事務所改修工事", 2));
        writeFile(files_ / "c.mi5", records(586, "外構", 1));
        writeFile(files_ / "x.mi", records(788, "対象外", 1));
        writeFile(files_ / "~=b 0101_101010.mi6", records(788, "倉庫新築工事", 1));
        writeFile(files_ / "sub" / "d.mi6", records(788, "倉庫改修工事", 3));
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m.text);
            boxLists_.push_back(m.list);
            boxesInKey_ += typing_ ? 1 : 0;
            return ui::Answer::Ok;
        });
        boxAnswers_->answerInputs([this](const ui::InputRequest&) { return typed_; });
    }
    void TearDown() override { boxAnswers_.reset(); }
    std::unique_ptr<TFrmHyo3> browser(bool backup = false) {
        auto b = std::make_unique<TFrmHyo3>(TFrmHyo3::Host{work_, files_.string() + "/", {}}, nullptr);
        b->BackupMode = backup;
        b->Folder = files_.string();
        b->RefreshList();
        return b;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static void show(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A key into the widget that has the keys, noting which boxes came while it was delivered.
    void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        typing_ = true;
        QTest::keyClick(target, key);
        typing_ = false;
        settle();
    }

    QTemporaryDir dir_;
    fs::path root_, work_, files_;
    std::vector<std::string> boxes_;
    std::vector<std::vector<std::string>> boxLists_;
    int boxesInKey_ = 0;
    bool typing_ = false;
    std::optional<std::string> typed_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(Browser, ListsSortsAndKeepsItsViewAcrossUses) {
    {
        auto b = browser();
        EXPECT_EQ(b->windowTitle().toStdString(), "見積書一覧");
        // Sorted by file name at first (case folded); x.mi and the recovery copy are left out.
        EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"A.MI6", "b.mi6", "c.mi5"}));
        EXPECT_EQ(column(*b, 9), (std::vector<std::string>{"請求書", "見積書", "見積書"}));
        EXPECT_EQ(b->StrGrd1->rowCount(), 3);
        EXPECT_TRUE(b->BtnOpen->isEnabled());
        EXPECT_FALSE(b->btnPrt->isEnabled());
        EXPECT_EQ(b->lStatus->text().toStdString(), "全て表示");

        b->CbSub->setChecked(true);
        b->CbSubClick();
        EXPECT_EQ(column(*b, 1).size(), 4u);
        // ﾌｫﾙﾀﾞ名順 sorts by the folder column: the subfolder's file comes last.
        b->cbSort->setCurrentIndex(9);
        b->SpBtnClick(shell::SortChoiceColumn(9));
        EXPECT_EQ(column(*b, 1).back(), "d.mi6");
        EXPECT_EQ(b->cbSort->currentIndex(), 9);
        b->SpBtnClick(3);  // a header click on 工事名
        EXPECT_EQ(b->cbSort->currentIndex(), 2);
        b->SpBtnClick(11);  // 修正日: no entry of the choice
        EXPECT_EQ(b->cbSort->currentIndex(), -1);
        b->SpBtnClick(13);
        b->StrGrd1->setColumnWidth(2, 123);
        b->reject();
    }
    std::ifstream in(work_ / "M8HYO.dat", std::ios::binary);
    const std::string view((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(view.size(), 52u);
    EXPECT_EQ(view[0], 13);
    EXPECT_EQ(static_cast<unsigned char>(view[8]) | (static_cast<unsigned char>(view[9]) << 8), 123);
    EXPECT_EQ(view[48], 1);

    // The next use takes the view over: the folder order again, the width, the subfolders.
    auto b = browser();
    EXPECT_EQ(b->cbSort->currentIndex(), 9);
    EXPECT_EQ(b->StrGrd1->columnWidth(2), 123);
    EXPECT_TRUE(b->CbSub->isChecked());
    EXPECT_EQ(column(*b, 1).back(), "d.mi6");
}

TEST_F(Browser, FilterSearchAndShowAll) {
    auto b = browser();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shell::TFrmSibo* s = shell::FrmSibo;
        ASSERT_NE(s, nullptr);
        shown = true;
        s->rMisKu->button(1)->setChecked(true);  // 見積書
        s->CbV3->setChecked(false);              // no older kinds
        s->Button1Click();
    });
    b->BtnSiboClick();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(b->FilterOn);
    EXPECT_EQ(b->Filter.Extensions, ".mi6");
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"b.mi6"}));
    EXPECT_EQ(b->lStatus->text().toStdString(), "（見積区分：見積） ");

    b->BtnAllClick();
    EXPECT_EQ(column(*b, 1).size(), 3u);
    typed_ = "新築";
    b->BtnKenClick();
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"b.mi6"}));
    EXPECT_EQ(b->lStatus->text().toStdString(), "（工事名：新築）");
    typed_ = "";  // an empty search ends the search rather than emptying the list
    b->BtnKenClick();
    EXPECT_EQ(column(*b, 1).size(), 3u);
    EXPECT_TRUE(b->NameSearch.empty());
}

TEST_F(Browser, RecoveryListIgnoresTheStoredFilterAndKeepsIt) {
    std::string view(52, '\0');
    view[0] = 99;
    view[31] = 2;  // 請求書 only
    view[46] = 0;  // no .mi6 at all
    view[47] = 1;
    writeFile(work_ / "M8HYO.dat", view);
    auto b = browser(true);
    EXPECT_EQ(b->windowTitle().toStdString(), "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ一覧");
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"~=b 0101_101010.mi6"}));
    b->reject();
    std::ifstream in(work_ / "M8HYO.dat", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(after.size(), 52u);
    EXPECT_EQ(after[31], 2);
    EXPECT_EQ(after[46], 0);
    EXPECT_EQ(after[47], 1);
}

TEST_F(Browser, UnreadableFilesAreNamedWithTheirReasonAfterListing) {
    // A file that opens but whose first read fails, as a locked one does.
    fs::create_symlink("/proc/self/mem", files_ / "locked.mi6");
    // An empty file and one of other bytes, of listed kinds; a kind not listed stays unnamed.
    writeFile(files_ / "empty.mi6", "");
    writeFile(files_ / "sub" / "noise.mi5", std::string(700, '\x5a'));
    writeFile(files_ / "notes.txt", "");
    // A link whose estimate was moved away.
    fs::create_symlink(root_ / "elsewhere" / "d.mi6", files_ / "d-link.mi6");
    auto b = browser();
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"A.MI6", "b.mi6", "c.mi5"}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "\r\n次のファイルは読めないため一覧に入れていません。\r\n" + files_.string());
    std::vector<std::string> named = boxLists_[0];
    std::sort(named.begin(), named.end());
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0], "d-link.mi6: ﾌｧｲﾙを読み込めません (リンク先 " +
                            (root_ / "elsewhere" / "d.mi6").string() + " がありません)");
    EXPECT_EQ(named[1], "empty.mi6: 見積ｿﾞﾙﾃのﾌｧｲﾙではありません");
    EXPECT_EQ(named[2].rfind("locked.mi6: ﾌｧｲﾙを読み込めません (", 0), 0u) << named[2];

    // With the subfolders, the one below is named by its place under the folder listed.
    boxes_.clear();
    boxLists_.clear();
    QTest::mouseClick(b->CbSub, Qt::LeftButton);
    settle();
    ASSERT_EQ(boxes_.size(), 1u);
    named = boxLists_[0];
    std::sort(named.begin(), named.end());
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(named[3], "sub/noise.mi5: 見積ｿﾞﾙﾃのﾌｧｲﾙではありません");
}

TEST_F(Browser, DeleteGoesToTheTrashOrNowhere) {
    qputenv("XDG_DATA_HOME", (root_ / "data").string().c_str());
    fs::create_directories(root_ / "data");
    core::FileOpAnswer answer = core::FileOpAnswer::Cancel;
    int asked = 0;
    const auto previous = core::setFileOpPrompter({[&](const core::FileOpQuestion&) {
                                                       ++asked;
                                                       return answer;
                                                   },
                                                   {},
                                                   {}});
    auto b = browser();
    b->StrGrd1->setCurrentCell(1, 1);  // b.mi6
    b->BtnDelClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(files_ / "b.mi6"));
    EXPECT_EQ(column(*b, 1).size(), 3u);

    answer = core::FileOpAnswer::Yes;
    b->BtnDelClick();
    EXPECT_FALSE(fs::exists(files_ / "b.mi6"));
    EXPECT_TRUE(fs::exists(root_ / "data" / "Trash" / "files" / "b.mi6"));
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"A.MI6", "c.mi5"}));
    core::setFileOpPrompter(previous);
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(Browser, MarksChooseTheFilesAndOpenWritesTheHistory) {
    auto b = browser();
    b->pressRow(0, Qt::NoModifier);
    b->pressRow(2, Qt::ControlModifier);
    const auto chosen = b->chosenFiles();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].filename(), "A.MI6");
    EXPECT_EQ(chosen[1].filename(), "c.mi5");
    b->pressRow(-1, Qt::NoModifier);  // a press elsewhere: the current row only
    b->StrGrd1->setCurrentCell(1, 3);
    ASSERT_EQ(b->chosenFiles().size(), 1u);
    EXPECT_EQ(b->chosenFiles()[0].filename(), "b.mi6");

    // The history was made from the estimate folder; opening from another folder puts it first.
    EXPECT_EQ(shell::ReadPathLog(work_ / "pathlog.dat"), (std::vector<std::string>{files_.string()}));
    b->eFldName->setEditText(QString::fromStdString((files_ / "sub").string()));
    b->eFldNameExit();
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"d.mi6"}));
    b->StrGrd1->setCurrentCell(0, 1);
    b->BtnOpenClick();
    EXPECT_EQ(b->result(), QDialog::Accepted);
    EXPECT_EQ(shell::ReadPathLog(work_ / "pathlog.dat"),
              (std::vector<std::string>{(files_ / "sub").string(), files_.string()}));
}

TEST_F(Browser, FilterDialogRefusalsKeepTheBrowserUnchanged) {
    auto b = browser();
    QTimer::singleShot(0, [&] {
        shell::TFrmSibo* s = shell::FrmSibo;
        ASSERT_NE(s, nullptr);
        s->eStrYY->setText("2015");
        s->Button1Click();  // a year alone: the end counts as 0
        EXPECT_TRUE(s->isVisible());
        // The own-company code edit drops letters as the other code edits do.
        s->eSyaCD->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(s->eSyaCD, &key);
        EXPECT_EQ(s->eSyaCD->text().toStdString(), "");
        s->eSyaCD->setText("7");
        EXPECT_FALSE(s->CodeExit(2));  // no such company
        s->reject();
    });
    b->BtnSiboClick();
    EXPECT_EQ(boxes_.at(0), "\r\n開始日付が終了日付より大きい。");
    EXPECT_EQ(boxes_.at(1), "\r\n自社名ｺｰﾄﾞ 7 が見つかりません。");
    EXPECT_FALSE(b->FilterOn);
    EXPECT_EQ(b->Filter, shell::ListFilter{});
}

// The filter's code and date edits are checked once the focus change that left them is over: a
// refusal is said once, after the key or with the click that left the edit; the click is dropped
// and the keys are back in the edit. ｷｬﾝｾﾙ leaves without the checks.
TEST_F(Browser, FilterEditsAreCheckedAfterTheFocusHasLeftThem) {
    auto b = browser();
    shell::MasterLists masters;
    masters.customers = {{5, "山田建設", ""}};
    shell::TFrmSibo s(*b, masters);
    show(s);
    s.eTeiCD->setFocus();
    QTest::keyClicks(s.eTeiCD, "99");
    press(Qt::Key_Tab);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"\r\n提出先ｺｰﾄﾞ 99 が見つかりません。"}));
    EXPECT_EQ(boxesInKey_, 0);
    EXPECT_EQ(QApplication::focusWidget(), s.eTeiCD);
    EXPECT_EQ(s.eTeiCD->text(), "99") << "entering the list by Tab chose no customer";

    s.eTeiCD->selectAll();
    QTest::keyClicks(s.eTeiCD, "5");
    press(Qt::Key_Tab);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(s.lTisMei->text().toStdString(), "山田建設");
    EXPECT_NE(QApplication::focusWidget(), s.eTeiCD);

    s.eStrMM->setFocus();
    QTest::keyClicks(s.eStrMM, "13");
    QTest::mouseClick(s.Button1, Qt::LeftButton);
    settle();
    ASSERT_EQ(boxes_.size(), 2u) << "OK's own checks ran: " << boxes_.back();
    EXPECT_EQ(boxes_[1], "\r\n１から１２の値で入力してください。");
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), s.eStrMM);

    QTest::mouseClick(s.Button2, Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(s.result(), QDialog::Rejected);
    EXPECT_FALSE(s.isVisible());
}

// A folder typed into the folder box and left with Tab is read once the focus change is over; its
// unreadable file is named once.
TEST_F(Browser, AFolderTypedAndLeftIsReadAfterTheFocusChange) {
    fs::create_symlink("/proc/self/mem", files_ / "sub" / "locked.mi6");
    auto b = browser();
    show(*b);
    b->eFldName->setFocus();
    b->eFldName->lineEdit()->selectAll();
    QTest::keyClicks(b->eFldName->lineEdit(), QString::fromStdString((files_ / "sub").string()));
    press(Qt::Key_Tab);
    EXPECT_EQ(column(*b, 1), (std::vector<std::string>{"d.mi6"}));
    ASSERT_EQ(boxes_.size(), 1u);
    ASSERT_EQ(boxLists_[0].size(), 1u);
    EXPECT_EQ(boxLists_[0][0].rfind("locked.mi6: ", 0), 0u) << boxLists_[0][0];
    EXPECT_EQ(boxesInKey_, 0);
    EXPECT_NE(QApplication::focusWidget(), b->eFldName->lineEdit());
    b->reject();
}

}  // namespace

namespace {

// The print button opens the list print over this list: enabled while the list holds a file; the
// report reads the rows with their folders, the folder box and the filter in force.
TEST_F(Browser, PrintReadsTheListAsShown) {
    int prints = 0;
    const TFrmHyo3* printedFrom = nullptr;
    TFrmHyo3::Host host{work_, files_.string() + "/", {}};
    host.printList = [&](TFrmHyo3& list) {
        ++prints;
        printedFrom = &list;
    };
    auto b = std::make_unique<TFrmHyo3>(std::move(host), nullptr);
    b->Folder = files_.string();
    b->CbSub->setChecked(true);
    b->RefreshList();
    EXPECT_TRUE(b->btnPrt->isEnabled());

    const printing::EstimateListView& view = *b;
    std::vector<std::string> names;
    for (const printing::EstimateListRow& r : view.ListRows()) {
        names.push_back(r.FileName);
        EXPECT_EQ(r.Folder.back(), '/') << r.FileName;
        EXPECT_TRUE(fs::exists(r.Folder + r.FileName)) << r.FileName;
    }
    EXPECT_EQ(names, column(*b, 1));
    EXPECT_EQ(view.ListFolder(), files_.string() + "/");
    EXPECT_EQ(view.FolderBoxText(), files_.string());

    // The stored filter counts only while it is on; the file kinds always.
    b->Filter.FilterJyuKu = 2;
    b->Filter.FilterTeiCD = 12;
    b->Filter.Extensions = ".mi6";
    EXPECT_EQ(view.ListSelection().FilterJyuKu, 0);
    EXPECT_EQ(view.ListSelection().Extensions, ".mi6");
    b->FilterOn = true;
    EXPECT_EQ(view.ListSelection().FilterJyuKu, 2);
    EXPECT_EQ(view.ListSelection().FilterTeiCD, 12);

    b->btnPrt->click();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(printedFrom, b.get());

    // An empty folder lists nothing to print.
    fs::create_directories(root_ / "empty");
    b->Folder = (root_ / "empty").string();
    b->RefreshList();
    EXPECT_FALSE(b->btnPrt->isEnabled());
}

}  // namespace

namespace {

// A folder of many estimates: the list's progress box counts the files as they are read, and 中止
// leaves the list with the files read so far, named as such.
TEST_F(Browser, TheProgressBoxCountsTheFilesAndStopsOnItsButton) {
    for (int n = 0; n < 200; ++n) {
        writeFile(files_ / "many" / ("m" + std::to_string(n) + ".mi6"), records(788, "多数", 1));
    }
    auto b = browser();
    b->Folder = (files_ / "many").string();
    const std::vector<QString> counts = testsupport::StopOnProgressBox([&b] { b->RefreshList(); });

    ASSERT_EQ(counts.size(), 1u) << "one box, stopped once";
    const std::size_t read = counts[0].split(' ').at(1).toUInt();
    EXPECT_EQ(counts[0], QStringLiteral("ファイルを一覧にしています ") + QString::number(read) +
                             QStringLiteral(" ファイル"));
    ASSERT_GT(read, 0u);
    EXPECT_LT(read, 200u);
    EXPECT_EQ(b->rows().size(), read);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "\r\n一覧の作成を中止しました。\r\n" + (files_ / "many").string() +
                             " の一覧は、中止までに読んだ " + std::to_string(read) +
                             " ファイルの分だけです。");

    // Listed again without a stop, the list has every file.
    b->RefreshList();
    EXPECT_EQ(b->rows().size(), 200u);
}

}  // namespace
