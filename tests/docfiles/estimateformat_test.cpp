#include "docfiles/estimateformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "docfiles/filedamage.h"
#include "docfiles/mi6rows.h"
#include "platform/os/filenames.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/worktables.h"

namespace {

using docfiles::EstimateFormat;

TEST(EstimateFormat, ByExtension) {
    EXPECT_EQ(docfiles::FormatOfPath("/a/b.MI6"), EstimateFormat::Mi6);
    EXPECT_EQ(docfiles::FormatOfPath("b.mi5"), EstimateFormat::Mi5);
    EXPECT_EQ(docfiles::FormatOfPath("b.Mi4"), EstimateFormat::Mi4);
    EXPECT_EQ(docfiles::FormatOfPath("b.mv4"), EstimateFormat::Dos);
    EXPECT_EQ(docfiles::FormatOfPath("b.zlv"), EstimateFormat::Old);
    EXPECT_EQ(docfiles::FormatOfPath("/a.mi6/b"), EstimateFormat::Old);
    EXPECT_EQ(os::lowerExtension("/a.b/C.ZLT"), ".zlt");
    EXPECT_EQ(os::lowerExtension("/a.b/c"), "");
    for (auto f : {EstimateFormat::Mi6, EstimateFormat::Mi5, EstimateFormat::Mi4, EstimateFormat::Old,
                   EstimateFormat::Dos}) {
        EXPECT_TRUE(docfiles::ReaderFor(f));
    }
}

class HeaderAndMemoRead : public WorkFolderTest {
protected:
    struct Read {
        int result = 0;
        std::vector<std::string> findings;
    };
    Read read(const std::string& path, const std::string& key, docfiles::ReadRows rows) {
        docfiles::FileDamage damage;
        docfiles::ReadOptions options;
        options.rows = rows;
        options.damage = &damage;
        const int result = docfiles::ReadEstimateFile(path, tables(), key, options);
        return {result, damage.findings};
    }
    // The rows of `key` without the key itself.
    std::vector<Row> unkeyed(const char* table, const std::string& key) {
        std::vector<Row> rows = rowsOf(table, key);
        for (Row& row : rows) {
            row.erase("fMisNo");
        }
        return rows;
    }
};

// A read of the header and memo only takes the very header row and memo a whole read takes, stores
// no line, item or grid layout, and finds the same damage (found in the lines, pictures and items
// too) with the same result, for every typed format.
TEST_F(HeaderAndMemoRead, TakesTheWholeReadsHeaderAndMemoAndJudgesAlike) {
    using olderfile_test::fixture;
    using olderfile_test::joined;
    using olderfile_test::kFormats;
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases{{"small.mi6", join(smallEstimate())}};
    for (const auto& format : kFormats) {
        cases.push_back({std::string("fixture") + format.extension, joined(fixture(format))});
    }
    std::vector<Mi6Record> cutPicture = smallEstimate();
    cutPicture.erase(cutPicture.begin() + 5);
    cases.push_back({"picture.mi6", join(cutPicture)});
    std::vector<Mi6Record> repeated = smallEstimate();
    repeated.insert(repeated.begin() + 8, repeated[7]);
    cases.push_back({"repeat.mi6", join(repeated)});
    cases.push_back({"cut.mi5", joined(fixture(kFormats[0])).substr(0, 5 * 586 + 3)});
    auto link = fixture(kFormats[2]);
    link[5][5] = 7;  // the link line names item 7
    cases.push_back({"link.mi3", joined(link)});

    int window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        writeBytes(path, c.bytes);
        // Window keys: a grid layout would go under them.
        const std::string wholeKey = "FrmMis_" + std::to_string(++window);
        const std::string narrowKey = "FrmMis_" + std::to_string(++window);
        const Read whole = read(path, wholeKey, docfiles::ReadRows::All);
        const Read narrow = read(path, narrowKey, docfiles::ReadRows::HeaderAndMemo);
        EXPECT_EQ(narrow.result, whole.result);
        EXPECT_EQ(narrow.findings, whole.findings);
        ASSERT_EQ(rowsOf("M8KENMEI.DB", narrowKey).size(), 1U);
        EXPECT_EQ(unkeyed("M8KENMEI.DB", narrowKey), unkeyed("M8KENMEI.DB", wholeKey));
        EXPECT_EQ(unkeyed("M6memo.db", narrowKey), unkeyed("M6memo.db", wholeKey));
        EXPECT_FALSE(rowsOf("M8MEISAI.DB", wholeKey).empty());
        for (const char* left : {"M8MEISAI.DB", "M8KBN.DB", "M7Grid.DB"}) {
            EXPECT_TRUE(rowsOf(left, narrowKey).empty()) << left;
        }
    }
    // A file whose whole read is refused is refused alike.
    const std::string refused = file("nocover.mi6");
    writeBytes(refused, join(smallEstimate()).substr(0, 300));
    EXPECT_THROW(read(refused, "FrmMis", docfiles::ReadRows::HeaderAndMemo), docfiles::DamagedFileError);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0U);
}

