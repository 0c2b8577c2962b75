/*
 * Edits the columns of a detail grid on top of the rule-grid dialog: which items they show, their
 * order, widths, texts and margins, and the linked header grid. Column changes are made in lists_,
 * loaded from the layout; the handlers change it and then redraw the tables, the total width and
 * the buttons from it. At OK the lists, the margins and the inherited grid values are applied
 * first and the header is dealt with after them. When the header is to go, Button1Click asks about
 * it beforehand and leaves the answer in linkAnswer_ for headerStep.
 */
#include "layouteditor/tfrmimgrd.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "layouteditor/tform1.h"
#include "layouteditor/tfrcoloff.h"
#include "layouteditor/tfrdlg1.h"
#include "layouteditor/tfrmcolk.h"
#include "platform/text/format.h"

namespace layouteditor {

namespace {

QPushButton* columnButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableWidget* columnTable(QWidget* parent, const char* name, const QString& first, const QString& second) {
    auto* table = new QTableWidget(0, 2, parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels({first, second});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tables only mirror the lists, so a text typed straight into a cell would not reach them.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 36);
    table->setMinimumSize(170, 220);
    return table;
}

QTableWidgetItem* cell(const QString& text) {
    return new QTableWidgetItem(text);
}

}  // namespace

MeisaiColumnPanel::MeisaiColumnPanel(QWidget* parent) : QGroupBox(QStringLiteral("明細"), parent) {
    setObjectName(QStringLiteral("MeisaiColumnPanel"));
    auto* row = new QHBoxLayout(this);

    SourceBox = new QWidget(this);
    auto* source = new QHBoxLayout(SourceBox);
    source->setContentsMargins(0, 0, 0, 0);
    SrcGrd = columnTable(SourceBox, "SrcGrd", QStringLiteral("No."), QStringLiteral("列"));
    Arrow = new QLabel(QStringLiteral("→"), SourceBox);
    source->addWidget(SrcGrd);
    source->addWidget(Arrow);
    row->addWidget(SourceBox);

    auto* chosen = new QVBoxLayout;
    LbSelected = new QLabel(QStringLiteral("選択項目"), this);
    DisGrd = columnTable(this, "DisGrd", QString(), QStringLiteral("明細項目"));
    // Rows are dragged to a new order by their headers.
    DisGrd->verticalHeader()->show();
    DisGrd->verticalHeader()->setSectionsMovable(true);
    DisGrd->verticalHeader()->setFixedWidth(14);
    DisGrd->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    chosen->addWidget(LbSelected);
    chosen->addWidget(DisGrd);
    row->addLayout(chosen);

    auto* buttons = new QVBoxLayout;
    BtnEdit = columnButton(this, "BtnEdit", "登録");
    BtSpace = columnButton(this, "BtSpace", "空白");
    BtnAdd = columnButton(this, "BtnAdd", "追加登録");
    btnAddSp = columnButton(this, "btnAddSp", "空白挿入");
    BtnDel = columnButton(this, "BtnDel", "削除");
    BtMoji = columnButton(this, "BtMoji", "文字入力...");
    BtDetail = columnButton(this, "BtDetail", "詳細...");
    CkHeader = new QCheckBox(QStringLiteral("明細ﾍｯﾀﾞ"), this);
    CkHeader->setObjectName(QStringLiteral("CkHeader"));
    BtColOff = columnButton(this, "BtColOff", "ｶﾗﾑ内の余白...");
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnEdit, BtSpace, BtnAdd, btnAddSp, BtnDel, BtMoji, BtDetail}) {
        buttons->addWidget(w);
    }
    buttons->addSpacing(8);
    buttons->addWidget(CkHeader);
    buttons->addWidget(BtColOff);
    buttons->addStretch(1);
    row->addLayout(buttons);
}

