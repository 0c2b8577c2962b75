#include <stdexcept>

#include "platform/db/batchmove.h"
#include "platform/db/errors.h"
#include "tests/platform/db/db_fixture.h"

namespace dbtest {
namespace {

using V = std::vector<db::Value>;

class Editing : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        database()->createTable(lineDef());
        auto t = lines();
        for (int gyo = 1; gyo <= 4; ++gyo)
            addLine(*t, "FrmMis1", 0, gyo, std::to_string(1000 + gyo));
        addLine(*t, "FrmMis2", 0, 1);
    }
};

TEST_P(Editing, StatesPostAndCancel) {
    auto t = lines();
    EXPECT_EQ(t->state(), db::TableState::Browse);
    EXPECT_THROW(t->field("fMei").setString("x"), db::Error);  // not in edit state
    t->edit();
    EXPECT_EQ(t->state(), db::TableState::Edit);
    t->field("fMei").setString("first");
    EXPECT_TRUE(t->modified());
    t->cancel();
    EXPECT_EQ(t->state(), db::TableState::Browse);
    EXPECT_TRUE(t->field("fMei").isNull());

    t->edit();
    t->field("fMei").setString("kept");
    t->next();  // moving posts a modified row
    EXPECT_EQ(t->state(), db::TableState::Browse);
    t->prior();
    EXPECT_EQ(t->field("fMei").asString(), "kept");

    // A cancelled insert returns to the row that was current.
    t->findKey({"FrmMis1", 0, 3});
    t->insert();
    EXPECT_EQ(t->state(), db::TableState::Insert);
    EXPECT_TRUE(t->field("fMisNo").isNull());
    t->cancel();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);
    EXPECT_EQ(t->recordCount(), 5);
    EXPECT_FALSE(t->isEmpty());

    // edit() on an empty range starts an insert, as in the original engine.
    t->setRange({"FrmMis7"}, {"FrmMis7"});
    EXPECT_TRUE(t->isEmpty());
    t->edit();
    EXPECT_EQ(t->state(), db::TableState::Insert);
    t->cancel();
}

TEST_P(Editing, PostedRowIsCurrentAtItsKeyPosition) {
    auto t = lines();
    t->setRange({"FrmMis1"}, {"FrmMis1"});
    addLine(*t, "FrmMis1", 0, 0, "999");
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 0);
    EXPECT_FALSE(t->bof() || t->eof());
    t->next();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 1);
    t->first();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 0);
}

TEST_P(Editing, KeyChangesWhileWalkingARange) {
    auto t = lines();
    t->setRange({"FrmMis1", 0}, {"FrmMis1", 0});
    // Line 2 becomes line 10: the object stands on it, and next() goes on after its new key,
    // which lies beyond the remaining lines of the range.
    t->findKey({"FrmMis1", 0, 2});
    t->edit();
    t->field("fGyoNo").setInteger(10);
    t->post();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 10);
    EXPECT_EQ(t->field("fHinCD").asString(), "1002");
    t->next();
    EXPECT_TRUE(t->eof());
    t->first();
    EXPECT_EQ(walk(*t),
              (std::vector<std::string>{"FrmMis1/0/1", "FrmMis1/0/3", "FrmMis1/0/4", "FrmMis1/0/10"}));

    // Renumbering from the last line backwards moves every row once.
    t->last();
    while (!t->bof()) {
        t->edit();
        t->field("fGyoNo").setInteger(t->field("fGyoNo").asInteger() + 100);
        t->post();
        t->prior();
    }
    t->first();
    EXPECT_EQ(walk(*t),
              (std::vector<std::string>{"FrmMis1/0/101", "FrmMis1/0/103", "FrmMis1/0/104", "FrmMis1/0/110"}));

    // A key moved out of the range: the object still stands on the row; next() gives eof.
    t->first();
    t->edit();
    t->field("fMisNo").setString("FrmMis9");
    t->post();
    EXPECT_EQ(t->field("fMisNo").asString(), "FrmMis9");
    t->next();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recordCount(), 3);
    // Moved before the range: next() goes to the range's first row.
    t->last();
    t->edit();
    t->field("fMisNo").setString("FrmMis0");
    t->post();
    t->next();
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->field("fMisNo").asString() + "/" + t->field("fGyoNo").asString(), "FrmMis1/103");
}

