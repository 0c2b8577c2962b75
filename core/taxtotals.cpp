/*
 * Works out an estimate's net amount, tax and gross amount so that net plus tax equals gross in
 * each mode, one of the three being derived from the others.
 */
#include "core/taxtotals.h"

#include "core/rounding.h"

namespace core {

std::optional<TaxTotals> HeaderTaxTotals(int mode, int rate, int hasu, Money kin, Money zei, Money souKin) {
    TaxTotals t;
    switch (mode) {
        case 1:
            t.excluding = kin;
            t.tax = Money::fromReal(RoundAmount(hasu, 0, kin.toReal() * rate / 100));
            t.including = kin + t.tax;
            return t;
        case 2:
            t.including = kin;
            t.tax = zei;
            t.excluding = kin - zei;
            return t;
        case 3:
            t.including = souKin;
            // A rate of -100 % leaves nothing to divide by; no tax can be taken out then.
            t.excluding = rate == -100
                              ? souKin
                              : Money::fromReal(RoundAmount(hasu, 0, souKin.toReal() * 100 / (100 + rate)));
            // Taken as the remainder, not rounded by itself: 1100 at 10 % gives 1000 excluding and
            // 100 tax.
            t.tax = souKin - t.excluding;
            return t;
        default:
            return std::nullopt;
    }
}

}  // namespace core
