#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/value.h"

// One small construction item for the price calculators: a line of each kind they tell apart
// (0, 1, 3, the tax, subtotal and comment lines 4, 5, 6, a price-word line 7) and a link line
// carrying its sub-item's tax, factor totals and master totals. Line `first` + i is entry i.
//
//  #  kind code   fMSu fGSu fKake    fKin   fGen  fZai  fZGen fRitsu1/2 fTeiKin   other
//  0  0    1001   2    3    0.50003  2000   1500  1000  800   10 / 0    2500.1234
//  1  1    1002   4    4    1.25     4000   3000  2000  1000  0 / 5     100.0001
//  2  3    1003   1    1    (empty)  500    400   200   150   0 / 0     0.0002
//  3  4    91002  1    3             650                      (range 1-3)
//  4  5    91001  1    4             7150                     (range 1-4)
//  5  6    91003                                               comment
//  6  7    1004   3    2    2        0      0     900   900   10 / 10   0         price word 別途
//  7  0    2      1    1    9        11000  8000  5000  4000  10 / 0    0         fMKake1 1000 (tax),
//                                                                                  fMKake4 6.5, fMKake5 5.5,
//                                                                                  fMasTan 3.25, fMasGen 2.75
//  Line 0 has the master price 1000, master cost 700 and master factors 1 and 3 of 0.8 and 1.5;
//  every line has category 1, unit price "100" (a price word "0") and cost "80".
//  The link line also carries fRoumu 2000, fRGen 1500, fKeihi 1000, fKGen 800, fEKei1 300,
//  fEGen1 100, fEKei2 200, fEGen2 50; line 0 fRoumu 300, fRGen 200, fKeihi 100, fKGen 50,
//  fEKei1 10, fEGen1 5, fEKei2 7, fEGen2 3.
namespace testsupport {

using PriceLineValues = std::vector<std::pair<const char*, db::Value>>;

// The rows of the item; `posted` rows have blank numbers made 0 by the caller, except the
// factor of entry 2, which the caller must leave blank (the second element is false for it).
inline std::vector<std::pair<PriceLineValues, bool>> PriceItemLines(const std::string& key, int kouNo,
                                                                    int first = 1) {
    struct L {
        int kind;
        const char* code;
        const char* su;
        const char* gsu;
        std::optional<double> kake;
        const char* kin;
        double gen, zai, zgen;
        int r1, r2;
        double tei;
    };
    const L table[] = {
        {0, "1001", "2", "3", 0.50003, "2000", 1500, 1000, 800, 10, 0, 2500.1234},
        {1, "1002", "4", "4", 1.25, "4000", 3000, 2000, 1000, 0, 5, 100.0001},
        {3, "1003", "1", "1", std::nullopt, "500", 400, 200, 150, 0, 0, 0.0002},
        {4, "91002", "1", "3", 0.0, "650", 0, 0, 0, 0, 0, 0},
        {5, "91001", "1", "4", 0.0, "7150", 0, 0, 0, 0, 0, 0},
        {6, "91003", "0", "0", 0.0, "0", 0, 0, 0, 0, 0, 0},
        {7, "1004", "3", "2", 2.0, "0", 0, 900, 900, 10, 10, 0},
        {0, "2", "1", "1", 9.0, "11000", 8000, 5000, 4000, 10, 0, 0},
    };
    std::vector<std::pair<PriceLineValues, bool>> rows;
    int n = first;
    for (const L& l : table) {
        PriceLineValues v = {{"fMisNo", key},
                             {"fKouNo", kouNo},
                             {"fGyoNo", n},
                             {"fHinCD", l.code},
                             {"fSHin", std::atoi(l.code)},
                             {"fGyoKu", l.kind},
                             {"fHinsyu", 1},
                             {"fMei", "品"},
                             {"fMSu", l.su},
                             {"fGSu", l.gsu},
                             {"fMTan", "100"},
                             {"fMGen", "80"},
                             {"fKin", l.kin},
                             {"fGen", l.gen},
                             {"fZai", l.zai},
                             {"fZGen", l.zgen},
                             {"fRitsu1", l.r1},
                             {"fRitsu2", l.r2},
                             {"fTeiKin", l.tei}};
        if (l.kake) {
            v.emplace_back("fKake", *l.kake);
        }
        if (l.kind == 7) {
            v.emplace_back("fTanStr", "別途");
            v[10].second = "0";  // fMTan of a price-word line
        }
        if (n == first) {
            for (auto [name, value] : {std::pair{"fMasTan", 1000.0},
                                       {"fMasGen", 700.0},
                                       {"fMKake1", 0.8},
                                       {"fMKake3", 1.5},
                                       {"fRoumu", 300.0},
                                       {"fRGen", 200.0},
                                       {"fKeihi", 100.0},
                                       {"fKGen", 50.0},
                                       {"fEKei1", 10.0},
                                       {"fEGen1", 5.0},
                                       {"fEKei2", 7.0},
                                       {"fEGen2", 3.0}}) {
                v.emplace_back(name, value);
            }
        }
        if (std::string(l.code) == "2") {
            for (auto [name, value] : {std::pair{"fRoumu", 2000.0},
                                       {"fRGen", 1500.0},
                                       {"fKeihi", 1000.0},
                                       {"fKGen", 800.0},
                                       {"fEKei1", 300.0},
                                       {"fEGen1", 100.0},
                                       {"fEKei2", 200.0},
                                       {"fEGen2", 50.0},
                                       {"fMKake1", 1000.0},
                                       {"fMKake4", 6.5},
                                       {"fMKake5", 5.5},
                                       {"fMasTan", 3.25},
                                       {"fMasGen", 2.75}}) {
                v.emplace_back(name, value);
            }
        }
        rows.emplace_back(std::move(v), l.kake.has_value());
        ++n;
    }
    return rows;
}

}  // namespace testsupport
