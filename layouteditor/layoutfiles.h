#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layoutfile/layoutrecords.h"
#include "printables/designobject.h"
#include "printables/tzeprintablesize.h"

// The editor's layout files: the document written as the records of the 225- and 207-byte formats
// and read back. Every writer checks the page values and builds all records in memory before it
// replaces the file in one step; every reader reads into a copy and changes the document only when
// the whole file was read.
namespace layouteditor {

// A layout file the editor does not open (a take-off layout's header in a file it cannot use). The
// text is the message for the user.
class LayoutRefused : public LayoutFileError {
public:
    using LayoutFileError::LayoutFileError;
};

// Version word of the compact writer: 200 ".rp2", 400 ".rp4", else 100.
std::int16_t compactVersionFor(const std::string& fileName);

// The records of the layout: header, texts and (unless `headerOnly`) every object. `full` selects
// the full writer's rules (225-byte records; print items dropped for ".rp2" and ".rp4"). Throws
// LayoutEditError naming a page value that is no number or does not fit its field.
std::vector<std::string> LayoutFileRecords(const LayoutDocument& layout, bool full, std::int16_t version,
                                           bool headerOnly, int ppi = printables::kScreenPixelsPerInch);

// The full format (".rp5", ".rp4", ".rp2") with the version of the file name's extension.
void WriteLayoutFile(const LayoutDocument& layout, const std::string& fileName, bool headerOnly = false,
                     int ppi = printables::kScreenPixelsPerInch);
// The compact format (".rp1", "pagedata.dat", the preview file).
void WriteCompactLayoutFile(const LayoutDocument& layout, const std::string& fileName,
                            bool headerOnly = false, int ppi = printables::kScreenPixelsPerInch);

// The clipboard and undo files: the selected objects in the compact format's 207-byte records of
// version 500, no header record: shapes, pictures, free texts, print items and rule grids packed in
// selection order, then each detail grid with its margins, column records and text records. Take-off
// grids are not written. Throws LayoutFileError when the file cannot be written, LayoutEditError for a
// value that does not fit.
std::vector<std::string> SelectionFileRecords(const LayoutDocument& layout,
                                              const std::vector<std::string>& selection,
                                              int ppi = printables::kScreenPixelsPerInch);
void WriteSelectionFile(const LayoutDocument& layout, const std::vector<std::string>& selection,
                        const std::string& fileName, int ppi = printables::kScreenPixelsPerInch);

// The pictures a read could not give their objects, each named once: stored names that find no
// file, and the messages of files that are no picture or too large.
struct PictureNotes {
    std::vector<std::string> Missing;
    std::vector<std::string> Unreadable;
    bool empty() const { return Missing.empty() && Unreadable.empty(); }
};

// The one message that lists them: the missing names, then each unreadable file's message.
std::string PictureNotesMessage(const PictureNotes& notes);

// Where a read puts what it reads.
struct ReadTarget {
    LayoutDocument& layout;
    EditorState& state;
    // The folder a picture's stored name is looked up in: the layout file's for a file opened, the
    // edited layout's for a paste. Empty: the layout file's folder.
    std::string pictureFolder;
    int ppi = printables::kScreenPixelsPerInch;
    // Where the read lists the pictures it could not give their objects; none: not listed.
    PictureNotes* pictureNotes = nullptr;
};

// Reads the full or compact format. Header only: the page values alone (no pairing of grids, no
// z-order). Paste mode: the objects are added to `CurrentLayout` (and `CurrentBand` when set),
// pulled into their band and appended to the selection; the page values and layout names stay.
// Throws LayoutFileError (LayoutRefused for a take-off layout) and changes nothing when the file
// cannot be read, or (unless pasted) does not begin with a header record; a paste adds all its
// objects or none.
void ReadLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly = false,
                    bool pasteMode = false);
void ReadCompactLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly = false,
                           bool pasteMode = false);
// The same from records already read; records without header (a clipboard or undo file) read with
// the current layouts.
void ReadLayoutRecords(ReadTarget target, const std::vector<std::string>& records,
                       const std::string& fileName, bool headerOnly, bool pasteMode);

// The oldest format (".mrp", 193-byte records): layouts 1 and 2 only, no detail-title band (its
// objects go to the page header, lower by the page-header height), print items up to 169, detail
// grids expanded into a rule grid, print items and texts.
std::vector<std::string> LegacyLayoutFileRecords(const LayoutDocument& layout, bool headerOnly,
                                                 int ppi = printables::kScreenPixelsPerInch);
void WriteLegacyLayoutFile(const LayoutDocument& layout, const std::string& fileName, bool headerOnly = false,
                           int ppi = printables::kScreenPixelsPerInch);
// What that format loses of the objects of layouts 1 and 2 it writes, one line each for the user:
// the kind of every picture that is no bitmap (the file keeps its name without extension and is
// read back as a bitmap), and every print item above 169, on a label or a detail-grid column, by its
// chooser name, once.
std::vector<std::string> LegacyFormatLosses(const LayoutDocument& layout);
// Objects of band 4 read as band 1 with their Top kept. Pictures are the stored name + ".bmp" in the
// picture folder.
void ReadLegacyLayoutFile(ReadTarget target, const std::string& fileName, bool headerOnly = false);

// Moves a pasted object back into its band: a Top less than 8 pixels above the usable bottom
// becomes 0; a Left less than 8 pixels left of the band's right edge puts the right edge there.
// `usableHeight` and `bandWidth` are pixels. Writes the Size only.
void PullIntoBand(printables::DesignObject& Control, int usableHeight, int bandWidth,
                  int ppi = printables::kScreenPixelsPerInch);

}  // namespace layouteditor
