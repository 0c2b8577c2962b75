#pragma once

#include <optional>
#include <string>
#include <string_view>

// The rules of the cover sheet's code fields that need no table: which codes a field accepts,
// the words shown beside them, the era year of the estimate date and the labour unit prices.
// Each check returns the message to refuse with, or nothing when the text is accepted.
namespace estimate {

// Refusal messages of the cover fields: what was refused, then what the field takes.
inline constexpr std::string_view kMsgRoundingCode =
    "\r\n端数入力の誤り\r\n1 (四捨五入)、2 (切り捨て)、3 (切り上げ) のいずれかを入力してください。";
inline constexpr std::string_view kMsgPriceKindCode =
    "\r\n単価区分の誤り\r\n1 (単価)、2 (原価)、3 (定価) のいずれかを入力してください。";
inline constexpr std::string_view kMsgHonorificCode =
    "\r\n敬称コードの誤り\r\n1 (御中)、2 (様)、3 (殿)、4 (自由入力) のいずれかを入力してください。";
inline constexpr std::string_view kMsgPrintTitleCode =
    "\r\n印刷表題コードの誤り\r\n1 (御見積書)、2 (御請求書)、3 (自由入力) のいずれかを入力してください。";
inline constexpr std::string_view kMsgInvoiceHasPayments =
    "明細に入金行が入力されています。入金行を削除してから印刷表題を変更してください。";
inline constexpr std::string_view kMsgTaxModeCode =
    "\r\n消費税処理区分の誤り\r\n1 (自動計算する)、2 (自動計算しない)、3 (消費税込み) "
    "のいずれかを入力してください。";
inline constexpr std::string_view kMsgTaxLinesPresent =
    "明細に消費税が入力されています。自動計算設定できません";
inline constexpr std::string_view kMsgLabourPrice =
    "\r\n労務単価入力の誤り\r\n労務単価は数値か計算式で、結果が 6 文字 (999,999 円) までです。9,999.9 "
    "を超える額は"
    "円の整数で、小数は 6 文字に収まる分だけ (1,250.5 など) 入力できます。";
inline constexpr std::string_view kMsgOrderStatusCode =
    "\r\n受注区分コードの誤り\r\n1 (未定)、2 (受注)、3 (失注) のいずれかを入力してください。";

// Word captions beside the code fields; empty for a code without a word.
std::string_view RoundingWord(std::string_view code);  // fHasu, fZHasu: 四捨五入 / 切り捨て / 切り上げ
std::string_view TaxModeWord(std::string_view code);  // fZSyori: 自動計算する / 自動計算しない / 消費税込み
std::string_view OrderStatusWord(std::string_view code);  // fJyuKu: 未定 / 受注 / 失注
std::string_view PriceKindWord(std::string_view code);    // fTanKu: 単価 / 原価 / 定価
// fKeiCD 1-3: 御中 / 様 / 殿; empty for 4 (free text) and anything else.
std::string_view HonorificFor(std::string_view code);
// fPHyo 1-2: 御見積書 / 御請求書; empty for 3 (free text) and anything else.
std::string_view PrintTitleFor(std::string_view code);

// Whether `text` is exactly one of the one-character codes "1" to "max".
bool IsCodeInRange(std::string_view text, char max);

std::optional<std::string_view> CheckRoundingCode(std::string_view text);     // fHasu, fZHasu
std::optional<std::string_view> CheckPriceKindCode(std::string_view text);    // fTanKu; empty counts as 1
std::optional<std::string_view> CheckHonorificCode(std::string_view text);    // fKeiCD
std::optional<std::string_view> CheckOrderStatusCode(std::string_view text);  // fJyuKu; empty counts as 1
std::optional<std::string_view> CheckTaxModeCode(std::string_view text, double fZei);
// The current header's fPHyo, fNyuKu and fNyukin decide whether an invoice may become another
// document.
std::optional<std::string_view> CheckPrintTitleCode(std::string_view text, std::string_view currentPHyo,
                                                    int fNyuKu, double fNyukin);

// The year of the estimate date as the cover shows it: the era year fYY2 - fWa2; blank when the
// year is blank or 0 or the difference is 0.
std::string EraYearText(std::optional<int> fYY2, int fWa2);

struct EraYear {
    int fYY2 = 0;
    int fWa2 = 0;
};
// What typing an era year stores: a non-zero year n gives fYY2 = fWa2 + n with the offset kept;
// nothing or 0 gives year 0 and the settings record's era offset `settingsWa`. Nothing for a text
// that is not a whole number.
std::optional<EraYear> ApplyEraYearText(std::string_view text, int fWa2, int settingsWa);

// A condition text of one to three ASCII digits names a remark (fBikCD of the remark master).
std::optional<int> RemarkCode(std::string_view text);

// Width in bytes of the labour unit price fields fRoumu1-fRoumu5.
inline constexpr int kLabourPriceWidth = 6;

// The stored text of a labour unit price typed as `text` over the current value `current`: empty
// gives "0"; a text beginning with "*", "+", "-" or "/" is appended to the current value and the
// whole evaluated; anything else is evaluated alone. Nothing when the text is no well-formed
// expression, divides by zero, or gives a number whose text does not fit the field.
std::optional<std::string> LabourPriceText(std::string_view text, std::string_view current);
// The display text "#,##0.###" of a stored labour unit price; blank for blank or "0".
std::string LabourPriceDisplay(std::string_view stored);

}  // namespace estimate
