/*
 * Runs the print dialog of an estimate: the constructor builds the widgets and loads the layout
 * slots from the header table, showing the dialog picks a slot for the current report kind, and a
 * print or preview turns slot and options into one run request for the host. RepGrd1 and
 * RepSaveFlags hold the slots in memory while the dialog is open, and the handlers write them back
 * to the header at different moments. A changed slot name has to pass through RefreshFileInfo
 * before the buttons are worked out again. The report kind has to be set between construction and
 * showing, and showHandlerAttached_ keeps a dialog that returns from a run from choosing its slot
 * anew.
 */
#include "printing/tfrmpg1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/db/table.h"
#include "platform/text/datetime.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/materialreport.h"
#include "printing/pdfprinterfile.h"

namespace printing {

namespace {

using ui::qs;

// A click on the colour swatch.
class Pg1Swatch final : public QFrame {
public:
    // The callback is taken by value and moved into the frame, so whatever it captures must live
    // as long as the swatch. An empty callback is allowed and makes the swatch inert.
    Pg1Swatch(QWidget* parent, std::function<void()> onClick)
        : QFrame(parent), onClick_(std::move(onClick)) {}

protected:
    // Reacts to the release of whichever mouse button, after the frame's own handling.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        if (onClick_) {
            onClick_();
        }
    }

private:
    std::function<void()> onClick_;
};

// The mask drops everything above the 24 colour bits, and padding to six digits keeps the style
// sheet colour valid: 0x00FF00 would print as "ff00" and becomes "#00ff00".
void paintSwatch(QFrame* frame, unsigned colour) {
    frame->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid black;")
                             .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

// Looks up the first field by name and counts on from its position, so the numbered fields of a
// series must stand next to each other in the table. `n` is zero-based: "fPPat1" with 3 gives the
// field three places after fPPat1.
int headerFieldIndex(db::Table& header, std::string_view first, int n) {
    return header.field(first).index() + n;
}

}  // namespace

