/*
 * Runs a table model over a real table in a fresh folder, with a data source between them that
 * passes on what the table object does. The table object's one cursor and its edit state are
 * shared: moving or editing through the model changes them, and moving the table object changes
 * the model's current row at once. Reading rows after a refresh or a reopening is put off to the
 * event loop, so settle() has to run before those rows are checked. Message boxes from refused
 * edits are caught by RecordedBoxes.
 */
#include "platform/ui/tablemodel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/ui/datasource.h"
#include "tests/support/application.h"
#include "uitest.h"

namespace {

namespace fs = std::filesystem;
using V = std::vector<db::Value>;

// A small line table: key fMisNo;fGyoNo, rows of two estimates, the model ranged on "A".
class TableModelTest : public ::testing::Test {
protected:
    // The table is created through its folder and then opened through the alias, which names the
    // same folder. The row with key "B" is there to prove the range: without it the model would
    // show four rows instead of three.
    void SetUp() override {
        folder = testsupport::FreshTestFolder("zolt_ui_model-");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder.string());
        db::TableDef def;
        def.name = "M8MEISAI.DB";
        def.fields = {{"fMisNo", db::FieldType::Text, 12},
                      {"fGyoNo", db::FieldType::Int16, 0},
                      {"fMei", db::FieldType::Text, 40},
                      {"fKin", db::FieldType::Float, 0}};
        // The first two fields form the key, so fMisNo and fGyoNo together must be unique.
        // RefusedEditsAreReported relies on that.
        def.keyFieldCount = 2;
        db::Database::open(db::Location::folderAt(folder))->createTable(def);

        table = std::make_unique<db::Table>(*session, "ZOLTINI6", "M8MEISAI.DB");
        table->open();
        addRow("A", 1, "one", 100);
        addRow("A", 2, "two", 200);
        addRow("A", 3, "three", 300);
        addRow("B", 1, "other", 1);
        table->setRange({"A"}, {"A"});

        source = std::make_unique<ui::DataSource>();
        source->setDataSet(table.get());
        model = std::make_unique<ui::TableModel>(source.get());
        model->setColumns({column("fGyoNo"), column("fMei"), column("fKin")});
        settle();
    }

    // Users go before what they use: the model holds the source, the source points at the table,
    // and the table was opened on the session. The folder goes last, and the error_code form keeps
    // a failed removal from throwing.
    void TearDown() override {
        model.reset();
        source.reset();
        table.reset();
        session.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static ui::GridColumn column(const std::string& field) {
        ui::GridColumn c;
        c.FieldName = field;
        return c;
    }

    // Goes through append and post of the table object, so with a model attached it counts as a
    // change like one made by the program.
    void addRow(const std::string& misNo, int gyo, const std::string& mei, double kin) {
        table->append();
        table->field("fMisNo").setString(misNo);
        table->field("fGyoNo").setInteger(gyo);
        table->field("fMei").setString(mei);
        table->field("fKin").setFloat(kin);
        table->post();
    }

    // Lets the model read the rows it scheduled.
    static void settle() {
        // Several rounds, because an event handled in one round may post another that is handled
        // in the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Column 1 is fMei in the fixture's columns, so the names tell both which rows are
            // shown and their order.
            out.push_back(model->data(model->index(row, 1)).toString().toStdString());
        }
        return out;
    }

    fs::path folder;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Table> table;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<ui::TableModel> model;
};

TEST_F(TableModelTest, ShowsTheRangedRowsAndFollowsTheCurrentRow) {
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "fMei");
    EXPECT_EQ(model->currentRow(), 0);
    // Numbers stand to the right.
    EXPECT_TRUE(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
    EXPECT_TRUE(model->data(model->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignLeft);

    QSignalSpy current(model.get(), &ui::TableModel::CurrentRowChanged);
    table->next();
    table->next();
    EXPECT_EQ(model->currentRow(), 2);
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), QString::fromUtf8("▶"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), "");
    // One signal for each move: row 0 to 1, then row 1 to 2. No settle() is needed for the current
    // row.
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(model->rowOf(table->bookmark()), 2);

    // The grid moving the current row moves the table object.
    model->moveTo(0);
    EXPECT_EQ(table->field("fMei").asString(), "one");
    EXPECT_EQ(model->currentRow(), 0);
}

