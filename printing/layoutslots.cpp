/*
 * Ties layout files in a folder to the numbered slots and lists of the print dialogs.
 * ProbeLayoutFile is the common source: RefreshFileInfo writes its findings into the slots, and
 * ListLayoutFiles turns them into list entries. SlotFilePath, SlotPrintable, ButtonsForSlot and
 * FirstPrintableSlot rely on those slot fields, so RefreshFileInfo has to run after names or files
 * change. The rest turns kinds and dialog options into texts and settings, splits item names, and
 * refuses layouts whose pages have no detail rows.
 */
#include "printing/layoutslots.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "layoutfile/layoutrecords.h"
#include "platform/os/folders.h"

namespace printing {

namespace {

// The order is a precedence: RefreshFileInfo takes the first extension that exists, so "a.rp5"
// wins over "a.mrp" for the slot name "a".
constexpr std::array<const char*, 4> kSlotExtensions = {".rp5", ".rp4", ".rp2", ".mrp"};
constexpr int kLegacyVersionWithoutPixelOption = 202;

// Shortest decimal text of a size, no separators ("210", "182.5").
std::string plainNumber(double value) {
    // Going through float keeps the text short: a size held as the float nearest to 182.1 prints
    // as "182.1", where its double value would show a tail of extra digits.
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(value));
    if (ec != std::errc()) {
        return {};
    }
    return std::string(buf.data(), end);
}

}  // namespace

std::string PaperDescription(int code, double widthMm, double heightMm) {
    static constexpr std::array<const char*, 10> names = {"B5",   "A4",   "B4",   "A3",       "B5横",
                                                          "A4横", "B4横", "A3横", "10×11ｲﾝﾁ", "15×11ｲﾝﾁ"};
    if (code >= 0 && code < static_cast<int>(names.size())) {
        return names[static_cast<std::size_t>(code)];
    }
    // Codes 0 to 9 index the names above; only code 10 uses the two measures, and any other code
    // gives an empty text.
    if (code == 10) {
        return "ｶｽﾀﾑ " + plainNumber(widthMm) + "×" + plainNumber(heightMm);
    }
    return {};
}

// The name is later joined to the layout folder and an extension. Separators and ".." are refused
// because they could lead the path out of that folder.
bool IsPlainSlotName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::optional<std::string> SlotFilePath(const RepSlot& slot, const std::string& layoutFolder) {
    if (!slot.exists || !IsPlainSlotName(slot.name) || layoutFolder.empty()) {
        return std::nullopt;
    }
    return os::findFile(layoutFolder, slot.name + slot.ext);
}

void RefreshFileInfo(RepGrid& grid, const std::string& layoutFolder, char reportKind) {
    for (RepSlot& slot : grid) {
        // Only the name survives, so results of an earlier refresh cannot linger when the file has
        // since gone or changed.
        slot = RepSlot{slot.name, {}, false, false, 0, {}};
        if (!IsPlainSlotName(slot.name) || layoutFolder.empty()) {
            continue;
        }
        std::optional<std::string> path;
        for (const char* ext : kSlotExtensions) {
            path = os::findFile(layoutFolder, slot.name + ext);
            if (path) {
                slot.ext = ext;
                break;
            }
        }
        if (!path) {
            continue;
        }
        // Set before the probe: a file that is there but cannot be read counts as existing with
        // kind 0, which SlotPrintable refuses for a real report kind and OtherKindNote passes
        // over.
        slot.exists = true;
        const std::optional<LayoutFileProbe> probe = ProbeLayoutFile(*path, slot.ext == ".mrp");
        if (!probe) {
            continue;
        }
        slot.kind = probe->kind;
        slot.paper = probe->paper;
        slot.legacy120 = probe->olderThan202 && (slot.kind == reportKind || slot.kind == 0);
    }
}

