#include "docfiles/olderfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>

#include "core/itemtree.h"
#include "docfiles/filedamage.h"
#include "tests/support/mutation.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/recordbytes.h"
#include "tests/support/worktables.h"

// The files of the earlier versions laid out byte by byte from their offset tables, read into the
// work tables and written back.
namespace {

using docfiles::GridColumn;
using docfiles::OlderFormat;
using olderfile_test::fixture;
using olderfile_test::Format;
using olderfile_test::fullLevel;
using olderfile_test::joined;
using olderfile_test::kColumns;
using olderfile_test::kFormats;
using olderfile_test::Kind;
using olderfile_test::memoSjis345;
using olderfile_test::Rec;

double f64Of(const std::string& r, std::size_t off) {
    double v;
    std::memcpy(&v, &r.at(off), 8);
    return v;
}
int i16Of(const std::string& r, std::size_t off) {
    std::int16_t v;
    std::memcpy(&v, &r.at(off), 2);
    return v;
}

class OlderFiles : public WorkFolderTest {
protected:
    int read(const Format& f, const std::string& path, const std::string& key,
             std::vector<GridColumn>* grid = nullptr, std::vector<std::string>* warnings = nullptr) {
        auto warn = [warnings](std::string_view t) {
            if (warnings) {
                warnings->emplace_back(t);
            }
        };
        switch (f.kind) {
            case Kind::Mi5:
                return docfiles::ReadMi5File(path, tables(), key, {.warn = warn});
            case Kind::Mi4:
                return docfiles::ReadMi4File(path, tables(), key, {.warn = warn, .gridColumns = grid});
            default:
                return docfiles::ReadOldEstimateFile(path, tables(), key,
                                                     {.warn = warn, .gridColumns = grid});
        }
    }
    void write(const Format& f, const std::string& path, const std::string& key,
               std::span<const GridColumn> grid) {
        switch (f.kind) {
            case Kind::Mi5:
                docfiles::WriteMi5File(path, tables(), key, {});
                break;
            case Kind::Mi4:
                docfiles::WriteMi4File(path, tables(), key, grid, {});
                break;
            default:
                docfiles::WriteOldEstimateFile(path, tables(), key, grid);
                break;
        }
    }
    std::string fileOf(const Format& f, const std::string& stem) { return file(stem + f.extension); }
};

TEST_F(OlderFiles, EachFormatReadsItsFixtureAndWritesTheSameBytes) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const std::string key = std::string("FrmMis_") + (f.extension + 1);
        const std::string path = fileOf(f, "fixture");
        const auto records = fixture(f);
        writeBytes(path, joined(records));

        std::vector<GridColumn> grid;
        ASSERT_EQ(read(f, path, key, &grid), f.version);

        const auto headers = rowsOf("M8KENMEI.DB", key);
        ASSERT_EQ(headers.size(), 1u);
        const Row& h = headers[0];
        EXPECT_EQ(textOf(h, "fMisNo2"), "M-001");
        EXPECT_EQ(textOf(h, "fTeiCD"), "12");
        EXPECT_EQ(textOf(h, "fKMei"), "本社改修工事");
        EXPECT_EQ(h.at("fSyaCD"), db::Value(fullLevel(f) ? 5 : 0));
        EXPECT_EQ(textOf(h, "fHyodai"), "御見積書");
        EXPECT_EQ(textOf(h, "fJyuKu"), "2");
        EXPECT_EQ(textOf(h, "fRoumu1"), "18000");
        EXPECT_EQ(realOf(h, "fKin"), 1650);
        EXPECT_EQ(realOf(h, "fZei"), 150);
        EXPECT_EQ(textOf(h, "fPPatNo"), "1");
        EXPECT_EQ(textOf(h, "fPass"), path);
        // Fields the format lacks stay blank for the open routine to fill.
        EXPECT_TRUE(h.at("fGrpCD").isNull());
        EXPECT_TRUE(h.at("fYusen").isNull());
        EXPECT_TRUE(h.at("fTeiKin").isNull());
        EXPECT_TRUE(h.at("fTanKu").isNull());
        EXPECT_EQ(h.at("fCrDate").isNull(), f.kind != Kind::Mi5);

