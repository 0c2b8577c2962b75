// The master lists in fixed layouts: one engine that draws a master table's rows in 1 to 9 columns
// on the current printer's paper (or one column of every field on B4 landscape), and the twelve
// list forms as descriptions over it. A form lives for one run: SetRange, PrintList, read Tag.
// A list reads on table objects of its own, opened by SetRange and closed when the run ends, so
// the data module's tables that windows show keep their state, index, range and row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/estimatereader.h"
#include "platform/db/table.h"
#include "printing/masterlistlayouts.h"
#include "printing/tfrmqr0.h"

namespace core {
class TFrmDbm;
}

namespace printing {

// A list that cannot be laid out: a column count outside 1-9, a paper too small for one row or
// smaller than the B4 form. The message is the one the user sees.
class MasterListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kPaperTooSmallMessage = "\r\n用紙が小さすぎて印刷できません";
inline constexpr std::string_view kColumnCountMessage = "\r\nカラム数は1～9で指定してください";
inline constexpr std::string_view kPaperSmallerThanB4Message =
    "\r\n選択された用紙はB4横の帳票より小さいため印刷できません\r\n用紙にB4を選んでください";

// The engine every list form is. The run's output, progress, preview and page range are those of
// TFrmQr0 (set them before PrintList).
class MasterListBase : public TFrmQr0 {
public:
    ~MasterListBase() override;

    const ListLayout& Layout;

    TQRContainer QRBand0{"QRBand0"};  // title band; QRBand1 column captions, QRBand2 one row
    printables::TZEQRLabel* TitleLabel = nullptr;
    printables::TZEQRLabel* RangeLabel = nullptr;
    printables::TZEQRLabel* DateLabel = nullptr;
    printables::TZEQRLabel* PageLabel = nullptr;

    // Today's date as the date label prints it; null: the local date.
    std::function<double()> Today;

    // Run state in device pixels.
    int ColumnCount = 1;
    int CurrentColumn = 1;
    int ColumnWidth = 0;
    int ColumnGap = 0;
    int RowHeight = 0;
    int BottomLimit = 0;

    // Opens the list's tables and ranges the list on its code from First to Last (0: the list's top
    // code, given back in Last); writes the range note. Throws MasterListError for Columns outside
    // 1-9 before anything is opened, db::Error for a table that cannot be opened.
    void SetRange(int First, int& Last, int Columns);
    // The pages, printed or previewed by PreviewMode; Tag tells the outcome (0 done, kRunCancelled,
    // kPrintFromPreview). The list's tables are closed at every end. Throws NothingToPrint for a
    // range without rows and MasterListError (paper too small), both before anything is begun,
    // print::PageOutputError, db::Error.
    void PrintList();

    void DrawPageHeader(int Top);
    void DrawBand(const TQRContainer& Band, int Y);
    void DrawRow(int Y);
    // A value sized to its text that would run into the next value of its line is condensed.
    void FitRowLabels();
    void CloseColumn(int Y);

    // The range note as SetRange wrote it.
    const std::string& RangeNote() const { return RangeLabel->Caption(); }
    int TopCode() const { return topCode_; }

protected:
    MasterListBase(MasterListForm form, core::TFrmDbm& dbm, print::PrinterPage* printer);

    // Which table the rows come from and how the list reads it; set by each form. The table object
    // is the form's own: one made on `place`, or one the form holds.
    void SetListTable(const core::TablePlace& place, std::string rangeField, std::string_view title,
                      int topCode = 9999);
    void SetListTable(db::Table& own, std::string rangeField, std::string_view title, int topCode = 9999);
    db::Table& ListTable() const { return *table_; }
    // A table the rows look names up in, opened and closed with the list's: one made on `place`,
    // or one the form holds.
    db::Table& ReadsAlso(const core::TablePlace& place);
    void ReadsAlso(db::Table& own);

    // Ranges the list's table (open, on its primary index); the number of rows of the range.
    virtual int ApplyRange(int first, int last);
    virtual bool RowsLeft();
    // One row slot of the page loop: the row drawn at Y and the table moved on.
    virtual void PrintNextRow(int y);
    // Puts the current row's texts into the row labels.
    virtual void FillRow();
    // The text of one row label.
    virtual std::string RowText(const ListLabelDef& def);
    // After a run, also after an error: the list's tables closed.
    void EndRange();
    virtual void StartRun() {}
    // The current printer (or the form's Printer) to landscape, as the B4 lists need it.
    void TurnPrinterLandscape();

