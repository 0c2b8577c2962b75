#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/errors.h"
#include "tests/platform/db/db_fixture.h"

namespace dbtest {
namespace {

class Fields : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        using T = db::FieldType;
        db::TableDef d;
        d.name = "Types.DB";
        d.fields = {{"fCD", T::Int32, 0},    {"fText", T::Text, 6},    {"fSmall", T::Int16, 0},
                    {"fFloat", T::Float, 0}, {"fMoney", T::Money, 0},  {"fFlag", T::Logical, 0},
                    {"fDate", T::Date, 0},   {"fTime", T::Time, 0},    {"fStamp", T::Timestamp, 0},
                    {"fMemo", T::Memo, 8},   {"fImage", T::Binary, 1}, {"fAuto", T::AutoInc, 0}};
        d.keyFieldCount = 1;
        database()->createTable(d);
        t = std::make_unique<db::Table>(*session, "ZOLTINI6", "types.db");
        t->open();
        t->append();
        t->field("fCD").setInteger(1);
    }
    void TearDown() override {
        t.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<db::Table> t;
};

TEST_P(Fields, TextIsCutAtACharacterBoundaryAndEmptyIsBlank) {
    struct Case {
        const char* in;
        const char* stored;  // CP932 width 6
    } cases[] = {
        {"abcdefgh", "abcdef"},
        {"あいうえ", "あいう"},
        {"aあいう", "aあい"},   // 5 bytes: the third full-width character does not fit
        {"ｱｲｳｴｵｶｷ", "ｱｲｳｴｵｶ"},  // half-width katakana take one byte each
        {"", ""},
    };
    for (const Case& c : cases) {
        t->field("fText").setString(c.in);
        EXPECT_EQ(t->field("fText").asString(), c.stored) << c.in;
    }
    EXPECT_TRUE(t->field("fText").isNull());  // "" is blank
    t->post();
    t->refresh();
    EXPECT_TRUE(t->field("fText").isNull());
    EXPECT_TRUE(t->field("fFloat").isNull());
    EXPECT_EQ(t->field("fFloat").asFloat(), 0);
    t->edit();
    t->field("fFloat").setFloat(0);
    t->post();
    EXPECT_FALSE(t->field("fFloat").isNull());  // 0 is not blank
}

TEST_P(Fields, ConversionsFollowTheRunTimeLibrary) {
    t->field("fSmall").setFloat(2.5);
    EXPECT_EQ(t->field("fSmall").asInteger(), 2);  // halves to even
    t->field("fSmall").setString(" 12 ");
    EXPECT_EQ(t->field("fSmall").asInteger(), 12);
    EXPECT_THROW(t->field("fSmall").setInteger(40000), db::Error);
    EXPECT_THROW(t->field("fSmall").setString("12a"), db::Error);
    EXPECT_EQ(t->field("fSmall").asInteger(), 12);

    struct F {
        double v;
        const char* text;
    } floats[] = {{0.1, "0.1"},
                  {1e20, "1E20"},
                  {-2.5e-5, "-2.5E-5"},
                  {123456789012345.0, "123456789012345"},
                  {1.0 / 3, "0.333333333333333"},
                  {100, "100"}};
    for (const F& f : floats) {
        t->field("fFloat").setFloat(f.v);
        EXPECT_EQ(t->field("fFloat").asString(), f.text);
    }
    t->field("fText").setFloat(1.25);
    EXPECT_EQ(t->field("fText").asString(), "1.25");
    EXPECT_DOUBLE_EQ(t->field("fText").asFloat(), 1.25);
    t->field("fText").setString("x");
    EXPECT_THROW(t->field("fText").asFloat(), db::Error);

    t->field("fMoney").setFloat(-1234567);
    EXPECT_EQ(t->field("fMoney").displayText(), "-¥1,234,567");
    EXPECT_EQ(t->field("fMoney").asString(), "-1234567");

    t->field("fFlag").setBool(true);
    EXPECT_EQ(t->field("fFlag").asString(), "True");
    t->field("fFlag").setString("False");
    EXPECT_FALSE(t->field("fFlag").asBool());
    EXPECT_FALSE(t->field("fFlag").isNull());

    t->field("fDate").setFloat(45000.75);  // the time part of a date is dropped
    EXPECT_EQ(t->field("fDate").asString(), "2023/03/15");
    EXPECT_DOUBLE_EQ(t->field("fDate").asFloat(), 45000);
    t->field("fTime").setFloat(0.5);
    EXPECT_EQ(t->field("fTime").asString(), "12:00:00");
    t->field("fStamp").setFloat(2.25);
    EXPECT_EQ(t->field("fStamp").asString(), "1900/01/01 6:00:00");
}

// Every value a field refuses is told without the field's name, which the error carries apart:
// the grid or box that took the text names it by the caption the user knows.
TEST_P(Fields, RefusedValuesNameNoFieldAndCarryTheirField) {
    struct Case {
        const char* field;
        std::function<void(db::Field)> set;
        const char* message;
    };
    const std::vector<Case> cases{
        {"fSmall", [](db::Field f) { f.setString("町田ブロック工業"); },
         "'町田ブロック工業' は有効な整数値ではありません"},
        {"fSmall", [](db::Field f) { f.setInteger(40000); }, "40000 は範囲外の値です"},
        {"fSmall", [](db::Field f) { f.setString("70000"); }, "70000 は範囲外の値です"},
        {"fCD", [](db::Field f) { f.setFloat(1e30); }, "値が範囲外です"},
        {"fFloat", [](db::Field f) { f.setString("1,2"); }, "'1,2' は有効な数値ではありません"},
        {"fMoney", [](db::Field f) { f.setString("nan"); }, "'nan' は有効な数値ではありません"},
        {"fDate", [](db::Field f) { f.setString("1e400"); }, "'1e400' は有効な数値ではありません"},
        {"fFlag", [](db::Field f) { f.setString("maybe"); }, "'maybe' は有効な論理値ではありません"},
    };
    for (const Case& c : cases) {
        try {
            c.set(t->field(c.field));
            ADD_FAILURE() << c.message << ": taken";
        } catch (const db::FieldValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.field(), c.field) << c.message;
        }
    }
}

