#pragma once

#include <array>
#include <optional>

#include "core/money.h"

// Rounding of amounts and prices. Modes: 0 and 1 half up, 2 truncate, 3 up, any other value no
// rounding; every mode works on the magnitude and puts the sign back, so 1 is half away from zero,
// 2 toward zero and 3 away from zero.
namespace core {

// Calculation settings of the estimating program, loaded from the settings record when the main
// window is created and again when the environment settings are confirmed.
inline int QtyDecimals = 3;     // decimals of quantities (0-3)
inline int PriceDecimals = 1;   // decimals of unit prices (0 or 1)
inline int QtyRounding = 1;     // rounding mode of quantities
inline int AmountRounding = 1;  // rounding mode of line amounts, always to 0 decimals
inline int CostQtyMode = 1;  // 1: cost amount = cost quantity × cost price; 2: estimate quantity × cost price

// The settings record's fields behind the calculation settings; an empty field is nullopt.
struct CalcSettingFields {
    std::optional<int> fSuSyo;   // QtyDecimals
    std::optional<int> fTanSyo;  // PriceDecimals
    std::optional<int> fSuHa;    // QtyRounding
    std::optional<int> fKinHa;   // AmountRounding
    std::optional<int> fGSyori;  // CostQtyMode
};

// Sets the five calculation settings from the settings record; an empty field gives its default
// (3, 1, 1, 1, 1).
void ApplyCalcSettings(const CalcSettingFields& fields);

// `value` rounded to `digits` decimals by `mode`. Digits of 0 or below round to units; 4 or more
// keep every decimal of the money form. Never fails.
double RoundAmount(int mode, int digits, Money value);

// The same for a computed real, converted to the money form first (nearest ten-thousandth, a tie
// to the even digit). Throws MoneyRangeError when the value does not fit the money form.
double RoundAmount(int mode, int digits, double value);

// RoundAmount(mode, digits, value × (100 + rate) / 100), the product taken exactly and converted
// to the money form with a tie to the even digit. `rate` is in whole percent (the tax rate).
// Throws MoneyRangeError when the product does not fit the money form.
double RoundWithRate(int mode, int digits, int rate, Money value);
double RoundWithRate(int mode, int digits, int rate, double value);

// `value` rounded by `mode` to a multiple of 10^digits (digits 0 or more): the one rounding of a
// price to a place (10, 100, …) that formulas, bulk conversions and the item master's bulk change
// share. Throws MoneyRangeError when value / 10^digits does not fit the money form.
double RoundToPlace(int mode, int digits, double value);

// The settings record's price-band fields `fTHasu1` to `fTHasu6` (an empty field reads 0). A band
// value s rounds a formula price to a multiple of 10^(s − 1); 0 leaves the default rounding.
using PriceBands = std::array<int, 6>;

// The band setting of the band into which `price` falls, minus 1; −1 when the price falls in no
// band (negative, or a fraction between two bands such as 99.5) or its band has no setting.
int PriceBandDigits(double price, const PriceBands& bands);

// The rounding of a price computed by a composite or automatic formula. `digit` is the formula's
// own rounding digit (nullopt when it has none, so the price band decides); `hasu` is the
// estimate header's `fHasu`. With no digit from either, the price rounds to PriceDecimals places.
// Throws MoneyRangeError when the price does not fit the money form.
double RoundFormulaPrice(double price, std::optional<int> digit, int hasu, const PriceBands& bands);

}  // namespace core
