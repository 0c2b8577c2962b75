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

}  // namespace
