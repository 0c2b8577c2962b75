#include <gtest/gtest.h>

#include <filesystem>

#include "convertfixture.h"
#include "docfiles/estimateformat.h"
#include "docfiles/gridrows.h"
#include "docfiles/olderfiles.h"
#include "docfiles/reportextract.h"
#include "platform/os/filenames.h"
#include "platform/os/folders.h"
#include "platform/text/datetime.h"
#include "shell/gridlayout.h"
#include "shell/openestimate.h"
#include "tests/support/dosestimatebytes.h"
#include "tools/docconvert.h"

// One document's conversion: the header and item repairs, the default grid columns, the
// recalculation by version and the report layouts carried over.
namespace {

using convert_test::ConvertTest;
using convert_test::joined;
using convert_test::put16;
using convert_test::put8;
using convert_test::putText;
using convert_test::Row;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;
using Records = std::vector<std::string>;

constexpr const char* kStaged = "FrmMis_cpy";

Records mi4Records() {
    return olderfile_test::fixture(convert_test::mi4Format());
}

class ConvertFileTest : public ConvertTest {
protected:
    // ConvertFile on the file `name` of the source folder written from `records`.
    bool convert(const std::string& name, const std::string& bytes, const std::string& layoutFolder = {}) {
        writeBytes(src(name), bytes);
        tools::DocumentConverter c = converter();
        bool extracted = false;
        const bool done = c.ConvertFile(src(name), name, os::lowerExtension(name),
                                        layoutFolder.empty() ? layouts() : layoutFolder, extracted);
        counts = c.counts();
        return done;
    }
    std::string layouts() {
        const std::string folder = (root_ / "layouts").string();
        fs::create_directories(folder);
        return folder;
    }
    static std::string text(const Row& row, const char* name) {
        const db::Value& v = row.at(name);
        return v.isNull() ? "null" : v.isText() ? v.text() : estimate_test::show(v);
    }
    static double number(const Row& row, const char* name) { return row.at(name).toDouble(); }

