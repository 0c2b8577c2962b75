// The price publication imports: the file layouts and a line's values, names and half-width
// forms, the conversion rows and their settings file, new codes through the rows, and whole runs
// over an item master (updates, new items, rejected lines, refused rows, a failure midway).

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "masters/priceconversion.h"
#include "masters/pricefiles.h"
#include "masters/priceimport.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"
#include "tests/support/itemtext_fixture.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using masters::KBLayout;
using masters::PricePublication;
using masters::PriceRow;

// Fixed-length bytes: each (from, text) puts CP932 text at byte `from` (from 1); blanks elsewhere.
std::string fixedLine(std::size_t length, const std::vector<std::pair<std::size_t, std::string>>& fields) {
    // Positions count from 1, as in the layout descriptions, so byte `from` is index `from - 1`.
    // The text is encoded before it is placed because widths are in CP932 bytes: 漢 at 40 fills
    // bytes 40 and 41. A field has to end within `length`, or the replacement makes the line
    // longer than asked for.
    std::string line(length, ' ');
    for (const auto& [from, utf8] : fields) {
        const std::string bytes = text::toSjis(utf8);
        line.replace(from - 1, bytes.size(), bytes);
    }
    return line;
}

// A tick is a ten-thousandth of a yen, so prices stay whole numbers. The shift moves the decimal
// point left before scaling: "12345" with shift 2 is 123.45 yen, which is 1234500 ticks.
TEST(PriceFiles, PricesAreExactFourDecimalValues) {
    struct Case {
        const char* text;
        int shift;
        // No value means the text is refused as a price; zero ticks would be a valid price.
        std::optional<std::int64_t> ticks;
    };
    // Rounding happens once, after the shift: "0.015" with shift 2 is 1.5 ticks and gives 2,
    // "-0.00005" is -0.5 ticks and gives -1, and "1.00004" is 10000.4 ticks and gives 10000.
    // Thousands separators, exponents and a lone point are refused, and so is a value too large
    // for 64 bits.
    const Case cases[] = {
        {"12345", 2, 1234500},       // 建設物価: hundredths of a yen → 123.45
        {"12345", 0, 123450000},     // 積算資料: yen
        {" 00012345 ", 2, 1234500},  // zero-padded, blanks around
        {"+7.5", 0, 75000},
        {"-0.00005", 0, -1},  // half away from zero beyond the fourth decimal
        {"1.00004", 0, 10000},
        {"0.015", 2, 2},  // 0.00015 yen
        {".5", 0, 5000},
        {"", 0, std::nullopt},
        {"  ", 2, std::nullopt},
        {"1,000", 0, std::nullopt},
        {"12a", 0, std::nullopt},
        {"1e3", 0, std::nullopt},
        {".", 0, std::nullopt},
        {"99999999999999999999", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" shift " + std::to_string(c.shift));
        EXPECT_EQ(masters::PriceTicks(c.text, c.shift), c.ticks);
    }
}

