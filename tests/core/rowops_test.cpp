#include "core/rowops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/itemtree.h"
#include "platform/db/errors.h"
#include "rowops_fixture.h"

namespace {

using rowopstest::kMisNo;
using rowopstest::link;
using rowopstest::material;
using rowopstest::subtotal;
using rowopstest::tax;

class RowOps : public rowopstest::RowOpsTest {
protected:
    // An estimate with its header and item 0 and the given lines in item 0.
    void newEstimate(const std::string& misNo, const std::vector<rowopstest::Fields>& lines = {}) {
        db::Transaction tx(*work);
        addHeader(misNo);
        addItem(misNo, 0, 0);
        addLines(misNo, 0, lines);
        tx.commit();
    }
    static std::vector<rowopstest::Fields> materials(int n, int first = 1) {
        std::vector<rowopstest::Fields> lines;
        for (int i = 0; i < n; ++i) {
            lines.push_back(material(10 * (first + i)));
        }
        return lines;
    }
    // The range of the subtotal or tax line `gyoNo` as "first-last".
    std::string rangeOf(const std::string& misNo, int kouNo, int gyoNo) {
        return value("M8MEISAI.DB", {misNo, kouNo, gyoNo}, "fMSu") + "-" +
               value("M8MEISAI.DB", {misNo, kouNo, gyoNo}, "fGSu");
    }
    std::vector<double> amountsOf(const std::string& misNo, int kouNo) {
        std::vector<double> out;
        for (const auto& line : linesOf(misNo, kouNo)) {
            out.push_back(line.kin);
        }
        return out;
    }
    void setLineText(const std::string& misNo, int kouNo, int gyoNo, const char* field, const char* text) {
        db::Table t(*session, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({misNo, kouNo, gyoNo}));
        t.edit();
        t.field(field).setString(text);
        t.post();
    }
    // Each line as "kind:fMSu-fGSu": quantity and its copy for a priced line, the range for a
    // subtotal or tax line.
    std::vector<std::string> kindsAndRanges(const std::string& misNo, int kouNo) {
        std::vector<std::string> out;
        for (const auto& line : linesOf(misNo, kouNo)) {
            out.push_back(std::to_string(line.kind) + ":" + line.first + "-" + line.last);
        }
        return out;
    }
    std::vector<int> numbersOf(const std::string& misNo, int kouNo) {
        std::vector<int> out;
        for (const auto& line : linesOf(misNo, kouNo)) {
            out.push_back(line.gyoNo);
        }
        return out;
    }
};

std::vector<int> oneTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) {
        v.push_back(i);
    }
    return v;
}

TEST_F(RowOps, FixtureTotalsAreConsistent) {
    EXPECT_EQ(number("M8KENMEI.DB", {kMisNo}, "fKin"), 1510);
    EXPECT_EQ(number("M8KBN.DB", {kMisNo, 1}, "fTKin"), 502);
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), -1);
}