TEST_P(Editing, DeleteMakesTheNextRowCurrent) {
    auto t = lines();
    t->setRange({"FrmMis1"}, {"FrmMis1"});
    t->findKey({"FrmMis1", 0, 2});
    t->del();
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);
    EXPECT_FALSE(t->eof());
    t->last();
    t->del();  // the last row: the new last row is current, eof
    EXPECT_EQ(t->field("fGyoNo").asInteger(), 3);
    EXPECT_TRUE(t->eof());
    // The classic loop deletes everything.
    t->first();
    while (!t->eof())
        t->del();
    EXPECT_TRUE(t->bof() && t->eof());
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_THROW(t->del(), db::Error);
    t->cancelRange();
    EXPECT_EQ(t->recordCount(), 1);
}

TEST_P(Editing, DeleteRangeRemovesTheRangeAndOthersMoveOnFromTheirKey) {
    auto t = lines();
    addLine(*t, "FrmMis3", 0, 1);
    // Another object, on a secondary index, stands on a row that goes; its key was never read.
    auto byCode = lines("MeiIX2");
    ASSERT_TRUE(byCode->findKey({"FrmMis1", "1002"}));
    auto other = lines();
    ASSERT_TRUE(other->findKey({"FrmMis1", 0, 3}));

    t->setRange({"FrmMis1"}, {"FrmMis1"});
    EXPECT_EQ(t->deleteRange(), 4);
    EXPECT_TRUE(t->bof() && t->eof());
    EXPECT_EQ(t->recordCount(), 0);
    t->cancelRange();
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis2/0/1", "FrmMis3/0/1"}));

    other->next();
    EXPECT_EQ(walk(*other), (std::vector<std::string>{"FrmMis2/0/1", "FrmMis3/0/1"}));
    byCode->next();  // FrmMis1/1002 is gone: the next key of its own index
    EXPECT_EQ(byCode->field("fMisNo").asString(), "FrmMis2");

    // Without a range every row goes; a filter keeps the rows it does not pass.
    auto f = lines();
    f->setFilter([](db::Table& row) { return row.field("fMisNo").asString() == "FrmMis3"; });
    f->setFiltered(true);
    EXPECT_EQ(f->deleteRange(), 1);
    f->setFiltered(false);
    EXPECT_EQ(walk(*f), std::vector<std::string>{"FrmMis2/0/1"});
}

TEST_P(Editing, DuplicateKeysRaiseKeyViolationAndKeepTheState) {
    auto t = lines();
    t->append();
    t->field("fMisNo").setString("FrmMis1");
    t->field("fKouNo").setInteger(0);
    t->field("fGyoNo").setInteger(3);
    t->field("fMei").setString("dup");
    try {
        t->post();
        FAIL() << "no key violation";
    } catch (const db::KeyViolation& e) {
        EXPECT_STREQ(e.what(), "ｺｰﾄﾞ番号が重複しています");
        EXPECT_EQ(e.table(), "M8MEISAI.DB");
    }
    EXPECT_EQ(t->state(), db::TableState::Insert);
    EXPECT_EQ(t->field("fMei").asString(), "dup");
    t->field("fGyoNo").setInteger(5);
    t->post();
    EXPECT_EQ(t->recordCount(), 6);

    // Editing a key onto an existing one.
    t->edit();
    t->field("fGyoNo").setInteger(1);
    EXPECT_THROW(t->post(), db::KeyViolation);
    EXPECT_EQ(t->state(), db::TableState::Edit);
    t->cancel();

    // Blank key fields are equal to each other, as in the original engine.
    for (int i = 0; i < 2; ++i) {
        t->append();
        t->field("fMisNo").setString("FrmMis3");
        t->field("fKouNo").setInteger(0);
        if (i == 0) {
            t->post();
        } else {
            EXPECT_THROW(t->post(), db::KeyViolation);
            t->cancel();
        }
    }
}

