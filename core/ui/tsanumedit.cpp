/*
 * Draws and drives a single-line number edit on a bare QWidget. The text and its selection and
 * undo state live in text_; keys, input-method text and menu commands go to it, and applyOutcome
 * turns its answer into a beep, a repaint and OnChange. Layout is computed afresh from font,
 * margins, marks and value whenever it is needed, with blockLayout placing marks and number for
 * both painting and the caret. Line height and caret width are cached instead, so a font change
 * has to pass through fontChanged. Setters and SetText bypass applyOutcome and therefore emit no
 * OnChange.
 */
#include "core/ui/tsanumedit.h"
#include "platform/ui/qtconvert.h"

#include <qdrawutil.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace {

constexpr int kDefaultWidth = 121;
// Holds just until the constructor calls fontChanged, because autoSize_ starts as true and
// AdjustHeight then derives the height from the font.
constexpr int kDefaultHeight = 20;

using ui::qs;

bool isControlChar(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

}  // namespace

TSaNumEdit::TSaNumEdit(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    color_ = palette().color(QPalette::Base);
    disabledColor_ = palette().color(QPalette::Disabled, QPalette::Text);
    // The text model knows no pixels, so it asks this callback whether a display text fits. One
    // pixel is kept spare: with 109 pixels available, a text of 108 fits and one of 109 does not.
    text_.setFits(
        [this](const std::string& display) { return TextWidth(qs(display)) + 1 <= AvailableWidth(); });
    updateMargins();
    // The default size must be set before fontChanged, or its 20 pixels would overwrite the height
    // computed from the font.
    resize(kDefaultWidth, kDefaultHeight);
    fontChanged();

    // The menu is the control's own unless a form gives it another (PopupMenu).
    menu_ = new QMenu(this);
    const struct {
        MenuItem item;
        const char* caption;
        bool separatorBefore;
    } items[] = {
        {miUndo, "元に戻す(&U)", false}, {miCut, "切り取り(&T)", true},
        {miCopy, "コピー(&C)", false},   {miPaste, "貼り付け(&P)", false},
        {miDelete, "削除(&D)", false},   {miSelectAll, "すべて選択(&A)", true},
    };
    for (const auto& entry : items) {
        if (entry.separatorBefore) {
            menu_->addSeparator();
        }
        QAction* action = menu_->addAction(QString::fromUtf8(entry.caption));
        // Copied so that the lambda holds its own value; entry refers to a local array that is
        // gone when the constructor returns.
        const MenuItem item = entry.item;
        connect(action, &QAction::triggered, this, [this, item] { MenuClick(item); });
        menuItems_[item] = action;
    }
}

TSaNumEdit::~TSaNumEdit() = default;

// --- text -------------------------------------------------------------------------------------

void TSaNumEdit::SetText(const QString& text) {
    if (text_.SetText(text.toStdString())) {
        update();
        updateMicroFocus();
    }
}

QString TSaNumEdit::GetText() const {
    return qs(text_.value());
}

QString TSaNumEdit::DisplayText() const {
    return qs(text_.display());
}

// The format setters below all end here: each copies the current format, changes one field and
// hands the whole back, so a setter keeps the other fields as they are.
void TSaNumEdit::setFormat(const core::NumEditFormat& format) {
    text_.setFormat(format);
    update();
    updateMicroFocus();
}

void TSaNumEdit::setIntegerLength(int value) {
    auto format = text_.format();
    // A negative length is stored as 0.
    format.IntegerLength = std::max(value, 0);
    setFormat(format);
}

void TSaNumEdit::setDecimalLength(int value) {
    auto format = text_.format();
    format.DecimalLength = std::max(value, 0);
    setFormat(format);
}

void TSaNumEdit::setMinus(bool value) {
    auto format = text_.format();
    format.Minus = value;
    setFormat(format);
}

void TSaNumEdit::setComma(bool value) {
    auto format = text_.format();
    format.Comma = value;
    setFormat(format);
}