        const auto lines = rowsOf("M8MEISAI.DB", key);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(textOf(lines[0], "fHinCD"), "1001");
        EXPECT_EQ(lines[0].at("fSHin"), db::Value(1001));
        EXPECT_EQ(textOf(lines[0], "fMei"), "配管");
        EXPECT_EQ(textOf(lines[0], "fMSu"), "1.5");
        EXPECT_EQ(realOf(lines[0], "fKake"), 0.5);
        EXPECT_EQ(textOf(lines[0], "fKin"), "1500");
        EXPECT_EQ(realOf(lines[0], "fGen"), 1200);
        EXPECT_EQ(lines[0].at("fHatCD"), db::Value(fullLevel(f) ? 7 : 0));
        // Numbers the format lacks read as 0, texts as blank.
        for (const char* zero :
             {"fTeiTan", "fTeiKin", "fRouTan", "fRouGen", "fSouTan", "fSouKin", "fMKake3"}) {
            EXPECT_EQ(realOf(lines[0], zero), 0) << zero;
        }
        for (const char* blank : {"fBikou2", "fKaMei0", "fKaMei5", "fExpCD1", "fExpCD2"}) {
            EXPECT_TRUE(lines[0].at(blank).isNull()) << blank;
        }
        EXPECT_EQ(textOf(lines[1], "fKin"), "150");
        EXPECT_EQ(lines[3].at("fGyoKu"), db::Value(7));

        const auto items = rowsOf("M8KBN.DB", key);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[2].at("fOKouNo"), db::Value(1000));
        EXPECT_EQ(realOf(items[2], "fTKin"), 300);
        EXPECT_EQ(realOf(items[1], "fTNyukin"), 0);
        EXPECT_EQ(realOf(items[2], "fTSouKin"), f.itemEnd >= 339 ? 10 : 0);

        if (f.kind == Kind::Mi5) {
            const auto stored = rowsOf("M7Grid.DB", key);
            ASSERT_EQ(stored.size(), 18u);
            EXPECT_EQ(textOf(stored[17], "fFldName"), "fTanStr");
            EXPECT_TRUE(grid.empty());
        } else {
            EXPECT_TRUE(rowsOf("M7Grid.DB", key).empty());
            ASSERT_EQ(grid.size(), 18u);
            EXPECT_EQ(grid[3], (GridColumn{1, "fMei", 43, false, 0x00FF03, 3, 0}));
            EXPECT_EQ(grid[1].readOnly, true);
            EXPECT_EQ(grid[17].fieldName, "fTanStr");
        }

        const auto memo = rowsOf("M6memo.db", key);
        ASSERT_EQ(memo.size(), fullLevel(f) ? 1u : 0u);
        if (fullLevel(f)) {
            EXPECT_EQ(textOf(memo[0], "fMemo"), text::fromSjis(memoSjis345()));
        }

        // Written back: the same bytes, record for record.
        const std::string out = fileOf(f, "back");
        write(f, out, key, grid);
        const std::string written = readBytes(out);
        ASSERT_EQ(written.size(), records.size() * f.size);
        for (std::size_t k = 0; k < records.size(); ++k) {
            EXPECT_EQ(written.substr(k * f.size, f.size), records[k]) << "record " << k;
        }
    }
}

