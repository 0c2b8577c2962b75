#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/worktables.h"

// Every estimate file format through the same kinds of damage and the same whole files, read by
// the one reader of its extension: a damaged file is refused naming the file and what is wrong,
// or, when the caller asks, read with its findings; a whole file reads.
namespace {

// One format's sample file as records, and where its parts are.
struct Sample {
    std::string extension;
    std::size_t recordSize;
    int version;
    std::vector<std::string> records;
    bool typed;                            // records begin with their type byte
    std::size_t taxLine;                   // index of the consumption-tax line
    std::size_t firstLine;                 // index of the first line (item 0, line 1)
    std::size_t linkLine;                  // index of the link line to an item
    std::size_t linkCodeAt;                // offset of its code
    std::size_t linkCodeSize;              // 2 or 4 bytes
    std::size_t lastItemRecord;            // an item record to repeat
    int lastItem;                          // the first item it holds
    std::size_t linkAmountAt;              // offset of the link line's amount (an IEEE double), or 0
    std::optional<std::size_t> memoPiece;  // index of the memo's last piece
};

std::vector<std::string> asStrings(const std::vector<Mi6Record>& records) {
    std::vector<std::string> out;
    for (const Mi6Record& r : records) {
        out.emplace_back(r.data(), r.size());
    }
    return out;
}

std::vector<Sample> samples() {
    std::vector<Sample> out;
    // A B C, line 0/1 with a two-chunk picture, the tax line, the link line to item 1, a URL
    // record, items 0-2, item 3, two grid records, two memo pieces, a two-chunk report layout.
    out.push_back({".mi6", docfiles::kMi6RecordSize, 600, asStrings(smallEstimate()), true, 6, 3, 7, 5, 4, 10,
                   3, 233, 14});
    // A B C, four lines of item 0 (the third a link line to item 1), items 0 and 1, item 2, two
    // grid records and (above level 2) two memo pieces.
    for (const olderfile_test::Format& f : olderfile_test::kFormats) {
        const std::optional<std::size_t> memo =
            olderfile_test::fullLevel(f) ? std::optional<std::size_t>(12) : std::nullopt;
        out.push_back({f.extension, f.size, f.version, olderfile_test::fixture(f), true, 4, 3, 5, 5, 4, 8, 2,
                       f.kin, memo});
    }
    // Header records 1-3, item 0, the link line to item 3, lines, item 3 and its line.
    out.push_back({".mv4", 256, 0, dosEstimateRecords(), false, 9, 5, 4, 1, 2, 10, 3, 0, std::nullopt});
    return out;
}

std::string joinedRecords(const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) {
        all += r;
    }
    return all;
}

class DamageTable : public WorkFolderTest {
protected:
    struct Outcome {
        bool refused = false;  // threw
        std::string message;   // what() of the refusal
        int version = -1;      // result of a read that stood
        std::vector<std::string> findings;
        std::string warning;  // the not-our-file warning
    };
    Outcome read(const std::string& path, bool askFindings) {
        Outcome o;
        docfiles::FileDamage damage;
        docfiles::ReadOptions options;
        options.warn = [&o](std::string_view text) { o.warning = text; };
        if (askFindings) {
            options.damage = &damage;
        }
        try {
            o.version = docfiles::ReadEstimateFile(path, tables(), "FrmMis1", options);
        } catch (const docfiles::DamagedFileError& e) {
            o.refused = true;
            o.message = e.what();
            o.findings = e.damage().findings;
            EXPECT_EQ(e.damage().file, path);
        }
        if (askFindings && !o.refused) {
            o.findings = damage.findings;
        }
        return o;
    }
    void clearKey() {
        for (const char* table : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M7Grid.DB", "M6memo.db"}) {
            db::Table t(*session_, "ZOLTINI6", table);
            t.open();
            for (t.first(); !t.eof();) {
                t.del();
            }
        }
    }
    static bool has(const std::vector<std::string>& findings, const std::string& finding) {
        return std::find(findings.begin(), findings.end(), finding) != findings.end();
    }
};