TEST(PriceFiles, KensetsuLayoutsFromTheFirstLine) {
    // The texts sit on either side of each boundary: 11 items are still the short CSV layout and
    // 12 the long one, 60 bytes the short fixed layout and 61 the long one. The flag says whether
    // the file is fixed-length.
    const std::string csv11 = "a,b,c,d,e,f,g,h,i,j,k";
    const std::string csv12 = csv11 + ",l";
    EXPECT_EQ(masters::DetectKBLayout(false, csv11), KBLayout::CsvShort);
    EXPECT_EQ(masters::DetectKBLayout(false, csv12), KBLayout::CsvLong);
    EXPECT_EQ(masters::DetectKBLayout(true, std::string(60, 'x')), KBLayout::FixedShort);
    EXPECT_EQ(masters::DetectKBLayout(true, std::string(61, 'x')), KBLayout::FixedLong);

    struct Case {
        const char* name;
        KBLayout layout;
        std::string bytes;
        const char* key;
        const char* itemName;
        const char* standard;
        std::optional<int> unit;
        std::int64_t ticks;
    };
    // Item numbers in the case names count from 0, with the key as item 0; byte positions count
    // from 1 and include both ends. Prices are hundredths of a yen, so "00000000500" is 5 yen or
    // 50000 ticks. The short layouts carry no name or standard and give empty texts. Trailing
    // full-width blanks are dropped from a fixed name, and a blank unit gives no unit code instead
    // of an error.
    const Case cases[] = {
        {"CSV, 11 items: price 7, unit 4", KBLayout::CsvShort,
         text::toSjis("010203000101,x,y,z,05,u,v,00012345,w,x,y"), "010203000101", "", "", 5, 1234500},
        {"CSV, 12 items: name 1, standard 2, unit 6, price 9", KBLayout::CsvLong,
         text::toSjis("0102030002,異形棒鋼,\"SD295 D10\",x,y,z,12,u,v, 98765 ,w,x"), "0102030002", "異形棒鋼",
         "SD295 D10", 12, 9876500},
        {"fixed, short: unit 14-15, price 22-32", KBLayout::FixedShort,
         fixedLine(60, {{1, "0102030003"}, {14, "07"}, {22, "00000012345"}}), "0102030003", "", "", 7,
         1234500},
        {"fixed, long: name 11-40, standard 41-70, unit 74-75, price 82-92", KBLayout::FixedLong,
         fixedLine(
             92,
             {{1, "0102030004"}, {11, "生コン　　"}, {41, "Ｆｃ２１　"}, {74, " 3"}, {82, "00000000500"}}),
         "0102030004", "生コン", "Ｆｃ２１", 3, 50000},
        {"fixed, long, a blank unit", KBLayout::FixedLong, fixedLine(95, {{1, "0102030005"}, {82, "100"}}),
         "0102030005", "", "", std::nullopt, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const masters::PriceLine line = masters::ParseKBLine(c.layout, c.bytes);
        // An empty reason marks a line that was read. The assertion ends the test here, since the
        // other members are of no use for a refused line.
        ASSERT_EQ(line.reason, "");
        EXPECT_EQ(line.key, c.key);
        EXPECT_EQ(line.name, c.itemName);
        EXPECT_EQ(line.standard, c.standard);
        EXPECT_EQ(line.unitCode, c.unit);
        EXPECT_EQ(line.priceTicks, c.ticks);
    }
}

TEST(PriceFiles, MalformedLinesGiveTheirReason) {
    struct Case {
        const char* name;
        KBLayout layout;
        std::string bytes;
        const char* reason;
    };
    // Most cases break one rule at its edge: nine items where the price is item 9 counted from 0,
    // a key of 33 bytes, 91 bytes where the price ends at byte 92, and a lead byte 0x81 followed
    // by 0x20, which cannot complete a character. In the blank case "a b" splits in two, so item 7
    // is "f" instead of "100". Item 4 is then "d", no valid unit code either, yet the price is
    // what gets reported. 漢 at byte 40 straddles the end of the name field.
    const Case cases[] = {
        {"too few items", KBLayout::CsvLong, "0102030001,a,b,c,d,e,f,g,h", "項目数が足りません"},
        {"price not a number", KBLayout::CsvShort, "0102030001,a,b,c,1,e,f,12x", "単価が数値ではありません"},
        {"empty price", KBLayout::CsvShort, "0102030001,a,b,c,1,e,f,", "単価が数値ではありません"},
        {"an unquoted blank moves the price", KBLayout::CsvShort, "0102030001,a b,c,d,1,e,f,100",
         "単価が数値ではありません（引用符で囲まれていない項目に空白があり、そこで項目が区切られています）"},
        {"key not six digits", KBLayout::CsvShort, "01020A0001,a,b,c,1,e,f,100",
         "コードの先頭6桁が数字ではありません"},
        {"no key", KBLayout::CsvShort, ",a,b,c,1,e,f,100", "コードがありません"},
        {"key wider than fExpCD1", KBLayout::CsvShort, std::string(33, '1') + ",a,b,c,1,e,f,100",
         "コードが長すぎます"},
        {"unit code not a number", KBLayout::CsvShort, "0102030001,a,b,c,m2,e,f,100",
         "単位コードが数値ではありません"},
        {"fixed, 91 bytes in the long layout", KBLayout::FixedLong, std::string(91, '1'),
         "バイト数が足りません"},
        {"bytes that are not CP932", KBLayout::CsvShort, "0102030001,\x81\x20,b,c,1,e,f,100",
         "シフトJISでない文字があります"},
        {"a field ending inside a character", KBLayout::FixedLong,
         fixedLine(92, {{1, "0102030001"}, {40, "漢"}, {82, "1"}}), "項目の区切りが文字の途中にあります"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(masters::ParseKBLine(c.layout, c.bytes).reason, c.reason);
    }
    // This line has 18 items. The class key is built from items 17 and 18 counted from 0, so 19
    // are needed even though key and price are both present.
    EXPECT_EQ(masters::ParseSKLine("a,b,KEY,d,e,f,100,h,i,j,k,l,m,n,o,p,q,0101").reason,
              "項目数が足りません");
}

TEST(PriceFiles, SekisanLineItems) {
    // Counted from 0, the key is item 2, name 3, standard 4, unit 5, price 6 and area 9. Items 17
    // and 18 are joined without a separator into the class key, and anything after them is
    // ignored. The quotes keep the blank in "25kg 袋" from splitting the item.
    const masters::PriceLine line = masters::ParseSKLine(
        text::toSjis("x,y,SK-0001,セメント,\"25kg 袋\",袋,00640,h,i,関東,k,l,m,n,o,p,q,1234,AB000,extra"));
    ASSERT_EQ(line.reason, "");
    EXPECT_EQ(line.key, "SK-0001");
    EXPECT_EQ(line.name, "セメント");
    EXPECT_EQ(line.standard, "25kg 袋");
    EXPECT_EQ(line.unit, "袋");
    EXPECT_EQ(line.priceTicks, 6400000);  // yen, not divided
    EXPECT_EQ(line.area, "関東");
    EXPECT_EQ(line.classKey, "1234AB000");
}

TEST(PriceFiles, HalfWidthTableAndNames) {
    // A voiced katakana becomes two half-width characters, the base and its mark. Characters
    // without a half-width form, such as kanji, hiragana and ヰヵ, pass through, as does text that
    // is half-width already.
    const std::pair<const char*, const char*> cases[] = {
        {"ガ", "ｶﾞ"},      {"パ", "ﾊﾟ"},
        {"ヴ", "ｳﾞ"},      {"Ａ１", "A1"},
        {"漢", "漢"},      {"ｱ", "ｱ"},
        {"ァッー", "ｧｯｰ"}, {"。「」、・", "｡｢｣､･"},
        {"゛゜", "ﾞﾟ"},    {"　（ｍ）～", " (m)~"},
        {"ヰヵ", "ヰヵ"},  {"ひらがな", "ひらがな"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(masters::ToHalfWidth(in), out) << in;
    }
    // Trimming works from the end and stops at the first character that is not a full-width blank.
    // The ASCII blank therefore stays, and so does the full-width one before it.
    EXPECT_EQ(masters::TrimFullWidthBlanks("鉄筋　 　　"), "鉄筋　 ");
    EXPECT_EQ(masters::TrimFullWidthBlanks("　　"), "");

    // 35 full-width katakana are 70 bytes, 45 are 90.
    const auto kana = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += "カ";
        }
        return s;
    };
    using masters::HalfWidthMode;
    // The conversion is all or nothing here: a name that fits keeps its full-width form, while one
    // that is too long is converted whole, 90 bytes becoming 45.
    EXPECT_EQ(masters::ConvertName(HalfWidthMode::WhenTooLong, kana(35)), kana(35));
    EXPECT_EQ(text::sjisWidth(masters::ConvertName(HalfWidthMode::WhenTooLong, kana(45))), 45u);
    EXPECT_EQ(masters::ConvertName(HalfWidthMode::Always, "ガＡ"), "ｶﾞA");
    // With conversion turned off the 90-byte name comes back whole, so shortening a name to the
    // field is left to a later step.
    EXPECT_EQ(masters::ConvertName(HalfWidthMode::Never, kana(45)), kana(45));
}

TEST(PriceConversion, RowsFromTheBoxesAndBack) {
    // The result is the index, from 0, of the first box that cannot be used, whether empty or not
    // a number; no value means that all eight are good.
    EXPECT_EQ(masters::KBBadBox({"1", "2", "3", "1", "2", "9", "5", ""}), 7);
    EXPECT_EQ(masters::KBBadBox({"1", "", "3", "1", "2", "9", "5", "6"}), 1);
    EXPECT_EQ(masters::KBBadBox({"1", "2", "3", "1", "2", "9", "5", "x"}), 7);
    EXPECT_EQ(masters::KBBadBox({"1", "2", "3", "1", "2", "9", "5", "6"}), std::nullopt);

    // Cells 1 to 3 are the text shown to the user; cells 4 to 7 hold the start key, end key, first
    // class and last class. Each key part is padded to two digits, so "1", "2", "3" become 010203.
    // The way back therefore gives "01", not the "1" that was typed.
    const PriceRow row = masters::KBRowFromBoxes(4, {"1", "2", "3", "01", "02", "99", "5", "6"});
    EXPECT_EQ(row, (PriceRow{"4", "01-02-03 ～ 01-02-99", "→", "5 ～ 6", "010203", "010299", "5", "6"}));
    EXPECT_EQ(masters::KBBoxesFromRow(row), (masters::KBBoxes{"01", "02", "03", "01", "02", "99", "5", "6"}));
    // The untouched empty row has no boxes to fill, which is told apart from a row of empty texts.
    EXPECT_EQ(masters::KBBoxesFromRow(masters::EmptyPriceRow(PricePublication::Kensetsu)), std::nullopt);

    // The hyphen makes box 1 invalid.
    EXPECT_EQ(masters::SKBadBox({"1234", "a-1", "1234", "Z", "1", "2"}), 1);
    // This part is padded with zeros on the left to four digits, and an empty text becomes all
    // zeros.
    EXPECT_EQ(masters::PadClass2("12"), "0012");
    EXPECT_EQ(masters::PadClass2(""), "0000");
    // The second part of a key is put in upper case and padded on the right to five characters, so
    // "ab" becomes AB000. With both parts at a fixed width the nine-character keys can be compared
    // as texts. The ninth cell is for the last-assigned code, empty in a new row.
    const PriceRow sk = masters::SKRowFromBoxes(1, {"12", "ab", "1234", "ZZ", "3", "4"});
    EXPECT_EQ(sk, (PriceRow{"1", "0012-AB000 ～ 1234-ZZ000", "→", "3 ～ 4", "0012AB000", "1234ZZ000", "3",
                            "4", ""}));
    EXPECT_EQ(masters::SKBoxesFromRow(sk), (masters::SKBoxes{"0012", "AB000", "1234", "ZZ000", "3", "4"}));

    // The first row replaces the untouched empty one; a deletion renumbers and keeps one row.
    std::vector<PriceRow> rows{masters::EmptyPriceRow(PricePublication::Kensetsu)};
    // Both rows are made with number 0; adding them gives them their place in the list as their
    // number, which is why the second one reads "2" below.
    masters::AddPriceRow(rows, masters::KBRowFromBoxes(0, {"1", "0", "0", "1", "99", "99", "1", "1"}));
    masters::AddPriceRow(rows, masters::KBRowFromBoxes(0, {"2", "0", "0", "2", "99", "99", "2", "2"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "2");
    masters::DeletePriceRow(rows, 0, PricePublication::Kensetsu);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    // The start key shows that it was the first row that went and the second that moved up.
    EXPECT_EQ(rows[0][4], "020000");
    masters::DeletePriceRow(rows, 0, PricePublication::Kensetsu);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(masters::IsEmptyPriceRow(rows[0]));
}

TEST(PriceConversion, SettingsFileRoundTripAndOldFiles) {
    // The join text holds a quote and a blank on purpose: unquoted, either would break the first
    // line when it is read again.
    masters::PriceLoadSettings s;
    s.kind = 1;
    s.nameUpdate = 1;
    s.joining = 1;
    s.joinText = "a\"b c";
    s.rows = {masters::KBRowFromBoxes(1, {"1", "2", "3", "1", "2", "9", "5", "6"})};
    const std::string bytes = masters::FormatPriceLoadSettings(s);
    // The first line is kind, name update, joining and join text, with the quote inside the text
    // doubled. Its CRLF is part of the comparison.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), "1,1,1,\"a\"\"b c\"\r\n");
    EXPECT_EQ(masters::ParsePriceLoadSettings(PricePublication::Kensetsu, bytes, {}), s);

    // A file written by the earlier program: the join text always quoted, rows of eight cells; a
    // 積算資料 file's last-assigned cell is emptied.
    const std::string old =
        text::toSjis("0,0,1,\"・\"\r\n1,\"00-00-01 ～ 00-00-99\",→,\"1 ～ 2\",000001,000099,1,2\r\n");
    // The last argument supplies the options to fall back on when the file's first line cannot be
    // used.
    const masters::PriceLoadSettings read =
        masters::ParsePriceLoadSettings(PricePublication::Kensetsu, old, {});
    EXPECT_EQ(read.joining, 1);
    EXPECT_EQ(read.joinText, "・");
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][5], "000099");
    // The row ends in a last-assigned code of 1005, yet the ninth cell comes back empty, so a code
    // stored in the file does not steer the numbering after loading.
    const masters::PriceLoadSettings sk = masters::ParsePriceLoadSettings(
        PricePublication::Sekisan, "2,0,0,_\r\n1,x,→,y,0001A0000,0001Z0000,1,1,1005\r\n", {});
    EXPECT_EQ(sk.kind, 2);
    EXPECT_EQ(sk.rows[0][8], "");

    // A first line of another length leaves the options; a file without rows leaves one empty row.
    masters::PriceLoadSettings current;
    current.joinText = "keep";
    // Three items instead of four make the whole first line unusable: "keep" survives because no
    // option is taken from it.
    const masters::PriceLoadSettings odd =
        masters::ParsePriceLoadSettings(PricePublication::Kensetsu, "1,1,1\r\n", current);
    EXPECT_EQ(odd.joinText, "keep");
    ASSERT_EQ(odd.rows.size(), 1u);
    EXPECT_TRUE(masters::IsEmptyPriceRow(odd.rows[0]));
}

TEST(PriceConversion, RowsAreCheckedBeforeUse) {
    const PriceRow good = masters::KBRowFromBoxes(2, {"1", "0", "0", "1", "99", "99", "5", "6"});
    PriceRow noClass = good;
    noClass[7] = "";
    PriceRow badCode = good;
    badCode[4] = "01x000";
    // The empty row is passed over without an error and makes no rule, so there are fewer rules
    // than rows. The rule keeps the number 2, so that messages can point at the row the user sees.
    const std::vector<PriceRow> rows{masters::EmptyPriceRow(PricePublication::Kensetsu), good};
    const std::vector<masters::PriceRule> rules =
        masters::PriceRulesFromRows(PricePublication::Kensetsu, rows);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].row, 2);
    // Kensetsu keys are compared as numbers made from their six digits, so "010000" becomes 10000
    // and "019999" becomes 19999.
    EXPECT_EQ(rules[0].start, 10000);
    EXPECT_EQ(rules[0].end, 19999);
    // One row lacks its last class and the other has a letter in its start key. The good row in
    // front shows that one bad row refuses the whole list.
    for (const PriceRow& bad : {noClass, badCode}) {
        // The exception is caught by hand because its text matters: it has to name the second row.
        try {
            masters::PriceRulesFromRows(PricePublication::Kensetsu, {good, bad});
            ADD_FAILURE() << "accepted";
        } catch (const masters::PriceRowError& e) {
            EXPECT_NE(std::string(e.what()).find("2 行目"), std::string::npos) << e.what();
        }
    }
    // Cell 5 is the end key; "AB12" has neither the nine characters nor the four leading digits of
    // a key built from the boxes.
    PriceRow skBad = masters::SKRowFromBoxes(1, {"1", "A", "2", "B", "1", "1"});
    skBad[5] = "AB12";
    EXPECT_THROW(masters::PriceRulesFromRows(PricePublication::Sekisan, {skBad}), masters::PriceRowError);
}

