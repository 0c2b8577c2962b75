/*
 * Exercises the layout slot functions against real files and plain values. Small builders write
 * the first record of a layout byte by byte, the tests store those records in a temporary folder,
 * and the functions read them back into a grid or a listing. The remaining tests need no records:
 * they check slot numbers, button states, registration, print settings, item name splitting and
 * row counts as input and output tables. Each test builds its own folder and grid, so tests don't
 * depend on one another, but inside a test the steps often change one shared object and must stay
 * in order.
 */
#include "printing/layoutslots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

using printing::RepGrid;
using printing::RepSlot;

// Stores the low byte first whatever the host's byte order, so 2105 (0x0839) becomes 39 08. Bits
// above 16 are dropped. Indexing is unchecked, so at + 1 must lie inside the string.
void slotPut16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Copies the float's bits into an integer and writes them low byte first, which keeps the record
// the same on any host with 32-bit floats. For example 182.5 is 0x43368000 and is stored as 00 80
// 36 43.
void slotPutFloat(std::string& b, std::size_t at, float f) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// First record of a 225-byte layout: kind at 3, paper code at 4, custom size at 6/8 in 0.1 mm.
std::string slotLayoutRecord(char kind, int paper, unsigned width = 0, unsigned height = 0) {
    std::string b(225, '\0');
    b[3] = kind;
    slotPut16(b, 4, static_cast<unsigned>(paper) & 0xFFFF);
    slotPut16(b, 6, width);
    slotPut16(b, 8, height);
    return b;
}

// First record of a 193-byte legacy layout: paper at 1, sizes at 3/7 (reals, mm), kind at 138,
// version at 139.
std::string slotLegacyRecord(char kind, unsigned version, int paper, float width = 0, float height = 0) {
    // Filling the whole length first makes the indexed writes valid and leaves unset fields as
    // zero bytes, so a record without sizes carries 0.0 for both.
    std::string b(193, '\0');
    slotPut16(b, 1, static_cast<unsigned>(paper));
    slotPutFloat(b, 3, width);
    slotPutFloat(b, 7, height);
    b[138] = kind;
    slotPut16(b, 139, version);
    return b;
}

// Codes 4 to 7 are the sizes of 0 to 3 with 横 appended, so 5 is 1 + 4 and gives "A4横". Codes
// outside the known range, such as 11 and -1, give an empty text and not an error.
TEST(PaperDescription, CodesAndCustomSizes) {
    const std::pair<int, const char*> cases[] = {{0, "B5"},       {1, "A4"},       {2, "B4"},   {3, "A3"},
                                                 {4, "B5横"},     {5, "A4横"},     {6, "B4横"}, {7, "A3横"},
                                                 {8, "10×11ｲﾝﾁ"}, {9, "15×11ｲﾝﾁ"}, {11, ""},    {-1, ""}};
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(printing::PaperDescription(code, 0, 0), text) << code;
    }
    // Code 10 is the one that uses the two sizes. The fraction shows only where there is one:
    // 1234.5 keeps its digit while 297 is printed without ".0".
    EXPECT_EQ(printing::PaperDescription(10, 1234.5, 297), "ｶｽﾀﾑ 1234.5×297");
}

