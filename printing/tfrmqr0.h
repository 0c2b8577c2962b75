#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/print/pagesink.h"
#include "platform/print/previewstore.h"
#include "printables/tqrlinegrid.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeqrlabel.h"
#include "printing/itempicture.h"
#include "printing/printrange.h"
#include "printing/reportprogress.h"
#include "printing/reportstate.h"
#include "printing/tqrimage.h"
#include "printing/tqrshape.h"

// The report form that every layout-driven report builds on: it holds the printables a layout
// reader made, on the page container and its two bands, in the order they are drawn, each found by
// the name its reader gave it. It has no window; pages are drawn from it by the engine's routines.
namespace db {
class Table;
}

namespace printing {

class TQRContainer;

// Any printable the layout readers build.
using TPrintableObject =
    std::variant<std::unique_ptr<TQRShape>, std::unique_ptr<TQRImage>,
                 std::unique_ptr<printables::TZEQRLabel>, std::unique_ptr<printables::TQRLineGrid>,
                 std::unique_ptr<printables::TZEMeisaiGridEx>>;

// One printable owned by the report form, with its name and its parent.
class TComponent {
public:
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    // Null for a printable without a band: it is kept but never drawn.
    TQRContainer* Parent() const { return parent_; }
    const TPrintableObject& Object() const { return object_; }

    // The printable as class T; null when it is of another class.
    template <typename T>
    T* As() const {
        const auto* p = std::get_if<std::unique_ptr<T>>(&object_);
        return p != nullptr ? p->get() : nullptr;
    }

    // Free for the reader's use (the alignment of the page-number item).
    int Tag = 0;

private:
    friend class TFrmQr0;
    TComponent(std::string name, TQRContainer* parent, TPrintableObject object)
        : name_(std::move(name)), parent_(parent), object_(std::move(object)) {}

    std::string name_;
    TQRContainer* parent_;
    TPrintableObject object_;
};

// The page container or a band: the printables it holds, in draw order.
class TQRContainer {
public:
    explicit TQRContainer(std::string name) : name_(std::move(name)) {}
    TQRContainer(const TQRContainer&) = delete;
    TQRContainer& operator=(const TQRContainer&) = delete;

    const std::string& Name() const { return name_; }
    // Later children are drawn over earlier ones.
    const std::vector<TComponent*>& Children() const { return children_; }

    // Tenths of a millimetre.
    long double Height = 0;

private:
    friend class TFrmQr0;
    std::string name_;
    std::vector<TComponent*> children_;
};

enum class TQRPaperSize { Default, B5, A4, B4, A3, Custom };
enum class TPrinterOrientation { poPortrait, poLandscape };

// The page of a report, every length in tenths of a millimetre.
struct TQRPage {
    long double Length = 2970;
    long double Width = 2100;
    long double TopMargin = 100;
    long double LeftMargin = 100;
    long double RightMargin = 50;
    long double BottomMargin = 50;
    TQRPaperSize PaperSize = TQRPaperSize::Default;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
};

// What the print dialog sets for the printer of a run.
struct TQRPrinterSettings {
    // The pages to print, from 1; 0 = from the first, to the last.
    int FirstPage = 0;
    int LastPage = 0;
    int Copies = 1;
};

// The report container: the page and the printables that belong to the page itself (page-level
// detail and rule grids).
class TQuickRep final : public TQRContainer {
public:
    using TQRContainer::TQRContainer;
    TQRPage Page;
    TQRPrinterSettings PrinterSettings;
    // The job's name in the print queue and the title of a PDF.
    std::string ReportTitle;
    // The name a file of the run (the PDF-file printer's) is proposed under; empty: ReportTitle.
    std::string FileTitle;
};

// A second printable of the same name on one form.
class DuplicateComponentName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HeaderLabelSources;

// Tag of a report form after a run that the user cancelled, and after a preview closed with its
// print button.
inline constexpr int kRunCancelled = 1;
inline constexpr int kPrintFromPreview = 4;
// Resolution of the preview's pages: the design surface's, so a page at 100 % is the sheet's size.
inline constexpr int kPreviewDpi = 96;
// The finest resolution pages print at (the PDF file's): no picture is read finer.
inline constexpr int kPrintPictureDpi = 600;

class TFrmQr0 : public ReportLayoutState {
public:
    TFrmQr0();  // runs FormCreate
    virtual ~TFrmQr0();
    TFrmQr0(const TFrmQr0&) = delete;
    TFrmQr0& operator=(const TFrmQr0&) = delete;

    // 0 while the run goes on; 1 when it has been cancelled: the drawing routines then read and
    // draw nothing.
    int Tag = 0;