// Read one after another on kept table objects, as the estimate list reads its folder, a file is
// refused for the very line value a whole read refuses it for, and the next file still reads
// with its header row left current for the labels.
TEST_F(HeaderAndMemoRead, OnKeptTablesRefusesTheLineValuesAWholeReadRefuses) {
    docfiles::ReadTables kept;
    int reads = 0;
    // The refusal's line, empty when the read succeeds.
    const auto refusal = [&](const std::string& path, docfiles::ReadRows rows, docfiles::ReadTables* keep) {
        docfiles::ReadOptions options;
        options.rows = rows;
        options.kept = keep;
        try {
            docfiles::ReadEstimateFile(path, tables(), "List" + std::to_string(++reads), options);
        } catch (const docfiles::DamagedFileError& e) {
            return e.damage().line();
        }
        return std::string();
    };
    const auto withReal = [](std::size_t record, std::size_t offset, double value) {
        std::vector<Mi6Record> records = smallEstimate();
        std::memcpy(records[record].data() + offset, &value, sizeof value);
        return join(records);
    };
    std::vector<Mi6Record> twice = smallEstimate();
    twice.insert(twice.begin() + 8, twice[7]);
    const std::string repeated = join(twice);
    const auto withLines = [](std::initializer_list<Mi6Record> lines) {
        std::vector<Mi6Record> records = smallEstimate();
        records.insert(records.begin() + 8, lines);
        return join(records);
    };
    std::vector<Mi6Record> itemRecordTwice = smallEstimate();
    itemRecordTwice.insert(itemRecordTwice.begin() + 10, itemRecordTwice[9]);
    const std::string itemsTwice = join(itemRecordTwice);
    const std::string good = file("good.mi6");
    writeBytes(good, join(smallEstimate()));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        // fKake of the first line: a real column, refused as no number.
        {"nan.mi6", withReal(3, 177, std::numeric_limits<double>::quiet_NaN())},
        // fMSu of the tax line: a number kept as text, refused as no number.
        {"infinite.mi6", withReal(6, 156, std::numeric_limits<double>::infinity())},
        // The link line twice: a line of a number met before.
        {"repeat.mi6", repeated},
        // Another line under the tax line's numbers.
        {"keyrepeat.mi6", withLines({lineRecord(0, 2, 1001)})},
        // fTZei of the first record's third item, and fTKin of its second: refused as no number.
        {"itemnan.mi6", withReal(9, 400 + 8 * 2, std::numeric_limits<double>::quiet_NaN())},
        {"iteminfinite.mi6", withReal(9, 16 + 8 * 1, -std::numeric_limits<double>::infinity())},
        // The first item record twice: items of numbers met before.
        {"itemrepeat.mi6", itemsTwice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        writeBytes(path, c.bytes);
        const std::string whole = refusal(path, docfiles::ReadRows::All, nullptr);
        EXPECT_FALSE(whole.empty());
        EXPECT_EQ(refusal(path, docfiles::ReadRows::HeaderAndMemo, &kept), whole);
        EXPECT_EQ(kept.headerRow(), nullptr);
        EXPECT_EQ(kept.memoRow(), nullptr);
        EXPECT_EQ(rowCountOfKey("List" + std::to_string(reads)), 0U);

        EXPECT_EQ(refusal(good, docfiles::ReadRows::HeaderAndMemo, &kept), "");
        ASSERT_NE(kept.headerRow(), nullptr);
        EXPECT_EQ(kept.headerRow()->field("fMisNo").asString(), "List" + std::to_string(reads));
        EXPECT_EQ(kept.headerRow()->field("fMisNo2").asString(), "M-001");
        EXPECT_EQ(rowsOf("M6memo.db", "List" + std::to_string(reads)).size(), 1U);
        ASSERT_NE(kept.memoRow(), nullptr);
        EXPECT_EQ(kept.memoRow()->field("fMisNo").asString(), "List" + std::to_string(reads));
        EXPECT_EQ(kept.memoRow()->field("fMemo").asString(),
                  rowsOf("M6memo.db", "List" + std::to_string(reads))[0].at("fMemo").text());
        EXPECT_TRUE(rowsOf("M8MEISAI.DB", "List" + std::to_string(reads)).empty());
    }
    // Lines whose numbers differ from a line's before in one number alone are read by both.
    const std::string otherKeys = file("otherkeys.mi6");
    writeBytes(otherKeys, withLines({lineRecord(0, 4, 1001), lineRecord(1, 1, 1001)}));
    EXPECT_EQ(refusal(otherKeys, docfiles::ReadRows::All, nullptr), "");
    EXPECT_EQ(refusal(otherKeys, docfiles::ReadRows::HeaderAndMemo, &kept), "");
}