TFrmIMGrd::TFrmIMGrd(TForm1& form) : TFrmILGrd(form) {
    setObjectName(QStringLiteral("FrmIMGrd"));
    Columns = new MeisaiColumnPanel(this);
    BodyRow->addWidget(Columns);
    // The panel and its widgets belong to Qt's parent chain; these members are second pointers to
    // the same widgets and own nothing.
    SourceBox = Columns->SourceBox;
    SrcGrd = Columns->SrcGrd;
    Arrow = Columns->Arrow;
    LbSelected = Columns->LbSelected;
    DisGrd = Columns->DisGrd;
    BtnEdit = Columns->BtnEdit;
    BtSpace = Columns->BtSpace;
    BtnAdd = Columns->BtnAdd;
    btnAddSp = Columns->btnAddSp;
    BtnDel = Columns->BtnDel;
    BtMoji = Columns->BtMoji;
    BtDetail = Columns->BtDetail;
    CkHeader = Columns->CkHeader;
    BtColOff = Columns->BtColOff;

    connect(SrcGrd, &QTableWidget::itemSelectionChanged, this, &TFrmIMGrd::SrcGrdClick);
    connect(SrcGrd, &QTableWidget::cellDoubleClicked, this, &TFrmIMGrd::BtnAddClick);
    connect(DisGrd, &QTableWidget::itemSelectionChanged, this, &TFrmIMGrd::DisGrdClick);
    connect(DisGrd, &QTableWidget::cellDoubleClicked, this, &TFrmIMGrd::BtDetailClick);
    // sectionMoved gives the logical index first and then the old and new visual positions; only
    // the two positions are needed.
    connect(DisGrd->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { DisGrdRowMoved(from, to); });
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmIMGrd::BtnEditClick);
    connect(BtSpace, &QPushButton::clicked, this, &TFrmIMGrd::BtSpaceClick);
    connect(BtnAdd, &QPushButton::clicked, this, &TFrmIMGrd::BtnAddClick);
    connect(btnAddSp, &QPushButton::clicked, this, &TFrmIMGrd::btnAddSpClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmIMGrd::BtnDelClick);
    connect(BtMoji, &QPushButton::clicked, this, &TFrmIMGrd::BtMojiClick);
    connect(BtDetail, &QPushButton::clicked, this, &TFrmIMGrd::BtDetailClick);
    connect(BtColOff, &QPushButton::clicked, this, &TFrmIMGrd::BtColOffClick);
    connect(UpDown1, &UpDown::Clicked, this, &TFrmIMGrd::UpDown1Click);
    // Existing connections from the OK button to this dialog are dropped first. Otherwise an
    // inherited handler could run beside Button1Click and apply the edits without the question
    // about the header.
    disconnect(Button1, &QPushButton::clicked, this, nullptr);
    connect(Button1, &QPushButton::clicked, this, &TFrmIMGrd::Button1Click);
    // The filter lets the dialog see the width field lose the focus, which is when a typed total
    // is spread over the columns.
    edWidth->installEventFilter(this);
}

int TFrmIMGrd::currentRow() const {
    return DisGrd->currentRow();
}

void TFrmIMGrd::setCurrentRow(int row) {
    // A row out of range is ignored, so callers may pass the -1 that comes from an empty table.
    if (row >= 0 && row < DisGrd->rowCount()) {
        DisGrd->setCurrentCell(row, 1);
    }
}

void TFrmIMGrd::LoadObject() {
    // The inherited loading comes first: it sets the fields that LoadColumns then locks further,
    // and a column count that LoadColumns replaces with that of the lists.
    TFrmILGrd::LoadObject();
    LoadColumns();
}

void TFrmIMGrd::LoadColumns() {
    const std::string name = ObjectName();
    const auto* grid = Layout.Find<printables::TZEMeisaiGridEx>(name);
    if (grid == nullptr) {
        return;
    }
    const int band = Layout.BandOf(name);
    const bool linked = grid->LinkNo != 0;
    lists_ = LoadColumnLists(Layout, name, State.CurrentLayout);
    margins_ = MarginsOf(*grid);

    // The source list is hidden for the headers of reports other than estimates; the dialog only
    // loses its room.
    SourceBox->setVisible(lists_.SourceShown);
    LbSelected->setVisible(lists_.SourceShown);
    const bool headerBand = band == kHeaderBand || band == kTitleBand;
    // A linked header without a source list loses the buttons that insert and delete columns.
    const bool fixedHeader = !lists_.SourceShown && linked;
    btnAddSp->setVisible(!fixedHeader);
    BtnDel->setVisible(!fixedHeader);

    QString caption;
    QString heading;
    bool editable = true;
    if (band == kDetailBand) {
        caption = QStringLiteral("明細ｸﾞﾘｯﾄﾞ");
        heading = QStringLiteral("明細項目");
    } else if (headerBand) {
        caption = QStringLiteral("明細ﾍｯﾀﾞ");
        heading = QStringLiteral("明細ﾍｯﾀﾞ項目");
        // The columns of a linked header are locked here; an unlinked one can be changed like any
        // other grid.
        editable = !linked;
    } else {
        caption = QStringLiteral("合計欄");
        heading = QStringLiteral("合計欄項目");
    }
    SetKindCaption(caption);
    DisGrd->setHorizontalHeaderItem(1, cell(heading));
    // These states are read again later: SrcGrdClick takes eColCount, and UpDown1Click takes
    // btnAddSp, as the sign that columns may be changed.
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnEdit, BtnAdd, btnAddSp, BtnDel, eColCount, UpDown1}) {
        w->setEnabled(editable);
    }
    // Outside the detail band the row count is locked. On the detail band it stays as the
    // inherited loading left it.
    if (band != kDetailBand) {
        eRowCount->setEnabled(false);
        UpDown2->setEnabled(false);
    }
    CkHeader->setChecked(!grid->LinkObject.empty());
    CkHeader->setEnabled(band == kDetailBand);

    UpDown1->SetPosition(lists_.ColumnCount());
    showSource();
    showRows();
    setCurrentRow(0);
    showTotal();
    // Selecting row 0 raises no signal if it was current already, so both button states are worked
    // out by direct calls.
    SrcGrdClick();
    DisGrdClick();
}