// Codes in use: for each (class, from, to) the numbers from..to of that class.
std::vector<bool> usedCodes(const std::vector<std::tuple<int, int, int>>& ranges) {
    // A code is class times 1000 plus a number up to 999, so 91000 entries reach 90999, the last
    // code of class 90. Both ends of each range are marked as used.
    std::vector<bool> used(91000, false);
    for (const auto& [c, from, to] : ranges) {
        for (int n = from; n <= to; ++n) {
            used[static_cast<std::size_t>(c * 1000 + n)] = true;
        }
    }
    return used;
}

// Rules are built directly here so that a test can give the allocator class ranges as it likes,
// without going through the row checks.
masters::PriceRule kbRule(int row, int start, int end, int first, int last) {
    masters::PriceRule r;
    r.row = row;
    r.start = start;
    r.end = end;
    r.firstClass = first;
    r.lastClass = last;
    return r;
}

TEST(PriceConversion, NewCodesForKensetsuKeys) {
    // The list is shared by the blocks below. It is not cleared before the first comparison, so
    // that comparison also shows that the first two blocks gave no warnings.
    std::vector<std::string> warnings;
    const auto warn = [&warnings](const std::string& m) { warnings.push_back(m); };
    {
        // Class 5 is full: a key mapped to 5-6 gets 6001, one mapped to 5-5 only gets nothing.
        masters::PriceCodeAllocator a({kbRule(1, 10000, 19999, 5, 6), kbRule(2, 20000, 29999, 5, 5)}, {5, 6},
                                      usedCodes({{5, 1, 999}}), warn);
        // The first six digits of the key decide: "0100000001" is looked up as 10000. Class 5 has
        // no free number, so the search goes on to class 6 within the same row.
        EXPECT_EQ(a.NewCodeForKB("0100000001"), 6001);
        EXPECT_EQ(a.NewCodeForKB("0100000002"), 6002);
        // This key is 20000 and belongs to row 2, whose one class is full; 0 is the answer for no
        // code available.
        EXPECT_EQ(a.NewCodeForKB("0200000001"), 0);
        EXPECT_EQ(a.NewCodeForKB("0300000001"), 0);  // no row holds it
    }
    {
        // Two rows on one key: the first wins while its classes have room, then the second.
        masters::PriceCodeAllocator a({kbRule(1, 10000, 10099, 3, 3), kbRule(2, 10000, 19999, 4, 4)}, {3, 4},
                                      usedCodes({{3, 1, 997}, {4, 1, 1}}), warn);
        // 10050 lies in both rows. Row 1 gives 3998 and 3999, its last free numbers; then row 2
        // gives 4002 because 4001 is in use.
        EXPECT_EQ(a.NewCodeForKB("010050"), 3998);
        EXPECT_EQ(a.NewCodeForKB("010050"), 3999);
        EXPECT_EQ(a.NewCodeForKB("010050"), 4002);
        // A code is marked as used when it is handed out, which keeps later calls from giving it
        // again.
        EXPECT_TRUE(a.isUsed(4002));
    }
    {
        // Bad class ranges: each message once per row however many keys meet it; a missing class
        // is passed over, and classes above 90 give no item codes.
        masters::PriceCodeAllocator a(
            {kbRule(1, 0, 99999, 0, 2), kbRule(2, 0, 99999, 9, 8), kbRule(3, 0, 99999, 91, 120)}, {1, 2, 91},
            usedCodes({}), warn);
        // Row 1 starts at class 0, which is reported and passed over, and class 1 provides the
        // code. Rows 2 and 3 cover the key as well but are not reached, so their ranges raise no
        // message.
        EXPECT_EQ(a.NewCodeForKB("000001"), 1001);
        EXPECT_EQ(a.NewCodeForKB("000001"), 1002);
        EXPECT_EQ(warnings, std::vector<std::string>{"start Hme error"});
        masters::PriceCodeAllocator b({kbRule(1, 0, 99999, 9, 8), kbRule(2, 0, 99999, 91, 120)}, {91},
                                      usedCodes({}), warn);
        warnings.clear();
        // Now neither row can give a code, so both are examined and both messages appear. Class 91
        // does exist in the class list, but it is above 90 and yields nothing.
        EXPECT_EQ(b.NewCodeForKB("000001"), 0);
        EXPECT_EQ(b.NewCodeForKB("000001"), 0);
        EXPECT_EQ(warnings, (std::vector<std::string>{"start Hme > end Hme error", "end Hme error"}));
    }
}

