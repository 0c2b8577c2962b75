#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layoutfile/layoutrecords.h"
#include "layoutfile/layoutrules.h"
#include "layoutfile/objectattributes.h"
#include "platform/print/canvas.h"
#include "printables/picturefiles.h"
#include "printables/tzeimageex.h"

// What the readers of the layout formats share: everything read goes into a staging copy (page
// values, report kind, default font, objects) that replaces the document's values only when the
// whole file was read; new objects get the smallest free number of their kind; the objects are
// stacked by band and stored z at the end.
namespace layouteditor {

class StagedLayoutRead {
protected:
    StagedLayoutRead(ReadTarget& target, std::string fileName);

    // Report kind (a take-off layout is 7), paper, page numbers, print options, page texts, title
    // and font: the values of a header record that every format stores alike.
    static int reportKindOf(char stored) { return stored == 0 ? 1 : stored - '0'; }
    template <class Header>
    void sharedHeaderValues(const Header& h) {
        const int kind = reportKindOf(h.reportKind);
        reportKind_ = static_cast<std::int16_t>(kind >= 1 && kind <= 7 ? kind : 1);
        if (h.paper >= 0 && h.paper <= 10) {
            page_.cPgSize = h.paper;
        }
        page_.ePgSta = h.printStartPage == 0 ? std::string() : std::to_string(h.printStartPage);
        page_.ePgInt = h.firstPageNumber == 0 ? std::string() : std::to_string(h.firstPageNumber);
        page_.Combo2 = h.pageNumberStyle >= 0 && h.pageNumberStyle <= 2 ? h.pageNumberStyle : 0;
        page_.rSu1 = std::min<int>(h.options[0], 2);
        page_.rSyou0 = std::min<int>(h.options[1], 1);
        page_.cSyouSu = h.options[2] != 0;
        page_.rSu0 = std::min<int>(h.options[3], 1);
        page_.rTan0 = std::min<int>(h.options[4], 1);
        page_.rKin0 = std::min<int>(h.options[5], 1);
        page_.eJiyoM1 = h.headerTexts[0];
        page_.eJiyoM2 = h.headerTexts[1];
        page_.eZenM1 = h.headerTexts[2];
        page_.TitleMode = h.titleMode == '2' ? 2 : h.titleMode == '3' ? 3 : 1;
        page_.eTitle2 = h.titleText;
        if (!h.fontName.empty()) {
            font_.name = h.fontName;
        }
        if (h.fontSize > 0) {
            font_.size = attributes::FontPointsFrom(h.fontSize);
        }
    }

    // A layout file opens with its header record naming a report kind: an empty file or one of other
    // bytes is refused naming the file, before anything of it is used.
    template <class Header>
    void requireHeader(const std::vector<std::string>& records, Header (*decode)(Record)) const {
        bool valid = !records.empty() && recordKind(records.front()) == kHeaderRecord;
        if (valid) {
            const char kind = decode(Record(records.front().data(), records.front().size())).reportKind;
            valid = kind == 0 || (kind >= '1' && kind <= '7');
        }
        if (!valid) {
            throw LayoutFileError("レイアウトファイルではありません（ヘッダーレコードがありません）: " +
                                  fileName_);
        }
    }

    // The lines of an estimate, invoice or other text record.
    std::array<std::string, 3>& textLinesOf(RecordKind kind);

    bool exists(const std::string& name) const;
    // The name of a new object of `prefix` on layout `layoutNo`: the smallest number that no layout
    // uses for that kind. Throws LayoutFileError when every number is taken.
    std::string freeName(std::string_view prefix, int layoutNo);
    // The picture `file` of `o`, a name inside the picture folder: looked up now and read when the
    // read ends, once for every object naming it. A name that finds no file is noted as missing.
    void namePicture(printables::TZEImageEx& o, const std::string& file);
    // A picture name that is not looked up (it leads out of the folder): noted as missing.
    void notePictureMissing(const std::string& name);
    // Reads the pictures named; a file that cannot be read leaves its objects empty and is noted.
    void loadPictures(const std::function<void(printables::TZEImageEx&)>& loaded = {});
    // Stacks the staged objects by band, then stored z, then name.
    void applyZOrder();
    // The page values (unless `objectsOnly`) and the staged objects go into the document; answers
    // the names of the objects added. Nothing can fail from here on.
    std::vector<std::string> commitStaged(bool objectsOnly);

    ReadTarget& target_;
    std::string fileName_;
    // The folder the pictures are looked up in, with its trailing "/".
    std::string folder_;
    PageDesign page_;
    std::int16_t reportKind_ = 1;
    print::Font font_;
    LayoutDocument staged_;
    std::vector<ZKey> zOrder_;

private:
    std::map<std::string, int> nextNumber_;
    std::vector<std::pair<printables::TZEImageEx*, std::string>> pictures_;
    PictureNotes notes_;
};

// Runs `reader` over the records, then lets it commit; an error of the read other than a
// LayoutFileError becomes one that names the file.
template <class Reader>
void ReadStagedLayout(Reader& reader, const std::vector<std::string>& records, const std::string& fileName) {
    try {
        reader.read(records);
    } catch (const LayoutFileError&) {
        throw;
    } catch (const std::exception& e) {
        throw LayoutFileError(fileName + ": " + e.what());
    }
    reader.commit();
}

}  // namespace layouteditor