// Deleted lines take their places out of the ranges of the subtotal and tax lines; the numbers of
// the selection are those from before the first deletion.
TEST_F(RowOps, DeletingLinesMovesTheRanges) {
    struct Case {
        std::vector<rowopstest::Fields> lines;
        std::vector<int> deleted;
        std::vector<std::pair<int, std::string>> ranges;  // line after deletion -> range
    };
    std::vector<Case> cases;
    {
        auto lines = materials(6);
        lines.push_back(subtotal(1, 6));
        lines.push_back(tax(4, 6));
        cases.push_back({lines, {5, 3}, {{5, "1-4"}, {6, "3-4"}}});
    }
    {
        auto lines = materials(6);
        lines.push_back(subtotal(3, 6));
        cases.push_back({lines, {3}, {{6, "3-5"}}});
    }
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "Del" + std::to_string(n++);
        newEstimate(key, c.lines);
        core::DeleteLines(tables(), host, key, 0, c.deleted);
        const int left = static_cast<int>(c.lines.size() - c.deleted.size());
        EXPECT_EQ(numbersOf(key, 0), oneTo(left)) << key;
        for (const auto& [gyoNo, range] : c.ranges) {
            EXPECT_EQ(rangeOf(key, 0, gyoNo), range) << key << " line " << gyoNo;
            EXPECT_EQ(number("M8MEISAI.DB", {key, 0, gyoNo}, "fMKake1"), 0) << key;
            EXPECT_EQ(number("M8MEISAI.DB", {key, 0, gyoNo}, "fMKake2"), 0) << key;
        }
        EXPECT_EQ(core::FindMismatchedItem(tables(), key), -1) << key;
    }
    // 10 + 20 + 40 + 60 left, as the subtotal of 1-4 and the header say.
    EXPECT_EQ(number("M8MEISAI.DB", {"Del0", 0, 5}, "fKin"), 130);
    EXPECT_EQ(number("M8KENMEI.DB", {"Del0"}, "fKin"), 130 + 10);  // the tax of 40 + 60 counts
}

