#include "printing/reportrun.h"

#include <algorithm>
#include <filesystem>

#include "core/itemtree.h"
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
MadeReportForm madeForm(std::unique_ptr<Form> form) {
    Form* f = form.get();
    return {std::move(form), [f] { f->PrintPages(); }};
}

MadeReportForm makeEstimateReport(const ReportFormSources& s) {
    return madeForm(std::make_unique<TFrmQr1>(s.Tables));
}

MadeReportForm makeCostReport(const ReportFormSources& s) {
    if (s.Run.Cost == nullptr) {
        throw ReportNotAvailable("原価明細書の印刷に使う表がありません");
    }
    auto form = std::make_unique<TFrmQr3>(*s.Run.Cost);
    if (s.Request.Settings.LabourFactorMode) {
        form->LabourFactorMode = static_cast<std::int16_t>(*s.Request.Settings.LabourFactorMode);
    }
    return madeForm(std::move(form));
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
    return madeForm(std::make_unique<TFrmQr6>(gridOf(s)));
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

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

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

PreparedReportTables::PreparedReportTables(ReportRunTables& tables, char kind, bool allItems)
    : tables_(tables), hatWasOpen_(tables.Hat.active()), context_{tables.Ken,  tables.Kbn, tables.Mei,
                                                                  tables.Prh,  tables.Hat, tables.Settings,
                                                                  tables.MisNo} {
    try {
        db::Table& ken = tables.Ken;
        if (!ken.active()) {
            ken.open();
        }
        ken.refresh();
        ken.findKey({tables.MisNo});

        db::Table& kbn = tables.Kbn;
        db::Table& mei = tables.Mei;
        kbn.close();
        if (tables.Settings.fJyun() == 0) {
            int counter = 0;
            core::NumberPrintOrder(tables.Calc, tables.MisNo, 0, counter);
            kbn.setIndexName("KbnIX3");
        } else {
            kbn.setIndexName("KbnIX2");
        }
        kbn.open();
        kbn.setRange({tables.MisNo}, {tables.MisNo});
        const bool printedOnly = kind == '1' && !allItems;
        kbn.setFilter([printedOnly](db::Table& t) {
            return t.field("fFLG").asInteger() == 1 && (!printedOnly || t.field("fPrtFlg").asInteger() == 0);
        });
        kbn.setFiltered(true);
        kbn.refresh();
        kbn.first();

        mei.close();
        mei.setIndexName("");
        mei.open();
        if (kind != '2') {
            const int first = kbn.eof() ? 0 : kbn.field("fKouNo").asInteger();
            mei.setRange({tables.MisNo, first}, {tables.MisNo, first});
        }
        for (db::Table* t : {&tables.Prh, &tables.Mem, &tables.Hat}) {
            if (!t->active()) {
                t->open();
            }
        }
    } catch (...) {
        restore();
        throw;
    }
}

PreparedReportTables::~PreparedReportTables() {
    restore();
}

void PreparedReportTables::restore() {
    tables_.Ken.close();
    tables_.Kbn.close();
    tables_.Kbn.setIndexName("");
    tables_.Kbn.setFilter(nullptr);
    tables_.Kbn.setFiltered(false);
    tables_.Mei.close();
    tables_.Prh.close();
    tables_.Mem.close();
    if (!hatWasOpen_) {
        tables_.Hat.close();
    }
}

std::vector<int> PreparedReportTables::ItemDesigns() {
    std::vector<int> designs;
    db::Table& kbn = tables_.Kbn;
    for (kbn.first(); !kbn.eof(); kbn.next()) {
        designs.push_back(kbn.field("fLayout").asInteger());
    }
    kbn.first();
    return designs;
}

int RunEstimateReport(const ReportRunRequest& request, ReportRunTables& tables,
                      const ReportRunOutput& output) {
    const ReportFormMaker make = ReportFormFor(request.ReportKind);
    if (make == nullptr) {
        throw ReportNotAvailable(KindWord(request.ReportKind) + "の印刷はこのﾊﾞｰｼﾞｮﾝではまだできません");
    }
    PreparedReportTables prepared(tables, request.ReportKind, request.AllItems);
    std::vector<int> designs;
    if (request.ReportKind == '1' || request.ReportKind == '3') {
        designs = prepared.ItemDesigns();
    }
    const HeaderLabelSources header{tables.Ken,      tables.Mei,   tables.Mem,       tables.Sya,
                                    tables.Settings, tables.MisNo, tables.Materials, {}};

    MadeReportForm made = make(ReportFormSources{prepared.Tables(), request, tables});
    TFrmQr0* form = made.Form.get();
    const ReportSettings& s = request.Settings;
    form->PreviewMode = s.PreviewMode;
    form->UsePrinterPaper = s.UsePrinterPaper;
    form->ImageFileOutput = s.ImageFileOutput;
    form->ImageFileName = s.ImageFileName;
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
    form->QR0.PrinterSettings.FirstPage = request.Range.FromPage;
    form->QR0.PrinterSettings.LastPage = request.Range.ToPage;
    form->QR0.PrinterSettings.Copies = std::max(1, request.Range.Copies);
    form->Progress = output.Progress;
    form->ShowPreview = output.ShowPreview;
    form->MakePrinterSink = output.MakePrinterSink;
    form->Printer = output.Printer;
    form->PreviewRoot = output.PreviewRoot;
    form->HeaderSources = &header;
    if (const auto title = text::parseInt(tables.Ken.field("fPHyo").asString())) {
        form->CurrentPrintTitle = *title;
    }
    if (output.FormReady) {
        output.FormReady(*form);
    }

    const std::string ext = lowerExtension(request.LayoutFile);
    if (ext == ".rp5" || ext == ".rp4" || ext == ".rp2") {
        form->LoadLayout(request.LayoutFile, request.DesignDpi);
    } else {
        form->LoadLegacyLayout(request.LayoutFile, request.DesignDpi);
    }
    {
        const std::string name = std::filesystem::path(request.LayoutFile).filename().string();
        if (const auto refused = RowlessPageKindError(*form, designs, name)) {
            // The message's own leading line break: the error box puts one before every text.
            throw LayoutRefused(refused->substr(refused->starts_with("\r\n") ? 2 : 0));
        }
    }
    // The reader may have moved the tables it read the header values from.
    tables.Kbn.first();
    tables.Ken.findKey({tables.MisNo});
    made.PrintPages();
    return form->Tag;
}

}  // namespace printing
