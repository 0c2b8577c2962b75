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
    : QDialog(parent), host_(host), dbm_(dbm), list_(list) {
    setObjectName(QStringLiteral("FrmPg7"));
    setWindowTitle(qs("件名一覧表　印刷"));
    QFont font(qs("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);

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

    GroupBox2 = new QGroupBox(qs("ﾚﾎﾟｰﾄ ﾌｧｲﾙ"), this);
    auto* files = new QGridLayout(GroupBox2);
    LbKami = new QLabel(GroupBox2);
    ListBox1 = new QListWidget(GroupBox2);
    files->addWidget(new QLabel(qs("用紙ｻｲｽﾞ"), GroupBox2), 0, 0);
    files->addWidget(LbKami, 0, 1);
    files->addWidget(ListBox1, 1, 0, 1, 2);
    files->setColumnStretch(1, 1);

    GroupBox3 = new QGroupBox(qs("ｵﾌﾟｼｮﾝ"), this);
    auto* options = new QVBoxLayout(GroupBox3);
    cbDefault = new QCheckBox(qs("ﾌﾟﾘﾝﾀの用紙設定に合わせて印刷する"), GroupBox3);
    options->addWidget(cbDefault);

    GrLGrid = new QGroupBox(qs("罫線 (ｸﾞﾘｯﾄﾞ) ｵﾌﾟｼｮﾝ"), this);
    auto* grid = new QVBoxLayout(GrLGrid);
    CbFPixel = new QCheckBox(qs("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"), GrLGrid);
    grid->addWidget(CbFPixel);

    BtnPrt = new QPushButton(qs("印刷(&P)"), this);
    Button2 = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    BtnPre = new QPushButton(qs("ﾌﾟﾚﾋﾞｭｰ(&W)"), this);
    Button1 = new QPushButton(qs("ﾌﾟﾘﾝﾀの設定(&T)..."), this);
    BtnPrt->setDefault(true);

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
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });
    connect(BtnPrt, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPrt); });
    connect(BtnPre, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPre); });
    connect(Button1, &QPushButton::clicked, this, &TFrmPg7::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog keeps its designed size whatever the screen's resolution.
    setFixedSize(sizeHint().expandedTo(QSize(368, 365)));
    FormCreate();
}

TFrmPg7::~TFrmPg7() = default;

void TFrmPg7::FormCreate() {
    Attributes.clear();
    ReportKind = 6;
    const int dpi = logicalDpiX();
    if (dpi == 120) {
        CbFPixel->setText(qs("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    } else if (dpi != 96) {
        CbFPixel->setEnabled(false);
    }
    ShowPrinterPapers();
    ListReportFiles();
}

void TFrmPg7::ListReportFiles() {
    const LayoutListing listing = ListLayoutFiles(host_.LayoutFolder(), ReportKind);
    {
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        Attributes.clear();
        for (const ListedLayout& file : listing.files) {
            ListBox1->addItem(qs(file.fileName));
            Attributes.push_back(file.attributes);
        }
    }
    if (listing.files.empty()) {
        BtnPrt->setEnabled(false);
        BtnPre->setEnabled(false);
    } else {
        ListBox1->setCurrentRow(0);
    }
    if (const std::string skipped = SkippedLayoutsMessage(listing.skipped); !skipped.empty()) {
        ui::messageBox(skipped, ui::MessageKind::Warning);
    }
}

void TFrmPg7::ShowPrinterPapers() {
    paperBox_->Show();
}

void TFrmPg7::cPNameChange(int index) {
    paperBox_->Change(index);
}

void TFrmPg7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (showHandlerAttached_) {
        FormShow();
    }
}

void TFrmPg7::FormShow() {
    if (ListBox1->currentRow() >= 0) {
        ListBox1Click();
    }
}

void TFrmPg7::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= static_cast<int>(Attributes.size())) {
        return;
    }
    const std::string& attributes = Attributes[static_cast<std::size_t>(row)];
    BtnPrt->setEnabled(true);
    BtnPre->setEnabled(true);
    CbFPixel->setEnabled(attributes.size() > 1 && attributes[1] != '1');
    LbKami->setText(qs(attributes.size() > 2 ? attributes.substr(2) : std::string()));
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
    const int row = ListBox1->currentRow();
    if (row < 0) {
        return;
    }
    std::string folder = host_.LayoutFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::string layout = folder + ui::str(ListBox1->item(row)->text());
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
        int dpi = logicalDpiX();
        if (CbFPixel->isEnabled() && CbFPixel->isChecked()) {
            dpi = dpi == 96 ? 120 : dpi == 120 ? 96 : dpi;
        }
        request.DesignDpi = dpi;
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
