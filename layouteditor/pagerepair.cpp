/*
 * Corrects the page values of a layout in place and collects one note for each thing the user
 * should know. The order matters: the paper and margins are settled first, because the row check
 * of every layout calculates with them. Each text passes length() or count() before number()
 * converts it, so what is left is either empty or a plain non-negative number.
 */
#include "layouteditor/pagerepair.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layouteditor/layoutpage.h"
#include "layouteditor/pagedesigncheck.h"

namespace layouteditor {

namespace {

constexpr int kCustomPaper = 10;
constexpr int kA4 = 1;
// Indexed by the LayoutTable column number, so the order must follow the column constants.
constexpr const char* kBandNames[] = {"", "ﾍｯﾀﾞｰ", "明細ﾀｲﾄﾙ", "明細", "ﾌｯﾀｰ", "明細の行数"};

std::string rowField(int layoutNo, int column) {
    return "ﾚｲｱｳﾄ " + std::to_string(layoutNo) + " の" + kBandNames[column];
}

// Expects a text that length() or count() has accepted; an emptied one counts as 0.
long double number(const std::string& text) {
    return text.empty() ? 0 : std::strtold(text.c_str(), nullptr);
}

std::string millimetreText(long double mm) {
    return MillimetreText(mm * 10, false);
}

class Repair {
public:
    explicit Repair(LayoutDocument& layout) : layout_(layout), p_(layout.Page) {}

    std::vector<std::string> run() {
        const bool custom = p_.cPgSize == kCustomPaper;
        // Unusable custom sizes are emptied for every paper, but the user is told only when the
        // custom paper is the chosen one.
        length(p_.ePgWidth, "ｶｽﾀﾑ用紙 横", custom);
        length(p_.ePgHeigh, "ｶｽﾀﾑ用紙 縦", custom);
        // One missing side is enough to give up the custom paper, including a side that was
        // emptied just above.
        if (custom && (number(p_.ePgWidth) <= 0 || number(p_.ePgHeigh) <= 0)) {
            p_.cPgSize = kA4;
            p_.ePgWidth.clear();
            p_.ePgHeigh.clear();
            notes_.push_back("ｶｽﾀﾑ用紙の大きさがないため、用紙を A4 にしました。");
        }
        length(p_.eYohaku1, "余白 左", true);
        length(p_.eYohaku2, "余白 上", true);
        length(p_.eYohaku3, "余白 右", true);
        length(p_.eYohaku4, "余白 下", true);
        count(p_.ePgSta, "ﾍﾟｰｼﾞ印刷 開始");
        count(p_.ePgInt, "ﾍﾟｰｼﾞ印刷 初期値");
        // Read only now, so that a paper just switched to A4 is measured as A4.
        const long double paper = PaperSize(layout_).second;
        const long double margins = number(p_.eYohaku2) + number(p_.eYohaku4);
        for (int d = 1; d <= kLayoutCount; ++d) {
            LayoutRow& row = p_.LayoutTable[static_cast<std::size_t>(d - 1)];
            // Layouts 1 and 2 are checked even without a name.
            if (d > 2 && row[kNameColumn].empty()) {
                continue;
            }
            for (int column = kHeaderColumn; column <= kFooterColumn; ++column) {
                std::string& text = row[static_cast<std::size_t>(column)];
                if (length(text, rowField(d, column), true) && number(text) > paper) {
                    notes_.push_back(rowField(d, column) + " " + text + " mm は用紙の長さ " +
                                     millimetreText(paper) + " mm を超えています。");
                }
            }
            std::string& rows = row[kRowsColumn];
            if (!count(rows, rowField(d, kRowsColumn)) || row[kAutoColumn] == "1") {
                continue;
            }
            const long double detail = number(row[kDetailColumn]);
            const long double wanted = number(rows);
            // Only rows that are longer than the whole paper by themselves are cut. On 297 mm with
            // a detail height of 10 mm, 29 rows stay even if the bands leave less room, while 30
            // rows are reduced.
            if (detail <= 0 || wanted * detail <= paper) {
                continue;
            }
            const long double title = p_.CbGHead ? number(row[kTitleColumn]) : 0;
            const long double free =
                paper - margins - number(row[kHeaderColumn]) - title - number(row[kFooterColumn]);
            // With margins of 20, a header of 30 and a footer of 10 mm, 237 mm of the 297 are
            // free, and 23.7 becomes 23 rows. Bands that leave nothing free give 0. The upper
            // bound cannot fall below 0, since count() refuses a minus sign.
            const int fit = static_cast<int>(std::clamp<long double>(std::floor(free / detail), 0, wanted));
            notes_.push_back(rowField(d, kRowsColumn) + " " + rows + " は用紙に収まらないため、" +
                             std::to_string(fit) + " にしました。");
            rows = std::to_string(fit);
        }
        // The notes are moved out, so a Repair object is good for one run.
        return std::move(notes_);
    }

private:
    // A length the dialog would refuse is emptied and named; false then.
    bool length(std::string& text, const std::string& field, bool named) {
        if (ValidMillimetres(text)) {
            return true;
        }
        if (named) {
            // The note quotes the value, so it has to be written before the text is cleared.
            notes_.push_back(field + " の値「" + text + "」は使えないため、空にしました。");
        }
        text.clear();
        return false;
    }

    bool count(std::string& text, const std::string& field) {
        if (ValidCount(text)) {
            return true;
        }
        notes_.push_back(field + " の値「" + text + "」は使えないため、空にしました。");
        text.clear();
        return false;
    }

    LayoutDocument& layout_;
    PageDesign& p_;
    std::vector<std::string> notes_;
};

}  // namespace

std::vector<std::string> RepairReadPageValues(LayoutDocument& layout) {
    return Repair(layout).run();
}

}  // namespace layouteditor
