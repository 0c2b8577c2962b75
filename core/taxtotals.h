#pragma once

#include <optional>

#include "core/money.h"

// The tax and the two totals of an estimate as its header row's tax processing mode (`fZSyori`)
// makes them, for every place that shows or exports them.
namespace core {

struct TaxTotals {
    Money excluding;  // before tax
    Money tax;
    Money including;  // with tax
};

// Mode 1: the tax computed from `kin` at `rate` percent, rounded by `hasu` to whole units; mode 2:
// the tax the tax lines put into `zei`, included in `kin`; mode 3: prices include the tax, so
// `souKin` is the total with tax and the tax is what remains above it once the rate is taken out
// (rounded by `hasu`). Nothing for any other mode: each caller says what it shows then.
std::optional<TaxTotals> HeaderTaxTotals(int mode, int rate, int hasu, Money kin, Money zei, Money souKin);

}  // namespace core