// Rows another program wrote with ids of their own, just ahead of the server's numbering: a post
// alone in its transaction (whose insert fails whole on a taken id) and one inside a transaction
// both store the row once, under a free id, and a duplicate key is still told as one.
TEST_P(Editing, PostsStoreTheirRowPastRowIdsTakenAheadOfTheNumbering) {
    if (!onServer())
        GTEST_SKIP() << "only a server numbers rows apart from them";
    const auto ahead = [this](int from) {
        database()->exec(
            "INSERT INTO \"M8MEISAI.DB\"(\"fMisNo\", \"fKouNo\", \"fGyoNo\", rowid) SELECT 'Ahead', 0, " +
            std::to_string(from) +
            " + i, pg_sequence_last_value(pg_get_serial_sequence('\"M8MEISAI.DB\"', 'rowid')::regclass) + i "
            "FROM generate_series(1, 3) i");
    };
    auto t = lines();
    const auto add = [&t](int gyoNo) {
        t->append();
        t->field("fMisNo").setString("FrmMis9");
        t->field("fKouNo").setInteger(0);
        t->field("fGyoNo").setInteger(gyoNo);
        t->field("fMei").setString("line " + std::to_string(gyoNo));
        t->post();
        EXPECT_EQ(t->field("fMei").asString(), "line " + std::to_string(gyoNo));
    };
    ahead(0);
    add(1);
    {
        db::Transaction tx(t->database());
        ahead(10);
        add(2);
        tx.commit();
    }
    t->append();
    t->field("fMisNo").setString("FrmMis9");
    t->field("fKouNo").setInteger(0);
    t->field("fGyoNo").setInteger(1);
    EXPECT_THROW(t->post(), db::KeyViolation);
    t->cancel();
    t->setRange({"FrmMis9"}, {"FrmMis9"});
    EXPECT_EQ(walk(*t), (std::vector<std::string>{"FrmMis9/0/1", "FrmMis9/0/2"}));
    t->cancelRange();
    EXPECT_EQ(t->recordCount(), 5 + 6 + 2);
}

TEST_P(Editing, AppendedRowStaysInInsertStateAcrossCalls) {
    auto t = lines();
    auto other = lines();
    t->append();
    t->field("fMisNo").setString("FrmMis1");
    t->field("fKouNo").setInteger(0);
    // Work elsewhere in between, also through another table object on the same table.
    other->findKey({"FrmMis1", 0, 4});
    int last = other->field("fGyoNo").asInteger();
    other->edit();
    other->field("fMei").setString("other");
    other->post();
    EXPECT_EQ(t->state(), db::TableState::Insert);
    t->field("fGyoNo").setInteger(last + 1);
    t->post();
    other->refresh();
    other->last();
    EXPECT_EQ(other->recordCount(), 6);
}

