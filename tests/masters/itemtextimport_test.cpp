// The item text import: kind detection, the value extraction of each kind, codes from a range or
// from the file, name joining, unit conversion, skipped records and the one transaction.

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "masters/itemtextexport.h"
#include "masters/itemtextimport.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "tests/support/itemtext_fixture.h"
#include "tests/support/stoppingprogress.h"

namespace {

using masters::HinLdKind;
using masters::HinLdOptions;

TEST(ItemTextImport, DetectsTheKindFromTheFirstLines) {
    struct Case {
        const char* name;
        std::string bytes;
        bool empty;
        HinLdKind kind;
        int items;
        int lineEnd;
        int recordLength;
    };
    // The line end is 2 for CR LF, 1 for LF and 0 for none, and the record length includes it:
    // 1001ABC plus CR LF gives 9. A delimited kind needs the same separator count in the first two
    // lines, tabs being tried before commas; a differing third line does not matter. Items are
    // separators plus one, and both lengths stay 0 for delimited files.
    const Case cases[] = {
        {"nothing", "", true, HinLdKind::Fixed, 0, 0, 0},
        {"one line without a break", "1001ABC  1002DEF  ", false, HinLdKind::Fixed, 0, 0, 0},
        {"3 then 2 tabs: tested for commas", "a\tb\tc\td\r\ne\tf\tg\r\n", false, HinLdKind::Fixed, 0, 2, 7},
        {"3 then 2 tabs, 1 comma each", "a\tb,c\td\te\r\nf\tg,h\ti\r\n", false, HinLdKind::Csv, 2, 0, 0},
        {"tabs, a third line differing", "a\tb\r\nc\td\r\ne\r\n", false, HinLdKind::Tab, 2, 0, 0},
        {"two equal lines", "1001ABC\r\n1002DEF\r\n", false, HinLdKind::Fixed, 0, 2, 9},
        {"commas", "1001,A,10\r\n1002,B,20\r\n", false, HinLdKind::Csv, 3, 0, 0},
        {"a comma inside quotes", "1001,\"A,B\",10\r\n1002,\"C\"\"\",20\r\n", false, HinLdKind::Csv, 3, 0, 0},
        {"a single delimited line is not enough", "1001,A,10\r\n", false, HinLdKind::Fixed, 0, 2, 11},
        {"fixed with LF only", "1001ABC\n1002DEF\n1003GHI\n", false, HinLdKind::Fixed, 0, 1, 8},
        {"tab with LF only", "a\tb\nc\td\n", false, HinLdKind::Tab, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        std::istringstream in(c.bytes);
        for (std::string line; lines.size() < 5 && std::getline(in, line);) {
            // getline removes the LF but leaves the CR, which would otherwise count as part of the
            // last item.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        // The detector gets the head of the file, at most five lines and the full size separately,
        // so it can work out a record count without having the whole file.
        const masters::HinLdDetection d =
            masters::DetectHinLdKind(std::string_view(c.bytes).substr(0, 1024), lines, c.bytes.size());
        EXPECT_EQ(d.empty, c.empty);
        // For an empty file the remaining members of the result are not compared.
        if (c.empty) {
            continue;
        }
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.items, c.items);
        EXPECT_EQ(d.lineEnd, c.lineEnd);
        EXPECT_EQ(d.recordLength, c.recordLength);
        // Records are counted by whole division. In the case of 3 then 2 tabs the length is 7,
        // taken from the second line's 5 bytes plus CR LF, and 16 / 7 gives 2. The condition also
        // keeps a length of 0 out of the division.
        if (c.recordLength > 0) {
            EXPECT_EQ(d.recordCount, c.bytes.size() / static_cast<std::size_t>(c.recordLength));
        }
    }
}

TEST(ItemTextImport, ExtractsValuesOfEachKind) {
    // Plain split: fields counted from 1, trailing blanks gone, leading ones only for numbers.
    EXPECT_EQ(masters::HinLdSplitValue("1001, abc ,12", ',', 2, false), " abc");
    // The last argument marks a number: the leading blank is significant in a name but is dropped
    // here.
    EXPECT_EQ(masters::HinLdSplitValue("1001, abc ,12", ',', 2, true), "abc");
    EXPECT_EQ(masters::HinLdSplitValue("1001, abc ,12", ',', 3, false), "12");
    EXPECT_EQ(masters::HinLdSplitValue("1001, abc ,12", ',', 1, false), "1001");
    EXPECT_EQ(masters::HinLdSplitValue("1001,\"a,b\"", ',', 3, false), "b\"");  // no quotes in this kind
    EXPECT_EQ(masters::HinLdSplitValue("1001", ',', 2, false), "");             // a short line
    // A separator at the end of the line still opens a last, empty field.
    EXPECT_EQ(masters::HinLdSplitValue("a\tb\t", '\t', 3, false), "");

    // Quoted CSV: the comma-text items; a line with fewer items gives no value at all.
    const std::vector<std::string> items = text::splitCommaText("1001,\"a, b \",  7");
    // The quotes are already gone after the split, so the comma belongs to the value; the blank
    // before the closing quote is trimmed like one outside quotes.
    EXPECT_EQ(masters::HinLdCommaValue(items, 2, false), "a, b");
    EXPECT_EQ(masters::HinLdCommaValue(items, 3, true), "7");
    // No value is distinct from an empty one: the plain split gives an empty string for a short
    // line, while this gives nullopt, which lets the caller leave the line out.
    EXPECT_EQ(masters::HinLdCommaValue(items, 4, false), std::nullopt);

    // Fixed: bytes from the position for the width, up to a zero byte, trimmed at both ends.
    EXPECT_EQ(masters::HinLdFixedValue("1001  ABC   \r\n", 5, 6), "ABC");
    EXPECT_EQ(masters::HinLdFixedValue("1001AB\0CD\r\n", 5, 4), "AB");
    EXPECT_EQ(masters::HinLdFixedValue("1001AB", 5, 10), "AB");
    EXPECT_EQ(masters::HinLdFixedValue("1001AB", 9, 2), "");  // beyond the record's end
}

TEST(ItemTextImport, CodeAndRecordRangesOfTheDialog) {
    struct Case {
        const char* first;
        const char* last;
        int from;
        int to;
        const char* message;  // nullptr: accepted
    };
    // Empty boxes stand for the ends of the item range. A start ending in 000 moves up by one, so
    // 1000 and 2000 become 1001 and 2001, while 999 is refused. The limits are checked before the
    // order: 1001 to 999 is also reversed, yet it gets the message about the limits.
    const Case cases[] = {
        {"", "", 1001, 90999, nullptr},
        {"2000", "", 2001, 90999, nullptr},
        {"1000", "1005", 1001, 1005, nullptr},
        {"999", "", 0, 0, "品ｺｰﾄﾞは 1001 から 90999 の値が許されます"},
        {"1001", "91000", 0, 0, "品ｺｰﾄﾞは 1001 から 90999 の値が許されます"},
        {"1001", "999", 0, 0, "品ｺｰﾄﾞは 1001 から 90999 の値が許されます"},
        {"5000", "4000", 0, 0, "品ｺｰﾄﾞ範囲設定の誤り\r\n開始品ｺｰﾄﾞは終了品ｺｰﾄﾞ以下の値を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "~" + c.last);
        int from = 0;
        int to = 0;
        const auto refusal = masters::HinLdCodeRange(c.first, c.last, from, to);
        if (c.message == nullptr) {
            ASSERT_FALSE(refusal) << refusal->message;
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
        } else {
            // The refusal is dereferenced next, so the test has to stop here if there is none.
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
        }
    }
    int first = 0;
    int last = 0;
    // As with the codes, no refusal means accepted, and the two numbers come back through the
    // reference arguments.
    EXPECT_FALSE(masters::HinLdRecordRange("", "", first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 999999);
    const auto refusal = masters::HinLdRecordRange("5", "4", first, last);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message,
              "入力ﾚｺｰﾄﾞ範囲設定の誤り\r\n開始ﾚｺｰﾄﾞは終了ﾚｺｰﾄﾞ以下の番号を入力してください。");
}

TEST(ItemTextImport, SettingsFileRoundTrip) {
    masters::HinLdSettings s;
    s.strCD = "2";
    s.endCD = "";
    s.codeSource = 1;
    s.hinCD1 = "";
    s.hinCD2 = "";
    s.convertUnits = true;
    s.csvKind = 1;
    s.joinKind = 1;
    s.joinText = " / ";
    // Both lists hold one entry per import field, in the order of HinLdFields(). Entries left
    // empty must survive the round trip too, since the comparison covers the whole lists.
    s.positions.assign(masters::HinLdFields().size(), "");
    s.widths.assign(masters::HinLdFields().size(), "");
    s.positions[0] = "1";
    s.widths[0] = "5";
    s.positions[2] = "6";
    s.widths[2] = "80";
    const std::string bytes = masters::FormatHinLdSettings(s, true);
    // Nine items, with the flag for unit conversion written as 1. The joining text is quoted
    // because of its blanks; without the quotes they could be lost on reading.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), "2,,1,,,1,1,1,\" / \"");
    // Parsing starts from blank settings, so a value missing from the file cannot be covered up by
    // the one that was saved.
    masters::HinLdSettings empty;
    EXPECT_EQ(masters::ParseHinLdSettings(bytes, empty), s);

    // A first line of fewer than nine items is not applied; the columns still are.
    const masters::HinLdSettings partial =
        masters::ParseHinLdSettings(text::toSjis("2,,1\r\n位置, 3 ,4\r\n"), empty);
    // The short line holds a 1 for the code source, but the value from the blank settings stays.
    // In the column line the first item is a heading, so 3 belongs to the first field, with its
    // blanks removed.
    EXPECT_EQ(partial.codeSource, 0);
    EXPECT_EQ(partial.positions[0], "3");
    EXPECT_EQ(partial.positions[1], "4");
}

// A stream that fails after `limit` bytes, as a file on a lost drive does.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string bytes, std::size_t limit) : bytes_(std::move(bytes)), limit_(limit) {}

protected:
    // Hands out one byte per call, so the failure comes exactly at the limit and not a buffer's
    // length earlier.
    int_type underflow() override {
        // The end is tested before the limit, so a limit at or beyond the size gives an ordinary
        // end of file.
        if (pos_ >= bytes_.size()) {
            return traits_type::eof();
        }
        // The standard stream functions catch this exception and set badbit, rethrowing it only if
        // the stream's exception mask asks for that. A reader that just looks for the end of its
        // loop would take the error for the end of the file.
        if (pos_ >= limit_) {
            throw std::ios_base::failure("read error");
        }
        current_ = bytes_[pos_];
        // The get area points at a member, so it is still valid after the return; a local byte
        // would not be.
        setg(&current_, &current_, &current_ + 1);
        ++pos_;
        // The conversion keeps a byte such as 0xFF from being taken for the end-of-file value
        // where char is signed.
        return traits_type::to_int_type(current_);
    }

private:
    std::string bytes_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    char current_ = 0;
};

// Holds the item and unit tables open together with one importer, so several runs within a test
// work on the same rows and each run sees what the previous one left.
class ItemTextImportTest : public ::testing::Test, public ItemTextFixture {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    ItemTextImportTest() {
        items_.open();
        units_.open();
    }

    // Grid rows: field → position (and width for fixed files).
    static std::vector<masters::HinLdRow> rows(const std::vector<masters::HinLdRow>& mapped) {
        // Builds one row per import field, in the order of HinLdFields(). Fields not mapped keep
        // position 0, which leaves them out of the import. A mapped name that is not an import
        // field is silently lost, and of two entries for one field the later wins.
        std::vector<masters::HinLdRow> all;
        for (const masters::HinLdField& f : masters::HinLdFields()) {
            masters::HinLdRow row{std::string(f.field), 0, 0};
            for (const masters::HinLdRow& m : mapped) {
                if (m.field == f.field) {
                    row = m;
                }
            }
            all.push_back(row);
        }
        return all;
    }

    // The importer reads CP932, so the UTF-8 literals are converted first. Bytes that are not
    // valid text need a stream of their own, and so does a run with a class table or a progress.
    masters::HinLdCounters import(const std::string& utf8File, HinLdOptions options) {
        std::istringstream in(text::toSjis(utf8File));
        return load_.run(in, items_, &units_, options);
    }

    // Positions here are item numbers counted from 1; the widths matter for fixed files and stay
    // 0.
    static HinLdOptions csv(const std::vector<masters::HinLdRow>& mapped) {
        HinLdOptions o;
        o.kind = HinLdKind::Csv;
        o.rows = rows(mapped);
        return o;
    }

    db::Table items_{dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB"};
    db::Table units_{dbm_->Session0, "ZOLTINI6", "TaniTbl.db"};
    masters::HinLoad load_;
};

TEST_F(ItemTextImportTest, RangeCodesSkipThoseEndingIn000) {
    HinLdOptions o = csv({{"fMei", 1, 0}, {"fTanka", 2, 0}});
    int first = 0;
    int last = 0;
    // The empty last box gives 90999, so in this run the file ends before the codes do.
    ASSERT_FALSE(masters::HinLdCodeRange("2998", "", first, last));
    o.firstCode = first;
    o.lastCode = last;
    const auto c = import("A,1\r\nB,2\r\nC,3\r\nD,4\r\n", o);
    // The four records take 2998, 2999, 3001 and 3002: 3000 is passed over without using up a
    // record. Each line reads code, name, unit, price.
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"2998|A||1", "2999|B||2", "3001|C||3", "3002|D||4"}));
    EXPECT_EQ(c.read, 4u);
    EXPECT_EQ(c.posted, 4u);
    EXPECT_EQ(c.skipped, 0u);