TEST(PriceConversion, NewCodesForSekisanKeys) {
    // Sekisan rules use the text keys in place of the numeric start and end.
    masters::PriceRule rule;
    rule.row = 1;
    rule.startKey = "1234A0000";
    rule.endKey = "1234ZZ000";
    rule.firstClass = 7;
    rule.lastClass = 8;
    masters::PriceCodeAllocator a({rule}, {7, 8}, usedCodes({{7, 1, 2}}), {});
    EXPECT_EQ(a.NewCodeForSK("1234AB000"), 7003);  // between the keys as texts
    // The fifth character settles it: '9' sorts before 'A', so this key lies below the start key.
    EXPECT_EQ(a.NewCodeForSK("12349Z000"), 0);     // before them
    EXPECT_EQ(a.NewCodeForSK("1234ZZ001"), 0);     // after them
    // The allocator records the code in its own rules, from where a caller can read how far each
    // row has got.
    EXPECT_EQ(a.rules()[0].lastAssigned, 7003);

    // The last-assigned code continues upward (a code freed below it is not taken) and wraps to
    // the next class after 999.
    rule.lastAssigned = 7997;
    // After 7997 the next number, 7998, is in use, so 7999 comes first and then the start of class
    // 8.
    masters::PriceCodeAllocator b({rule}, {7, 8}, usedCodes({{7, 998, 998}}), {});
    EXPECT_EQ(b.NewCodeForSK("1234B0000"), 7999);
    EXPECT_EQ(b.NewCodeForSK("1234B0000"), 8001);
    rule.lastAssigned = 7999;
    // Every number of class 7 is free here, yet the search moves on to class 8 because 7999 was
    // the last one given.
    masters::PriceCodeAllocator c({rule}, {7, 8}, usedCodes({}), {});
    EXPECT_EQ(c.NewCodeForSK("1234B0000"), 8001);
}