TEST_P(Fields, BlobsCategoriesPositionsAndAutoInc) {
    std::string jpeg("\xFF\xD8\x00\x01\xFF\xD9", 6);
    t->field("fImage").setBlob(jpeg);
    std::string memo(5000, 'm');
    t->field("fMemo").setString(memo);
    t->post();
    t->refresh();
    EXPECT_EQ(t->field("fImage").asBlob(), jpeg);
    EXPECT_EQ(t->field("fMemo").asString(), memo);  // memo blobs have no width
    EXPECT_EQ(t->field("fAuto").asInteger(), 1);
    t->append();
    t->field("fCD").setInteger(2);
    t->post();
    EXPECT_EQ(t->field("fAuto").asInteger(), 2);

    using C = db::FieldCategory;
    std::vector<C> cats;
    for (int i = 0; i < t->fieldCount(); ++i)
        cats.push_back(t->field(i).category());
    EXPECT_EQ(cats, (std::vector<C>{C::Integer, C::Text, C::Integer, C::Float, C::Float, C::Logical,
                                    C::DateTime, C::DateTime, C::DateTime, C::Text, C::Binary, C::Integer}));
    EXPECT_EQ(t->field(3).name(), "fFloat");
    EXPECT_EQ(t->field("FFLOAT").index(), 3);
    EXPECT_FALSE(t->findField("nothing"));
    EXPECT_THROW(t->field(99), db::Error);
}

TEST_P(Fields, AmountColumnsByPositionFromTheFirst) {
    database()->createTable(lineDef());
    auto l = lines();
    int first = l->field("fKin").index();
    EXPECT_EQ(first, 19);
    EXPECT_EQ(l->field(first + 13).name(), "fEGen2");
    addLine(*l, "FrmMis1", 0, 1);
    l->edit();
    for (int i = 1; i < 14; ++i)
        l->field(first + i).setFloat(i);
    l->field(first).setFloat(14);  // fKin is text
    l->post();
    EXPECT_EQ(l->field("fKin").asString(), "14");
    EXPECT_DOUBLE_EQ(l->field("fEGen2").asFloat(), 13);
}