// Fills no lines and stores nothing itself: Button2Click adds the checkable items before exec()
// and reads the ticks back after an accepted close.
TFrSelRep::TFrSelRep(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs("保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(qs("見積書をﾚﾎﾟｰﾄﾌｧｲﾙ付きで保存する場合"), this));
    root->addWidget(new QLabel(qs("保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択してください。"), this));
    CkRep2 = new QListWidget(this);
    root->addWidget(CkRep2);
    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(qs("OK"), this);
    BtnCancel = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    BtnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    root->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The host is kept by reference and must outlive the dialog. Signals are connected after all
// widgets exist, and FormCreate comes last because it fills those widgets from the host.
TFrmPg1::TFrmPg1(PrintDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setWindowTitle(qs("印刷"));
    auto* root = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(qs("ﾌﾟﾘﾝﾀ"), this);
    auto* pg = new QGridLayout(printerBox);
    LPrtName = new QLabel(printerBox);
    cPName = new QComboBox(printerBox);
    // Works on the label and the combo box by reference, so both have to be created first. As a
    // member it is destroyed before the base class deletes the child widgets.
    paperBox_ = std::make_unique<PrinterPaperBox>(*LPrtName, *cPName);
    Button1 = new QPushButton(qs("ﾌﾟﾘﾝﾀの設定(&T)..."), printerBox);
    pg->addWidget(new QLabel(qs("ﾌﾟﾘﾝﾀ名"), printerBox), 0, 0);
    pg->addWidget(LPrtName, 0, 1);
    pg->addWidget(Button1, 0, 2);
    pg->addWidget(new QLabel(qs("用紙ｻｲｽﾞ"), printerBox), 1, 0);
    pg->addWidget(cPName, 1, 1, 1, 2);
    root->addWidget(printerBox);

    auto* slotBox = new QGroupBox(qs("ﾚﾎﾟｰﾄ ﾌｧｲﾙ"), this);
    auto* sg = new QGridLayout(slotBox);
    ListBox1 = new QListWidget(slotBox);
    LbKind = new QLabel(slotBox);
    LbKami = new QLabel(slotBox);
    Button6 = new QPushButton(qs("登録..."), slotBox);
    BtnDel = new QPushButton(qs("削除"), slotBox);
    BtInit = new QPushButton(qs("初期値読込"), slotBox);
    Button2 = new QPushButton(qs("見積書に保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択..."), slotBox);
    sg->addWidget(ListBox1, 0, 0, 6, 1);
    sg->addWidget(new QLabel(qs("種類"), slotBox), 0, 1);
    sg->addWidget(LbKind, 0, 2);
    sg->addWidget(new QLabel(qs("用紙ｻｲｽﾞ"), slotBox), 1, 1);
    sg->addWidget(LbKami, 1, 2);
    sg->addWidget(Button6, 2, 1, 1, 2);
    sg->addWidget(BtnDel, 3, 1, 1, 2);
    sg->addWidget(BtInit, 4, 1, 1, 2);
    sg->addWidget(Button2, 6, 0, 1, 3);
    sg->setColumnStretch(0, 1);
    // The kind and paper are set after the layout has sized the dialog: room for the longest.
    LbKind->setMinimumWidth(LbKind->fontMetrics().horizontalAdvance(qs("材料集計表")) + 4);
    LbKami->setMinimumWidth(LbKami->fontMetrics().horizontalAdvance(qs("ｶｽﾀﾑ 1000×1000")) + 4);
    root->addWidget(slotBox);

    cbDefault = new QCheckBox(qs("ﾌﾟﾘﾝﾀの用紙設定に合わせて印刷する"), this);
    cbOut = new QCheckBox(qs("ｲﾒｰｼﾞﾌｧｲﾙに出力"), this);
    CbDate = new QCheckBox(qs("提出日を印刷しない"), this);
    CbGroup = new QCheckBox(qs("品名をグルーピングする"), this);
    CbFPixel = new QCheckBox(qs("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"), this);
    for (QCheckBox* c : {cbDefault, cbOut, CbDate, CbGroup, CbFPixel}) {
        root->addWidget(c);
    }

    RbBukake1 = new QGroupBox(qs("工事項目の歩掛合計"), this);
    RbBukake1Items = new QButtonGroup(this);
    auto* bl = new QVBoxLayout(RbBukake1);
    for (int i = 0; i < 2; ++i) {
        auto* rb =
            new QRadioButton(qs(i == 0 ? "複合単価行の歩掛を含まない" : "複合単価行の歩掛を含む"), RbBukake1);
        // The button id is the value itself: BtnPreClick passes the checked id on as
        // labourFactorMode, so the order of the two texts must not change.
        RbBukake1Items->addButton(rb, i);
        bl->addWidget(rb);
    }
    RbBukake1Items->button(0)->setChecked(true);
    // Hidden from the start, so the mode stays 0 unless something else shows the group or checks
    // the second button.
    RbBukake1->setVisible(false);
    root->addWidget(RbBukake1);

    auto* fuRow = new QHBoxLayout;
    CbFu1 = new QCheckBox(qs("指定の色で印刷"), this);
    shFu1 = new Pg1Swatch(this, [this] { shFu1MouseUp(); });
    shFu1->setFixedSize(24, 16);
    paintSwatch(shFu1, negativeColour_);
    RbFu1 = new QRadioButton(qs("行全体"), this);
    RbFu2 = new QRadioButton(qs("数値のみ"), this);
    RbFu2->setChecked(true);
    // Matches the unticked CbFu1; CbFu1Click enables the pair from then on.
    RbFu1->setEnabled(false);
    RbFu2->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{CbFu1, shFu1, RbFu1, RbFu2}) {
        fuRow->addWidget(w);
    }
    fuRow->addStretch();
    root->addLayout(fuRow);

    RgKou = new QGroupBox(qs("工事項目内訳の印刷"), this);
    RgKouItems = new QButtonGroup(this);
    auto* kl = new QVBoxLayout(RgKou);
    for (int i = 0; i < 2; ++i) {
        auto* rb =
            new QRadioButton(qs(i == 0 ? "見積書の設定を使用する" : "全ての工事項目を印刷する"), RgKou);
        // Id 1 is what BtnPreClick tests to request all items.
        RgKouItems->addButton(rb, i);
        kl->addWidget(rb);
    }
    RgKouItems->button(0)->setChecked(true);
    root->addWidget(RgKou);

    auto* buttons = new QHBoxLayout;
    BtnPrt = new QPushButton(qs("印刷(&P)"), this);
    BtnPre = new QPushButton(qs("ﾌﾟﾚﾋﾞｭｰ(&W)"), this);
    BtnOk = new QPushButton(qs("OK"), this);
    BtnCancel = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    for (QPushButton* b : {BtnPrt, BtnPre, BtnOk, BtnCancel}) {
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    // This signal also fires when code changes the row, not just on a user's click. ListBox1Click
    // reads the row itself, so the argument is dropped.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });
    connect(Button6, &QPushButton::clicked, this, &TFrmPg1::Button6Click);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmPg1::BtnDelClick);
    connect(BtInit, &QPushButton::clicked, this, &TFrmPg1::BtInitClick);
    connect(Button2, &QPushButton::clicked, this, &TFrmPg1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmPg1::Button1Click);
    // `activated` reports a user's choice and stays silent when ShowPrinterPapers refills the box,
    // which keeps a refill from being taken for a change of paper.
    connect(cPName, &QComboBox::activated, this, &TFrmPg1::cPNameChange);
    connect(cbOut, &QCheckBox::clicked, this, &TFrmPg1::cbOutClick);
    connect(CbFu1, &QCheckBox::clicked, this, &TFrmPg1::CbFu1Click);
    // Print and preview share one handler that tells them apart by the button passed in.
    connect(BtnPrt, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPrt); });
    connect(BtnPre, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPre); });
    connect(BtnOk, &QPushButton::clicked, this, &TFrmPg1::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

// Loads names and save ticks from the header. It also overwrites ReportKind with '2' or '1'
// according to the active page, so a caller that wants another kind must set it after construction
// and before the dialog is shown.
void TFrmPg1::FormCreate() {
    for (RepSlot& slot : RepGrd1) {
        slot = RepSlot{};
    }
    ReportKind = host_.MaterialPageActive() ? '2' : '1';
    db::Table& header = host_.HeaderTable();
    ListBox1->clear();
    for (int n = 1; n <= SlotCount; ++n) {
        const std::string name = header.field(headerFieldIndex(header, "fPPat1", n - 1)).asString();
        ListBox1->addItem(qs(SlotLine(n, name)));
        RepGrd1[static_cast<std::size_t>(n - 1)].name = name;
        RepSaveFlags[static_cast<std::size_t>(n - 1)] =
            header.field(headerFieldIndex(header, "fPPatS1", n - 1)).asBool();
    }
    // Leaves no slot selected; FormShow makes the choice once the kind is final.
    ListBox1->setCurrentRow(-1);
    ShowPrinterPapers();
    // BtnPreClick can swap 96 and 120 dpi and nothing else. At 96 the box offers 120, at 120 its
    // text is turned round to offer 96, and at other resolutions it starts disabled.
    const int dpi = logicalDpiX();
    if (dpi == 120) {
        CbFPixel->setText(qs("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    } else if (dpi != 96) {
        CbFPixel->setEnabled(false);
    }
}

void TFrmPg1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // False while the dialog steps aside for a run or the printer set-up. Without this test the
    // return would run FormShow and replace the slot the user had chosen.
    if (showHandlerAttached_) {
        FormShow();
    }
}

// Kinds '1' to '3' each have a header field with the slot last used; the other kinds keep the slot
// already selected in the list, if there is one.
void TFrmPg1::FormShow() {
    setWindowTitle(qs(KindCaption(ReportKind)));
    std::optional<int> slot;
    db::Table& header = host_.HeaderTable();
    switch (ReportKind) {
        case '1':
            slot = SlotFromStored(header.field("fPPatNo").asString());
            break;
        case '2':
            slot = SlotFromStored(header.field("fZPatNo").asString());
            break;
        case '3':
            slot = SlotFromStored(header.field("fGPatNo").asString());
            break;
        default:
            if (SelectedSlot() > 0) {
                slot = SelectedSlot();
            }
            break;
    }
    // Has to come before the search for a printable slot below, which judges the entries of
    // RepGrd1 by what this call fills in.
    RefreshFileInfo();
    // An estimate that never printed this kind (a new one, or any estimate for purchase orders)
    // starts on the first layout that prints it, so a fresh installation prints at once.
    if (!slot) {
        slot = FirstPrintableSlot(RepGrd1, ReportKind);
    }
    {
        // Blocks the signal so that ListBox1Click does not run twice. The explicit call further
        // down is still needed, as the row may be the same as before and then no signal would
        // come.
        const QSignalBlocker block(ListBox1);
        ListBox1->setCurrentRow(slot ? *slot - 1 : -1);
    }
    if (!slot) {
        // ListBox1Click returns early without a selection, so both commands are switched off here.
        BtnPrt->setEnabled(false);
        BtnPre->setEnabled(false);
    }
    if (slot) {
        ListBox1Click();
    }
    RgKou->setEnabled(ReportKind == '1');
}

// The list counts rows from 0 and gives -1 for none, so adding 1 yields the slot number, with 0
// meaning no selection.
int TFrmPg1::SelectedSlot() const {
    return ListBox1->currentRow() + 1;
}

// The qualified call goes to the free function of the same name, which updates the grid for the
// current kind. Slots that cannot print this kind are then greyed by text colour alone, so they
// can still be selected, replaced or deleted.
void TFrmPg1::RefreshFileInfo() {
    printing::RefreshFileInfo(RepGrd1, host_.LayoutFolder(), ReportKind);
    for (int i = 0; i < SlotCount; ++i) {
        QListWidgetItem* item = ListBox1->item(i);
        const bool grey = !SlotPrintable(RepGrd1[static_cast<std::size_t>(i)], ReportKind);
        item->setForeground(grey ? palette().color(QPalette::Disabled, QPalette::Text)
                                 : palette().color(QPalette::Active, QPalette::Text));
    }
}

void TFrmPg1::ShowPrinterPapers() {
    paperBox_->Show();
}

void TFrmPg1::cPNameChange(int index) {
    paperBox_->Change(index);
}

// Derives buttons and labels from the grid entry of the selected slot. It reads no file, so after
// a name change RefreshFileInfo must have run first.
void TFrmPg1::ListBox1Click() {
    const int slot = SelectedSlot();
    if (slot <= 0) {
        return;
    }
    const RepSlot& s = RepGrd1[static_cast<std::size_t>(slot - 1)];
    // The image-file tick is part of the decision, which is why cbOutClick comes back through this
    // method.
    const SlotButtons b = ButtonsForSlot(s, ReportKind, cbOut->isChecked());
    BtnPrt->setEnabled(b.print);
    BtnPre->setEnabled(b.preview);
    if (b.print) {
        CbFPixel->setEnabled(b.pixel);
    }
    BtnDel->setEnabled(b.remove);
    if (!s.exists) {
        LbKami->clear();
        LbKind->clear();
    } else {
        LbKami->setText(qs(s.paper));
        if (const std::string word = KindWord(s.kind); !word.empty()) {
            LbKind->setText(qs(word));
        }
    }
}

// Keeps the visible line and the grid name in step. Nothing but the name changes here; the file
// details wait for the next RefreshFileInfo.
void TFrmPg1::setSlotLine(int slot, const std::string& name) {
    ListBox1->item(slot - 1)->setText(qs(SlotLine(slot, name)));
    RepGrd1[static_cast<std::size_t>(slot - 1)].name = name;
}

void TFrmPg1::selectSlot(int slot) {
    ListBox1->setCurrentRow(slot - 1);
    ListBox1->setFocus();
    // Called explicitly because setCurrentRow emits nothing when the row is already current, while
    // the slot's content may just have changed.
    ListBox1Click();
}

void TFrmPg1::Button6Click() {
    const int slot = SelectedSlot();
    if (slot <= 0) {
        return;
    }
    const std::string folder = host_.LayoutFolder();
    std::string chosen;
    if (ChooseLayoutFile) {
        chosen = ChooseLayoutFile(folder);
    } else {
        chosen = ui::str(QFileDialog::getOpenFileName(
            this, qs("ﾚﾎﾟｰﾄﾌｧｲﾙを選択"), qs(folder),
            qs("見積ｿﾞﾙﾃ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5);;見積ｿﾞﾙﾃ 5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4);;見積ｿﾞﾙﾃ 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2);;"
               "見積ｿﾞﾙﾃ 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.mrp);;見積ｿﾞﾙﾃ ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5 *.rp4 *.rp2 *.mrp)")));
    }
    if (chosen.empty()) {
        return;
    }
    // A layout of another kind is named as such: "already registered" alone reads as if the
    // dialog's kind had its layout.
    const auto otherKind = OtherKindNote(chosen, folder, ReportKind);
    // Refuses before the grid, the list or the header has been touched, so a failed registration
    // leaves the slot as it was.
    if (const auto error = RegistrationError(RepGrd1, chosen, folder)) {
        ui::messageBox(otherKind ? *error + "\r\n" + *otherKind : *error, ui::MessageKind::Error);
        return;
    }
    // The order matters: storeSlotName reads the name this call puts into the grid, and selectSlot
    // sets the buttons from the details RefreshFileInfo has just renewed.
    setSlotLine(slot, RegisteredName(chosen));
    storeSlotName(slot);
    RefreshFileInfo();
    selectSlot(slot);
    // A layout of another kind is registered all the same; the note merely tells the user.
    if (otherKind) {
        ui::messageBox("\r\n" + *otherKind, ui::MessageKind::Information);
    }
}

// Empties the slot in memory; the layout file stays on disk. The header keeps the old name until
// BtnOkClick writes it, or until storeSaveFlags does for a ticked slot, so cancelling straight
// after a deletion undoes it.
void TFrmPg1::BtnDelClick() {
    const int slot = SelectedSlot();
    if (slot <= 0) {
        return;
    }
    ListBox1->item(slot - 1)->setText(qs(std::to_string(slot)));
    RepGrd1[static_cast<std::size_t>(slot - 1)] = RepSlot{};
    BtnDel->setEnabled(false);
    BtnPrt->setEnabled(false);
    BtnPre->setEnabled(false);
    LbKami->clear();
    LbKind->clear();
}

// Puts the default names into the list and the grid without writing the header, and leaves the
// save ticks alone. As with a deletion, OK makes the change lasting.
void TFrmPg1::BtInitClick() {
    // Read before the list is cleared, since clearing drops the selection.
    const int slot = SelectedSlot();
    std::vector<std::string> names = host_.DefaultSlotNames();
    // Fills a short list with empty names and cuts a long one, so the indexing below stays in
    // range.
    names.resize(SlotCount);
    ListBox1->clear();
    for (int n = 1; n <= SlotCount; ++n) {
        ListBox1->addItem(qs(SlotLine(n, names[static_cast<std::size_t>(n - 1)])));
        RepGrd1[static_cast<std::size_t>(n - 1)].name = names[static_cast<std::size_t>(n - 1)];
    }
    RefreshFileInfo();
    if (slot > 0) {
        selectSlot(slot);
    }
}

void TFrmPg1::Button2Click() {
    std::vector<std::string> lines;
    for (int i = 0; i < SlotCount; ++i) {
        lines.push_back(ui::str(ListBox1->item(i)->text()));
    }
    // With a replacement chooser set, the sub-dialog is never opened; a nullopt leaves the ticks
    // and the header as they were.
    if (SelectSaveFlags) {
        if (auto flags = SelectSaveFlags(lines, RepSaveFlags)) {
            RepSaveFlags = *flags;
            storeSaveFlags();
        }
        return;
    }
    TFrSelRep sel(this);
    for (int i = 0; i < SlotCount; ++i) {
        // Passing the list as parent already inserts the item, so no separate add is needed.
        auto* item = new QListWidgetItem(qs(lines[static_cast<std::size_t>(i)]), sel.CkRep2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(RepSaveFlags[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    if (sel.exec() == QDialog::Accepted) {
        for (int i = 0; i < SlotCount; ++i) {
            RepSaveFlags[static_cast<std::size_t>(i)] = sel.CkRep2->item(i)->checkState() == Qt::Checked;
        }
        storeSaveFlags();
    }
}

void TFrmPg1::storeSaveFlags() {
    // The ticks are the estimate's from here, whether the print dialog is then closed with OK or
    // cancelled: a user who ticked and confirmed expects the layouts in the saved file. A ticked
    // slot keeps the layout it showed.
    db::Table& header = host_.HeaderTable();
    header.edit();
    for (int i = 0; i < SlotCount; ++i) {
        const bool ticked = RepSaveFlags[static_cast<std::size_t>(i)];
        header.field(headerFieldIndex(header, "fPPatS1", i)).setBool(ticked);
        // The name of an unticked slot is not written here, so a pending deletion or default in
        // such a slot still waits for OK.
        if (ticked) {
            header.field(headerFieldIndex(header, "fPPat1", i))
                .setString(RepGrd1[static_cast<std::size_t>(i)].name);
        }
    }
    header.post();
}

void TFrmPg1::storeSlotName(int slot) {
    // A layout registered is the estimate's from here, whether the dialog is then closed with OK
    // or cancelled (after the print it was registered for).
    db::Table& header = host_.HeaderTable();
    db::Field field = header.field(headerFieldIndex(header, "fPPat1", slot - 1));
    const std::string& name = RepGrd1[static_cast<std::size_t>(slot - 1)].name;
    // An unchanged name returns before edit(), as a write would mark the estimate changed for
    // nothing.
    if (field.asString() == name) {
        return;
    }
    header.edit();
    header.field(headerFieldIndex(header, "fPPat1", slot - 1)).setString(name);
    header.post();
}

void TFrmPg1::Button1Click() {
    // Cleared before the window goes and set again after it is back, because show() triggers
    // showEvent while stepAside is still running.
    showHandlerAttached_ = false;
    stepAside(true);
    // The set-up starts from default range settings, not from those of an earlier run.
    host_.PrtDlg1() = PrintRangeSettings{};
    try {
        if (host_.PrinterSetup()) {
            ShowPrinterPapers();
        }
    } catch (...) {
        // The window has to return on failure too; otherwise exec() would go on waiting for a
        // dialog that cannot be seen.
        stepAside(false);
        showHandlerAttached_ = true;
        throw;
    }
    stepAside(false);
    showHandlerAttached_ = true;
}

void TFrmPg1::stepAside(bool aside) {
    // QDialog::hide() would end the modal loop of exec(): the dialog is to come back after the run
    // or the printer set-up, so only the window goes.
    // Some window systems map a window shown again at its client area's place, which moves it down
    // by its title bar each time: it comes back where its frame was.
    if (aside) {
        // Taken while the window is still visible, and including the frame, because move() also
        // places the frame's corner and not the client area's.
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

void TFrmPg1::cbOutClick() {
    BtnPrt->setText(qs(cbOut->isChecked() ? "出力(&P)" : "印刷(&P)"));
    // The choice between printer and file can change which commands the slot allows, so the
    // buttons are worked out again.
    ListBox1Click();
}

// The colour swatch is left out: it stays clickable, so a colour can be picked before the option
// is ticked.
void TFrmPg1::CbFu1Click() {
    RbFu1->setEnabled(CbFu1->isChecked());
    RbFu2->setEnabled(CbFu1->isChecked());
}

void TFrmPg1::shFu1MouseUp() {
    std::optional<unsigned> chosen;
    if (ChooseColour) {
        chosen = ChooseColour(negativeColour_);
    } else {
        const QColor c = QColorDialog::getColor(QColor::fromRgb(negativeColour_), this);
        if (c.isValid()) {
            // rgb() carries an opaque alpha in the top byte, so red arrives as 0xFFFF0000 and is
            // cut to 0xFF0000, the form in which negativeColour_ is kept. An invalid colour means
            // the dialog was cancelled.
            chosen = c.rgb() & 0xFFFFFF;
        }
    }
    if (chosen) {
        negativeColour_ = *chosen;
        paintSwatch(shFu1, negativeColour_);
    }
}

void TFrmPg1::BtnOkClick() {
    db::Table& header = host_.HeaderTable();
    // A write marks the estimate changed: slots confirmed as they were write nothing.
    bool same = true;
    // Stops at the first difference. A save flag that is still null counts as one even when the
    // tick is off, so confirming such an estimate writes real values into its fields.
    for (int i = 0; i < SlotCount && same; ++i) {
        const db::Field name = header.field(headerFieldIndex(header, "fPPat1", i));
        const db::Field saved = header.field(headerFieldIndex(header, "fPPatS1", i));
        same = name.asString() == RepGrd1[static_cast<std::size_t>(i)].name && !saved.isNull() &&
               saved.asBool() == RepSaveFlags[static_cast<std::size_t>(i)];
    }
    if (!same) {
        header.edit();
        for (int i = 0; i < SlotCount; ++i) {
            header.field(headerFieldIndex(header, "fPPat1", i))
                .setString(RepGrd1[static_cast<std::size_t>(i)].name);
            header.field(headerFieldIndex(header, "fPPatS1", i))
                .setBool(RepSaveFlags[static_cast<std::size_t>(i)]);
        }
        header.post();
    }
    // Closes with the same result code as cancelling, so a caller cannot tell the two apart from
    // exec(); what OK adds is the write above.
    reject();
}

// Notes the slot for kinds '1' to '3', from where FormShow takes it the next time. Other kinds
// have no field and return at once, without a print date.
void TFrmPg1::storeLastRun(int slot, bool printed) {
    const char* field = ReportKind == '1'   ? "fPPatNo"
                        : ReportKind == '2' ? "fZPatNo"
                        : ReportKind == '3' ? "fGPatNo"
                                            : nullptr;
    if (field == nullptr) {
        return;
    }
    db::Table& header = host_.HeaderTable();
    // Which slot the kind last used goes with the estimate's next save, as the print date does:
    // a print or a preview alone asks for none. A slot as it was stored is not written.
    if (header.field(field).asString() != StoredSlot(slot)) {
        // The function passed in captures the header by reference and is meant to run within this
        // call, not to be kept for later.
        host_.KeepChangedMark([&header, field, slot] {
            header.edit();
            header.field(field).setString(StoredSlot(slot));
            header.post();
        });
    }
    if (ReportKind == '1' && printed) {
        // The date goes with the estimate's next save; a print alone asks for none.
        const double when = text::now();
        host_.KeepChangedMark([&header, when] {
            header.edit();
            header.field("fPrDate").setFloat(when);
            header.post();
        });
        host_.ShowStatusPrintDate("印刷　" + text::formatDateTime("yyyy/mm/dd", when));
    }
}

// Runs in three stages: settle the layout and output file while the dialog is still visible, build
// the request from the options, then step aside for the run and restore the dialog. Each early
// return in the first stage leaves the dialog open and unchanged.
void TFrmPg1::BtnPreClick(QPushButton* sender) {
    const int slot = SelectedSlot();
    if (slot <= 0) {
        return;
    }
    const bool print = sender == BtnPrt;
    const RepSlot& s = RepGrd1[static_cast<std::size_t>(slot - 1)];
    const std::string folder = host_.LayoutFolder();
    const std::optional<std::string> path = SlotFilePath(s, folder);
    if (!path) {
        ui::messageBox("\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません", ui::MessageKind::Warning);
        return;
    }
    std::string imageFile;
    // A purchase order's file names its supplier: the orders of one estimate go to several.
    const std::string fileTitle =
        ReportKind == '5' ? PurchaseOrderFileTitle(host_.WindowCaption(), host_.OrderSupplierText())
                          : host_.WindowCaption();
    // A print on the PDF-file printer is a print like any other: the run asks for its file.
    if (print && cbOut->isChecked()) {
        // The dialog starts in the saved estimate's folder, later in the folder last chosen.
        const db::Field pass = host_.HeaderTable().field("fPass");
        // An estimate without a stored path gives an empty folder; otherwise the file name is cut
        // off, so "D:/work/a.dat" gives "D:/work".
        const std::filesystem::path estimateFolder =
            pass.isNull() || pass.asString().empty() ? std::filesystem::path()
                                                     : std::filesystem::path(pass.asString()).parent_path();
        const std::string suggested = PdfStartPath(fileTitle, estimateFolder);
        if (ChooseImageFile) {
            imageFile = ChooseImageFile(suggested);
        } else {
            imageFile =
                ui::saveFileBox({{}, suggested, "印刷ｲﾒｰｼﾞﾌｧｲﾙ (*.pdf)", "pdf"}).value_or(std::string());
        }
        // No file chosen means the whole print is called off, before the dialog has been hidden.
        if (imageFile.empty()) {
            return;
        }
        RememberPdfFolder(imageFile);
    }

    DialogOptions o;
    o.previewSender = !print;
    // A preview ignores the image-file tick, and no file was asked for in that case either.
    o.imageOutput = cbOut->isChecked() && print;
    o.imageFileName = imageFile;
    o.usePrinterPaper = cbDefault->isChecked();
    o.noSubmitDate = CbDate->isChecked();
    o.groupItemNames = CbGroup->isChecked();
    o.colourNegatives = CbFu1->isChecked();
    o.wholeLine = RbFu1->isChecked();
    o.negativeColour = negativeColour_;
    // checkedId() is -1 when no button is checked, which is taken as mode 0.
    o.labourFactorMode = RbBukake1Items->checkedId() < 0 ? 0 : RbBukake1Items->checkedId();

    ReportRunRequest request;
    request.ReportKind = ReportKind;
    request.LayoutFile = *path;
    int dpi = logicalDpiX();
    if (CbFPixel->isEnabled() && CbFPixel->isChecked()) {
        // The tick says the layout was designed at the other of the two font sizes: a 96 dpi
        // screen requests 120 and a 120 dpi screen 96. Other values pass through unchanged.
        dpi = dpi == 96 ? 120 : dpi == 120 ? 96 : dpi;
    }
    request.DesignDpi = dpi;
    request.PrinterTitle = host_.WindowCaption() + KindTitleSuffix(ReportKind);
    if (ReportKind == '5') {
        request.FileTitle = fileTitle;
    }
    request.Settings = SettingsForKind(ReportKind, o);
    request.Range = host_.PrtDlg1();
    request.AllItems = RgKouItems->checkedId() == 1;
    request.PageNote = host_.PageNote();

    // The dialog comes back as it was left: the layout chosen stays chosen, also after a preview,
    // which remembers none.
    showHandlerAttached_ = false;
    stepAside(true);
    // Reset first, so that a run ending in an exception does not leave the tag of the run before.
    Tag = 0;
    try {
        Tag = host_.RunReport(request);
    } catch (...) {
        stepAside(false);
        showHandlerAttached_ = true;
        // Range and copies apply to one run, so a failed one must not hand them to the next.
        host_.PrtDlg1() = PrintRangeSettings{};
        throw;
    }
    // The slot is remembered after every print or output that returns, a cancelled one included;
    // the print date only for a print that reached its end. A preview changes nothing a save
    // would store.
    if (print) {
        // Output to a file remembers the slot but counts as no print, so it sets no print date.
        storeLastRun(slot, !cbOut->isChecked() && Tag == 0);
    }
    stepAside(false);
    showHandlerAttached_ = true;
    // Handled after the dialog is restored, because the nested call steps aside again by itself.
    // It returns before the reset below, so the range chosen in the preview is still there for
    // that call to read.
    if (Tag == 4) {
        // Print asked from the preview: the same range and copies print once more.
        BtnPreClick(BtnPrt);
        return;
    }
    // The next run starts from default range settings again.
    host_.PrtDlg1() = PrintRangeSettings{};
}

}  // namespace printing