void TSaNumEdit::setIntegerFixed(bool value) {
    auto format = text_.format();
    format.IntegerFixed = value;
    setFormat(format);
}

void TSaNumEdit::setDecimalFixed(bool value) {
    auto format = text_.format();
    format.DecimalFixed = value;
    setFormat(format);
}

void TSaNumEdit::setLeftMark(const QString& value) {
    auto format = text_.format();
    format.LeftMark = value.toStdString();
    setFormat(format);
}

void TSaNumEdit::setRightMark(const QString& value) {
    auto format = text_.format();
    format.RightMark = value.toStdString();
    setFormat(format);
}

// --- layout properties ------------------------------------------------------------------------

void TSaNumEdit::setAlignment(TAlignment value) {
    alignment_ = value;
    update();
    // Moving the text moves the caret too, so the input method has to be told to ask for the caret
    // rectangle again.
    updateMicroFocus();
}

void TSaNumEdit::setVertAlignment(TVerticalAlignment value) {
    vertAlignment_ = value;
    update();
    updateMicroFocus();
}

// A negative margin is ignored and the old one stays. The top and bottom margins are part of the
// automatic height, hence AdjustHeight; the left and right ones merely shift or narrow the text.
void TSaNumEdit::setTopMargin(int value) {
    if (value >= 0) {
        topMargin_ = value;
        AdjustHeight();
    }
}

void TSaNumEdit::setLeftMargin(int value) {
    if (value >= 0) {
        leftMargin_ = value;
        update();
        updateMicroFocus();
    }
}

void TSaNumEdit::setBottomMargin(int value) {
    if (value >= 0) {
        bottomMargin_ = value;
        AdjustHeight();
    }
}

void TSaNumEdit::setRightMargin(int value) {
    if (value >= 0) {
        rightMargin_ = value;
        update();
        updateMicroFocus();
    }
}

void TSaNumEdit::setAutoSize(bool value) {
    autoSize_ = value;
    AdjustHeight();
}

void TSaNumEdit::setBorderStyle(TBorderStyle value) {
    borderStyle_ = value;
    // The contents margins must be renewed before AdjustHeight, which ends by reporting a caret
    // position that is computed from them.
    updateMargins();
    AdjustHeight();
}

void TSaNumEdit::setCtl3D(bool value) {
    ctl3D_ = value;
    updateMargins();
    AdjustHeight();
}

// Blocks the user's edits: typing, paste, cut, delete and undo each test the flag. SetText and
// ClearValue do not, so a form can still change the number, and copying keeps working.
void TSaNumEdit::setReadOnly(bool value) {
    readOnly_ = value;
    update();
}

void TSaNumEdit::setDisabledColor(const QColor& value) {
    disabledColor_ = value;
    update();
}

void TSaNumEdit::setColor(const QColor& value) {
    color_ = value;
    update();
}

// --- geometry ---------------------------------------------------------------------------------

int TSaNumEdit::borderWidth() const {
    if (borderStyle_ == bsNone) {
        return 0;
    }
    return ctl3D_ ? 2 : 1;
}

// Stores the border as contents margins, which is what makes contentsRect, and so clientRect, the
// area inside the border.
void TSaNumEdit::updateMargins() {
    const int frame = borderWidth();
    setContentsMargins(frame, frame, frame, frame);
    update();
}

QRect TSaNumEdit::clientRect() const {
    return contentsRect();
}

int TSaNumEdit::AvailableWidth() const {
    // The original subtracts the border once more inside the client area; the width limit of every
    // form depends on it, so it stays.
    const int border = borderStyle_ == bsSingle && ctl3D_ ? 2 : 1;
    // With a width of 121, margins of 2 and the sunken border, the client area is 117 wide and 117
    // - 2 - 2 - 4 = 109 remain. The flat border gives 119 - 4 - 2 = 113. Without a border, 1 pixel
    // a side is still taken off: 121 - 4 - 2 = 115.
    return clientRect().width() - leftMargin_ - rightMargin_ - 2 * border;
}