    // From 2000 the first code is 2001; the last code and the record range stop the run.
    ASSERT_FALSE(masters::HinLdCodeRange("2000", "2002", first, last));
    o.firstCode = first;
    o.lastCode = last;
    // Record x lies before the first record and is not counted. E and F take 2001 and 2002, the
    // range is then used up, and G is not read, so the count is 2.
    o.firstRecord = 2;
    const auto d = import("x,1\r\nE,5\r\nF,6\r\nG,7\r\n", o);
    EXPECT_EQ(d.read, 2u);
    // The rows of the first run are still there, but the table is in code order, so the new ones
    // come first.
    EXPECT_EQ(itemLines()[0], "2001|E||5");
    EXPECT_EQ(itemLines()[1], "2002|F||6");
}

TEST_F(ItemTextImportTest, FileCodesOutsideTheItemRangeAreSkippedAndCounted) {
    HinLdOptions o = csv({{"fCD", 1, 0}, {"fMei", 2, 0}});
    o.codesFromFile = true;
    o.firstCode = 1001;
    o.lastCode = 99999;
    // 1000 is below the range, 2000 ends in 000, 91000 is above 90999 although the option allows
    // codes up to 99999, and abc is no number. 1001 and 90999 are the outermost codes accepted.
    const auto c = import("1000,a\r\n2000,b\r\n91000,c\r\nabc,d\r\n1001,e\r\n90999,f\r\n", o);
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"1001|e||0", "90999|f||0"}));
    EXPECT_EQ(c.read, 6u);
    EXPECT_EQ(c.posted, 2u);
    EXPECT_EQ(c.skipped, 4u);
    ASSERT_EQ(c.firstSkips.size(), 4u);
    // Record numbers count from 1 as in the file, so the second skip, 2000, is record 2.
    EXPECT_EQ(c.firstSkips[1].record, 2u);
    EXPECT_NE(c.firstSkips[3].reason.find("abc"), std::string::npos);
}

