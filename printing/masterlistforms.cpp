// The twelve list forms over the list engine: each names its layout, its table and its title. The
// data module's table objects only tell where a table lives; a list reads on its own.

#include <stdexcept>
#include <string>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "printing/masterlist.h"

namespace printing {

namespace {

// The six lists of one code and one name.
struct CodeNameList {
    int no;
    std::string_view file;
    std::string_view codeField;
    std::string_view nameField;
    std::string_view title;
    std::string_view nameCaption;
};

// The list numbers have gaps (8 is followed by 16), so a row is found by searching on its number
// and not by indexing. Numbers must stay distinct, because the search in SetRange keeps the last
// row that matches.
constexpr CodeNameList kCodeNameLists[] = {
    {5, core::tablefile::M6TNT, "fTanCD", "fTMei", "担当者マスターリスト", "担当者名"},
    {6, core::tablefile::M6BCO, "fBikCD", "fBikou", "備考マスターリスト", "備考"},
    {7, core::tablefile::M6KOM, "fCD", "fMei", "工事項目マスターリスト", "工事項目名"},
    {8, core::tablefile::M6TANI, "fCode", "fMei", "単位マスターリスト", "単位"},
    {16, core::tablefile::M6HAT, "fCD", "fMei", "発注先マスターリスト", "発注先名"},
    {19, core::tablefile::M8GRP, "fCD", "fMei", "グループ名マスターリスト", "グループ名"},
};

}  // namespace

// TblPrt1 starts with no table name and SetListTable is not called here, because the list is known
// only once SetRange gets its number.
TFrmQrTnt2::TFrmQrTnt2(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrTnt2, dbm, printer),
      TblPrt1(dbm.Session1, std::string(core::kAliasTbl)) {}

// Hides the three-argument SetRange of the base. The number is checked before any member changes,
// so a throw leaves the form on the list it had. Otherwise the table, the field names and the
// captions are set first, and the base then opens and ranges the table.
void TFrmQrTnt2::SetRange(int First, int& Last, std::int16_t List, int Columns) {
    const CodeNameList* list = nullptr;
    for (const CodeNameList& l : kCodeNameLists) {
        if (l.no == List) {
            list = &l;
        }
    }
    if (list == nullptr) {
        throw std::invalid_argument("list " + std::to_string(List) + " is no list of codes and names");
    }
    ListNo = List;
    // The object may still be open on another list's table from an earlier SetRange that no run
    // followed, so it is closed before it gets its new name.
    TblPrt1.close();
    TblPrt1.setTableName(std::string(list->file));
    codeField_ = list->codeField;
    nameField_ = list->nameField;
    SetListTable(TblPrt1, codeField_, list->title);
    // The layout leaves the name column's caption blank. It is filled from the chosen list, so
    // list 8 shows 単位 there and list 5 shows 担当者名.
    for (const auto& [def, label] : headerLabels_) {
        if (def->value == ListValue::ListNameCaption) {
            label->SetCaption(std::string(list->nameCaption));
        }
    }
    MasterListBase::SetRange(First, Last, Columns);
}

TFrmQrTis::TFrmQrTis(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrTis, dbm, printer) {
    // The range field is the one the layout's code column prints. In this table it is fTeiCD, not
    // fCD.
    SetListTable(core::TablePlace::Of(dbm.TblTis), "fTeiCD", "提出先マスターリスト");
}

TFrmQrFuk::TFrmQrFuk(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrFuk, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblFuk), "fCD", "複合単価式マスターリスト");
}

TFrmQrKis::TFrmQrKis(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrKis, dbm, printer) {
    // Ranged on the item category alone: every formula of the categories in range.
    SetListTable(core::TablePlace::Of(dbm.TblKis), "fCD1", "計算式マスターリスト");
}

TFrmQrJMe::TFrmQrJMe(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrJMe, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblJMe), "fCD", "条件名マスターリスト");
}

TFrmQrHsy::TFrmQrHsy(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrHsy, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblHsy), "fCD", "品種マスターリスト");
    formulas_ = &ReadsAlso(core::TablePlace::Of(dbm.TblFuk));
}

TFrmQRPrh::TFrmQRPrh(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQRPrh, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblPrh), "fCD", "明細印刷ヘッダーリスト");
}