// Values of the writer's own rules, each checked at its offset.
TEST_F(OlderFiles, WriterRulesAtTheirOffsets) {
    const std::string key = "FrmMis";
    const std::string seventy(70, 'n');
    addRow("M8KENMEI.DB", {{"fMisNo", key}, {"fKMei", seventy}, {"fZSyori", "3"}, {"fSyaCD", 4}});
    addRow("M8MEISAI.DB", {{"fMisNo", key},
                           {"fKouNo", 0},
                           {"fGyoNo", 1},
                           {"fHinCD", "1001"},
                           {"fMei", seventy},
                           {"fHatCD", 9},
                           {"fMSu", "2"}});
    // A payment line, a line without code and a kind-7 line with words in its price columns.
    addRow("M8MEISAI.DB",
           {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 2}, {"fHinCD", "91011"}, {"fGyoKu", 11}});
    addRow("M8MEISAI.DB", {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 3}, {"fHinCD", ""}});
    addRow("M8MEISAI.DB", {{"fMisNo", key},
                           {"fKouNo", 0},
                           {"fGyoNo", 4},
                           {"fHinCD", "91007"},
                           {"fGyoKu", 7},
                           {"fMTan", "別途"},
                           {"fKin", "一式"},
                           {"fMSu", "3"}});
    for (int k = 0; k < 3; ++k) {
        addRow("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", k}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPNo", k}});
    }
    const std::vector<GridColumn> window = {{1, "fMei", 80, true, 0, 0, 2},
                                            {1, "fKaMei1", 50, false, 0, 0, 0},
                                            {1, "fDate", 50, false, 0, 0, 0},
                                            {1, "fURL", 50, false, 0, 0, 0},
                                            {1, "fKin", 70, false, 0, 0, 1}};

    struct Case {
        const char* name;
        std::size_t size, mei, meiKept, lineCount, hatcd, syacd;
        int level;
    };
    const Case cases[] = {
        {"a.mi5", 586, 76, 70, 3, 406, 330, 5},  {"a.mi4", 586, 76, 64, 3, 390, 330, 4},
        {"a.MI3", 346, 28, 64, 2, 342, 330, 3},  {"a.ZLT", 346, 28, 64, 2, 342, 330, 2},
        {"a.mi4x", 586, 76, 64, 3, 390, 330, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        const std::string ext = fs::path(c.name).extension().string();
        if (c.size == 346) {
            docfiles::WriteOldEstimateFile(path, tables(), key, window);
        } else if (ext == ".mi5") {
            docfiles::WriteMi5File(path, tables(), key, {});
        } else {
            docfiles::WriteMi4File(path, tables(), key, window, {});
        }
        const std::string bytes = readBytes(path);
        ASSERT_EQ(bytes.size() % c.size, 0u);
        std::vector<std::string> rec;
        for (std::size_t at = 0; at < bytes.size(); at += c.size) {
            rec.push_back(bytes.substr(at, c.size));
        }
        // 64 of the 70 bytes of the construction name, without terminator.
        EXPECT_EQ(rec[0].substr(177, 64), std::string(64, 'n'));
        EXPECT_EQ(rec[0][241], '\0');
        EXPECT_EQ(rec[0][330], c.level > 2 || c.size == 586 ? 4 : 0);
        EXPECT_EQ(rec[1][16], c.size == 346 ? 1 : 3);  // fZSyori 3 is written as 1 in 346 bytes
        const int version = static_cast<std::uint8_t>(rec[2][c.size == 346 ? 325 : 453]) |
                            static_cast<std::uint8_t>(rec[2][c.size == 346 ? 326 : 454]) << 8;
        EXPECT_EQ(version, c.size == 346 ? 300 : ext == ".mi5" ? 500 : 400);

        std::size_t lines = 0, items = 0, grids = 0, memos = 0;
        for (const auto& r : rec) {
            lines += r[0] == 3;
            items += r[0] == 4;
            grids += r[0] == 5;
            memos += r[0] == 6;
        }
        EXPECT_EQ(lines, c.lineCount);
        EXPECT_EQ(items, 2u);
        EXPECT_EQ(memos, 0u);
        const std::string& first = rec[3];
        EXPECT_EQ(first.substr(c.mei, c.meiKept), std::string(c.meiKept, 'n'));
        const std::size_t msu = c.size == 346 ? 92 : c.meiKept == 70 ? 156 : 140;
        EXPECT_EQ(f64Of(first, msu), 2.0);  // the name stopped at its slot
        EXPECT_EQ(first[c.hatcd], c.level > 2 ? 9 : 0);
        // The kind-7 line: its words are stored as 0, its quantity as it stands.
        const std::string& words = rec[3 + c.lineCount - 1];
        EXPECT_EQ(words[9], 7);
        const std::size_t mtan = c.size == 346 ? 121 : c.meiKept == 70 ? 185 : 169;
        EXPECT_EQ(f64Of(words, mtan), 0.0);
        EXPECT_EQ(f64Of(words, msu), 3.0);
        // The last item record holds one item; its second slot is zero.
        const std::string& lastItems = rec[3 + c.lineCount + 1];
        EXPECT_EQ(lastItems[0], 4);
        EXPECT_EQ(i16Of(lastItems, 1), 2);
        EXPECT_EQ(i16Of(lastItems, 3), 0);
        if (ext != ".mi5") {
            // Of fMei, fKaMei1, fDate, fURL and fKin: v4 keeps fMei, fURL and fKin, 346 bytes fMei and fKin.
            ASSERT_EQ(grids, 1u);
            const std::string& g = rec.back();
            EXPECT_EQ(g.substr(1, 8), std::string("fMei\0\0\0\0", 8));
            EXPECT_EQ(g.substr(9, 8), std::string(c.size == 346 ? "fKin\0\0\0\0" : "fURL\0\0\0\0", 8));
            EXPECT_EQ(g[171], 1);
            EXPECT_EQ(g[324], 2);
        }
    }
}

