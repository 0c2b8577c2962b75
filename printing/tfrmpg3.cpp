#include "printing/tfrmpg3.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

#include "core/tfrmdbm.h"
#include "core/ui/entrybox.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/listrunsteps.h"
#include "printing/masterlistrun.h"
#include "printing/nothingtoprint.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmprv2.h"

namespace printing {

using ui::qs;

int RunMasterListForm(const MasterListRunRequest& request, core::TFrmDbm& dbm, TFrmPMsg2& progress,
                      QWidget* owner) {
    std::unique_ptr<MasterListBase> form = MakeMasterListForm(request.ListNo, request.B4, dbm);
    int last = request.Last;
    SetMasterListRange(*form, request.ListNo, request.First, last, request.Columns);
    struct Unlink {
        TFrmPMsg2& dialog;
        ~Unlink() { dialog.Report = nullptr; }
    } unlink{progress};
    progress.Report = form.get();
    form->SetPrintRange(request.Range);
    form->QR0.ReportTitle = request.Title;
    form->PreviewMode = request.Preview;
    form->Progress = &progress;
    form->ShowPreview = [owner](const print::PreviewStore& pages) { return ShowPreviewWindow(pages, owner); };
    form->PrintList();
    return form->Tag;
}

TFrmPg3::TFrmPg3(MasterListDialogHost& host, QWidget* parent, const print::PrinterCatalog* catalog,
                 QPrinter* printer)
    : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("FrmPg3"));
    resize(353, 207);

    GroupBox3 = new QGroupBox(qs("ﾌﾟﾘﾝﾀ"), this);
    auto* pg = new QGridLayout(GroupBox3);
    Label7 = new QLabel(qs("ﾌﾟﾘﾝﾀ名"), GroupBox3);
    LPrtName = new QLabel(GroupBox3);
    Label2 = new QLabel(qs("用紙ｻｲｽﾞ"), GroupBox3);
    cPName = new QComboBox(GroupBox3);
    cPName->setMinimumWidth(161);
    pg->addWidget(Label7, 0, 0);
    pg->addWidget(LPrtName, 0, 1);
    pg->addWidget(Label2, 1, 0);
    pg->addWidget(cPName, 1, 1);
    paperBox_ = std::make_unique<PrinterPaperBox>(*LPrtName, *cPName, catalog, printer);

    GroupBox1 = new QGroupBox(qs("範囲指定"), this);
    auto* rl = new QHBoxLayout(GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Label1 = new QLabel(qs("～"), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    for (QLineEdit* e : {Edit1, Edit2}) {
        e->setMaxLength(3);
        e->setFixedWidth(49);
        e->installEventFilter(this);
    }
    rl->addWidget(Edit1);
    rl->addWidget(Label1);
    rl->addWidget(Edit2);

    GroupBox2 = new QGroupBox(qs("カラム"), this);
    auto* cl = new QHBoxLayout(GroupBox2);
    Edit3 = new QSpinBox(GroupBox2);
    // 0 stays in the box as typed and is refused when the list runs: a box that put the value
    // before back in its place would print a count the user did not choose.
    Edit3->setRange(0, 9);
    Edit3->setValue(1);
    Edit3->setFixedWidth(48);
    UpDown1 = Edit3;
    cl->addWidget(Edit3);

    RgPaper1 = new QGroupBox(qs("帳票の種類"), this);
    RgPaper1Items = new QButtonGroup(this);
    auto* kl = new QVBoxLayout(RgPaper1);
    const char* kinds[] = {"A4　　 （よく使う項目だけを印刷します）", "B4横　（全ての項目を印刷します）"};
    for (int i = 0; i < 2; ++i) {
        auto* rb = new QRadioButton(qs(kinds[i]), RgPaper1);
        RgPaper1Items->addButton(rb, i);
        kl->addWidget(rb);
    }
    RgPaper1Items->button(0)->setChecked(true);

    BtnPrt = new QPushButton(qs("印刷(&P)"), this);
    BtnPrt->setDefault(true);
    Button2 = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    BtnPre = new QPushButton(qs("ﾌﾟﾚﾋﾞｭｰ(&W)"), this);
    BtnSet = new QPushButton(qs("ﾌﾟﾘﾝﾀの設定..."), this);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox3);
    auto* middle = new QHBoxLayout;
    middle->addWidget(GroupBox1);
    middle->addWidget(GroupBox2);
    middle->addStretch();
    left->addLayout(middle);
    left->addWidget(RgPaper1);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(BtnPrt);
    right->addWidget(Button2);
    right->addSpacing(12);
    right->addWidget(BtnPre);
    right->addWidget(BtnSet);
    right->addStretch();
    auto* root = new QHBoxLayout(this);
    root->addLayout(left, 1);
    root->addLayout(right);

    connect(cPName, &QComboBox::activated, this, &TFrmPg3::cPNameChange);
    connect(RgPaper1Items, &QButtonGroup::idClicked, this, &TFrmPg3::ChooseFormPaper);
    connect(BtnPrt, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPrt); });
    connect(BtnPre, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPre); });
    connect(BtnSet, &QPushButton::clicked, this, &TFrmPg3::BtnSetClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TFrmPg3::~TFrmPg3() {
    // The paper kind chose a paper for this list's runs only: the next lists and reports find the
    // printer's paper as the user had it.
    if (paperBeforeKind_) {
        paperBox_->RestorePaper(*paperBeforeKind_);
    }
}

void TFrmPg3::ChooseFormPaper(int kind) {
    // Each form is drawn for its paper: the A4 form for A4, the B4 form for B4 landscape.
    const QPageSize before = paperBox_->CurrentPaper();
    if (paperBox_->ChoosePaper(kind == 1 ? QPageSize::JisB4 : QPageSize::A4) && !paperBeforeKind_) {
        paperBeforeKind_ = before;
    }
}

void TFrmPg3::FormCreate() {
    ShowPrinterPapers();
}

void TFrmPg3::PrepareForList(int no) {
    const MasterListEntry* list = FindMasterList(no);
    if (list == nullptr) {
        return;
    }
    ListNo = static_cast<std::int16_t>(no);
    setWindowTitle(qs(list->dialogCaption));
    if (!list->columns) {
        // The column count stays at 1.
        GroupBox2->setVisible(false);
    }
    if (!list->b4Form) {
        // Only the A4 layout: the paper kind is cut off.
        RgPaper1->setVisible(false);
        RgPaper1->setEnabled(false);
        adjustSize();
    }
    // The form shown first is drawn for A4: it prints on A4 whatever paper the printer has, unless
    // the user chooses another one in the paper list.
    ChooseFormPaper(RgPaper1->isEnabled() ? RgPaper1Items->checkedId() : 0);
}

void TFrmPg3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (showHandlerAttached_) {
        FormShow();
    }
}

