/*
 * Checks what stands behind the estimate list: reading file headers, filtering, sorting, marking,
 * searching, the stored view and path log, the date dialog and the folder scan. Cover values are
 * laid out as raw records, which go straight to the header readers or are written to a temporary
 * folder for ScanFolder. Tests of sorting, marking and searching use hand-made rows instead. The
 * offsets written here repeat the ones the readers expect, so a change of the record layout has to
 * be made on both sides.
 */
#include "shell/estimatelist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/text/cp932.h"
#include "platform/text/datetime.h"

namespace {

namespace fs = std::filesystem;
using namespace shell;

// Low byte first: 2015 is 0x07DF and is stored as DF 07.
void put16(std::string& r, std::size_t at, int v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Copies the CP932 bytes without a terminator; the zeros already in the buffer end the text. The
// caller keeps the text within its field, for example the 64 bytes from 35 up to the next field at
// 99.
void putText(std::string& r, std::size_t at, std::string_view utf8) {
    const std::string s = text::toSjis(utf8);
    std::memcpy(r.data() + at, s.data(), s.size());
}

// The defaults describe one complete estimate, and a test changes just the values it is about. wa
// is the number taken from the year to get the era year, so 2015 with 1988 shows as 27. A date of
// 0 stands for no date and gives an empty cell.
struct Cover {
    std::string misNo = "A-001";
    std::string kMei = "〇〇邸新築工事";
    std::string tei1 = "株式会社テスト";
    std::string tei2 = "御中";
    std::string tMei = "山田";
    int yy = 2015, wa = 1988, mm = 4, dd = 1;
    int teiCD = 12, tanCD = 3, syaCD = 1, pHyo = 2, jyuKu = 2;
    double crDate = 0, edDate = 0, prDate = 0;
};

// A file's first two records laid out from the record offsets, for a record size.
std::string records(std::size_t size, const Cover& c) {
    // The zero fill also supplies the first byte of the cover, which has to be 0 for the readers
    // to accept the file as an estimate.
    std::string r(2 * size, '\0');
    putText(r, 1, c.misNo);
    put16(r, 27, c.yy);
    put16(r, 29, c.wa);
    r[31] = static_cast<char>(c.mm);
    r[32] = static_cast<char>(c.dd);
    put16(r, 33, c.teiCD);
    putText(r, 35, c.tei1);
    putText(r, 99, c.tei2);
    putText(r, 177, c.kMei);
    put16(r, 305, c.tanCD);
    putText(r, 307, c.tMei);
    r[327] = static_cast<char>(c.pHyo);
    put16(r, 330, c.syaCD);
    // The order state sits in the second record, so its place moves with the record size and it is
    // lost when that record is cut.
    r[size + 15] = static_cast<char>(c.jyuKu);
    // The three dates are 8-byte doubles at 400, 408 and 416 and need a record of at least 424
    // bytes. With 346-byte records, 346 + 400 = 746 would already lie past the 692 bytes of the
    // buffer.
    if (size > 424) {
        std::memcpy(r.data() + size + 400, &c.crDate, 8);
        std::memcpy(r.data() + size + 408, &c.edDate, 8);
        std::memcpy(r.data() + size + 416, &c.prDate, 8);
    }
    return r;
}

TEST(EstimateList, HeaderReadersTakeTheFieldsInEverySize) {
    // edDate stays 0 on purpose, to show that a zero date becomes an empty cell between two filled
    // ones.
    Cover c;
    c.crDate = *text::encodeDate(2015, 3, 31);
    c.prDate = *text::encodeDate(2016, 1, 2);
    struct Case {
        std::size_t size;
        std::optional<HeaderValues> (*read)(std::string_view);
    };
    // One set of values goes through the three readers, so a field taken from a wrong offset in
    // one size shows up under that size in the trace.
    for (const Case k : {Case{788, ReadHeaderMi6}, Case{586, ReadHeaderMi5}, Case{346, ReadHeaderMi3}}) {
        SCOPED_TRACE(k.size);
        const auto v = k.read(records(k.size, c));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->cells[2], "A-001");
        EXPECT_EQ(v->cells[3], "〇〇邸新築工事");
        EXPECT_EQ(v->cells[4], "株式会社テスト");
        EXPECT_EQ(v->cells[5], "御中");
        EXPECT_EQ(v->cells[6], "27/04/01");
        EXPECT_EQ(v->cells[7], "山田");
        // The date is packed as year * 10000 + month * 100 + day, the form the list filter
        // compares with.
        EXPECT_EQ(v->date, 20150401);
        EXPECT_EQ(v->teiCD, 12);
        EXPECT_EQ(v->tanCD, 3);
        EXPECT_EQ(v->syaCD, 1);
        EXPECT_EQ(v->misKu, 2);
        EXPECT_EQ(v->jyuKu, 2);
        if (k.size == 346) {
            EXPECT_EQ(v->cells[10], "");  // no dates in the small records
        } else {
            EXPECT_EQ(v->cells[10], "2015/03/31");
            EXPECT_EQ(v->cells[11], "");  // zero date
            EXPECT_EQ(v->cells[12], "2016/01/02");
        }
    }
}

// A file that begins as an estimate file is listed also when it is cut inside its first records:
// with nothing but its name when the cover is not whole, with the cover's values and without the
// order state when the second record is not. A file of another kind is not listed.
TEST(EstimateList, HeaderReadersListDamagedEstimatesAndLeaveOutOtherFiles) {
    const std::string good = records(788, Cover{});
    const auto whole = ReadHeaderMi6(good);
    ASSERT_TRUE(whole);
    // One byte short of a whole cover is enough to lose all its values; the file is still
    // accepted, with default cells.
    const auto cutCover = ReadHeaderMi6(good.substr(0, 787));
    ASSERT_TRUE(cutCover);
    EXPECT_EQ(cutCover->cells, HeaderValues{}.cells);
    EXPECT_EQ(cutCover->teiCD, 0);
    // 788 bytes hold no second record at all. 1288 bytes hold 500 of its 788, including the order
    // state byte at 15, which is 2 in the full data; 0 is expected all the same, because a partial
    // record is not used.
    for (const std::size_t size : {788u, 788u + 500u}) {
        const auto noSecond = ReadHeaderMi6(good.substr(0, size));
        ASSERT_TRUE(noSecond) << size;
        EXPECT_EQ(noSecond->cells[3], whole->cells[3]) << size;
        EXPECT_EQ(noSecond->teiCD, whole->teiCD) << size;
        EXPECT_EQ(noSecond->jyuKu, 0) << size;
        EXPECT_EQ(noSecond->cells[10], "") << size;
    }
    EXPECT_TRUE(ReadHeaderMi6(good + std::string(100, 'x')));  // a trailing partial record is not read
    // Same length and same contents apart from the first byte, so that byte alone decides that
    // this is no estimate.
    std::string other = good;
    other[0] = 1;
    EXPECT_FALSE(ReadHeaderMi6(other));
    EXPECT_FALSE(ReadHeaderMi6("this is a text file"));
    EXPECT_FALSE(ReadHeaderMi3(""));
}

TEST(EstimateList, EraDates) {
    Cover c;
    c.yy = 0;  // no year: the era year is 0, whatever fWa2 holds
    EXPECT_EQ(ReadHeaderMi6(records(788, c))->cells[6], "00/04/01");
    // 2150 - 2018 = 132: an era year above 99 is shown in full and not cut to two digits.
    c.yy = 2150;
    c.wa = 2018;
    EXPECT_EQ(ReadHeaderMi6(records(788, c))->cells[6], "132/04/01");
    // The argument is a packed number too, with two digits each for month and day: 10203 splits
    // into 1, 2 and 3.
    EXPECT_EQ(EraDateText(0), "00/00/00");
    EXPECT_EQ(EraDateText(10203), "01/02/03");
}

TEST(EstimateList, PassesFilter) {
    HeaderValues v;
    v.misKu = 1;
    v.date = 20150401;
    v.teiCD = 5;
    v.tanCD = 6;
    v.syaCD = 7;
    v.jyuKu = 2;
    struct Case {
        ListFilter f;
        bool passes;
    };
    // Builds a filter from the defaults with just the named fields set, so a case fails or passes
    // for those fields alone. A field left at its default restricts nothing.
    const auto f = [](auto set) {
        ListFilter x;
        set(x);
        return x;
    };
    // Both ends of the date range are inclusive: 20150401 passes the range that starts and ends on
    // that day, but fails one starting a day later or ending on 20150331.
    const Case cases[] = {
        {ListFilter{}, true},
        {f([](ListFilter& x) { x.FilterMisKu = 1; }), true},
        {f([](ListFilter& x) { x.FilterMisKu = 2; }), false},
        {f([](ListFilter& x) { x.FilterFrom = 20150401, x.FilterTo = 20150401; }), true},
        {f([](ListFilter& x) { x.FilterFrom = 20150402, x.FilterTo = 20151231; }), false},
        {f([](ListFilter& x) { x.FilterFrom = 20150101, x.FilterTo = 20150331; }), false},
        {f([](ListFilter& x) { x.FilterFrom = 20150101; }), false},  // from without to never passes
        {f([](ListFilter& x) { x.FilterTeiCD = 5; }), true},
        {f([](ListFilter& x) { x.FilterTeiCD = 4; }), false},
        {f([](ListFilter& x) { x.FilterTanCD = 1; }), false},
        {f([](ListFilter& x) { x.FilterSyaCD = 7; }), true},
        {f([](ListFilter& x) { x.FilterSyaCD = 8; }), false},
        {f([](ListFilter& x) { x.FilterJyuKu = 2; }), true},
        {f([](ListFilter& x) { x.FilterJyuKu = 3; }), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(PassesFilter(cases[i].f, v), cases[i].passes) << i;
    }
}

TEST(EstimateList, KindCells) {
    struct Case {
        int jyu, mis;
        const char *c8, *c9;
    };
    for (const Case k : {Case{0, 1, "未定", "見積書"}, Case{1, 2, "未定", "請求書"},
                         Case{2, 3, "受注", "その他"}, Case{3, 0, "失注", ""}, Case{4, 4, "", ""}}) {
        std::array<std::string, kListColumns> cells;
        // The cells start with a marker so that values without a text, such as state 4 or kind 0,
        // must actually blank them and not just leave them alone.
        cells[8] = cells[9] = "x";
        FillKindCells(cells, k.jyu, k.mis);
        EXPECT_EQ(cells[8], k.c8) << k.jyu;
        EXPECT_EQ(cells[9], k.c9) << k.mis;
    }
}

// Fills the two columns the tests below need: cell 1, which holds the file name in a scanned row,
// and cell 3, which holds the name of the work.
std::vector<ListRow> rowsOf(std::initializer_list<std::pair<const char*, const char*>> cells) {
    std::vector<ListRow> rows;
    for (const auto& [c1, c3] : cells) {
        ListRow r;
        r.cells[1] = c1;
        r.cells[3] = c3;
        rows.push_back(r);
    }
    return rows;
}

// A comma follows every cell, the last one included, so empty cells and the number of rows stay
// visible in the compared text.
std::string column(const std::vector<ListRow>& rows, int c) {
    std::string s;
    for (const ListRow& r : rows) {
        s += r.cells[static_cast<std::size_t>(c)] + ",";
    }
    return s;
}

TEST(EstimateList, SortingTheSameColumnAgainReversesAndAnotherStartsAscending) {
    // "A.mi6" and "a.mi6" are equal once case is folded, and both have the same work name. Their
    // order in the results therefore shows whether ties keep the order they had before the sort.
    auto rows = rowsOf({{"b.mi6", "工事"}, {"A.mi6", "ｱ"}, {"c.mi6", "あ"}, {"a.mi6", "ｱ"}});
    SortState s;
    SortByColumn(rows, 1, s);
    EXPECT_EQ(column(rows, 1), "A.mi6,a.mi6,b.mi6,c.mi6,");  // case folded, stable
    SortByColumn(rows, 1, s);
    // Descending order is a stable sort of its own and not the ascending list turned round, which
    // would have put "a.mi6" before "A.mi6".
    EXPECT_EQ(column(rows, 1), "c.mi6,b.mi6,A.mi6,a.mi6,");
    SortByColumn(rows, 1, s);
    EXPECT_EQ(column(rows, 1), "A.mi6,a.mi6,b.mi6,c.mi6,");
    EXPECT_EQ(s.ListSortColumn, 1);
    EXPECT_TRUE(s.ListSortToggle);
    // A different column starts ascending whatever the toggle held. The two ties in column 3 keep
    // the order left by the previous sort, as the check of column 1 shows.
    SortByColumn(rows, 3, s);
    // CP932 order: half-width katakana (0xB1) after hiragana (0x82) and kanji (0x8C).
    EXPECT_EQ(column(rows, 3), "あ,工事,ｱ,ｱ,");
    EXPECT_EQ(column(rows, 1), "c.mi6,b.mi6,A.mi6,a.mi6,");
    EXPECT_EQ(s.ListSortColumn, 3);
}

TEST(EstimateList, SortChoiceAndColumns) {
    // The first nine entries map to columns 1 to 9, one higher than the entry, and back again.
    for (int entry = 0; entry <= 8; ++entry) {
        EXPECT_EQ(SortChoiceColumn(entry), entry + 1);
        EXPECT_EQ(SortChoiceOfColumn(entry + 1), entry);
    }
    EXPECT_EQ(kSortChoices[9], "ﾌｫﾙﾀﾞ名順");
    EXPECT_EQ(SortChoiceColumn(9), 13);  // the folder column, not 作成日
    EXPECT_EQ(SortChoiceOfColumn(13), 9);
    // Columns without an entry give -1, since 0 is a real entry. In the other direction an entry
    // past the list gives 0, which is no sort column.
    for (int c : {0, 10, 11, 12, 99}) {
        EXPECT_EQ(SortChoiceOfColumn(c), -1) << c;
    }
    EXPECT_EQ(SortChoiceColumn(10), 0);
}

TEST(EstimateList, MarksWithCtrlShiftAndAnchor) {
    auto rows = rowsOf({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}});
    const auto marks = [&] {
        std::string s;
        for (const ListRow& r : rows) {
            s += r.marked ? '*' : '.';
        }
        return s;
    };
    // The state carries the anchor from one press to the next, so the presses below form one
    // sequence and cannot be reordered. The last two arguments of PressRow are Ctrl and Shift.
    MarkState m;
    PressRow(rows, m, 1, false, false);
    EXPECT_EQ(marks(), ".*...");
    // Ctrl adds row 3 and keeps row 1; the plain press after it drops both and moves the anchor to
    // row 0.
    PressRow(rows, m, 3, true, false);
    EXPECT_EQ(marks(), ".*.*.");
    PressRow(rows, m, 0, false, false);
    EXPECT_EQ(marks(), "*....");
    PressRow(rows, m, 2, false, true);  // from the anchor 0 to 2
    EXPECT_EQ(marks(), "***..");
    // The end of a Shift range becomes the new anchor. The next press, with Ctrl and Shift, marks
    // 2 to 4 from there and keeps 0 and 1, which fills the whole list.
    EXPECT_EQ(m.anchor, 2u);
    PressRow(rows, m, 4, true, true);
    EXPECT_EQ(marks(), "*****");
    // A press on no row clears the marks and the anchor as well.
    PressRow(rows, m, std::nullopt, false, false);
    EXPECT_EQ(marks(), ".....");
    EXPECT_FALSE(m.anchor);
    PressRow(rows, m, 3, false, true);  // shift without an anchor marks the row alone
    EXPECT_EQ(marks(), "...*.");
}

TEST(EstimateList, NameSearchWorksOnDecodedText) {
    // "ソ" is 0x83 0x5C in CP932: a byte-wise search for "\" would find it; UTF-8 text does not.
    auto rows = rowsOf({{"a", "ソフト工事"}, {"b", "C:\\工事"}, {"c", "外構"}});
    KeepNameMatches(rows, "\\");
    EXPECT_EQ(column(rows, 1), "b,");
    // The search removes the rows that do not match from the list itself, so the full list is
    // built again before the second search.
    rows = rowsOf({{"a", "ソフト工事"}, {"b", "C:\\工事"}, {"c", "外構"}});
    KeepNameMatches(rows, "工事");
    EXPECT_EQ(column(rows, 1), "a,b,");
}

TEST(EstimateList, ViewRecordFromLaidOutBytes) {
    // The stored view is a 52-byte record: the sort column as a 4-byte integer, the toggle at 4,
    // two-byte column widths from 6, the filter values from 30 and three switches at 46 to 48.
    std::string r(52, '\0');
    r[0] = 5;                   // sort column 5
    r[4] = 1;                   // toggle: not read back
    put16(r, 6, 111);           // column 1
    // Column n is at 6 + 2 * (n - 1), so column 11 is at 26 and comes back as widths[10].
    put16(r, 6 + 2 * 10, 300);  // column 11
    r[30] = 2;
    r[31] = 3;
    const std::int32_t from = 20150101, to = 20151231;
    std::memcpy(r.data() + 32, &from, 4);
    std::memcpy(r.data() + 36, &to, 4);
    put16(r, 40, 7);
    put16(r, 42, 8);
    put16(r, 44, 9);
    // Byte 46 switches the .mi6 kind and byte 47 the older kinds together; byte 48 is the search
    // in subfolders.
    r[46] = 1;
    r[47] = 0;
    r[48] = 1;
    r[49] = r[50] = r[51] = 'z';  // unused
    const auto v = ParseViewRecord(r);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->sort.ListSortColumn, 5);
    EXPECT_FALSE(v->sort.ListSortToggle);
    EXPECT_EQ(v->widths[0], 111);
    EXPECT_EQ(v->widths[1], 0);
    EXPECT_EQ(v->widths[10], 300);
    EXPECT_EQ(v->filter.FilterJyuKu, 2);
    EXPECT_EQ(v->filter.FilterMisKu, 3);
    EXPECT_EQ(v->filter.FilterFrom, from);
    EXPECT_EQ(v->filter.FilterTo, to);
    EXPECT_EQ(v->filter.FilterTeiCD, 7);
    EXPECT_EQ(v->filter.FilterTanCD, 8);
    EXPECT_EQ(v->filter.FilterSyaCD, 9);
    EXPECT_EQ(v->filter.Extensions, ".mi6");
    EXPECT_TRUE(v->subfolders);
    EXPECT_TRUE(v->FilterOn);

