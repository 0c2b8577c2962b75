/*
 * Runs a dialog in which the user picks columns from a catalogue, orders the chosen ones and sets
 * their widths. The chosen list widget only reports drags through callbacks; the dialog answers
 * them, and the buttons, by letting a ChosenList value work out the new order, which the widget
 * then shows. Entries are tied to the catalogue by their text, so a width is looked up and stored
 * by catalogue index, whatever row the entry stands on. The width field is watched by an event
 * filter that screens its keys and stores the number on Enter or when the focus leaves.
 */
#include "shell/columnchooser.h"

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
#include <QVBoxLayout>
#include <algorithm>

#include "platform/text/format.h"
#include "platform/ui/qtconvert.h"

namespace shell {

using ui::qs;

// --- the chosen list ---

void ChosenListWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag begun in this list is taken up, since a drop reorders its own entries and brings
    // in no data.
    if (event->source() == this) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ChosenListWidget::dragMoveEvent(QDragMoveEvent* event) {
    // The row is -1 where no entry lies under the pointer. The callback still hears of it, so the
    // mark disappears there, but the drop is not accepted.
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
    // After a drag that ends as a move, Qt's item view removes the dragged rows itself; the ignore
    // action keeps it from deleting entries that the dialog has just put in order.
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
        // One flag per entry, in the same order: showList reads both vectors with one index, so a
        // move has to keep them equally long.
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
        // NoUpdate moves only the current row. A plain setCurrentRow would reduce the selection to
        // that row: with rows 1 and 2 selected, row 1 becomes current and both stay selected.
        setCurrentRow(current, QItemSelectionModel::NoUpdate);
    }
}

bool ChosenListWidget::moveSelection(const std::function<bool(ChosenList&)>& move) {
    // The move works on a copy, so when it returns false the widget is not rebuilt and keeps its
    // selection and current row.
    ChosenList list = chosenList();
    if (!move(list)) {
        return false;
    }
    showList(list);
    return true;
}

bool ChosenListWidget::currentChosen() const {
    // With extended selection the current row can be unselected, for instance after a Ctrl+click
    // on it, so both are tested. The row test comes first because currentItem() is null without a
    // current row.
    return currentRow() >= 0 && currentItem()->isSelected();
}

void ChosenListWidget::markDropTarget(int row) {
    markedRow = row;
    // The entries are painted on the viewport, so that is what must be refreshed; a row of -1
    // takes the frame away.
    viewport()->update();
}

void ChosenListWidget::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    // The list may have become shorter since the row was marked, and item() would then give null.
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
    // No value means the key is not judged here and takes its normal way, as the arrow keys do.
    if (!control && key.text().isEmpty()) {
        return std::nullopt;
    }
    // isDigit() also accepts digits of other scripts, such as the full-width ５; the limit of 0x80
    // leaves 0 to 9.
    const bool digit =
        key.text().size() == 1 && key.text().at(0).isDigit() && key.text().at(0).unicode() < 0x80;
    // Without a selected entry there is nothing a width could belong to, so even Backspace and
    // Enter are refused. With one, "7" is typed and "a" is refused.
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

void ColumnChooserDialog::button(QPushButton*& b, const char* name, const QString& text) {
    b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
}

ColumnChooserDialog::ColumnChooserDialog(const char* objectName, const std::string& catalogueLabel,
                                         const std::string& chosenLabel,
                                         const std::vector<std::string>& catalogue, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString::fromLatin1(objectName));
    Label1 = new QLabel(qs(catalogueLabel), this);
    Label2 = new QLabel(qs(chosenLabel), this);
    Label3 = new QLabel(qs("順序の変更"), this);
    Label4 = new QLabel(qs("項目の幅"), this);
    LSrc1 = new QListWidget(this);
    LSrc1->setObjectName(QStringLiteral("LSrc1"));
    LDis1 = new ChosenListWidget(this);
    LDis1->setObjectName(QStringLiteral("LDis1"));
    // Several entries can be selected and moved together; the width field and BtnOut still deal
    // with the current row alone.
    LDis1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LDis1->setDragEnabled(true);
    LDis1->setAcceptDrops(true);
    LDis1->viewport()->setAcceptDrops(true);
    LDis1->setDragDropMode(QAbstractItemView::DragDrop);
    button(BtnIn, "BtnIn", QStringLiteral("→"));
    button(BtnOut, "BtnOut", QStringLiteral("←"));
    button(BtnUp, "BtnUp", QStringLiteral("↑"));
    button(BtnDown, "BtnDown", QStringLiteral("↓"));
    eHaba = new QLineEdit(this);
    eHaba->setObjectName(QStringLiteral("eHaba"));
    eHaba->setMaximumWidth(60);
    button(BtnRes, "BtnRes", qs("初期状態に戻す"));
    button(BtnViewOk, "BtnViewOk", QStringLiteral("OK"));
    button(BtnCan, "BtnCan", qs("ｷｬﾝｾﾙ"));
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
    auto* top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addWidget(Label2, 0, 2);
    top->addWidget(LSrc1, 1, 0);
    top->addLayout(middle, 1, 1);
    top->addWidget(LDis1, 1, 2);
    top->addLayout(right, 1, 3);
    bottom_ = new QHBoxLayout;
    bottom_->addWidget(CbDef);
    bottom_->addStretch();
    bottom_->addWidget(BtnViewOk);
    bottom_->addWidget(BtnCan);
    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives added height to the lists and leaves the bottom row at its own
    // height.
    layout->addLayout(top, 1);
    layout->addLayout(bottom_);
    resize(560, 420);

    for (const std::string& name : catalogue) {
        LSrc1->addItem(qs(name));
    }
    // The chosen list is still empty here; setEntries fills it later. LDis1Click switches BtnOut,
    // and updateMoveButtons switches BtnUp and BtnDown.
    for (QPushButton* b : {BtnIn, BtnOut, BtnUp, BtnDown}) {
        b->setEnabled(false);
    }
    connect(LDis1, &QListWidget::itemClicked, this, [this] { LDis1Click(); });
    // A double click reaches BtnOutClick even while BtnOut is disabled, so that method has to
    // check the row and the fixed entries itself.
    connect(LDis1, &QListWidget::itemDoubleClicked, this, [this] { BtnOutClick(); });
    connect(BtnOut, &QPushButton::clicked, this, &ColumnChooserDialog::BtnOutClick);
    connect(BtnUp, &QPushButton::clicked, this, &ColumnChooserDialog::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &ColumnChooserDialog::BtnDownClick);
    connect(BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    LDis1->onDragOver = [this](int row) { LDis1DragOver(row); };
    LDis1->onDrop = [this](int row) { LDis1DragDrop(row); };
    LDis1->onDragLeave = [this] { LDis1EndDrag(); };
    eHaba->installEventFilter(this);
}