void setInt(std::string& record, std::size_t at, std::size_t size, int value) {
    std::memcpy(&record[at], &value, size);
}

// Damage that every format can show: what the reader says, unasked (refused, nothing kept) and
// asked (the findings, the rows read kept). A file without its header is refused either way.
TEST_F(DamageTable, EveryFormatTellsTheSameKindsOfDamage) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.extension);
        const std::string whole = joinedRecords(s.records);
        const std::size_t n = s.records.size();
        struct Case {
            std::string what;
            std::string bytes;
            std::string finding;
            bool refusedEvenAsked = false;
        };
        std::vector<Case> cases;
        cases.push_back({"cut short", whole.substr(0, whole.size() - s.recordSize / 2),
                         std::string(docfiles::kCutShortMessage)});
        if (s.typed) {
            auto noTotals = s.records;
            noTotals.erase(noTotals.begin() + 2);
            cases.push_back({"no totals", joinedRecords(noTotals), std::string(docfiles::kNoTotalsMessage)});
        } else {
            // The DOS header is three fixed records: without the third there is no estimate.
            cases.push_back(
                {"no totals", s.records[0] + s.records[1], std::string(docfiles::kNoHeaderMessage), true});
        }
        auto missingItem = s.records;
        setInt(missingItem[s.linkLine], s.linkCodeAt, s.linkCodeSize, 7);
        cases.push_back(
            {"missing linked item", joinedRecords(missingItem), "工事項目 7 のレコードがありません"});

        // A type no typed format has; in DOS a line kind the estimate has not.
        auto unknown = s.records;
        const int kind = 0x42;
        unknown[s.taxLine][0] = static_cast<char>(kind);
        cases.push_back({"unknown record kind", joinedRecords(unknown),
                         docfiles::UnknownRecordFinding(s.taxLine + 1, kind)});

        if (s.typed) {
            cases.push_back({"repeated line", whole + s.records[s.firstLine],
                             docfiles::RepeatedRecordFinding(n + 1, docfiles::LineWhat(0, 1))});
        }
        cases.push_back({"repeated item", whole + s.records[s.lastItemRecord],
                         docfiles::RepeatedRecordFinding(n + 1, docfiles::ItemWhat(s.lastItem))});
        // A record of zero bytes: a second cover record in the typed formats, no line in DOS.
        cases.push_back({"zero record", whole + std::string(s.recordSize, '\0'),
                         s.typed ? docfiles::RepeatedRecordFinding(n + 1, "見積書のヘッダ")
                                 : docfiles::EmptyRecordFinding(n + 1)});
        if (s.memoPiece) {
            cases.push_back({"repeated memo piece", whole + s.records[*s.memoPiece],
                             docfiles::RepeatedRecordFinding(n + 1, "メモ")});
            // The writers zero-fill a memo record after its text: a byte anywhere after it, from
            // the one after the text's terminating zero to the record's last, is no memo's.
            const auto& memo = s.records[*s.memoPiece];
            const auto terminator =
                static_cast<std::size_t>(std::find(memo.begin() + 1, memo.end(), '\0') - memo.begin());
            for (const std::size_t at : {terminator + 1, terminator + 9, memo.size() - 9, memo.size() - 1}) {
                ASSERT_LT(terminator + 9, memo.size() - 9);
                auto tail = s.records;
                tail[*s.memoPiece][at] = 'x';
                cases.push_back({"memo record with a byte after its text at " + std::to_string(at),
                                 joinedRecords(tail), docfiles::MemoTailFinding(*s.memoPiece + 1)});
            }
        }

        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string path = file("damaged" + s.extension);
            writeBytes(path, c.bytes);

            const Outcome unasked = read(path, false);
            EXPECT_TRUE(unasked.refused);
            EXPECT_TRUE(
                unasked.message.starts_with(std::string(docfiles::kDamagedFilePrefix) + path + "\r\n"))
                << unasked.message;
            EXPECT_TRUE(has(unasked.findings, c.finding)) << unasked.message;
            EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);

            const Outcome asked = read(path, true);
            EXPECT_EQ(asked.refused, c.refusedEvenAsked);
            EXPECT_TRUE(has(asked.findings, c.finding)) << testing::PrintToString(asked.findings);
            if (!c.refusedEvenAsked) {
                EXPECT_EQ(asked.version, s.version);
                EXPECT_EQ(rowsOf("M8KENMEI.DB", "FrmMis1").size(), 1u);
            }
            clearKey();
        }
    }
}

