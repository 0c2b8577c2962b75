#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/tfrmqr0.h"

namespace core {
class SettingsRecord;
}  // namespace core
namespace db {
class Table;
}  // namespace db

// The print items that describe an estimate as a whole (title, dates, customer, totals and tax,
// conditions, own company, memo), filled into the labels of a loaded layout.
namespace printing {

// What the estimate window's material summary gives the headers of material-summary and
// purchase-order reports. Read only.
class MaterialSummarySource {
public:
    virtual ~MaterialSummarySource() = default;
    // The text of a column of the summary's last row; empty when it has none.
    virtual std::string LastRowText(int Column) const = 0;
    // The construction items the summary covers; empty for the whole estimate.
    virtual std::vector<int> FMatItems() const = 0;
};

// The labels of the header items in the seven page designs of one band of a form, each item's
// looked up once: a run fills the same labels for every estimate.
class HeaderItemLabels {
public:
    // The labels of item `item` under band `band` of `form`, design by design; empty when no
    // design prints it. Found again once the form's printables change.
    const std::vector<printables::TZEQRLabel*>& Of(const TFrmQr0& form, int band, int item);

private:
    const TFrmQr0* form_ = nullptr;
    int band_ = 0;
    std::uint64_t version_ = 0;
    std::vector<std::optional<std::vector<printables::TZEQRLabel*>>> byItem_;
};

// What a run that fills the header items of one estimate after another keeps from one to the
// next: what stays the same through the run, read once. For a run that changes neither the
// settings record nor the own companies.
struct HeaderLabelRun {
    std::optional<std::pair<std::string, std::string>> BunMei;  // fBunMei(1), fBunMei(2)
    std::optional<double> Day;                                  // the day DayTexts are of
    std::array<std::string, 4> DayTexts;                        // items 039-042
    // The own company looked up last: its code, and its items (unset: the code has no row).
    std::optional<std::int64_t> CompanyCode;
    std::optional<std::vector<std::pair<int, std::string>>> Company;
    // The labels filled, of one band.
    HeaderItemLabels Labels;
};

// Where the header values come from.
struct HeaderLabelSources {
    db::Table& Ken;  // "M8KENMEI.DB"; moved to the estimate's row
    db::Table& Mei;  // "M8MEISAI.DB"; left where it stood
    db::Table& Mem;  // "M6memo.db"
    db::Table& Sya;  // "M8SYA.db"; opened for the look-up when closed, and closed again
    const core::SettingsRecord& Settings;
    std::string MisNo;  // the estimate
    // The estimate window's material summary; null: none yet, its values print empty.
    const MaterialSummarySource* Materials = nullptr;
    // Today's date (days since 1899-12-30); unset: the system date.
    std::function<double()> Today;
    // The caller has just located the estimate's row on Ken: it is read where it stands.
    bool KenOnRow = false;
    // Kept by a run over many estimates, which looks the own company and the memo up only for a
    // layout that prints them; null: everything is read for this estimate.
    HeaderLabelRun* Run = nullptr;
    // The caller's Mem stands on the estimate's memo row: it is read where it stands.
    bool MemOnRow = false;
};

// Sets the header print items of band `Band` for all seven page designs from the estimate
// MisNo. ReportKind selects the kind-specific items (2 and 5 material summary, 3 cost details,
// 4 item master: no tax or own company); ZeroBlank leaves zero totals blank; without
// PrintSubmitDate the submission year, month and day stay blank. An estimate without a header row
// gets only the values that do not come from it.
void FillHeaderLabels(TFrmQr0& Form, const HeaderLabelSources& Sources, int ReportKind, bool ZeroBlank,
                      bool PrintSubmitDate, int Band);

// Today's era, year of the era, month and day (items 039-042) into the labels under `Prefix`;
// `Today` in days since 1899-12-30.
void FillTodayLabels(const TFrmQr0& Form, int Prefix, double Today);

}  // namespace printing
