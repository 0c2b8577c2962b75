#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "docfiles/olderfiles.h"
#include "docfiles/zeio6.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/worktables.h"

// Each typed format's own writer writes the small estimate; every cut at a record boundary, every
// record given each other record kind of its format and every record repeated at every boundary is
// then read as the estimate window reads a file. Each such file must be told as damaged (or as no
// estimate file), read exactly as the whole file reads, or be a file the writer itself writes for
// what was read: a file that the records cannot tell from a whole one. Anything else is an estimate
// read wrong without a word.
namespace {

using docfiles::GridColumn;

struct TypedFormat {
    const char* extension;
    std::size_t recordSize;
    int lastKind;  // the record kinds are 0 to lastKind
};

const TypedFormat kTypedFormats[] = {
    {".mi6", docfiles::kMi6RecordSize, docfiles::kChunkRecord},
    {".mi5", docfiles::kMi5RecordSize, docfiles::kChunkRecord},
    {".mi4", docfiles::kMi5RecordSize, docfiles::kChunkRecord},
    {".mi3", docfiles::kOldRecordSize, docfiles::kMemoRecord},
    {".zlt", docfiles::kOldRecordSize, docfiles::kMemoRecord},
};

class WritersFileDamage : public WorkFolderTest, public testing::WithParamInterface<TypedFormat> {
protected:
    static constexpr const char* kSource = "FrmMis_src";

    // What a read leaves: every row of the key in the five work tables, and what the reader hands
    // the window.
    struct Snapshot {
        std::vector<std::vector<Row>> rows;
        std::vector<GridColumn> grid;
        docfiles::Mi6WindowState window;
        int version = 0;
        bool operator==(const Snapshot& o) const {
            return rows == o.rows && grid == o.grid && window.treeHidden == o.window.treeHidden &&
                   window.displayPattern == o.window.displayPattern && version == o.version;
        }
    };
    enum class Outcome { Damaged, NotOurs, Exact, WritersOwn, Wrong };

    void SetUp() override {
        WorkFolderTest::SetUp();
        repDir_ = file("rep");
        fs::create_directories(repDir_);
        writeBytes(repDir_ + "/hyou.rp5", reportBytes());
        writeBytes(file("small.mi6"), join(smallEstimate()));
        docfiles::ReadMi6File(file("small.mi6"), tables(), kSource, {.window = &window_});
        // Eighteen columns that every format keeps: two grid records in each.
        for (int n = 0; n < 18; ++n) {
            grid_.push_back({1, olderfile_test::kColumns[n], 40 + n, n % 4 == 1, 0x00FF00 + n, n, n % 3});
        }
    }

    // `repDir` empty: no report layout is found to embed.
    void write(const TypedFormat& f, const std::string& path, const std::string& key,
               const docfiles::Mi6WindowState& window, const std::vector<GridColumn>& grid,
               const std::string& repDir) {
        const std::string ext = f.extension;
        if (ext == ".mi6") {
            docfiles::WriteMi6File(path, tables(), key, {window, repDir});
        } else if (ext == ".mi5") {
            docfiles::WriteMi5File(path, tables(), key, repDir);
        } else if (ext == ".mi4") {
            docfiles::WriteMi4File(path, tables(), key, grid, repDir);
        } else {
            docfiles::WriteOldEstimateFile(path, tables(), key, grid);
        }
    }

    // Every read goes under a key of its own: removing rows costs more than the read.
    std::string nextKey() { return "FrmMis" + std::to_string(++reads_); }

    Snapshot snapshot(const std::string& key, const docfiles::Mi6WindowState& window,
                      std::vector<GridColumn> grid, int version) {
        Snapshot s{{}, std::move(grid), window, version};
        for (const char* table : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M7Grid.DB", "M6memo.db"}) {
            std::vector<Row> rows = rowsOf(table, key);
            for (Row& row : rows) {
                row.erase("fMisNo");
            }
            s.rows.push_back(std::move(rows));
        }
        return s;
    }

    // The damage question lists each finding once.
    static bool toldOnce(const docfiles::FileDamage& damage, std::string& detail) {
        std::vector<std::string> sorted = damage.findings;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
            return true;
        }
        detail = "a finding listed twice: " + damage.line();
        return false;
    }