TEST_F(ItemTextImportTest, NamePartsJoinAndPriceOnlyImportsKeepNames) {
    HinLdOptions o = csv({{"fMei", 1, 0}, {"fMei2", 2, 0}, {"fMei3", 3, 0}});
    o.firstCode = 1001;
    import("A,,C\r\nA,B,\r\nA,,\r\n,,\r\n", o);
    // An empty part in the middle keeps its separator, giving two underscores, while empty parts
    // at the end bring none. Four empty parts' worth of separators are not written either: the
    // last record gets an empty name.
    EXPECT_EQ(itemLines(),
              (std::vector<std::string>{"1001|A__C||0", "1002|A_B||0", "1003|A||0", "1004|||0"}));
    o.joinText = "・";
    import("A,B,C\r\n", o);
    // The codes start again at 1001, so this run overwrites the row that the first run wrote.
    EXPECT_EQ(itemLines()[0], "1001|A・B・C||0");

    // Prices alone: the names stay as they were.
    HinLdOptions prices = csv({{"fTanka", 1, 0}});
    import("150\r\n", prices);
    // No first code was set in these options, and the record still goes to 1001, the default
    // start.
    EXPECT_EQ(itemLines()[0], "1001|A・B・C||150");
}

TEST_F(ItemTextImportTest, UnitCodesBecomeUnitNames) {
    addUnit(3, "本");
    HinLdOptions o = csv({{"fMei", 1, 0}, {"fTani", 2, 0}});
    o.convertUnits = true;
    import("a,3\r\nb,4\r\nc,x\r\nd,\r\n", o);
    // A code missing from the table, and one that is no number, give an empty unit.
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"1001|a|本|0", "1002|b||0", "1003|c||0", "1004|d||0"}));
    // Without conversion the text of the file goes into the unit as it is, here the 3 itself.
    o.convertUnits = false;
    import("e,3\r\n", o);
    EXPECT_EQ(itemLines()[0], "1001|e|3|0");
}

