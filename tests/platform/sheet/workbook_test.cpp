/*
 * Builds workbooks in memory, saves them into a temporary folder and checks the saved file through
 * a JSON dump instead of asking the workbook object what it holds. DumpXlsx reads the file,
 * XlsxSheet picks a sheet by its index from 0, and XlsxCell picks a cell by its A1 name.
 * Everything has to be set before save, since only the file is compared. The later tests cover
 * refusals: SheetError from the setter, or from save, with the folder then examined for what the
 * failure left there.
 */
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/tempdir.h"
#include "tests/support/xlsxdump.h"

using namespace testsupport;

namespace {

// The setters count rows and columns from 1, row first: setText(1, 2) is read back as B1 and
// setNumber(2, 1) as A2.
TEST(SheetWorkbook, ValuesFormatsAndWidthsReadBack) {
    TempDir dir;
    sheet::Workbook book;
    sheet::Worksheet& cover = book.addSheet("件名");
    // Both texts look like something else, a number with leading zeros and a date. They must come
    // back letter for letter, and A1 with the type of a string, because a product code turned into
    // a number would lose its zeros.
    cover.setText(1, 1, "0012");
    cover.setText(1, 2, "1-2");
    cover.setNumber(2, 1, 1234.5);
    cover.style(2, 1).numberFormat = "#,##0.0";
    // A blank in the workbook's own style is no cell at all; with a rule it is a blank cell.
    cover.setBlank(3, 1);
    cover.style(3, 1).bottom = 2;
    // The value counts days and its fraction is the time of day, so .5 reads back as noon. The
    // cell must come back as a datetime, not as the bare number.
    cover.setDateTime(4, 1, 45000.5, "yyyy/mm/dd hh:mm:ss");  // 2023-03-15 12:00
    cover.setColumnWidth(1, 15);
    cover.setColumnWidth(2, 30);
    book.addSheet("明細1").setText(1, 1, "品名");
    // A sheet with no cells still has to be in the file, in the order of the addSheet calls.
    book.addSheet("明細2");
    book.save((dir / "a.xlsx").string());

    const QJsonObject dump = DumpXlsx(dir / "a.xlsx");
    const QJsonArray sheets = dump.value("sheets").toArray();
    // Stops the test here if the count is wrong, because the next lines index the array.
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(Str(sheets[0].toObject().value("name")), "件名");
    EXPECT_EQ(Str(sheets[1].toObject().value("name")), "明細1");
    EXPECT_EQ(Str(sheets[2].toObject().value("name")), "明細2");

    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_EQ(Str(XlsxCell(s, "A1").value("value")), "0012");
    EXPECT_EQ(Str(XlsxCell(s, "A1").value("type")), "str");
    EXPECT_EQ(Str(XlsxCell(s, "B1").value("value")), "1-2");
    EXPECT_EQ(XlsxCell(s, "A2").value("value").toDouble(), 1234.5);
    EXPECT_EQ(Str(XlsxCell(s, "A2").value("format")), "#,##0.0");
    EXPECT_EQ(Str(XlsxCell(s, "A3").value("type")), "blank");
    EXPECT_EQ(Str(XlsxCell(s, "A4").value("type")), "datetime");
    EXPECT_EQ(Str(XlsxCell(s, "A4").value("value")), "2023-03-15T12:00:00");
    // A1 was given no style, so this is the font that a cell gets by default.
    EXPECT_EQ(Str(XlsxCell(s, "A1").value("font")), "ＭＳ Ｐゴシック");
    EXPECT_EQ(XlsxCell(s, "A1").value("size").toDouble(), 11.0);
    // The workbook's own font (normal style, cells without a style, the unit of the column widths)
    // is the face the layouts were measured in, with no theme scheme that would replace it.
    const QJsonObject normal = dump.value("normalFont").toObject();
    EXPECT_EQ(Str(normal.value("name")), "ＭＳ Ｐゴシック");
    EXPECT_EQ(normal.value("size").toDouble(), 11.0);
    EXPECT_EQ(Str(normal.value("scheme")), "");
    // The spreadsheet stores widths with its padding: within a character of what was asked.
    EXPECT_NEAR(s.value("widths").toObject().value("A").toDouble(), 15, 0.8);
    EXPECT_NEAR(s.value("widths").toObject().value("B").toDouble(), 30, 0.8);
    EXPECT_EQ(Str(XlsxCell(XlsxSheet(dump, 1), "A1").value("value")), "品名");
}

TEST(SheetWorkbook, LayoutPropertiesReadBack) {
    TempDir dir;
    sheet::Workbook book;
    sheet::Worksheet& ws = book.addSheet("明細");
    // Applies to cells that set no size of their own: A7 reads back 10, while A1 and B6 keep their
    // 20 and 9.
    ws.setFontSize(10);
    ws.setDefaultRowHeight(13.5);
    ws.setText(1, 1, "見積書");
    ws.style(1, 1).fontSize = 20;
    ws.style(1, 1).bold = true;
    ws.style(1, 1).hAlign = sheet::HAlign::Center;
    // A range is top row, left column, bottom row, right column: {1, 1, 1, 4} is A1:D1 and {3, 2,
    // 4, 3} is B3:C4.
    ws.merge({1, 1, 1, 4});
    ws.setRowHeight(1, 30);
    ws.setRowHeight(2, 15);  // the library's own default height, not the sheet's 13.5
    // Borders inside a merge stay on their cells.
    ws.merge({3, 2, 4, 3});
    // Draws only the outer edges of the range: C4 gets a right border but no left one, since that
    // edge lies inside. The line numbers read back as names, 1 as hair, 2 as thin and 3 as medium.
    ws.borderAround({3, 2, 4, 3}, 2);
    // Comes after borderAround so that the single edge wins: B3 ends with a hair line on the left
    // and keeps the thin one on top.
    ws.style(3, 2).left = 1;
    // A merge whose text stands off its first cell shows it there with its alignment.
    ws.setText(6, 3, "担当");
    ws.style(6, 3).hAlign = sheet::HAlign::Right;
    ws.style(6, 3).fontSize = 9;
    // The text sits in C6, but a merged area shows only its first cell. Text, size and alignment
    // must therefore turn up in B6, and C6 must hold no text.
    ws.merge({6, 2, 6, 4});
    ws.setText(7, 1, "右");
    ws.style(7, 1).hAlign = sheet::HAlign::Right;
    ws.style(7, 1).vAlign = sheet::VAlign::Center;
    ws.style(7, 1).bottom = 3;
    // Has to be wide enough for both rectangles to start in column B, the second one 117 px into
    // it.
    ws.setColumnWidth(2, 20);
    ws.pageSetup().paper = 13;
    ws.pageSetup().orientation = sheet::Orientation::Landscape;
    // Margins are set in points, 72 to the inch, and stored in inches: 36 becomes 0.5 and 72
    // becomes 1.0.
    ws.pageSetup().leftMargin = 36;  // half an inch
    ws.pageSetup().topMargin = 72;
    ws.pageSetup().headerMargin = 0;
    ws.pageSetup().footerMargin = 36;
    ws.addRowBreak(40);
    ws.addRowBreak(80);
    // Left, top, width and height in points. At 96 pixels to 72 points, 100 points are 133 whole
    // pixels.
    ws.addRectangle({100, 50, 37, 37});
    // Starts 36 points after the first box, which is 37 wide, so the two overlap by one point.
    // Overlapping boxes must stay two images.
    ws.addRectangle({136, 50, 37, 37});
    book.save((dir / "b.xlsx").string());

    const QJsonObject s = XlsxSheet(DumpXlsx(dir / "b.xlsx"), 0);
    const QJsonObject title = XlsxCell(s, "A1");
    EXPECT_EQ(title.value("size").toDouble(), 20);
    EXPECT_TRUE(title.value("bold").toBool());
    EXPECT_EQ(Str(title.value("h")), "center");
    EXPECT_EQ(XlsxCell(s, "A7").value("size").toDouble(), 10) << "the sheet-wide size";
    EXPECT_EQ(Str(XlsxCell(s, "A7").value("h")), "right");
    EXPECT_EQ(Str(XlsxCell(s, "A7").value("v")), "center");
    EXPECT_EQ(Str(XlsxCell(s, "A7").value("bottom")), "medium");
    const QJsonArray merges = s.value("merges").toArray();
    ASSERT_EQ(merges.size(), 3);
    EXPECT_EQ(Str(merges[0]), "A1:D1");
    EXPECT_EQ(Str(merges[1]), "B3:C4");
    EXPECT_EQ(Str(merges[2]), "B6:D6");
    EXPECT_EQ(Str(XlsxCell(s, "B3").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "B3").value("top")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "C3").value("right")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "B4").value("bottom")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "C4").value("right")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "C4").value("left")), "");
    EXPECT_EQ(Str(XlsxCell(s, "B6").value("value")), "担当");
    EXPECT_EQ(Str(XlsxCell(s, "B6").value("h")), "right");
    EXPECT_EQ(XlsxCell(s, "B6").value("size").toDouble(), 9);
    EXPECT_FALSE(XlsxCell(s, "C6").value("value").isString());
    EXPECT_EQ(s.value("heights").toObject().value("1").toDouble(), 30);
    EXPECT_EQ(s.value("heights").toObject().value("2").toDouble(), 15);
    EXPECT_EQ(s.value("defaultRow").toDouble(), 13.5);
    EXPECT_EQ(s.value("paper").toInt(), 13);
    EXPECT_EQ(Str(s.value("orientation")), "landscape");
    EXPECT_DOUBLE_EQ(s.value("margins").toObject().value("left").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(s.value("margins").toObject().value("top").toDouble(), 1.0);
    // The pair is header, then footer. A header margin of 0 is a real setting and must not be
    // replaced by a default.
    EXPECT_EQ(XlsxHeaderFooterMargins(dir / "b.xlsx", 0), std::make_pair(0.0, 0.5)) << "0 is kept";
    // A break above row 40 is the break after row 39.
    EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{39, 79}));
    const QJsonArray images = s.value("images").toArray();
    ASSERT_EQ(images.size(), 2);
    // 100 points from the left edge: past column A (64 px) into column B by 69 px (EMU 9525 a px).
    EXPECT_EQ(images[0].toObject().value("col").toInt(), 1);
    EXPECT_EQ(images[0].toObject().value("colOff").toInt(), (133 - 64) * 9525);
    // 37 points wide (12700 EMU a point); the second box 36 points (48 px) further right.
    EXPECT_NEAR(images[0].toObject().value("cx").toInt(), 37 * 12700, 9525);
    // 136 points are 181 whole pixels, and column A takes 64 of them, which leaves 117 px inside
    // column B.
    EXPECT_EQ(images[1].toObject().value("colOff").toInt(), (181 - 64) * 9525);
}

