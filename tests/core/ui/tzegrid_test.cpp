#include "core/ui/tzegrid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "tests/support/application.h"
#include "tests/support/focuswatch.h"

namespace {

namespace fs = std::filesystem;

// A grid on five lines of estimate "A" (and one of "B" outside the range).
class TZEGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_core_ui"); }

    void SetUp() override {
        folder = testsupport::FreshTestFolder("zolt_grid-");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder.string());
        db::TableDef def;
        def.name = "M8MEISAI.DB";
        def.fields = {{"fMisNo", db::FieldType::Text, 12},
                      {"fGyoNo", db::FieldType::Int16, 0},
                      {"fMei", db::FieldType::Text, 40},
                      {"fKin", db::FieldType::Float, 0}};
        def.keyFieldCount = 2;
        db::Database::open(db::Location::folderAt(folder))->createTable(def);
        table = std::make_unique<db::Table>(*session, "ZOLTINI6", "M8MEISAI.DB");
        table->open();
        for (int gyo = 1; gyo <= 5; ++gyo) {
            addRow("A", gyo, "line" + std::to_string(gyo));
        }
        addRow("B", 1, "other");
        table->setRange({"A"}, {"A"});

        source = std::make_unique<ui::DataSource>();
        source->setDataSet(table.get());
        grid = std::make_unique<TZEGrid>();
        grid->setColumns(
            {column("fGyoNo", "行", 40), column("fMei", "品名", 200), column("fKin", "金額", 90)});
        grid->setDataSource(source.get());
        grid->resize(400, 300);
        grid->show();
        QApplication::setActiveWindow(grid.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
        settle();
    }

    void TearDown() override {
        grid.reset();
        source.reset();
        table.reset();
        session.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static ui::GridColumn column(const std::string& field, const std::string& title, int width) {
        ui::GridColumn c;
        c.FieldName = field;
        c.Title = title;
        c.Width = width;
        return c;
    }

    void addRow(const std::string& misNo, int gyo, const std::string& mei) {
        table->append();
        table->field("fMisNo").setString(misNo);
        table->field("fGyoNo").setInteger(gyo);
        table->field("fMei").setString(mei);
        table->post();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    void wheel(int delta) {
        QWheelEvent event(QPointF(10, 10), grid->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    }

    int gyo() const { return table->field("fGyoNo").asInteger(); }

    // Opens the editor on a cell of the current row.
    QLineEdit* editCell(int column) {
        grid->setSelectedIndex(column);
        grid->setEditorMode(true);
        return grid->InplaceEditor();
    }

    fs::path folder;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Table> table;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<TZEGrid> grid;
};

TEST_F(TZEGridTest, ShowsTheRangedRowsWithItsColumns) {
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->data(grid->model()->index(4, 1)).toString(), "line5");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("品名"));
    EXPECT_EQ(grid->columnWidth(1), 200);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Hidden columns and the grid following the table object.
    std::vector<ui::GridColumn> columns = grid->Columns();
    columns[2].Visible = false;
    grid->setColumns(columns);
    EXPECT_TRUE(grid->isColumnHidden(2));
    table->last();
    EXPECT_EQ(grid->currentIndex().row(), 4);
}

TEST_F(TZEGridTest, WheelMovesOneRowPerMessage) {
    for (int i = 0; i < 3; ++i) {
        wheel(-120);
    }
    EXPECT_EQ(gyo(), 4);
    wheel(-360);  // several notches in one message
    EXPECT_EQ(gyo(), 5);
    wheel(120);
    EXPECT_EQ(gyo(), 4);
    wheel(0);  // no distance counts as towards the user
    EXPECT_EQ(gyo(), 5);
}

TEST_F(TZEGridTest, EditsPostThroughTheTableObjectWithItsEvents) {
    int beforePost = 0;
    int afterPost = 0;
    std::vector<std::string> validated;
    table->beforePost = [&](db::Table&) { ++beforePost; };
    table->afterPost = [&](db::Table&) { ++afterPost; };
    table->fieldEvents("fMei").onValidate = [&](db::Field f) { validated.push_back(f.asString()); };

    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(gyo(), 2);
    QLineEdit* editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "changed");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();  // the editor closes from the event loop
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(table->state(), db::TableState::Edit);
    EXPECT_EQ(validated, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(beforePost, 0);

    // Leaving the row posts it.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(beforePost, 1);
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(table->state(), db::TableState::Browse);
    settle();
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), "changed");
    EXPECT_EQ(gyo(), 3);

    // Escape cancels an edit that was not posted.
    editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    editor->setText("dropped");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_EQ(table->state(), db::TableState::Edit);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(table->state(), db::TableState::Browse);
    EXPECT_EQ(table->field("fMei").asString(), "line3");
}