void TFrmIMGrd::showSource() {
    // Refilling the table can change its selection, and SrcGrdClick should not run on a
    // half-filled list.
    const QSignalBlocker block(SrcGrd);
    SrcGrd->setRowCount(static_cast<int>(lists_.Source.size()));
    for (int r = 0; r < SrcGrd->rowCount(); ++r) {
        const ChooserRow& row = lists_.Source[static_cast<std::size_t>(r)];
        // The number is the row's place in the list, not a running count of numbered rows: if the
        // second row has no item number, it stays blank and the third still shows 3.
        auto* number = cell(row.ItemNo ? QString::number(r + 1) : QString());
        auto* name = cell(QString::fromStdString(row.Name));
        if (row.Placed) {
            number->setForeground(Qt::gray);
            name->setForeground(Qt::gray);
        }
        SrcGrd->setItem(r, 0, number);
        SrcGrd->setItem(r, 1, name);
    }
}

void TFrmIMGrd::showRows() {
    // The current row is read before the table changes size. If row 4 was current and 3 rows
    // remain, the smaller of 4 and 2 is taken; with no rows the result is -1 and nothing is
    // selected. The selection is restored while signals are blocked, so DisGrdClick has to be
    // called separately.
    const int current = currentRow();
    const QSignalBlocker block(DisGrd);
    DisGrd->setRowCount(lists_.ColumnCount());
    for (int r = 0; r < lists_.ColumnCount(); ++r) {
        DisGrd->setItem(r, 0, cell(QString::number(r + 1)));
        // The row header is only the grip a row is dragged by.
        DisGrd->setVerticalHeaderItem(r, cell(QString()));
        DisGrd->setItem(r, 1, cell(QString::fromStdString(lists_.Rows[static_cast<std::size_t>(r)].Name)));
    }
    setCurrentRow(std::min(current, DisGrd->rowCount() - 1));
    UpDown1->SetPosition(lists_.ColumnCount());
    // This can only switch the button off. The handlers that add columns switch it on again after
    // this call.
    BtnDel->setEnabled(BtnDel->isEnabled() && lists_.CanDelete());
}

void TFrmIMGrd::showTotal() {
    // The text is remembered so that edWidthExit can tell a typed width from the one shown here.
    shownTotal_ = QString::fromStdString(MillimetreText(FromWidthUnits(lists_.TotalWidth())));
    edWidth->setText(shownTotal_);
}

void TFrmIMGrd::SrcGrdClick() {
    // An item can be taken only if the lists report it as free and the columns are not locked,
    // which the enabled state of the count field tells.
    const bool free = lists_.SourceFree(SrcGrd->currentRow()) && eColCount->isEnabled();
    BtnAdd->setEnabled(free);
    BtnEdit->setEnabled(free);
}

void TFrmIMGrd::BtnEditClick() {
    if (lists_.Register(currentRow(), SrcGrd->currentRow())) {
        showSource();
        showRows();
        DisGrdClick();
        SrcGrdClick();
    }
}

void TFrmIMGrd::BtnAddClick() {
    // A double click in the source list comes here too, even while the button is disabled, so its
    // state is checked again.
    if (!BtnAdd->isEnabled()) {
        return;
    }
    if (const std::optional<int> row = lists_.AddRegister(SrcGrd->currentRow())) {
        showSource();
        showRows();
        setCurrentRow(*row);
        showTotal();
        BtnDel->setEnabled(lists_.CanDelete());
        SrcGrdClick();
    }
}

void TFrmIMGrd::BtSpaceClick() {
    lists_.MakeSpace(currentRow());
    showSource();
    showRows();
    DisGrdClick();
    SrcGrdClick();
}