TEST_F(TableModelTest, ReadingTheRowsDisturbsNoHandler) {
    int scrolls = 0;
    int dataChanges = 0;
    table->afterScroll = [&](db::Table&) { ++scrolls; };
    table->onDataChange = [&](db::Table&, db::Field) { ++dataChanges; };
    table->next();
    ASSERT_EQ(scrolls, 1);
    // The move above proved that the handler is connected; without it the zeros below would say
    // nothing. The counts then start afresh for the reading alone.
    scrolls = 0;
    dataChanges = 0;

    // Two models on one table object: each reads once, and neither sets the other off again.
    ui::TableModel second(source.get());
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy secondResets(&second, &QAbstractItemModel::modelReset);
    model->Refresh();
    settle();
    EXPECT_EQ(resets.count(), 1);
    // The second model was built just before and still has its own first reading to do, so one
    // more beside it is allowed. The bound catches two models that keep refreshing each other.
    EXPECT_LE(secondResets.count(), 2);
    EXPECT_EQ(second.rowCount(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(dataChanges, 0);
    EXPECT_EQ(table->field("fGyoNo").asInteger(), 2) << "the walk goes back to the row it found";
    EXPECT_EQ(model->currentRow(), 1);
}

TEST_F(TableModelTest, EditsPostThroughTheTableObject) {
    int beforePost = 0;
    int afterPost = 0;
    int validated = 0;
    table->beforePost = [&](db::Table&) { ++beforePost; };
    table->afterPost = [&](db::Table&) { ++afterPost; };
    table->fieldEvents("fMei").onValidate = [&](db::Field) { ++validated; };

    // Editing a row that is not current makes it current first.
    ASSERT_TRUE(model->setData(model->index(1, 1), "zwei"));
    EXPECT_EQ(table->state(), db::TableState::Edit);
    EXPECT_EQ(model->currentRow(), 1);
    EXPECT_EQ(validated, 1);
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "zwei") << "the current row shows the edit";
    EXPECT_EQ(beforePost, 0);

    // Moving on posts the row, with its events.
    model->moveTo(2);
    // Leaving the row posts the pending edit, so both handlers have run once by the time moveTo
    // returns.
    EXPECT_EQ(beforePost, 1);
    EXPECT_EQ(afterPost, 1);
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "zwei", "three"}));

    // An editor closed without a change leaves the row browsing.
    EXPECT_TRUE(model->setData(model->index(2, 1), "three"));
    // Text equal to what is stored is accepted, but starts no edit, so a later move has nothing to
    // post.
    EXPECT_EQ(table->state(), db::TableState::Browse);

    // Read-only columns and a read-only model take nothing.
    std::vector<ui::GridColumn> columns = model->columns();
    columns[1].ReadOnly = true;
    model->setColumns(columns);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 1), "x"));
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    // Column 2 was editable a line above, so the refusal below comes from the model's setting and
    // not from the column's.
    model->setReadOnly(true);
    EXPECT_FALSE(model->setData(model->index(0, 2), "5"));
    EXPECT_EQ(table->state(), db::TableState::Browse);
}

TEST_F(TableModelTest, RefusedEditsAreReported) {
    // Has to exist before the first refusal, so that the box is answered and its text kept.
    RecordedBoxes boxes;
    table->fieldEvents("fMei").onValidate = [](db::Field f) {
        if (f.asString() == "bad") {
            throw std::runtime_error("不正な品名です");
        }
    };
    QSignalSpy failed(model.get(), &ui::TableModel::EditFailed);
    EXPECT_FALSE(model->setData(model->index(0, 1), "bad"));
    EXPECT_EQ(failed.count(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "\r\n不正な品名です");
    // The handler already saw "bad" in the field, so the refusal has to put the old value back.
    EXPECT_EQ(table->field("fMei").asString(), "one");

    // A changed key that collides is refused when the move posts it; the row stays in edit.
    ASSERT_TRUE(model->setData(model->index(0, 0), "2"));
    // Editing row 2 has to leave row 0 first, and that posts the colliding key. The post fails,
    // the cursor stays, and "x" is never written.
    EXPECT_FALSE(model->setData(model->index(2, 1), "x"));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(boxes.boxes.back().text, "\r\nｺｰﾄﾞ番号が重複しています");
    EXPECT_EQ(table->state(), db::TableState::Edit);
    // Gives up the colliding key, so that the row is not left pending at teardown.
    table->cancel();
}

TEST_F(TableModelTest, InsertedRowStandsWhereItWasAskedFor) {
    table->next();  // row 1 current
    // With false the new row goes in at the current row: it takes index 1, and "two" moves down to
    // index 2.
    model->insertRow(false);
    EXPECT_EQ(table->state(), db::TableState::Insert);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_TRUE(model->isInsertRow(1));
    EXPECT_EQ(model->currentRow(), 1);
    // The row is not in the table until it is posted, so there is no bookmark to give.
    EXPECT_TRUE(model->bookmarkAt(1).isNull());
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), "*");
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), "two");
    table->cancel();
    // Cancelling takes the extra row away at once, before events are processed.
    EXPECT_EQ(model->rowCount(), 3);
    settle();

    // With true the new row goes after the last one, at index 3.
    model->insertRow(true);
    EXPECT_TRUE(model->isInsertRow(3));
    EXPECT_TRUE(model->setData(model->index(3, 0), "4"));
    // fMisNo has no column in this model, so it is set on the table object. It must be "A" for the
    // posted row to lie within the range and be shown.
    table->field("fMisNo").setString("A");
    EXPECT_TRUE(model->setData(model->index(3, 1), "four"));
    table->post();
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(model->currentRow(), 3);
}