// An image is anchored to a row and an offset into it, so the writer must know the height of each
// row above it, including rows that hold nothing.
TEST(SheetWorkbook, PicturesStandWhereRowsOfTheSheetsDefaultHeightPutThem) {
    TempDir dir;
    sheet::Workbook book;
    sheet::Worksheet& ws = book.addSheet("表紙");
    ws.setDefaultRowHeight(13.5);  // 18 px
    ws.setRowHeight(1, 30);        // 40 px
    ws.setText(2, 1, "様");
    ws.merge({3, 2, 4, 3});
    // Leaves row 5 without text or merge, between rows that have one, so that an empty row is
    // counted in the position too.
    ws.setText(6, 1, "担当");
    ws.addRectangle({0, 100, 37, 37});  // 133 px from the top
    book.save((dir / "c.xlsx").string());

    const QJsonArray images = XlsxSheet(DumpXlsx(dir / "c.xlsx"), 0).value("images").toArray();
    ASSERT_EQ(images.size(), 1);
    // Rows 2 to 6 of 18 px each, with cells or not: 3 px into row 7.
    EXPECT_EQ(images[0].toObject().value("row").toInt(), 6);
    // 133 px less 40 for row 1 and 5 * 18 for rows 2 to 6 leaves 3. With the library's own 15
    // points (20 px) for those rows, the box would land 13 px into row 6 instead.
    EXPECT_EQ(images[0].toObject().value("rowOff").toInt(), 3 * 9525);
}