    // Written back: the same bytes except the unused ones, with the toggle as held.
    ListView w = *v;
    // Parsing leaves the toggle false although byte 4 was 1. It is set here so that the written
    // byte matches the original again.
    w.sort.ListSortToggle = true;
    std::string expected = r;
    // The three unused bytes come back as zeros and not as the values that were read.
    expected[49] = expected[50] = expected[51] = 0;
    EXPECT_EQ(ViewRecordBytes(w), expected);

    // FilterOn: only from a value or a file kind switched off.
    std::string plain(52, '\0');
    // 99 is accepted as the sort column and is also what an invalid column turns into. With both
    // kind switches on and no filter value, nothing is filtered.
    plain[0] = 99;
    plain[46] = plain[47] = 1;
    EXPECT_FALSE(ParseViewRecord(plain)->FilterOn);
    EXPECT_EQ(ParseViewRecord(plain)->filter.Extensions, ".mi6.zlt.zlv.mi3.mi4.mi5");
    plain[47] = 0;
    EXPECT_TRUE(ParseViewRecord(plain)->FilterOn);
    // The older kinds are switched on again, so the estimate kind at byte 31 is now the only
    // reason for FilterOn.
    plain[47] = 1;
    plain[31] = 1;
    EXPECT_TRUE(ParseViewRecord(plain)->FilterOn);

