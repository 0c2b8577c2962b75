#include "core/itemtree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rowops_fixture.h"

namespace {

using rowopstest::kMisNo;
using rowopstest::link;
using rowopstest::material;
using rowopstest::subtotal;
using rowopstest::tax;

// A tree that remembers its nodes as "parent/text/picture/selected" lines.
class FakeTree : public core::ItemTreeView {
public:
    Node topNode() override { return 0; }
    void deleteChildren(Node node) override {
        std::erase_if(nodes, [&](const auto& n) { return n.second.parent == node; });
    }
    Node addChild(Node parent, const std::string& text, int picture, int selected) override {
        nodes[++last] = {parent, text, picture, selected};
        return last;
    }
    void markItemNode(int kouNo, bool marked) override { marks.emplace_back(kouNo, marked); }

    std::vector<std::string> describe() const {
        std::vector<std::string> out;
        for (const auto& [id, n] : nodes) {
            out.push_back(std::to_string(n.parent) + "/" + n.text + "/" + std::to_string(n.picture) + "/" +
                          std::to_string(n.selected));
        }
        return out;
    }

    struct NodeData {
        Node parent;
        std::string text;
        int picture;
        int selected;
    };
    std::map<Node, NodeData> nodes;
    Node last = 0;
    std::vector<std::pair<int, bool>> marks;
};

class ItemTree : public rowopstest::RowOpsTest {
protected:
    int intOf(const char* table, const std::vector<db::Value>& key, const char* field) {
        return static_cast<int>(number(table, key, field));
    }
    void setItem(const std::string& misNo, int kouNo, const char* field, int value) {
        db::Table t(*session, "ZOLTINI6", "M8KBN.DB");
        t.open();
        ASSERT_TRUE(t.findKey({misNo, kouNo}));
        t.edit();
        t.field(field).setInteger(value);
        t.post();
    }
};

TEST(ItemNodeText, CodePaddedToThreeThenTheName) {
    EXPECT_EQ(core::ItemNodeText("7", "配管工事"), "7   配管工事");
    EXPECT_EQ(core::ItemNodeText("123", ""), "123");
    EXPECT_EQ(core::ItemNodeText("45", ""), "45 ");
}

TEST_F(ItemTree, TheTreeFollowsTheLinkLinesDepthFirst) {
    setItem(kMisNo, 2, "fPrtFlg", 1);
    FakeTree tree;
    tree.addChild(0, "stale", 0, 0);
    EXPECT_TRUE(core::RebuildItemTree(tables(), kMisNo, tree, 0, 0).empty());
    EXPECT_EQ(tree.describe(), (std::vector<std::string>{
                                   "0/1   基礎工事/0/1",
                                   "2/2  /52/52",  // not printed
                                   "3/3  /0/1",
                                   "0/4  /0/1",
                               }));
}

// Print order: item 0 first, then each item where its link line stands, its own sub-items before
// the next line. An item without lines still gets its number.
TEST_F(ItemTree, PrintOrderOfAThreeLevelTree) {
    {
        db::Transaction tx(*work);
        addLine(kMisNo, 0, 5, link(7));
        addItem(kMisNo, 7, 0);
        tx.commit();
    }
    int counter = 0;
    EXPECT_TRUE(core::NumberPrintOrder(tables(), kMisNo, 0, counter).empty());
    EXPECT_EQ(counter, 6);
    const std::map<int, int> expected = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 5}};
    for (const auto& [kouNo, order] : expected) {
        EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, kouNo}, "fPrtCD"), order) << kouNo;
    }

    // Numbering a subtree goes on from the counter given.
    counter = 10;
    core::NumberPrintOrder(tables(), kMisNo, 2, counter);
    EXPECT_EQ(counter, 12);
    EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, 3}, "fPrtCD"), 11);
}