TEST(Collation, Cp932ByteOrderAndFoldedCase) {
    // CP932: A 41, あ 82A0, 亜 889F, ｱ B1, 熙 EAA4. UTF-8 would put 熙 (U+7199) before ｱ (U+FF71).
    std::vector<std::string> sorted = {"A", "あ", "亜", "ｱ", "熙"};
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_LT(db::collation::compare(sorted[i], sorted[i + 1]), 0) << sorted[i];
        EXPECT_GT(db::collation::compare(sorted[i + 1], sorted[i]), 0) << sorted[i];
    }
    EXPECT_LT(db::collation::compare("ab", "abc"), 0);
    EXPECT_LT(db::collation::compare("Z", "a"), 0);
    EXPECT_EQ(db::collation::compareCi("abc", "ABC"), 0);
    EXPECT_LT(db::collation::compareCi("abc", "ABD"), 0);
    EXPECT_GT(db::collation::compareCi("_", "a"), 0);  // folded to upper case: "_" after "A"
    // Characters without a CP932 form still compare apart.
    EXPECT_NE(db::collation::compare("😀", "😁"), 0);
}

TEST_P(Fields, IndexesOrderTextByCp932AndFoldCaseWhereAsked) {
    using T = db::FieldType;
    db::TableDef d;
    d.name = "M8HINMEI.DB";
    d.fields = {{"fCD", T::Int32, 0}, {"fHinban", T::Text, 64}};
    d.keyFieldCount = 1;
    d.indexes = {{"ix2", {"fHinban"}, false, true}, {"exact", {"fHinban"}}};
    database()->createTable(d);
    db::Table h(*session, "ZOLTINI6", "m8hinmei.db", "ix2");
    h.open();
    const char* names[] = {"熙", "b", "ｱ", "亜", "A", "あ", "B", "a"};
    int cd = 1;
    for (const char* n : names) {
        h.append();
        h.field("fCD").setInteger(cd++);
        h.field("fHinban").setString(n);
        h.post();
    }
    auto order = [&] {
        std::string s;
        for (h.first(); !h.eof(); h.next())
            s += h.field("fHinban").asString() + " ";
        return s;
    };
    EXPECT_EQ(order(), "A a b B あ 亜 ｱ 熙 ");  // equal folded texts in the order appended
    h.setIndexName("exact");
    EXPECT_EQ(order(), "A B a b あ 亜 ｱ 熙 ");
    h.setIndexName("ix2");
    h.findNearest({"AB"});
    EXPECT_EQ(h.field("fHinban").asString(), "b");
    EXPECT_TRUE(h.findKey({"ｱ"}));
    EXPECT_EQ(h.field("fCD").asInteger(), 3);
    h.setRange({"a"}, {"B"});
    EXPECT_EQ(h.recordCount(), 4);
}

// Names come to field() from literals, from buffers of their own and from one buffer reused for
// every name; more of them than the table layer remembers at once, round after round: each finds
// its own field, whatever the others did to what was remembered.
TEST_P(Fields, EveryNameFindsItsOwnFieldWhateverBufferItComesIn) {
    std::vector<std::string> names;
    for (int i = 0; i < t->fieldCount(); ++i)
        names.push_back(t->field(i).name());
    std::vector<std::string> lowered = names;  // names are found without regard to case
    for (std::string& n : lowered)
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string reused;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int want = static_cast<int>(i);
            EXPECT_EQ(t->field(names[i]).index(), want) << names[i];
            EXPECT_EQ(t->field(lowered[i]).index(), want) << lowered[i];
            reused = names[i];
            EXPECT_EQ(t->field(reused).index(), want) << reused;
            EXPECT_EQ(t->field("fMemo").index(), 9);
            EXPECT_EQ(t->field("fText").index(), 1);
        }
    }
}

