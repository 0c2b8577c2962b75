#include "shell/tfrmmini.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/os/folders.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace shell {
namespace {

using ui::qs;

const char* const kCaption = "明細項目の初期設定";

std::string kindSuffix(int kind, const std::string& patternName, bool viewMode) {
    switch (kind) {
        case kPatternEstimate:
            return viewMode ? " [見積書]" : " [見積書 通常]";
        case kPatternInvoice:
            return " [請求書]";
        case kPatternComposite:
            return " [複合単価入力用]";
        default:
            return " [見積書 " + patternName + "]";
    }
}

}  // namespace

// --- the chosen list ---

void ChosenListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ChosenListWidget::dragMoveEvent(QDragMoveEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (onDragOver) {
        onDragOver(row);
    }
    if (event->source() == this && row >= 0) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ChosenListWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    if (onDragLeave) {
        onDragLeave();
    }
    QListWidget::dragLeaveEvent(event);
}

void ChosenListWidget::dropEvent(QDropEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    event->setDropAction(Qt::IgnoreAction);  // the dialog moves the entries itself
    event->accept();
    if (onDrop) {
        onDrop(row);
    }
}

std::vector<std::string> ChosenListWidget::entries() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) {
        out.push_back(item(i)->text().toStdString());
    }
    return out;
}

void ChosenListWidget::setEntries(const std::vector<std::string>& entries) {
    clear();
    for (const std::string& e : entries) {
        addItem(qs(e));
    }
}

ChosenList ChosenListWidget::chosenList() const {
    ChosenList list;
    list.entries = entries();
    for (int i = 0; i < count(); ++i) {
        list.selected.push_back(item(i)->isSelected());
    }
    return list;
}

void ChosenListWidget::showList(const ChosenList& list) {
    clear();
    int current = -1;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        addItem(qs(list.entries[i]));
        if (list.selected[i]) {
            item(static_cast<int>(i))->setSelected(true);
            if (current < 0) {
                current = static_cast<int>(i);
            }
        }
    }
    if (current >= 0) {
        setCurrentRow(current, QItemSelectionModel::NoUpdate);
    }
}

bool ChosenListWidget::moveSelection(const std::function<bool(ChosenList&)>& move) {
    ChosenList list = chosenList();
    if (!move(list)) {
        return false;
    }
    showList(list);
    return true;
}

bool ChosenListWidget::currentChosen() const {
    return currentRow() >= 0 && currentItem()->isSelected();
}

void ChosenListWidget::markDropTarget(int row) {
    markedRow = row;
    viewport()->update();
}

void ChosenListWidget::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (markedRow < 0 || markedRow >= count()) {
        return;
    }
    QStylePainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = visualItemRect(item(markedRow));
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

std::optional<WidthKey> WidthKeyVerdict(const QKeyEvent& key, bool entrySelected) {
    // Only keys that type a character are filtered, as the character keys were; moving the caret
    // stays free.
    const bool control = key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Return ||
                         key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
    if (!control && key.text().isEmpty()) {
        return std::nullopt;
    }
    const bool digit =
        key.text().size() == 1 && key.text().at(0).isDigit() && key.text().at(0).unicode() < 0x80;
    if (!entrySelected || !(digit || control)) {
        QApplication::beep();
        return WidthKey::Refused;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        return WidthKey::Store;  // Enter stores the width; it does not close the dialog
    }
    return WidthKey::Type;
}

// --- the dialog ---