    // Bounded: short record, sort column out of range.
    EXPECT_FALSE(ParseViewRecord(plain.substr(0, 51)));
    // Valid columns are 1 to 13 plus 99. The values tried lie just outside these: 0 and 14 around
    // the range, 98 and 100 around 99, and a negative one. The view is still read, only its sort
    // column is replaced.
    for (const int bad : {0, 14, 98, 100, -1}) {
        std::string b = plain;
        std::memcpy(b.data(), &bad, 4);
        EXPECT_EQ(ParseViewRecord(b)->sort.ListSortColumn, 99) << bad;
    }
    std::string thirteen = plain;
    thirteen[0] = 13;
    EXPECT_EQ(ParseViewRecord(thirteen)->sort.ListSortColumn, 13);
}

TEST(EstimateList, PathLogIsCappedAndChangesOnlyForANewFolder) {
    std::vector<std::string> history;
    // Eleven entries, f0 to f10, fill the log to its limit, so the next new folder has to push one
    // out.
    for (int i = 0; i < 11; ++i) {
        history.push_back("/data/f" + std::to_string(i));
    }
    EXPECT_FALSE(PathLogAfterOpen(history, ""));
    // A folder already in the log changes nothing: f3 is not even moved to the front.
    EXPECT_FALSE(PathLogAfterOpen(history, "/data/f3"));
    EXPECT_FALSE(PathLogAfterOpen(history, "/data/😀"));  // no CP932 form
    const auto after = PathLogAfterOpen(history, "/data/見積");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 11u);
    EXPECT_EQ(after->front(), "/data/見積");
    // The new folder took the first place, the others moved down by one and f10 fell off the end.
    EXPECT_EQ((*after)[10], "/data/f9");

    QTemporaryDir dir;
    const fs::path file = dir.filePath("pathlog.dat").toStdString();
    WritePathLog(file, *after);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Twelve bytes are 6 for "/data/", 4 for the two kanji and 2 for the line end.
    EXPECT_EQ(bytes.substr(0, 12), "/data/\x8C\xA9\x90\xCF\r\n");  // CP932, CRLF
    EXPECT_EQ(ReadPathLog(file), *after);
    EXPECT_TRUE(ReadPathLog(dir.filePath("none.dat").toStdString()).empty());
}