TEST(SheetWorkbook, RefusesWhatTheSheetCannotHold) {
    sheet::Workbook book;
    sheet::Worksheet& ws = book.addSheet("明細");
    ws.merge({2, 2, 3, 4});
    // Shares only D3 with the first merge, B2:D3; one common cell is enough for a refusal.
    EXPECT_THROW(ws.merge({3, 4, 5, 5}), sheet::SheetError);
    // A single cell is not a merge.
    EXPECT_THROW(ws.merge({1, 1, 1, 1}), sheet::SheetError);
    // The refused ranges must not have been recorded before the error was thrown.
    EXPECT_EQ(ws.merges().size(), 1u);
    EXPECT_THROW(ws.setText(sheet::kMaxRows + 1, 1, "x"), sheet::SheetError);
    // The last row itself is allowed, so the limit is inclusive.
    EXPECT_NO_THROW(ws.setText(sheet::kMaxRows, 1, "x"));
    EXPECT_THROW(ws.setRowHeight(sheet::kMaxRows + 1, 10), sheet::SheetError);
    // Fills the sheet exactly to the limit. The rows are all different and end at 10230, so row
    // 20000 below is a further break and not a repeat of one already there.
    for (int i = 0; i < sheet::kMaxRowBreaks; ++i) {
        ws.addRowBreak(10 + i * 10);
    }
    try {
        ws.addRowBreak(20000);
        FAIL() << "the 1024th break was taken";
    } catch (const sheet::SheetError& e) {
        // The message has to name the limit, not just report a failure.
        EXPECT_NE(std::string(e.what()).find("1023"), std::string::npos) << e.what();
    }
    // Names must be unique within the workbook, free of a slash and not empty.
    EXPECT_THROW(book.addSheet("明細"), sheet::SheetError);
    EXPECT_THROW(book.addSheet("a/b"), sheet::SheetError);
    EXPECT_THROW(book.addSheet(""), sheet::SheetError);
}

