/*
 * Checks the pattern file format from bytes to files on disk, and the list dialog's logic built on
 * it. Expected records are assembled by hand from byte offsets, so the encoder and decoder are
 * each compared with the layout itself and not just with each other. The column catalogue ties the
 * parts together: it maps field names, as stored in files, to the display names the dialog lists,
 * and its index also addresses the width table.
 */
#include "shell/gridpattern.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "docfiles/recordfile.h"
#include "shell/patternlist.h"

namespace {

namespace fs = std::filesystem;
using shell::PatternColumn;

// One 220-byte record laid out from the offset table: name slot k at 9k, width k at 180 + 2k.
struct PatternRecord {
    // Twenty name slots of 9 bytes take 180 bytes and twenty 16-bit widths take 40, which makes
    // 220. The zero fill matters: it marks unused slots as empty and terminates the names.
    std::string bytes = std::string(220, '\0');
    PatternRecord& slot(int k, std::string_view name, int width) {
        // Copies the name without a terminator and without a length check, so callers must keep k
        // within 0 to 19 and names to 8 bytes; the ninth byte then stays zero.
        std::memcpy(bytes.data() + 9 * k, name.data(), name.size());
        // Going through the signed 16-bit type keeps negative widths in two's complement, low byte
        // first: -5 is 0xFFFB and is stored as FB FF.
        const auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(width));
        bytes[180 + 2 * k] = static_cast<char>(w & 0xFF);
        bytes[181 + 2 * k] = static_cast<char>(w >> 8);
        return *this;
    }
};

// The index must lie within the catalogue, 0 to 59; there is no check here.
std::string fieldName(int i) {
    return shell::ColumnCatalogue()[static_cast<std::size_t>(i)].field;
}