    static std::string FieldText(const db::Field& field);
    // The text of a field of the list's table.
    std::string FieldText(std::string_view name);

    std::vector<std::pair<const ListLabelDef*, printables::TZEQRLabel*>> headerLabels_;
    std::vector<std::pair<const ListLabelDef*, printables::TZEQRLabel*>> rowLabels_;
    std::string codeField_;
    std::string nameField_;
    std::string noteEnd_ = "]";
    // The composite unit-price formulas (fFTanCD) and the customer groups (fCD2) the rows name;
    // null: the list prints no such names.
    db::Table* formulas_ = nullptr;
    db::Table* groups_ = nullptr;
    // The rows of the list's table in its range, and those the run has moved past (the progress
    // dialog's count).
    std::size_t rowsInRange_ = 0;
    std::size_t rowsDone_ = 0;

private:
    printables::TZEQRLabel& AddLabel(TQRContainer& band, const std::string& name, int x, int y, int w,
                                     bool right, bool fit, bool bold);
    int ColumnX(int column) const;
    void SetColumnClip(int column, int top);
    void HorizontalRule(int y);
    void RunPages();
    bool RowFitsOn(double sheetHeightTenthMm) const;
    print::PrinterPage& PrinterOfRun(std::unique_ptr<print::PrinterPage>& holder);

    std::vector<std::unique_ptr<db::Table>> own_;
    db::Table* table_ = nullptr;
    std::vector<db::Table*> lookUps_;
    std::string rangeField_;
    // A column's width on the sheet, in tenths of a millimetre: what fitted values are fitted to.
    long double columnTenths_ = 0;
    int topCode_ = 9999;
    bool hasRows_ = false;
};

// Persons in charge, remarks, construction item names, units, suppliers and group names, chosen by
// the list number (5, 6, 7, 8, 16, 19) in SetRange, through a table object of its own.
class TFrmQrTnt2 final : public MasterListBase {
public:
    explicit TFrmQrTnt2(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);

    db::Table TblPrt1;
    std::int16_t ListNo = 0;

    // Throws std::invalid_argument for a list number that is none of the six.
    void SetRange(int First, int& Last, std::int16_t List, int Columns);
};

class TFrmQrTis final : public MasterListBase {
public:
    explicit TFrmQrTis(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

class TFrmQrFuk final : public MasterListBase {
public:
    explicit TFrmQrFuk(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

class TFrmQrKis final : public MasterListBase {
public:
    explicit TFrmQrKis(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

class TFrmQrJMe final : public MasterListBase {
public:
    explicit TFrmQrJMe(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

// Names each category's composite unit-price formula.
class TFrmQrHsy final : public MasterListBase {
public:
    explicit TFrmQrHsy(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

class TFrmQRPrh final : public MasterListBase {
public:
    explicit TFrmQRPrh(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

// Set items: a head row per set (its code and name) and a row per part, driven by the set table;
// names and set flags are read through a table object of its own on the item master.
class TFrmQrSet final : public MasterListBase {
public:
    explicit TFrmQrSet(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);

    db::Table TblHin9;

protected:
    int ApplyRange(int first, int last) override;
    void PrintNextRow(int y) override;
    std::string RowText(const ListLabelDef& def) override;
    void StartRun() override { keptCode_ = 0; }

private:
    std::string ItemName(int code);
    int keptCode_ = 0;
    bool headRow_ = false;
};

class TFrmQrSya final : public MasterListBase {
public:
    explicit TFrmQrSya(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

// B4 landscape, every field: switches the printer to landscape (every list sets the orientation
// of its own form when it runs) and names each customer's group.
class TFrQrTisB4 final : public MasterListBase {
public:
    explicit TFrQrTisB4(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

// B4 landscape, every field: switches the printer to landscape and names each category's
// composite unit-price formula.
class TFrQrHsyB4 final : public MasterListBase {
public:
    explicit TFrQrHsyB4(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

class TFrmQrHme final : public MasterListBase {
public:
    explicit TFrmQrHme(core::TFrmDbm& dbm, print::PrinterPage* printer = nullptr);
};

// Coded values of the lists: the texts of a rounding code (fHasu), a range kind (fSyuTai) and a
// recalculation code (fKeiKu); any other code, or none, gives the empty text.
std::string RoundingName(int code);
std::string RangeKindName(int code);
std::string RecalcName(int code);

}  // namespace printing