// The damage question lists each finding once: an item record whose every slot holds one new
// item repeats it in each slot after the first, and says so once.
TEST_F(DamageTable, AFindingIsListedOnce) {
    for (const Sample& s : samples()) {
        if (!s.typed) {
            continue;
        }
        SCOPED_TRACE(s.extension);
        std::string items = s.records[s.lastItemRecord];
        const std::size_t slots = s.recordSize == docfiles::kMi6RecordSize ? 3 : 2;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            setInt(items, 1 + 2 * slot, 2, 9);
        }
        const std::string path = file("twice" + s.extension);
        writeBytes(path, joinedRecords(s.records) + items);
        const Outcome o = read(path, true);
        const std::string repeat =
            docfiles::RepeatedRecordFinding(s.records.size() + 1, docfiles::ItemWhat(9));
        EXPECT_EQ(std::count(o.findings.begin(), o.findings.end(), repeat), 1)
            << testing::PrintToString(o.findings);
        clearKey();
    }
}

// A repeated record is not read twice: the lines and the memo are those of the whole file.
TEST_F(DamageTable, ARepeatIsNotReadAgain) {
    for (const Sample& s : samples()) {
        if (!s.typed || !s.memoPiece) {
            continue;
        }
        SCOPED_TRACE(s.extension);
        const std::string path = file("whole" + s.extension);
        writeBytes(path, joinedRecords(s.records));
        ASSERT_FALSE(read(path, false).refused);
        const auto lines = rowsOf("M8MEISAI.DB", "FrmMis1");
        const auto memo = rowsOf("M6memo.db", "FrmMis1");
        clearKey();

        writeBytes(path, joinedRecords(s.records) + s.records[s.firstLine] + s.records[*s.memoPiece]);
        const Outcome o = read(path, true);
        EXPECT_EQ(o.findings.size(), 2u) << testing::PrintToString(o.findings);
        EXPECT_EQ(rowsOf("M8MEISAI.DB", "FrmMis1"), lines);
        EXPECT_EQ(rowsOf("M6memo.db", "FrmMis1"), memo);
        clearKey();
    }
}