void TFrmIMGrd::btnAddSpClick() {
    // With no current row the index is -1 and the space goes in at the front.
    const int row = std::max(currentRow(), 0);
    lists_.InsertSpace(row);
    showRows();
    setCurrentRow(row);
    showTotal();
    BtnDel->setEnabled(lists_.CanDelete());
    DisGrdClick();
}

void TFrmIMGrd::BtnDelClick() {
    const int row = currentRow();
    if (!lists_.Delete(row)) {
        return;
    }
    // A deleted column can change which items count as placed, so the source list is redrawn
    // together with the columns.
    showSource();
    showRows();
    // Deleting the last of 5 columns, row 4, leaves 4, and the selection moves to row 3.
    setCurrentRow(std::min(row, lists_.ColumnCount() - 1));
    BtnDel->setEnabled(lists_.CanDelete());
    showTotal();
    DisGrdClick();
    SrcGrdClick();
}

// Only the direction of the arrow is used. The lists add or drop the last column, and showRows
// writes the resulting count back into the control.
void TFrmIMGrd::UpDown1Click(bool up) {
    if (up) {
        lists_.AddColumn();
    } else {
        setCurrentRow(lists_.ColumnCount() - 1);
        lists_.RemoveLastColumn();
        showSource();
    }
    showRows();
    // CanDelete alone is not enough: where columns are locked, the disabled btnAddSp keeps the
    // delete button off as well.
    BtnDel->setEnabled(lists_.CanDelete() && btnAddSp->isEnabled());
    showTotal();
    DisGrdClick();
}

void TFrmIMGrd::DisGrdClick() {
    BtDetail->setEnabled(lists_.HasName(currentRow()));
}

void TFrmIMGrd::DisGrdRowMoved(int from, int to) {
    // The header only reports the drag: the rows themselves take the new order and are shown anew.
    {
        const QSignalBlocker block(DisGrd->verticalHeader());
        // The header's own move is undone before the rows are reordered, or the drag would show
        // twice. Dragging row 0 to place 2 leaves the header as 1, 2, 0; moving place 2 back to 0
        // restores 0, 1, 2, and MoveRow(0, 2) then makes the same change in the lists. The signals
        // are blocked because this move would otherwise call the handler again.
        DisGrd->verticalHeader()->moveSection(to, from);
    }
    lists_.MoveRow(from, to);
    showRows();
    setCurrentRow(to);
    DisGrdClick();
}

void TFrmIMGrd::BtDetailClick() {
    const int row = currentRow();
    if (!lists_.HasName(row)) {
        return;
    }
    // A text column has no item detail and is edited in the text dialog instead.
    if (lists_.Column(row).ItemNo == kTextColumn) {
        BtMojiClick();
        return;
    }
    TFrmColK dialog(lists_.Column(row), lists_.Rows[static_cast<std::size_t>(row)].Name, this);
    // The column dialog borrows the editor's colour dialog through this callback. Capturing this
    // is sound, as the dialog is local and ends before the method returns.
    dialog.Font->ChooseColor = [this](print::Color c) { return Form1.ExecuteColorDialog(c); };
    const int result = dialog.exec();
    // Both results accept the detail; they differ only in the last argument, which asks for it to
    // be applied to all.
    if (result == QDialog::Accepted || result == TFrmColK::kApplyToAll) {
        lists_.ApplyColumnDetail(dialog.Detail(), row, result == TFrmColK::kApplyToAll);
        showTotal();
    }
}

void TFrmIMGrd::BtMojiClick() {
    const int row = currentRow();
    if (row < 0 || row >= lists_.ColumnCount()) {
        return;
    }
    TFrmColK2 dialog(lists_.Column(row), lists_.Rows[static_cast<std::size_t>(row)].Name, this);
    dialog.Font->ChooseColor = [this](print::Color c) { return Form1.ExecuteColorDialog(c); };
    const int result = dialog.exec();
    if (result == QDialog::Accepted || result == TFrmColK2::kApplyToAll) {
        lists_.ApplyColumnText(dialog.Detail(), row, result == TFrmColK2::kApplyToAll);
        // Unlike the detail dialog, this one can change what a column is called, so both tables
        // are redrawn and not just the total.
        showSource();
        showRows();
        showTotal();
        DisGrdClick();
        SrcGrdClick();
    }
}

void TFrmIMGrd::BtColOffClick() {
    TFrColOff dialog(margins_, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The margins wait here until ApplyEdits; a cancelled dialog leaves them alone.
        margins_ = dialog.Margins();
    }
}

