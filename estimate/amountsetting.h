#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amountrows.h"
#include "core/totals.h"
#include "platform/ui/messagebox.h"

// The amount setting (金額設定): the material unit prices (or cost unit prices) under a
// construction item, through all its sub-items, multiplied by one ratio so that the item's
// amount meets a target; each new price rounded by the band it falls in, chosen categories and
// items left alone, and the rounding remainder put on the settings record's remainder line.
namespace estimate {

// The six price bands: 0-99, 100-999, ... 1,000,000-9,999,999. A band's setting is the index of
// its list: 0 the default rounding, 1 whole units, 2 tens, ... up to the band's own size.
using BandSettings = std::array<int, 6>;
// The highest index of each band's list.
inline constexpr BandSettings kBandMaxIndex = {2, 3, 4, 5, 6, 7};

// One row of "金額変更しない品種、品名": a category and an item code, 0 when empty.
struct Exclusion {
    int category = 0;
    int code = 0;
};
using Exclusions = std::array<Exclusion, 5>;

// "kinset.dat": the band lists and the ten exclusion boxes as typed.
struct KinSettings {
    BandSettings bands{};
    std::array<std::string, 10> boxes;  // category 1, code 1, category 2, code 2, ...
    bool operator==(const KinSettings&) const = default;
};
inline constexpr std::string_view kKinSettingsFile = "kinset.dat";
// The file's bytes (CP932 comma text, CR LF).
std::string FormatKinSettings(const KinSettings& settings);
// Reads the file's bytes: a band that cannot be read (a missing line or item, no number, an index
// beyond its list) takes its default from `defaults`; boxes that are missing stay empty.
KinSettings ParseKinSettings(std::string_view bytes, const BandSettings& defaults);

// --- the rules ---

// Whether a line of category `category` and item code `code` may change: false when an exclusion
// row matches it (a row of two zeros is ignored; a zero in a row matches anything).
bool IsChangeable(const Exclusions& exclusions, int category, int code);
// The power of ten a new price of `price` rounds to: its band's index − 1; −1 (the default
// rounding) for a price in no band (negative, above 9,999,999, between two bands such as 99.5).
int BandDigits(const BandSettings& bands, double price);
// The new price: `price` × `ratio` rounded by `fHasu` to 10^digits, or with digits −1 to
// PriceDecimals places.
double ScaledPrice(double price, double ratio, int digits, int fHasu);

// The target and exclusion boxes checked at OK; the refusal and the box to focus (0 the target,
// 1-10 the exclusion boxes in file order) when they are wrong.
struct KinInput {
    double target = 0;
    Exclusions exclusions{};
};
struct KinCheck {
    std::optional<KinInput> input;
    ui::Message refusal;
    int focus = 0;
};
KinCheck ValidateKinInput(std::string_view target, const std::array<std::string, 10>& boxes);

// The current amounts of item `kouNo` of estimate `misNo` (0: the whole estimate): estimate amount
// and cost amount.
std::array<double, 2> CurrentAmounts(const core::CalcTables& tables, std::string_view misNo, int kouNo);

// --- the work ---

struct AmountSettingRequest {
    int mode = 0;  // 0 the estimate amount ("見積計"), 1 the cost amount ("原価計")
    double target = 0;
    double current = 0;  // the item's current amount of the mode
    BandSettings bands{};
    Exclusions exclusions{};
};

// The ratio, or the refusal to show (nothing changes).
struct AmountRatio {
    double ratio = 0;
    std::string refusal;  // a target that would need negative prices
};

class AmountSetting {
public:
    // Works on estimate `misNo` (the estimate itself, or its scratch copy) for item `kouNo` (0:
    // the whole estimate). Header values (price and tax rounding, tax rate) are read from that
    // estimate's own header row.
    AmountSetting(const core::CalcTables& tables, core::TotalsHost& host, std::string misNo, int kouNo,
                  AmountSettingRequest request);

    // The ratio that brings the item to the target: the material amount not held fixed scaled to
    // what remains of the target beside the rest of the item's amounts. 0 when there is no material
    // amount, or all of it is held fixed. A circle of link lines throws core::ItemTreeError.
    AmountRatio ComputeRatio();

    // Scales the item with `ratio`, puts the remainder on the remainder line and recomputes the
    // item's totals up to the header, in one transaction: on any failure nothing has changed.
    // `realEstimate`: the remainder line's tax-included price follows its new price. A circle of
    // link lines throws core::ItemTreeError.
    void Apply(double ratio, bool realEstimate);

    // The remainder line found by the last Apply: (item, line); nothing when there was none.
    std::optional<std::pair<int, int>> RemainderLine() const;

private:
    struct Header;
    double fixedAmount(int item, core::ItemPath& path);
    void scaleItem(int item, double ratio, const Header& header, core::ItemPath& path);
    void correctRemainder(const Header& header, bool realEstimate);

    core::CalcTables tables_;
    core::TotalsHost& host_;
    std::string key_;
    int kouNo_;
    AmountSettingRequest request_;
    int remainderKouNo_ = 0;
    int remainderGyoNo_ = 0;
    std::optional<int> fHaHin_;
    std::optional<int> fHaHinCD_;
};

// What the user is told when the amount reached differs from the target (by half a yen or more):
// prices are rounded one by one, and only a remainder line of quantity 1 takes up the rest.
// Empty when the target was met.
std::string TargetMissedMessage(double target, double reached, bool remainderLine);

// --- the scratch copy and its preview ---

// The fixed key of the scratch copy the preview is computed on.
inline constexpr std::string_view kScratchKey = "FrmMis_zzz";

// Copies every row of estimate `from` (header, items, lines, memo, grid layouts) under the key
// `to`, in one transaction; rows already under `to` are removed first.
void CopyEstimateRows(const core::CalcTables& tables, std::string_view from, std::string_view to);

// One line of an item as the preview shows it: the estimate's values and, when the copy has a line
// of the same item and number, the copy's.
struct PreviewLine {
    int fGyoNo = 0;
    std::string fHinCD;
    std::string fMei;
    std::string fMSu;
    std::string fTani;
    std::string fMTan;
    std::string fKin;
    std::string fMGen;
    std::string fGen;
    std::optional<std::string> fNewMTan;
    std::optional<std::string> fNewKin;
    std::optional<std::string> fNewMGen;
    std::optional<std::string> fNewGen;
};
// The lines of item `kouNo` of `key` paired with those of `scratchKey`, in line order; one read of
// each.
std::vector<PreviewLine> PreviewLines(const core::CalcTables& tables, std::string_view key,
                                      std::string_view scratchKey, int kouNo);
// A number cell of the preview: thousands separators, at most three decimals, zero empty; a text
// that is no number as it stands.
std::string PreviewNumberText(std::string_view value);

// The amounts before and after of the preview: the whole estimate (item 0, from the headers) or
// an item (from its link lines' unit price or cost); nothing for an item without a link line.
struct PreviewAmounts {
    double before = 0;
    double after = 0;
    std::string name;  // the item's name (the link line's fMei, or the estimate's fKMei)
};
std::optional<PreviewAmounts> PreviewItemAmounts(const core::CalcTables& tables, std::string_view key,
                                                 std::string_view scratchKey, int kouNo, bool cost);

}  // namespace estimate
