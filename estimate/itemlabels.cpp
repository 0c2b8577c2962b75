/*
 * Builds the texts that name a construction item, its totals and its print settings. Each function
 * that needs data opens its own work table and returns a plain struct, so no state is kept between
 * calls. Item 0 stands for the whole estimate and is read from the header row; another item is
 * read through the line that links it into its parent. When a row is not found, the labels keep
 * what was set before the lookup.
 */
#include "estimate/itemlabels.h"

#include <algorithm>
#include <set>

#include "docfiles/zeio6.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// "#,##0" followed by one blank.
std::string amountLabel(double value) {
    return text::formatFloat("#,##0", value) + " ";
}

// A price text of a line read as a number; 0 when empty or no number.
double priceOf(const db::Field& f) {
    // Only text needs parsing; a field of another category is read directly as a number.
    if (f.category() != db::FieldCategory::Text) {
        return f.asFloat();
    }
    return text::parseFloat(f.asString()).value_or(0);
}

}  // namespace

int ItemNoOfNodeText(std::string_view text) {
    return text::parseInt(text.substr(0, 3)).value_or(0);
}

std::string RootNodeText(std::string_view fKMei, std::string_view fMisNo2) {
    return std::string(fKMei.empty() ? fMisNo2 : fKMei);
}

ItemTotalsLabels ItemTotals(const docfiles::WorkTables& tables, std::string_view key, int kouNo) {
    ItemTotalsLabels labels;
    if (kouNo == 0) {
        db::Table header(tables.session, tables.database, "M8KENMEI.DB");
        header.open();
        labels.LTitle1 = "合  計";
        if (header.locate("fMisNo", db::Value(key))) {
            labels.LKouName = header.field("fKMei").asString();
            labels.LKin = amountLabel(header.field("fKin").asFloat());
            labels.LGen = amountLabel(header.field("fGenka").asFloat());
            labels.LSKin = amountLabel(header.field("fSouKin").asFloat());
            labels.LTKin = text::formatFloat("#,##0", header.field("fTeiKin").asFloat());
        }
        return labels;
    }
    labels.LTitle1 = "項目計";
    db::Table lines(tables.session, tables.database, "M8MEISAI.DB", "MeiIX2");
    lines.open();
    // An item's number is also the code of its link line, and the line table keeps codes as text,
    // so the number is passed as a string: item 12 is looked up as "12".
    if (lines.findKey({db::Value(key), db::Value(std::to_string(kouNo))})) {
        labels.LKouName = lines.field("fMei").asString();
        labels.LKin = amountLabel(priceOf(lines.field("fMTan")));
        labels.LGen = amountLabel(priceOf(lines.field("fMGen")));
        labels.LSKin = amountLabel(lines.field("fSouTan").asFloat());
        labels.LTKin = amountLabel(lines.field("fTeiTan").asFloat());
    }
    return labels;
}

ItemPrintLabels ItemPrintHeader(const docfiles::WorkTables& tables, std::string_view key, int kouNo) {
    ItemPrintLabels labels;
    db::Table items(tables.session, tables.database, "M8KBN.DB");
    items.open();
    if (!items.findKey({db::Value(key), db::Value(kouNo)})) {
        return labels;
    }
    labels.found = true;
    // A nonzero flag ends here with LPNoVisible still false, and fPNo and fLayout are not read.
    if (items.field("fPrtFlg").asInteger() != 0) {
        labels.LMHead = "内訳印刷しない";
        return labels;
    }
    labels.LMHead = "明細ﾍｯﾀﾞ：";
    labels.LPNoVisible = true;
    // 0, 98 and 99 are shown as words, other values as the number itself; with fPNo 3 and fLayout
    // 2 the label becomes "3  ﾚｲｱｳﾄ：2".
    switch (const int pno = items.field("fPNo").asInteger()) {
        case 0:
            labels.LPNo = "自動";
            break;
        case 98:
            labels.LPNo = "項目";
            break;
        case 99:
            labels.LPNo = "明細";
            break;
        default:
            labels.LPNo = std::to_string(pno);
            break;
    }
    if (const int layout = items.field("fLayout").asInteger(); layout != 0) {
        labels.LPNo += "  ﾚｲｱｳﾄ：" + std::to_string(layout);
    }
    return labels;
}

}  // namespace estimate