void TFrmIMGrd::edWidthExit() {
    // Leaving the field untouched must change nothing: the shown text is a formatted value, and
    // reading it back could shift the widths by its rounding.
    if (edWidth->text() == shownTotal_) {
        return;
    }
    const std::optional<double> typed = text::parseFloat(edWidth->text().toStdString());
    // Text that is no number, 0, negative values and anything above 3276.7 are refused; 3276.7
    // itself is accepted.
    if (!typed || *typed <= 0.0 || *typed > 3276.7) {
        // Nothing to apply: the edit shows the columns' total again.
        showTotal();
        return;
    }
    lists_.ApplyTotalWidth(ToWidthUnits(*typed));
    // The total is shown anew from the lists, since the widths the columns took may not add up to
    // exactly what was typed.
    showTotal();
}

bool TFrmIMGrd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edWidth && event->type() == QEvent::FocusOut) {
        edWidthExit();
    }
    // The filter only watches. The event goes on, so that the field still handles its loss of
    // focus.
    return TFrmILGrd::eventFilter(watched, event);
}

void TFrmIMGrd::ApplyEdits() {
    // OK pressed with the Enter key can leave the focus in the width field. No FocusOut has come
    // then, and the typed total would be missed.
    if (edWidth->hasFocus()) {
        edWidthExit();
    }
    const std::string name = ObjectName();
    DetailGridEdits edits;
    edits.Grid = GridEdits();
    edits.Margins = margins_;
    // The columns go into the layout before headerStep, which works on the layout's grid and
    // builds the header from it.
    ApplyDetailGrid(Layout, State, name, edits, lists_);
    headerStep();
    State.LayoutModified = true;
}

// Three cases are handled. A ticked box on the detail band builds the header or brings it up to
// date; a ticked box on another band means that this grid is itself linked, and a new column order
// is carried over to its partner; an unticked box on a linked grid removes or unlinks the header
// according to linkAnswer_.
bool TFrmIMGrd::headerStep() {
    const std::string name = ObjectName();
    auto* grid = Layout.Find<printables::TZEMeisaiGridEx>(name);
    if (grid == nullptr) {
        return true;
    }
    const int band = Layout.BandOf(name);
    if (CkHeader->isChecked()) {
        if (band != kDetailBand) {
            // The test for a changed order comes first, so an untouched order leaves the linked
            // grid alone.
            if (!lists_.InLoadedOrder() && ReorderLinkedColumns(Layout, name, lists_.Rows)) {
                if (auto* detail = Layout.Find<printables::TZEMeisaiGridEx>(grid->LinkObject)) {
                    SyncLinkedGrid(Layout, State, Form1.Bands(), *detail);
                }
            }
            return true;
        }
        const std::size_t before = Layout.ComponentCount();
        if (!BuildHeaderGrid(Layout, State, Form1.Bands(), name, lists_, Form1.Panel2->width())) {
            return true;
        }
        // A changed component count shows that the build altered the set of objects, and only then
        // are the editor's objects shown again.
        if (Layout.ComponentCount() != before) {
            Form1.ShowLayoutObjects();
        }
        SyncHeaderAfterDialog(Layout, State, Form1.Bands(), name);
        return true;
    }
    // Without an answer the link stays, so a header cannot disappear unasked.
    if (grid->LinkNo != 0 && linkAnswer_) {
        if (*linkAnswer_ == TFrDlg1::Delete) {
            // The header is detached first, and the name this returns is what deleteHeader needs.
            if (const std::optional<std::string> header = DetachHeader(Layout, name)) {
                deleteHeader(*header);
            }
        } else {
            UnlinkHeader(Layout, name);
        }
        // Deleting the header put the selection on it, so the selection comes back to this grid.
        State.Selection = {name};
    }
    return true;
}

void TFrmIMGrd::Button1Click() {
    // An answer from an earlier OK must not decide this one.
    linkAnswer_.reset();
    const auto* grid = Layout.Find<printables::TZEMeisaiGridEx>(ObjectName());
    if (grid != nullptr && !CkHeader->isChecked() && grid->LinkNo != 0) {
        try {
            // The position and size are checked before the question, so the user is not asked
            // about the header for an OK that is going to be refused.
            CheckGeometryEdits(Geometry());
        } catch (const LayoutEditError&) {
            // The refusal is the OK's own.
            TForm5::Button1Click();
            return;
        }
        TFrDlg1 dialog(this);
        dialog.exec();
        if (dialog.Result() == TFrDlg1::Cancel) {
            // Cancelling the question returns to the dialog with nothing applied.
            return;
        }
        linkAnswer_ = dialog.Result();
    }
    TForm5::Button1Click();
}

void TFrmIMGrd::deleteHeader(const std::string& header) {
    // Its link number is 0 already: the deletion asks nothing.
    State.Selection = {header};
    Form1.DeleteSelection();
}

}  // namespace layouteditor