int TSaNumEdit::TextWidth(const QString& text) const {
    return QFontMetrics(font()).horizontalAdvance(text);
}

// Measures the text from core::WidestNumber rather than the number on show; NumberTextRect then
// sets the actual number against the right edge of this area.
int TSaNumEdit::NumberAreaWidth() const {
    return TextWidth(qs(core::WidestNumber(text_.value(), text_.format())));
}

// Tells whether the marks take up room, not how many there are. With an empty value and neither
// part fixed they get zero width, so the caret of an empty control is not pushed aside by them.
bool TSaNumEdit::marksCount() const {
    return !text_.value().empty() || IntegerFixed() || DecimalFixed();
}

// Example: client area from x = 2, 117 wide, margins 2, marks 10 each, number area 60.
// Right-justified, the left mark starts at 2 + 117 - 2 - 1 - 10 - 60 - 10 = 36, the area at 46 and
// the right mark at 106. Centred, the start is 2 + 2 + (113 - 80) / 2 = 20. Nothing is clamped: a
// block that is too wide runs out of the client area, and paintEvent clips it.
void TSaNumEdit::blockLayout(int& leftMarkX, int& areaX, int& rightMarkX) const {
    const QRect client = clientRect();
    const int leftWidth = marksCount() ? TextWidth(LeftMark()) : 0;
    const int rightWidth = marksCount() ? TextWidth(RightMark()) : 0;
    const int areaWidth = NumberAreaWidth();
    switch (alignment_) {
        case taLeftJustify:
            leftMarkX = client.left() + leftMargin_;
            break;
        case taRightJustify:
            // The right mark ends one pixel before the right margin.
            leftMarkX =
                client.left() + client.width() - rightMargin_ - 1 - rightWidth - areaWidth - leftWidth;
            break;
        case taCenter:
            leftMarkX =
                client.left() + leftMargin_ +
                (client.width() - leftMargin_ - rightMargin_ - (leftWidth + areaWidth + rightWidth)) / 2;
            break;
    }
    areaX = leftMarkX + leftWidth;
    rightMarkX = areaX + areaWidth;
}

int TSaNumEdit::lineTop() const {
    const QRect client = clientRect();
    switch (vertAlignment_) {
        case taTopJustify:
            return client.top() + topMargin_;
        case taBottomJustify:
            return client.top() + client.height() - lineHeight_ - bottomMargin_;
        case taVCenter:
            break;
    }
    // When the client height is exactly the line plus both margins, as AdjustHeight makes it, the
    // halved remainder is 0 and all three alignments give the same top.
    return client.top() + topMargin_ + (client.height() - topMargin_ - bottomMargin_ - lineHeight_) / 2;
}

QRect TSaNumEdit::LeftMarkRect() const {
    int leftMarkX = 0, areaX = 0, rightMarkX = 0;
    blockLayout(leftMarkX, areaX, rightMarkX);
    return QRect(leftMarkX, lineTop(), areaX - leftMarkX, lineHeight_);
}

QRect TSaNumEdit::NumberAreaRect() const {
    int leftMarkX = 0, areaX = 0, rightMarkX = 0;
    blockLayout(leftMarkX, areaX, rightMarkX);
    return QRect(areaX, lineTop(), rightMarkX - areaX, lineHeight_);
}

QRect TSaNumEdit::NumberTextRect() const {
    const QRect area = NumberAreaRect();
    const int width = TextWidth(qs(core::FormatNumber(text_.value(), text_.format())));
    // The number is right-aligned in its area whatever the control's alignment: in an area at x =
    // 46 that is 60 wide, a number of 25 pixels starts at 46 + 60 - 25 = 81.
    return QRect(area.left() + area.width() - width, area.top(), width, lineHeight_);
}