TFrmMIni::TFrmMIni(std::string workFolder, QWidget* parent)
    : QDialog(parent), workFolder_(std::move(workFolder)) {
    setObjectName(QStringLiteral("FrmMIni"));
    setWindowTitle(qs(kCaption));

    auto* top = new QGridLayout;
    Label1 = new QLabel(qs("明細項目"), this);
    Label2 = new QLabel(qs("新規作成時の明細項目"), this);
    Label3 = new QLabel(qs("順序の変更"), this);
    Label4 = new QLabel(qs("項目の幅"), this);
    LSrc1 = new QListWidget(this);
    LSrc1->setObjectName(QStringLiteral("LSrc1"));
    LDis1 = new ChosenListWidget(this);
    LDis1->setObjectName(QStringLiteral("LDis1"));
    LDis1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LDis1->setDragEnabled(true);
    LDis1->setAcceptDrops(true);
    LDis1->viewport()->setAcceptDrops(true);
    LDis1->setDragDropMode(QAbstractItemView::DragDrop);
    LDis1->setDefaultDropAction(Qt::MoveAction);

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
    BtnCan = button("BtnCan", qs("ｷｬﾝｾﾙ"));
    BtnOk = button("BtnOk", QStringLiteral("OK"));
    BtnViewOk = button("BtnViewOk", QStringLiteral("OK"));
    BtMeiPat = button("BtMeiPat", qs("ﾊﾟﾀｰﾝ名称変更"));
    CbDef = new QCheckBox(qs("デフォルトにする"), this);
    CbDef->setObjectName(QStringLiteral("CbDef"));

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BtnIn);
    middle->addWidget(BtnOut);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(Label3);
    right->addWidget(BtnUp);
    right->addWidget(BtnDown);
    right->addSpacing(12);
    right->addWidget(Label4);
    right->addWidget(eHaba);
    right->addStretch();
    right->addWidget(BtnRes);
    top->addWidget(Label1, 0, 0);
    top->addWidget(Label2, 0, 2);
    top->addWidget(LSrc1, 1, 0);
    top->addLayout(middle, 1, 1);
    top->addWidget(LDis1, 1, 2);
    top->addLayout(right, 1, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BtMeiPat);
    bottom->addWidget(CbDef);
    bottom->addStretch();
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnViewOk);
    bottom->addWidget(BtnCan);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(560, 420);

    for (const CatalogueEntry& e : ColumnCatalogue()) {
        LSrc1->addItem(qs(e.displayName));
    }
    for (QPushButton* b : {BtnIn, BtnOut, BtnUp, BtnDown}) {
        b->setEnabled(false);
    }
    BtnViewOk->setVisible(false);
    CbDef->setVisible(false);
    BtMeiPat->setVisible(false);

    connect(LSrc1, &QListWidget::itemClicked, this, [this] { LSrc1Click(); });
    connect(LSrc1, &QListWidget::itemDoubleClicked, this, [this] {
        // A grey entry is already in the list (or never added): a double click adds it no more
        // than the disabled button does.
        LSrc1Click();
        if (BtnIn->isEnabled()) {
            BtnInClick();
        }
    });
    connect(BtnIn, &QPushButton::clicked, this, &TFrmMIni::BtnInClick);
    connect(LDis1, &QListWidget::itemClicked, this, [this] { LDis1Click(); });
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(BtnOut, &QPushButton::clicked, this, &TFrmMIni::BtnOutClick);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmMIni::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmMIni::BtnDownClick);
    connect(BtnRes, &QPushButton::clicked, this, &TFrmMIni::BtnResClick);
    connect(BtMeiPat, &QPushButton::clicked, this, &TFrmMIni::BtMeiPatClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmMIni::BtnOkClick);
    connect(BtnViewOk, &QPushButton::clicked, this, &TFrmMIni::BtnViewOkClick);
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    LDis1->onDragOver = [this](int row) { LDis1DragOver(row); };
    LDis1->onDrop = [this](int row) { LDis1DragDrop(row); };
    LDis1->onDragLeave = [this] { LDis1EndDrag(); };
    eHaba->installEventFilter(this);

    FormCreate();
    FrmMIni = this;
}

TFrmMIni::~TFrmMIni() {
    if (FrmMIni == this) {
        FrmMIni = nullptr;
    }
}

