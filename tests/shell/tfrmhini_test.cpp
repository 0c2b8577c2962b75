/*
 * Checks how a choice of item columns turns into a new grid layout, first through the merge
 * function alone and then through the dialog that lets the user choose. The dialog reads and
 * replaces the grid through the callbacks of a host, here bound to a plain vector in the fixture,
 * and stores the layout in a column file when the host names a folder. The tests call the dialog's
 * handlers directly, in the order a user would cause them, and compare the grid, the file and the
 * message boxes afterwards.
 */
#include "shell/tfrmhini.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "core/ui/columnfile.h"
#include "platform/ui/messagebox.h"
#include "shell/itemcolumns.h"
#include "shell/tfrmmini.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/tempdir.h"

namespace {

using ui::GridColumn;

GridColumn itemColumn(const char* field, const char* title, int width, bool visible = true) {
    GridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    c.Visible = visible;
    return c;
}

// An item grid as the item master shows it: titles with blanks, one catalogue column hidden, and a
// hidden column on a field that is not in the catalogue.
std::vector<GridColumn> itemGrid() {
    // Some widths differ from the catalogue's defaults on purpose (fCD 40 against 46, fGenka 55
    // against 50), so an expected width tells which of the two it came from.
    return {itemColumn("fCD", "コード", 40),         itemColumn("fHinban", "品  番", 90),
            itemColumn("fMei", "品名", 300),         itemColumn("fTanka", "単 価", 60),
            itemColumn("fGenka", "原価", 55, false), itemColumn("fMemo", "fMemo", 80, false)};
}

// The part of a column these tests compare; titles are left out, and the order counts because
// whole vectors are compared.
struct Shown {
    std::string field;
    bool visible;
    int width;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> shownOf(const std::vector<GridColumn>& columns) {
    std::vector<Shown> out;
    for (const GridColumn& c : columns) {
        out.push_back({c.FieldName, c.Visible, c.Width});
    }
    return out;
}

TEST(ItemColumns, TheChosenListDecidesWhatIsShownAndEveryColumnIsKept) {
    shell::ItemWidths widths = shell::DefaultItemWidths();
    // Neither the default nor the grid's 90, so 120 in a result can only come from this array.
    widths[1] = 120;  // 品番
    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        std::vector<Shown> expected;
    };
    // Chosen entries come first, in the order chosen, visible and with the width from the array.
    // The other grid columns follow in grid order, hidden and with their own width: in the second
    // case fGenka gets 50 rather than its 55, while the dropped fTanka keeps 60.
    const Case cases[] = {
        {"only the code",
         {"コード"},
         {{"fCD", true, 46},
          {"fHinban", false, 90},
          {"fMei", false, 300},
          {"fTanka", false, 60},
          {"fGenka", false, 55},
          {"fMemo", false, 80}}},
        {"a hidden column chosen, one dropped, blanks ignored, order taken",
         {"原価", "コード", "品番", "品名"},
         {{"fGenka", true, 50},
          {"fCD", true, 46},
          {"fHinban", true, 120},
          {"fMei", true, 364},
          {"fTanka", false, 60},
          {"fMemo", false, 80}}},
        {"entries without a column of the grid are left out",
         {"コード", "定価", "知らない"},
         {{"fCD", true, 46},
          {"fHinban", false, 90},
          {"fMei", false, 300},
          {"fTanka", false, 60},
          {"fGenka", false, 55},
          {"fMemo", false, 80}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownOf(shell::MergeItemColumns(c.chosen, itemGrid(), widths)), c.expected) << c.name;
    }
    EXPECT_TRUE(shell::MergeItemColumns({"コード"}, {}, widths).empty());
    EXPECT_EQ(shell::WithoutHalfWidthBlanks("品  番"), "品番");
    // This entry is in the catalogue, so the third case above skips it only because the grid has
    // no such column.
    EXPECT_EQ(shell::ItemCatalogueIndex("定価"), 21);
    EXPECT_EQ(shell::ItemColumnCatalogue()[21].field, "fTeika");
}

class ItemColumnDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers every message box with OK and keeps its text, so no test waits for a user and
        // the boxes can be counted.
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m.text);
            return ui::Answer::Ok;
        });
        host_.columns = [this] { return grid_; };
        host_.setColumns = [this](std::vector<GridColumn> c) { grid_ = std::move(c); };
        host_.itemMasterFolder = dir_.path();
    }
    void TearDown() override { boxAnswers_.reset(); }
    int rowOf(QListWidget* list, const char* text) {
        const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        // With -1 for a text that is not in the list, select() leaves no current row.
        return found.isEmpty() ? -1 : list->row(found.front());
    }
    // Setting the row from code emits no click, so a test that needs the click handler calls it
    // after this.
    void select(QListWidget* list, const char* text) {
        list->clearSelection();
        list->setCurrentRow(rowOf(list, text));
    }

    TempDir dir_;
    std::vector<GridColumn> grid_ = itemGrid();
    shell::TFrmHIni::ItemGridHost host_;
    std::vector<std::string> boxes_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(ItemColumnDialog, OkWritesTheFileThenChangesTheGrid) {
    shell::TFrmHIni dialog;
    dialog.ShowCurrentColumns(host_);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("表示中の品名項目設定"));
    EXPECT_EQ(dialog.chosenEntries(), (std::vector<std::string>{"コード", "品番", "品名", "単価"}));
    EXPECT_EQ(dialog.Widths[1], 90);  // taken from the grid under its title without blanks
    // "コード" cannot be removed; "品名" can.
    select(dialog.LDis1, "コード");
    dialog.LDis1Click();
    EXPECT_FALSE(dialog.BtnOut->isEnabled());
    // Called although the button is disabled: the handler itself must leave the entry in the list.
    dialog.BtnOutClick();
    select(dialog.LDis1, "品名");
    dialog.LDis1Click();
    dialog.BtnOutClick();
    // An empty width edit changes nothing; a number changes the selected entry's width.
    select(dialog.LDis1, "品番");
    dialog.LDis1Click();
    dialog.eHaba->clear();
    dialog.eHabaExit();
    EXPECT_EQ(dialog.Widths[1], 90);
    dialog.eHaba->setText("130");
    dialog.eHabaExit();
    // "原価", hidden in the grid, is chosen.
    dialog.LSrc1->setCurrentRow(rowOf(dialog.LSrc1, "原価"));
    dialog.LSrc1Click();
    dialog.BtnInClick();
    dialog.BtnViewOkClick();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The entry added last stands last among the visible columns. Its width is the default 50, not
    // the 55 of the hidden grid column, whereas the columns visible from the start kept their grid
    // widths, apart from the edited 130.
    const std::vector<Shown> expected = {{"fCD", true, 40},    {"fHinban", true, 130}, {"fTanka", true, 60},
                                         {"fGenka", true, 50}, {"fMei", false, 300},   {"fMemo", false, 80}};
    EXPECT_EQ(shownOf(grid_), expected);
    const auto file = core::ReadColumnFile(dir_ / "M8hincol.dat", true);
    ASSERT_TRUE(file);
    EXPECT_EQ(shownOf(*file), expected);
    EXPECT_TRUE(boxes_.empty());
}