QRect TSaNumEdit::RightMarkRect() const {
    int leftMarkX = 0, areaX = 0, rightMarkX = 0;
    blockLayout(leftMarkX, areaX, rightMarkX);
    // blockLayout yields left edges only, so the width of the last piece has to be worked out
    // again by the same marksCount rule.
    const int rightWidth = marksCount() ? TextWidth(RightMark()) : 0;
    return QRect(rightMarkX, lineTop(), rightWidth, lineHeight_);
}

// The caret stands where core::CaretText ends, measured from the left of the drawn number. The
// user cannot move it: plain arrow keys and clicks just drop the selection.
QPoint TSaNumEdit::CaretPos() const {
    const QRect number = NumberTextRect();
    return QPoint(number.left() + TextWidth(qs(core::CaretText(text_.value(), text_.format()))),
                  number.top());
}

void TSaNumEdit::AdjustHeight() {
    if (autoSize_) {
        // A line of 15 pixels with margins of 2 and the sunken border gives 15 + 2 + 2 + 4 = 23.
        // sizeHint repeats this formula and must stay in step, since the vertical size policy is
        // Fixed and a layout takes the height from the hint.
        const int height = lineHeight_ + topMargin_ + bottomMargin_ + 2 * borderWidth();
        if (height != this->height()) {
            resize(width(), height);
        }
        updateGeometry();
    }
    // Needed without automatic height as well, because the margins also shift the line inside a
    // fixed height.
    update();
    updateMicroFocus();
}

// Does nothing unless both eoAutoWidthSize and autoSize_ are set; the option is off by default.
// Both marks are counted in full here, even when the value is empty.
void TSaNumEdit::AdjustWidth() {
    if (!options_.testFlag(eoAutoWidthSize) || !autoSize_) {
        return;
    }
    const int client = TextWidth(qs(core::TemplateNumber(text_.format()))) + TextWidth(LeftMark()) +
                       TextWidth(RightMark()) + leftMargin_ + rightMargin_ + 2;
    resize(client + 2 * borderWidth(), height());
    updateGeometry();
}

QSize TSaNumEdit::sizeHint() const {
    const int height =
        autoSize_ ? lineHeight_ + topMargin_ + bottomMargin_ + 2 * borderWidth() : this->height();
    // The present width is the preferred one, so a layout starts from what resize or AdjustWidth
    // last set.
    return QSize(width(), height);
}

// Renews the cached font measures before AdjustHeight, which builds on lineHeight_. A bold font
// gets a caret of 2 pixels instead of 1.
void TSaNumEdit::fontChanged() {
    lineHeight_ = QFontMetrics(font()).height();
    caretWidth_ = font().bold() ? 2 : 1;
    AdjustHeight();
}

// --- editing commands -------------------------------------------------------------------------

void TSaNumEdit::applyOutcome(core::NumEditText::Outcome outcome) {
    if (outcome == core::NumEditText::Outcome::Refused && errorBeep_) {
        Beep();
    }
    update();
    resetCaretBlink();
    updateMicroFocus();
    if (outcome == core::NumEditText::Outcome::Changed) {
        emit OnChange();
    }
}

void TSaNumEdit::Beep() {
    QApplication::beep();
}

bool TSaNumEdit::clipboardHasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

void TSaNumEdit::UndoEdit() {
    if (!readOnly_) {
        applyOutcome(text_.UndoEdit());
    }
}

void TSaNumEdit::CutValue() {
    if (readOnly_ || !text_.selected()) {
        return;
    }
    // Copying must come first, while the number is still there and selected.
    CopyValue();
    applyOutcome(text_.CutValue());
}

void TSaNumEdit::CopyValue() {
    if (text_.selected()) {
        QGuiApplication::clipboard()->setText(qs(text_.CopyText(imageCopy_)));
    }
}

void TSaNumEdit::PasteText() {
    if (readOnly_ || !clipboardHasText()) {
        return;
    }
    // The whole clipboard text goes in as one edit with one outcome, so a paste emits OnChange at
    // most once, unlike typed text in InputText.
    applyOutcome(text_.PasteText(QGuiApplication::clipboard()->text().toStdString()));
}