// Another program's empty text is a text, told from a blank, and a number 0 from a blank, in
// a walk and in a row found by its key.
TEST_P(Fields, AnEmptyTextOfAnotherProgramIsNoBlank) {
    t->cancel();
    auto d = database();
    const auto info = d->tableInfo("Types.DB");
    d->exec("INSERT INTO " + info->quoted +
            "(\"fCD\", \"fText\", \"fSmall\", \"fFloat\") VALUES(1, '', 0, NULL)");
    d->exec("INSERT INTO " + info->quoted +
            "(\"fCD\", \"fText\", \"fSmall\", \"fFloat\") VALUES(2, NULL, NULL, 0)");
    t->refresh();
    for (const bool alone : {false, true}) {
        if (alone)
            ASSERT_TRUE(t->findKey({db::Value(std::int64_t{1})}));
        else
            t->first();
        EXPECT_FALSE(t->field("fText").isNull()) << alone;
        EXPECT_EQ(t->field("fText").asString(), "");
        EXPECT_FALSE(t->field("fSmall").isNull()) << alone;
        EXPECT_TRUE(t->field("fFloat").isNull()) << alone;
        t->next();
        EXPECT_EQ(t->field("fCD").asInteger(), 2);
        EXPECT_TRUE(t->field("fText").isNull()) << alone;
        EXPECT_TRUE(t->field("fSmall").isNull()) << alone;
        EXPECT_FALSE(t->field("fFloat").isNull()) << alone;
        EXPECT_EQ(t->field("fFloat").asFloat(), 0);
    }
}

// A walk reads its rows chunk after chunk, both ways: every value of every type comes back as it
// was stored, a blank told from an empty text or a 0, in a cell that held another column's value
// of another type before (the walk learned more columns since) and in one that held a longer text.
TEST_P(Fields, AWalkReadsEveryValueAsStoredChunkAfterChunkBothWays) {
    t->cancel();
    constexpr int kRows = 300;  // more than a walk's first chunks on either engine
    auto memo = [](int i) {
        return i % 7 == 0 ? std::string() : "品名メモ " + std::string(static_cast<std::size_t>(i % 40), 'x');
    };
    auto expected = [&](int i) {
        using V = db::Value;
        return std::vector<std::pair<const char*, V>>{
            {"fCD", V(i + 1)},
            {"fText", i % 4 == 0   ? V()
                      : i % 4 == 1 ? V(std::string())
                                   : V("ｱ" + std::to_string(i))},
            {"fSmall", i % 5 == 0 ? V() : V(-(i * 7) % 300)},
            {"fFloat", i % 3 == 0   ? V()
                       : i % 3 == 1 ? V(0.0)
                                    : V(i / 3.0)},
            {"fMoney", V(-123456789.25 + i)},
            {"fFlag", i % 6 == 0 ? V() : V(i % 2)},
            {"fDate", V(45000.0 + i)},
            {"fMemo", memo(i).empty() ? V() : V(memo(i))},
            {"fImage", i % 9 == 0 ? V() : V(std::string("\0\x01\xff", 3) + std::to_string(i))}};
    };
    {
        auto d = database();
        db::Transaction tx(*d);
        for (int i = 0; i < kRows; ++i) {
            t->append();
            for (const auto& [name, v] : expected(i))
                if (!v.isNull() && !(v.isText() && v.text().empty()))
                    t->field(name).setValue(v);
            t->post();
        }
        tx.commit();
        // Empty texts only another program writes: the layer stores "" as a blank.
        d->exec("UPDATE " + d->tableInfo("Types.DB")->quoted + " SET \"fText\" = '' WHERE \"fCD\" % 4 = 2");
    }
    t->refresh();
    auto check = [&](int i, std::size_t fields) {
        const auto want = expected(i);
        for (std::size_t f = 0; f < fields; ++f) {
            const db::Value got = t->field(want[f].first).value();
            EXPECT_EQ(got, want[f].second) << want[f].first << " of row " << i;
            EXPECT_EQ(got.isNull(), want[f].second.isNull()) << want[f].first << " of row " << i;
        }
    };
    // The first walk learns the texts only; the next ones every column, into cells that held texts.
    int i = 0;
    for (t->first(); !t->eof(); t->next(), ++i)
        check(i, 2);
    EXPECT_EQ(i, kRows);
    for (int round = 0; round < 2; ++round) {
        i = 0;
        for (t->first(); !t->eof(); t->next(), ++i)
            check(i, expected(0).size());
        EXPECT_EQ(i, kRows);
        i = kRows - 1;
        for (t->last(); !t->bof(); t->prior(), --i)
            check(i, expected(0).size());
        EXPECT_EQ(i, -1);
    }
}

DB_ENGINES(Fields);

}  // namespace
}  // namespace dbtest