    // Reads `bytes` as the window does, asking for the findings, and tells what came of it.
    Outcome judge(const TypedFormat& f, const std::string& bytes, const Snapshot& whole,
                  std::string& detail) {
        const std::string path = file(std::string("damaged") + f.extension);
        writeBytes(path, bytes);
        docfiles::FileDamage damage;
        docfiles::Mi6WindowState window;
        std::vector<GridColumn> grid;
        bool warned = false;
        int version = 0;
        const std::string key = nextKey();
        try {
            version = docfiles::ReadEstimateFile(path, tables(), key,
                                                 {.warn = [&warned](std::string_view) { warned = true; },
                                                  .window = &window,
                                                  .gridColumns = &grid,
                                                  .damage = &damage});
        } catch (const docfiles::DamagedFileError& e) {
            // No estimate to open, or a value no field takes.
            return toldOnce(e.damage(), detail) ? Outcome::Damaged : Outcome::Wrong;
        }
        Outcome outcome = Outcome::Wrong;
        if (damage.damaged()) {
            outcome = toldOnce(damage, detail) ? Outcome::Damaged : Outcome::Wrong;
        } else if (warned && version == 1) {
            outcome = Outcome::NotOurs;
        } else if (snapshot(key, window, grid, version) == whole) {
            outcome = Outcome::Exact;
        } else {
            // The writer embeds the layouts it finds: with the layout folder or without it.
            const auto writes = [&](const std::string& repDir) {
                const std::string again = file(std::string("again") + f.extension);
                write(f, again, key, window, grid, repDir);
                return readBytes(again) == bytes;
            };
            if (writes(repDir_) || writes("")) {
                outcome = Outcome::WritersOwn;
            } else {
                detail = "read without a word, " + std::to_string(rowsOf("M8MEISAI.DB", key).size()) +
                         " lines, " + std::to_string(rowsOf("M8KBN.DB", key).size()) + " items, " +
                         std::to_string(rowsOf("M7Grid.DB", key).size() + grid.size()) + " grid columns";
            }
        }
        return outcome;
    }

    std::size_t reads_ = 0;
    std::string repDir_;
    docfiles::Mi6WindowState window_;
    std::vector<GridColumn> grid_;
};

std::string recordsJoined(const std::vector<std::string>& records) {
    std::string all;
    for (const std::string& r : records) {
        all += r;
    }
    return all;
}

TEST_P(WritersFileDamage, EveryCutRetypeAndRepeatIsToldReadExactlyOrTheWritersOwn) {
    const TypedFormat& f = GetParam();
    const std::string written = file(std::string("written") + f.extension);
    write(f, written, kSource, window_, grid_, repDir_);
    const std::string bytes = readBytes(written);
    ASSERT_EQ(bytes.size() % f.recordSize, 0u);
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size(); at += f.recordSize) {
        records.push_back(bytes.substr(at, f.recordSize));
    }
    const std::size_t n = records.size();

    // The whole file as the window reads it.
    const std::string path = file(std::string("damaged") + f.extension);
    writeBytes(path, bytes);
    docfiles::FileDamage damage;
    docfiles::Mi6WindowState window;
    std::vector<GridColumn> grid;
    const std::string key = nextKey();
    const int version = docfiles::ReadEstimateFile(
        path, tables(), key, {.window = &window, .gridColumns = &grid, .damage = &damage});
    ASSERT_FALSE(damage.damaged()) << damage.text();
    const Snapshot whole = snapshot(key, window, grid, version);
    // The writer given what was read writes the file again: the judge's last question can be met.
    write(f, file(std::string("again") + f.extension), key, window, grid, repDir_);
    ASSERT_EQ(readBytes(file(std::string("again") + f.extension)), bytes);

    struct Mutation {
        std::string what;
        std::string bytes;
    };
    std::vector<Mutation> mutations;
    for (std::size_t kept = 0; kept < n; ++kept) {
        mutations.push_back(
            {"cut after record " + std::to_string(kept), bytes.substr(0, kept * f.recordSize)});
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (int kind = 0; kind <= f.lastKind; ++kind) {
            if (kind == static_cast<unsigned char>(records[i][0])) {
                continue;
            }
            auto copy = records;
            copy[i][0] = static_cast<char>(kind);
            mutations.push_back({"record " + std::to_string(i + 1) + " of type " +
                                     std::to_string(static_cast<unsigned char>(records[i][0])) +
                                     " made type " + std::to_string(kind),
                                 recordsJoined(copy)});
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t at = 0; at <= n; ++at) {
            auto copy = records;
            copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), records[i]);
            mutations.push_back({"record " + std::to_string(i + 1) + " of type " +
                                     std::to_string(static_cast<unsigned char>(records[i][0])) +
                                     " repeated at " + std::to_string(at),
                                 recordsJoined(copy)});
        }
    }

    std::size_t counts[5] = {};
    std::vector<std::string> wrong;
    for (const Mutation& m : mutations) {
        std::string detail;
        const Outcome outcome = judge(f, m.bytes, whole, detail);
        ++counts[static_cast<int>(outcome)];
        if (outcome == Outcome::Wrong) {
            wrong.push_back(m.what + ": " + detail);
        }
    }
    EXPECT_TRUE(wrong.empty()) << n << " records, " << mutations.size() << " files: " << counts[0]
                               << " told as damaged, " << counts[1] << " not an estimate file, " << counts[2]
                               << " read exactly, " << counts[3] << " the writer's own, " << wrong.size()
                               << " read wrong:\n"
                               << testing::PrintToString(wrong);
}

INSTANTIATE_TEST_SUITE_P(EachTypedFormat, WritersFileDamage, testing::ValuesIn(kTypedFormats),
                         [](const testing::TestParamInfo<TypedFormat>& info) {
                             return std::string(info.param.extension + 1);
                         });

}  // namespace