void TSaNumEdit::DeleteValue() {
    if (!readOnly_) {
        applyOutcome(text_.DeleteValue());
    }
}

void TSaNumEdit::SelectAllText() {
    text_.SelectAllText();
    update();
}

// Meant for code rather than the user: it ignores readOnly_ and emits no OnChange, where
// DeleteValue respects the one and can emit the other.
void TSaNumEdit::ClearValue() {
    text_.ClearValue();
    update();
    updateMicroFocus();
}

void TSaNumEdit::Deselect() {
    text_.Deselect();
    update();
}

// --- context menu -----------------------------------------------------------------------------

void TSaNumEdit::UpdateMenuStates() {
    const bool selected = text_.selected();
    menuItems_[miUndo]->setEnabled(text_.undoAvailable() && !readOnly_);
    menuItems_[miCut]->setEnabled(selected && !readOnly_);
    menuItems_[miCopy]->setEnabled(selected);
    menuItems_[miPaste]->setEnabled(clipboardHasText() && !readOnly_);
    menuItems_[miDelete]->setEnabled(selected && !readOnly_);
    menuItems_[miSelectAll]->setEnabled(!selected && !text_.value().empty());
}

void TSaNumEdit::MenuPopup(const QPoint& globalPos) {
    if (!hasFocus()) {
        // Focus has to come before the states are read: focusInEvent calls text_.Enter, which
        // receives autoSelect_ and can thus alter the selection that the items depend on.
        setFocus(Qt::OtherFocusReason);
    }
    UpdateMenuStates();
    menu_->popup(globalPos);
}

void TSaNumEdit::MenuClick(MenuItem item) {
    switch (item) {
        case miUndo:
            UndoEdit();
            break;
        case miCut:
            CutValue();
            break;
        case miCopy:
            CopyValue();
            break;
        case miPaste:
            PasteText();
            break;
        case miDelete:
            DeleteValue();
            break;
        case miSelectAll:
            SelectAllText();
            break;
        // Not an item but the size of menuItems_; it is listed to cover the whole enum.
        case miCount:
            break;
    }
}

void TSaNumEdit::contextMenuEvent(QContextMenuEvent* event) {
    // popupMenu_ is a QPointer, so it turns null when the form deletes its menu, and the control's
    // own menu opens again.
    if (popupMenu_ != nullptr) {
        popupMenu_->popup(event->globalPos());
    } else {
        MenuPopup(event->globalPos());
    }
    event->accept();
}

// --- keys ---------------------------------------------------------------------------------------

bool TSaNumEdit::event(QEvent* event) {
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press. Without it,
    // a window menu with Ctrl+C would take the key before keyPressEvent saw it. Arrows and Enter
    // are not claimed, so a shortcut on them still wins.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the control acts on are its own, not a menu's shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the numeric keypad carry an extra modifier; with it left in, a keypad digit
        // would not count as unmodified.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool editKey =
            mods == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_C ||
                                            key->key() == Qt::Key_V || key->key() == Qt::Key_X);
        const bool plainKey =
            (mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
            (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Home ||
             key->key() == Qt::Key_End || (!key->text().isEmpty() && !isControlChar(key->text().front())));
        if (editKey || plainKey) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ParentChange) {
        // A new parent may bring another font.
        fontChanged();
    }
    return QWidget::event(event);
}