TEST_F(OlderFiles, GridRecordsAndMemoPiecesAtTheirLimits) {
    const std::string key = "FrmMis";
    addRow("M8KENMEI.DB", {{"fMisNo", key}});
    struct Case {
        std::size_t columns, memo, gridRecords, memoRecords;
    };
    for (const Case& c : {Case{17, 344, 1, 1}, Case{18, 345, 2, 2}, Case{0, 0, 0, 0}}) {
        std::vector<GridColumn> window;
        for (std::size_t n = 0; n < c.columns; ++n) {
            window.push_back({1, "fMei", 10, false, 0, 0, 0});
        }
        {
            db::Table memo(*session_, "ZOLTINI6", "M6memo.db");
            memo.open();
            if (memo.findKey({db::Value(key)})) {
                memo.del();
            }
        }
        if (c.memo > 0) {
            addRow("M6memo.db", {{"fMisNo", key}, {"fMemo", std::string(c.memo, 'm')}});
        }
        const std::string path = file("limits.mi3");
        docfiles::WriteOldEstimateFile(path, tables(), key, window);
        const std::string bytes = readBytes(path);
        std::size_t grids = 0, memos = 0;
        for (std::size_t at = 0; at < bytes.size(); at += 346) {
            grids += bytes[at] == 5;
            memos += bytes[at] == 6;
        }
        EXPECT_EQ(grids, c.gridRecords) << c.columns;
        EXPECT_EQ(memos, c.memoRecords) << c.memo;
    }
}

TEST_F(OlderFiles, ReaderRulesOfTheOldestFormat) {
    const Format& f = kFormats[2];
    auto records = fixture(f);
    records[1][15] = 0;  // fJyuKu 0 reads as 1
    // Four decimals where the file keeps more.
    std::memcpy(&records[3][113], "\0\0\0\0\0\0\0\0", 8);
    const double kake = 0.123456789;
    std::memcpy(&records[3][113], &kake, 8);
    // A slot ending in half a double-byte character: the whole characters before it.
    const std::string name = std::string(63, 'x') + text::toSjis("漢").substr(0, 1);
    std::memcpy(&records[3][28], name.data(), 64);
    // A grid column on a field the line table lacks is handed on; fKin is never read-only.
    std::memcpy(&records[9][1 + 8 * 4], "fNoSuch\0", 8);
    records[9][171 + 10] = 1;
    // One-byte numbers are unsigned: 200 reads as 200, not -56.
    records[0][21] = static_cast<char>(200);   // fMM1
    records[0][166] = static_cast<char>(200);  // fHasu
    records[3][315] = static_cast<char>(200);  // fKake1
    records[7][5] = static_cast<char>(200);    // fFLG of the first item
    writeBytes(file("rules.mi3"), joined(records));

    std::vector<GridColumn> grid;
    ASSERT_EQ(read(f, file("rules.mi3"), "FrmMis", &grid), 300);
    const Row h = rowsOf("M8KENMEI.DB", "FrmMis").at(0);
    EXPECT_EQ(textOf(h, "fJyuKu"), "1");
    EXPECT_EQ(realOf(h, "fBuKin"), 12.5);
    EXPECT_EQ(realOf(h, "fSouKin"), 0);
    const Row line = rowsOf("M8MEISAI.DB", "FrmMis").at(0);
    EXPECT_EQ(realOf(line, "fKake"), 0.1235);
    EXPECT_EQ(textOf(line, "fMei"), std::string(63, 'x'));
    EXPECT_EQ(h.at("fMM1"), db::Value(200));
    EXPECT_EQ(h.at("fHasu"), db::Value(200));
    EXPECT_EQ(line.at("fKake1"), db::Value(200));
    EXPECT_EQ(rowsOf("M8KBN.DB", "FrmMis").at(0).at("fFLG"), db::Value(200));
    ASSERT_EQ(grid.size(), 18u);
    EXPECT_EQ(grid[4].fieldName, "fNoSuch");
    EXPECT_FALSE(grid[10].readOnly);

    // Under "zzz" no grid is touched, neither the stored layout nor the window's.
    for (const Format& g : {kFormats[0], kFormats[1], kFormats[2]}) {
        writeBytes(file(std::string("zzz") + g.extension), joined(fixture(g)));
        std::vector<GridColumn> none;
        EXPECT_EQ(read(g, file(std::string("zzz") + g.extension), "zzz", &none), g.version);
        EXPECT_TRUE(none.empty());
        EXPECT_TRUE(rowsOf("M7Grid.DB", "zzz").empty());
        for (const char* t : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db"}) {
            db::Table table(*session_, "ZOLTINI6", t);
            table.open();
            table.setRange({db::Value("zzz")}, {db::Value("zzz")});
            for (table.first(); !table.eof(); table.first()) {
                table.del();
            }
        }
        ASSERT_EQ(rowCountOfKey("zzz"), 0u);
    }
}

