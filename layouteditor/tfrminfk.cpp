/*
 * Lists print items, copies the label of the current row into the edits, and hands the edited
 * values back to the layout on OK. FormCreate has to run before ShowItem or CurrentItem can find
 * anything, because both look in Rows, which it fills. Each change of row ends in StrGrd2Click,
 * which either loads the label or, where there is none, turns OK off. Typed values stay in the
 * widgets until BtnOkClick gathers them, while the font travels through FontDlg1 of the main form.
 * Closing by either button passes through done, which gives the focus back to that form.
 */
#include "layouteditor/tfrminfk.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "core/ui/entrybox.h"
#include "layouteditor/tform1.h"
#include "platform/ui/messagebox.h"
#include "printables/tzelabelex.h"

namespace layouteditor {

namespace {

QLineEdit* infkEdit(const char* name, int width = 70) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(width);
    return edit;
}

// The result follows the button order of rAlign, so right is 1 and centre is 2; left and anything
// else give 0. Reordering the buttons means changing this mapping too.
int alignmentIndex(printables::TAlignment a) {
    return a == printables::TAlignment::taRightJustify ? 1 : a == printables::TAlignment::taCenter ? 2 : 0;
}

}  // namespace

// Builds and connects the widgets only; the list stays empty until FormCreate. The form, its
// layout and its state are held by reference, so the form must outlive the dialog.
TFrmInfK::TFrmInfK(TForm1& form)
    : QDialog(&form, Qt::Tool | Qt::WindowStaysOnTopHint),
      form_(form),
      layout_(form.Layout),
      state_(form.State) {
    setObjectName(QStringLiteral("FrmInfK"));
    setWindowTitle(QStringLiteral("印刷項目設定"));
    setModal(true);
    auto* outer = new QHBoxLayout(this);
    StrGrd2 = new QTableWidget(0, 4);
    StrGrd2->setObjectName(QStringLiteral("StrGrd2"));
    StrGrd2->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("項目名"), QString(), QString()});
    StrGrd2->verticalHeader()->hide();
    StrGrd2->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGrd2->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGrd2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {24, 156, 24, 24};
    for (int c = 0; c < 4; ++c) {
        StrGrd2->setColumnWidth(c, widths[c]);
    }
    StrGrd2->verticalHeader()->setDefaultSectionSize(18);
    StrGrd2->setMinimumSize(250, 380);
    outer->addWidget(StrGrd2);

    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    rAlign = new RadioGroup(QStringLiteral("位置合せ"), {"左寄せ", "右寄せ", "中揃え"});
    rAlign->setObjectName(QStringLiteral("rAlign"));
    column->addWidget(rAlign);

    auto* place = new QGroupBox(QStringLiteral("位置 (mm)"));
    auto* placeGrid = new QGridLayout(place);
    edTop = infkEdit("edTop");
    edLeft = infkEdit("edLeft");
    placeGrid->addWidget(new QLabel(QStringLiteral("上")), 0, 0);
    placeGrid->addWidget(edTop, 0, 1);
    placeGrid->addWidget(new QLabel(QStringLiteral("左")), 1, 0);
    placeGrid->addWidget(edLeft, 1, 1);
    auto* size = new QGroupBox(QStringLiteral("大きさ (mm)"));
    auto* sizeGrid = new QGridLayout(size);
    edWidth = infkEdit("edWidth");
    edHeight = infkEdit("edHeight");
    sizeGrid->addWidget(new QLabel(QStringLiteral("幅")), 0, 0);
    sizeGrid->addWidget(edWidth, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("高さ")), 1, 0);
    sizeGrid->addWidget(edHeight, 1, 1);
    auto* places = new QHBoxLayout;
    places->addWidget(place);
    places->addWidget(size);
    column->addLayout(places);

    auto* texts = new QGroupBox(QStringLiteral("文字の設定"));
    auto* textGrid = new QGridLayout(texts);
    cAuto = new QCheckBox(QStringLiteral("ｵｰﾄｻｲｽﾞ"));
    cAuto->setObjectName(QStringLiteral("cAuto"));
    cYen = new QCheckBox(QStringLiteral("￥ﾏｰｸ"));
    cYen->setObjectName(QStringLiteral("cYen"));
    cKanma = new QCheckBox(QStringLiteral("３桁区切り"));
    cKanma->setObjectName(QStringLiteral("cKanma"));
    cWrap = new QCheckBox(QStringLiteral("右端で折返す"));
    cWrap->setObjectName(QStringLiteral("cWrap"));
    textGrid->addWidget(cAuto, 0, 0);
    textGrid->addWidget(cYen, 0, 1);
    textGrid->addWidget(cKanma, 1, 0);
    textGrid->addWidget(cWrap, 1, 1);
    auto* spaceRow = new QHBoxLayout;
    spaceRow->addWidget(new QLabel(QStringLiteral("幅（±）")));
    eSpace = infkEdit("eSpace", 50);
    // Four characters: the spacing goes down to "-100".
    eSpace->setMaxLength(4);
    eSpace->setText(QStringLiteral("0"));
    UpDown1 = new UpDown(eSpace, -100, 100);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    spaceRow->addWidget(eSpace);
    spaceRow->addWidget(UpDown1);
    spaceRow->addStretch(1);
    textGrid->addLayout(spaceRow, 2, 0, 1, 2);
    column->addWidget(texts);

    auto* expense = new QGroupBox(QStringLiteral("経費（品種ｺｰﾄﾞ）"));
    auto* expenseRow = new QHBoxLayout(expense);
    edHsyCD = infkEdit("edHsyCD");
    expenseRow->addWidget(edHsyCD);
    expenseRow->addStretch(1);
    column->addWidget(expense);

    auto* buttons = new QHBoxLayout;
    BtnFont = new QPushButton(QStringLiteral("ﾌｫﾝﾄ..."));
    BtnFont->setObjectName(QStringLiteral("BtnFont"));
    BtnOk = new QPushButton(QStringLiteral("OK"));
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnFont);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    column->addStretch(1);
    column->addLayout(buttons);

    // eventFilter treats every watched edit except eSpace and edHsyCD as a position or size edit.
    // A further edit added here gets the digits and "." rule unless the filter is given a case for
    // it.
    for (QLineEdit* edit : {edTop, edLeft, edWidth, edHeight, eSpace, edHsyCD}) {
        edit->installEventFilter(this);
    }
    // The signal reports keyboard moves as well as clicks, and also a change of column within the
    // same row, which loads the label again.
    connect(StrGrd2, &QTableWidget::currentCellChanged, this, [this] { StrGrd2Click(); });
    // clicked comes only from the user, not from setChecked, so StrGrd2Click has to call
    // cAutoClick itself after loading a label.
    connect(cAuto, &QCheckBox::clicked, this, &TFrmInfK::cAutoClick);
    connect(BtnFont, &QPushButton::clicked, this, &TFrmInfK::BtnFontClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmInfK::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmInfK::reject);
}

