#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <deque>
#include <optional>

#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/filedamage.h"
#include "docfiles/zeio6.h"
#include "estimate/tfrmmis.h"
#include "platform/ui/messagebox.h"
#include "shell/gridlayout.h"
#include "shell/openestimate.h"
#include "shell/tfrmmain.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/olderfilebytes.h"

// Opening damaged and layout-less estimate files in the main window: the question, the title, the
// save that asks before it replaces the damaged file, and the columns a file without a layout gets.
namespace damaged_file_test {

using estimate::TFrmMis;

class DamagedFile : public estimate_test::WorkFolderTest {
protected:
    void SetUp() override {
        qputenv("ZOLT6_REGISTRY", (root_ / "registry.ini").string().c_str());
        qputenv("ZOLT6_RUNTIME", (root_ / "run").string().c_str());
        qputenv("ZOLT6_HOME", (root_ / "home").string().c_str());
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            if (!answers_.empty()) {
                const ui::Answer answer = answers_.front();
                answers_.pop_front();
                return answer;
            }
            return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
        });
        host_.workSession = [this] { return session_.get(); };
        host_.coverMasters = [this] {
            return std::optional(estimate::CoverMasters{tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        };
        host_.backupFolder = [this] { return backupDir(); };
        drv_.open();
        jme_.open();
        frame_ = std::make_unique<shell::TFrmMain>(host_);
        frame_->CommandLine.clear();
    }
    void TearDown() override {
        for (QMdiSubWindow* w : frame_->MdiArea->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(w->widget())) {
                mis->FModified = false;
            }
        }
        frame_->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame_.reset();
        boxAnswers_.reset();
    }

    TFrmMis* open(const std::string& path) {
        frame_->setOpenFileName(path);
        return estimate::TFrmMis::from(frame_->OpenEstimateFile(shell::kOpenNormal));
    }
    int windowCount() const { return static_cast<int>(frame_->MdiArea->subWindowList().size()); }
    std::string lastBox() const { return boxes_.empty() ? std::string() : boxes_.back().text; }
    // The columns the grid shows (without columns of its own, every field of the line table).
    static std::vector<std::string> columnsOf(TFrmMis* w) {
        std::vector<std::string> names;
        for (const ui::GridColumn& c : w->DBGrd1->Model()->columns()) {
            names.push_back(c.FieldName);
        }
        return names;
    }
    std::vector<std::string> storedColumns(TFrmMis* w, int pattern) {
        std::vector<std::string> names;
        for (const shell::LayoutRow& r : shell::ReadGridLayoutRows(tables(), w->key(), pattern)) {
            names.push_back(r.fieldName);
        }
        return names;
    }
    static std::vector<std::string> designedColumns(int pattern) {
        std::vector<std::string> names;
        for (const docfiles::GridColumn& c : shell::DesignedGridColumns(pattern)) {
            names.push_back(c.fieldName);
        }
        return names;
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    shell::DataModuleHost host_;
    std::unique_ptr<shell::TFrmMain> frame_;
    std::vector<ui::Message> boxes_;
    std::deque<ui::Answer> answers_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

// The small estimate cut inside its ninth record, after the link line to item 1: the lines of item
// 1 and every item record never came.
TEST_F(DamagedFile, ACutFileOpensOnlyWhenChosenSaysSoInItsTitleAndIsReplacedOnlyWhenAllowed) {
    const std::string cut = join(smallEstimate()).substr(0, 8 * docfiles::kMi6RecordSize + 394);
    writeBytes(file("cut.mi6"), cut);

    answers_ = {ui::Answer::No};
    EXPECT_EQ(open(file("cut.mi6")), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::YesNo);
    for (const std::string_view part :
         {std::string_view("cut.mi6"), docfiles::kCutShortMessage, docfiles::kNoItemsMessage,
          std::string_view("工事項目 1 の明細がありません")}) {
        EXPECT_NE(boxes_[0].text.find(part), std::string::npos) << part << "\n" << boxes_[0].text;
    }
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);

    boxes_.clear();
    answers_ = {ui::Answer::Yes};
    TFrmMis* w = open(file("cut.mi6"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_EQ(boxes_.size(), 1u) << lastBox();
    EXPECT_EQ(w->Caption, "cut");
    const std::string title = "cut" + std::string(shell::kDamagedTitleMark);
    EXPECT_EQ(w->parentWidget()->windowTitle().toStdString(), title);
    EXPECT_EQ(rowsOf("M8MEISAI.DB", w->key()).size(), 3u);
    EXPECT_FALSE(w->FModified);

    // 上書き保存 asks before it replaces the file; No leaves the file as it was.
    boxes_.clear();
    answers_ = {ui::Answer::No};
    w->Save1Click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, estimate::ReplaceDamagedFileQuestion(file("cut.mi6")));
    EXPECT_EQ(readBytes(file("cut.mi6")), cut);
    EXPECT_EQ(w->parentWidget()->windowTitle().toStdString(), title);

    // Yes writes what is open; the file is whole again and the title says nothing more.
    answers_ = {ui::Answer::Yes};
    w->Save1Click();
    const std::string saved = readBytes(file("cut.mi6"));
    EXPECT_NE(saved, cut);
    EXPECT_EQ(saved.size() % docfiles::kMi6RecordSize, 0u);
    EXPECT_EQ(w->parentWidget()->windowTitle().toStdString(), "cut");
    EXPECT_EQ(docfiles::ReadMi6File(file("cut.mi6"), tables(), "FrmMis_check", {}), 600);

    // A later save asks nothing.
    boxes_.clear();
    w->Save1Click();
    EXPECT_TRUE(boxes_.empty()) << lastBox();
}

// A cut file without its grid records, opened for what was read: from the first show of 明細 each
// line shows its own number, code and name under those columns' titles, as a whole file shows them.
TEST_F(DamagedFile, APartlyReadFileShowsItsLinesInTheirColumns) {
    writeBytes(file("cut.mi6"), join(smallEstimate()).substr(0, 8 * docfiles::kMi6RecordSize + 394));
    answers_ = {ui::Answer::Yes};
    TFrmMis* w = open(file("cut.mi6"));
    ASSERT_NE(w, nullptr) << lastBox();
    QTabBar* tabs = w->PgcMis->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w->PgcMis->indexOf(w->Tbs2)).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(w->PgcMis->currentWidget(), w->Tbs2);

    const ui::TableModel& grid = *w->DBGrd1->Model();
    const auto cell = [&](int row, std::string_view field) {
        const auto& columns = grid.columns();
        const auto at = std::find_if(columns.begin(), columns.end(),
                                     [&](const ui::GridColumn& c) { return c.FieldName == field; });
        EXPECT_NE(at, columns.end()) << field;
        const int column = static_cast<int>(at - columns.begin());
        return grid.data(grid.index(row, column)).toString().trimmed().toStdString();
    };
    const struct {
        const char* number;
        const char* code;
        const char* name;
    } lines[] = {{"1", "1001", "配管"}, {"2", "91002", "消費税"}, {"3", "1", "電気工事"}};
    ASSERT_EQ(grid.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, "fGyoNo"), lines[row].number) << "line " << row + 1;
        EXPECT_EQ(cell(row, "fHinCD"), lines[row].code) << "line " << row + 1;
        EXPECT_EQ(cell(row, "fMei"), lines[row].name) << "line " << row + 1;
    }
}

