/*
 * Tests the path from a raw record to a visitor's member. The byte at the front of a record picks
 * the member that takes it, and a second visitor layer decodes the record and hands on its objects
 * one at a time. Both visitors defined here append a short name to a list for each call, so a test
 * compares one list and checks the choice of member, the number of calls and their order together.
 */
#include "layoutfile/recordvisitor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "layoutfile/layoutrecords.h"

namespace {

namespace le = layouteditor;

// Notes which member took each record, with the text kind where one is passed.
class Log final : public le::RecordVisitor {
public:
    std::vector<std::string> calls;
    void onHeader(le::Record) override { calls.push_back("header"); }
    void onTextLines(le::RecordKind kind, le::Record) override {
        // Kinds 1, 2 and 3 share this member, so the kind becomes part of the name: kind 2 is
        // noted as "text2".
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
        // Apart from the kind in byte 0 the record is all zeros, so nothing but that byte can
        // decide the member.
        std::string record(225, '\0');
        // Where char is signed, 0xFF is stored as a negative value; it still has to count as an
        // unlisted kind and be passed over.
        record[0] = static_cast<char>(c.kind);
        // A fresh log for each kind keeps the calls of earlier cases out of the comparison.
        Log log;
        le::VisitRecord(le::Record(record.data(), record.size()), log);
        EXPECT_EQ(log.calls,
                  c.call == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
    // An empty record has no kind byte to read, so no member may be called.
    Log log;
    le::VisitRecord(le::Record(), log);
    EXPECT_TRUE(log.calls.empty());
}

// Notes every object the decoding layer hands on, by its kind and z-order (a header by its version).
class Objects final : public le::DecodingRecordVisitor {
public:
    std::vector<std::string> calls;

private:
    void header(const le::PageHeader& h) override { calls.push_back("header" + std::to_string(h.version)); }
    void legacyHeader(const le::LegacyHeader& h) override {
        calls.push_back("legacyHeader" + std::to_string(h.version));
    }
    void shape(const le::Shape& s) override { calls.push_back("shape" + std::to_string(s.z)); }
    void printItem(const le::PrintItem& p) override { calls.push_back("item" + std::to_string(p.z)); }
};

// Objects of one band, told apart by their z-order.
template <class Object>
std::vector<Object> slots(std::uint8_t band, std::initializer_list<std::int32_t> zs) {
    std::vector<Object> objects;
    for (const std::int32_t z : zs) {
        // The z values are kept in the order given, unsorted, so {3, 1, 2} puts z-order 3 in the
        // first slot.
        objects.emplace_back().band = band;
        objects.back().z = z;
    }
    return objects;
}

// Every slot of a record reaches its member, in slot order, whichever record size holds it; the
// header goes to the member of its format.
TEST(DecodingRecordVisitor, EveryObjectOfARecordInSlotOrderInEitherFormat) {
    std::vector<std::string> records;
    // The encoder writes straight into the string just added. Its RecordOut serves for that one
    // call, because the next add may move the strings.
    const auto add = [&records](std::size_t size, const auto& encode) {
        records.emplace_back(size, '\0');
        encode(le::RecordOut(records.back().data(), size));
    };
    add(le::kFullRecordSize, [](le::RecordOut r) { le::encodePageHeader({.version = 500}, r); });
    // The z-orders are out of sequence on purpose: a decoder that sorted them would give 1, 2, 3
    // and fail the comparison.
    add(le::kFullRecordSize, [](le::RecordOut r) { le::encodeShapes(slots<le::Shape>(2, {3, 1, 2}), r); });
    add(le::kFullRecordSize, [](le::RecordOut r) {
        le::encodePrintItems(slots<le::PrintItem>(1, {7, 5}), r);
    });
    add(le::kLegacyRecordSize, [](le::RecordOut r) {
        le::LegacyHeader h;
        h.version = 202;
        le::encodeLegacyHeader(h, r);
    });
    // Legacy shapes arrive at the same shape() member as the full ones, while the legacy header
    // has a member of its own.
    add(le::kLegacyRecordSize, [](le::RecordOut r) {
        le::encodeLegacyShapes(slots<le::LegacyShape>(3, {9, 8}), r);
    });

    Objects objects;
    // One visitor takes all the records, so the list also shows the order across records.
    for (const std::string& r : records) {
        le::VisitRecord(le::Record(r.data(), r.size()), objects);
    }
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"header500", "shape3", "shape1", "shape2", "item7",
                                                       "item5", "legacyHeader202", "shape9", "shape8"}));
}

}  // namespace