void TFrmInfK::FormCreate() {
    FillItemChooser(Rows, layout_.ReportKind, 0, layout_, state_.CurrentLayout);
    // Keeps StrGrd2Click from running while the table is only partly filled.
    const QSignalBlocker quiet(StrGrd2);
    StrGrd2->setRowCount(static_cast<int>(Rows.size()));
    // Table row r always stands for Rows[r]; CurrentItem and ShowItem depend on this, so the table
    // must not be sorted or filtered on its own. A placed item with number 7 in the first row
    // gives the cells "1", its name, "7" and "1".
    for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
        const ChooserRow& row = Rows[static_cast<std::size_t>(r)];
        const bool labelled =
            row.ItemNo && layout_.Exists(PrintItemLabelName(state_.CurrentLayout, *row.ItemNo));
        const QString cells[] = {QString::number(r + 1), QString::fromStdString(row.Name),
                                 row.ItemNo ? QString::number(*row.ItemNo) : QString(),
                                 row.Placed ? QStringLiteral("1") : QString()};
        for (int c = 0; c < 4; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            // A name is grey when the row has no item number or the current layout has no label
            // for it; such a row can be chosen but not edited.
            if (c == 1 && !labelled) {
                cell->setForeground(Qt::gray);
            }
            StrGrd2->setItem(r, c, cell);
        }
    }
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be settled before rect() is read. With an available area of 1920 x 1040 at
        // the origin and a dialog of 600 x 480, the centres are (959, 519) and (299, 239), so the
        // dialog moves to (660, 280).
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Rows without an item number never match, and the first match wins. If nothing matches, the
// current row stays and is loaded again.
void TFrmInfK::ShowItem(int itemNo) {
    for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
        if (Rows[static_cast<std::size_t>(r)].ItemNo == itemNo) {
            {
                // With the signal blocked the label is loaded once, by the call at the end. That
                // call is needed anyway, since no signal comes when the row was already current.
                const QSignalBlocker quiet(StrGrd2);
                StrGrd2->setCurrentCell(r, 1);
            }
            StrGrd2->scrollToItem(StrGrd2->item(r, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    }
    StrGrd2Click();
}

// currentRow is -1 while nothing is current, which gives no item, just as a row without a number
// does.
std::optional<int> TFrmInfK::CurrentItem() const {
    const int r = StrGrd2->currentRow();
    if (r < 0 || r >= static_cast<int>(Rows.size())) {
        return std::nullopt;
    }
    return Rows[static_cast<std::size_t>(r)].ItemNo;
}

void TFrmInfK::StrGrd2Click() {
    const std::optional<int> item = CurrentItem();
    const auto* label =
        item ? layout_.Find<printables::TZELabelEx>(PrintItemLabelName(state_.CurrentLayout, *item))
             : nullptr;
    // Only the four geometry edits are emptied here; the other controls keep the values of the
    // label shown before. They cannot reach the layout, because BtnOkClick stops when OK is
    // disabled.
    if (label == nullptr) {
        BtnOk->setEnabled(false);
        for (QLineEdit* edit : {edTop, edLeft, edWidth, edHeight}) {
            edit->clear();
        }
        return;
    }
    BtnOk->setEnabled(true);
    // The item number decides which options can be changed. A disabled box still gets the label's
    // value below, and BtnOkClick passes that value on.
    const PrintItemEnabling options = PrintItemOptions(*item);
    cYen->setEnabled(options.Yen);
    cKanma->setEnabled(options.Kanma);
    cWrap->setEnabled(options.Wrap);
    cAuto->setEnabled(options.Auto);
    edHsyCD->setEnabled(options.Expense);
    edHsyCD->setText(options.Expense ? QString::number(label->HsyCD) : QString());
    UpDown1->SetPosition(label->Space());
    const GeometryEdits shown = GeometryEditsOf(*label);
    edTop->setText(QString::fromStdString(shown.Top));
    edLeft->setText(QString::fromStdString(shown.Left));
    edWidth->setText(QString::fromStdString(shown.Width));
    edHeight->setText(QString::fromStdString(shown.Height));
    rAlign->SetItemIndex(alignmentIndex(label->Alignment()));
    // BtnFontClick works on this copy and BtnOkClick reads it, so moving to another row replaces a
    // font that was chosen but not yet applied.
    form_.FontDlg1 = label->Font();
    cAuto->setChecked(label->MAuto());
    cKanma->setChecked(label->Kanma());
    cYen->setChecked(label->Yen());
    cWrap->setChecked(label->WordWrap);
    cAutoClick();
}

// Locks width and height under automatic sizing. Their texts remain and are still passed along on
// OK.
void TFrmInfK::cAutoClick() {
    edWidth->setEnabled(!cAuto->isChecked());
    edHeight->setEnabled(!cAuto->isChecked());
}

void TFrmInfK::BtnFontClick() {
    form_.ExecuteFontDlg1();
}

// Finds the edit that an EditFieldError complains about; fields without an edit in this dialog
// give nullptr.
QLineEdit* TFrmInfK::editOf(EditField field) const {
    switch (field) {
        case EditField::Top:
            return edTop;
        case EditField::Left:
            return edLeft;
        case EditField::Width:
            return edWidth;
        case EditField::Height:
            return edHeight;
        case EditField::Space:
            return eSpace;
        case EditField::HsyCD:
            return edHsyCD;
        default:
            return nullptr;
    }
}

void TFrmInfK::BtnOkClick() {
    const std::optional<int> item = CurrentItem();
    // The button state is checked as well because this method is public and can be called without
    // a click.
    if (!item || !BtnOk->isEnabled()) {
        return;
    }
    PrintItemEdits edits;
    edits.Geometry = {edTop->text().toStdString(), edLeft->text().toStdString(),
                      edWidth->text().toStdString(), edHeight->text().toStdString()};
    // A negative index counts as 0, the left alignment.
    edits.Alignment = std::max(0, rAlign->ItemIndex());
    edits.Font = form_.FontDlg1;
    edits.Auto = cAuto->isChecked();
    edits.Yen = cYen->isChecked();
    edits.Kanma = cKanma->isChecked();
    edits.Wrap = cWrap->isChecked();
    edits.Space = eSpace->text().toStdString();
    edits.HsyCD = edHsyCD->text().toStdString();
    // The label chosen last replaces the selection; its handles go with the old ones.
    const std::vector<std::string> before = state_.Selection;
    // The handles come off before the selection can change. The copy in before tells the two
    // failure paths whether there were handles to bring back; both leave the dialog open with the
    // typed values.
    form_.DrawHandles(false);
    try {
        if (!ApplyPrintItemSettings(layout_, state_, *item, edits)) {
            form_.DrawHandles(!before.empty());
            return;
        }
    } catch (const EditFieldError& e) {
        form_.DrawHandles(!before.empty());
        core::RefuseEntry(editOf(e.Field), e.what(), ui::MessageKind::Error);
        return;
    }
    // Read from edits after the call, so a size written there by ApplyPrintItemSettings is what
    // the edits show.
    if (cAuto->isChecked()) {
        edWidth->setText(QString::fromStdString(edits.Geometry.Width));
        edHeight->setText(QString::fromStdString(edits.Geometry.Height));
    }
    accept();
}

namespace {

// Whether a typed text passes a key filter that takes the digits and `extra` besides the keys
// that type nothing or a control character; a refusal beeps.
bool keyPasses(const QString& typed, QChar extra) {
    // Arrow keys give no text and backspace gives a control character, so both pass.
    if (typed.isEmpty() || !typed[0].isPrint()) {
        return true;
    }
    const QChar c = typed[0];
    // A null extra means that digits alone are taken. Full-width digits fall outside the range and
    // are refused. Single keys are judged, not the whole text: "1.2.3" passes key by key.
    if ((c >= u'0' && c <= u'9') || (extra != QChar() && c == extra)) {
        return true;
    }
    QApplication::beep();
    return false;
}

}  // namespace

bool TFrmInfK::edTopKeyPress(const QString& typed) {
    return keyPasses(typed, u'.');
}

bool TFrmInfK::eSpaceKeyPress(const QString& typed) {
    return keyPasses(typed, u'-');
}

bool TFrmInfK::edHsyCDKeyPress(const QString& typed) {
    return keyPasses(typed, QChar());
}

bool TFrmInfK::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const bool passes = watched == eSpace    ? eSpaceKeyPress(typed)
                            : watched == edHsyCD ? edHsyCDKeyPress(typed)
                                                 : edTopKeyPress(typed);
        // Returning true ends the event here, so the refused character never reaches the edit.
        if (!passes) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmInfK::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // item gives null when there is no current row, and then nothing is scrolled.
    if (QTableWidgetItem* current = StrGrd2->item(StrGrd2->currentRow(), 0)) {
        StrGrd2->scrollToItem(current, QAbstractItemView::PositionAtTop);
    }
}

void TFrmInfK::done(int result) {
    // The base call hides this modal dialog first; only then can the form be activated and take
    // the keyboard focus.
    QDialog::done(result);
    form_.activateWindow();
    form_.setFocus();
}

}  // namespace layouteditor