// The header row a file's header records make is the row their fields make stored one by one by
// name (each record decoded whole, its values put into the table's fields), whatever the order of
// the records after the cover and whichever of them comes; a value refused is refused alike.
TEST_F(HeaderAndMemoRead, HeaderRecordsInAnyOrderMakeTheRowTheirFieldsMakeByName) {
    const std::vector<Mi6Record> header = headerRecords();
    const Mi6Record& a = header[0];
    const Mi6Record& b = header[1];
    const Mi6Record& c = header[2];
    const auto withReal = [](Mi6Record r, std::size_t offset, double value) {
        std::memcpy(r.data() + offset, &value, sizeof value);
        return r;
    };
    Mi6Record noTexts = a;  // the header's texts all blank, its numbers kept
    for (const docfiles::RecordField& f : docfiles::coverFields()) {
        if (f.kind == docfiles::SlotKind::Text) {
            std::memset(noTexts.data() + f.offset, 0, f.size);
        }
    }
    Mi6Record noJyuKu = b;  // a 0 in header record B's fJyuKu: the reader puts in "1"
    noJyuKu[15] = 0;
    // fKin and fGenka beyond the money range: fGenka, the first by name though not in the record,
    // is refused.
    const Mi6Record tooLarge = withReal(withReal(c, 307, 1e300), 315, -1e300);
    struct Case {
        const char* name;
        std::vector<Mi6Record> records;
    };
    const Case cases[] = {
        {"in order", {a, b, c}},
        {"totals before terms", {a, c, b}},
        {"no terms", {a, c}},
        {"terms again after the totals", {a, b, c, noJyuKu}},
        {"no totals", {a, b}},
        {"cover alone", {a}},
        {"blank texts", {noTexts, noJyuKu, c}},
        {"money beyond its range", {a, b, tooLarge}},
        {"money beyond its range after the totals", {a, c, withReal(b, 326, 1e300)}},
    };
    docfiles::ReadTables kept;
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = file("header" + std::to_string(++n) + ".mi6");
        writeBytes(path, join(k.records));
        // By name: each record decoded whole and stored through the fields, as the older formats
        // are read.
        const std::string byName = "Named" + std::to_string(n);
        std::string refused;
        try {
            const docfiles::WorkTables work = tables();  // the loader keeps a reference
            docfiles::Mi6RowLoader rows(work, byName);
            bool cover = false, terms = false, totals = false;
            for (const Mi6Record& r : k.records) {
                const int type = docfiles::recordType(r);
                if (type == docfiles::kCoverRecord && !std::exchange(cover, true)) {
                    rows.appendHeader(docfiles::decodeFields(r, docfiles::coverFields()));
                } else if (type == docfiles::kTermsRecord && !std::exchange(terms, true)) {
                    docfiles::FieldValues values = docfiles::decodeFields(r, docfiles::termsFields());
                    for (auto& [name, value] : docfiles::termsReadValues(r)) {
                        values.insert_or_assign(name, value);
                    }
                    rows.setHeader(values, false);
                } else if (type == docfiles::kTotalsRecord && !std::exchange(totals, true)) {
                    docfiles::FieldValues values = docfiles::decodeFields(r, docfiles::totalsFields());
                    values.insert_or_assign("fPass", path);
                    rows.setHeader(values, true);
                }
            }
            rows.finish();
        } catch (const docfiles::RecordValueError& e) {
            refused = e.what();
        }
        for (docfiles::ReadRows rows : {docfiles::ReadRows::All, docfiles::ReadRows::HeaderAndMemo}) {
            const std::string key =
                "File" + std::to_string(n) + (rows == docfiles::ReadRows::All ? "a" : "h");
            docfiles::FileDamage damage;
            docfiles::ReadOptions options;
            options.rows = rows;
            options.damage = &damage;
            // The list's way: one transaction it rolls back, on table objects kept from file to file.
            options.kept = rows == docfiles::ReadRows::HeaderAndMemo ? &kept : nullptr;
            try {
                docfiles::ReadEstimateFile(path, tables(), key, options);
                EXPECT_EQ(refused, "");
            } catch (const docfiles::DamagedFileError& e) {
                ASSERT_NE(refused, "") << e.damage().line();
                EXPECT_NE(e.damage().line().find(refused), std::string::npos) << e.damage().line();
                EXPECT_EQ(rowCountOfKey(key), 0U);
                continue;
            }
            ASSERT_EQ(rowsOf("M8KENMEI.DB", key).size(), 1U);
            EXPECT_EQ(unkeyed("M8KENMEI.DB", key), unkeyed("M8KENMEI.DB", byName));
            if (options.kept != nullptr) {
                ASSERT_NE(kept.headerRow(), nullptr);
                EXPECT_EQ(kept.headerRow()->field("fMisNo").asString(), key);
                EXPECT_EQ(kept.headerRow()->field("fKMei").asString(),
                          rowsOf("M8KENMEI.DB", key)[0]["fKMei"].isNull() ? "" : "本社改修工事");
            }
        }
    }
}

}  // namespace
