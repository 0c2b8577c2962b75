#include "core/estimatereader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/linecode.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/application.h"
#include "tests/support/tablestate.h"

namespace {

using Values = std::vector<std::pair<const char*, db::Value>>;

// Estimate "E1": item 0 links items 3 and 1 in that line order, item 1 links item 2, which is not
// to be printed; item 4 hangs in no tree. Item 1 holds a line of every printed kind from 4 to 8.
class EstimateReaderTest : public ::testing::Test {
protected:
    EstimateReaderTest() {
        root_ = testsupport::FreshTestFolder("reader-");
        std::filesystem::create_directories(root_ / "work");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        const auto work = session_->database("ZOLTINI6");
        core::CreateWorkTables(*work);
        core::CreateMissingTables(*work, {core::findTableDef(core::tablefile::M8PRH)});

        add("M8KENMEI.DB", {{"fMisNo", "E1"}, {"fKMei", "倉庫新築"}});
        const struct {
            int kouNo, flg, prtFlg, parent, layout, pNo;
        } items[] = {{0, 1, 0, 0, 0, 0},
                     {1, 1, 0, 0, 3, 7},
                     {2, 1, 1, 1, 0, 0},
                     {3, 1, 0, 0, 0, 0},
                     {4, 0, 0, 0, 0, 0}};
        for (const auto& i : items) {
            add("M8KBN.DB", {{"fMisNo", "E1"},
                             {"fKouNo", i.kouNo},
                             {"fFLG", i.flg},
                             {"fPrtFlg", i.prtFlg},
                             {"fOKouNo", i.parent},
                             {"fLayout", i.layout},
                             {"fPNo", i.pNo}});
        }
        line(0, 1, 0, "3", "外構工事", {{"fKin", "500"}});
        line(0, 2, 0, "1", "建築工事", {{"fKin", "12000"}});
        line(1, 1, 0, "2", "付帯工事", {{"fMSu", "1"}, {"fTani", "式"}, {"fKin", "300"}});
        line(1, 2, 0, "1001", "基礎_RC造",
             {{"fMSu", "2.5"},
              {"fTani", "m3"},
              {"fMTan", "4000"},
              {"fKin", "10000"},
              {"fTeiKin", "11000"},
              {"fHatCD", 5},
              {"fImage", std::string("\x89PNG", 4)}});
        line(1, 3, core::linekind::kSubtotal, "91001", "小計", {{"fKin", "10300"}});
        line(1, 4, core::linekind::kTax, "91002", "消費税", {{"fKin", "1030"}});
        line(1, 5, core::linekind::kComment, "91003", "※別途", {{"fBikou", "注記"}});
        line(1, 6, core::linekind::kPriceWord, "1002", "足場",
             {{"fTanStr", "一式"}, {"fKinStr", "別途"}, {"fMTan", "一式"}});
        line(1, 7, core::linekind::kItemName, "91000", "【仮設】", {});
        line(2, 1, 0, "1003", "照明", {{"fKin", "300"}});
        line(3, 1, 0, "1004", "門扉", {{"fKin", "500"}});
        line(4, 1, 0, "1005", "残材", {{"fKin", "1"}});
    }
    ~EstimateReaderTest() override {
        shared_.clear();
        session_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::unique_ptr<db::Table> table(const char* name) {
        return std::make_unique<db::Table>(*session_, "ZOLTINI6", name);
    }
    void add(const char* name, const Values& values) {
        auto t = table(name);
        t->open();
        t->append();
        for (const auto& [field, value] : values) {
            t->field(field).setValue(value);
        }
        t->post();
    }
    void line(int kouNo, int gyoNo, int kind, const char* code, const char* mei, Values more) {
        more.insert(more.begin(), {{"fMisNo", "E1"},
                                   {"fKouNo", kouNo},
                                   {"fGyoNo", gyoNo},
                                   {"fGyoKu", kind},
                                   {"fHinCD", code},
                                   {"fMei", mei}});
        add("M8MEISAI.DB", more);
    }

    core::EstimateTablePlaces places() {
        const auto place = [this](const char* name) {
            return core::TablePlace{session_.get(), "ZOLTINI6", name};
        };
        return {place("M8KENMEI.DB"), place("M8KBN.DB"),  place("M8MEISAI.DB"),
                place("M8PRH.db"),    place("M6memo.db"), place("M6HAT.db")};
    }
    core::CalcTables calc() { return {*session_, "ZOLTINI6", *session_, "ZOLTINI6"}; }

    std::filesystem::path root_;
    std::unique_ptr<db::Session> session_;
    std::vector<std::unique_ptr<db::Table>> shared_;
};

// The rows of the walk as (item, line) pairs, read on the reader's own cursors item by item; an
// item without lines as (item, 0).
std::vector<std::pair<int, int>> keysOf(core::EstimateReader& reader) {
    std::vector<std::pair<int, int>> keys;
    for (const int kouNo : reader.ItemNumbers()) {
        reader.RangeLines(kouNo);
        db::Table& lines = reader.Lines();
        if (lines.eof()) {
            keys.emplace_back(kouNo, 0);
        }
        for (; !lines.eof(); lines.next()) {
            keys.emplace_back(lines.field("fKouNo").asInteger(), lines.field("fGyoNo").asInteger());
        }
    }
    return keys;
}

TEST_F(EstimateReaderTest, WalksTheEstimateInPrintOrder) {
    core::EstimateReader reader(calc(), places(), "E1",
                                {.NumberedPrintOrder = true, .PrintedItemsOnly = true});
    ASSERT_TRUE(reader.HeaderFound());
    EXPECT_EQ(reader.Header().field("fKMei").asString(), "倉庫新築");
    // Depth first along the link lines: 0, then 3 and 1 as item 0's lines name them; item 2 is
    // linked but not to be printed, item 4 is in no tree. Each item's lines in line order.
    EXPECT_EQ(reader.ItemNumbers(), (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(reader.Items().field("fKouNo").asInteger(), 0) << "back on the first item";
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {3, 1}, {1, 1}, {1, 2},
                                                       {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}};
    EXPECT_EQ(keysOf(reader), expected);
}

TEST_F(EstimateReaderTest, TheRulesChooseItemsAndOrder) {
    struct Case {
        core::EstimateReadRules rules;
        std::vector<int> items;
    };
    const Case cases[] = {
        {{.NumberedPrintOrder = true, .PrintedItemsOnly = false}, {0, 3, 1, 2}},
        {{.NumberedPrintOrder = true, .PrintedItemsOnly = true}, {0, 3, 1}},
        // By parent, then as the rows were made.
        {{.NumberedPrintOrder = false, .PrintedItemsOnly = false}, {0, 1, 3, 2}},
        {{.NumberedPrintOrder = false, .PrintedItemsOnly = true}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        core::EstimateReader reader(calc(), places(), "E1", c.rules);
        EXPECT_EQ(reader.ItemNumbers(), c.items) << c.rules.NumberedPrintOrder << c.rules.PrintedItemsOnly;
        EXPECT_EQ(keysOf(reader).size(), c.items.size() == 4 ? 11u : 10u);
    }
}

TEST_F(EstimateReaderTest, AnEstimateWithoutItsHeaderRowSaysSo) {
    core::EstimateReader reader(calc(), places(), "E9", {});
    EXPECT_FALSE(reader.HeaderFound());
    EXPECT_TRUE(reader.ItemNumbers().empty());
}

// Windows keep their table objects where they left them: a reader that reads everything and then
// fails (a table it was asked for is missing) has not moved them.
TEST_F(EstimateReaderTest, AFailingReadLeavesTheSharedTablesExactlyAsTheyWere) {
    // The print order a read numbers is data, written the same by every read: numbered once here
    // so that the rows the cursors stand on read the same before and after.
    core::EstimateReader(calc(), places(), "E1", {.NumberedPrintOrder = true});
    for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB"}) {
        shared_.push_back(table(name));
    }
    db::Table& ken = *shared_[0];
    db::Table& kbn = *shared_[1];
    db::Table& mei = *shared_[2];
    ken.open();
    kbn.setIndexName("KbnIX2");
    kbn.setFilter([](db::Table& t) { return t.field("fKouNo").asInteger() != 3; });
    kbn.setFiltered(true);
    kbn.open();
    kbn.setRange({"E1", 0}, {"E1", 1});
    kbn.next();
    mei.open();
    mei.setRange({"E1", 1}, {"E1", 1});
    mei.next();
    mei.next();
    std::vector<testsupport::TableState> before;
    for (auto& t : shared_) {
        before.push_back(testsupport::StateOf(*t));
    }
    ASSERT_EQ(before[2].row[2], "3") << "the line cursor stands on item 1's third line";

    EXPECT_THROW(
        {
            core::EstimateReader reader(calc(), places(), "E1", {.NumberedPrintOrder = true});
            keysOf(reader);
            reader.Suppliers();  // "M6HAT.db" is not in this folder
        },
        db::Error);
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        EXPECT_EQ(testsupport::StateOf(*shared_[i]), before[i]) << shared_[i]->tableName();
    }
}

}  // namespace