TEST_F(ItemTextImportTest, BadValuesSkipTheirRecordWholeAndAreNamedInTheSummary) {
    // This row stands in the way of the second good record, which must replace both its name and
    // its price.
    addItem({{"fCD", 1002}, {"fMei", "元の品名"}, {"fTanka", 5.0}});
    HinLdOptions o = csv({{"fMei", 1, 0}, {"fTanka", 2, 0}, {"fRi1", 3, 0}});
    // Record 2 has a letter O in its price, record 3 has the byte 0xFF, which starts no CP932
    // character, and record 4 has a value refused for fRi1. The broken bytes are joined on after
    // the conversion, as they cannot come from UTF-8 text.
    std::string file = text::toSjis("a,10,1\r\nb,1O0,1\r\n") + "\x95\x80\xFF,30,1\r\n" +
                       text::toSjis("d,40,99999\r\ne,50,2\r\n");
    std::istringstream in(file);
    const auto c = load_.run(in, items_, &units_, o);
    EXPECT_EQ(c.read, 5u);
    EXPECT_EQ(c.posted, 2u);
    EXPECT_EQ(c.skipped, 3u);
    // Skipped records use no code: the next good record takes it.
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"1001|a||10", "1002|e||50"}));
    const std::string summary = masters::HinLdSummary(c);
    // The counts stand before the first blank line; the reasons for the skips follow it, each with
    // the record number and the field's heading.
    EXPECT_EQ(summary.substr(0, summary.find("\r\n\r\n")),
              "処理終了\r\n読込み件数＝5件\r\n更新件数＝2件\r\n読み飛ばし数＝3件");
    EXPECT_NE(summary.find("ﾚｺｰﾄﾞ 2：「単価」"), std::string::npos);
    EXPECT_NE(summary.find("ﾚｺｰﾄﾞ 3：「品名」"), std::string::npos);
    EXPECT_NE(summary.find("ﾚｺｰﾄﾞ 4：「率１」"), std::string::npos);
}