// The order of the tests matters: commands first, then unmodified navigation and deletion, Enter,
// keys left to the parent, and last whatever carries text. A plain return counts the key as
// handled; event->ignore() passes it on to the parent.
void TSaNumEdit::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();

    // There is no partial selection, so extending it by one character in either direction selects
    // the whole number.
    if ((mods == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) ||
        (mods == Qt::ControlModifier && key == Qt::Key_A)) {
        SelectAllText();
        return;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_C) {
        CopyValue();
        return;
    }
    if (mods == Qt::ControlModifier && (key == Qt::Key_V || key == Qt::Key_X)) {
        if (!readOnly_) {
            key == Qt::Key_V ? PasteText() : CutValue();
        }
        // Returns for a read-only control too, so the key is swallowed silently and does not reach
        // InputText as a control character.
        return;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Left:
            case Qt::Key_Right:
                Deselect();
                return;
            case Qt::Key_Up:
                Deselect();
                // Moving the focus takes both the switch and the option. By default the options
                // are set but arrowFocusMove_ is off, so the arrow only deselects.
                if (arrowFocusMove_ && options_.testFlag(eoArrowUp)) {
                    focusPreviousChild();
                }
                return;
            case Qt::Key_Down:
                Deselect();
                if (arrowFocusMove_ && options_.testFlag(eoArrowDown)) {
                    focusNextChild();
                }
                return;
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                if (!readOnly_) {
                    // Both keys do the same, as there is no caret position inside the number to
                    // delete before or after.
                    applyOutcome(text_.DeleteLast());
                }
                return;
            default:
                break;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Moving the focus takes precedence over a dialog's default button. The beep is left for
        // an editable control outside a dialog.
        if (enterFocusMove_) {
            focusNextChild();
        } else if (qobject_cast<QDialog*>(window()) != nullptr) {
            // A dialog's default button takes Enter, as it did from the original control.
            event->ignore();
        } else if (!readOnly_ && errorBeep_) {
            Beep();
        }
        return;
    }
    // Escape, Alt and Meta combinations and keys without text, such as function keys, belong to
    // the parent. A Ctrl combination that does carry a control character goes on to InputText.
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        (mods & (Qt::AltModifier | Qt::MetaModifier)) || event->text().isEmpty()) {
        event->ignore();
        return;
    }
    InputText(event->text());
}

void TSaNumEdit::InputText(const QString& text) {
    if (readOnly_) {
        return;
    }
    // The conversion has to precede the loop, which refuses every character from 0x80 up; a
    // full-width digit can be accepted only if it has become ASCII here.
    const QString chars = qs(core::HalfWidthNumberChars(text.toStdString()));
    // Every character is an edit of its own, so an input method that commits three digits at once
    // can emit OnChange up to three times.
    for (QChar c : chars) {
        if (isControlChar(c)) {
            // Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Backspace act as keys; the rest is refused.
            const ushort code = c.unicode();
            if (code == 0x01 || code == 0x03 || code == 0x16 || code == 0x18 || code == 0x08) {
                continue;
            }
            applyOutcome(core::NumEditText::Outcome::Refused);
            continue;
        }
        // '\0' stands for "not ASCII". It cannot be mistaken for typed input, because a real NUL
        // was already refused above as a control character.
        const char ascii = c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\0';
        applyOutcome(ascii != '\0' ? text_.InputChar(ascii) : core::NumEditText::Outcome::Refused);
    }
}

void TSaNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text enters the number; text still being composed is not drawn or stored by
    // the control.
    if (!event->commitString().isEmpty()) {
        InputText(event->commitString());
    }
    event->accept();
}

QVariant TSaNumEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            // The composition window follows the caret.
            return QRect(CaretPos(), QSize(caretWidth_, lineHeight_));
        case Qt::ImSurroundingText:
            return DisplayText();
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
            // The anchor equals the cursor, so the input method is told of no selection even while
            // the number is selected.
            return static_cast<int>(DisplayText().size());
        default:
            return QWidget::inputMethodQuery(query);
    }
}

// --- focus and mouse ----------------------------------------------------------------------------

void TSaNumEdit::focusInEvent(QFocusEvent* event) {
    // Closing the context menu gives the focus back; that is not entering the control.
    if (event->reason() != Qt::PopupFocusReason) {
        text_.Enter(autoSelect_);
    }
    resetCaretBlink();
    update();
    QWidget::focusInEvent(event);
}