    // A pattern file: 220-byte records of 20 names in 9-byte slots and 20 widths.
    void writePatternFile(const char* file,
                          const std::vector<std::vector<std::pair<const char*, int>>>& records) {
        std::string bytes;
        for (const auto& columns : records) {
            std::string r(220, '\0');
            for (std::size_t i = 0; i < columns.size(); ++i) {
                putText(r, 9 * i, 9, columns[i].first);
                put16(r, 180 + 2 * i, columns[i].second);
            }
            bytes += r;
        }
        writeBytes(workFile(file), bytes);
    }
    std::vector<docfiles::LayoutRow> grid(int pattern) {
        return docfiles::ReadGridLayoutRows(tables(), kStaged, pattern);
    }
};

// The header as ze80 leaves it after reading, and what the converter adds: `fHasu` 0, blank
// `fZSyori`, `fZHasu`, `fPPatNo` and `fPHyo` become 1, "1", "1", "1", "1"; `fTanKu` "1"; `fYusen`
// the settings record's; blank numbers 0.
TEST_F(ConvertFileTest, HeaderRepairs) {
    setDrv({{"fYusen", 2}});
    Records r = mi4Records();
    put8(r[convert_test::kTerms], 16, 0);                                 // fZSyori
    put8(r[convert_test::kTerms], 19, 0);                                 // fZHasu
    put8(r[convert_test::kTotals], convert_test::mi4Format().ppatNo, 0);  // fPPatNo
    ASSERT_TRUE(convert("a.mi4", joined(r)));
    const Row h = header(kStaged);
    EXPECT_EQ(number(h, "fHasu"), 1);
    for (const char* name : {"fZSyori", "fPPatNo", "fPHyo", "fTanKu"}) {
        EXPECT_EQ(text(h, name), "1") << name;
    }
    EXPECT_EQ(text(h, "fYusen"), "2");
    EXPECT_EQ(number(h, "fTeiKin"), 0);
    EXPECT_FALSE(h.at("fTeiKin").isNull());
    EXPECT_EQ(log, (Lines{"a.mi4"}));
    EXPECT_EQ(counts.FVer4Count, 1);
    EXPECT_EQ(counts.FConvCount, 1);

    // Values the file has are kept.
    r = mi4Records();
    put8(r[convert_test::kCover], 166, 3);  // fHasu
    put8(r[convert_test::kTerms], 16, 2);
    ASSERT_TRUE(convert("b.mi4", joined(r)));
    EXPECT_EQ(number(header(kStaged), "fHasu"), 3);
    EXPECT_EQ(text(header(kStaged), "fZSyori"), "2");

    // A blank tax rounding (no reader of ours leaves one) gets "1" too.
    addWork("M8KENMEI.DB", {{"fMisNo", "Direct"}});
    shell::AdaptOlderEstimate(tables(), "Direct", 400, "1", shell::HeaderDefaults::Fill);
    EXPECT_EQ(text(header("Direct"), "fZHasu"), "1");
    EXPECT_EQ(number(header("Direct"), "fHasu"), 1);

    // ze80's open routine leaves the print defaults to its window.
    docfiles::WorkTables work{*session_, "ZOLTINI6"};
    writeBytes(src("c.mi4"), joined(mi4Records()));
    const int version = docfiles::ReadMi4File(src("c.mi4"), work, "FrmMis", {});
    shell::AdaptEstimate(work, "FrmMis", version, "1");
    EXPECT_EQ(text(header("FrmMis"), "fPHyo"), "null");
    EXPECT_EQ(number(header("FrmMis"), "fHasu"), 0);
}

TEST_F(ConvertFileTest, CreationDateFromTheEstimateDateExceptForMi5) {
    struct Case {
        int year, month, day;
        double expected;
    };
    const Case cases[] = {
        {2001, 4, 1, 36982},  // 2001-04-01 00:00
        {0, 4, 1, 0},         // no year: as read
        {2001, 2, 30, 0},     // no such day: as read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year * 10000 + c.month * 100 + c.day);
        Records r = mi4Records();
        put16(r[convert_test::kCover], 17, c.year);
        put8(r[convert_test::kCover], 21, c.month);
        put8(r[convert_test::kCover], 22, c.day);
        ASSERT_TRUE(convert("a.mi4", joined(r)));
        EXPECT_EQ(number(header(kStaged), "fCrDate"), c.expected);
    }
    // The .mi5 fixture carries 45000.5 and the estimate date 2024-06-15.
    ASSERT_TRUE(convert("b.mi5", joined(olderfile_test::fixture(convert_test::mi5Format()))));
    EXPECT_EQ(number(header(kStaged), "fCrDate"), 45000.5);
}

// A DOS estimate dated in its era (平成 8, March 15, at offsets 8, 12, 16, 17 of the first record,
// the year most significant byte first) is created 1996-03-15; a year no era converts leaves the
// date empty and the log says so under the document's name.
TEST_F(ConvertFileTest, ADosEraDateBecomesAWesternCreationDate) {
    struct Case {
        const char* era;
        double expected;
        const char* note;
    };
    const Case cases[] = {
        {"平成", 35139, nullptr},  // 1996-03-15 00:00
        {"ＸＹ", 0, "注意：[変換] d.mv4  作成日の年（ＸＹ 8年）を西暦に直せないため、日付を空にしました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.era);
        auto records = dosEstimateRecords();
        DosRec cover;
        cover.r = records[0];
        cover.bytes(8, std::string(4, '\0')).text(8, c.era).r16(12, 8).r16(14, 0).u8(16, 3).u8(17, 15);
        records[0] = cover.r;
        std::string bytes;
        for (const std::string& r : records) {
            bytes += r;
        }
        log.clear();
        ASSERT_TRUE(convert("d.mv4", bytes));
        EXPECT_EQ(number(header(kStaged), "fCrDate"), c.expected);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "d.mv4");
        EXPECT_EQ(log.size(), c.note ? 2u : 1u);
        if (c.note) {
            EXPECT_EQ(log.back(), c.note);
        }
    }
}

// Item 1 hangs below the old "not linked" 999 and item 2 below item 1; item 0 is missing.
TEST_F(ConvertFileTest, ItemRepairs) {
    Records r = mi4Records();
    // In ascending order, as the writers write them: items 1 and 2 (linked), then item 3.
    olderfile_test::Rec first(convert_test::mi4Format().size, 4), second(convert_test::mi4Format().size, 4);
    first.i16(1, 1).i8(5, 1).i16(7, 999).i16(3, 2).i8(6, 1).i16(9, 1);
    second.i16(1, 3).i8(5, 1);
    r[convert_test::kFirstItems] = first.r;
    r[convert_test::kSecondItems] = second.r;
    ASSERT_TRUE(convert("a.mi4", joined(r)));

    const Row root = item(kStaged, 0);
    EXPECT_EQ(number(root, "fFLG"), 1);
    EXPECT_EQ(number(root, "fOKouNo"), 0);
    EXPECT_EQ(number(root, "fTKin"), 0);
    EXPECT_EQ(number(item(kStaged, 1), "fOKouNo"), 1000);
    EXPECT_EQ(number(item(kStaged, 1), "fFLG"), 1);
    EXPECT_EQ(number(item(kStaged, 2), "fFLG"), 0);
    EXPECT_EQ(number(item(kStaged, 3), "fFLG"), 1);
}

// Item 1 has no lines: the full recalculation gives it 0; the labour-factor totals give the
// header 1.5 x 0.5 + 1 x 0.5 (the tax line) and nothing for the price word of quantity 0.
TEST_F(ConvertFileTest, RecalculationByVersion) {
    struct Case {
        const char* name;
        int version;
        double itemAmount;
        double labourTotal;
    };
    const Case cases[] = {
        {"a.mi4", 104, 0, 1.25},
        {"b.mi4", 400, 200, 1.25},
        {"c.mi5", 500, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mi5 = std::string(c.name).ends_with(".mi5");
        Records r = olderfile_test::fixture(mi5 ? convert_test::mi5Format() : convert_test::mi4Format());
        put16(r[convert_test::kTotals], 453, c.version);
        ASSERT_TRUE(convert(c.name, joined(r)));
        EXPECT_EQ(number(item(kStaged, 1), "fTKin"), c.itemAmount);
        EXPECT_EQ(number(header(kStaged), "fBuKin2"), c.labourTotal);
    }
    // A DOS file: the labour-factor totals only (item 3's line: 2 x 0.5 linked twice).
    ASSERT_TRUE(convert("d.mv4", dosEstimateBytes()));
    EXPECT_EQ(number(item(kStaged, 3), "fTKakeF1"), 1);
    EXPECT_EQ(counts.FDosCount, 1);
}

TEST_F(ConvertFileTest, DefaultGridColumnsWhereTheFileHasNone) {
    // Pattern 1 comes from the .mi4 file; pattern 2 from M8DRV2C.DAT, whose second record begins
    // with an empty name and so adds nothing.
    writePatternFile("M8DRV2B.DAT", {{{"fMei", 100}}});
    writePatternFile("m8drv2c.dat",
                     {{{"fGyoNo", 30}, {"fMei", 200}, {"fGen", 80}}, {{"", 0}, {"fBikou", 90}}});
    ASSERT_TRUE(convert("a.mi4", joined(mi4Records())));
    EXPECT_EQ(grid(1).size(), 18u);
    EXPECT_EQ(grid(1)[0].fieldName, "fHinCD");
    const std::vector<docfiles::LayoutRow> invoice = grid(2);
    ASSERT_EQ(invoice.size(), 3u);
    EXPECT_EQ(invoice[0], (docfiles::LayoutRow{"fGyoNo", 30, false, std::nullopt, std::nullopt, 2}));
    EXPECT_EQ(invoice[1], (docfiles::LayoutRow{"fMei", 200, false, std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(invoice[2], (docfiles::LayoutRow{"fGen", 80, true, std::nullopt, std::nullopt, 2}));

    // A DOS file has no columns: both patterns come from the files.
    ASSERT_TRUE(convert("b.mv4", dosEstimateBytes()));
    ASSERT_EQ(grid(1).size(), 1u);
    EXPECT_EQ(grid(1)[0].fieldName, "fMei");
    EXPECT_EQ(grid(2).size(), 3u);

    // Without pattern files both patterns get the designed columns with their default widths.
    fs::remove(workFile("M8DRV2B.DAT"));
    fs::remove(workFile("m8drv2c.dat"));
    ASSERT_TRUE(convert("c.mv4", dosEstimateBytes()));
    for (const int pattern : {1, 2}) {
        const std::vector<docfiles::LayoutRow> rows = grid(pattern);
        const std::vector<docfiles::GridColumn> designed = shell::DesignedGridColumns(pattern);
        ASSERT_EQ(rows.size(), 15u) << pattern;
        ASSERT_EQ(designed.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i],
                      (docfiles::LayoutRow{designed[i].fieldName, designed[i].width, designed[i].readOnly,
                                           std::nullopt, std::nullopt, designed[i].titleAlign}))
                << pattern << " " << i;
        }
        EXPECT_EQ(rows[0].fieldName, "fGyoNo");
        EXPECT_EQ(rows[2].fieldName, "fMei");
        EXPECT_EQ(rows[2].titleAlign, 0) << "名称 left-titled";
        EXPECT_EQ(rows[14].fieldName, "fBikou");
    }
}

// A failure after the repairs (here the layouts' folder cannot be written) puts every row of the
// staging key back as the previous document left it.
TEST_F(ConvertFileTest, AFailedConversionChangesNoStagedRow) {
    ASSERT_TRUE(convert("a.mv4", dosEstimateBytes()));
    const auto before = [this] {
        std::vector<std::vector<Row>> all;
        for (const char* t : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M7Grid.DB", "M6memo.db"}) {
            all.push_back(rowsOf(t, kStaged));
        }
        return all;
    };
    const auto staged = before();

    Records r = mi4Records();
    putText(r[convert_test::kTerms], 20, 32, "ABCDE");
    put8(r[convert_test::kTerms], 366, 1);
    const auto chunks = convert_test::reportChunks("ABCDE.rp4", std::string(100, 'r'), 100);
    r.insert(r.end(), chunks.begin(), chunks.end());
    EXPECT_FALSE(convert("b.mi4", joined(r), (root_ / "missing" / "folder").string()));
    EXPECT_EQ(log.back().rfind("エラー：[読込失敗] b.mi4  ", 0), 0u) << log.back();
    EXPECT_EQ(counts.FErrCount, 1);
    EXPECT_EQ(counts.FConvCount, 0);
    const auto after = before();
    for (std::size_t i = 0; i < staged.size(); ++i) {
        EXPECT_EQ(estimate_test::diffRows(staged[i], after[i]), "") << i;
    }
}

// Two layouts selected by the header: 100 bytes under a 9-character name (one chunk) and 900
// bytes (chunks of 441, 451 and 8). They are embedded in the new file; the target folder receives
// only the .mi6 and a layout of the user's there stays as it was.
TEST_F(ConvertFileTest, EmbeddedLayoutsAreCarriedOver) {
    const std::string small = convert_test::patternContent(100, 'a');
    const std::string large = convert_test::patternContent(900, 'A');
    Records r = mi4Records();
    putText(r[convert_test::kTerms], 20, 32, "ABCDE");
    putText(r[convert_test::kTerms], 52, 32, "FGHIJ");
    put8(r[convert_test::kTerms], 366, 1);
    put8(r[convert_test::kTerms], 367, 1);
    const auto first = convert_test::reportChunks("ABCDE.rp4", small, 100);
    const auto second = convert_test::reportChunks("FGHIJ.rp4", large, 900);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[2].substr(9, 8), large.substr(892));
    EXPECT_EQ(second[2][17], '\0');
    r.insert(r.end(), first.begin(), first.end());
    r.insert(r.end(), second.begin(), second.end());
    writeBytes(src("a.mi4"), joined(r));
    writeBytes(dst("ABCDE.rp4"), "the user's own");

    EXPECT_TRUE(run());
    EXPECT_EQ(targetNames(), (Lines{"ABCDE.rp4", "a.mi6"}));
    EXPECT_EQ(readBytes(dst("ABCDE.rp4")), "the user's own");
    const auto embedded = docfiles::readEmbeddedReports(dst("a.mi6"));
    ASSERT_EQ(embedded.size(), 2u);
    EXPECT_EQ(embedded[0].name, "ABCDE.rp4");
    EXPECT_EQ(embedded[0].content, small);
    EXPECT_EQ(embedded[1].name, "FGHIJ.rp4");
    EXPECT_EQ(embedded[1].content, large);
    // The run's scratch folder is gone.
    for (const auto& e : fs::directory_iterator(os::runtimeFolder())) {
        EXPECT_EQ(e.path().filename().string().rfind("zoldconv-", 0), std::string::npos);
    }
}

// Names that are no plain file name and a negative size write nothing anywhere and are logged; the
// document itself converts. (A run cut short is damage to the file: the reader refuses it.)
TEST_F(ConvertFileTest, UnsafeOrDamagedLayoutsAreNotWritten) {
    Records r = mi4Records();
    putText(r[convert_test::kTerms], 20, 32, "x");
    put8(r[convert_test::kTerms], 366, 1);
    for (const auto& chunks : {convert_test::reportChunks("../x.rp4", "1234567890", 10),
                               convert_test::reportChunks("a/b.rp4", "1234567890", 10),
                               convert_test::reportChunks("NEG.rp4", "", -5)}) {
        r.insert(r.end(), chunks.begin(), chunks.end());
    }
    writeBytes(src("a.mi4"), joined(r));
    EXPECT_TRUE(run());
    EXPECT_EQ(targetNames(), (Lines{"a.mi6"}));
    EXPECT_FALSE(fs::exists(root_ / "x.rp4"));
    EXPECT_FALSE(fs::exists(root_ / "src" / "x.rp4"));
    EXPECT_FALSE(fs::exists(root_ / "a"));
    ASSERT_EQ(log.size(), 8u) << log.size();
    // The notes follow the file's own line and name it.
    EXPECT_EQ(log[1], "a.mi4");
    for (std::size_t i = 2; i <= 4; ++i) {
        EXPECT_TRUE(log[i].starts_with("a.mi4  ")) << log[i];
        EXPECT_NE(log[i].find("展開しません"), std::string::npos) << log[i];
    }
    EXPECT_TRUE(docfiles::readEmbeddedReports(dst("a.mi6")).empty());
}

}  // namespace