TEST_F(RowOps, DeletingALinkLineDeletesItsSubtree) {
    core::DeleteLines(tables(), host, kMisNo, 0, {1});

    EXPECT_EQ(itemsOf(kMisNo), (std::vector<int>{0, 4}));
    for (const int kouNo : {1, 2, 3}) {
        EXPECT_TRUE(linesOf(kMisNo, kouNo).empty()) << kouNo;
    }
    EXPECT_EQ(amountsOf(kMisNo, 4), std::vector<double>{8});
    EXPECT_EQ(amountsOf(kMisNo, 0), (std::vector<double>{1000, 8, 1008}));
    EXPECT_EQ(rangeOf(kMisNo, 0, 3), "1-2");
    EXPECT_EQ(number("M8KENMEI.DB", {kMisNo}, "fKin"), 1008);
    EXPECT_EQ(number("M8KENMEI.DB", {kMisNo}, "fGenka"), 504);
    EXPECT_EQ(core::FindMismatchedItem(tables(), kMisNo), -1);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(RowOps, InsertingOneLineMovesTheRanges) {
    struct Case {
        int first, last;  // a subtotal at line 6
        int at;
        std::string range;
    };
    const std::vector<Case> cases = {
        {1, 5, 4, "1-6"},  // inside the range
        {1, 5, 6, "1-6"},  // directly above the subtotal that follows its range
        {1, 5, 7, "1-5"},  // below the subtotal
        {3, 5, 3, "3-6"},  // at the first line of the range: joins it at its start
        {3, 5, 2, "4-6"},  // before the range
        {1, 3, 5, "1-3"},  // between the range and its subtotal
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "Ins" + std::to_string(n++);
        auto lines = materials(5);
        lines.push_back(subtotal(c.first, c.last));
        lines.push_back(material(70));
        newEstimate(key, lines);
        core::ShiftLineRefs(tables(), key, 0, 1, c.at);
        EXPECT_EQ(rangeOf(key, 0, 6), c.range) << "range " << c.first << "-" << c.last << " at " << c.at;
    }
}

// Lines 6 to 9, line 9 a subtotal of 5 to 8: the copy covers 1 to 3; pasted before line 10 of
// another estimate it becomes line 13 over 10 to 12.
TEST_F(RowOps, CopiedRangesFollowTheBlock) {
    auto lines = materials(8);
    lines.push_back(subtotal(5, 8));
    newEstimate("Src", lines);
    newEstimate("Dst", materials(12, 100));

    core::CopyLines(tables(), "Src", 0, {6, 7, 8, 9});
    const auto copied = linesOf("Src", 0, "M8WMEI.DB");
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(copied[0].gyoNo, 6);  // the copy keeps the source numbers
    EXPECT_EQ(copied[3].first + "-" + copied[3].last, "1-3");

    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Dst", 0, 10));
    EXPECT_EQ(numbersOf("Dst", 0), oneTo(16));
    EXPECT_EQ(rangeOf("Dst", 0, 13), "10-12");
    EXPECT_EQ(number("M8MEISAI.DB", {"Dst", 0, 13}, "fKin"), 60 + 70 + 80);
    EXPECT_EQ(number("M8MEISAI.DB", {"Dst", 0, 14}, "fKin"), 1090);  // the former line 10
    EXPECT_EQ(core::FindMismatchedItem(tables(), "Dst"), -1);

    // The same copy before line 1 of an empty item: lines 1 to 4, the range as copied.
    newEstimate("Empty");
    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Empty", 0, 1));
    EXPECT_EQ(numbersOf("Empty", 0), oneTo(4));
    EXPECT_EQ(rangeOf("Empty", 0, 4), "1-3");
    EXPECT_EQ(number("M8KENMEI.DB", {"Empty"}, "fKin"), 60 + 70 + 80);
}

TEST_F(RowOps, CutAndPasteBackRestoresTheRange) {
    auto lines = materials(4);
    lines.insert(lines.begin() + 4, subtotal(3, 4));
    lines.push_back(material(99));
    newEstimate("Cut", lines);  // 10 20 30 40 | subtotal 3-4 | 99
    recalc("Cut", {0});
    const auto before = amountsOf("Cut", 0);

    core::CutLines(tables(), host, "Cut", 0, {3, 4, 5});
    EXPECT_EQ(amountsOf("Cut", 0), (std::vector<double>{10, 20, 99}));
    EXPECT_EQ(count("M8WMEI.DB"), 3);

    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Cut", 0, 3));
    EXPECT_EQ(amountsOf("Cut", 0), before);
    EXPECT_EQ(rangeOf("Cut", 0, 5), "3-4");
    EXPECT_EQ(core::FindMismatchedItem(tables(), "Cut"), -1);
}

// The link line of item 1 copied with items 2 and 3 below it into an estimate that already uses
// items 1 and 2: the copies take 3, 4 and 5, each linked from the line that stands for it.
TEST_F(RowOps, PastingASubtreeIntoAnotherEstimate) {
    newEstimate("Other", {material(10), link(1), subtotal(1, 2), material(30)});
    {
        db::Transaction tx(*work);
        addItem("Other", 1, 0);
        addItem("Other", 2, 1000);  // unlinked, but its number is taken
        addLines("Other", 1, {material(40)});
        tx.commit();
    }
    recalc("Other", {1, 0});

    core::CopyLines(tables(), kMisNo, 0, {1});
    EXPECT_EQ(count("M8WMEI.DB"), 1 + 5 + 2 + 1);
    EXPECT_EQ(count("M8WKBN.DB"), 3);

    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Other", 0, 3));
    EXPECT_EQ(itemsOf("Other"), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    const auto top = linesOf("Other", 0);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[2].code, "3");
    EXPECT_EQ(value("M8MEISAI.DB", {"Other", 0, 3}, "fSHin"), "3");
    EXPECT_EQ(value("M8MEISAI.DB", {"Other", 0, 3}, "fMei"), "基礎工事");
    EXPECT_EQ(linesOf("Other", 3)[1].code, "4");
    EXPECT_EQ(linesOf("Other", 4)[0].code, "5");
    EXPECT_EQ(amountsOf("Other", 5), std::vector<double>{6});
    EXPECT_EQ(rangeOf("Other", 3, 4), "1-3");  // a sub-item's ranges are its own
    // The pasted line joined the subtotal that followed the range directly above it.
    EXPECT_EQ(rangeOf("Other", 0, 4), "1-3");
    EXPECT_EQ(number("M8MEISAI.DB", {"Other", 0, 4}, "fKin"), 10 + 40 + 502);

    for (const auto& [kouNo, parent] : std::vector<std::pair<int, int>>{{3, 0}, {4, 3}, {5, 4}}) {
        EXPECT_EQ(value("M8KBN.DB", {"Other", kouNo}, "fOKouNo"), std::to_string(parent)) << kouNo;
        EXPECT_EQ(value("M8KBN.DB", {"Other", kouNo}, "fFLG"), "1") << kouNo;
    }
    EXPECT_EQ(number("M8KBN.DB", {"Other", 3}, "fTKin"), 502);
    EXPECT_EQ(number("M8KBN.DB", {"Other", 4}, "fTKin"), 26);
    EXPECT_EQ(number("M8KENMEI.DB", {"Other"}, "fKin"), 10 + 40 + 502 + 30);
    EXPECT_EQ(number("M8KENMEI.DB", {"Other"}, "fGenka"), 5 + 20 + 251 + 15);
    EXPECT_EQ(core::FindMismatchedItem(tables(), "Other"), -1);

    // The source is untouched and the copy can be pasted again.
    EXPECT_EQ(number("M8KENMEI.DB", {kMisNo}, "fKin"), 1510);
    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Other", 0, 6));
    EXPECT_EQ(itemsOf("Other"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(number("M8KENMEI.DB", {"Other"}, "fKin"), 10 + 40 + 502 + 30 + 502);
}

// A copied item keeps its number when the target does not use it, else takes the lowest free one.
TEST_F(RowOps, PastedItemsKeepTheirNumberWhenFree) {
    newEstimate("Src", {link(12)});
    {
        db::Transaction tx(*work);
        addItem("Src", 12, 0);
        addLines("Src", 12, {material(5)});
        tx.commit();
    }
    core::CopyLines(tables(), "Src", 0, {1});

    struct Case {
        int existing;  // items 1 .. existing
        int expected;
        int nextFree;  // NextFreeItemNo of the same number afterwards
    };
    for (const Case c : {Case{0, 12, 1}, Case{5, 12, 6}, Case{12, 13, 14}}) {
        const std::string key = "T" + std::to_string(c.existing);
        newEstimate(key);
        db::Transaction tx(*work);
        for (int i = 1; i <= c.existing; ++i) {
            addItem(key, i, 1000);
        }
        tx.commit();
        ASSERT_TRUE(core::PasteWorkLines(tables(), host, key, 0, 1));
        EXPECT_EQ(linesOf(key, 0)[0].code, std::to_string(c.expected)) << key;
        EXPECT_EQ(amountsOf(key, c.expected), std::vector<double>{5}) << key;
        EXPECT_EQ(core::NextFreeItemNo(tables(), key, c.expected), c.nextFree) << key;
        EXPECT_EQ(core::NextFreeItemNo(tables(), key, 500), 500) << key;
    }
}

class ItemLimit : public RowOps {
protected:
    void SetUp() override {
        RowOps::SetUp();
        // A source with ten sub-items, and a target that uses 990 item numbers.
        db::Transaction tx(*work);
        addHeader("Src");
        addItem("Src", 0, 0);
        for (int i = 1; i <= 10; ++i) {
            addLine("Src", 0, i, link(i));
            addItem("Src", i, 0);
            addLine("Src", i, 1, material(i));
        }
        addHeader("Big");
        addItem("Big", 0, 0);
        addLine("Big", 0, 1, material(1));
        for (int i = 1; i <= 990; ++i) {
            addItem("Big", i, 1000);
        }
        tx.commit();
    }
};

TEST_F(ItemLimit, APasteBeyond999ItemsIsRefusedAndChangesNothing) {
    core::CopyLines(tables(), "Src", 0, oneTo(10));
    const auto before = snapshot();
    EXPECT_FALSE(core::PasteWorkLines(tables(), host, "Big", 0, 1));
    EXPECT_EQ(host.warnings, std::vector<std::string>{std::string(core::kTooManyItemsMessage)});
    EXPECT_EQ(snapshot(), before);

    core::CopyLines(tables(), "Src", 0, oneTo(9));
    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Big", 0, 1));
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(linesOf("Big", 0)[0].code, "991");
    EXPECT_EQ(linesOf("Big", 0)[8].code, "999");
    EXPECT_EQ(amountsOf("Big", 999), std::vector<double>{9});
}

// A copy that lacks the item row of a link line passes the count, but its last item finds no
// number: the paste is refused before anything changes, not abandoned halfway.
TEST_F(ItemLimit, APasteRefusedMidwayLeavesEveryRowAsBefore) {
    core::CopyLines(tables(), "Src", 0, oneTo(10));
    {
        db::Table copied(*session, "ZOLTINI6", "M8WKBN.DB");
        copied.open();
        ASSERT_TRUE(copied.findKey({"Src", 10}));
        copied.del();
    }
    const auto before = snapshot();
    EXPECT_FALSE(core::PasteWorkLines(tables(), host, "Big", 0, 1));
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RowOps, APasteFailingInItsRecalculationChangesNothing) {
    newEstimate("Broken", {material(10), material(20)});
    setLineText("Broken", 0, 2, "fKin", "abc");
    core::CopyLines(tables(), kMisNo, 0, {1});
    const auto before = snapshot();
    EXPECT_THROW(core::PasteWorkLines(tables(), host, "Broken", 0, 1), db::Error);
    EXPECT_EQ(snapshot(), before);
}

// An automatic formula line (5 % of the material amounts above it) is re-priced after lines above it
// were deleted or pasted.
TEST_F(RowOps, AutomaticFormulaLinesFollowTheLinesAbove) {
    {
        db::Table kis(*session, "ZOLTTBL6", "M6KIS.DB");
        kis.open();
        kis.append();
        for (const auto& [name, value] : rowopstest::Fields{{"fCD1", 500},
                                                            {"fCD2", 90001},
                                                            {"fSiki1", "K*0.05"},
                                                            {"fSiki2", "L*0.05"},
                                                            {"fSyuTai", 2},
                                                            {"fKeiKu", 3}}) {
            kis.field(name).setValue(value);
        }
        kis.post();
    }
    const rowopstest::Fields formula = {
        {"fGyoKu", 3}, {"fHinsyu", 500}, {"fHinCD", "90001"}, {"fMSu", "1"}, {"fGSu", "1"}};
    newEstimate("Auto", {material(100), material(200), formula});

    core::DeleteLines(tables(), host, "Auto", 0, {1});
    EXPECT_EQ(amountsOf("Auto", 0), (std::vector<double>{200, 10}));
    EXPECT_EQ(number("M8KENMEI.DB", {"Auto"}, "fKin"), 210);

    core::CopyLines(tables(), kMisNo, 0, {2});  // material 1000
    ASSERT_TRUE(core::PasteWorkLines(tables(), host, "Auto", 0, 1));
    EXPECT_EQ(amountsOf("Auto", 0), (std::vector<double>{1000, 200, 60}));
    EXPECT_EQ(number("M8KENMEI.DB", {"Auto"}, "fKin"), 1260);
    EXPECT_TRUE(host.warnings.empty());
}

// A line with an empty code (or code 0) stands for no item: copying or deleting it never touches
// item 0.
TEST_F(RowOps, AnEmptyCodeIsNeverItemZero) {
    {
        db::Transaction tx(*work);
        addLine(kMisNo, 1, 6, {{"fGyoKu", 0}});
        addLine(kMisNo, 1, 7, {{"fGyoKu", 0}, {"fHinCD", "0"}});
        tx.commit();
    }
    core::CopyLines(tables(), kMisNo, 1, {6, 7});
    EXPECT_EQ(count("M8WMEI.DB"), 2);
    EXPECT_EQ(count("M8WKBN.DB"), 0);

    core::DeleteLines(tables(), host, kMisNo, 1, {6, 7});
    EXPECT_EQ(linesOf(kMisNo, 0).size(), 4u);
    EXPECT_EQ(itemsOf(kMisNo), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(number("M8KENMEI.DB", {kMisNo}, "fKin"), 1510);
}

class DamagedTree : public RowOps {
protected:
    void SetUp() override {
        RowOps::SetUp();
        // Item 5 links 6 and item 6 links 5 again.
        newEstimate("Bad", {link(5), material(1)});
        db::Transaction tx(*work);
        addItem("Bad", 5, 0);
        addItem("Bad", 6, 5);
        addLines("Bad", 5, {link(6), material(2)});
        addLines("Bad", 6, {link(5), material(3)});
        tx.commit();
    }
};

TEST_F(DamagedTree, ACopyOfACircleIsRefusedAndTheClipboardKept) {
    core::CopyLines(tables(), kMisNo, 0, {2});
    const auto before = snapshot();
    EXPECT_THROW(core::CopyLines(tables(), "Bad", 0, {1}), core::ItemTreeError);
    EXPECT_THROW(core::CutLines(tables(), host, "Bad", 0, {1}), core::ItemTreeError);
    EXPECT_EQ(snapshot(), before);
    // The refusal names the estimate as the caller names it, not by the key of its rows.
    core::CalcTables named = tables();
    named.estimateName = [](std::string_view key) {
        return key == "Bad" ? std::string("壊れた.mi6") : std::string(key);
    };
    try {
        core::CopyLines(named, "Bad", 0, {1});
        ADD_FAILURE() << "the circle was copied";
    } catch (const core::ItemTreeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("見積 壊れた.mi6 の工事項目 ", 0), 0U) << e.what();
    }
}

TEST_F(DamagedTree, DeletingIntoACircleEndsAndReportsIt) {
    core::DeleteLines(tables(), host, "Bad", 0, {1});
    EXPECT_EQ(itemsOf("Bad"), std::vector<int>{0});
    EXPECT_TRUE(linesOf("Bad", 5).empty());
    EXPECT_TRUE(linesOf("Bad", 6).empty());
    EXPECT_EQ(host.warnings, std::vector<std::string>{core::TreeDamageMessage("Bad", {5})});
}

TEST_F(DamagedTree, APasteOfADamagedCopyIsRefusedAndChangesNothing) {
    // The copy tables as a damaged estimate would have left them: a circle of link lines, and a
    // circle of parent numbers.
    struct Case {
        int firstItem;
        std::vector<std::pair<int, int>> itemRows;  // item -> parent
    };
    for (const Case& c : {Case{0, {{5, 0}, {6, 5}}}, Case{5, {{5, 6}, {6, 5}}}}) {
        work->emptyTable("M8WMEI.DB");
        work->emptyTable("M8WKBN.DB");
        {
            db::Transaction tx(*work);
            if (c.firstItem == 0) {
                add("M8WMEI.DB", {{"fMisNo", "Bad"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "5"}});
            }
            add("M8WMEI.DB", {{"fMisNo", "Bad"}, {"fKouNo", 5}, {"fGyoNo", 1}, {"fHinCD", "6"}});
            add("M8WMEI.DB", {{"fMisNo", "Bad"}, {"fKouNo", 6}, {"fGyoNo", 1}, {"fHinCD", "5"}});
            for (const auto& [kouNo, parent] : c.itemRows) {
                add("M8WKBN.DB", {{"fMisNo", "Bad"}, {"fKouNo", kouNo}, {"fOKouNo", parent}});
            }
            tx.commit();
        }
        const auto before = snapshot();
        EXPECT_THROW(core::PasteWorkLines(tables(), host, kMisNo, 0, 1), core::ItemTreeError) << c.firstItem;
        EXPECT_EQ(snapshot(), before) << c.firstItem;
    }
}

}  // namespace

namespace {

rowopstest::Fields withText(rowopstest::Fields line, const char* field, const char* text) {
    for (auto& [name, value] : line) {
        if (std::string(name) == field) {
            value = db::Value(text);
            return line;
        }
    }
    line.emplace_back(field, db::Value(text));
    return line;
}

}  // namespace

// Zero lines go by quantity or price; text that is no number keeps its line, unpriced kinds stay,
// ranges follow and a range left empty takes its subtotal or tax line with it, which can empty the
// next range in turn.
TEST_F(RowOps, ZeroLinesGoAndTheRangesFollow) {
    struct Case {
        std::vector<rowopstest::Fields> lines;
        bool zeroQuantity;
        bool zeroPrice;
        std::vector<std::string> left;
    };
    const auto m = [](int kin, const char* qty) { return withText(material(kin), "fMSu", qty); };
    const auto priced = [](int kin, const char* price) { return withText(material(kin), "fMTan", price); };
    const std::vector<Case> cases = {
        // quantity 0 and 0.0 go, "abc" and a comment coded with quantity 0 stay
        {{m(10, "0"), m(20, "2"), m(30, "abc"), subtotal(1, 3), withText(rowopstest::comment(), "fMSu", "0"),
          m(40, "0.0")},
         true,
         false,
         {"0:2-1", "0:abc-1", "5:1-2", "6:0-"}},
        // the subtotal loses its only line, so the tax line over the subtotal goes as well
        {{m(10, "0"), subtotal(1, 1), tax(2, 2), m(5, "1")}, true, false, {"0:1-1"}},
        // by price only: a zero quantity stays
        {{priced(10, "0"), m(20, "0"), priced(30, "0.00"), tax(1, 3)}, false, true, {"0:0-1", "4:1-1"}},
        // neither box: nothing goes
        {{m(10, "0"), priced(20, "0")}, false, false, {"0:0-1", "0:1-1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "Zero" + std::to_string(n++);
        newEstimate(key, c.lines);
        core::DeleteZeroLines(tables(), key, 0, c.zeroQuantity, c.zeroPrice);
        EXPECT_EQ(kindsAndRanges(key, 0), c.left) << key;
        EXPECT_EQ(numbersOf(key, 0), oneTo(static_cast<int>(c.left.size()))) << key;
    }
}

// The deletion walks the items the link lines stand for; link lines themselves are never zero lines.
TEST_F(RowOps, ZeroLinesGoFromTheItemsBelowItsLinks) {
    setLineText(kMisNo, 3, 1, "fMTan", "0");
    setLineText(kMisNo, 1, 5, "fMTan", "0");
    setLineText(kMisNo, 1, 2, "fMTan", "0");  // a link line with a zero price stays
    setLineText(kMisNo, 4, 1, "fMTan", "0");  // item 4 is linked as well

    core::DeleteZeroLines(tables(), kMisNo, 1, false, true);
    EXPECT_TRUE(linesOf(kMisNo, 3).empty());
    EXPECT_EQ(numbersOf(kMisNo, 1), oneTo(4));
    EXPECT_EQ(rangeOf(kMisNo, 1, 4), "1-3");
    EXPECT_EQ(numbersOf(kMisNo, 4), std::vector<int>{1});  // not below item 1
    EXPECT_EQ(numbersOf(kMisNo, 0), oneTo(4));
}

// Items linked in a circle are each visited once, and the walk ends.
TEST_F(DamagedTree, ZeroLinesOfACircleAreDeletedOnce) {
    setLineText("Bad", 5, 2, "fMSu", "0");
    setLineText("Bad", 6, 2, "fMSu", "0");
    core::DeleteZeroLines(tables(), "Bad", 0, true, false);
    EXPECT_EQ(numbersOf("Bad", 5), std::vector<int>{1});
    EXPECT_EQ(numbersOf("Bad", 6), std::vector<int>{1});
    EXPECT_EQ(numbersOf("Bad", 0), oneTo(2));
}