// A version-5 grid that leaves pattern 1 and comes back to it: each change of pattern and each
// record's end removes only the one row at the next number (the third column of the first run),
// and the record's end moves the number past the row it removed, so the last record overwrites
// the fourth.
TEST_F(OlderFiles, Mi5GridReturningToPatternOneRemovesOnlyOneRow) {
    const Format& f = kFormats[0];
    auto records = fixture(f);
    auto grid = [&f](int pattern, std::initializer_list<const char*> names) {
        Rec g(f.size, 5);
        int c = 0;
        for (const char* name : names) {
            g.i8(1 + c, pattern).str(f.gName + 8 * c, name).i16(f.gWidth + 2 * c, 50 + c);
            ++c;
        }
        return g.r;
    };
    records.erase(records.begin() + 9, records.begin() + 11);
    records.insert(records.begin() + 9,
                   {grid(1, {"fHinCD", "fMei", "fMSu", "fKin"}), grid(2, {"fMei", "fGSu"}),
                    grid(1, {"fTani", "fBikou"}), grid(1, {"fGen"})});
    writeBytes(file("return.mi5"), joined(records));
    // The writer writes a pattern's columns in one run: read in part, as the opening asks.
    docfiles::FileDamage damage;
    ASSERT_EQ(docfiles::ReadMi5File(file("return.mi5"), tables(), "FrmMis", {.damage = &damage}), 500);
    EXPECT_TRUE(damage.damaged());

    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> stored;
    for (const Row& r : rowsOf("M7Grid.DB", "FrmMis")) {
        stored.emplace_back(r.at("fPHyo").integer(), r.at("fNo").integer(), textOf(r, "fFldName"));
    }
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> expected = {
        {1, 1, "fTani"}, {1, 2, "fBikou"}, {1, 4, "fGen"}, {2, 1, "fMei"}, {2, 2, "fGSu"}};
    EXPECT_EQ(stored, expected);
}

// Version-5 grid records read into fresh rows number each pattern's columns from 1 on without a
// gap, across records that end inside a pattern (17 columns, then 4 more of pattern 1 and 13 of
// pattern 2, then 3 more of pattern 2).
TEST_F(OlderFiles, Mi5GridColumnsAreNumberedWithoutAGapAcrossRecords) {
    const Format& f = kFormats[0];
    auto records = fixture(f);
    struct Slot {
        int pattern;
        std::string name;
    };
    const auto grid = [&f](const std::vector<Slot>& slots) {
        Rec g(f.size, 5);
        for (std::size_t c = 0; c < slots.size(); ++c) {
            g.i8(1 + c, slots[c].pattern).str(f.gName + 8 * c, slots[c].name).i16(f.gWidth + 2 * c, 40);
        }
        return g.r;
    };
    const auto run = [](int pattern, int from, int count) {
        std::vector<Slot> out;
        for (int n = from; n < from + count; ++n) {
            out.push_back({pattern, "f" + std::to_string(pattern) + "_" + std::to_string(n)});
        }
        return out;
    };
    std::vector<Slot> second = run(1, 18, 4);
    for (const Slot& s : run(2, 1, 13)) {
        second.push_back(s);
    }
    records.erase(records.begin() + 9, records.begin() + 11);
    records.insert(records.begin() + 9, {grid(run(1, 1, 17)), grid(second), grid(run(2, 14, 3))});
    writeBytes(file("numbers.mi5"), joined(records));
    ASSERT_EQ(read(f, file("numbers.mi5"), "FrmMis"), 500);

    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> stored, expected;
    for (const Row& r : rowsOf("M7Grid.DB", "FrmMis")) {
        stored.emplace_back(r.at("fPHyo").integer(), r.at("fNo").integer(), textOf(r, "fFldName"));
    }
    for (const auto& [pattern, count] : {std::pair{1, 21}, std::pair{2, 16}}) {
        for (int n = 1; n <= count; ++n) {
            expected.emplace_back(pattern, n, "f" + std::to_string(pattern) + "_" + std::to_string(n));
        }
    }
    EXPECT_EQ(stored, expected);
}