TEST(SheetWorkbook, FailedSaveLeavesTheOldFileAndNoScratch) {
    TempDir dir;
    // The target is a folder: the rename fails after the workbook was written beside it.
    std::filesystem::create_directory(dir / "taken.xlsx");
    // Gives the folder content, so the test can show that the failed save left it untouched.
    writeBytes(dir / "taken.xlsx" / "keep", "x");
    sheet::Workbook book;
    book.addSheet("a").setText(1, 1, "x");
    EXPECT_THROW(book.save((dir / "taken.xlsx").string()), sheet::SheetError);
    EXPECT_EQ(readBytes(dir / "taken.xlsx" / "keep"), "x");
    std::size_t entries = 0;
    // The iterator does not descend, so "keep" is not counted and the folder taken.xlsx is the one
    // entry expected.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no scratch workbook left behind";

    // Here the parent folder does not exist, so the save fails before anything can be written
    // beside the target.
    EXPECT_THROW(book.save((dir / "missing" / "a.xlsx").string()), sheet::SheetError);
}

TEST(SheetWorkbook, SaveIntoReadOnlyFolderFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    TempDir dir;
    const auto target = dir / "old.xlsx";
    writeBytes(target, "old workbook");
    // Without write permission no file can be created or renamed in the folder, yet old.xlsx
    // itself stays writable. A save that overwrote the target in place would succeed here, so the
    // expected error also pins the way through a second file.
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    sheet::Workbook book;
    book.addSheet("a").setText(1, 1, "x");
    EXPECT_THROW(book.save(target.string()), sheet::SheetError);
    // Gives the write permission back so that the folder's content can be deleted again.
    // EXPECT_THROW does not leave the test when it fails, so this line is reached either way.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(readBytes(target), "old workbook");
}

}  // namespace