TEST(RefreshFileInfo, FindsExtensionsInOrderAndReadsFirstRecords) {
    TempDir dir;
    writeBytes(dir / "both.rp4", slotLayoutRecord('2', 3));
    writeBytes(dir / "both.RP5", slotLayoutRecord('1', 1));  // found without regard to case, wins
    writeBytes(dir / "custom.rp2", slotLayoutRecord('1', 10, 2105, 3000));
    // Versions 201 and 202 sit on either side of the boundary: the first is expected with the
    // legacy flag set, the second without it.
    writeBytes(dir / "old201.mrp", slotLegacyRecord('1', 201, 10, 182.5f, 257.0f));
    writeBytes(dir / "old202.mrp", slotLegacyRecord('1', 202, 5));
    // A zero kind byte with an old version still counts as legacy, and the kind is reported back
    // as '\0'.
    writeBytes(dir / "oldnull.mrp", slotLegacyRecord('\0', 150, 0));
    // Two bytes are too few for a record, so the slot is expected to exist with its extension
    // known but with no kind and no paper text.
    writeBytes(dir / "short.rp5", "ab");
    // Version 100 is old, yet no legacy flag is expected, because the kind '3' is neither zero nor
    // the '1' passed to the refresh.
    writeBytes(dir / "other.mrp", slotLegacyRecord('3', 100, 2));

    RepGrid grid;
    // Indexed by slot in step with the expected rows below, and both loops run to grid.size(), so
    // both tables need an entry for each slot of the grid.
    const char* names[] = {"both",  "custom", "old201", "old202",  "oldnull",
                           "short", "gone",   "",       "../both", "other"};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i].name = names[i];
        // Stale values are planted so that the slots with no file prove the refresh clears old
        // results as well as filling in new ones.
        grid[i].ext = ".stale";
        grid[i].exists = true;
    }
    printing::RefreshFileInfo(grid, dir.path().string(), '1');

    struct Want {
        const char* ext;
        bool exists;
        bool legacy;
        char kind;
        const char* paper;
    };
    const Want want[] = {{".rp5", true, false, '1', "A4"},
                         {".rp2", true, false, '1', "ｶｽﾀﾑ 210.5×300"},
                         {".mrp", true, true, '1', "ｶｽﾀﾑ 182.5×257"},
                         {".mrp", true, false, '1', "A4横"},
                         {".mrp", true, true, '\0', "B5"},
                         {".rp5", true, false, '\0', ""},
                         {"", false, false, '\0', ""},
                         {"", false, false, '\0', ""},
                         {"", false, false, '\0', ""},
                         {".mrp", true, false, '3', "B4"}};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(grid[i].name, names[i]);
        EXPECT_EQ(grid[i].ext, want[i].ext);
        EXPECT_EQ(grid[i].exists, want[i].exists);
        EXPECT_EQ(grid[i].legacy120, want[i].legacy);
        EXPECT_EQ(grid[i].kind, want[i].kind);
        EXPECT_EQ(grid[i].paper, want[i].paper);
    }
    // The slot holds the extension in lower case, but the path must carry the spelling found on
    // disk, or it would not open on a file system that distinguishes case.
    EXPECT_EQ(printing::SlotFilePath(grid[0], dir.path().string()), (dir / "both.RP5").string());
    // "../both" was refused by the refresh, so the slot has no path to give.
    EXPECT_FALSE(printing::SlotFilePath(grid[8], dir.path().string()));
}

TEST(RefreshFileInfo, NamesLeavingTheFolderCountAsMissing) {
    TempDir dir;
    std::filesystem::create_directory(dir / "rep");
    writeBytes(dir / "outside.rp5", slotLayoutRecord('1', 1));
    writeBytes(dir / "rep" / "in.rp5", slotLayoutRecord('1', 1));
    RepGrid grid;
    // outside.rp5 really exists, so the first two names would find a file if they were simply
    // joined to the folder and given an extension. Their refusal therefore rests on the name
    // itself, not on a missing file.
    grid[0].name = "../outside";
    grid[1].name = (dir / "outside").string();
    grid[2].name = "sub\\in";
    grid[3].name = "..";
    printing::RefreshFileInfo(grid, (dir / "rep").string(), '1');
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(grid[static_cast<std::size_t>(i)].exists) << i;
    }
}