// A file that ends early is refused with what is missing, never read as a shorter estimate: cut
// inside its totals record (which carries the version), without that record, or without the
// header; whatever the reader took in up to there is gone.
TEST_F(OlderFiles, DamagedFilesGiveAMessageAndLeaveNoRow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const auto records = fixture(f);
        struct Case {
            const char* what;
            std::string bytes;
            const char* message;  // a part of the error; nullptr: the warning
        };
        const auto without = [&records](std::size_t index) {
            auto out = records;
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
            return joined(out);
        };
        const char* const cutShort = "ファイルが途中で切れています";
        // The format first, then the length: bytes that are no estimate file of any length get
        // the warning; a file laid out as one that ends early is damaged.
        std::string text;
        while (text.size() < 3 * f.size + 17) {
            text += "見積書のテキストです\r\n";
        }
        std::string noise(2 * f.size + 100, '\0');
        std::mt19937 random(7);
        for (char& c : noise) {
            c = static_cast<char>(random());
        }
        noise[0] = static_cast<char>(0xC9);  // a first byte no record begins with
        std::vector<Case> cases = {
            {"empty", "", nullptr},
            {"a text file", text::toSjis(text), nullptr},
            {"random bytes", noise, nullptr},
            {"a cover record cut short", records[0].substr(0, f.size - 1), cutShort},
            {"cut inside the last record", joined(records).substr(0, joined(records).size() - 1), cutShort},
            {"two whole records", records[0] + records[1], "見積書の合計とバージョンのレコードがありません"},
        };
        if (f.size == 346) {
            cases.push_back({"cut after the three header records",
                             joined(records).substr(0, 3 * f.size + 100), cutShort});
        } else {
            cases.push_back({"cut inside the totals record",
                             records[0] + records[1] + records[2].substr(0, 300), cutShort});
            cases.push_back(
                {"no totals record", without(2), "見積書の合計とバージョンのレコードがありません"});
            // Without its cover record the file does not begin as an estimate file.
            cases.push_back({"no header record", without(0), nullptr});
        }
        auto bad = records;
        std::memcpy(&bad[3][f.kin], &nan, 8);
        cases.push_back({"NaN amount", joined(bad), "番目のレコード"});
        auto huge = records;
        const double beyond = 1e300;
        std::memcpy(&huge[2][f.totalsKin], &beyond, 8);
        cases.push_back({"amount beyond the money range", joined(huge), "番目のレコード"});
        // Amounts the estimate computes with later: refused where they are read, naming the
        // record and the field, never left to stop a recalculation.
        const double farBeyond = 2.5e300;
        auto hugeAmount = records;
        std::memcpy(&hugeAmount[4][f.kin], &farBeyond, 8);
        cases.push_back({"a line amount beyond the money range", joined(hugeAmount),
                         "ファイルの 5 番目のレコードが正しくありません: 金額 の値が範囲を超えています"});
        auto hugeCost = records;
        std::memcpy(&hugeCost[3][f.gen], &farBeyond, 8);
        cases.push_back({"a line cost beyond the money range", joined(hugeCost),
                         "ファイルの 4 番目のレコードが正しくありません: 原価金額 の値が範囲を超えています"});
        auto hugeItem = records;
        std::memcpy(&hugeItem[7][11 + 8], &farBeyond, 8);  // fTKin of slot 1
        cases.push_back(
            {"an item total beyond the money range", joined(hugeItem),
             "ファイルの 8 番目のレコードが正しくありません: 工事項目の金額 の値が範囲を超えています"});
        if (f.size != 346) {
            // A picture of two chunk records after the first line: the bad line is the file's 7th.
            auto pictured = hugeAmount;
            const std::string jpeg(600, 'j');
            pictured.insert(pictured.begin() + 4,
                            {Rec(f.size, 8).str(1, "jpg").i32(5, 600).str(9, jpeg.substr(0, 451)).r,
                             Rec(f.size, 8).str(1, "jpg").i32(5, 600).str(9, jpeg.substr(451)).r});
            cases.push_back({"a line amount beyond the money range after a picture", joined(pictured),
                             "ファイルの 7 番目のレコードが正しくありません: 金額 の値が範囲を超えています"});
        }

        for (const Case& c : cases) {
            const std::string path = fileOf(f, "damaged");
            writeBytes(path, c.bytes);
            std::vector<std::string> warnings;
            if (c.message == nullptr) {
                EXPECT_EQ(read(f, path, "FrmMis", nullptr, &warnings), 1) << c.what;
                EXPECT_EQ(warnings, std::vector<std::string>{"見積ｿﾞﾙﾃのﾌｧｲﾙではありません"}) << c.what;
            } else {
                try {
                    read(f, path, "FrmMis");
                    ADD_FAILURE() << c.what << " was read";
                } catch (const docfiles::Mi6FormatError& e) {
                    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                        << c.what << ": " << e.what();
                    EXPECT_NE(std::string(e.what()).find(path), std::string::npos)
                        << c.what << ": " << e.what();
                }
            }
            EXPECT_EQ(rowCountOfKey("FrmMis"), 0u) << c.what;
        }
    }
}

