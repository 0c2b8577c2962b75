/*
 * Turns the typed text of cover sheet codes, years and prices into values to store, words to show
 * or refusals, keeping no state and opening no table. The Check functions only return a message,
 * so the caller does the refusing and the storing. The era year and labour price rules come in
 * pairs, one for what typing stores and one for what is shown, and the two of a pair must stay in
 * step.
 */
#include "estimate/coverrules.h"

#include <cmath>

#include "core/expression.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

std::string_view wordOf(std::string_view code, std::string_view w1, std::string_view w2,
                        std::string_view w3) {
    if (code == "1") {
        return w1;
    }
    if (code == "2") {
        return w2;
    }
    if (code == "3") {
        return w3;
    }
    return {};
}

bool isOperator(char c) {
    return c == '*' || c == '+' || c == '-' || c == '/';
}

}  // namespace

std::string_view RoundingWord(std::string_view code) {
    return wordOf(code, "四捨五入", "切り捨て", "切り上げ");
}
std::string_view TaxModeWord(std::string_view code) {
    return wordOf(code, "自動計算する", "自動計算しない", "消費税込み");
}
std::string_view OrderStatusWord(std::string_view code) {
    return wordOf(code, "未定", "受注", "失注");
}
std::string_view PriceKindWord(std::string_view code) {
    return wordOf(code, "単価", "原価", "定価");
}
std::string_view HonorificFor(std::string_view code) {
    return wordOf(code, "御中", "様", "殿");
}
std::string_view PrintTitleFor(std::string_view code) {
    return wordOf(code, "御見積書", "御請求書", "");
}

// `max` is a character such as '3', not a number, since the test compares characters. Text such as
// "12" fails on its length, and empty text fails before `text[0]` is read.
bool IsCodeInRange(std::string_view text, char max) {
    return text.size() == 1 && text[0] >= '1' && text[0] <= max;
}

std::optional<std::string_view> CheckRoundingCode(std::string_view text) {
    if (IsCodeInRange(text, '3')) {
        return std::nullopt;
    }
    return kMsgRoundingCode;
}

std::optional<std::string_view> CheckPriceKindCode(std::string_view text) {
    if (text.empty() || IsCodeInRange(text, '3')) {
        return std::nullopt;
    }
    return kMsgPriceKindCode;
}

std::optional<std::string_view> CheckHonorificCode(std::string_view text) {
    if (IsCodeInRange(text, '4')) {
        return std::nullopt;
    }
    return kMsgHonorificCode;
}

std::optional<std::string_view> CheckOrderStatusCode(std::string_view text) {
    if (text.empty() || IsCodeInRange(text, '3')) {
        return std::nullopt;
    }
    return kMsgOrderStatusCode;
}

std::optional<std::string_view> CheckTaxModeCode(std::string_view text, double fZei) {
    if (!IsCodeInRange(text, '3')) {
        return kMsgTaxModeCode;
    }
    // A non-zero fZei blocks code 1 alone; codes 2 and 3 pass with the same amount.
    if (text == "1" && fZei != 0) {
        return kMsgTaxLinesPresent;
    }
    return std::nullopt;
}

std::optional<std::string_view> CheckPrintTitleCode(std::string_view text, std::string_view currentPHyo,
                                                    int fNyuKu, double fNyukin) {
    if (!IsCodeInRange(text, '3')) {
        return kMsgPrintTitleCode;
    }
    // Keeping "2" passes whatever the payments. With fNyuKu 0 and fNyukin 5000, a change from "2"
    // to "1" is refused.
    if (currentPHyo == "2" && text != "2" && fNyuKu == 0 && fNyukin != 0) {
        return kMsgInvoiceHasPayments;
    }
    return std::nullopt;
}

std::string EraYearText(std::optional<int> fYY2, int fWa2) {
    if (!fYY2 || *fYY2 == 0 || *fYY2 - fWa2 == 0) {
        return {};
    }
    return std::to_string(*fYY2 - fWa2);
}

std::optional<EraYear> ApplyEraYearText(std::string_view text, int fWa2, int settingsWa) {
    int n = 0;
    if (!text.empty()) {
        const auto parsed = text::parseInt(text);
        if (!parsed) {
            return std::nullopt;
        }
        n = *parsed;
    }
    if (n == 0) {
        return EraYear{0, settingsWa};
    }
    // With fWa2 2018, typing 6 stores 2024, and EraYearText later gives 2024 - 2018 = 6 back.
    return EraYear{fWa2 + n, fWa2};
}

std::optional<int> RemarkCode(std::string_view text) {
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return text::parseInt(text);
}

std::optional<std::string> LabourPriceText(std::string_view text, std::string_view current) {
    if (text.empty()) {
        return std::string("0");
    }
    std::string expression(text);
    // A leading sign is an operator here, not part of the number: "-5" over "100" becomes "100-5"
    // and gives 95.
    if (isOperator(text.front())) {
        expression = std::string(current.empty() ? std::string_view("0") : current) + expression;
    }
    if (core::ExpressionHasError(expression)) {
        return std::nullopt;
    }
    // Division by zero is reported through the callback, so the flag has to be read after the
    // evaluation.
    bool dividedByZero = false;
    double value = 0;
    try {
        value = core::EvalExpression(expression, [&](const std::string&) { dividedByZero = true; });
    } catch (const core::ExpressionError&) {
        return std::nullopt;
    }
    if (dividedByZero || !std::isfinite(value)) {
        return std::nullopt;
    }
    std::string stored = text::floatToStr(value);
    // The limit is on the result's text, not on what was typed: 1250.5 takes 6 characters and
    // fits, 1000000 takes 7 and does not.
    if (stored.size() > static_cast<std::size_t>(kLabourPriceWidth)) {
        return std::nullopt;
    }
    return stored;
}

std::string LabourPriceDisplay(std::string_view stored) {
    if (stored.empty() || stored == "0") {
        return {};
    }
    const auto value = text::parseFloat(stored);
    // A stored text that does not parse as a number is shown as it stands.
    if (!value) {
        return std::string(stored);
    }
    return text::formatFloat("#,##0.###", *value);
}

}  // namespace estimate