// The list dialogs' listing: the kind's files in name order with their attributes, extensions as
// written, a file too short or unreadable left out and named.
TEST(ListLayoutFiles, KindsPapersAndSkippedFiles) {
    TempDir dir;
    writeBytes(dir / "b-list.rp5", slotLayoutRecord('4', 1));
    writeBytes(dir / "a-custom.rp4", slotLayoutRecord('4', 10, 2105, 2970));
    writeBytes(dir / "c-old.mrp", slotLegacyRecord('4', 200, 7));
    writeBytes(dir / "d-new.mrp", slotLegacyRecord('4', 202, 99));
    writeBytes(dir / "e-estimate.rp5", slotLayoutRecord('1', 1));
    // Unlike the slot refresh, the listing matches extensions by case: this file is expected
    // neither among the files nor among the skipped ones.
    writeBytes(dir / "LIST.RP5", slotLayoutRecord('4', 1));
    writeBytes(dir / "list.txt", slotLayoutRecord('4', 1));
    writeBytes(dir / ".hidden.rp2", slotLayoutRecord('4', 4));
    // One byte short of the 225-byte record; the next file is one byte short of the 193-byte
    // legacy record. Both must be named as skipped.
    writeBytes(dir / "short.rp5", std::string(224, '4'));
    writeBytes(dir / "short.mrp", slotLayoutRecord('4', 1).substr(0, 192));
    // A folder with a layout extension is passed over without being reported as skipped.
    std::filesystem::create_directory(dir / "folder.rp5");

    const printing::LayoutListing listing = printing::ListLayoutFiles(dir.path().string(), 4);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : listing.files) {
        files.emplace_back(f.fileName, f.attributes);
    }
    // An attribute text is '1', then '0' for the old version 200 or '1' otherwise, then the paper
    // text. Paper 7 at version 200 gives "10A3横", and the unknown paper 99 leaves just "11". The
    // dot sorts before letters, so the hidden file comes first.
    EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{".hidden.rp2", "11B5横"},
                                                                       {"a-custom.rp4", "11ｶｽﾀﾑ 210.5×297"},
                                                                       {"b-list.rp5", "11A4"},
                                                                       {"c-old.mrp", "10A3横"},
                                                                       {"d-new.mrp", "11"}}));
    EXPECT_EQ(listing.skipped, (std::vector<std::string>{"short.mrp", "short.rp5"}));
    const std::string message = printing::SkippedLayoutsMessage(listing.skipped);
    EXPECT_NE(message.find("short.mrp"), std::string::npos);
    EXPECT_NE(message.find("short.rp5"), std::string::npos);
    EXPECT_EQ(printing::SkippedLayoutsMessage({}), "");

    // Only e-estimate.rp5 has kind '1'. The kind is passed as a number here, while the record
    // stores it as a digit character.
    EXPECT_EQ(printing::ListLayoutFiles(dir.path().string(), 1).files.size(), 1U);
    EXPECT_TRUE(printing::ListLayoutFiles("", 4).files.empty());
    EXPECT_TRUE(printing::ListLayoutFiles((dir / "missing").string(), 4).files.empty());
}

TEST(SlotNumbers, StoredTextSelectsSlot) {
    // Slots run from 1 to 10. Ten is read both as "A" and as "10"; zero, negative, too large and
    // empty texts select no slot.
    const std::pair<const char*, std::optional<int>> cases[] = {{"1", 1},
                                                                {"5", 5},
                                                                {"9", 9},
                                                                {"A", 10},
                                                                {"0", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"B", std::nullopt},
                                                                {"11", std::nullopt},
                                                                {"-1", std::nullopt},
                                                                {"10", 10}};
    for (const auto& [text, slot] : cases) {
        EXPECT_EQ(printing::SlotFromStored(text), slot) << text;
    }
    // Writing and reading back must agree for each slot, including 10, which is stored as "A" but
    // shown as "10" in the list line.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(printing::SlotFromStored(printing::StoredSlot(n)), n);
    }
    EXPECT_EQ(printing::StoredSlot(10), "A");
    EXPECT_EQ(printing::SlotLine(10, ""), "10");
    EXPECT_EQ(printing::SlotLine(3, "est"), "3 est");
}

TEST(ButtonsForSlot, EnablingMatrix) {
    // These initialisers are positional, and RepSlot has neighbouring members of the same type, so
    // reordering them would swap values without a compile error.
    RepSlot printable{"a", ".rp5", true, false, '1', "A4"};
    RepSlot legacy{"b", ".mrp", true, true, '1', "A4"};
    RepSlot otherKind{"c", ".rp5", true, false, '3', "A4"};
    RepSlot missing{"d", "", false, false, 0, ""};
    RepSlot empty{};
    struct Case {
        const RepSlot* slot;
        char kind;
        bool out;
        bool print, preview, pixel, remove;
    };
    // Print and preview need an existing file whose kind matches the dialog's. The output flag
    // turns preview off but leaves print on. Pixel also needs a legacy layout. Remove needs only a
    // name, so an entry whose file has gone can still be cleared.
    const Case cases[] = {
        {&printable, '1', false, true, true, false, true},
        {&printable, '1', true, true, false, false, true},
        {&legacy, '1', false, true, true, true, true},
        {&legacy, '3', false, false, false, false, true},
        {&otherKind, '1', false, false, false, false, true},
        {&otherKind, '1', true, false, false, false, true},
        {&otherKind, '3', false, true, true, false, true},
        {&missing, '1', false, false, false, false, true},
        {&empty, '1', false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot->name + c.kind + (c.out ? " out" : ""));
        const auto b = printing::ButtonsForSlot(*c.slot, c.kind, c.out);
        EXPECT_EQ(b.print, c.print);
        EXPECT_EQ(b.preview, c.preview);
        EXPECT_EQ(b.pixel, c.pixel);
        EXPECT_EQ(b.remove, c.remove);
    }
}