void TFrmMIni::FormCreate() {
    DropTarget = -1;
    Kind = kPatternEstimate;
    SetDefaultWidths();
    redrawCatalogue();
}

void TFrmMIni::SetDefaultWidths() {
    Widths = DefaultWidths();
}

std::string TFrmMIni::patternCaption() const {
    return kindSuffix(Kind, PatternName, viewMode_);
}

void TFrmMIni::OpenForKind(int kind) {
    Kind = kind;
    viewMode_ = false;
    setWindowTitle(qs(kCaption + patternCaption()));
    BtMeiPat->setVisible(kind >= kFirstUserPattern && kind <= kLastUserPattern);
    if (!LoadPatternFile()) {
        BtnResClick();
    }
}

void TFrmMIni::ShowCurrentColumns(int kind, ViewHost host) {
    Kind = kind;
    viewMode_ = true;
    host_ = std::move(host);
    setWindowTitle(qs("表示中の明細項目設定" + patternCaption()));
    Label2->setText(qs("表示する明細項目"));
    CbDef->setChecked(false);
    CbDef->setVisible(true);
    BtnViewOk->setVisible(true);
    BtnOk->setVisible(false);
    std::vector<std::string> entries;
    const auto catalogue = ColumnCatalogue();
    for (const PatternColumn& c :
         host_.currentColumns ? host_.currentColumns() : std::vector<PatternColumn>{}) {
        const int i = CatalogueIndexOfField(c.field);
        if (i < 0) {
            continue;
        }
        entries.emplace_back(catalogue[static_cast<std::size_t>(i)].displayName);
        Widths[static_cast<std::size_t>(i)] = c.width;
    }
    setEntries(entries);
}

bool TFrmMIni::LoadPatternFile() {
    const auto path = FindPatternFile(workFolder_, Kind);
    if (!path) {
        return false;
    }
    setEntries(ListOfPattern(ReadPatternFile(*path), Widths));
    return true;
}

void TFrmMIni::WritePatternFile(const std::string& path) {
    shell::WritePatternFile(path, PatternOfList(chosenEntries(), Widths));
}

std::vector<std::string> TFrmMIni::chosenEntries() const {
    return LDis1->entries();
}

void TFrmMIni::setEntries(const std::vector<std::string>& entries) {
    LDis1->setEntries(entries);
    redrawCatalogue();
    updateMoveButtons();
}

void TFrmMIni::redrawCatalogue() {
    const std::vector<std::string> entries = chosenEntries();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::Text);
    for (int i = 0; i < LSrc1->count(); ++i) {
        const std::string name = LSrc1->item(i)->text().toStdString();
        const bool used =
            IsTaxIncludedEntry(name) || std::find(entries.begin(), entries.end(), name) != entries.end();
        LSrc1->item(i)->setForeground(used ? grey : normal);
        LSrc1->item(i)->setData(Qt::UserRole, used);
    }
}

int TFrmMIni::catalogueIndexOfRow(int row) const {
    if (row < 0 || row >= LDis1->count()) {
        return -1;
    }
    return CatalogueIndexOfName(LDis1->item(row)->text().toStdString());
}

void TFrmMIni::updateMoveButtons() {
    const int row = LDis1->currentRow();
    BtnUp->setEnabled(LDis1->currentChosen() && row > 0);
    BtnDown->setEnabled(LDis1->currentChosen() && row < LDis1->count() - 1);
}

void TFrmMIni::LSrc1Click() {
    const QListWidgetItem* item = LSrc1->currentItem();
    BtnIn->setEnabled(item != nullptr && !item->data(Qt::UserRole).toBool());
}

void TFrmMIni::BtnInClick() {
    const QListWidgetItem* item = LSrc1->currentItem();
    if (item == nullptr || item->data(Qt::UserRole).toBool()) {
        return;
    }
    LDis1->addItem(item->text());
    BtnIn->setEnabled(false);
    redrawCatalogue();
    updateMoveButtons();
}