// A whole run over an item master of classes 1, 2 and 5.
class PriceImportRun : public ::testing::Test, public ItemTextFixture {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    PriceImportRun()
        : items_(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB"),
          classes_(dbm_->Session2, "ZOLTHIN6", "M7HIMST.DB"),
          units_(dbm_->Session0, "ZOLTINI6", "TaniTbl.db") {
        classes_.open();
        // Only these classes exist, so a row aimed at another class could not give a code.
        for (int c : {1, 2, 5}) {
            classes_.append();
            classes_.field("fCD").setInteger(c);
            classes_.field("fMei").setString("分類");
            classes_.post();
        }
        addUnit(5, "本");
        addUnit(12, "ｔ");
        items_.open();
        units_.open();
        import_.warn = [this](const std::string& m) { warnings_.push_back(m); };
    }

    masters::PriceImportOptions kbOptions(std::vector<PriceRow> rows) {
        masters::PriceImportOptions o;
        o.rows = std::move(rows);
        // The report goes under the test's own directory, where the tests can look for it and for
        // leftover scratch files.
        o.rejectPath = (root_ / "work" / std::string(masters::kKBRejectFile)).string();
        // The value counts days from 1899-12-30, with the fraction as the time of day, so .5 is
        // noon. A fixed start makes the heading line of the report predictable.
        o.started = 46000.5;  // 2025-12-09 12:00:00
        return o;
    }

    // The input comes from memory, with its size passed along. The same import object serves each
    // run in a test, so its report error and rows can be read after the call.
    masters::PriceImportCounters runOn(const std::string& bytes, const masters::PriceImportOptions& o) {
        std::istringstream in(bytes);
        return import_.run(in, bytes.size(), items_, classes_, &units_, o);
    }

    // Decoding fails to suit bytes that are not CP932; a test with such bytes reads the file raw.
    std::string rejectFile() {
        return text::fromSjis(readBytes(root_ / "work" / std::string(masters::kKBRejectFile)));
    }

    db::Table items_;
    db::Table classes_;
    db::Table units_;
    masters::PriceImport import_;
    std::vector<std::string> warnings_;
};

// Keys whose first six digits run from 010000 to 019999 get codes in class 1; the next row does
// the same for keys starting with 05 and class 5.
const PriceRow kClass1Row = masters::KBRowFromBoxes(1, {"01", "00", "00", "01", "99", "99", "1", "1"});
const PriceRow kClass5Row = masters::KBRowFromBoxes(2, {"05", "00", "00", "05", "99", "99", "5", "5"});

TEST_F(PriceImportRun, KensetsuUpdatesThenAddsAndASecondRunAddsNothing) {
    // The item has no unit. Its line in the file carries unit code 12, which is in the unit table,
    // but the expected result still has an empty unit: an update changes name and price and leaves
    // the unit alone.
    addItem({{"fCD", 1001}, {"fMei", "旧名"}, {"fExpCD1", "0101010001"}, {"fTanka", 1.0}, {"fColor", 255}});
    // The first line has 12 items and so selects the long layout; it is not counted as read. The
    // last key starts with 09, which no row covers, and its line ends in a bare LF.
    const std::string file = text::toSjis(
        "layout,1,2,3,4,5,6,7,8,9,10,11\r\n"
        "0101010001,異形棒鋼,D10,x,y,z,12,u,v,12345,w,x\r\n"
        "0101010002,異形棒鋼,D13,x,y,z,05,u,v,00020000,w,x\r\n"
        "0901010001,丸鋼,φ9,x,y,z,05,u,v,100,w,x\n");
    masters::PriceImportOptions o = kbOptions({kClass1Row});
    const masters::PriceImportCounters c = runOn(file, o);
    EXPECT_EQ(c.read, 3u);
    EXPECT_EQ(c.updated, 1u);
    EXPECT_EQ(c.added, 1u);
    EXPECT_EQ(c.rejected, 1u);
    EXPECT_EQ(itemLines(),
              (std::vector<std::string>{"1001|異形棒鋼_D10||123.45", "1002|異形棒鋼_D13|本|200"}));
    // A line rejected because no code was available is copied without a reason, and its line end
    // comes out as CRLF.
    EXPECT_EQ(rejectFile(), "更新開始　2025/12/09 12:00:00\r\n0901010001,丸鋼,φ9,x,y,z,05,u,v,100,w,x\r\n");
    ASSERT_TRUE(items_.findKey({1002}));
    EXPECT_EQ(items_.field("fExpCD1").asString(), "0101010002");
    EXPECT_EQ(items_.field("fGenka").asFloat(), 0.0);  // new items get 0 in every number
    EXPECT_TRUE(items_.field("fColor").isNull());
    ASSERT_TRUE(items_.findKey({1001}));
    EXPECT_EQ(items_.field("fColor").asInteger(), 255);  // an updated item keeps its mark

    // Again, with names kept: every matched line updates, nothing is appended.
    o.updateNames = false;
    // The item added by the first run is now found by its key, so it counts as an update. The line
    // with no matching row is rejected again.
    const masters::PriceImportCounters again = runOn(file, o);
    EXPECT_EQ(again.updated, 2u);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(itemLines().size(), 2u);
}

TEST_F(PriceImportRun, AnEmptyFileOrALayoutLineAloneImportsNothing) {
    addItem({{"fCD", 1001}, {"fExpCD1", "0101010001"}, {"fTanka", 1.0}});
    const std::vector<std::string> before = itemLines();
    // The second file's line holds a key that matches the item and a different price, yet it
    // serves as the layout line and changes nothing. Neither file is refused; the report is
    // written with its heading alone.
    for (const std::string file : {std::string(), std::string("0101010001,a,b,c,1,e,f,500\r\n")}) {
        const masters::PriceImportCounters c = runOn(file, kbOptions({kClass1Row}));
        EXPECT_EQ(c.read + c.updated + c.added + c.rejected, 0u);
        EXPECT_EQ(itemLines(), before);
        EXPECT_EQ(rejectFile(), "更新開始　2025/12/09 12:00:00\r\n");
    }
}

TEST_F(PriceImportRun, KensetsuFixedShortLinesGiveNoName) {
    // The 60-byte first line selects the short layout. The last line has 32 bytes and no line end,
    // which is just enough because the price field ends at byte 32.
    const std::string file = fixedLine(60, {{1, "layout"}}) + "\r\n" +
                             fixedLine(60, {{1, "0501010001"}, {14, "12"}, {22, "00000012345"}}) + "\n" +
                             fixedLine(32, {{1, "0501010002"}, {14, "99"}, {22, "1"}});
    masters::PriceImportOptions o = kbOptions({kClass5Row});
    o.fixed = true;
    const masters::PriceImportCounters c = runOn(file, o);
    EXPECT_EQ(c.read, 2u);
    EXPECT_EQ(c.added, 2u);
    // With name and standard both empty, no join text is left behind in the name. Unit code 99 is
    // not in the unit table; the item is still added, with an empty unit.
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"5001||ｔ|123.45", "5002|||0.01"}));
}