TEST(EstimateList, StatusText) {
    ListFilter f;
    EXPECT_EQ(FilterStatusText(false, f, "", {}), "全て表示");
    // With the filter on but nothing set the text is empty, which differs from the text for a
    // filter that is off.
    EXPECT_EQ(FilterStatusText(true, f, "", {}), "");
    f.FilterJyuKu = 2;
    f.FilterMisKu = 3;
    f.FilterFrom = 20150401;
    f.FilterTo = 20151231;
    f.FilterTeiCD = 4;
    f.FilterTanCD = 5;
    f.FilterSyaCD = 6;
    StatusLookups look;
    look.customer = [](int) { return std::optional<std::string>("得意先"); };
    // A code whose name cannot be found drops its whole part: FilterTanCD is 5, yet the expected
    // text has no entry for the person.
    look.person = [](int) { return std::optional<std::string>(); };  // not found
    look.company = [](int) { return std::optional<std::string>("自社"); };
    // The parts follow a fixed order and are compared as one string, so a change in a bracket, a
    // blank or the order fails here.
    EXPECT_EQ(FilterStatusText(true, f, "新築", look),
              "（受注区分：受注） （見積区分：その他） （提出日：2015/4/1～2015 /12/31） （提出先：得意先） "
              "（自社：自社） （工事名：新築）");
}

