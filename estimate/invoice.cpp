/*
 * Works out an invoice's sales and tax from the estimate header's totals, by its tax mode, and
 * tells whether an estimate has a payment line.
 */
#include "estimate/invoice.h"

#include <string>

#include "core/linecode.h"
#include "core/rounding.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

InvoiceAmounts InvoiceSalesAndTax(db::Table& header) {
    // A mode that doesn't parse counts as 0 and reaches the default case, which leaves `a` as
    // constructed.
    const int mode = text::parseInt(header.field("fZSyori").asString()).value_or(0);
    const int rounding = text::parseInt(header.field("fZHasu").asString()).value_or(0);
    const double rate = header.field("fZRitsu").asFloat();
    const double total = header.field("fKin").asFloat();
    InvoiceAmounts a;
    switch (mode) {
        case 1:
            a.tax = core::RoundAmount(rounding, 0, total * rate / 100);
            a.sales = total;
            break;
        case 2:
            a.tax = header.field("fZei").asFloat();
            a.sales = total - a.tax;
            break;
        case 3: {
            const double included = header.field("fSouKin").asFloat();
            // The net amount is rounded and the tax is the remainder, so both add up to the
            // included total: 1100 at 10% gives net 1000, tax 100.
            a.tax = included - core::RoundAmount(rounding, 0, included * 100 / (rate + 100));
            a.sales = included - a.tax;
            break;
        }
        default:
            break;
    }
    return a;
}

bool HasPaymentLine(db::Session& work, std::string_view key) {
    db::Table lines(work, "ZOLTINI6", "M8MEISAI.DB");
    lines.open();
    // The range must be set before locate, so that only lines under `key` are searched.
    lines.setRange({db::Value(std::string(key))}, {db::Value(std::string(key))});
    return lines.locate("fGyoKu", db::Value(core::linekind::kPayment));
}

}  // namespace estimate
