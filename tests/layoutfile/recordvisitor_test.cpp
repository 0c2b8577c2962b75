#include "layoutfile/recordvisitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace le = layouteditor;

// Notes which member took each record, with the text kind where one is passed.
class Log final : public le::RecordVisitor {
public:
    std::vector<std::string> calls;
    void onHeader(le::Record) override { calls.push_back("header"); }
    void onTextLines(le::RecordKind kind, le::Record) override {
        calls.push_back("text" + std::to_string(kind));
    }
    void onRunningTotal(le::Record) override { calls.push_back("runningTotal"); }
    void onShapes(le::Record) override { calls.push_back("shapes"); }
    void onPictures(le::Record) override { calls.push_back("pictures"); }
    void onFreeText(le::Record) override { calls.push_back("freeText"); }
    void onPrintItems(le::Record) override { calls.push_back("printItems"); }
    void onRuleGrids(le::Record) override { calls.push_back("ruleGrids"); }
    void onDetailGrid(le::Record) override { calls.push_back("detailGrid"); }
    void onTakeOffGrid(le::Record) override { calls.push_back("takeOffGrid"); }
    void onExtraDesigns(le::Record) override { calls.push_back("extraDesigns"); }
};

TEST(VisitRecord, EachKindReachesItsMemberAndOthersArePassedOver) {
    const struct {
        int kind;
        const char* call;  // nullptr: passed over
    } cases[] = {
        {0, "header"},        {1, "text1"},    {2, "text2"},        {3, "text3"},     {4, "shapes"},
        {5, "pictures"},      {6, "freeText"}, {7, "printItems"},   {8, "ruleGrids"}, {9, "runningTotal"},
        {10, "detailGrid"},   {11, nullptr},   {12, "takeOffGrid"}, {13, nullptr},    {14, nullptr},
        {15, "extraDesigns"}, {16, nullptr},   {0xFF, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string record(225, '\0');
        record[0] = static_cast<char>(c.kind);
        Log log;
        le::VisitRecord(le::Record(record.data(), record.size()), log);
        EXPECT_EQ(log.calls,
                  c.call == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
    Log log;
    le::VisitRecord(le::Record(), log);
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