TEST_F(TZEGridTest, InsertAndAppendRows) {
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    settle();

    table->last();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 5);
    table->cancel();

    // Not without cell editing, nor on a read-only grid.
    grid->setOptions({TZEGrid::dgRowSelect, TZEGrid::dgMultiSelect, TZEGrid::dgTitles});
    settle();
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(table->state(), db::TableState::Browse);
    grid->setOptions({TZEGrid::dgEditing});
    grid->setReadOnly(true);
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(table->state(), db::TableState::Browse);
}

// Esc in an open cell of a new row: with nothing typed into the row, the row goes as with Esc on
// the grid; once a cell of it took a value, the first Esc gives up the cell and the second the row.
TEST_F(TZEGridTest, EscapeInACellOfANewRowGivesTheRowUpOnlyWhenNothingWasTypedIntoIt) {
    table->last();
    settle();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(table->state(), db::TableState::Insert);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QLineEdit* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_EQ(table->state(), db::TableState::Browse);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(QApplication::focusWidget(), grid.get());

    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(table->state(), db::TableState::Insert);
    grid->setSelectedIndex(0);
    QTest::keyClicks(grid.get(), "6");
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab);
    settle();
    editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr) << "Tab opens the next cell";
    ASSERT_EQ(grid->SelectedIndex(), 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_EQ(table->state(), db::TableState::Insert) << "the row typed into stays";
    EXPECT_EQ(table->field("fGyoNo").asInteger(), 6);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(table->state(), db::TableState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 5);
}

TEST_F(TZEGridTest, SelectedRowsAreBookmarks) {
    std::vector<db::Bookmark> all;
    for (table->first(); !table->eof(); table->next()) {
        all.push_back(table->bookmark());
    }
    table->first();
    settle();

    grid->setOptions({TZEGrid::dgRowSelect, TZEGrid::dgMultiSelect, TZEGrid::dgTitles});
    grid->selectionModel()->clearSelection();
    grid->selectRow(1);
    grid->selectionModel()->select(grid->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->SelectedRows(), (std::vector<db::Bookmark>{all[1], all[3]}));

    // The marks survive the rows being read again.
    grid->Model()->Refresh();
    EXPECT_EQ(grid->SelectedRows(), (std::vector<db::Bookmark>{all[1], all[3]}));

    grid->setSelectedRows({all[4], all[0]});
    EXPECT_EQ(grid->SelectedRows(), (std::vector<db::Bookmark>{all[0], all[4]}));

    // Neighbouring rows are one range of the selection, as the view paints it quickly with every row
    // of a large table selected; a row given twice counts once.
    grid->setSelectedRows({all[3], all[0], all[1], all[4], all[1]});
    EXPECT_EQ(grid->selectionModel()->selection().size(), 2);
    EXPECT_EQ(grid->SelectedRows(), (std::vector<db::Bookmark>{all[0], all[1], all[3], all[4]}));
    EXPECT_FALSE(grid->selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(4, {}));
}

TEST_F(TZEGridTest, EditorCommandsOnlyInEditorMode) {
    EXPECT_EQ(grid->GetSelLength(), -1);
    EXPECT_FALSE(grid->CanUndo());
    QGuiApplication::clipboard()->setText("clip");
    grid->PasteFromClipboard();
    grid->ClearSelection();
    EXPECT_EQ(table->state(), db::TableState::Browse);

    QLineEdit* editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(grid->EditorMode());
    grid->SelectAll();
    EXPECT_EQ(grid->GetSelLength(), 5);  // "line1"
    grid->CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line1");
    grid->ClearSelection();
    EXPECT_EQ(editor->text(), "");
    EXPECT_TRUE(grid->CanUndo());
    grid->Undo();
    EXPECT_EQ(editor->text(), "line1");
    editor->setCursorPosition(4);
    grid->PasteFromClipboard();
    EXPECT_EQ(editor->text(), "lineline11");
    grid->SelectAll();
    grid->CutToClipboard();
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "lineline11");
    EXPECT_EQ(grid->GetSelLength(), 0);
}

TEST_F(TZEGridTest, SelectedFieldAndColumnEnter) {
    int entered = 0;
    QObject::connect(grid.get(), &TZEGrid::ColEnter, [&] { ++entered; });
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->SelectedField(), "fMei");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(entered, 1) << "another row, same column";
}

