/*
 * Runs one estimate report from request to tag. The kind picks a maker from a table; the reader is
 * then opened under that kind's rules, the maker builds the form, the request's settings go onto
 * it, the layout is loaded and the page loop starts. The form, the header sources and the layout
 * reader share the reader's cursors, so the run rewinds them between steps. A maker hands back the
 * form together with the tables or grid made just for it, and throws ReportNotAvailable before
 * building the form when a source it needs is null.
 */
#include "printing/reportrun.h"

#include "core/estimatereader.h"
#include "core/settingsrecord.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "printing/headerlabels.h"
#include "printing/materialreport.h"
#include "printing/tfrmqr1.h"
#include "printing/tfrmqr2.h"
#include "printing/tfrmqr3.h"
#include "printing/tfrmqr6.h"

namespace printing {

namespace {

template <typename Form>
MadeReportForm madeForm(std::unique_ptr<Form> form, std::vector<std::unique_ptr<db::Table>> own = {},
                        std::unique_ptr<MaterialGrid> grid = {}) {
    // Taken before the move, which changes the owner but not the address, so the lambda's pointer
    // is good for as long as the returned Form lives. The lambda also keeps the form's own type
    // for the PrintPages call, as the struct holds it as a TFrmQr0.
    Form* f = form.get();
    return {std::move(own), std::move(grid), std::move(form), [f] { f->PrintPages(); }};
}

MadeReportForm makeEstimateReport(const ReportFormSources& s) {
    return madeForm(std::make_unique<TFrmQr1>(s.Tables));
}

MadeReportForm makeCostReport(const ReportFormSources& s) {
    if (s.Run.Cost == nullptr) {
        throw ReportNotAvailable("原価明細書の印刷に使う表がありません");
    }
    const CostReportSources& cost = *s.Run.Cost;
    std::vector<std::unique_ptr<db::Table>> own;
    // The order matters: own[0] is Hme and own[1] is Hsy in the form's sources below. The tables
    // sit on the heap, so references to them survive the vector's move into the result.
    for (const core::TablePlace* place : {&cost.Hme, &cost.Hsy}) {
        own.push_back(std::make_unique<db::Table>(*place->Session, place->Database, place->Table));
    }
    const core::CalcTables& calc = s.Run.Calc;
    auto form = std::make_unique<TFrmQr3>(
        CostReportTables{s.Reader.Items(), s.Reader.Lines(), s.Reader.Suppliers(), *own[0], *own[1],
                         s.Reader.PrintHeaders(), calc.work, calc.workDatabase, s.Run.MisNo, cost.HikCD});
    if (s.Request.Settings.LabourFactorMode) {
        form->LabourFactorMode = static_cast<std::int16_t>(*s.Request.Settings.LabourFactorMode);
    }
    return madeForm(std::move(form), std::move(own));
}

const MaterialGrid& gridOf(const ReportFormSources& s) {
    if (s.Run.Grid == nullptr) {
        throw ReportNotAvailable("材料集計が実行されていません");
    }
    return *s.Run.Grid;
}

MadeReportForm makeMaterialReport(const ReportFormSources& s) {
    return madeForm(std::make_unique<TFrmQr2>(gridOf(s)));
}

MadeReportForm makePurchaseOrder(const ReportFormSources& s) {
    // The supplier look-up goes to the reader's cursor, not to the table object the grid names.
    auto grid = std::make_unique<MaterialGrid>(gridOf(s));
    // Only the copy is redirected, so the caller's grid keeps its suppliers; a grid without
    // suppliers stays without.
    if (grid->Suppliers != nullptr) {
        grid->Suppliers = &s.Reader.Suppliers();
    }
    // Built on the heap copy, whose address stays the same when its owner moves into OwnGrid.
    auto form = std::make_unique<TFrmQr6>(*grid);
    return madeForm(std::move(form), {}, std::move(grid));
}

// Every report kind's form, in one place: a kind's form joins as one entry.
struct KindForm {
    char kind;
    ReportFormMaker make;
};
constexpr KindForm kKindForms[] = {
    {'1', &makeEstimateReport},
    {'2', &makeMaterialReport},
    {'3', &makeCostReport},
    {'5', &makePurchaseOrder},
};

}  // namespace

// Swaps the outer bytes and leaves the middle one: 0xFF8000 gives 0x000000, 0x8000 and 0xFF,
// together 0x0080FF. Bits above the low 24 are dropped.
print::Color ColourOfRgb(unsigned rgb) {
    // The pages take colours with red in the low byte.
    return static_cast<print::Color>(((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu));
}

ReportFormMaker ReportFormFor(char kind) {
    for (const KindForm& k : kKindForms) {
        if (k.kind == kind) {
            return k.make;
        }
    }
    return nullptr;
}

core::EstimateReadRules ReportReadRules(const core::SettingsRecord& settings, char kind, bool allItems) {
    return {.NumberedPrintOrder = settings.fJyun() == 0, .PrintedItemsOnly = kind == '1' && !allItems};
}

int RunEstimateReport(const ReportRunRequest& request, ReportRunTables& tables,
                      const ReportRunOutput& output) {
    // Settled before the reader is made, so a kind without a form fails before the run touches a
    // table.
    const ReportFormMaker make = ReportFormFor(request.ReportKind);
    if (make == nullptr) {
        throw ReportNotAvailable(KindWord(request.ReportKind) + "の印刷はこのﾊﾞｰｼﾞｮﾝではまだできません");
    }
    core::EstimateReader reader(tables.Calc, tables.Places, tables.MisNo,
                                ReportReadRules(tables.Settings, request.ReportKind, request.AllItems));
    db::Table& ken = reader.Header();
    db::Table& kbn = reader.Items();
    // Every report reads the print headers, memos and suppliers; a missing one stops the run here.
    const EstimateReportTables prepared{
        ken, kbn, reader.Lines(), reader.PrintHeaders(), reader.Suppliers(), tables.Settings, tables.MisNo};
    reader.Memos();
    if (request.ReportKind == '2') {
        // The material summary reads no item's lines: its header names the summarised items
        // from the link lines of the whole estimate.
        reader.RangeAllLines();
    }
    // One design number per item, in the reader's order and with repeats, for LoadRunLayout; it
    // stays empty for kinds '2' and '5'.
    std::vector<int> designs;
    if (request.ReportKind == '1' || request.ReportKind == '3') {
        for (kbn.first(); !kbn.eof(); kbn.next()) {
            designs.push_back(kbn.field("fLayout").asInteger());
        }
        kbn.first();
    }
    db::Table sya(*tables.Sya.Session, tables.Sya.Database, tables.Sya.Table);
    const HeaderLabelSources header{
        ken, reader.Lines(), reader.Memos(), sya, tables.Settings, tables.MisNo, tables.Materials, {}};

    // Declared after the reader, the prepared tables and the header sources, so it is destroyed
    // before them, on a throw too. The ReportFormSources temporary ends with this statement: a
    // maker may pass on what it refers to, but must not keep the struct itself.
    MadeReportForm made = make(ReportFormSources{prepared, request, tables, reader});
    TFrmQr0* form = made.Form.get();
    const ReportSettings& s = request.Settings;
    form->PreviewMode = s.PreviewMode;
    form->UsePrinterPaper = s.UsePrinterPaper;
    form->ImageFileOutput = s.ImageFileOutput;
    form->ImageFileName = s.ImageFileName;
    // An optional setting that the request leaves empty keeps the form's own value, here and for
    // the negative mode and colour.
    if (s.PrintSubmitDate) {
        form->PrintSubmitDate = *s.PrintSubmitDate;
    }
    form->GroupItemNames = s.GroupItemNames;
    if (s.NegativeMode) {
        form->NegativeMode = *s.NegativeMode;
    }
    if (s.NegativeColour) {
        form->NegativeColour = ColourOfRgb(*s.NegativeColour);
    }
    form->QR0.ReportTitle = request.PrinterTitle;
    form->QR0.FileTitle = request.FileTitle;
    form->PageNote = request.PageNote;
    form->SetPrintRange(request.Range);
    form->Progress = output.Progress;
    form->ShowPreview = output.ShowPreview;
    form->MakePrinterSink = output.MakePrinterSink;
    form->Printer = output.Printer;
    form->PreviewRoot = output.PreviewRoot;
    form->HeaderSources = &header;
    // A field that does not parse as a number leaves CurrentPrintTitle as the form set it.
    if (const auto title = text::parseInt(ken.field("fPHyo").asString())) {
        form->CurrentPrintTitle = *title;
    }
    if (output.FormReady) {
        output.FormReady(*form);
    }

    const std::optional<std::string> refused =
        form->LoadRunLayout(request.LayoutFile, request.DesignDpi, designs, true);
    // Comes before the refusal is thrown, so the notes are passed on even when the layout cannot
    // be used.
    if (!form->PictureNotes.empty() && output.PicturesLeftOut) {
        output.PicturesLeftOut(form->PictureNotes);
    }
    if (refused) {
        throw LayoutRefused(*refused);
    }
    // The layout reader may have moved the cursors it read the header values from.
    kbn.first();
    ken.findKey({tables.MisNo});
    made.PrintPages();
    return form->Tag;
}

}  // namespace printing