// Every format cut at the end of each of its records and inside each: what the records that came
// tell of those that did not. The fixture's records: header A, B, C; four lines of item 0, the
// third a link line to item 1; the items 0 and 1, then the unlinked item 2; two grid records; two
// memo pieces. A cut inside a record leaves bytes after the last whole one; a cut before the
// totals leaves no totals; a cut before the items leaves no item record. A cut after the first item
// record looks whole: the unlinked item 2, the grid and the memo are referred to by nothing.
TEST_F(OlderFiles, CutsAtAndInsideEveryRecordAreRefusedWhereTheRecordsTell) {
    const std::string cutShort = "ファイルが途中で切れています（最後のレコードが欠けています）";
    const std::string noTotals = "見積書の合計とバージョンのレコードがありません";
    const std::string noItem1 = "工事項目 1 のレコードがありません";
    const std::string noTerms(docfiles::kNoTermsMessage);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const auto records = fixture(f);
        const std::string whole = joined(records);
        for (std::size_t count = 1; count <= records.size(); ++count) {
            struct Cut {
                std::size_t bytes;
                std::string missing;  // empty: read as whole
            };
            std::vector<Cut> cuts = {{count * f.size - f.size / 2, cutShort}};
            if (count < records.size()) {
                // Lines without item records are whole (the opening adds item 0) until the link
                // line to item 1 is read without item 1's record. The memo's first piece ends in
                // the first byte of its last character.
                cuts.push_back({count * f.size, count < 2    ? noTerms
                                                : count < 3  ? noTotals
                                                : count < 6  ? std::string()
                                                : count < 8  ? noItem1
                                                : count < 12 ? std::string()
                                                             : docfiles::SplitMemoFinding(12)});
            }
            for (const Cut& cut : cuts) {
                SCOPED_TRACE(testing::Message() << count << " records, " << cut.bytes << " bytes");
                const std::string path = fileOf(f, "cut");
                writeBytes(path, whole.substr(0, cut.bytes));
                if (cut.missing.empty()) {
                    EXPECT_EQ(read(f, path, "FrmMis"), f.version);
                } else {
                    try {
                        read(f, path, "FrmMis");
                        ADD_FAILURE() << "read as whole";
                    } catch (const docfiles::DamagedFileError& e) {
                        EXPECT_EQ(e.damage().findings.front(), cut.missing);
                        EXPECT_TRUE(std::string(e.what()).starts_with("見積ファイルが壊れています: " + path +
                                                                      "\r\n" + cut.missing))
                            << e.what();
                    }
                }
                ASSERT_NO_THROW(
                    core::DeleteEstimateRows({*session_, "ZOLTINI6", *session_, "ZOLTINI6"}, "FrmMis"));
                EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
            }
        }
    }
}

// Files whose items do not match their links: a linked item without its record, also when the
// root's record went with it or no item record came at all. (The fixture's unlinked item 2 is
// referred to by nothing; the root item may be missing, the opening adds it.)
TEST_F(OlderFiles, LinksToItemsThatNeverCameAreRefused) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const auto records = fixture(f);
        auto noItem1 = records;
        noItem1[7].replace(1 + 2, 2, std::string(2, '\0'));  // slot 1 of the first item record empty
        auto firstItemsGone = records;
        firstItemsGone.erase(firstItemsGone.begin() + 7);  // the items 0 and 1
        auto noItems = firstItemsGone;
        noItems.erase(noItems.begin() + 7);  // and item 2
        struct Case {
            const char* what;
            std::string bytes;
        };
        const Case cases[] = {
            {"a linked item without its record", joined(noItem1)},
            {"the linked item's record gone with the root's", joined(firstItemsGone)},
            {"no item record at all", joined(noItems)},
        };
        for (const Case& c : cases) {
            const std::string path = fileOf(f, "links");
            writeBytes(path, c.bytes);
            try {
                read(f, path, "FrmMis");
                ADD_FAILURE() << c.what << " was read";
            } catch (const docfiles::DamagedFileError& e) {
                // Slot 1 emptied also leaves a short item record before the last.
                EXPECT_EQ(e.damage().findings.at(0), "工事項目 1 のレコードがありません") << c.what;
            }
            EXPECT_EQ(rowCountOfKey("FrmMis"), 0u) << c.what;
        }
    }
}

// Random damage to each fixture: every read returns or throws, and a failed read leaves no row.
TEST_F(OlderFiles, MutatedFixturesNeverCrashNorLeaveHalfReads) {
    std::mt19937 random(20261214);
    for (const Format& f : kFormats) {
        const std::string original = joined(fixture(f));
        for (int n = 0; n < 100; ++n) {
            const std::string bytes = testsupport::MutatedBytes(random, original);
            const std::string path = fileOf(f, "mutant");
            writeBytes(path, bytes);
            const std::string key =
                std::string("FrmMis") + f.extension[3] + std::to_string(n);  // fits fMisNo
            std::vector<GridColumn> grid;
            try {
                read(f, path, key, &grid);
            } catch (const std::exception& e) {
                EXPECT_EQ(rowCountOfKey(key), 0u) << f.extension << " mutant " << n << ": " << e.what();
            }
        }
    }
}