    TQuickRep QR0{"QR0"};
    TQRContainer QRBand1{"QRBand1"};  // page header: printables of bands 1 and 4
    TQRContainer QRBand2{"QRBand2"};  // detail: printables of bands 2 and 3

    // A new printable of class T named `name`, last in the draw order of `parent` (null: no band,
    // never drawn). Names are matched without regard to ASCII case; a name already taken throws
    // DuplicateComponentName and builds nothing.
    template <typename T>
    T& Add(std::string name, TQRContainer* parent) {
        auto object = std::make_unique<T>();
        T& made = *object;
        AddComponent(std::move(name), parent, TPrintableObject(std::move(object)));
        return made;
    }

    // The printable named `name`; null when there is none.
    TComponent* FindComponent(std::string_view name) const;
    // The printable named `name` when it is of class T; null otherwise.
    template <typename T>
    T* Find(std::string_view name) const {
        const TComponent* c = FindComponent(name);
        return c != nullptr ? c->As<T>() : nullptr;
    }

    // The label of print item `item` under `prefix` (named ItemLabelName(prefix, item)); null when
    // there is none. Remembered, misses too, until a printable is added or freed: reports fill the
    // same labels for every row.
    printables::TZEQRLabel* ItemLabel(int prefix, int item) const;
    // Goes up whenever a printable is added or freed: what a caller found of the printables stands
    // while it stays the same.
    std::uint64_t PrintablesVersion() const { return printablesVersion_; }

    // Every printable in the order of making.
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent& Components(int index) const { return *components_.at(static_cast<std::size_t>(index)); }

    // Moves the printable to the end of its parent's draw order, over every other.
    void BringToFront(TComponent& component);
    // Brings the printables to the front one after another, as BringToFront for each in turn
    // would, in one pass over their parents' draw orders.
    void BringAllToFront(const std::vector<TComponent*>& components);
    // Removes the printable from its parent and frees it; `component` is invalid afterwards.
    void Free(TComponent& component);
    // Frees the printables from the last one back to Components(first), as Free for each would, in
    // one pass; nothing for `first` at or past the end.
    void FreeFrom(int first);

    // ---- Layout reading ----

    // The resolution the run's pictures are read at, set before the layout is read: a preview shows
    // them at its own, every other output at the finest a page prints at.
    int PictureDpi() const { return PreviewMode && !ImageFileOutput ? kPreviewDpi : kPrintPictureDpi; }
    // The pictures the layout read last could not print: stored names that find no file and the
    // messages of files that are no picture or too large, each once.
    std::vector<std::string> PictureNotes;
    // The pictures of the run's lines, each decoded once per size.
    LinePictures LinePictureCache;
    // Clears the run flags and reads the option "HinUBFlg".
    void FormCreate();
    // Frees the printables the readers built, from the last one back.
    void FormDestroy();
    // Reads a layout of 225-byte records (".rp5", ".rp4", ".rp2") and builds the report's
    // printables, page and tables. The design resolution is not used by this reader. Throws
    // layouteditor::LayoutFileError, naming the file, for a file that cannot be read or is not
    // whole records; nothing is built then.
    void LoadLayout(const std::string& fileName, int designDpi);
    // The same for a layout of 193-byte records (".mrp"); the design resolution converts the rule
    // grids' borders of files older than version 202.
    void LoadLegacyLayout(const std::string& fileName, int designDpi);
    // The one way a report run reads its layout: by the file's format, the extension compared in
    // any case (".rp5", ".rp4", ".rp2" through LoadLayout, every other through LoadLegacyLayout).
    // Returns why the layout cannot run (RowlessPageKindError for the file's name, without the line
    // break it opens with: the error box puts one before every text), or nothing.
    std::optional<std::string> LoadRunLayout(const std::string& fileName, int designDpi,
                                             const std::vector<int>& itemDesigns, bool firstPageIsCover);

    // The print title fPHyo (1, 2 or 3) of the current estimate; empty while no estimate is open.
    // Chooses which title record of a layout gives print items 7, 8 and 9.
    std::optional<int> CurrentPrintTitle;
    // The printer the layout's orientation is matched against and whose sheet a run is laid out
    // on; null: the program's current printer.
    print::PrinterPage* Printer = nullptr;
    // Where the readers take the header items' values from when they have built the printables;
    // null: the report has no estimate behind it and its header items stay blank.
    const HeaderLabelSources* HeaderSources = nullptr;

    // ---- Drawing bands and page-level objects ----
    // Offsets and limits are in tenths of a millimetre. On a page before the first one to print
    // (printer output only) nothing is drawn; a cancelled run draws nothing more.

