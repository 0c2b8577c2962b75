#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/estimatereader.h"
#include "core/linecode.h"
#include "platform/db/table.h"
#include "printing/printrange.h"
#include "printing/tfrmqr0.h"

namespace core {
class TFrmDbm;
}

// The item-master list (品名ﾏｽﾀ): the items of the item master in use, one per detail row in code
// order within a code range, every item class on pages of its own with the class named in the page
// header and footer.
namespace printing {

// Where the list reads. It opens table objects of its own there for one run, so the data
// module's tables keep their state, index, range and row.
struct ItemListTables {
    // Where the report opens its own table objects on "M8HINMEI.DB".
    db::Session& ItemSession;
    std::string ItemDatabase;  // "ZOLTHIN6"
    core::TablePlace Hme;      // "M7HIMST.DB" (item classes); a missing table names no class
    core::TablePlace Hik;      // "M6hink.DB" (item-master locations); a missing table names none
    // "品名ﾏｽﾀNo." of the settings record (`fHikCD`); unset prints nothing.
    std::optional<int> HikCD;
};

// The data module's places and its settings record's `fHikCD`.
ItemListTables ItemListTablesOf(core::TFrmDbm& dbm);

// The item class of an item code: its thousands.
inline int ItemClassOf(std::int32_t code) {
    return core::ClassOfCode(code);
}

class TFrmQr4 : public TFrmQr0 {
public:
    // Runs FormCreate; the tables must outlive the form.
    explicit TFrmQr4(const ItemListTables& tables);
    ~TFrmQr4() override;

    // The page loop's cursor and a second object on the same range for its size.
    db::Table TblHin;
    db::Table TblHin0;
    // The item classes and the item-master locations.
    db::Table TblHme;
    db::Table TblHik;
    // The date of items 039-042.
    std::function<double()> Today;

    // The codes from..to (inclusive); an upper bound of 0 means every code and becomes 99999.
    void SetCodeRange(std::int32_t& from, std::int32_t& to);
    // The whole report; Tag afterwards: 0 done, kRunCancelled, kPrintFromPreview. The tables are
    // closed afterwards, also on a cancel or an error.
    void PrintPages();

    // Tops in tenths of a millimetre from the page's top.
    void PrintPageHeader(long double y);
    void PrintDetailRow(long double y, int rowClass, int pageClass);
    void FillDetailLabels(int design);
    void PrintPageFooter(long double y);
    void FillPageLabels(int band, int design);
    // Item 29, 46 or 325 of the current item into the label of `prefix` (20 + the detail design).
    void FormatPriceLabel(int prefix, int item);

private:
    void FormCreate();
    void CloseTables();
    // The page kind index of the current page and the design it draws in a slot.
    int PageKindIndex() const;
    // The design the current page draws in a band slot.
    int DesignFor(int slot) const;
    void fillName(int design);

    ItemListTables tables_;
    // The rows of the whole item master.
    int wholeCount_ = 0;
    // TblHme is on the page's class; false: the class has no row there.
    bool classFound_ = false;
    std::optional<std::string> countText_;  // the page labels' "in range/whole" item count
};

// One run of the list as its print dialog asks it.
struct ItemListRequest {
    std::string LayoutFile;
    int DesignDpi = 96;
    std::int32_t FromCode = 0;
    std::int32_t ToCode = 0;
    bool PreviewMode = false;
    bool UsePrinterPaper = false;
    PrintRangeSettings Range;
};

// A layout that cannot print the list: a page without detail rows.
class ItemListLayoutRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the form, hands it to `prepare` (the output, the progress dialog) before the layout is
// read, reads the layout, refuses one whose pages take no rows, sets the range and runs the page
// loop. Returns the form's tag. Throws the layout reader's and the output's errors,
// ItemListLayoutRefused, and NothingToPrint (no job begun) when the range holds no item.
int RunItemMasterList(const ItemListRequest& request, const ItemListTables& tables,
                      const std::function<void(TFrmQr4&)>& prepare);

// The printer's job title of the list.
inline constexpr const char* kItemListTitle = "品名マスターリスト";

}  // namespace printing
