#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Table;
}  // namespace db

// The amount summary of an estimate (金額表示): its totals, split, tax and labour figures as the
// rows of a two-column grid, computed from the estimate's header row.
namespace estimate {

// The header values the summary shows. Empty fields read 0.
struct AmountSummaryHeader {
    double fKin = 0;
    double fGenka = 0;
    double fTeiKin = 0;
    double fZai = 0;
    double fRKin = 0;
    double fKKin = 0;
    double fTa0Kin = 0;
    double fTa1Kin = 0;
    double fTa2Kin = 0;
    double fZei = 0;
    double fSouKin = 0;
    int fZSyori = 0;  // 1 computed, 2 from the tax lines, 3 prices include the tax
    int fZRitsu = 0;
    int fZHasu = 0;
    double fBuKin = 0;   // labour-factor total without composite lines
    double fBuKin2 = 0;  // ... with them
    double fRoumu1 = 0;
    int fPHyo = 0;  // 2: an invoice
    double fZenSei = 0;
    double fNyukin = 0;
};

// The current row of a header table ("M8KENMEI.DB").
AmountSummaryHeader AmountSummaryHeaderOf(db::Table& header);

struct AmountSummaryRow {
    std::string label;
    std::string value;
    // The value is drawn on green (the split and labour rows), else on navy.
    bool green = false;
};

// The 17 rows of the summary, and four more (21) for an invoice (`fPHyo` 2). `bunMei1` and
// `bunMei2` name the two user categories of rows 8 and 9 (an empty name leaves the label empty).
std::vector<AmountSummaryRow> AmountSummaryRows(const AmountSummaryHeader& header, std::string_view bunMei1,
                                                std::string_view bunMei2);

}  // namespace estimate