TEST_F(PriceImportRun, MalformedLinesAreRejectedWithTheirReasonWhileTheRestImports) {
    // In order: four items where ten are needed, a letter O in the price, and a lead byte 0x82
    // with a comma after it. The data lines have at most 11 items, but the 12 items of the layout
    // line keep the long layout in force for all of them.
    const std::string bad1 = "0101010003,a,b,c";
    const std::string bad2 = "0101010004,a,b,c,d,e,f,g,h,12O,w";
    const std::string bad3 = "0101010005,\x82\xA0\x82,b,c,d,e,f,g,h,1,w";
    const std::string file = "layout,1,2,3,4,5,6,7,8,9,10,11\r\n" + bad1 + "\r\n" +
                             "0101010001,a,b,c,d,e,05,g,h,100,w\r\n" + bad2 + "\r\n" + bad3 + "\r\n";
    const masters::PriceImportCounters c = runOn(file, kbOptions({kClass1Row}));
    EXPECT_EQ(c.read, 4u);
    EXPECT_EQ(c.added, 1u);
    EXPECT_EQ(c.rejected, 3u);
    // The report is compared as raw bytes because the third bad line cannot be decoded. Each
    // refused line is copied as it came, followed by a tab and its reason.
    const std::string reject = readBytes(root_ / "work" / std::string(masters::kKBRejectFile));
    const std::string tail = reject.substr(reject.find("\r\n") + 2);
    EXPECT_EQ(tail, bad1 + "\t" + text::toSjis("項目数が足りません") + "\r\n" + bad2 + "\t" +
                        text::toSjis("単価が数値ではありません") + "\r\n" + bad3 + "\t" +
                        text::toSjis("シフトJISでない文字があります") + "\r\n");
    EXPECT_EQ(itemLines(), std::vector<std::string>{"1001|a_b|本|1"});
}

