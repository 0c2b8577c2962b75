#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/print/canvas.h"
#include "printables/designobject.h"

// The layout the editor works on, without any widget: the report kind, the default font, the page
// design dialog's values as its controls hold them, and the design objects on their bands. The
// editor's windows are views of it; the layout readers and writers fill it and read it.
namespace layouteditor {

inline constexpr int kLayoutCount = 7;
inline constexpr int kBandCount = 4;

// Band numbers as the band names end: 1 page header, 2 detail, 3 page footer, 4 detail title.
enum BandNo : int { kHeaderBand = 1, kDetailBand = 2, kFooterBand = 3, kTitleBand = 4 };

// An edit the layout cannot take; the text is the message for the user.
class LayoutEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Columns of a row of the page design dialog's layout table (row r is page layout r + 1); band
// heights are millimetres as decimal texts.
enum LayoutColumn : int {
    kNameColumn = 0,    // empty: the layout is not in use
    kHeaderColumn = 1,  // page-header band
    kTitleColumn = 2,   // detail-title band
    kDetailColumn = 3,  // detail band: one row's height for report kinds 1 and 5
    kFooterColumn = 4,  // page-footer band
    kRowsColumn = 5,    // detail rows per page
    kAutoColumn = 6,    // "1": rows computed from the page when the layout is written
    kLayoutColumns = 7
};
using LayoutRow = std::array<std::string, kLayoutColumns>;
using LayoutTableRows = std::array<LayoutRow, kLayoutCount>;

// The values of the page design dialog "ﾍﾟｰｼﾞ設計" as its controls hold them: texts as typed, radio
// groups and lists as item indexes, check boxes as flags. Defaults are the dialog's at creation.
struct PageDesign {
    int cPgSize = 1;                   // paper list index: 0-3 B5, A4, B4, A3; 4-7 the same landscape;
                                       // 8 10 x 11 in, 9 15 x 11 in, 10 custom
    std::string ePgWidth;              // custom paper width, mm
    std::string ePgHeigh;              // custom paper height, mm
    std::string eYohaku1 = "10";       // left margin, mm
    std::string eYohaku2 = "10";       // top
    std::string eYohaku3 = "10";       // right
    std::string eYohaku4 = "10";       // bottom
    std::string ePgSta = "1";          // first page that prints its number
    std::string ePgInt = "1";          // number of the first page
    int Combo2 = 0;                    // page-number style: 0 "標準", 1 "(1)", 2 "-1-"
    bool CbGHead = true;               // the detail-title band is used
    std::string eJiyoM1;               // carry-forward text
    std::string eJiyoM2;               // text when everything fits on one page
    std::string eZenM1;                // brought-forward text
    std::string eRepStr;               // item-name repeat mark
    int rYMD1 = 1;                     // date style 0 yyyy, 1 yy, 2 era year, 3 month and day
    std::string EdKugiri = "/";        // date separator
    int rSu1 = 0;                      // unit price at quantity 1
    int rSyou0 = 1;                    // decimal zeros
    int rTan0 = 1;                     // unit price zero
    int rSu0 = 1;                      // quantity zero
    int rKin0 = 1;                     // amount zero
    bool cSyouSu = false;              // align decimal points
    std::array<std::string, 3> eMisM;  // 見積文字 (1)-(3)
    std::array<std::string, 3> eSeiM;  // 請求文字
    std::array<std::string, 3> eTaM;   // その他
    int TitleMode = 1;  // title of later pages: 1 rBtn1 typed, 2 rBtn2 as page 1, 3 rBtn3 detail headers
    std::string eTitle2 = "内訳明細書";
    bool cRuiKu = false;  // running total only on the last page of a construction item
    LayoutTableRows LayoutTable = DefaultLayoutTable();