TEST_F(ItemTextImportTest, AReadErrorLeavesTheItemMasterUnchanged) {
    addItem({{"fCD", 1001}, {"fMei", "元"}, {"fTanka", 1.0}});
    const std::vector<std::string> before = itemLines();
    // Each record is 8 bytes, since 新 takes two. Failing after 12 means that the first record
    // arrived whole and the second broke off after its comma, so there is already something to
    // undo.
    FailingBuffer buffer(text::toSjis("新A,10\r\n新B,20\r\n新C,30\r\n"), 12);
    std::istream in(&buffer);
    EXPECT_THROW(load_.run(in, items_, &units_, csv({{"fMei", 1, 0}, {"fTanka", 2, 0}})), std::runtime_error);
    // Record one would have replaced the name and price of 1001; the old row has to be back, with
    // no new ones beside it.
    EXPECT_EQ(itemLines(), before);
}

// A stop on the progress after the third record: the two records posted before are undone with
// the rest, and the count went one record at a time up to the stop.
TEST_F(ItemTextImportTest, AStopLeavesTheItemMasterAsItWas) {
    addItem({{"fCD", 1001}, {"fMei", "元"}, {"fTanka", 1.0}});
    const std::vector<std::string> before = itemLines();
    std::istringstream in(text::toSjis("新A,10\r\n新B,20\r\n新C,30\r\n新D,40\r\n"));
    testsupport::StoppingProgress progress(3);
    // The class table is given as null, so the progress can follow it as the last argument.
    EXPECT_THROW(load_.run(in, items_, &units_, csv({{"fMei", 1, 0}, {"fTanka", 2, 0}}), nullptr, &progress),
                 ui::RunStopped);
    EXPECT_EQ(itemLines(), before);
    EXPECT_EQ(progress.begun, "品名ﾏｽﾀに取り込んでいます 0 行");
    EXPECT_EQ(progress.counts, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_TRUE(progress.ended);
    // After the undo the table must not be left in the middle of an edit, or the next user of it
    // would start from a half-filled row.
    EXPECT_FALSE(items_.editing());
}

TEST_F(ItemTextImportTest, FixedRecordsAndTheirLastBlock) {
    HinLdOptions o;
    o.kind = HinLdKind::Fixed;
    // The length covers the line end: 3 bytes of name, 3 of price and 2 for CR LF.
    o.recordLength = 8;
    o.lineEnd = 2;
    o.rows = rows({{"fMei", 1, 3}, {"fTanka", 4, 3}});
    // The last record lacks only its CR LF.
    auto c = import("AAA 10\r\nBBB 20\r\nCCC 30", o);
    // CCC 30 is 6 bytes, exactly the record length less the line end, so it counts as whole.
    EXPECT_EQ(c.read, 3u);
    EXPECT_EQ(c.skipped, 0u);
    EXPECT_EQ(itemLines().back(), "1003|CCC||30");
    // A shorter block is no record.
    c = import("DDD 40\r\nEE", o);
    // EE is too short even without its CR LF. It is counted as read and as skipped, so the loss
    // shows in the figures.
    EXPECT_EQ(c.read, 2u);
    EXPECT_EQ(c.posted, 1u);
    EXPECT_EQ(c.skipped, 1u);
    EXPECT_EQ(itemLines()[0], "1001|DDD||40");

    // Without line breaks, and a NUL ending a value early.
    o.recordLength = 6;
    o.lineEnd = 0;
    // The explicit length of 12 is needed because a string built from the bare literal would end
    // at the NUL. The first record is F, NUL, X, two blanks and 5; its name stops at the NUL, but
    // its price is still found at position 4.
    c = import(std::string("F\0X  5GGG  6", 12), o);
    EXPECT_EQ(c.posted, 2u);
    EXPECT_EQ(itemLines()[0], "1001|F||5");
    EXPECT_EQ(itemLines()[1], "1002|GGG||6");
}

TEST_F(ItemTextImportTest, QuotedCsvLinesWithoutTheCodeItemAreLeftOut) {
    HinLdOptions o = csv({{"fCD", 3, 0}, {"fMei", 1, 0}, {"fTanka", 2, 0}});
    o.quotedCsv = true;
    o.codesFromFile = true;
    o.firstCode = 1001;
    o.lastCode = 99999;
    const auto c = import("\"a, b\",10,1001\r\n\"c\"\r\n\"d \"\"x\"\"\",20,1002\r\n", o);
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"1001|a, b||10", "1002|d \"x\"||20"}));
    // The line with c alone has no third item to take a code from. It is counted as read, yet
    // neither posted nor reported as skipped, unlike a line whose code is present but wrong.
    EXPECT_EQ(c.read, 3u);
    EXPECT_EQ(c.skipped, 0u);
}