// What the 346-byte format cannot hold is named before it is written: each kind the estimate
// uses, with the lines it touches; texts at the format's widths are kept whole and not named.
class LeftOutOfTheOldFormat : public OlderFiles {
protected:
    void addLine(int gyoNo, const std::vector<std::pair<const char*, db::Value>>& more) {
        std::vector<std::pair<const char*, db::Value>> values = {
            {"fMisNo", "E"}, {"fKouNo", 0}, {"fGyoNo", gyoNo}, {"fHinCD", "1001"}, {"fGyoKu", 0}};
        values.insert(values.end(), more.begin(), more.end());
        addRow("M8MEISAI.DB", values);
    }
};

TEST_F(LeftOutOfTheOldFormat, NamesEveryKindTheFormatCannotHold) {
    addRow("M8KENMEI.DB", {{"fMisNo", "E"},
                           {"fTYubin", "100-0001"},
                           {"fTTel2", "03-0000-0000"},
                           {"fGrpCD", 3},
                           {"fNyukin", 5000.0},
                           {"fTeiKin", 12000.0}});
    addLine(1, {{"fBikou2", "二つ目"}, {"fKaMei3", "はつり"}});
    addLine(2, {{"fExpCD2", "X-1"}, {"fTeiTan", 800.0}, {"fMei", std::string(65, 'n')}});
    addLine(3, {{"fHinban", std::string(17, 'h')}, {"fTiiki", "関東"}, {"fHokyu", 1.05}, {"fDate", 45000.0}});
    addLine(4, {{"fGyoKu", 11}, {"fHinCD", "91004"}, {"fBikou2", "入金の備考"}});
    addLine(5, {{"fHinCD", ""}, {"fBikou2", "書かれない行"}});
    const std::vector<std::string> expected = {
        "提出先の郵便番号、電話番号",
        "グループ",
        "請求書の当月入金額",
        "定価合計",
        "入金行 (1行)",
        "明細行の備考２ (1行)",
        "明細行の歩掛名称 (1行)",
        "明細行の外部ｺｰﾄﾞ (1行)",
        "明細行の定価 (1行)",
        "明細行の名称の64ﾊﾞｲﾄを超える部分 (1行)",
        "明細行の品番の16ﾊﾞｲﾄを超える部分 (1行)",
        "明細行の日付 (1行)",
        "明細行の単価地域名 (1行)",
        "明細行の補給率 (1行)",
    };
    EXPECT_EQ(docfiles::OldFormatLeftOut(tables(), "E"), expected);

    // The format keeps texts up to its widths (a full-width character counts two bytes).
    addRow("M8KENMEI.DB", {{"fMisNo", "F"}, {"fTei1", "株式会社"}, {"fGrpCD", 0}, {"fZenSei", 0.0}});
    std::string name;
    for (int n = 0; n < 32; ++n) {
        name += "名";
    }
    addRow("M8MEISAI.DB", {{"fMisNo", "F"},
                           {"fKouNo", 0},
                           {"fGyoNo", 1},
                           {"fHinCD", "1001"},
                           {"fMei", name},
                           {"fHinban", std::string(16, 'h')},
                           {"fTeiTan", 0.0}});
    EXPECT_TRUE(docfiles::OldFormatLeftOut(tables(), "F").empty());
}

// The header's tax mode 税込, its dates and payment kind, the later report patterns, the line
// factors 3 to 5 and the reals the format reads back to four decimals are named too; four
// decimals exactly are kept.
TEST_F(LeftOutOfTheOldFormat, NamesTheHeaderKindsAndTheFinerFactors) {
    addRow("M8KENMEI.DB", {{"fMisNo", "G"},
                           {"fZSyori", "3"},
                           {"fCrDate", 45000.0},
                           {"fEdDate", 45001.0},
                           {"fNyuKu", 1},
                           {"fPPat7", "hyou7"},
                           {"fPPat10", "hyou10"}});
    addLine(1, {{"fMisNo", "G"}, {"fMKake4", 0.5}});
    addLine(2, {{"fMisNo", "G"}, {"fKake", 0.12345}});
    addLine(3, {{"fMisNo", "G"}, {"fMasTan", 1234.5678}});
    const std::vector<std::string> expected = {
        "消費税処理の税込（1 として保存）",
        "作成日、更新日",
        "入金区分",
        "明細行の歩掛３～５ (1行)",
        "明細行の掛率・ﾏｽﾀ単価・歩掛の小数4桁を超える部分 (1行)",
        "帳票ﾊﾟﾀｰﾝ７～１０ (2個)",
    };
    EXPECT_EQ(docfiles::OldFormatLeftOut(tables(), "G"), expected);
}

}  // namespace
