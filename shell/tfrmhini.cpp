#include "shell/tfrmhini.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/columnfile.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "shell/patternlist.h"
#include "shell/tfrmmini.h"

namespace shell {

using ui::qs;

TFrmHIni::TFrmHIni(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmHIni"));
    setWindowTitle(qs("品名項目の初期設定"));
    Label1 = new QLabel(qs("品名項目"), this);
    Label2 = new QLabel(qs("新規作成時の品名項目"), this);
    LSrc1 = new QListWidget(this);
    LSrc1->setObjectName(QStringLiteral("LSrc1"));
    LDis1 = new ChosenListWidget(this);
    LDis1->setObjectName(QStringLiteral("LDis1"));
    LDis1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LDis1->setDragEnabled(true);
    LDis1->setAcceptDrops(true);
    LDis1->viewport()->setAcceptDrops(true);
    LDis1->setDragDropMode(QAbstractItemView::DragDrop);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BtnIn = button("BtnIn", QStringLiteral("→"));
    BtnOut = button("BtnOut", QStringLiteral("←"));
    BtnUp = button("BtnUp", QStringLiteral("↑"));
    BtnDown = button("BtnDown", QStringLiteral("↓"));
    eHaba = new QLineEdit(this);
    eHaba->setObjectName(QStringLiteral("eHaba"));
    eHaba->setMaximumWidth(60);
    BtnRes = button("BtnRes", qs("初期状態に戻す"));
    BtnViewOk = button("BtnViewOk", QStringLiteral("OK"));
    BtnCan = button("BtnCan", qs("ｷｬﾝｾﾙ"));
    // Shown as the other column dialog shows it; nothing reads it (the file is written at every OK).
    CbDef = new QCheckBox(qs("デフォルトにする"), this);
    CbDef->setObjectName(QStringLiteral("CbDef"));

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BtnIn);
    middle->addWidget(BtnOut);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(qs("順序の変更"), this));
    right->addWidget(BtnUp);
    right->addWidget(BtnDown);
    right->addSpacing(12);
    right->addWidget(new QLabel(qs("項目の幅"), this));
    right->addWidget(eHaba);
    right->addStretch();
    right->addWidget(BtnRes);
    auto* top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addWidget(Label2, 0, 2);
    top->addWidget(LSrc1, 1, 0);
    top->addLayout(middle, 1, 1);
    top->addWidget(LDis1, 1, 2);
    top->addLayout(right, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CbDef);
    bottom->addStretch();
    bottom->addWidget(BtnViewOk);
    bottom->addWidget(BtnCan);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(560, 420);

    for (const ItemColumnEntry& e : ItemColumnCatalogue()) {
        LSrc1->addItem(qs(e.displayName));
    }
    for (QPushButton* b : {BtnIn, BtnOut, BtnUp, BtnDown}) {
        b->setEnabled(false);
    }
    connect(LSrc1, &QListWidget::itemClicked, this, [this] { LSrc1Click(); });
    connect(BtnIn, &QPushButton::clicked, this, &TFrmHIni::BtnInClick);
    connect(LDis1, &QListWidget::itemClicked, this, [this] { LDis1Click(); });
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(BtnOut, &QPushButton::clicked, this, &TFrmHIni::BtnOutClick);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmHIni::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmHIni::BtnDownClick);
    connect(BtnRes, &QPushButton::clicked, this, &TFrmHIni::BtnResClick);
    connect(BtnViewOk, &QPushButton::clicked, this, &TFrmHIni::BtnViewOkClick);
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    LDis1->onDragOver = [this](int row) { LDis1DragOver(row); };
    LDis1->onDrop = [this](int row) { LDis1DragDrop(row); };
    LDis1->onDragLeave = [this] { LDis1EndDrag(); };
    eHaba->installEventFilter(this);

    DropTarget = -1;
    SetDefaultWidths();
    FrmHIni = this;
}

TFrmHIni::~TFrmHIni() {
    if (FrmHIni == this) {
        FrmHIni = nullptr;
    }
}

void TFrmHIni::SetDefaultWidths() {
    Widths = DefaultItemWidths();
}

void TFrmHIni::ShowCurrentColumns(ItemGridHost host) {
    host_ = std::move(host);
    setWindowTitle(qs("表示中の品名項目設定"));
    Label2->setText(qs("表示する品名項目"));
    CbDef->setVisible(true);
    BtnViewOk->setVisible(true);
    std::vector<std::string> entries;
    for (const ui::GridColumn& c : host_.columns ? host_.columns() : std::vector<ui::GridColumn>{}) {
        if (!c.Visible) {
            continue;
        }
        std::string name = WithoutHalfWidthBlanks(c.Title.empty() ? c.FieldName : c.Title);
        if (const int index = ItemCatalogueIndex(name); index >= 0) {
            Widths[static_cast<std::size_t>(index)] = c.Width;
        }
        entries.push_back(std::move(name));
    }
    setEntries(entries);
}

std::vector<std::string> TFrmHIni::chosenEntries() const {
    return LDis1->entries();
}

void TFrmHIni::setEntries(const std::vector<std::string>& entries) {
    LDis1->setEntries(entries);
    redrawCatalogue();
    updateMoveButtons();
}