// An item left without a category takes its class's; a category in the file stays, and a class
// without a category leaves 0.
TEST_F(ItemTextImportTest, ItemsWithoutACategoryTakeTheirClasssCategory) {
    // The class is the thousands of the code: 1001 belongs to class 1 and gets 300, 2001 to class
    // 2, which has 0. Class 3 is not added, so 3001 has nothing to look up and also ends with 0.
    addClass(1, 300);
    addClass(2, 0);
    db::Table classes(dbm_->Session2, "ZOLTHIN6", "M7HIMST.DB");
    classes.open();
    // Reads through a table of its own, so the position of items_ is not moved between the runs.
    const auto categories = [this] {
        std::vector<std::string> out;
        db::Table t(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(t.field("fCD").asString() + ":" + t.field("fHinsyu").asString());
        }
        return out;
    };
    HinLdOptions o = csv({{"fCD", 1, 0}, {"fMei", 2, 0}});
    o.codesFromFile = true;
    o.firstCode = 1001;
    o.lastCode = 99999;
    std::istringstream names(text::toSjis("1001,鉄筋\r\n2001,型枠\r\n3001,足場\r\n"));
    // The class table is optional; the other runs here pass none.
    load_.run(names, items_, &units_, o, &classes);
    EXPECT_EQ(categories(), (std::vector<std::string>{"1001:300", "2001:0", "3001:0"}));

    HinLdOptions withCategory = csv({{"fCD", 1, 0}, {"fMei", 2, 0}, {"fHinsyu", 3, 0}});
    withCategory.codesFromFile = true;
    withCategory.firstCode = 1001;
    withCategory.lastCode = 99999;
    std::istringstream typed(text::toSjis("1002,鉄線,500\r\n1003,結束線,\r\n"));
    load_.run(typed, items_, &units_, withCategory, &classes);
    // 1002 keeps the 500 from the file, while the empty item of 1003 counts as no category and is
    // filled from class 1. The rows of the first run are unchanged.
    EXPECT_EQ(categories(),
              (std::vector<std::string>{"1001:300", "1002:500", "1003:300", "2001:0", "3001:0"}));
}