TEST_F(TableModelTest, NothingMovesWhileControlsAreDisabled) {
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy current(model.get(), &ui::TableModel::CurrentRowChanged);
    QSignalSpy stateChanges(source.get(), &ui::DataSource::StateChange);
    QSignalSpy dataChanges(source.get(), &ui::DataSource::DataChange);
    {
        db::ControlsDisabled quiet(*table);
        addRow("A", 9, "nine", 9);
        table->first();
        table->next();
        settle();
        // The added row and both moves would each have been reported, but nothing is sent or
        // scheduled while the guard lives. The model keeps its three rows although the range now
        // holds four.
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(current.count(), 0);
        EXPECT_EQ(stateChanges.count(), 0);
        EXPECT_EQ(dataChanges.count(), 0);
        EXPECT_EQ(model->rowCount(), 3);
    }
    // Enabling them again sends one data-set change, and the rows are read again.
    EXPECT_EQ(dataChanges.count(), 1);
    settle();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three", "nine"}));
    // first() and next() inside the guard left the cursor on the second row, and the model takes
    // that up when it reads again.
    EXPECT_EQ(model->currentRow(), 1);
}

TEST_F(TableModelTest, DataSourceSignals) {
    QSignalSpy stateChanges(source.get(), &ui::DataSource::StateChange);
    QSignalSpy dataChanges(source.get(), &ui::DataSource::DataChange);
    EXPECT_EQ(source->State(), db::TableState::Browse);
    // Automatic editing is still on here, so Edit() may take the table from Browse to Edit, which
    // is one state change.
    EXPECT_TRUE(source->Edit());
    EXPECT_EQ(stateChanges.count(), 1);
    table->field("fMei").setString("x");
    // Starting the edit may announce changes too, so the count has just a lower limit and the last
    // signal is the one looked at.
    ASSERT_GE(dataChanges.count(), 1);
    EXPECT_EQ(dataChanges.last().at(0).value<db::Field>().name(), "fMei");
    table->cancel();

    source->setAutoEdit(false);
    EXPECT_FALSE(source->Edit());
    EXPECT_EQ(table->state(), db::TableState::Browse);

    // Closing the table object empties the model; opening it fills it again.
    table->close();
    EXPECT_EQ(source->State(), db::TableState::Inactive);
    // Closing empties the model without settle(), whereas filling it again after open() waits for
    // the event loop.
    EXPECT_EQ(model->rowCount(), 0);
    table->open();
    // Set again after reopening, so that the three "A" rows are expected and not all four.
    table->setRange({"A"}, {"A"});
    settle();
    EXPECT_EQ(model->rowCount(), 3);

    source->setDataSet(nullptr);
    EXPECT_EQ(source->State(), db::TableState::Inactive);
    settle();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(TableModelTest, DefaultColumnsAreTheFields) {
    ui::TableModel plain(source.get());
    settle();
    // Without setColumns there is one column per field in table order, so the key field fMisNo
    // comes first and fMei is at index 2.
    ASSERT_EQ(plain.columnCount(), 4);
    EXPECT_EQ(plain.headerData(0, Qt::Horizontal).toString(), "fMisNo");
    EXPECT_EQ(plain.data(plain.index(2, 2)).toString(), "three");
}

// Columns given after the rows were read (a layout loaded once the lines are shown): every row
// shows each field under its own title, also while the rows cannot be read again at once.
TEST_F(TableModelTest, ColumnsGivenAfterTheRowsShowEachFieldInItsColumn) {
    ui::TableModel plain(source.get());
    settle();
    // Makes sure the rows were read under the default columns, where column 0 is fMisNo. Cells
    // kept by position alone would go on showing "A" under the fMei title set next.
    ASSERT_EQ(plain.data(plain.index(1, 0)).toString(), "A");

    plain.setColumns({column("fMei"), column("fGyoNo")});
    const auto row = [&](int r) {
        return std::vector<std::string>{plain.data(plain.index(r, 0)).toString().toStdString(),
                                        plain.data(plain.index(r, 1)).toString().toStdString()};
    };
    // There is no settle() after setColumns: with controls enabled, the cells must be right at
    // once.
    EXPECT_EQ(row(1), (std::vector<std::string>{"two", "2"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"three", "3"}));

    {
        db::ControlsDisabled quiet(*table);
        // The guard holds back the new reading. fMei was shown before at another position, yet it
        // stays blank too until the rows are read.
        plain.setColumns({column("fKin"), column("fMei")});
        // Not read yet: nothing is shown rather than another field's text.
        EXPECT_EQ(row(2), (std::vector<std::string>{"", ""}));
    }
    settle();
    EXPECT_EQ(row(2), (std::vector<std::string>{"300", "three"}));
}

}  // namespace
