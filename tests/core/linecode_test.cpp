#include "core/linecode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using core::CodeKind;

TEST(LineCode, OneReadOfTheCodeField) {
    struct Case {
        const char* text;
        std::optional<int> number;
        CodeKind kind;
        std::optional<int> link;
    };
    const Case cases[] = {
        {" 5", 5, CodeKind::Link, 5},
        {"5 ", 5, CodeKind::Link, 5},
        {"1", 1, CodeKind::Link, 1},
        {"-5", -5, CodeKind::None, std::nullopt},  // a number, but no code: links nothing
        {"0", 0, CodeKind::None, std::nullopt},    // item 0 is the whole estimate, never linked
        {"999", 999, CodeKind::Link, 999},
        {"1000", 1000, CodeKind::None, std::nullopt},
        {"1001", 1001, CodeKind::Item, std::nullopt},
        {"90999", 90999, CodeKind::Item, std::nullopt},
        {"91000", 91000, CodeKind::Heading, std::nullopt},
        {"91001", 91001, CodeKind::Subtotal, std::nullopt},
        {"91002", 91002, CodeKind::Tax, std::nullopt},
        {"91003", 91003, CodeKind::Comment, std::nullopt},
        {"91004", 91004, CodeKind::Payment, std::nullopt},
        {"91005", 91005, CodeKind::None, std::nullopt},
        {"99999", 99999, CodeKind::None, std::nullopt},
        {"5.0", std::nullopt, CodeKind::None, std::nullopt},
        {"abc", std::nullopt, CodeKind::None, std::nullopt},
        {"", std::nullopt, CodeKind::None, std::nullopt},
        {"   ", std::nullopt, CodeKind::None, std::nullopt},
        {"99999999999", std::nullopt, CodeKind::None, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(core::ReadCode(c.text), c.number);
        EXPECT_EQ(core::KindOfCode(c.text), c.kind);
        EXPECT_EQ(core::LinkedItemNo(c.text), c.link);
    }
}

// Every group over every kind, including kinds no line has (9, 10, 12 and a negative one).
TEST(LineCode, GroupsOfLineKinds) {
    struct Case {
        int kind;
        bool priced, amount, composite, tax, subtotal, comment, priceWord, itemName, payment, nameOnly;
    };
    const Case cases[] = {
        {-1, false, false, false, false, false, false, false, false, false, false},
        {0, true, true, false, false, false, false, false, false, false, false},
        {1, true, true, true, false, false, false, false, false, false, false},
        {2, true, true, false, false, false, false, false, false, false, false},
        {3, true, true, false, false, false, false, false, false, false, false},
        {4, false, true, false, true, false, false, false, false, false, false},
        {5, false, false, false, false, true, false, false, false, false, false},
        {6, false, false, false, false, false, true, false, false, false, false},
        {7, false, false, false, false, false, false, true, false, false, false},
        {8, false, false, false, false, false, false, false, true, false, true},
        {9, false, false, false, false, false, false, false, false, false, true},
        {10, false, false, false, false, false, false, false, false, false, true},
        {11, false, false, false, false, false, false, false, false, true, true},
        {12, false, false, false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        EXPECT_EQ(core::IsPricedLine(c.kind), c.priced);
        EXPECT_EQ(core::IsAmountLine(c.kind), c.amount);
        EXPECT_EQ(core::IsCompositeLine(c.kind), c.composite);
        EXPECT_EQ(core::IsTaxLine(c.kind), c.tax);
        EXPECT_EQ(core::IsSubtotalLine(c.kind), c.subtotal);
        EXPECT_EQ(core::IsCommentLine(c.kind), c.comment);
        EXPECT_EQ(core::IsPriceWordLine(c.kind), c.priceWord);
        EXPECT_EQ(core::IsItemNameLine(c.kind), c.itemName);
        EXPECT_EQ(core::IsPaymentLine(c.kind), c.payment);
        EXPECT_EQ(core::IsNameOnlyLine(c.kind), c.nameOnly);
    }
}

// Every boundary of the code space through every test of it.
TEST(LineCode, CodeSpaceBoundaries) {
    struct Case {
        int code;
        bool itemNo, link, aboveLinks, inClasses, item, classNumber;
        int cls;
    };
    const Case cases[] = {
        {-5, false, false, false, false, false, false, 0},
        {0, true, false, false, false, false, true, 0},
        {1, true, true, false, false, false, false, 0},
        {999, true, true, false, false, false, false, 0},
        {1000, false, false, true, true, false, true, 1},
        {1001, false, false, true, true, true, false, 1},
        {1999, false, false, true, true, true, false, 1},
        {2000, false, false, true, true, true, true, 2},  // in the item range, yet a class number
        {90999, false, false, true, true, true, false, 90},
        {91000, false, false, true, false, false, true, 91},
        {91001, false, false, true, false, false, false, 91},
        {99999, false, false, true, false, false, false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        EXPECT_EQ(core::IsItemNo(c.code), c.itemNo);
        EXPECT_EQ(core::IsLinkCode(c.code), c.link);
        EXPECT_EQ(core::IsAboveLinkCodes(c.code), c.aboveLinks);
        EXPECT_EQ(core::InItemClasses(c.code), c.inClasses);
        EXPECT_EQ(core::IsItemCode(c.code), c.item);
        EXPECT_EQ(core::IsClassNumberCode(c.code), c.classNumber);
        if (c.code >= 0) {
            EXPECT_EQ(core::ClassOfCode(c.code), c.cls);
        }
    }
    EXPECT_EQ(core::FirstCodeOfClass(5), 5001);
    EXPECT_EQ(core::LastCodeOfClass(5), 5999);
    EXPECT_EQ(core::ClassBaseCode(90), 90000);
    EXPECT_EQ(core::LastCodeOfClass(core::code::kLastClass), core::code::kLastItem);
    EXPECT_EQ(core::RunningNumberOf(45678), 678);
}

}  // namespace