void TFrmPg3::FormShow() {
    int digits = 3;
    if (ListNo == 8 || ListNo == 14) {
        digits = 2;
    } else if (ListNo >= 9 && ListNo <= 13) {
        digits = 4;
    } else if (ListNo == 15) {
        digits = 5;
    }
    Edit1->setMaxLength(digits);
    Edit2->setMaxLength(digits);
    if (ListNo == 11) {
        GroupBox1->setTitle(qs("範囲指定（品種）"));
    }
}

bool TFrmPg3::Edit1KeyPress(QChar key) {
    const char16_t c = key.unicode();
    if (c == 8 || c == 13 || c == 27 || (c >= u'0' && c <= u'9')) {
        return false;
    }
    QApplication::beep();
    return true;
}

bool TFrmPg3::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Editing and moving keys carry no text and always pass.
        if (!key->text().isEmpty() && Edit1KeyPress(key->text().front())) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPg3::BtnPreClick(QPushButton* sender) {
    const std::optional<CodeRange> range = ReadCodeRange(ui::str(Edit1->text()), ui::str(Edit2->text()));
    if (!range) {
        ui::messageBox("\r\n行範囲指定の誤り", ui::MessageKind::Warning);
        return;
    }
    const MasterListEntry* list = FindMasterList(ListNo);
    if (list == nullptr) {
        return;
    }
    if (!GroupBox2->isHidden() && (!Edit3->hasAcceptableInput() || Edit3->value() < 1)) {
        // The count shown is the count used: 0, or a box left empty (which still holds the value
        // before), is said rather than run.
        core::RefuseEntry(Edit3, kColumnCountMessage, ui::MessageKind::Warning);
        return;
    }
    const bool preview = sender == BtnPre;
    MasterListRunRequest request;
    request.ListNo = ListNo;
    request.B4 = list->b4Form && RgPaper1->isEnabled() && RgPaper1Items->checkedId() == 1;
    request.First = range->first;
    request.Last = range->last;
    request.Columns = Edit3->value();
    request.Preview = preview;
    request.Title = MasterListJobTitle(*list);
    request.Range = host_.PrtDlg1();

    // From here on every way out frees the progress dialog, puts the own-company table back as it
    // was, shows the dialog again and (unless the preview asked for a print) resets the page range
    // and copies.
    try {
        RunWithProgress(request);
    } catch (const MasterListError& e) {
        // A list that cannot be laid out on this paper or in these columns: said, nothing run.
        ui::messageBox(e.what(), ui::MessageKind::Warning);
        return;
    } catch (const NothingToPrint& e) {
        ui::messageBox(e.what(), ui::MessageKind::Information);
        return;
    }
    if (Tag == kPrintFromPreview) {
        // The same list once more as a print, with the page range and copies chosen before.
        BtnPreClick(BtnPrt);
    }
}

void TFrmPg3::RunWithProgress(const MasterListRunRequest& request) {
    ListRun run(*this, Tag, host_.PrtDlg1(), request.Preview, request.Title);
    Tag = RunList ? RunList(request, run.Progress())
                  : RunMasterListForm(request, host_.Dbm(), run.Progress(), this);
}

void TFrmPg3::BtnSetClick() {
    if (PrinterSetupAside(*this, showHandlerAttached_, host_.PrtDlg1(),
                          [this] { return host_.PrinterSetup(); })) {
        paperBeforeKind_.reset();
        ShowPrinterPapers();
    }
}

void TFrmPg3::ShowPrinterPapers() {
    paperBox_->Show();
}

void TFrmPg3::cPNameChange(int index) {
    paperBox_->Change(index);
    paperBeforeKind_.reset();
}

}  // namespace printing