TFrmQrSet::TFrmQrSet(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrSet, dbm, printer),
      TblHin9(dbm.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M8HINMEI)) {
    // The top code is 99999 instead of the default 9999, so a Last of 0 also covers five-digit set
    // codes.
    SetListTable(core::TablePlace::Of(dbm.TblSet), "fCD", "セット品番マスターリスト", 99999);
    noteEnd_ = "] ";
    ReadsAlso(TblHin9);
}

// Returns the number of items in the range that are flagged as sets, counted on the item master.
// The base call ranges the set table itself, and its own count is dropped: three flagged sets with
// ten part rows give 3.
int TFrmQrSet::ApplyRange(int first, int last) {
    TblHin9.setRange({db::Value(first)}, {db::Value(last)});
    TblHin9.setFilter([](db::Table& t) { return t.field("fSetFlg").asString() == "1"; });
    TblHin9.setFiltered(true);
    const int count = TblHin9.recordCount();
    // Every item's name is looked up afterwards, parts included.
    TblHin9.setFiltered(false);
    // Part codes need not lie in the range of set codes. With sets 100 to 200 printed, a part 5000
    // is found only once the range is lifted.
    TblHin9.cancelRange();
    MasterListBase::ApplyRange(first, last);
    return count;
}

// Each call fills one row slot. A head row leaves the table where it is, so the next call draws
// the same record as the first part: a set with two parts takes three calls, while rowsDone_ grows
// by two.
void TFrmQrSet::PrintNextRow(int y) {
    db::Table& sets = ListTable();
    const int code = sets.field("fCD").asInteger();
    // A set starts with its head row; one that goes on in the next column does not repeat it.
    if (code != keptCode_) {
        // Set before DrawRow, because RowText decides by it which labels get text and which stay
        // blank.
        headRow_ = true;
        DrawRow(y);
        keptCode_ = code;
    } else {
        headRow_ = false;
        DrawRow(y);
        sets.next();
        ++rowsDone_;
    }
}

// Moves the row of TblHin9. An item missing from the master gives one blank, so its row still
// prints with its code.
std::string TFrmQrSet::ItemName(int code) {
    if (!TblHin9.locate("fCD", db::Value(code))) {
        return " ";
    }
    return FieldText(TblHin9.field("fMei"));
}

// Head and part rows share one set of labels, so each kind blanks the labels of the other. Values
// that belong to neither kind go to the base.
std::string TFrmQrSet::RowText(const ListLabelDef& def) {
    switch (def.value) {
        case ListValue::SetCode:
            return headRow_ ? FieldText("fCD") : " ";
        case ListValue::SetName:
            return headRow_ ? ItemName(ListTable().field("fCD").asInteger()) : " ";
        case ListValue::PartField:
            // For this value def.text holds a field name of the set table, such as fGyo, and not
            // text to print.
            return headRow_ ? " " : FieldText(def.text);
        case ListValue::PartName:
            return headRow_ ? " " : ItemName(ListTable().field("fHinCD").asInteger());
        default:
            return MasterListBase::RowText(def);
    }
}

TFrmQrSya::TFrmQrSya(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrSya, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblSya), "fCD", "自社名マスターリスト");
}

TFrQrTisB4::TFrQrTisB4(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrQrTisB4, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblTis), "fTeiCD", "提出先マスターリスト");
    // Runs when the form is made, so the printer is already turned before SetRange or PrintList is
    // called.
    TurnPrinterLandscape();
    groups_ = &ReadsAlso(core::TablePlace::Of(dbm.TblGrp));
}

TFrQrHsyB4::TFrQrHsyB4(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrQrHsyB4, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblHsy), "fCD", "品種マスターリスト");
    TurnPrinterLandscape();
    // The rows hold only the formula's number in fFTanCD. Its name comes from this second table.
    formulas_ = &ReadsAlso(core::TablePlace::Of(dbm.TblFuk));
}

TFrmQrHme::TFrmQrHme(core::TFrmDbm& dbm, print::PrinterPage* printer)
    : MasterListBase(MasterListForm::TFrmQrHme, dbm, printer) {
    SetListTable(core::TablePlace::Of(dbm.TblHme), "fCD", "分類マスターリスト");
}

}  // namespace printing