// A buffer handed out and put back goes in exactly as its fields stored it (cut, rounded, blob
// bytes kept), without running the field events again; the next insert starts blank.
TEST_P(Editing, BufferValuesGoBackAsStored) {
    auto t = lines();
    int validated = 0;
    t->fieldEvents("fMei").onValidate = [&validated](db::Field) { ++validated; };
    t->append();
    t->field("fMisNo").setString("FrmMis3");
    t->field("fKouNo").setFloat(2.5);  // rounds to 2
    t->field("fGyoNo").setInteger(7);
    t->field("fTani").setString("平方メートル");  // cut to 4 bytes
    t->field("fMei").setString("鉄筋");
    t->field("fImage").setBlob(std::string("\0\x01\xff", 3));
    const V stored = t->bufferValues();
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(t->fieldCount()));
    EXPECT_EQ(stored[1], db::Value(2));
    EXPECT_EQ(stored[11], db::Value("平方"));
    EXPECT_TRUE(stored[4].isNull());
    t->cancel();
    EXPECT_EQ(validated, 1);

    EXPECT_THROW(t->setBufferValues(stored), db::Error);  // not inserting
    EXPECT_THROW(t->bufferValues(), db::Error);
    t->append();
    EXPECT_THROW(t->setBufferValues(V(3)), db::Error);  // not a row of this table
    t->setBufferValues(stored);
    EXPECT_TRUE(t->modified());
    t->post();
    EXPECT_EQ(validated, 1);
    ASSERT_TRUE(t->findKey({"FrmMis3", 2, 7}));
    for (int c = 0; c < t->fieldCount(); ++c)
        EXPECT_EQ(t->field(c).value(), stored[static_cast<std::size_t>(c)]) << t->field(c).name();

    // In edit state the fields not changed read as the current row has them.
    t->edit();
    t->field("fMei").setString("型枠");
    V edited = stored;
    edited[8] = db::Value("型枠");
    EXPECT_EQ(t->bufferValues(), edited);
    t->cancel();

    t->append();
    for (int c = 0; c < t->fieldCount(); ++c)
        EXPECT_TRUE(t->field(c).isNull()) << t->field(c).name();
    t->cancel();
}

TEST_P(Editing, BeforePostFailureKeepsEditState) {
    auto t = lines();
    int posted = 0;
    t->beforePost = [](db::Table& row) {
        if (row.field("fMei").isNull())
            throw std::runtime_error("名称がありません");
    };
    t->afterPost = [&](db::Table&) { ++posted; };
    t->edit();
    t->field("fTani").setString("m");
    EXPECT_THROW(t->post(), std::runtime_error);
    EXPECT_EQ(t->state(), db::TableState::Edit);
    EXPECT_EQ(t->field("fTani").asString(), "m");
    EXPECT_EQ(posted, 0);
    t->field("fMei").setString("ok");
    t->post();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(t->field("fTani").asString(), "m");
}