// A click on another row's name cell while a new row is being typed: the row is refused, the
// cursor goes back to the new row's first cell, and the form hears of each column as the cursor
// then enters it, the name's too when Tab takes it there.
TEST_F(TZEGridTest, AfterAClickRefusedFromANewRowEachColumnEnteredIsAnnounced) {
    grid->setKeepsStoredRows(true);
    table->beforePost = [](db::Table& t) {
        if (t.state() == db::TableState::Insert) {
            throw db::Error("refused");
        }
    };
    std::vector<int> entered;
    QObject::connect(grid.get(), &TZEGrid::ColEnter, [&] { entered.push_back(grid->SelectedIndex()); });
    table->last();
    table->append();
    settle();
    ASSERT_EQ(grid->SelectedIndex(), 0);
    QTest::keyClicks(grid.get(), "6");
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    settle();
    ASSERT_EQ(table->state(), db::TableState::Insert);
    ASSERT_TRUE(table->modified());
    const int newRow = grid->currentIndex().row();
    ASSERT_EQ(grid->model()->rowCount(), 6);

    entered.clear();
    const QPoint name = grid->visualRect(grid->model()->index(1, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    settle();
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), newRow) << "back on the new row";
    EXPECT_EQ(grid->SelectedIndex(), 0);
    // The cursor never left the first column: no other column is said to be entered.
    EXPECT_THAT(entered, ::testing::Each(0));

    entered.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(entered, std::vector<int>{1}) << "the name column is entered";
    table->beforePost = nullptr;
    table->cancel();
}

TEST_F(TZEGridTest, FormSeesTheKeysFirst) {
    std::vector<int> downs;
    grid->OnKeyDown = [&](QKeyEvent* key) {
        downs.push_back(key->key());
        return key->key() == Qt::Key_Down;  // the form swallows Down
    };
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(gyo(), 1);
    grid->OnKeyDown = nullptr;

    // Characters typed into the cell editor reach the form, which may drop them.
    std::string seen;
    grid->OnKeyPress = [&](QKeyEvent* key) {
        seen += key->text().toStdString();
        return key->text() == "x";
    };
    QLineEdit* editor = editCell(2);
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "1x2");
    EXPECT_EQ(seen, "1x2");
    EXPECT_EQ(editor->text(), "12");
}

// Widths laid out for narrower fonts: a column is never narrower than its title, so the title and
// a text as long as it ("人日" under "単位") show whole; a column of width 0 stays shut.
TEST_F(TZEGridTest, NarrowColumnsShowTheirTitlesAndShortTextsWhole) {
    grid->setColumns({column("fGyoNo", "行番号", 28), column("fMei", "単位", 28), column("fKin", "金額", 0)});
    table->first();
    table->edit();
    table->field("fMei").setString("人日");
    table->post();
    settle();
    const QHeaderView* header = grid->horizontalHeader();
    for (int c : {0, 1}) {
        EXPECT_GE(grid->columnWidth(c), header->sectionSizeHint(c)) << c;
    }
    QStyleOptionViewItem option;
    option.initFrom(grid.get());
    const QModelIndex unit = grid->model()->index(0, 1);
    ASSERT_EQ(unit.data().toString(), QString::fromUtf8("人日"));
    EXPECT_GE(grid->columnWidth(1), grid->itemDelegate()->sizeHint(option, unit).width());
    EXPECT_EQ(grid->columnWidth(2), 0);

    // A larger font later widens them again.
    QFont big = grid->font();
    big.setPointSize(big.pointSize() * 2);
    grid->setFont(big);
    grid->setTitleFont(big);
    EXPECT_GE(grid->columnWidth(0), header->sectionSizeHint(0));
}

TEST_F(TZEGridTest, ReadOnlyColumnsOpenNoEditor) {
    std::vector<ui::GridColumn> columns = grid->Columns();
    columns[0].ReadOnly = true;
    columns[1].Ime = ui::ImeMode::Disable;
    grid->setColumns(columns);
    EXPECT_EQ(editCell(0), nullptr);
    QLineEdit* editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(TZEGridTest, DownAndTabLeaveTheLastRowForANewOneOnceSomethingWasTyped) {
    grid->setOptions({TZEGrid::dgEditing, TZEGrid::dgTabs, TZEGrid::dgTitles});
    table->last();
    settle();

    // Down on the last row starts a new row; Down on that row while nothing is typed stays there.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(table->state(), db::TableState::Insert);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 6);

    // Typed into and left with Down with the editor still open: the cell goes into the row, the
    // row is posted and the next one started.
    table->field("fMisNo").setString("A");
    table->field("fGyoNo").setInteger(6);
    QLineEdit* editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "six");
    QTest::keyClick(editor, Qt::Key_Down);
    settle();
    EXPECT_EQ(table->state(), db::TableState::Insert);
    table->cancel();
    settle();
    ASSERT_EQ(grid->model()->rowCount(), 6);
    table->last();
    EXPECT_EQ(table->field("fMei").asString(), "six");

    // Tab out of the last cell: the next row's first column, and on the last row a new row.
    table->first();
    settle();
    editor = editCell(2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(gyo(), 2);

    table->last();
    settle();
    grid->setSelectedIndex(2);
    editor = editCell(2);
    ASSERT_NE(editor, nullptr);
    editor->setText("7");
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    table->cancel();
    table->last();
    EXPECT_EQ(table->field("fKin").asFloat(), 7.0);
}

TEST_F(TZEGridTest, AColumnEnterThatSendsTheCursorBackKeepsTheEditorOffTheCellLeft) {
    grid->setOptions({TZEGrid::dgEditing, TZEGrid::dgTabs, TZEGrid::dgTitles});
    // As the estimate window does after a refused cell: entering another column sends the
    // cursor back to the refused one.
    bool refused = true;
    QObject::connect(grid.get(), &TZEGrid::ColEnter, [&] {
        if (refused && grid->SelectedIndex() != 1) {
            grid->setSelectedIndex(1);
        }
    });
    QLineEdit* editor = editCell(1);
    ASSERT_NE(editor, nullptr);
    editor->setText("bad");
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_FALSE(grid->EditorMode());

    // What is typed next goes into the refused cell.
    refused = false;
    QTest::keyClicks(grid.get(), "o");
    settle();
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), "k");
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_TRUE(grid->InplaceEditor()->text().endsWith("ok"));
}