TEST_F(PriceImportRun, InvalidRowsAreRefusedBeforeAnyChange) {
    addItem({{"fCD", 1001}, {"fExpCD1", "0101010001"}, {"fTanka", 1.0}});
    const std::vector<std::string> before = itemLines();
    PriceRow half = kClass5Row;
    // Cell 6 is the first class. The valid row before it would have covered the file's key, so it
    // is the row check that stops the run, before the report is created.
    half[6] = "";
    const std::string file = "layout,1,2,3,4,5,6,7,8,9,10\r\n0101010001,a,b,c,1,e,f,500,w\r\n";
    EXPECT_THROW(runOn(file, kbOptions({kClass1Row, half})), masters::PriceRowError);
    EXPECT_EQ(itemLines(), before);
    EXPECT_FALSE(std::filesystem::exists(root_ / "work" / std::string(masters::kKBRejectFile)));
    // The untouched empty row alone is passed over: the update goes through, nothing is added.
    const masters::PriceImportCounters c =
        runOn(file + "0101010002,a,b,c,1,e,f,500,w\r\n",
              kbOptions({masters::EmptyPriceRow(PricePublication::Kensetsu)}));
    EXPECT_EQ(c.updated, 1u);
    EXPECT_EQ(c.rejected, 1u);
}

TEST_F(PriceImportRun, AFailureMidwayLeavesTheMasterAndTheOldReport) {
    addItem({{"fCD", 1001}, {"fExpCD1", "0101010001"}, {"fTanka", 1.0}});
    writeBytes(root_ / "work" / std::string(masters::kKBRejectFile), "previous");
    const std::vector<std::string> before = itemLines();
    const std::string file =
        "layout,1,2,3,4,5,6,7,8,9,10\r\n0101010001,a,b,c,1,e,f,500\r\n"
        "0101010002,a,b,c,1,e,f,500\r\n0101010003,a,b,c,1,e,f,500\r\n";
    int posts = 0;
    // The exception comes on the third post, when two others have already gone through, so an
    // unchanged master shows that these were taken back.
    items_.beforePost = [&posts](db::Table&) {
        if (++posts == 3) {
            throw std::runtime_error("disk full");
        }
    };
    EXPECT_THROW(runOn(file, kbOptions({kClass1Row})), std::runtime_error);
    items_.beforePost = nullptr;
    EXPECT_EQ(itemLines(), before);
    // The old report survives because the new one is written to a scratch file first; the loop
    // below checks that this file, whose name starts with "~$", is removed after the failure.
    EXPECT_EQ(readBytes(root_ / "work" / std::string(masters::kKBRejectFile)), "previous");
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "work")) {
        EXPECT_NE(entry.path().filename().string().substr(0, 2), "~$")
            << "scratch file left: " << entry.path();
    }
}

