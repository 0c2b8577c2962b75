#include "printing/tfrmpg7.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/tfrmdbm.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/layoutslots.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmprv2.h"
#include "printing/tfrmqr7.h"

namespace printing {

using ui::qs;

TFrmPg7::TFrmPg7(ListPrintHost& host, core::TFrmDbm& dbm, const EstimateListView& list, QWidget* parent,
                 const print::PrinterCatalog* catalog, QPrinter* printer)
    : LayoutListDialog(host, parent), dbm_(dbm), list_(list) {
    setObjectName(QStringLiteral("FrmPg7"));
    setWindowTitle(qs("件名一覧表　印刷"));

    GroupBox1 = new QGroupBox(qs("ﾌﾟﾘﾝﾀ"), this);
    auto* printerBox = new QGridLayout(GroupBox1);
    LPrtName = new QLabel(GroupBox1);
    cPName = new QComboBox(GroupBox1);
    cPName->setMinimumWidth(161);
    printerBox->addWidget(new QLabel(qs("ﾌﾟﾘﾝﾀ名"), GroupBox1), 0, 0);
    printerBox->addWidget(LPrtName, 0, 1);
    printerBox->addWidget(new QLabel(qs("用紙ｻｲｽﾞ"), GroupBox1), 1, 0);
    printerBox->addWidget(cPName, 1, 1);
    printerBox->setColumnStretch(1, 1);
    paperBox_ = std::make_unique<PrinterPaperBox>(*LPrtName, *cPName, catalog, printer);

    createLayoutList();
    Button1 = new QPushButton(qs("ﾌﾟﾘﾝﾀの設定(&T)..."), this);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox2, 1);
    left->addWidget(GroupBox3);
    left->addWidget(GrLGrid);
    auto* right = new QVBoxLayout;
    right->addWidget(BtnPrt);
    right->addWidget(Button2);
    right->addSpacing(12);
    right->addWidget(BtnPre);
    right->addWidget(Button1);
    right->addStretch();
    auto* root = new QHBoxLayout(this);
    root->addLayout(left, 1);
    root->addLayout(right);

    connect(cPName, &QComboBox::activated, this, &TFrmPg7::cPNameChange);
    connect(BtnPrt, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPrt); });
    connect(BtnPre, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPre); });
    connect(Button1, &QPushButton::clicked, this, &TFrmPg7::Button1Click);

    // The dialog keeps its designed size whatever the screen's resolution.
    setFixedSize(sizeHint().expandedTo(QSize(368, 365)));
    FormCreate();
}

TFrmPg7::~TFrmPg7() = default;

void TFrmPg7::FormCreate() {
    Attributes.clear();
    ReportKind = 6;
    FitResolutionOption();
    ShowPrinterPapers();
    ListReportFiles();
}

void TFrmPg7::ListReportFiles() {
    fillLayoutList(ReportKind);
}

void TFrmPg7::ShowPrinterPapers() {
    paperBox_->Show();
}

void TFrmPg7::cPNameChange(int index) {
    paperBox_->Change(index);
}

void TFrmPg7::stepAside(bool aside) {
    // QDialog::hide() would end the modal loop of exec(): the dialog is to come back after the run
    // or the printer set-up, so only the window goes.
    // Some window systems map a window shown again at its client area's place, which moves it down
    // by its title bar each time: it comes back where its frame was.
    if (aside) {
        asideAt_ = frameGeometry().topLeft();
        QWidget::setVisible(false);
    } else {
        show();
        if (asideAt_) {
            move(*asideAt_);
            asideAt_.reset();
        }
        raise();
        activateWindow();
    }
}

void TFrmPg7::Button1Click() {
    showHandlerAttached_ = false;
    struct Back {
        TFrmPg7& dialog;
        ~Back() {
            dialog.stepAside(false);
            dialog.showHandlerAttached_ = true;
        }
    };
    stepAside(true);
    const Back back{*this};
    host_.PrtDlg1() = PrintRangeSettings{};
    if (host_.PrinterSetup()) {
        ShowPrinterPapers();
    }
}

void TFrmPg7::FormClose() {
    // The data module's supplier table is not this dialog's: another window may be using it.
    Attributes.clear();
}

void TFrmPg7::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFrmPg7::BtnPreClick(QPushButton* sender) {
    if (ListBox1->currentRow() < 0) {
        return;
    }
    const std::string layout = chosenLayoutFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(layout), ec)) {
        ui::messageBox("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません", ui::MessageKind::Warning);
        return;
    }
    const bool preview = sender == BtnPre;

    auto progress = std::make_unique<TFrmPMsg2>(this);
    progress->setWindowTitle(qs(preview ? "ﾌﾟﾚﾋﾞｭｰ準備中..." : "印刷中..."));
    progress->LName->setText(QString());
    progress->Report = nullptr;
    progress->show();
    progress->repaint();

    Tag = 0;
    // Every step from hiding the dialog on is undone, whatever happens: the dialog back, the
    // progress dialog freed, the range and copies reset (unless the preview asked for the print).
    // The list reads the masters on table objects of its own.
    struct CleanUp {
        TFrmPg7& dialog;
        std::unique_ptr<TFrmPMsg2>& progress;
        ~CleanUp() {
            dialog.stepAside(false);
            if (progress) {
                progress->Report = nullptr;
            }
            progress.reset();
            if (dialog.Tag != kPrintFromPreview) {
                dialog.host_.PrtDlg1() = PrintRangeSettings{};
            }
        }
    };
    {
        CleanUp cleanUp{*this, progress};
        stepAside(true);

        EstimateListRequest request;
        request.LayoutFile = layout;
        request.DesignDpi = designDpi();
        request.PreviewMode = preview;
        request.UsePrinterPaper = cbDefault->isChecked();
        request.Range = host_.PrtDlg1();

        TFrmPMsg2* shown = progress.get();
        try {
            Tag = RunEstimateList(request, list_, EstimateListTablesOf(dbm_), [this, shown](TFrmQr7& form) {
                shown->LName->setText(qs(kEstimateListTitle));
                shown->Report = &form;
                shown->repaint();
                form.Progress = shown;
                QWidget* owner = parentWidget();
                form.ShowPreview = [owner](const print::PreviewStore& pages) {
                    return ShowPreviewWindow(pages, owner);
                };
                // As the program's open shows a reader's warning: a beep and the single button Yes.
                form.Warn = [](const std::string& text) {
                    ui::messageBox(ui::Message{text, {}, ui::MessageKind::Warning, ui::Buttons::Yes, true});
                };
                // The files in a list that scrolls: a box naming many would not fit the screen.
                form.ShowDamagedFiles = [](const std::vector<std::string>& files) {
                    ui::Message message{std::string(kDamagedFilesHeading),
                                        {},
                                        ui::MessageKind::Warning,
                                        ui::Buttons::Yes,
                                        true};
                    message.list = files;
                    ui::messageBox(message);
                };
                if (PrepareReport) {
                    PrepareReport(form);
                }
            });
        } catch (const EstimateListLayoutRefused& e) {
            ui::messageBox(e.what(), ui::MessageKind::Warning);
            return;
        }
    }
    if (Tag == kPrintFromPreview) {
        // Print asked from the preview: the same list prints with the same range and copies.
        BtnPreClick(BtnPrt);
    }
}

}  // namespace printing