// An item the numbering does not reach keeps a number from an earlier run that the numbering now
// gives to another item: the number is unique, so the stale item gives it up and the run goes on.
TEST_F(ItemTree, AStaleNumberOfAnUnreachedItemGivesWay) {
    {
        db::Transaction tx(*work);
        addItem(kMisNo, 9, 0);
        tx.commit();
    }
    setItem(kMisNo, 9, "fPrtCD", 2);
    int counter = 0;
    EXPECT_TRUE(core::NumberPrintOrder(tables(), kMisNo, 0, counter).empty());
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, 2}, "fPrtCD"), 2);
    db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
    items.open();
    ASSERT_TRUE(items.findKey({kMisNo, 9}));
    EXPECT_TRUE(items.field("fPrtCD").isNull());
}

TEST_F(ItemTree, PrintMarksSpreadDownTheSubtree) {
    FakeTree tree;
    EXPECT_TRUE(core::SetSubtreePrintFlag(tables(), kMisNo, 1, 1, &tree).empty());
    for (const auto& [kouNo, flag] : std::map<int, int>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}}) {
        EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, kouNo}, "fPrtFlg"), flag) << kouNo;
    }
    EXPECT_EQ(tree.marks, (std::vector<std::pair<int, bool>>{{2, true}, {3, true}}));

    // "全て印刷する": from item 0 with 0; item 0's own row is left alone.
    setItem(kMisNo, 0, "fPrtFlg", 1);
    tree.marks.clear();
    core::SetSubtreePrintFlag(tables(), kMisNo, 0, 0, &tree);
    for (const int kouNo : {1, 2, 3, 4}) {
        EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, kouNo}, "fPrtFlg"), 0) << kouNo;
    }
    EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, 0}, "fPrtFlg"), 1);
    EXPECT_EQ(tree.marks.size(), 4u);
}

TEST_F(ItemTree, LinkedFlagSpreadsDownTheSubtree) {
    EXPECT_TRUE(core::SetSubtreeFlag(tables(), kMisNo, 1, 0).empty());
    for (const auto& [kouNo, flag] : std::map<int, int>{{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 1}}) {
        EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, kouNo}, "fFLG"), flag) << kouNo;
    }
}

TEST_F(ItemTree, TheTotalsCheckFindsTheItemThatDisagrees) {
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), -1);
    EXPECT_EQ(core::FindMismatchedItem(tables(), "NoSuchEstimate"), -1);

    struct Case {
        int kouNo, gyoNo;
        const char* field;
        db::Value changed;
        int expected;
    };
    const std::vector<Case> cases = {
        {2, 2, "fKin", "21", 2},         // an amount of item 2
        {3, 1, "fGen", 3.5, 3},          // a cost amount of item 3
        {0, 2, "fKin", "1000.0001", 0},  // a ten-thousandth of the whole estimate
        {1, 4, "fKin", "999999", -1},    // a subtotal is not added
    };
    for (const Case& c : cases) {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({kMisNo, c.kouNo, c.gyoNo}));
        const db::Value before = t.field(c.field).value();
        t.edit();
        t.field(c.field).setValue(c.changed);
        t.post();
        EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), c.expected) << c.kouNo << "/" << c.gyoNo;
        t.edit();
        t.field(c.field).setValue(before);
        t.post();
    }

    // A tax line is added: a tax line appended to item 4 without its amount in the totals.
    {
        db::Transaction tx(*work);
        addLine(kMisNo, 4, 2, tax(1, 1));
        tx.commit();
    }
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), -1);  // no tax computed yet: 0
    {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({kMisNo, 4, 2}));
        t.edit();
        t.field("fKin").setString("1");
        t.post();
    }
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), 4);

    // Items that are not linked are not checked.
    for (const int kouNo : {0, 1, 2, 3, 4}) {
        setItem(kMisNo, kouNo, "fFLG", 0);
    }
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), -1);
}

TEST_F(ItemTree, RemovalLeavesNoRowOfTheEstimate) {
    {
        db::Transaction tx(*work);
        addHeader("Other");
        addItem("Other", 0, 0);
        addLine("Other", 0, 1, material(5));
        for (const std::string key : {kMisNo, "Other"}) {
            add("M6memo.db", {{"fMisNo", key}, {"fMemo", "memo"}});
            add("M7Grid.DB", {{"fMisNo", key}, {"fPHyo", 1}, {"fNo", 1}, {"fFldName", "fMei"}});
            add("M7Grid.DB", {{"fMisNo", key}, {"fPHyo", 1}, {"fNo", 2}, {"fFldName", "fKin"}});
        }
        tx.commit();
    }
    core::DeleteEstimateRows(tables(), kMisNo);

    for (const char* table : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M6memo.db", "M7Grid.DB"}) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        bool other = false;
        for (t.first(); !t.eof(); t.next()) {
            EXPECT_NE(t.field("fMisNo").asString(), kMisNo) << table;
            other = other || t.field("fMisNo").asString() == "Other";
        }
        EXPECT_TRUE(other) << table;
    }
}

