#pragma once

#include <string_view>

namespace db {
class Session;
class Table;
}  // namespace db

// The billing account an invoice keeps on its header: this month's sales and tax from the
// estimate totals, the amount billed and the amount carried over.
namespace estimate {

struct InvoiceAmounts {
    double sales = 0;  // 当月売上額
    double tax = 0;    // 消費税
};

// Sales and tax by the tax mode fZSyori of `header` (M8KENMEI.DB): 1 tax on the total, 2 the tax
// lines' total inside it, 3 tax taken out of the tax-included total; any other mode 0 and 0.
InvoiceAmounts InvoiceSalesAndTax(db::Table& header);

// 当月請求額: previous billing + sales + tax - payment.
inline double BilledAmount(double zenSei, const InvoiceAmounts& a, double nyukin) {
    return zenSei + (a.sales + a.tax) - nyukin;
}
// 前月繰越額: previous billing - payment.
inline double CarriedAmount(double zenSei, double nyukin) {
    return zenSei - nyukin;
}

// Whether estimate `key` has a payment line (kind 11) in the work tables of `work`.
bool HasPaymentLine(db::Session& work, std::string_view key);

}  // namespace estimate