TEST_F(ItemTextImportTest, TheDefaultExportReadsBackAsTheSameRows) {
    addItem({{"fCD", 1001},
             {"fMei", "異形棒鋼　Ｄ１０"},
             {"fTani", "ｔ"},
             {"fTanka", 85000.0},
             {"fGenka", 80000.5},
             {"fKake1", 1.25},
             {"fHinsyu", 3},
             {"fHinban", "SD295"},
             {"fTiiki", "東京"},
             {"fRi1", 5},
             {"fTeika", 90000.0}});
    addItem({{"fCD", 2005}, {"fMei", "生ｺﾝｸﾘｰﾄ"}, {"fTani", "m3"}, {"fTanka", 15000.0}});
    const masters::HinOutSettings defaults = masters::DefaultHinOutSettings();
    // The file is built before the numbers are filled in below, so it holds blanks for the empty
    // ones, and the import has to turn them into 0 by itself.
    const std::string file =
        masters::BuildFixedFile(items_, masters::FixedColumns(defaults.rows), 471, true, 1);
    // Walks items_ itself and leaves it at the end. The fields are a chosen list, so a difference
    // in one not named here, such as fURL, would go unnoticed.
    const auto snapshot = [this] {
        std::vector<std::string> lines;
        for (items_.first(); !items_.eof(); items_.next()) {
            std::string line;
            for (const char* f : {"fCD", "fMei", "fTani", "fTanka", "fGenka", "fKake1", "fKake2", "fHinsyu",
                                  "fHinban", "fTiiki", "fRi1", "fRi2", "fTeika"}) {
                line += items_.field(f).asString() + "|";
            }
            lines.push_back(line);
        }
        return lines;
    };
    // Empty numbers are stored as 0 by the import; the originals are made alike first.
    for (items_.first(); !items_.eof(); items_.next()) {
        items_.edit();
        // The importer's own step before posting is used, so both sides follow the same rule. It
        // changes the current row and therefore has to run between edit and post.
        load_.TblHinBeforePost(items_);
        items_.post();
    }
    const std::vector<std::string> before = snapshot();
    {
        db::Table wipe(dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB");
        wipe.open();
        // Every row goes, so the later match can come from nothing but the file. Deleting shifts
        // the rows, hence the return to the first one each time.
        while (!wipe.isEmpty()) {
            wipe.first();
            wipe.del();
        }
    }
    // Positions from the export's layout: each field's offset + 1.
    std::vector<masters::HinLdRow> mapped;
    // Starts at 1 because import positions do: fCD is at 1, fMei at 6 and fTani at 86.
    int offset = 1;
    for (const masters::HinOutField& f : masters::HinOutFields()) {
        if (f.field != "fHikCD") {
            mapped.push_back({std::string(f.field), offset, f.width});
        }
        // Advances for fHikCD as well. It is not imported, but its 4 bytes are in the record, and
        // without them fURL and the fields after it would be read 4 bytes too early.
        offset += f.width;
    }
    HinLdOptions o;
    o.kind = HinLdKind::Fixed;
    o.recordLength = 471;
    o.lineEnd = 2;
    o.codesFromFile = true;
    o.firstCode = 1001;
    o.lastCode = 99999;
    o.rows = rows(mapped);
    std::istringstream in(file);
    const auto c = load_.run(in, items_, &units_, o);
    EXPECT_EQ(c.posted, 2u);
    // The codes 1001 and 2005 come from the file, so the rows return under their old keys and in
    // the old order, which the line-by-line comparison relies on.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