// Only the entries already chosen are grey; adding does not redraw (the list is redrawn when an
// entry is removed or the list is replaced), so an entry added stays black until then.
void TFrmHIni::redrawCatalogue() {
    const std::vector<std::string> entries = chosenEntries();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::Text);
    for (int i = 0; i < LSrc1->count(); ++i) {
        const bool used =
            std::find(entries.begin(), entries.end(), ui::str(LSrc1->item(i)->text())) != entries.end();
        LSrc1->item(i)->setForeground(used ? grey : normal);
    }
}

int TFrmHIni::catalogueIndexOfRow(int row) const {
    if (row < 0 || row >= LDis1->count()) {
        return -1;
    }
    return ItemCatalogueIndex(ui::str(LDis1->item(row)->text()));
}

void TFrmHIni::updateMoveButtons() {
    const int row = LDis1->currentRow();
    BtnUp->setEnabled(LDis1->currentChosen() && row > 0);
    BtnDown->setEnabled(LDis1->currentChosen() && row < LDis1->count() - 1);
}

void TFrmHIni::LSrc1Click() {
    const QListWidgetItem* item = LSrc1->currentItem();
    const std::vector<std::string> entries = chosenEntries();
    BtnIn->setEnabled(item != nullptr &&
                      std::find(entries.begin(), entries.end(), ui::str(item->text())) == entries.end());
}

void TFrmHIni::BtnInClick() {
    const QListWidgetItem* item = LSrc1->currentItem();
    const std::vector<std::string> entries = chosenEntries();
    if (item == nullptr ||
        std::find(entries.begin(), entries.end(), ui::str(item->text())) != entries.end()) {
        return;
    }
    LDis1->addItem(item->text());
    BtnIn->setEnabled(false);
    updateMoveButtons();
}

void TFrmHIni::LDis1Click() {
    const int row = LDis1->currentRow();
    const int index = catalogueIndexOfRow(row);
    if (index < 0) {
        eHaba->clear();
    } else {
        eHaba->setText(QString::number(Widths[static_cast<std::size_t>(index)]));
    }
    BtnOut->setEnabled(row >= 0 && LDis1->item(row)->text() != qs("コード"));
    updateMoveButtons();
}

void TFrmHIni::BtnOutClick() {
    const int row = LDis1->currentRow();
    if (row < 0 || LDis1->item(row)->text() == qs("コード")) {
        return;
    }
    delete LDis1->takeItem(row);
    eHaba->clear();
    BtnOut->setEnabled(false);
    redrawCatalogue();
    updateMoveButtons();
}

void TFrmHIni::BtnUpClick() {
    if (LDis1->moveSelection(&ChosenList::moveUp)) {
        updateMoveButtons();
    }
}

void TFrmHIni::BtnDownClick() {
    if (LDis1->moveSelection(&ChosenList::moveDown)) {
        updateMoveButtons();
    }
}

void TFrmHIni::LDis1DragOver(int row) {
    DropTarget = row;
    LDis1->markDropTarget(row);
}

void TFrmHIni::LDis1DragDrop(int row) {
    if (LDis1->moveSelection([row](ChosenList& list) { return list.dropOn(row); })) {
        updateMoveButtons();
    }
    LDis1EndDrag();
}

void TFrmHIni::LDis1EndDrag() {
    DropTarget = -1;
    LDis1->markDropTarget(-1);
}

void TFrmHIni::eHabaExit() {
    const std::string typed = ui::str(eHaba->text());
    const int index = catalogueIndexOfRow(LDis1->currentRow());
    if (typed.empty() || index < 0) {
        return;
    }
    if (const auto width = text::parseInt(typed)) {
        Widths[static_cast<std::size_t>(index)] = std::clamp(*width, 0, 32767);
    }
}

bool TFrmHIni::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eHaba && event->type() == QEvent::FocusOut) {
        eHabaExit();
    }
    if (watched == eHaba && event->type() == QEvent::KeyPress) {
        if (const auto verdict =
                WidthKeyVerdict(*static_cast<QKeyEvent*>(event),
                                LDis1->currentRow() >= 0 && LDis1->currentItem()->isSelected())) {
            if (*verdict == WidthKey::Store) {
                eHabaExit();
            }
            return *verdict != WidthKey::Type;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmHIni::BtnResClick() {
    std::vector<std::string> all;
    for (const ItemColumnEntry& e : ItemColumnCatalogue()) {
        all.emplace_back(e.displayName);
    }
    setEntries(all);
    SetDefaultWidths();
    eHaba->clear();
}

void TFrmHIni::BtnViewOkClick() {
    const std::vector<ui::GridColumn> grid = host_.columns ? host_.columns() : std::vector<ui::GridColumn>{};
    std::vector<ui::GridColumn> columns = MergeItemColumns(chosenEntries(), grid, Widths);
    if (columns.empty()) {
        ui::messageBox("\r\n品名項目の設定に失敗しました。", ui::MessageKind::Error);
        return;
    }
    // The file first: a layout that cannot be written leaves the grid as it was.
    try {
        core::WriteColumnFile(host_.itemMasterFolder / kItemColumnFile, columns, true);
    } catch (const std::exception& e) {
        ui::messageBox(std::string("\r\n") + e.what(), ui::MessageKind::Error);
        return;
    }
    if (host_.setColumns) {
        host_.setColumns(std::move(columns));
    }
    accept();
}

}  // namespace shell