// A remover made once takes the key's rows again after they came back, from every table, and
// leaves the other estimate; a cursor of the caller that stood on a row that went walks on without it.
TEST_F(ItemTree, ARemoverTakesTheRowsAgainAndAgain) {
    const auto addEstimate = [this](const std::string& key) {
        db::Transaction tx(*work);
        addHeader(key);
        addItem(key, 0, 0);
        addLine(key, 0, 1, material(5));
        add("M6memo.db", {{"fMisNo", key}, {"fMemo", "memo"}});
        add("M7Grid.DB", {{"fMisNo", key}, {"fPHyo", 1}, {"fNo", 1}, {"fFldName", "fMei"}});
        tx.commit();
    };
    const auto rowsOf = [this](const std::string& key) {
        std::size_t n = 0;
        for (const char* table : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M6memo.db", "M7Grid.DB"}) {
            db::Table t(*session, "ZOLTINI6", table);
            t.open();
            for (t.first(); !t.eof(); t.next()) {
                n += t.field("fMisNo").asString() == key ? 1 : 0;
            }
        }
        return n;
    };
    addEstimate("Other");
    core::EstimateRowsRemover remover(tables(), "zzz");
    db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    for (int round = 0; round < 3; ++round) {
        addEstimate("zzz");
        ASSERT_EQ(rowsOf("zzz"), 5U) << round;
        ASSERT_TRUE(lines.locate("fMisNo", db::Value(std::string("zzz"))));
        remover.Remove();
        EXPECT_EQ(rowsOf("zzz"), 0U) << round;
        EXPECT_EQ(rowsOf("Other"), 5U) << round;
        std::set<std::string> keys;
        for (lines.first(); !lines.eof(); lines.next()) {
            keys.insert(lines.field("fMisNo").asString());
        }
        EXPECT_FALSE(keys.contains("zzz")) << round;
        EXPECT_TRUE(keys.contains("Other")) << round;
    }
}

// A damaged file: item 5 links 6 and 6 links 5 again, and their parent numbers do the same. Every
// walk ends and names the item it met again.
TEST_F(ItemTree, WalksOfACircleEndAndReportIt) {
    {
        db::Transaction tx(*work);
        addLine(kMisNo, 0, 5, link(5));
        addItem(kMisNo, 5, 6);
        addItem(kMisNo, 6, 5);
        addLines(kMisNo, 5, {link(6)});
        addLines(kMisNo, 6, {link(5), material(1)});
        tx.commit();
    }
    FakeTree tree;
    EXPECT_EQ(core::RebuildItemTree(tables(), kMisNo, tree, 0, 0), std::vector<int>{5});
    EXPECT_EQ(tree.nodes.size(), 4u + 3u);  // 5, 6 and 5 once more, not walked

    int counter = 0;
    EXPECT_EQ(core::NumberPrintOrder(tables(), kMisNo, 0, counter), std::vector<int>{5});
    EXPECT_EQ(counter, 7);

    EXPECT_EQ(core::SetSubtreeFlag(tables(), kMisNo, 5, 0), std::vector<int>{5});
    EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, 6}, "fFLG"), 0);
    EXPECT_EQ(core::SetSubtreePrintFlag(tables(), kMisNo, 6, 1, nullptr), std::vector<int>{6});
    EXPECT_EQ(intOf("M8KBN.DB", {kMisNo, 5}, "fPrtFlg"), 1);

    const std::string message = core::TreeDamageMessage(kMisNo, {5, 6});
    EXPECT_NE(message.find("5, 6"), std::string::npos);
}

}  // namespace
