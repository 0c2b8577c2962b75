#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/reportstate.h"

// The estimate print dialog's logic without widgets: the ten layout slots of an estimate and what
// is known of each slot's file, which slot a stored number selects, which buttons a slot enables,
// and the options a run hands to the report form.
namespace printing {

inline constexpr int SlotCount = 10;

// One row of `RepGrd1`.
struct RepSlot {
    std::string name;        // base name, no folder or extension
    std::string ext;         // the extension the file was found under (".rp5", ".rp4", ".rp2", ".mrp")
    bool exists = false;     // the file was found
    bool legacy120 = false;  // a legacy layout to which the resolution option applies
    char kind = 0;           // report-kind character of the first record
    std::string paper;       // paper description for `LbKami`
};
using RepGrid = std::array<RepSlot, SlotCount>;

// The description of a layout's paper code; `widthMm`/`heightMm` only for code 10. Empty for
// unknown codes.
std::string PaperDescription(int code, double widthMm, double heightMm);

// True when a slot name may be looked up in the layout folder: names from an estimate file that
// carry a separator or ".." count as missing, so no slot reaches outside the folder.
bool IsPlainSlotName(std::string_view name);

// Fills every row's file columns from the layout folder (the name column is kept). Files are found
// without regard to case, ".rp5", ".rp4", ".rp2", ".mrp" in this order. A file too short for its
// first record stays listed as existing but without kind or paper.
void RefreshFileInfo(RepGrid& grid, const std::string& layoutFolder, char reportKind);

// What the first record of a layout file tells without reading the layout.
struct LayoutFileProbe {
    char kind = 0;        // report-kind character
    std::string paper;    // PaperDescription of its paper
    bool legacy = false;  // 193-byte records (".mrp")
    // A legacy layout older than version 202: its rule grids were placed at a design resolution
    // that the dialogs' resolution option may correct.
    bool olderThan202 = false;
};
// Reads the first record of `path`: 193-byte records when `legacy`, else 225-byte. Nullopt when
// the file cannot be opened or is shorter than one record.
std::optional<LayoutFileProbe> ProbeLayoutFile(const std::string& path, bool legacy);

// The layout files of one report kind in the layout folder, as the list print dialogs offer them.
struct ListedLayout {
    std::string fileName;  // without folder
    // "11" or "10" (a legacy layout to which the resolution option applies) and the paper text.
    std::string attributes;
};
struct LayoutListing {
    std::vector<ListedLayout> files;  // in name order
    // Files of a layout extension that could not be opened or are shorter than one record.
    std::vector<std::string> skipped;
};
// Every file of the folder whose extension is exactly ".rp5", ".rp4", ".rp2" or ".mrp" (as written,
// lower case) and whose report-kind character is the decimal text of `reportKind`. An empty or
// missing folder lists nothing.
LayoutListing ListLayoutFiles(const std::string& layoutFolder, int reportKind);

// The message naming the files a listing left out; empty when there are none.
std::string SkippedLayoutsMessage(const std::vector<std::string>& skipped);

// The full path of a slot's file, or nullopt when it is not (any longer) in the layout folder.
std::optional<std::string> SlotFilePath(const RepSlot& slot, const std::string& layoutFolder);

// The slot (1-10) a stored slot number selects: "A" is 10, a text above "0" its integer value;
// anything else selects none.
std::optional<int> SlotFromStored(std::string_view stored);
// The stored text of a slot number: "1"-"9", "A" for 10.
std::string StoredSlot(int slot);

// The `ListBox1` line of a slot.
std::string SlotLine(int slot, const std::string& name);

// The report-kind word shown in `LbKind`; empty for kinds it does not name.
std::string KindWord(char kind);
// The dialog's caption for a report kind.
std::string KindCaption(char kind);
// The suffix of the printer's document title for a report kind.
std::string KindTitleSuffix(char kind);

// Which buttons a slot enables (`ListBox1Click`).
struct SlotButtons {
    bool print = false;    // BtnPrt
    bool preview = false;  // BtnPre
    bool pixel = false;    // CbFPixel
    bool remove = false;   // BtnDel
};
SlotButtons ButtonsForSlot(const RepSlot& slot, char reportKind, bool imageOutput);

// True when the slot's file can be printed as this report kind (otherwise it is drawn grey).
bool SlotPrintable(const RepSlot& slot, char reportKind);

// Why a layout file chosen for registration cannot go into `slot` (0-based); nullopt when it can.
// The name is compared with all ten slots; a file outside the layout folder is refused, since only
// the base name is stored and it would show as missing.
std::optional<std::string> RegistrationError(const RepGrid& grid, const std::string& chosenFile,
                                             const std::string& layoutFolder);
// What registering a chosen file for `reportKind` should tell the user when the layout the slot
// will use (the file of that base name in the layout folder) is of another report kind: the
// slot would stay grey. nullopt when the kinds agree or the file cannot be read.
std::optional<std::string> OtherKindNote(const std::string& chosenFile, const std::string& layoutFolder,
                                         char reportKind);
// The first slot (1-10) whose layout prints as `reportKind`; nullopt when there is none.
std::optional<int> FirstPrintableSlot(const RepGrid& grid, char reportKind);
// The base name stored for a chosen file: the file name without folder and its last four
// characters.
std::string RegisteredName(const std::string& chosenFile);

// The options of the dialog that a run depends on.
struct DialogOptions {
    bool previewSender = false;    // BtnPre pressed
    bool imageOutput = false;      // cbOut
    std::string imageFileName;     // SaveDialog1
    bool usePrinterPaper = false;  // cbDefault
    bool noSubmitDate = false;     // CbDate
    bool groupItemNames = false;   // CbGroup
    bool colourNegatives = false;  // CbFu1
    bool wholeLine = false;        // RbFu1 (else RbFu2)
    unsigned negativeColour = 0xFF0000;
    int labourFactorMode = 0;  // RbBukake1
};

// The settings a run hands to the report form; unset optionals are those the kind does not take.
struct ReportSettings {
    bool PreviewMode = false;
    bool UsePrinterPaper = false;
    bool ImageFileOutput = false;
    std::string ImageFileName;
    std::optional<bool> PrintSubmitDate;
    bool GroupItemNames = false;
    std::optional<int> NegativeMode;
    std::optional<unsigned> NegativeColour;
    std::optional<int> LabourFactorMode;
};
ReportSettings SettingsForKind(char kind, const DialogOptions& options);

// An item name split over the name labels 026, 150 and 323 at single-byte underscores.
struct ItemNameParts {
    std::string name;   // 026
    std::string name2;  // 150
    std::string name3;  // 323
};
// `has150`/`has323`: the layout has those labels; `blankUnderscores`: "HinUBFlg". The name is
// decoded text (UTF-8), where "_" is never part of a multi-byte character.
ItemNameParts SplitItemName(const std::string& name, bool has150, bool has323, bool blankUnderscores);

// Why a loaded estimate layout cannot run: a page kind that takes detail lines has no detail
// rows, so its page loop would print pages without ever using a line. Kind 2 serves the later
// pages of item 0 and every item without its own design; `itemDesigns` are the items' chosen
// designs (3-7; others are ignored). A first page without rows is the cover and is fine.
// nullopt when the layout can run; the message names the layout file and the page kind.
// `firstPageIsCover` false: the report has no cover (the lists), so a first page without rows is
// refused as well.
std::optional<std::string> RowlessPageKindError(const ReportLayoutState& state,
                                                const std::vector<int>& itemDesigns,
                                                const std::string& layoutName, bool firstPageIsCover = true);

}  // namespace printing
