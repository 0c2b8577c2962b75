#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "printables/tqrlinegrid.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeqrlabel.h"
#include "printing/reportstate.h"
#include "printing/tqrimage.h"
#include "printing/tqrshape.h"

// The report form that every layout-driven report builds on: it holds the printables a layout
// reader made, on the page container and its two bands, in the order they are drawn, each found by
// the name its reader gave it. It has no window; pages are drawn from it by the engine's routines.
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

// The report container: the page and the printables that belong to the page itself (page-level
// detail and rule grids).
class TQuickRep final : public TQRContainer {
public:
    using TQRContainer::TQRContainer;
    TQRPage Page;
};

// A second printable of the same name on one form.
class DuplicateComponentName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
class FormCanvas;
}
struct HeaderLabelSources;

class TFrmQr0 : public ReportLayoutState {
public:
    TFrmQr0();  // runs FormCreate
    ~TFrmQr0();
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

    // Every printable in the order of making.
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent& Components(int index) const { return *components_.at(static_cast<std::size_t>(index)); }

    // Moves the printable to the end of its parent's draw order, over every other.
    void BringToFront(TComponent& component);
    // Removes the printable from its parent and frees it; `component` is invalid afterwards.
    void Free(TComponent& component);

    // ---- Layout reading ----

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

    // The print title fPHyo (1, 2 or 3) of the current estimate; empty while no estimate is open.
    // Chooses which title record of a layout gives print items 7, 8 and 9.
    std::optional<int> CurrentPrintTitle;
    // The printer the layout's orientation is matched against; null: the program's current printer.
    print::PrinterPage* Printer = nullptr;
    // Where the readers take the header items' values from when they have built the printables;
    // null: the report has no estimate behind it and its header items stay blank.
    const HeaderLabelSources* HeaderSources = nullptr;

private:
    friend class LayoutReading;

    void AddComponent(std::string name, TQRContainer* parent, TPrintableObject object);
    static std::string Key(std::string_view name);

    std::vector<std::unique_ptr<TComponent>> components_;
    std::unordered_map<std::string, TComponent*> byName_;
    std::unique_ptr<detail::FormCanvas> formCanvas_;
};

}  // namespace printing