std::optional<LayoutFileProbe> ProbeLayoutFile(const std::string& path, bool legacy) {
    const std::optional<layouteditor::LayoutFileHead> head = layouteditor::ReadLayoutFileHead(path, legacy);
    if (!head) {
        return std::nullopt;
    }
    LayoutFileProbe probe;
    probe.legacy = legacy;
    probe.kind = head->reportKind;
    probe.paper = PaperDescription(head->paper, head->customWidth, head->customHeight);
    // The version is compared only for legacy files; for the other extensions this stays false
    // whatever their version.
    probe.olderThan202 = legacy && head->version < kLegacyVersionWithoutPixelOption;
    return probe;
}

LayoutListing ListLayoutFiles(const std::string& layoutFolder, int reportKind) {
    namespace fs = std::filesystem;
    LayoutListing listing;
    if (layoutFolder.empty()) {
        return listing;
    }
    std::vector<fs::path> paths;
    std::error_code ec;
    // With the error code overloads, a folder that is missing or fails part way ends the loop with
    // what was found so far instead of throwing.
    for (fs::directory_iterator it(fs::path(layoutFolder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (std::find(kSlotExtensions.begin(), kSlotExtensions.end(), ext) != kSlotExtensions.end()) {
            paths.push_back(it->path());
        }
    }
    // Directory iteration has no defined order; sorting keeps the list, and with it the
    // preselected first file, the same each time.
    std::sort(paths.begin(), paths.end());
    const char wanted = static_cast<char>('0' + reportKind);
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        const std::optional<LayoutFileProbe> probe =
            ProbeLayoutFile(path.string(), path.extension() == ".mrp");
        if (!probe) {
            listing.skipped.push_back(name);
            continue;
        }
        // Tested after the probe, so unreadable files are reported whatever kind was asked for.
        // The range check is needed because '0' + reportKind is a digit only for 0 to 9.
        if (reportKind < 0 || reportKind > 9 || probe->kind != wanted) {
            continue;
        }
        // Two flag characters, then the paper: an old A4 layout gives "10A4".
        // LayoutListDialog::ListBox1Click reads the second character and the text from the third
        // on, so the prefix must stay two characters long.
        listing.files.push_back({name, (probe->olderThan202 ? "10" : "11") + probe->paper});
    }
    return listing;
}

std::string SkippedLayoutsMessage(const std::vector<std::string>& skipped) {
    if (skipped.empty()) {
        return {};
    }
    std::string message = "\r\n次のﾚﾎﾟｰﾄﾌｧｲﾙは読めないため一覧に入れていません";
    for (const std::string& name : skipped) {
        message += "\r\n" + name;
    }
    return message;
}

std::optional<int> SlotFromStored(std::string_view stored) {
    if (stored == "A") {
        return 10;
    }
    // A text comparison: besides "0" it turns away anything that sorts before it, such as "-1" or
    // " 3".
    if (stored.empty() || stored <= std::string_view("0")) {
        return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    // The whole text has to be a number, so "3x" is refused although from_chars reads a 3 from it.
    if (ec != std::errc() || end != stored.data() + stored.size() || value < 1 || value > SlotCount) {
        return std::nullopt;
    }
    return value;
}

// Inverse of SlotFromStored: slot 10 is written as "A", the others as their decimal digits.
std::string StoredSlot(int slot) {
    return slot == 10 ? std::string("A") : std::to_string(slot);
}

std::string SlotLine(int slot, const std::string& name) {
    return name.empty() ? std::to_string(slot) : std::to_string(slot) + " " + name;
}

// An empty result means the kind has no word here; OtherKindNote words its message differently in
// that case.
std::string KindWord(char kind) {
    switch (kind) {
        case '1':
            return "見積書";
        case '2':
            return "材料集計表";
        case '3':
            return "原価明細表";
        case '5':
            return "発注書";
        case '6':
            return "件名一覧表";
        default:
            return {};
    }
}

std::string KindCaption(char kind) {
    switch (kind) {
        case '1':
            return "見積書 印刷";
        case '2':
            return "材料集計表 印刷";
        case '3':
            return "原価明細表 印刷";
        case '5':
            return "発注書 印刷";
        default:
            return "印刷";
    }
}

std::string KindTitleSuffix(char kind) {
    switch (kind) {
        case '1':
            return "：見積書";
        case '2':
            return "：材料集計表";
        case '3':
            return "：原価明細書";
        case '5':
            return "：発注書";
        default:
            return {};
    }
}

bool SlotPrintable(const RepSlot& slot, char reportKind) {
    return slot.exists && slot.kind == reportKind;
}

SlotButtons ButtonsForSlot(const RepSlot& slot, char reportKind, bool imageOutput) {
    SlotButtons b;
    if (SlotPrintable(slot, reportKind)) {
        b.print = true;
        b.preview = !imageOutput;
        b.pixel = slot.legacy120;
    }
    // Depends on the name alone, so a slot whose file is missing or of another kind can still be
    // emptied.
    b.remove = !slot.name.empty();
    return b;
}

std::string RegisteredName(const std::string& chosenFile) {
    std::string name = std::filesystem::path(chosenFile).filename().string();
    // Cuts four characters, the length of each entry in kSlotExtensions: "a.rp5" gives "a". The
    // extension itself is not checked, and a name of four characters or fewer gives an empty text.
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::optional<std::string> RegistrationError(const RepGrid& grid, const std::string& chosenFile,
                                             const std::string& layoutFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both folders are resolved before they are compared, so two spellings of the same folder, for
    // instance through ".." or a link, count as equal.
    const fs::path folder = fs::weakly_canonical(fs::path(layoutFolder), ec);
    const fs::path parent = fs::weakly_canonical(fs::path(chosenFile).parent_path(), ec);
    if (layoutFolder.empty() || ec || folder.lexically_normal() != parent.lexically_normal()) {
        return "\r\nﾚﾎﾟｰﾄﾌｧｲﾙは ﾚﾎﾟｰﾄ ﾌｫﾙﾀﾞ(" + layoutFolder + ")から選択してください";
    }
    const std::string name = RegisteredName(chosenFile);
    for (const RepSlot& slot : grid) {
        // Slots hold names without extension, so "a.mrp" is a duplicate once "a.rp5" is
        // registered.
        if (slot.name == name) {
            return "\r\n" + name + "は既に登録されています";
        }
    }
    return std::nullopt;
}

std::optional<std::string> OtherKindNote(const std::string& chosenFile, const std::string& layoutFolder,
                                         char reportKind) {
    // A temporary grid with one named slot sends the file through the same look-up a registered
    // slot gets; the unnamed slots are skipped. The kind reported is therefore that of the file
    // the slot would use: choosing "a.mrp" beside an "a.rp5" examines "a.rp5".
    RepGrid one{};
    one[0].name = RegisteredName(chosenFile);
    RefreshFileInfo(one, layoutFolder, reportKind);
    const RepSlot& slot = one[0];
    if (!slot.exists || slot.kind == 0 || slot.kind == reportKind) {
        return std::nullopt;
    }
    const std::string wanted = KindWord(reportKind);
    const std::string found = KindWord(slot.kind);
    const std::string what = found.empty() ? wanted + "のﾚﾎﾟｰﾄﾌｧｲﾙではありません" : found + "のﾚﾎﾟｰﾄﾌｧｲﾙです";
    return slot.name + "は" + what + "。\r\n" + wanted + "の印刷には" + wanted +
           "のﾚﾎﾟｰﾄﾌｧｲﾙを選択してください";
}

std::optional<int> FirstPrintableSlot(const RepGrid& grid, char reportKind) {
    for (int n = 1; n <= SlotCount; ++n) {
        if (SlotPrintable(grid[static_cast<std::size_t>(n - 1)], reportKind)) {
            // Slot numbers start at 1 while the grid starts at 0.
            return n;
        }
    }
    return std::nullopt;
}

ReportSettings SettingsForKind(char kind, const DialogOptions& o) {
    ReportSettings s;
    // Image output goes through preview mode even when the preview button was not the sender.
    s.PreviewMode = o.previewSender || o.imageOutput;
    s.UsePrinterPaper = o.usePrinterPaper;
    s.ImageFileOutput = o.imageOutput;
    s.ImageFileName = o.imageOutput ? o.imageFileName : std::string();
    s.GroupItemNames = o.groupItemNames;
    // Kind '5' keeps the ReportSettings defaults for the submission date and negative amounts,
    // whatever the dialog says.
    if (kind != '5') {
        s.PrintSubmitDate = !o.noSubmitDate;
        // 0 leaves negatives uncoloured, 1 colours the whole line, and 2 applies when colouring is
        // on without the whole line option.
        s.NegativeMode = o.colourNegatives ? (o.wholeLine ? 1 : 2) : 0;
        s.NegativeColour = o.negativeColour;
    }
    if (kind == '3') {
        s.LabourFactorMode = o.labourFactorMode;
    }
    return s;
}

ItemNameParts SplitItemName(const std::string& name, bool has150, bool has323, bool blankUnderscores) {
    auto blanks = [blankUnderscores](std::string s) {
        if (blankUnderscores) {
            for (char& c : s) {
                if (c == '_') {
                    c = ' ';
                }
            }
        }
        return s;
    };
    ItemNameParts parts{name, {}, {}};
    // The third part is cut off first, while both separators are still there. With both flags
    // "A_B_C_D" becomes "A", "B" and "C_D"; with has323 alone it becomes "A_B" and "C_D"; with
    // has150 alone "A" and "B_C_D". A name with a single underscore has no third part.
    if (has323) {
        const auto first = parts.name.find('_');
        const auto second = first == std::string::npos ? first : parts.name.find('_', first + 1);
        if (second != std::string::npos) {
            parts.name3 = blanks(parts.name.substr(second + 1));
            parts.name.resize(second);
        }
    }
    if (has150) {
        const auto first = parts.name.find('_');
        if (first != std::string::npos) {
            parts.name2 = blanks(parts.name.substr(first + 1));
            parts.name.resize(first);
        }
    }
    // Blanked last, because until here the underscores serve as separators.
    parts.name = blanks(parts.name);
    return parts;
}

std::optional<std::string> RowlessPageKindError(const ReportLayoutState& state,
                                                const std::vector<int>& itemDesigns,
                                                const std::string& layoutName, bool firstPageIsCover) {
    auto refuse = [&layoutName](const std::string& page) {
        return "\r\n" + layoutName + "\r\n" + page + "の明細行数が 0 のため印刷できません";
    };
    // A cover may have no detail rows, so design 1 is checked only when the first page is not one.
    // Design 2 is checked in either case.
    if (!firstPageIsCover && state.DetailRows[1] <= 0) {
        return refuse("1ﾍﾟｰｼﾞ目");
    }
    if (state.DetailRows[2] <= 0) {
        return refuse(state.FirstPageWithoutRows ? std::string("表紙の次のﾍﾟｰｼﾞ")
                                                 : std::string("2ﾍﾟｰｼﾞ目以降"));
    }
    for (int design : itemDesigns) {
        // Designs 1 and 2 are dealt with above, and numbers beyond kPageDesigns are ignored, which
        // also keeps the index into DetailRows within the known designs. The first design without
        // rows decides the message.
        if (design >= 3 && design <= kPageDesigns &&
            state.DetailRows[static_cast<std::size_t>(design)] <= 0) {
            return refuse("ﾍﾟｰｼﾞﾃﾞｻﾞｲﾝ" + std::to_string(design));
        }
    }
    return std::nullopt;
}

}  // namespace printing