TEST(Registration, RefusesDuplicatesAndFilesOutsideTheFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir / "rep");
    const std::string folder = (dir / "rep").string();
    RepGrid grid;
    grid[4].name = "mine";
    // The clash is found on the name without folder or extension, in any slot. None of the layouts
    // named in this test is ever created, so the check works on paths alone.
    EXPECT_EQ(printing::RegistrationError(grid, folder + "/mine.rp5", folder),
              "\r\nmineは既に登録されています");
    EXPECT_EQ(printing::RegistrationError(grid, folder + "/new.rp5", folder), std::nullopt);
    // A trailing slash on the folder must not make its own files look as if they were outside.
    EXPECT_EQ(printing::RegistrationError(grid, folder + "/new.mrp", folder + "/"), std::nullopt);
    const auto outside = printing::RegistrationError(grid, (dir / "new.rp5").string(), folder);
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->find(folder), std::string::npos);
    // With no folder set, nothing can be inside it, so registration is refused.
    EXPECT_TRUE(printing::RegistrationError(grid, folder + "/x.rp5", ""));
    EXPECT_EQ(printing::RegisteredName("/r/Layout.MRP"), "Layout");
}

TEST(SettingsForKind, EachKindTakesItsSettings) {
    printing::DialogOptions o;
    o.imageOutput = true;
    o.imageFileName = "/tmp/a.pdf";
    o.noSubmitDate = true;
    o.groupItemNames = true;
    o.colourNegatives = true;
    o.wholeLine = true;
    o.negativeColour = 0x00FF00;
    o.labourFactorMode = 1;
    o.usePrinterPaper = true;
    for (char kind : {'1', '2', '3', '5'}) {
        SCOPED_TRACE(kind);
        const auto s = printing::SettingsForKind(kind, o);
        EXPECT_TRUE(s.PreviewMode);  // an image file goes through the preview store
        EXPECT_TRUE(s.UsePrinterPaper);
        EXPECT_TRUE(s.ImageFileOutput);
        EXPECT_EQ(s.ImageFileName, "/tmp/a.pdf");
        EXPECT_TRUE(s.GroupItemNames);
        // Kind '5' leaves these settings empty rather than false or 0, and only kind '3' carries
        // the labour factor mode.
        EXPECT_EQ(s.PrintSubmitDate.has_value(), kind != '5');
        EXPECT_EQ(s.NegativeMode.has_value(), kind != '5');
        EXPECT_EQ(s.LabourFactorMode.has_value(), kind == '3');
        // The guard is needed because dereferencing an empty optional is undefined. The date
        // option is inverted on the way: noSubmitDate true becomes PrintSubmitDate false.
        if (kind != '5') {
            EXPECT_FALSE(*s.PrintSubmitDate);
            EXPECT_EQ(*s.NegativeMode, 1);
            EXPECT_EQ(*s.NegativeColour, 0x00FF00u);
        }
    }
    printing::DialogOptions plain;
    EXPECT_FALSE(printing::SettingsForKind('1', plain).PreviewMode);
    // The negative mode is 0 without colouring, 2 with colouring alone, and 1 when the whole line
    // is coloured too, as in the loop above.
    EXPECT_EQ(*printing::SettingsForKind('1', plain).NegativeMode, 0);
    plain.colourNegatives = true;
    EXPECT_EQ(*printing::SettingsForKind('1', plain).NegativeMode, 2);
    plain.previewSender = true;
    EXPECT_TRUE(printing::SettingsForKind('1', plain).PreviewMode);
    EXPECT_EQ(*printing::SettingsForKind('3', plain).LabourFactorMode, 0);
}