    // One occurrence of a page-header, column-header or footer band: the band's printables of band
    // digit BandNo and page design Design, at YOffset below their place. A label whose caption is
    // one blank (a print item never filled) is not drawn.
    void PrintBand(const TQRContainer& Band, int BandNo, long double YOffset, int Design);
    // One detail row, its labels coloured by NegativeMode from the current row of DetailLines.
    void PrintDetailBand(const TQRContainer& Band, int BandNo, long double YOffset, int Design);
    // The page-level detail and rule grids of the current page, placed for the page kind: a grid
    // of the detail band that the page's design lacks is moved under this page's headers and
    // refitted to its rows.
    void DrawPageDetailGrids();
    void DrawPageLineGrids();
    // The backgrounds of the page-level grids of band digit BandNo and design Design, never above
    // TopLimit (a place on the page).
    void FillGridBackgrounds(int BandNo, int Design, long double TopLimit);
    // The labels that lie on the page itself, clipped to the margins.
    void DrawPageLabels();
    // A line of the run about the whole report (PageNote), right-aligned above the top margin.
    void DrawPageNote();
    std::string PageNote;
    // The design page kind `kind` draws in band slot `slot`; a damaged map, naming no design, gives
    // the kind's own.
    int DesignFor(int slot, int kind) const;
    // The height of band slot `slot` in design `design`, in tenths of a millimetre.
    long double BandHeight(int slot, int design) const;

    // The detail table whose current row a detail band prints (its "fMSu", "fMTan" and "fKin"
    // choose the negative colour); null: no colouring.
    db::Table* DetailLines = nullptr;

    // ---- Page output ----
    // A page loop: BeginRun; for every section and detail row CancelCheck; a page full:
    // EndPage, then PastPrintRange (ends the loop as if complete) or StartNextPage; at the end
    // EndPage and EndRun. Tag tells the outcome: 0 done, kRunCancelled, kPrintFromPreview.

    // The pages to print and the copies of the print settings; fewer than one copy prints one.
    void SetPrintRange(const PrintRangeSettings& range);
    // Starts the output that PreviewMode and ImageFileOutput choose, on the printer's sheet in the
    // container's orientation, and begins page 1. Throws print::PageOutputError, having drawn
    // nothing, when the printer, the file or the preview store cannot be had.
    void BeginRun();
    // Takes the user's input on the progress dialog: Enter or Space cancel the run. True when the
    // run is cancelled (by that or by the dialog's cancel button).
    bool CancelCheck();
    // Printer output past the last page asked for: the report is to end as if complete.
    bool PastPrintRange() const;
    // The next page: a new sheet, except while the pages before the first to print are skipped
    // (they share one sheet on which nothing is drawn).
    void StartNextPage();
    // Ends the current page and starts the next one; nothing in a cancelled run.
    void NewPage();
    // After a page's content: the page-level grids and labels, then the page counters move on.
    void EndPage();
    // Completes the output: the printer's job ends, the PDF takes its place (and the user is told
    // the file's name, the progress dialog gone), the preview is shown (Tag kPrintFromPreview when
    // it was closed with its print button). A cancelled run's output is abandoned and nothing is
    // shown. Throws print::PageOutputError when the output cannot be completed.
    void EndRun();
    // The printer job of a running printer output is cancelled (the progress dialog's cancel
    // button); nothing otherwise.
    void AbortPrinterJob();
    // True between BeginRun and EndRun.
    bool Running() const { return sink_ != nullptr; }
    // Printer output on a page before the first one to print: nothing may be drawn.
    bool SkippingPage() const;

    // The progress dialog of the run; null: none. Set to null when it is dismissed.
    ReportProgress* Progress = nullptr;
    // Shows the pages of a preview run and returns how the preview closed (kPrintFromPreview: to
    // be printed); null: a preview run shows nothing.
    std::function<int(const print::PreviewStore& Pages)> ShowPreview;
    // The printer output; null: the program's current printer.
    std::function<std::unique_ptr<print::PageSink>()> MakePrinterSink;
    // Where preview runs keep their pages; empty: the user's cache folder.
    std::string PreviewRoot;

private:
    friend class LayoutReading;

    int PageKindIndex() const;
    void FillPageWhite();
    void ReleaseRun();

    void AddComponent(std::string name, TQRContainer* parent, TPrintableObject object);
    static std::string Key(std::string_view name);

    std::vector<std::unique_ptr<TComponent>> components_;
    std::unordered_map<std::string, TComponent*> byName_;
    mutable std::unordered_map<int, printables::TZEQRLabel*> itemLabels_;  // by prefix * 1000 + item
    std::uint64_t printablesVersion_ = 0;
    std::unique_ptr<print::PreviewStore> store_;
    std::unique_ptr<print::PageSink> sink_;
    std::string pdfFile_;  // the PDF file the running output writes; empty: none
};

}  // namespace printing