std::vector<std::string> ColumnChooserDialog::chosenEntries() const {
    return LDis1->entries();
}

void ColumnChooserDialog::setEntries(const std::vector<std::string>& entries) {
    LDis1->setEntries(entries);
    redrawCatalogue();
    // The refilled list has no current row, so this disables both move buttons until an entry is
    // clicked.
    updateMoveButtons();
}

int ColumnChooserDialog::catalogueIndexOfRow(int row) const {
    // Callers may pass currentRow() unchecked: -1 for no row comes back as -1, which they read as
    // "no width to show or store".
    if (row < 0 || row >= LDis1->count()) {
        return -1;
    }
    return catalogueIndexOf(LDis1->item(row)->text().toStdString());
}

void ColumnChooserDialog::updateMoveButtons() {
    const int row = LDis1->currentRow();
    // Both follow the current row although a move takes the whole selection. Of four entries, the
    // selected row 0 enables only BtnDown and row 3 only BtnUp.
    BtnUp->setEnabled(LDis1->currentChosen() && row > 0);
    BtnDown->setEnabled(LDis1->currentChosen() && row < LDis1->count() - 1);
}

void ColumnChooserDialog::LDis1Click() {
    const int row = LDis1->currentRow();
    const int index = catalogueIndexOfRow(row);
    if (index < 0) {
        // An entry without a catalogue index has no width; eHabaExit likewise stores nothing for
        // it.
        eHaba->clear();
    } else {
        eHaba->setText(QString::number(widthAt(index)));
    }
    BtnOut->setEnabled(removable(row, index));
    updateMoveButtons();
}

void ColumnChooserDialog::BtnOutClick() {
    const int row = LDis1->currentRow();
    if (row < 0 || isFixedEntry(LDis1->item(row)->text().toStdString())) {
        return;
    }
    // takeItem removes the entry from the widget and hands over its ownership, so it must be
    // deleted here.
    delete LDis1->takeItem(row);
    // Another row may be current from now on. An empty field makes eHabaExit return early, so the
    // removed entry's width cannot be stored for that one.
    eHaba->clear();
    BtnOut->setEnabled(false);
    redrawCatalogue();
    updateMoveButtons();
}

void ColumnChooserDialog::BtnUpClick() {
    // moveSelection rebuilds the list and sets the current row anew, so the buttons are worked out
    // again, but only if something moved.
    if (LDis1->moveSelection(&ChosenList::moveUp)) {
        updateMoveButtons();
    }
}

void ColumnChooserDialog::BtnDownClick() {
    if (LDis1->moveSelection(&ChosenList::moveDown)) {
        updateMoveButtons();
    }
}

void ColumnChooserDialog::LDis1DragOver(int row) {
    DropTarget = row;
    LDis1->markDropTarget(row);
}

void ColumnChooserDialog::LDis1DragDrop(int row) {
    if (LDis1->moveSelection([row](ChosenList& list) { return list.dropOn(row); })) {
        updateMoveButtons();
    }
    // Qt sends no leave event after a drop, so the mark is cleared here, whether or not the order
    // changed.
    LDis1EndDrag();
}

void ColumnChooserDialog::LDis1EndDrag() {
    DropTarget = -1;
    LDis1->markDropTarget(-1);
}

void ColumnChooserDialog::eHabaExit() {
    const std::string typed = eHaba->text().toStdString();
    const int index = catalogueIndexOfRow(LDis1->currentRow());
    if (typed.empty() || index < 0) {
        return;
    }
    // Text that does not parse as a number leaves the old width. Others are held to 0-32767, so
    // 40000 is stored as 32767.
    if (const auto width = text::parseInt(typed)) {
        setWidthAt(index, std::clamp(*width, 0, 32767));
    }
}

bool ColumnChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eHaba && event->type() == QEvent::FocusOut) {
        // The event is not consumed: it runs on to the base call, and the line edit still handles
        // its loss of focus.
        eHabaExit();
    }
    if (watched == eHaba && event->type() == QEvent::KeyPress) {
        if (const auto verdict =
                WidthKeyVerdict(*static_cast<QKeyEvent*>(event),
                                LDis1->currentRow() >= 0 && LDis1->currentItem()->isSelected())) {
            if (*verdict == WidthKey::Store) {
                eHabaExit();
            }
            // True swallows the key. Enter thus never reaches the dialog, where it would press the
            // default button, and a refused key never reaches the field; a key judged as Type goes
            // on to the line edit.
            return *verdict != WidthKey::Type;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace shell