void TFrmMIni::LDis1Click() {
    const int row = LDis1->currentRow();
    const int index = catalogueIndexOfRow(row);
    if (index < 0) {
        eHaba->clear();
        BtnOut->setEnabled(false);
        updateMoveButtons();
        return;
    }
    eHaba->setText(QString::number(Widths[static_cast<std::size_t>(index)]));
    BtnOut->setEnabled(!IsFixedEntry(LDis1->item(row)->text().toStdString()));
    updateMoveButtons();
}

void TFrmMIni::BtnOutClick() {
    const int row = LDis1->currentRow();
    if (row < 0 || IsFixedEntry(LDis1->item(row)->text().toStdString())) {
        return;
    }
    delete LDis1->takeItem(row);
    eHaba->clear();
    BtnOut->setEnabled(false);
    redrawCatalogue();
    updateMoveButtons();
}

void TFrmMIni::BtnUpClick() {
    if (LDis1->moveSelection(&ChosenList::moveUp)) {
        updateMoveButtons();
    }
}

void TFrmMIni::BtnDownClick() {
    if (LDis1->moveSelection(&ChosenList::moveDown)) {
        updateMoveButtons();
    }
}

void TFrmMIni::LDis1DragOver(int row) {
    DropTarget = row;
    LDis1->markDropTarget(row);
}

void TFrmMIni::LDis1DragDrop(int row) {
    if (LDis1->moveSelection([row](ChosenList& list) { return list.dropOn(row); })) {
        updateMoveButtons();
    }
    LDis1EndDrag();
}

void TFrmMIni::LDis1EndDrag() {
    DropTarget = -1;
    LDis1->markDropTarget(-1);
}

void TFrmMIni::eHabaExit() {
    const std::string typed = eHaba->text().toStdString();
    const int index = catalogueIndexOfRow(LDis1->currentRow());
    if (typed.empty() || index < 0) {
        return;
    }
    if (const auto width = text::parseInt(typed)) {
        Widths[static_cast<std::size_t>(index)] = std::clamp(*width, 0, 32767);
    }
}

bool TFrmMIni::eventFilter(QObject* watched, QEvent* event) {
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

void TFrmMIni::BtnResClick() {
    LDis1->clear();
    if (!viewMode_ || !LoadPatternFile()) {
        setEntries(DefaultColumnList(Kind));
    }
    SetDefaultWidths();
    eHaba->clear();
    BtnOut->setEnabled(false);
}

void TFrmMIni::BtMeiPatClick() {
    const auto typed =
        ui::inputBox("明細パターン名入力", "明細パターンの名称を入力してください。", PatternName);
    if (!typed) {
        return;
    }
    PatternName = typed->empty() ? "ユーザーパターン" + std::to_string(Kind - 10) : *typed;
    setWindowTitle(qs(kCaption + patternCaption()));
}

void TFrmMIni::BtnOkClick() {
    eHabaExit();
    WritePatternFile(PatternFilePath(workFolder_, Kind));
    accept();
}

void TFrmMIni::BtnViewOkClick() {
    eHabaExit();
    if (CbDef->isChecked()) {
        const std::string path = PatternFilePath(workFolder_, Kind);
        WritePatternFile(path);
        if (host_.applyPatternFile) {
            host_.applyPatternFile(path, Kind);
        }
        accept();
        return;
    }
    // The layout goes through a scratch file of this user's own, removed however this ends.
    QTemporaryFile scratch(qs(os::runtimeFolder() + "colpattern-XXXXXX.dat"));
    if (!scratch.open()) {
        throw std::runtime_error("一時ﾌｧｲﾙを作成できません: " + scratch.errorString().toStdString());
    }
    scratch.close();
    const std::string path = scratch.fileName().toStdString();
    WritePatternFile(path);
    if (host_.applyPatternFile) {
        host_.applyPatternFile(path, Kind);
    }
    accept();
}

}  // namespace shell