TEST_P(Editing, EventsOrderDetachAndControls) {
    auto t = lines();
    std::vector<std::string> log;
    auto rec = [&](const char* name) { return [&log, name](db::Table&) { log.push_back(name); }; };
    t->beforeInsert = rec("beforeInsert");
    t->afterInsert = rec("afterInsert");
    t->beforeEdit = rec("beforeEdit");
    t->beforePost = rec("beforePost");
    t->afterPost = rec("afterPost");
    t->afterCancel = rec("afterCancel");
    t->beforeDelete = rec("beforeDelete");
    t->afterDelete = rec("afterDelete");
    t->afterScroll = rec("afterScroll");
    t->onStateChange = [&](db::Table& s) {
        log.push_back("state" + std::to_string(static_cast<int>(s.state())));
    };

    t->next();
    t->edit();
    t->field("fMei").setString("x");
    t->post();
    t->insert();
    t->cancel();
    t->del();
    EXPECT_EQ(log, (std::vector<std::string>{"afterScroll", "beforeEdit", "state2", "beforePost", "state1",
                                             "afterPost", "beforeInsert", "state3", "afterInsert",
                                             "afterScroll", "state1", "afterCancel", "afterScroll",
                                             "beforeDelete", "afterDelete", "afterScroll"}));

    // Detached for a scope, re-attached also when the scope ends by an exception.
    log.clear();
    try {
        db::DetachEvent guard(t->afterScroll);
        t->next();
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
        log.push_back("caught");
    }
    t->next();
    EXPECT_EQ(log, (std::vector<std::string>{"caught", "afterScroll"}));

    // Disabled controls: views hear nothing until the counter is back at 0, then one change.
    std::vector<db::Notify> heard;
    auto sub = t->subscribe([&](db::Notify n, db::Field) { heard.push_back(n); });
    log.clear();
    {
        db::ControlsDisabled outer(*t);
        {
            db::ControlsDisabled inner(*t);
            t->first();
            t->edit();
            t->field("fMei").setString("y");
            t->post();
        }
        EXPECT_TRUE(t->controlsDisabled());
        EXPECT_TRUE(heard.empty());
    }
    EXPECT_FALSE(t->controlsDisabled());
    EXPECT_EQ(heard, (std::vector<db::Notify>{db::Notify::DataSetChanged}));
    // Row events still run while controls are disabled; only the view notifications wait.
    EXPECT_EQ(std::count(log.begin(), log.end(), "afterPost"), 1);
    heard.clear();
    t->next();
    EXPECT_EQ(heard, (std::vector<db::Notify>{db::Notify::RecordChanged}));
    sub = {};
    t->next();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_P(Editing, FieldValidateSetTextAndGetText) {
    auto t = lines();
    t->fieldEvents("fMSu").onValidate = [](db::Field f) {
        if (f.asString() == "bad")
            throw db::Error("数量の誤り");
    };
    t->fieldEvents("FMEI").onSetText = [](db::Field f, std::string_view text) {
        f.setString("<" + std::string(text) + ">");
    };
    t->fieldEvents("fGen").onGetText = [](db::Field f, std::string& text, bool display) {
        if (display)
            text = "[" + f.asString() + "]";
    };
    t->edit();
    t->field("fMSu").setString("12");
    EXPECT_THROW(t->field("fMSu").setString("bad"), db::Error);
    EXPECT_EQ(t->field("fMSu").asString(), "12");  // the refused value is not kept
    t->field("fMei").setText("abc");
    EXPECT_EQ(t->field("fMei").asString(), "<abc>");
    t->field("fGen").setFloat(1.5);
    EXPECT_EQ(t->field("fGen").displayText(), "[1.5]");
    EXPECT_EQ(t->field("fGen").editText(), "1.5");
    t->post();

    // Detaching a field event for a scope.
    {
        db::DetachEvent guard(t->fieldEvents("fMSu").onValidate);
        t->edit();
        t->field("fMSu").setString("bad");
        t->cancel();
    }
    t->edit();
    EXPECT_THROW(t->field("fMSu").setString("bad"), db::Error);
    t->cancel();
}

TEST_P(Editing, BatchMoveByNameAndByPosition) {
    database()->createTable(lineDef("M8WMEI.DB"));
    auto src = lines();
    db::Table dst(*session, "ZOLTINI6", "M8WMEI.DB");
    src->setRange({"FrmMis1"}, {"FrmMis1"});
    src->findKey({"FrmMis1", 0, 2});
    // One row from the current one; the source keeps its position.
    EXPECT_EQ(db::batchMove(*src, dst, db::BatchMapping::ByPosition, 1), 1);
    EXPECT_EQ(src->field("fGyoNo").asInteger(), 2);
    dst.first();
    EXPECT_EQ(dst.field("fHinCD").asString(), "1002");
    EXPECT_DOUBLE_EQ(dst.field("fGen").asFloat(), 2);

    // All rows of the range, by name, into a table with another field order and width.
    db::TableDef narrow;
    narrow.name = "Narrow.db";
    narrow.fields = {{"fGyoNo", db::FieldType::Int16, 0},
                     {"FHINCD", db::FieldType::Text, 2},
                     {"fOther", db::FieldType::Text, 5}};
    narrow.keyFieldCount = 1;
    database()->createTable(narrow);
    db::Table n(*session, "ZOLTINI6", "narrow.DB");
    EXPECT_EQ(db::batchMove(*src, n), 4);
    EXPECT_EQ(n.recordCount(), 4);
    n.last();
    EXPECT_EQ(n.field("fGyoNo").asInteger(), 4);
    EXPECT_EQ(n.field("fHinCD").asString(), "10");  // cut to the width
    EXPECT_TRUE(n.field("fOther").isNull());

    // A key violation leaves the destination as it was.
    EXPECT_THROW(db::batchMove(*src, n), db::KeyViolation);
    EXPECT_EQ(n.recordCount(), 4);
}

DB_ENGINES(Editing);

}  // namespace
}  // namespace dbtest