TEST(EstimateList, FilterDialogDateChecks) {
    // The six strings are year, month and day of the start and then of the end. A refused input
    // gives a message, the field to return to, and 0 for both dates.
    struct Case {
        SiboDates d;
        const char* message;
        SiboFocus focus;
        std::int32_t from, to;
    };
    // An empty month or day widens the range: the start takes 00 and the end takes 12 or 31, so
    // 2015 to 2015 gives 20150000 to 20151231. A typed 0 is kept as it is, so end month 0 with an
    // empty day gives 20150031.
    const Case cases[] = {
        {{"", "", "", "", "", ""}, "", SiboFocus::None, 0, 0},
        {{"", "4", "", "", "", ""}, "\r\n開始年を入力してください。", SiboFocus::StartYear, 0, 0},
        {{"2015", "13", "", "2015", "", ""},
         "\r\n０から１２の値で入力してください。",
         SiboFocus::StartMonth,
         0,
         0},
        {{"2015", "1", "32", "2015", "", ""},
         "\r\n０から３１の値で入力してください。",
         SiboFocus::StartDay,
         0,
         0},
        {{"2015", "", "", "", "", "5"}, "\r\n終了年を入力してください。", SiboFocus::EndYear, 0, 0},
        {{"2015", "", "", "2015", "13", ""},
         "\r\n０から１２の値で入力してください。",
         SiboFocus::EndMonth,
         0,
         0},
        {{"2015", "", "", "2015", "", "40"},
         "\r\n０から３１の値で入力してください。",
         SiboFocus::EndDay,
         0,
         0},
        // A year alone and no end: the end counts as 0.
        {{"2015", "", "", "", "", ""}, "\r\n開始日付が終了日付より大きい。", SiboFocus::StartYear, 0, 0},
        {{"2015", "", "", "2015", "", ""}, "", SiboFocus::None, 20150000, 20151231},
        {{"2015", "0", "0", "2015", "0", ""}, "", SiboFocus::None, 20150000, 20150031},
        {{"", "", "", "2015", "", ""}, "\r\n開始日付を入力してください。", SiboFocus::StartYear, 0, 0},
        {{"2015", "5", "2", "2015", "5", "1"},
         "\r\n開始日付が終了日付より大きい。",
         SiboFocus::StartYear,
         0,
         0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SiboCheck c = CheckSiboDates(cases[i].d);
        EXPECT_EQ(c.message, cases[i].message) << i;
        EXPECT_EQ(c.focus, cases[i].focus) << i;
        EXPECT_EQ(c.from, cases[i].from) << i;
        EXPECT_EQ(c.to, cases[i].to) << i;
    }
    EXPECT_EQ(CheckSiboPart("0", 12), "");  // 0 passes although the message names 1
    // The single-field check words its message from 1 up, while the check of the whole dialog says
    // from 0 up, so the two texts are not interchangeable.
    EXPECT_EQ(CheckSiboPart("13", 12), "\r\n１から１２の値で入力してください。");
    EXPECT_EQ(CheckSiboPart("32", 31), "\r\n１から３１の値で入力してください。");
    EXPECT_EQ(CheckSiboPart("", 31), "");
    EXPECT_EQ(MonthRange(20160115, true), std::make_pair(20151201, 20151231));  // 前月 in January
    // 2016 is a leap year, so the end of February has to come from the calendar.
    EXPECT_EQ(MonthRange(20160215, false), std::make_pair(20160201, 20160229));
}

// --- scanning a folder ---

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // a scan reads the file.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Sorted by bytes, so the comparisons do not depend on the order in which the scan returns the
// rows.
std::vector<std::string> names(const ScanResult& r) {
    std::vector<std::string> n;
    for (const ListRow& row : r.rows) {
        n.push_back(row.cells[1]);
    }
    std::sort(n.begin(), n.end());
    return n;
}

TEST(EstimateList, ScanListsTheKindsAndSplitsRecoveryCopies) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const std::string mi6 = records(788, Cover{});
    // The upper-case extension must be listed like the lower-case one. "x.mi" must not be,
    // although ".mi" occurs inside the joined list of kinds.
    writeFile(root / "x.MI6", mi6);
    writeFile(root / "x.mi", mi6);
    writeFile(root / ".hidden.mi6", mi6);
    writeFile(root / "~=copy 0101_101010.mi6", mi6);
    writeFile(root / "old.mi5", records(586, Cover{}));
    writeFile(root / "old.zlt", records(346, Cover{}));
    writeFile(root / "short.mi6", mi6.substr(0, 700));
    writeFile(root / "noext", mi6);
    writeFile(root / "sub" / "deep.mi6", mi6);

    // A file cut inside its cover record is a damaged estimate: listed by its name alone.
    ScanOptions o;
    EXPECT_EQ(names(ScanFolder(root, o)),
              (std::vector<std::string>{".hidden.mi6", "old.mi5", "old.zlt", "short.mi6", "x.MI6"}));
    o.subfolders = true;
    const ScanResult withSub = ScanFolder(root, o);
    // The five files of the top folder and "deep.mi6" from below it.
    EXPECT_EQ(names(withSub).size(), 6u);
    for (const ListRow& r : withSub.rows) {
        EXPECT_EQ(r.cells[13], r.path.parent_path().string() + "/");
        // The cut file has no kind because its cover is not whole; the others take theirs from the
        // 2 in the cover's defaults.
        EXPECT_EQ(r.cells[9], r.cells[1] == "short.mi6" ? "" : "請求書");
    }
    o.filter.Extensions = ".mi6";
    EXPECT_EQ(names(ScanFolder(root, o)),
              (std::vector<std::string>{".hidden.mi6", "deep.mi6", "short.mi6", "x.MI6"}));

    // The recovery list: only "~=" copies, whatever kinds and filter are stored.
    o.filter.Extensions = "";
    // The copy has kind 2 and no kinds are switched on, so an ordinary scan would drop it twice
    // over. The recovery list shows it regardless.
    o.filter.FilterMisKu = 1;
    o.filterOn = true;
    o.backupMode = true;
    EXPECT_EQ(names(ScanFolder(root, o)), (std::vector<std::string>{"~=copy 0101_101010.mi6"}));
    EXPECT_TRUE(ScanFolder(root / "missing", o).rows.empty());
}