    static LayoutTableRows DefaultLayoutTable();
    friend bool operator==(const PageDesign&, const PageDesign&) = default;
};

// One design object of the layout: its component name (prefix, layout digit, number), the band it
// lies on and the object itself.
struct DesignItem {
    std::string Name;
    int Band = kHeaderBand;
    std::unique_ptr<printables::DesignObject> Object;
};

class LayoutDocument {
public:
    LayoutDocument();
    LayoutDocument(const LayoutDocument&) = delete;
    LayoutDocument& operator=(const LayoutDocument&) = delete;
    LayoutDocument(LayoutDocument&&) = default;
    LayoutDocument& operator=(LayoutDocument&&) = default;

    std::int16_t ReportKind = 1;  // 1 見積書 .. 7 材料拾い出し表
    // The font new texts, print items and grid columns take: "ＭＳ Ｐゴシック", 9 points.
    print::Font DefaultFont;
    PageDesign Page;

    // Adds an object at the end of the component order and in front of its band. Throws
    // LayoutEditError for a name already taken, an empty name or a band outside 1-4.
    printables::DesignObject& Add(std::string name, int band,
                                  std::unique_ptr<printables::DesignObject> object);
    template <class T>
    T& Add(std::string name, int band) {
        auto object = std::make_unique<T>();
        T& added = *object;
        Add(std::move(name), band, std::move(object));
        return added;
    }

    bool Exists(std::string_view name) const { return find(name) != nullptr; }
    printables::DesignObject* Find(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(Find(name));
    }
    const DesignItem* Item(std::string_view name) const { return find(name); }
    // The name of an object of the layout; empty when it is none of its objects.
    std::string NameOf(const printables::DesignObject& object) const;
    // 1-4, 0 when no object has the name.
    int BandOf(std::string_view name) const;
    // Every object in component order (the order of creation).
    const std::vector<std::unique_ptr<DesignItem>>& Components() const { return items_; }
    std::size_t ComponentCount() const { return items_.size(); }
    // The names of a band's objects from back to front.
    const std::vector<std::string>& BandOrder(int band) const;

    // The object's place in its band's order, 0 the backmost; 0 for a name that is none.
    int ZOrderIndex(std::string_view name) const;
    // Every object's ZOrderIndex, looked up once: what a writer asks for every object it writes.
    // Valid while the objects and their orders stay as they are.
    class ZOrderIndexes {
    public:
        explicit ZOrderIndexes(const LayoutDocument& layout);
        int operator()(std::string_view name) const;

    private:
        std::unordered_map<std::string_view, int> index_;
    };
    void BringToFront(std::string_view name);
    // Brings the named objects of every band to the front one after another, as BringToFront for
    // each in turn would, in one pass.
    void BringAllToFront(const std::vector<std::string>& names);
    void SendToBack(std::string_view name);
    // Puts the object on another band, in front of that band's objects.
    void MoveToBand(std::string_view name, int band);

    // Destroys the object; nothing for a name that is none.
    void Remove(std::string_view name);
    // An object taken out of the layout alive, with its places in the component and band orders, so
    // that Restore puts it back where it was.
    struct TakenObject {
        std::unique_ptr<DesignItem> Item;
        std::size_t Component = 0;
        std::size_t ZOrder = 0;
    };
    // Takes the object out; an empty Item for a name that is none.
    TakenObject Take(std::string_view name);
    // Puts a taken object back at its places (or the ends of the orders when they are shorter now).
    // Throws LayoutEditError, keeping the object in `taken`, when its name is taken meanwhile.
    void Restore(TakenObject& taken);
    // Destroys every object; the page values stay.
    void ClearObjects();
    // Moves every object of `other` in here, after this layout's in the component order and in front
    // of them on each band, in `other`'s drawing order. Throws LayoutEditError, moving nothing, when
    // a name is taken here.
    void TakeObjectsFrom(LayoutDocument& other);

private:
    DesignItem* find(std::string_view name) const;
    std::vector<std::string>& order(int band);

    std::vector<std::unique_ptr<DesignItem>> items_;
    std::map<std::string, DesignItem*, std::less<>> byName_;
    std::array<std::vector<std::string>, kBandCount> bands_;
};

}  // namespace layouteditor