// An item master on a server keeps no files: the grid changes and no layout file turns up in the
// working folder.
TEST_F(ItemColumnDialog, AnItemMasterWithoutAFolderChangesOnlyTheGrid) {
    const std::filesystem::path before = std::filesystem::current_path();
    // A file written under a bare name would land in the working folder, so that is pointed at the
    // empty test folder. It belongs to the whole process and is put back before the checks.
    std::filesystem::current_path(dir_.path());
    host_.itemMasterFolder.clear();
    shell::TFrmHIni dialog;
    dialog.ShowCurrentColumns(host_);
    select(dialog.LDis1, "単価");
    dialog.BtnOutClick();
    dialog.BtnViewOkClick();
    std::filesystem::current_path(before);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(shownOf(grid_), shownOf(itemGrid()));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(ItemColumnDialog, FailuresLeaveTheGridAsItWas) {
    // A grid without columns: the dialog says so and stays open.
    grid_.clear();
    {
        shell::TFrmHIni dialog;
        dialog.ShowCurrentColumns(host_);
        // Even with the whole catalogue chosen, merging into a grid without columns yields
        // nothing, and OK is refused.
        dialog.BtnResClick();
        dialog.BtnViewOkClick();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "\r\n品名項目の設定に失敗しました。");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "M8hincol.dat"));
    }
    // A folder the file cannot be written to: the grid keeps its columns.
    grid_ = itemGrid();
    // This folder is never created, so writing the file fails. The grid must not be changed before
    // the file is written, or the two would disagree.
    host_.itemMasterFolder = dir_ / "missing";
    shell::TFrmHIni dialog;
    dialog.ShowCurrentColumns(host_);
    select(dialog.LDis1, "単価");
    dialog.BtnOutClick();
    dialog.BtnViewOkClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Counts the box of the first dialog too, as the list is not cleared in between.
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(shownOf(grid_), shownOf(itemGrid()));
}

TEST_F(ItemColumnDialog, ResetChoosesTheWholeCatalogueWithDefaultWidths) {
    shell::TFrmHIni dialog;
    dialog.ShowCurrentColumns(host_);
    dialog.BtnResClick();
    ASSERT_EQ(dialog.chosenEntries().size(), shell::kItemCatalogueSize);
    EXPECT_EQ(dialog.chosenEntries().front(), "コード");
    EXPECT_EQ(dialog.Widths, shell::DefaultItemWidths());
    // Moving keeps the selected entries in their order.
    dialog.LDis1->clearSelection();
    dialog.LDis1->item(2)->setSelected(true);
    dialog.LDis1->item(3)->setSelected(true);
    // NoUpdate moves the current row without touching the selection, which must stay at two
    // entries.
    dialog.LDis1->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    dialog.BtnUpClick();
    const std::vector<std::string> moved = dialog.chosenEntries();
    // Rows 2 and 3 move up one place together, so the entry from row 1 ends up below both.
    EXPECT_EQ(std::vector<std::string>(moved.begin(), moved.begin() + 4),
              (std::vector<std::string>{"コード", "品名", "単位", "品番"}));
}

}  // namespace