// Every entry of a listed kind that cannot be read is named with its reason: a link whose target
// is gone, a link to itself, a pipe (never opened: opening it would wait for a writer) and a file
// whose first read fails. A link that leads to an estimate is listed; other kinds stay unnamed.
TEST(EstimateList, ScanNamesUnreadableEntriesAndSurvivesALinkLoop) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const std::string mi6 = records(788, Cover{});
    writeFile(root / "a.mi6", mi6);
    writeFile(root / "z.mi6", mi6);
    writeFile(root / "sub" / "b.mi6", mi6);
    // The link leads back to the top folder. Following it would list the same files again under
    // longer and longer paths, so each name is expected exactly once.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_symlink(root / "a.mi6", root / "link.mi6");
    fs::create_symlink(root / "moved away.mi6", root / "gone.mi6");
    fs::create_symlink(root / "gone.txt", root / "gone.txt");  // a kind not listed
    fs::create_symlink(root / "self.mi5", root / "self.mi5");
    // Asserted, because without the pipe the expected list of skipped files could not hold.
    ASSERT_EQ(::mkfifo((root / "pipe.mi6").c_str(), 0600), 0);
    // A file that opens but whose first read fails (address 0 of the process is never mapped).
    fs::create_symlink("/proc/self/mem", root / "broken.mi6");

    ScanOptions o;
    o.subfolders = true;
    const ScanResult r = ScanFolder(root, o);
    EXPECT_EQ(names(r), (std::vector<std::string>{"a.mi6", "b.mi6", "link.mi6", "z.mi6"}));
    // Keyed by file name, so the order of the scan does not matter, and compared as a whole, so an
    // extra entry such as "gone.txt" fails as well as a missing one.
    std::map<std::string, std::string> skipped;
    for (const shell::SkippedFile& s : r.skipped) {
        skipped[s.path.filename().string()] = s.reason;
    }
    const std::string unreadable = "ﾌｧｲﾙを読み込めません (";
    EXPECT_EQ(
        skipped,
        (std::map<std::string, std::string>{
            {"broken.mi6", unreadable + "入出力エラーです)"},
            {"gone.mi6", unreadable + "リンク先 " + (root / "moved away.mi6").string() + " がありません)"},
            {"pipe.mi6", unreadable + "通常のファイルではありません)"},
            {"self.mi5", unreadable + "リンクが循環しています)"},
        }));
}

// A file without read permission is named too. The superuser reads it regardless, so there the
// case cannot be set up.
TEST(EstimateList, ScanNamesAFileWithoutReadPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: a file without read permission is still read";
    }
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    writeFile(root / "locked.mi6", records(788, Cover{}));
    // Removing a file needs rights on its folder and not on the file, so the temporary folder can
    // still be cleaned up.
    fs::permissions(root / "locked.mi6", fs::perms::none);
    const ScanResult r = ScanFolder(root, ScanOptions{});
    // A file that cannot be read appears only among the skipped ones, unlike a cut file, which is
    // readable and gets a row with just its name.
    EXPECT_TRUE(r.rows.empty());
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].reason, "ﾌｧｲﾙを読み込めません (アクセスが許可されていません)");
}

}  // namespace