// Files every format must read as whole: an estimate of its header alone, one with only the root
// item, and one whose linked item holds no line while its link line keeps an amount (an item made
// and never filled: the recalculation decides its amount). The formats whose writers may leave
// out the root item's record also read lines without any item record; the current format's writer
// always writes it, so there such a file was cut before its items.
TEST_F(DamageTable, WholeFilesOfEveryFormatRead) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.extension);
        const std::vector<std::string> header(s.records.begin(), s.records.begin() + 3);
        struct Case {
            const char* what;
            std::vector<std::string> records;
            std::vector<std::string> findings;  // empty: whole
        };
        std::vector<Case> cases;
        // The current format's writer always writes the root item's record.
        cases.push_back({"header only", header,
                         s.extension == ".mi6"
                             ? std::vector<std::string>{std::string(docfiles::kNoItemsMessage)}
                             : std::vector<std::string>{}});

        auto rootOnly = header;
        if (s.extension == ".mi6") {
            rootOnly.push_back(asStrings({rootItemRecord()})[0]);
        } else if (s.typed) {
            olderfile_test::Rec root(s.recordSize, 4);
            root.i8(5, 1);
            rootOnly.push_back(root.r);
        } else {
            rootOnly.push_back(s.records[3]);
        }
        cases.push_back({"root item only", rootOnly, {}});

        auto emptyItem = s.records;
        if (s.typed) {
            const double amount = 500;
            std::memcpy(&emptyItem[s.linkLine][s.linkAmountAt], &amount, 8);
        } else {
            emptyItem.pop_back();  // the only line of item 3, whose link line carries 5000
        }
        cases.push_back({"linked item without lines", emptyItem, {}});

        if (s.typed) {
            // The lines of item 0 without links, the grid records, no item record.
            std::vector<std::string> noItems = header;
            noItems.push_back(s.records[s.firstLine]);
            noItems.push_back(s.records[s.taxLine]);
            if (s.extension == ".mi6") {
                cases.push_back(
                    {"lines without item records", noItems, {std::string(docfiles::kNoItemsMessage)}});
            } else {
                noItems.push_back(s.records[9]);
                noItems.push_back(s.records[10]);
                cases.push_back({"lines without item records", noItems, {}});
                // An empty estimate written with its grid records and no item record.
                std::vector<std::string> gridOnly = header;
                gridOnly.push_back(s.records[9]);
                cases.push_back({"grid records without item records", gridOnly, {}});
            }
        }

        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string path = file("whole" + s.extension);
            writeBytes(path, joinedRecords(c.records));
            const Outcome asked = read(path, true);
            EXPECT_FALSE(asked.refused) << asked.message;
            EXPECT_EQ(asked.findings, c.findings);
            clearKey();
            if (c.findings.empty()) {
                const Outcome unasked = read(path, false);
                EXPECT_FALSE(unasked.refused) << unasked.message;
                EXPECT_EQ(unasked.version, s.version);
                clearKey();
            }
        }
    }
}

// What no estimate file of the format is: the format is told first, whatever the length. A typed
// file cut inside its first record is a damaged estimate without a header, named with its file.
TEST_F(DamageTable, TheFormatIsToldBeforeTheDamage) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.extension);
        const std::string path = file("other" + s.extension);
        for (const std::string& text :
             {std::string("見積書の控え\r\n金額 1,650円\r\n"), std::string(3000, 'x')}) {
            writeBytes(path, text::toSjis(text));
            const Outcome o = read(path, true);
            if (s.typed) {
                EXPECT_FALSE(o.refused) << o.message;
                EXPECT_EQ(o.version, 1);
                EXPECT_EQ(o.warning, docfiles::kNotOurFileMessage);
            } else if (text.size() < 3 * s.recordSize) {
                // The DOS records have no type to tell them by; three whole records are a header.
                EXPECT_TRUE(o.refused);
                EXPECT_TRUE(has(o.findings, std::string(docfiles::kNoHeaderMessage)));
            } else {
                clearKey();
                continue;
            }
            EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
            clearKey();
        }
        if (!s.typed) {
            continue;
        }
        writeBytes(path, s.records[0].substr(0, s.recordSize / 2));
        const Outcome cut = read(path, true);
        EXPECT_TRUE(cut.refused);
        EXPECT_EQ(cut.message,
                  std::string(docfiles::kDamagedFilePrefix) + path + "\r\n" +
                      std::string(docfiles::kCutShortMessage) + "\r\n" +
                      std::string(docfiles::kNoHeaderMessage) + "\r\n" +
                      std::string(docfiles::kNoTermsMessage) + "\r\n" +
                      std::string(docfiles::kNoTotalsMessage) +
                      (s.extension == ".mi6" ? "\r\n" + std::string(docfiles::kNoItemsMessage) : ""));
        EXPECT_TRUE(cut.warning.empty());
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
    }
}

}  // namespace
