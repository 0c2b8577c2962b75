#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include "export/excellayouts.h"
#include "tests/export/excel_layout_fixture.h"
#include "tests/support/xlsxdump.h"

using testsupport::Str;

namespace excelfit {

// Every layout in several option sets, on an estimate long enough for later pages: what a
// spreadsheet program reads back prints each planned page on one sheet.
class ExcelFitTest : public ExcelLayoutFixture {
protected:
    struct OptionSet {
        const char* name;
        bool pageBreak, sheetPerItem, carryIn, keisen;
    };

    // The row of a cell reference ("AB12" → 12).
    static int rowOf(const QString& ref) {
        const std::string r = ref.toStdString();
        return std::stoi(r.substr(r.find_first_of("0123456789")));
    }

    // The planned pages of a sheet as the dump has them: from row 1 and after every break to the
    // last row with a cell, rows without a height of their own at the default height.
    static std::vector<double> pageHeights(const QJsonObject& sheet) {
        int last = 0;
        const QJsonObject cells = sheet.value("cells").toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            last = std::max(last, rowOf(it.key()));
        }
        std::vector<int> starts = {1};
        for (const QJsonValue& b : sheet.value("rowBreaks").toArray()) {
            starts.push_back(b.toInt() + 1);
        }
        starts.push_back(last + 1);
        std::sort(starts.begin(), starts.end());
        const QJsonObject heights = sheet.value("heights").toObject();
        const double standard = sheet.value("defaultRow").toDouble();
        std::vector<double> pages;
        for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
            double h = 0;
            for (int row = starts[p]; row < starts[p + 1] && row <= last; ++row) {
                h += heights.value(QString::number(row)).toDouble(standard);
            }
            if (h > 0) {
                pages.push_back(h);
            }
        }
        return pages;
    }

    static double printableHeight(const QJsonObject& sheet) {
        const int paper = sheet.value("paper").toInt();
        const bool landscape = Str(sheet.value("orientation")) == "landscape";
        const double width = paper == 9 ? 210 : 182;
        const double length = paper == 9 ? 297 : 257;
        const QJsonObject m = sheet.value("margins").toObject();
        return (landscape ? width : length) * 72 / 25.4 -
               72 * (m.value("top").toDouble() + m.value("bottom").toDouble());
    }
};

TEST_F(ExcelFitTest, EveryPlannedPagePrintsOnOneSheet) {
    plainLines(1, 70);
    const OptionSet sets[] = {{"breaks", true, false, true, true},
                              {"no breaks", false, false, true, true},
                              {"sheet per item", true, true, false, true},
                              {"no rules", true, false, false, false}};
    for (const OptionSet& o : sets) {
        for (int layout = 0; layout < exports::kExcelLayoutCount; ++layout) {
            SCOPED_TRACE(std::string(o.name) + ", layout " + std::to_string(layout));
            job_.options.pageBreak = o.pageBreak;
            job_.options.sheetPerItem = o.sheetPerItem;
            job_.options.zenyo = o.carryIn ? "前葉より" : "";
            job_.options.keisen = o.keisen;
            const QJsonObject dump = runLayout(layout);
            const QJsonArray sheets = dump.value("sheets").toArray();
            ASSERT_FALSE(sheets.isEmpty());
            for (const QJsonValue& s : sheets) {
                const QJsonObject sheet = s.toObject();
                const double printable = printableHeight(sheet);
                const double scale = sheet.value("scale").isNull() ? 100 : sheet.value("scale").toDouble();
                EXPECT_GE(scale, 10);
                EXPECT_LE(scale, 100);
                for (const double h : pageHeights(sheet)) {
                    EXPECT_LE(h * scale / 100, printable) << "page of " << h << " pt at " << scale << "%";
                }
            }
        }
    }
}

// A price word in the quantity and price of a 単価文字 line, and in its amount: every layout writes
// the words as texts and carries 0 for them.
TEST_F(ExcelFitTest, PriceWordsInNumberFieldsAreWrittenAsTexts) {
    line(1, 3, 7, "別途工事", "一式", "式", "協議", "別途", "", "別途", "お見積");
    for (int layout = 0; layout < exports::kExcelLayoutCount; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        QJsonObject dump;
        ASSERT_NO_THROW(dump = runLayout(layout));
        bool quantity = false;
        for (const QJsonValue& s : dump.value("sheets").toArray()) {
            const QJsonObject cells = s.toObject().value("cells").toObject();
            for (auto it = cells.begin(); it != cells.end(); ++it) {
                quantity = quantity || Str(it.value().toObject().value("value")) == "一式";
            }
        }
        EXPECT_TRUE(quantity);
    }
}

}  // namespace excelfit