void TSaNumEdit::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason) {
        // Skipped for a popup just as Enter is in focusInEvent, so opening the context menu leaves
        // the selection for its commands to work on.
        text_.Leave(options_.testFlag(eoMinusOnly), hideSelection_);
    }
    // Runs for every reason, so the caret is hidden while a menu is open and the timer causes no
    // repaints without the focus.
    caretTimer_.stop();
    caretOn_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void TSaNumEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (!hasFocus()) {
            setFocus(Qt::MouseFocusReason);
        }
        // Comes after taking the focus, since entering with autoSelect_ may select the number and
        // the click is meant to leave it unselected.
        Deselect();
    }
    QWidget::mousePressEvent(event);
}

// The base class is deliberately not called: QWidget's version forwards to mousePressEvent, which
// would drop the selection just made.
void TSaNumEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SelectAllText();
    }
}

void TSaNumEdit::mouseMoveEvent(QMouseEvent* event) {
    // Dragging over the digits selects the whole number; the marks and the empty space beside them
    // do not count.
    if ((event->buttons() & Qt::LeftButton) && NumberTextRect().contains(event->position().toPoint())) {
        SelectAllText();
    }
    QWidget::mouseMoveEvent(event);
}

void TSaNumEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
            fontChanged();
            break;
        case QEvent::EnabledChange:
            // The text colour and the highlight both depend on the enabled state.
            update();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

// --- caret and painting -------------------------------------------------------------------------

void TSaNumEdit::resetCaretBlink() {
    if (!hasFocus()) {
        return;
    }
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) {
        // The flash time covers a full cycle of on and off, so a value of 1000 ms toggles the
        // caret every 500 ms. Zero or less means no blinking, and the caret stays on.
        caretTimer_.start(flash / 2, this);
    } else {
        caretTimer_.stop();
    }
}

void TSaNumEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == caretTimer_.timerId()) {
        caretOn_ = !caretOn_;
        update();
        return;
    }
    QWidget::timerEvent(event);
}

void TSaNumEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (borderStyle_ == bsSingle) {
        if (ctl3D_) {
            qDrawWinPanel(&painter, rect(), palette(), true);
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            // A one-pixel outline covers one pixel more than the rectangle's size, so at 121 by 20
            // a rectangle of 120 by 19 just reaches the last column and row.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    const QRect client = clientRect();
    painter.fillRect(client, color_);
    // Keeps a number or mark that is too wide for the client area from painting over the border.
    painter.setClipRect(client);
    painter.setFont(font());

    QColor background = color_;
    QColor foreground = palette().color(QPalette::Text);
    // Disabled is tested first, so a disabled control shows no highlight even if the number is
    // still selected.
    if (!isEnabled()) {
        foreground = disabledColor_;
    } else if (text_.selected()) {
        background = palette().color(QPalette::Highlight);
        foreground = palette().color(QPalette::HighlightedText);
    }

    const QString number = qs(core::FormatNumber(text_.value(), text_.format()));
    QRect fill = NumberTextRect();
    const QRect leftMark = LeftMarkRect();
    const QRect rightMark = RightMarkRect();
    if (!LeftMark().isEmpty()) {
        // Stretches the fill over the marks and any gap before the number, so a selection appears
        // as one unbroken block.
        fill.setLeft(std::min(fill.left(), leftMark.left()));
    }
    if (!RightMark().isEmpty()) {
        fill.setRight(std::max(fill.right(), rightMark.right()));
    }
    painter.fillRect(fill, background);
    // Without a number the marks are not drawn either, so an empty control shows at most its
    // caret.
    if (!number.isEmpty()) {
        painter.setPen(foreground);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        painter.drawText(leftMark, flags, LeftMark());
        painter.drawText(NumberTextRect(), flags, number);
        painter.drawText(rightMark, flags, RightMark());
    }

    // Painted last, or the fill and the text would cover it. A read-only control shows it too
    // while it has the focus.
    if (hasFocus() && caretOn_) {
        painter.fillRect(QRect(CaretPos(), QSize(caretWidth_, lineHeight_)), palette().color(QPalette::Text));
    }
}