// The grid in a window beside a button: a cell editor left for the button, or for another cell by
// a click, writes its text after the focus change, where the row's rules may show a box.
class TZEGridLeaveTest : public TZEGridTest {
protected:
    void SetUp() override {
        TZEGridTest::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid->setParent(window.get());
        layout->addWidget(grid.get());
        button = new QPushButton("other", window.get());
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->resize(420, 360);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        settle();
        table->fieldEvents("fMei").onValidate = [this](db::Field f) {
            validated.push_back(f.asString());
            inFocusChange.push_back(testsupport::insideFocusOrPaint());
            if (f.asString() == "bad") {
                throw db::FieldValueError("bad name", "fMei");
            }
        };
        table->beforePost = [this](db::Table&) {
            postedInFocusChange.push_back(testsupport::insideFocusOrPaint());
        };
    }

    void TearDown() override {
        grid.reset();
        window.reset();
        TZEGridTest::TearDown();
    }

    // Row 2's name typed over, the editor left open.
    QLineEdit* typeName(const char* text) {
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QLineEdit* editor = editCell(1);
        if (editor != nullptr) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        return editor;
    }

    QPoint cellCentre(int row, int column) const {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    int clicks = 0;
    std::vector<std::string> validated;
    std::vector<bool> inFocusChange;
    std::vector<bool> postedInFocusChange;
};

TEST_F(TZEGridLeaveTest, AnEditorLeftByAClickWritesItsTextAfterTheFocusChange) {
    // A click on the button: the text goes into the row, the button takes the keys and its click.
    QLineEdit* editor = typeName("changed");
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(validated, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(inFocusChange, (std::vector<bool>{false}));
    EXPECT_EQ(table->field("fMei").asString(), "changed");
    EXPECT_EQ(table->state(), db::TableState::Edit);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // A click on a cell of another row: the text goes into its row, which is posted, then the
    // cursor goes where it was clicked.
    table->cancel();
    table->first();
    settle();
    grid->setFocus();
    validated.clear();
    inFocusChange.clear();
    editor = typeName("again");
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(3, 1));
    settle();
    EXPECT_EQ(validated, (std::vector<std::string>{"again"}));
    EXPECT_EQ(inFocusChange, (std::vector<bool>{false}));
    EXPECT_EQ(postedInFocusChange, (std::vector<bool>{false}));
    EXPECT_EQ(gyo(), 4);
    EXPECT_EQ(table->state(), db::TableState::Browse);
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), "again");
}

TEST_F(TZEGridLeaveTest, ARefusedTextStaysInTheEditorAndTheClickIsDropped) {
    QLineEdit* editor = typeName("bad");
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(validated, (std::vector<std::string>{"bad"}));
    EXPECT_EQ(inFocusChange, (std::vector<bool>{false}));
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text(), "bad");
    EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(table->field("fMei").asString(), "line2");

    // Corrected, the same click goes through.
    grid->InplaceEditor()->setText("good");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(table->field("fMei").asString(), "good");
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(grid->EditorMode());
}

TEST_F(TZEGridLeaveTest, KeysBackInTheEditorBeforeTheWriteKeepTheTextBeingTyped) {
    QLineEdit* editor = typeName("half");
    ASSERT_NE(editor, nullptr);
    button->setFocus(Qt::OtherFocusReason);
    editor->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_TRUE(validated.empty());
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(editor->text(), "half");
    EXPECT_EQ(table->state(), db::TableState::Browse);

    // Left again and taken by the form (as a navigator button does): written at once.
    button->setFocus(Qt::OtherFocusReason);
    grid->setEditorMode(false);
    EXPECT_EQ(validated, (std::vector<std::string>{"half"}));
    EXPECT_EQ(table->field("fMei").asString(), "half");
    EXPECT_FALSE(grid->EditorMode());
}

}  // namespace