TEST(SplitItemName, LabelsAndUnderscores) {
    struct Case {
        const char* name;
        bool has150, has323, blank;
        const char *a, *b, *c;
    };
    // With both labels the first two underscores split the name into three. Without the 150 label
    // the second part stays empty, and only text after the second underscore goes to the third.
    // Underscores left over become spaces when blank is set: "AB_CD_EF_GH" gives "AB", "CD", "EF
    // GH".
    const Case cases[] = {
        {"AB_CD_EF", true, true, true, "AB", "CD", "EF"},
        {"AB_CD_EF", true, false, true, "AB", "CD EF", ""},
        {"AB_CD_EF", true, false, false, "AB", "CD_EF", ""},
        {"AB_CD_EF", false, true, true, "AB CD", "", "EF"},
        {"AB_CD_EF", false, false, true, "AB CD EF", "", ""},
        {"AB_CD_EF", false, false, false, "AB_CD_EF", "", ""},
        {"AB_CD_EF_GH", true, true, true, "AB", "CD", "EF GH"},
        {"AB_CD", false, true, true, "AB CD", "", ""},
        {"鋼管＿白_ガス", true, false, false, "鋼管＿白", "ガス", ""},  // full-width "＿" is not a split
        // "ダ" is 0x83 0x5F in the layout's code page: only a single-byte "_" splits.
        {"ダクト_角", true, true, true, "ダクト", "角", ""},
        {"", true, true, true, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.has150 ? " 150" : "") + (c.has323 ? " 323" : ""));
        const auto p = printing::SplitItemName(c.name, c.has150, c.has323, c.blank);
        EXPECT_EQ(p.name, c.a);
        EXPECT_EQ(p.name2, c.b);
        EXPECT_EQ(p.name3, c.c);
    }
}

TEST(RowlessPageKindError, RefusesPageKindsThatTakeLinesWithoutRows) {
    printing::ReportLayoutState s;
    // Index 1 holds the rows of the first page, 2 those of later pages, and 3 to 7 those of
    // designs chosen by items. Zeros at 4 to 7 are harmless until an item picks one. The steps
    // below keep changing this state, so their order matters.
    s.DetailRows = {0, 20, 25, 18, 0, 0, 0, 0};
    EXPECT_EQ(printing::RowlessPageKindError(s, {0, 3, 3}, "est"), std::nullopt);

    // A cover page (first page 0 rows) is fine while later pages have rows.
    s.DetailRows[1] = 0;
    s.FirstPageWithoutRows = true;
    EXPECT_EQ(printing::RowlessPageKindError(s, {}, "est"), std::nullopt);

    // Cover page followed by later pages of 0 rows, and a legacy layout whose later pages stay 0.
    s.DetailRows[2] = 0;
    auto cover = printing::RowlessPageKindError(s, {}, "est");
    ASSERT_TRUE(cover);
    EXPECT_NE(cover->find("est"), std::string::npos);
    s.DetailRows[1] = 30;
    s.FirstPageWithoutRows = false;
    EXPECT_TRUE(printing::RowlessPageKindError(s, {}, "legacy"));

    // A design an item chose with 0 rows; designs outside 3-7 are not page kinds of items.
    s.DetailRows[2] = 25;
    const auto design = printing::RowlessPageKindError(s, {2, 4}, "est");
    ASSERT_TRUE(design);
    EXPECT_NE(design->find("4"), std::string::npos);
    // Design 8 lies past the eight entries filled above, so it has to be ruled out before the row
    // counts are looked up.
    EXPECT_EQ(printing::RowlessPageKindError(s, {0, 2, 8, 3}, "est"), std::nullopt);

    // The lists have no cover: a first page without rows is refused as well.
    s.DetailRows = {0, 0, 25, 25, 25, 25, 25, 25};
    s.FirstPageWithoutRows = true;
    EXPECT_EQ(printing::RowlessPageKindError(s, {}, "list"), std::nullopt);
    // The last argument says whether a cover is allowed. The same state passes just above with the
    // default and fails here, with a message naming the first page.
    const auto first = printing::RowlessPageKindError(s, {}, "list", false);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("1ﾍﾟｰｼﾞ目"), std::string::npos);
    s.DetailRows[1] = 10;
    s.DetailRows[2] = 0;
    s.FirstPageWithoutRows = false;
    const auto later = printing::RowlessPageKindError(s, {}, "list", false);
    ASSERT_TRUE(later);
    EXPECT_NE(later->find("2ﾍﾟｰｼﾞ目以降"), std::string::npos);
}

}  // namespace
