/*
 * Reads the number out of a detail line's code and sorts it into a CodeKind. A null field or a
 * text that is no number ends as nullopt or CodeKind::None, not as an error. LinkedItemNo returns
 * the code itself, since on a link line the code is the number of the linked item.
 */
#include "core/linecode.h"

#include "platform/db/field.h"
#include "platform/text/format.h"

namespace core {

std::optional<int> ReadCode(std::string_view text) {
    return text::parseInt(text);
}

std::optional<int> ReadCode(const db::Field& code) {
    if (code.isNull()) {
        return std::nullopt;
    }
    return ReadCode(code.asString());
}

CodeKind KindOfCode(int code) {
    // The link test comes first, so a code that met both range tests would count as a link.
    if (IsLinkCode(code)) {
        return CodeKind::Link;
    }
    if (IsItemCode(code)) {
        return CodeKind::Item;
    }
    switch (code) {
        case code::kHeading:
            return CodeKind::Heading;
        case code::kSubtotal:
            return CodeKind::Subtotal;
        case code::kTax:
            return CodeKind::Tax;
        case code::kComment:
            return CodeKind::Comment;
        case code::kPayment:
            return CodeKind::Payment;
        default:
            return CodeKind::None;
    }
}

CodeKind KindOfCode(std::string_view text) {
    const std::optional<int> n = ReadCode(text);
    return n ? KindOfCode(*n) : CodeKind::None;
}

std::optional<int> LinkedItemNo(std::string_view code) {
    const std::optional<int> n = ReadCode(code);
    if (!n || !IsLinkCode(*n)) {
        return std::nullopt;
    }
    return n;
}

std::optional<int> LinkedItemNo(const db::Field& code) {
    const std::optional<int> n = ReadCode(code);
    if (!n || !IsLinkCode(*n)) {
        return std::nullopt;
    }
    return n;
}

}  // namespace core