// A file of which not one line reads as the publication's file is no such file: refused with its
// first line's reason, nothing changed, the reports left as they were.
TEST_F(PriceImportRun, AFileWithoutOneReadableLineIsRefused) {
    addItem({{"fCD", 1001}, {"fExpCD1", "0101010001"}, {"fTanka", 1.0}});
    const std::vector<std::string> before = itemLines();
    // Both reports are prepared so that a refused run of either publication can be shown to leave
    // them alone.
    const fs::path reports[] = {root_ / "work" / std::string(masters::kKBRejectFile),
                                root_ / "work" / std::string(masters::kSKRejectFile)};
    for (const fs::path& report : reports) {
        writeBytes(report, "previous");
    }
    masters::PriceImportOptions sk;
    sk.publication = PricePublication::Sekisan;
    sk.rows = {masters::SKRowFromBoxes(1, {"1", "A", "1", "Z", "2", "2"})};
    sk.rejectPath = reports[1].string();
    const struct {
        std::string file;
        masters::PriceImportOptions options;
        std::uintmax_t line;
        std::string reason;
    } cases[] = {
        {"日付,件名,金額\r\n2025/01/05,打合せ,1200\r\n", kbOptions({kClass1Row}), 2, "項目数が足りません"},
        {"メモ\r\nx,y,S-1,a,b,c,高い,h,i,j,k,l,m,n,o,p,q,0001,A0000\r\n", sk, 1, "項目数が足りません"},
    };
    for (const auto& c : cases) {
        try {
            runOn(text::toSjis(c.file), c.options);
            ADD_FAILURE() << "not refused: " << c.file;
        } catch (const masters::PriceFileRefused& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.reason, c.reason);
        }
        EXPECT_EQ(itemLines(), before);
    }
    for (const fs::path& report : reports) {
        EXPECT_EQ(readBytes(report), "previous");
    }
}

TEST_F(PriceImportRun, AReportThatCannotBePutInPlaceIsSaidAfterTheCommit) {
    const fs::path target = root_ / "work" / std::string(masters::kKBRejectFile);
    // A directory with something in it stands where the report should go, so the finished file
    // cannot take its place.
    fs::create_directories(target / "in-the-way");
    const masters::PriceImportCounters c =
        runOn("layout,1,2,3,4,5,6,7,8,9,10\r\n0101010001,a,b,c,1,e,f,500\r\n", kbOptions({kClass1Row}));
    // The items are committed before the report is put in place, so the run returns its counters
    // as usual and the trouble is told through the report error instead of an exception.
    EXPECT_EQ(c.added, 1u);
    EXPECT_EQ(itemLines().size(), 1u);
    EXPECT_NE(import_.reportError().find("を作成できません"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(root_ / "work")) {
        EXPECT_NE(entry.path().filename().string().substr(0, 2), "~$")
            << "scratch file left: " << entry.path();
    }
}

TEST_F(PriceImportRun, SekisanImportsEveryLineAndReportsLongNames) {
    // Sekisan items are matched by fExpCD2, not by the fExpCD1 used for Kensetsu.
    addItem({{"fCD", 1001}, {"fExpCD2", "SK-1"}, {"fMei", "旧"}, {"fTanka", 1.0}});
    std::string longName;
    for (int i = 0; i < 45; ++i) {
        longName += "漢";  // 90 bytes, no half-width form
    }
    // The class key argument contains a comma and so fills two items, the last two of the line.
    const auto line = [](const std::string& key, const std::string& name, const std::string& unit,
                         const std::string& classKey) {
        return "x,y," + key + "," + name + ",規格," + unit + ",00640,h,i,関東地区,k,l,m,n,o,p,q," + classKey +
               "\r\n";
    };
    const std::string file = text::toSjis(
        line("SK-1", "セメント", "袋", "0001,A0000") + line("SK-2", longName, "ｍ３", "0001,B0000") +
        line("SK-3", "砂", "ｒｅｓｔ", "0001,C0000") + line("SK-4", "砂", "袋", "0002,A0000"));
    // The boxes give the range 0001A0000 to 0001Z0000 and class 2. The first three lines fall
    // inside it; SK-4 with 0002A0000 lies after it and is rejected.
    masters::PriceRow rule = masters::SKRowFromBoxes(1, {"1", "A", "1", "Z", "2", "2"});
    masters::PriceImportOptions o;
    o.publication = PricePublication::Sekisan;
    o.halfWidth = masters::HalfWidthMode::WhenTooLong;
    o.rows = {rule};
    o.rejectPath = (root_ / "work" / std::string(masters::kSKRejectFile)).string();
    o.overflowPath = (root_ / "work" / std::string(masters::kSKOverflowFile)).string();
    const masters::PriceImportCounters c = runOn(file, o);
    EXPECT_EQ(c.read, 4u);  // the first line too
    EXPECT_EQ(c.updated, 1u);
    EXPECT_EQ(c.added, 2u);
    EXPECT_EQ(c.rejected, 1u);
    EXPECT_EQ(c.overflow, 1u);
    // SK-1 keeps its empty unit as an updated item. The 90-byte name has no shorter form and is
    // cut to 80 bytes, 40 kanji, which leaves nothing of the standard. The unit ｍ３ stays as it is
    // at four bytes, while the eight-byte ｒｅｓｔ comes out half-width.
    EXPECT_EQ(itemLines(),
              (std::vector<std::string>{"1001|セメント_規格||640",
                                        "2001|" + text::fitSjis(longName + "_規格", 80) + "|ｍ３|640",
                                        "2002|砂_規格|rest|640"}));
    ASSERT_TRUE(items_.findKey({2001}));
    EXPECT_EQ(items_.field("fTiiki").asString(), "関東地区");
    EXPECT_EQ(items_.field("fExpCD2").asString(), "SK-2");
    // The overflow report gives the new code, a tab and the line as read, so the full name can
    // still be found. The expected line goes through the same encoding and back as the file did.
    EXPECT_EQ(text::fromSjis(readBytes(o.overflowPath)),
              "品名ｺｰﾄﾞ        読込データ\r\n2001\t" +
                  text::fromSjis(text::toSjis(line("SK-2", longName, "ｍ３", "0001,B0000"))));
    // After the run the row's ninth cell holds the last code given.
    EXPECT_EQ(import_.rows()[0][8], "2002");
}

}  // namespace