// A file cut where its lines begin, opened for what was read: its header and items had the totals
// of the whole; they are summed again from the lines that came, so the cover, the item header, a
// print and an export show what the lines hold. The window is not marked changed for it.
TEST_F(DamagedFile, APartlyReadFileTakesItsTotalsFromTheLinesThatCame) {
    const std::string whole = join(smallEstimate());
    writeBytes(file("whole.mi6"), whole);
    writeBytes(file("cut.mi6"), whole.substr(0, 3000));
    ASSERT_EQ(docfiles::ReadMi6File(file("whole.mi6"), tables(), "FrmMis_whole", {}), 600);
    const auto wholeHeader = rowsOf("M8KENMEI.DB", "FrmMis_whole");
    ASSERT_EQ(wholeHeader.size(), 1u);
    ASSERT_NE(wholeHeader[0].at("fKin").toDouble(), 0.0) << "the file's header has totals";

    answers_ = {ui::Answer::Yes};
    TFrmMis* w = open(file("cut.mi6"));
    ASSERT_NE(w, nullptr) << lastBox();
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", w->key()).empty());
    const auto header = rowsOf("M8KENMEI.DB", w->key());
    ASSERT_EQ(header.size(), 1u);
    for (const char* field : {"fKin", "fGenka", "fZei", "fSouKin"}) {
        EXPECT_EQ(header[0].at(field).toDouble(), 0.0) << field;
    }
    for (const auto& item : rowsOf("M8KBN.DB", w->key())) {
        EXPECT_EQ(item.at("fTKin").toDouble(), 0.0) << "item " << item.at("fKouNo").toDouble();
    }
    EXPECT_EQ(w->LKin->text().trimmed().toStdString(), "0");
    EXPECT_EQ(w->TblKen.field("fKin").asFloat(), 0.0);
    boxes_.clear();
    EXPECT_FALSE(w->CheckTotals()) << lastBox();
    EXPECT_FALSE(w->FModified);
    EXPECT_EQ(w->parentWidget()->windowTitle().toStdString(), "cut" + std::string(shell::kDamagedTitleMark));
}

