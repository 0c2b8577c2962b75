#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the editor keeps its files: its own scratch folder for the clipboard, undo and page-data
// files, the settings it reads at start, and the report folder its file dialogs start in.
namespace layouteditor {

inline constexpr char kVendorKey[] = "Software\\VORNAK Software";
inline constexpr char kEditorSection[] = "zolreppro";
inline constexpr char kOldSection[] = "ZOLT\\4.0";

inline constexpr char kClipboardFile[] = "temp001.dat";
inline constexpr char kUndoFile[] = "prtundo.dat";
inline constexpr char kPageDataFile[] = "pagedata.dat";
// The help file in the program folder.
inline constexpr char kHelpFile[] = "rep_v6help.CHM";

// A scratch folder of one editor window in the user's runtime folder ("zolrep-" + the process id +
// "-" + six random characters), made when constructed and removed with everything in it when
// destroyed, so that two editors never share a clipboard, undo or page-data file. Throws
// std::runtime_error when it cannot be made.
class EditorWorkFolder {
public:
    EditorWorkFolder();
    ~EditorWorkFolder();
    EditorWorkFolder(const EditorWorkFolder&) = delete;
    EditorWorkFolder& operator=(const EditorWorkFolder&) = delete;

    // Absolute, ending in "/".
    const std::string& Folder() const { return folder_; }
    std::string Path(std::string_view fileName) const { return folder_ + std::string(fileName); }

private:
    std::string folder_;
};

// Removes the work folders in the runtime folder whose process no longer runs (an editor that was
// killed); those of running editors, and names of any other form, stay.
void RemoveStaleWorkFolders();

// The editor's settings at start in the registry store `ZOLT6_REGISTRY` names: "DataDir" of
// "zolreppro" written empty (the folder of the last save is forgotten), and the snap-grid size
// "Grid", 2 when it is missing or outside 1-10.
std::int16_t ReadEditorSettings();

// The report folder: "RepDir" of section "PATH" of "ze80.ini" in the settings folder when that file
// exists; otherwise "RepDir" of the old key "ZOLT\4.0" when the key exists; else, or when the value
// found is empty, the program folder without its trailing separator.
std::string FindReportFolder();

// The help file in the program folder, its name matched without regard to case; none when missing.
std::optional<std::string> HelpFilePath();

}  // namespace layouteditor