// Gives each test its own empty directory, so that directory listings and lookups see only the
// files the test made.
class PatternFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running at the same time apart. A
        // leftover directory under the same name is removed before use.
        dir_ = fs::temp_directory_path() / ("pattern-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    // The trailing slash is needed because tests append file names to this string directly.
    std::string folder() const { return dir_.string() + "/"; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const fs::path& path, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the code under test opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    fs::path dir_;
};

TEST(ColumnCatalogue, SixtyColumnsInOrder) {
    const auto catalogue = shell::ColumnCatalogue();
    // An assertion and not an expectation, because the lookups below index up to 59 without a
    // bounds check.
    ASSERT_EQ(catalogue.size(), 60u);
    struct Spot {
        int index;
        const char* name;
        const char* field;
        int width;
    };
    const Spot spots[] = {{0, "行番号", "fGyoNo", 28},
                          {12, "歩掛名称", "fKaMei0", 92},
                          {36, "税込単価", "fSouTan", 70},
                          {43, "ﾏｽﾀ歩掛１", "fMKake1", 60},
                          {47, "ﾏｽﾀ歩掛５", "fMKake5", 60},
                          {52, "ﾏｽﾀ歩掛名称５", "fKaMei5", 92},
                          {56, "複合単価式(単価)", "fFSiki1", 184},
                          {59, "定価金額", "fTeiKin", 70}};
    for (const Spot& s : spots) {
        EXPECT_STREQ(catalogue[s.index].displayName, s.name) << s.index;
        EXPECT_STREQ(catalogue[s.index].field, s.field) << s.index;
        EXPECT_EQ(catalogue[s.index].width, s.width) << s.index;
        EXPECT_EQ(shell::CatalogueIndexOfField(s.field), s.index);
        EXPECT_EQ(shell::CatalogueIndexOfName(s.name), s.index);
    }
    EXPECT_EQ(shell::CatalogueIndexOfField("fHatMeiX"), -1);
    // fMei is a known field but not a display name, so the two lookups must not accept each
    // other's keys.
    EXPECT_EQ(shell::CatalogueIndexOfName("fMei"), -1);
}

// Kinds 1, 2 and 4 select the letters B, C and E, while 11 to 15 keep the letter B and append the
// number. The rejected kinds include the neighbours of each range: 0, 3, 5, 10 and 16.
TEST(PatternFile, NamesPerKind) {
    EXPECT_EQ(shell::PatternFileName(1), "M8DRV2B.DAT");
    EXPECT_EQ(shell::PatternFileName(2), "M8DRV2C.DAT");
    EXPECT_EQ(shell::PatternFileName(4), "M8DRV2E.DAT");
    EXPECT_EQ(shell::PatternFileName(11), "M8DRV2B11.DAT");
    EXPECT_EQ(shell::PatternFileName(15), "M8DRV2B15.DAT");
    for (int kind : {0, 3, 5, 10, 16}) {
        EXPECT_FALSE(shell::IsPatternKind(kind)) << kind;
        EXPECT_THROW(shell::PatternFileName(kind), std::invalid_argument) << kind;
    }
}

// An empty slot ends its record but not the file: fMei in slot 3 is lost, yet the second record is
// still read. The values there probe the limits of a slot: a negative width, a width of 300 that
// needs both bytes, and a name filling all 8 usable bytes.
TEST(PatternFile, DecodesRecordsUpToTheFirstEmptySlotAndIgnoresAPartialTail) {
    PatternRecord first;
    first.slot(0, "fGyoNo", 28).slot(1, "fHinCD", 46);
    first.slot(3, "fMei", 244);  // after the empty slot 2: not a column
    PatternRecord second;
    second.slot(0, "fTeiKin", -5).slot(1, "fKaMei12", 300);  // an 8-byte name, byte 8 zero
    PatternRecord partial;
    partial.slot(0, "fBikou", 99);
    // The 200 bytes kept include the name and width of slot 0, so only the rule that a record must
    // be complete excludes fBikou. The 219-byte case below tests the same rule one byte short.
    const std::string bytes = first.bytes + second.bytes + partial.bytes.substr(0, 200);

    const std::vector<PatternColumn> expected = {
        {"fGyoNo", 28}, {"fHinCD", 46}, {"fTeiKin", -5}, {"fKaMei12", 300}};
    EXPECT_EQ(shell::DecodePatternRecords(bytes), expected);
    EXPECT_TRUE(shell::DecodePatternRecords(partial.bytes.substr(0, 219)).empty());
}

TEST(PatternFile, EncodesTwentyColumnsPerRecord) {
    std::vector<PatternColumn> columns;
    // Twenty-one columns are one more than a record holds, which forces a second record with a
    // single used slot.
    for (int i = 0; i < 21; ++i) {
        columns.push_back({fieldName(i), 10 + i});
    }
    const std::string twenty = shell::EncodePatternRecords(std::span(columns).first(20));
    ASSERT_EQ(twenty.size(), 220u);
    PatternRecord expected;
    for (int k = 0; k < 20; ++k) {
        expected.slot(k, fieldName(k), 10 + k);
    }
    EXPECT_EQ(twenty, expected.bytes);

    const std::string all = shell::EncodePatternRecords(columns);
    ASSERT_EQ(all.size(), 440u);
    PatternRecord last;
    last.slot(0, fieldName(20), 30);  // nineteen empty slots with width 0
    EXPECT_EQ(all.substr(220), last.bytes);
    EXPECT_EQ(all.substr(0, 220), twenty);

    // The first name just fits and the second is cut to 8 bytes. In both the ninth byte must
    // remain zero, hence the explicit length of 9 in the expected strings, which would otherwise
    // end at the embedded zero.
    const std::vector<PatternColumn> eight = {{"fKaMei12", 92}, {"fTooLongName", 5}};
    const std::string cut = shell::EncodePatternRecords(eight);
    EXPECT_EQ(cut.substr(0, 9), std::string("fKaMei12\0", 9));
    EXPECT_EQ(cut.substr(9, 9), std::string("fTooLong\0", 9));
    // No columns means no bytes at all, not one blank record.
    EXPECT_TRUE(shell::EncodePatternRecords({}).empty());
}

TEST_F(PatternFolder, WritesAndReadsThroughTheFileMatchedWithoutCase) {
    // A file written in view mode under the mixed-case name is the same pattern file.
    write(dir_ / "M8Drv2b.dat", PatternRecord().slot(0, "fMei", 200).bytes);
    const std::string path = shell::PatternFilePath(folder(), 1);
    EXPECT_EQ(fs::path(path).filename(), "M8Drv2b.dat");
    EXPECT_EQ(shell::ReadPatternFile(path), (std::vector<PatternColumn>{{"fMei", 200}}));

    const std::vector<PatternColumn> columns = {{"fGyoNo", 28}, {"fHinCD", 46}};
    // The path came from the lookup, so the write goes to the existing mixed-case file. A count of
    // one directory entry shows that no upper-case twin was created beside it.
    shell::WritePatternFile(path, columns);
    EXPECT_EQ(read(dir_ / "M8Drv2b.dat"), shell::EncodePatternRecords(columns));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Without a file the upper-case name is used; an empty layout gives an empty file.
    EXPECT_FALSE(shell::FindPatternFile(folder(), 12));
    // Unlike FindPatternFile, this returns a usable path even when nothing matches, so the caller
    // can create the file there.
    const std::string user = shell::PatternFilePath(folder(), 12);
    EXPECT_EQ(fs::path(user).filename(), "M8DRV2B12.DAT");
    shell::WritePatternFile(user, {});
    EXPECT_TRUE(fs::exists(user));
    EXPECT_EQ(fs::file_size(user), 0u);
    EXPECT_TRUE(shell::ReadPatternFile(user).empty());
}

TEST_F(PatternFolder, AnUnreadableFileIsAFileError) {
    // A missing file throws, whereas an existing file of zero length reads as an empty layout, as
    // the previous test shows.
    EXPECT_THROW(shell::ReadPatternFile(folder() + "missing.dat"), docfiles::FileError);
    // A write into a folder that does not exist fails without leaving anything behind.
    EXPECT_THROW(shell::WritePatternFile(folder() + "no/M8DRV2B.DAT", {}), docfiles::FileError);
}

// --- the dialog's list ---

TEST(PatternList, PatternColumnsAsListedAndBack) {
    // ListOfPattern also writes to the table: each listed column stores its file width at its
    // catalogue index, 30 at 0 for fGyoNo. Entries that are not listed, here the unknown field and
    // the two tax-included ones, are dropped, so turning the list back into a pattern gives three
    // columns out of six.
    shell::WidthTable widths = shell::DefaultWidths();
    const std::vector<PatternColumn> file = {{"fGyoNo", 30}, {"fSouTan", 70}, {"fUnknown", 5},
                                             {"fMei", 150},  {"fSouKin", 70}, {"fTeiKin", 80}};
    const auto list = shell::ListOfPattern(file, widths);
    EXPECT_EQ(list, (std::vector<std::string>{"行番号", "名称", "定価金額"}));
    EXPECT_EQ(widths[0], 30);
    EXPECT_EQ(widths[2], 150);
    EXPECT_EQ(widths[59], 80);
    EXPECT_EQ(widths[36], 70);  // untouched: the default
    EXPECT_EQ(shell::PatternOfList(list, widths),
              (std::vector<PatternColumn>{{"fGyoNo", 30}, {"fMei", 150}, {"fTeiKin", 80}}));
    EXPECT_EQ(shell::DefaultColumnList(1).size(), 15u);
    EXPECT_EQ(shell::DefaultColumnList(4).back(), "複合単価式(原価)");
    EXPECT_EQ(shell::DefaultColumnList(4).size(), 18u);
}

struct MoveCase {
    const char* name;
    std::vector<bool> selected;
    int operation;  // 0 up, 1 down, 2 drop on `target`
    int target;
    // An empty string means that the move must be refused.
    std::string expected;  // entries after the move, one letter each; upper case = selected
};

// Selected entries are gathered into one block. Moving up puts its start one place above the first
// selected entry, so c and e selected give aCEbdf; moving down puts it one place below, so b and d
// give acBDef. A drop above the selection lands before the target and a drop below lands after it:
// b and c dropped on e give adeBCf. Moves are refused when the end entry in that direction is
// selected, when nothing is selected, or when the target is selected or out of range.
TEST(PatternList, MovesKeepTheSelectedEntriesTogetherAndInOrder) {
    const MoveCase cases[] = {
        {"up one", {0, 0, 1, 0, 0, 0}, 0, 0, "aCbdef"},
        {"up two adjacent", {0, 0, 1, 1, 0, 0}, 0, 0, "aCDbef"},
        {"up scattered", {0, 0, 1, 0, 1, 0}, 0, 0, "aCEbdf"},
        {"up with the first selected", {1, 0, 1, 0, 0, 0}, 0, 0, ""},
        {"down one", {0, 1, 0, 0, 0, 0}, 1, 0, "acBdef"},
        {"down two adjacent", {0, 1, 1, 0, 0, 0}, 1, 0, "adBCef"},
        {"down scattered", {0, 1, 0, 1, 0, 0}, 1, 0, "acBDef"},
        {"down with the last selected", {0, 1, 0, 0, 0, 1}, 1, 0, ""},
        {"drop upwards", {0, 0, 0, 1, 1, 0}, 2, 1, "aDEbcf"},
        {"drop downwards", {0, 1, 1, 0, 0, 0}, 2, 4, "adeBCf"},
        {"drop downwards scattered", {1, 0, 1, 0, 0, 0}, 2, 3, "bdACef"},
        {"drop on a selected entry", {0, 1, 1, 0, 0, 0}, 2, 2, ""},
        {"drop outside", {0, 1, 0, 0, 0, 0}, 2, 6, ""},
        {"nothing selected", {0, 0, 0, 0, 0, 0}, 1, 0, ""},
    };
    for (const MoveCase& c : cases) {
        shell::ChosenList list{{"a", "b", "c", "d", "e", "f"}, c.selected};
        const bool moved = c.operation == 0   ? list.moveUp()
                           : c.operation == 1 ? list.moveDown()
                                              : list.dropOn(c.target);
        std::string shown;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            // Letter case carries the selection flag, so the comparison also proves that flags
            // travel with their entries.
            shown +=
                list.selected[i] ? static_cast<char>(std::toupper(list.entries[i][0])) : list.entries[i][0];
        }
        if (c.expected.empty()) {
            EXPECT_FALSE(moved) << c.name;
            // A refused move must leave both order and selection as they were, so the expected
            // text is rebuilt from the case's own flags.
            std::string unchanged;
            for (std::size_t i = 0; i < 6; ++i) {
                unchanged += c.selected[i] ? static_cast<char>('A' + i) : static_cast<char>('a' + i);
            }
            EXPECT_EQ(shown, unchanged) << c.name;
        } else {
            EXPECT_TRUE(moved) << c.name;
            EXPECT_EQ(shown, c.expected) << c.name;
        }
    }
}

}  // namespace