// A file that does not begin with the cover record is no estimate file: the warning, no window. One
// cut inside its cover record is a damaged estimate without a header: refused naming the file.
TEST_F(DamagedFile, AFileWithoutItsCoverIsRefusedWithoutAQuestion) {
    auto records = smallEstimate();
    records.erase(records.begin());
    writeBytes(file("nocover.mi6"), join(records));
    EXPECT_EQ(open(file("nocover.mi6")), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(lastBox(), docfiles::kNotOurFileMessage);
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);

    boxes_.clear();
    writeBytes(file("torn.mi6"), join(smallEstimate()).substr(0, 500));
    EXPECT_EQ(open(file("torn.mi6")), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    EXPECT_NE(lastBox().find("見積ファイルが壊れています: " + file("torn.mi6")), std::string::npos)
        << lastBox();
    EXPECT_NE(lastBox().find(docfiles::kNoHeaderMessage), std::string::npos) << lastBox();
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
}

// An older file opens partly, as a current one does, when the user chooses: a line repeated at its
// end and a link line to an item whose record never came. The window behind the question already
// bears the file's name; what opens is the first of the repeated lines and a linked item made up.
TEST_F(DamagedFile, AnOlderFileOpensPartlyWhenChosen) {
    const olderfile_test::Format& f = olderfile_test::kFormats[0];
    auto records = olderfile_test::fixture(f);
    std::memcpy(&records[5][5], "\x07\0\0\0", 4);  // the link line names item 7
    records.push_back(records[3]);                 // the first line again
    writeBytes(file("old.mi5"), olderfile_test::joined(records));

    std::string titleBehind;
    const testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
        boxes_.push_back(m);
        if (QMdiSubWindow* sub = frame_->MdiArea->subWindowList().value(0)) {
            titleBehind = sub->windowTitle().toStdString();
        }
        return ui::Answer::Yes;
    });
    TFrmMis* w = open(file("old.mi5"));
    ASSERT_NE(w, nullptr) << lastBox();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(titleBehind, "old");
    for (const std::string& part :
         {std::string("old.mi5 は壊れています"), std::string("工事項目 7 のレコードがありません"),
          docfiles::RepeatedRecordFinding(records.size(), docfiles::LineWhat(0, 1))}) {
        EXPECT_NE(boxes_[0].text.find(part), std::string::npos) << part << "\n" << boxes_[0].text;
    }
    EXPECT_EQ(w->parentWidget()->windowTitle().toStdString(), "old" + std::string(shell::kDamagedTitleMark));
    EXPECT_EQ(rowsOf("M8MEISAI.DB", w->key()).size(), 4u);
    const auto items = rowsOf("M8KBN.DB", w->key());
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const auto& r) { return r.at("fKouNo") == db::Value(7); }));
}

// Files of every format without grid records show the columns a new estimate shows, and store them
// as the layout a save writes, never the line table's every field.
TEST_F(DamagedFile, FilesWithoutALayoutGetTheDesignedColumns) {
    auto mi6 = smallEstimate();
    mi6.erase(mi6.begin() + 11, mi6.begin() + 13);  // the two grid records
    writeBytes(file("nogrid.mi6"), join(mi6));
    std::vector<std::string> names = {"nogrid.mi6"};
    for (const olderfile_test::Format& f : olderfile_test::kFormats) {
        auto records = olderfile_test::fixture(f);
        records.erase(records.begin() + 9, records.begin() + 11);  // the two grid records
        const std::string name = std::string("nogrid") + f.extension;
        writeBytes(file(name), olderfile_test::joined(records));
        names.push_back(name);
    }
    for (const std::string& name : names) {
        TFrmMis* w = open(file(name));
        ASSERT_NE(w, nullptr) << name << ": " << lastBox();
        const int pattern = w->GridPatternNo();
        EXPECT_EQ(storedColumns(w, pattern), designedColumns(pattern)) << name;
        const std::vector<std::string> shown = columnsOf(w);
        EXPECT_FALSE(shown.empty()) << name;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "fMisNo"), 0) << name;
        for (const std::string& column : shown) {
            const auto designed = designedColumns(pattern);
            EXPECT_NE(std::find(designed.begin(), designed.end(), column), designed.end())
                << name << ": " << column;
        }
        w->FModified = false;
        w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace damaged_file_test
