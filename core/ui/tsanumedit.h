#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFlags>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "core/numedittext.h"

class QAction;

// The numeric edit control: a single-line edit for numbers that draws itself, keeps a plain number
// text and shows it grouped, padded and between its marks. The typing rules live in
// core::NumEditText; this class measures, paints, and turns keys, mouse and focus into those rules.
//
// Geometry follows the original control: the widget is the window, the border (2 pixels sunken
// with the 3D look, 1 pixel flat, none) surrounds the client area, and the margins are counted
// inside the client area.
class TSaNumEdit : public QWidget {
    Q_OBJECT

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TVerticalAlignment { taTopJustify, taBottomJustify, taVCenter };
    enum TBorderStyle { bsNone, bsSingle };
    enum TSaNumEditOption { eoMinusOnly = 0x1, eoArrowUp = 0x2, eoArrowDown = 0x4, eoAutoWidthSize = 0x8 };
    Q_DECLARE_FLAGS(TSaNumEditOptions, TSaNumEditOption)

    explicit TSaNumEdit(QWidget* parent = nullptr);
    ~TSaNumEdit() override;

    // The plain number text. Setting it filters and trims it, fires no OnChange and keeps the undo.
    virtual void SetText(const QString& text);
    virtual QString GetText() const;
    QString Text() const { return GetText(); }
    void setText(const QString& text) { SetText(text); }
    // What the control shows: the formatted number between its marks, or empty.
    QString DisplayText() const;
    // Whether the whole number is selected (the control knows no partial selection).
    bool Selected() const { return text_.selected(); }
    bool UndoAvailable() const { return text_.undoAvailable(); }

    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment value);
    TVerticalAlignment VertAlignment() const { return vertAlignment_; }
    void setVertAlignment(TVerticalAlignment value);
    int TopMargin() const { return topMargin_; }
    void setTopMargin(int value);
    int LeftMargin() const { return leftMargin_; }
    void setLeftMargin(int value);
    int BottomMargin() const { return bottomMargin_; }
    void setBottomMargin(int value);
    int RightMargin() const { return rightMargin_; }
    void setRightMargin(int value);
    int IntegerLength() const { return text_.format().IntegerLength; }
    void setIntegerLength(int value);
    int DecimalLength() const { return text_.format().DecimalLength; }
    void setDecimalLength(int value);
    bool Minus() const { return text_.format().Minus; }
    void setMinus(bool value);
    bool Comma() const { return text_.format().Comma; }
    void setComma(bool value);
    bool IntegerFixed() const { return text_.format().IntegerFixed; }
    void setIntegerFixed(bool value);
    bool DecimalFixed() const { return text_.format().DecimalFixed; }
    void setDecimalFixed(bool value);
    QString LeftMark() const { return QString::fromStdString(text_.format().LeftMark); }
    void setLeftMark(const QString& value);
    QString RightMark() const { return QString::fromStdString(text_.format().RightMark); }
    void setRightMark(const QString& value);
    TSaNumEditOptions Options() const { return options_; }
    void setOptions(TSaNumEditOptions value) { options_ = value; }
    bool ArrowFocusMove() const { return arrowFocusMove_; }
    void setArrowFocusMove(bool value) { arrowFocusMove_ = value; }
    bool EnterFocusMove() const { return enterFocusMove_; }
    void setEnterFocusMove(bool value) { enterFocusMove_ = value; }
    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool value) { autoSelect_ = value; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle value);
    bool Ctl3D() const { return ctl3D_; }
    void setCtl3D(bool value);
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool value);
    bool ErrorBeep() const { return errorBeep_; }
    void setErrorBeep(bool value) { errorBeep_ = value; }
    bool ImageCopy() const { return imageCopy_; }
    void setImageCopy(bool value) { imageCopy_ = value; }
    bool HideSelection() const { return hideSelection_; }
    void setHideSelection(bool value) { hideSelection_ = value; }
    QColor DisabledColor() const { return disabledColor_; }
    void setDisabledColor(const QColor& value);
    QColor Color() const { return color_; }
    void setColor(const QColor& value);
    // A form's own context menu takes the place of the control's (not owned).
    QMenu* PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    // The control's own context menu with its eight items.
    QMenu* Menu() const { return menu_; }

    // Editing commands (also on the context menu).
    void UndoEdit();
    void CutValue();
    void CopyValue();
    void PasteText();
    void DeleteValue();
    void SelectAllText();
    void ClearValue();
    void Deselect();

    // Sizes the control to its digit limits; the designer's job in the original, so it is called
    // by a form that wants it rather than on every change.
    void AdjustWidth();
    void AdjustHeight();

    // Layout, in widget coordinates.
    int AvailableWidth() const;
    int TextWidth(const QString& text) const;
    int NumberAreaWidth() const;
    QRect LeftMarkRect() const;
    QRect NumberAreaRect() const;
    QRect NumberTextRect() const;
    QRect RightMarkRect() const;
    QPoint CaretPos() const;
    int LineHeight() const { return lineHeight_; }
    int CaretWidth() const { return caretWidth_; }

    // Opens the control's own menu at a global position after taking the focus.
    void MenuPopup(const QPoint& globalPos);
    // Enables the menu items for the present state (done by MenuPopup).
    void UpdateMenuStates();

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Fired after every change the user made.
    void OnChange();

protected:
    // A refused input; tests replace the sound.
    virtual void Beep();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum MenuItem { miUndo, miCut, miCopy, miPaste, miDelete, miSelectAll, miCount };

    void MenuClick(MenuItem item);
    // Turns typed text into the typing rules, one character at a time.
    void InputText(const QString& text);
    void applyOutcome(core::NumEditText::Outcome outcome);
    void setFormat(const core::NumEditFormat& format);
    void fontChanged();
    int borderWidth() const;
    void updateMargins();
    QRect clientRect() const;
    int lineTop() const;
    // Left edges of the left mark, the number area and the right mark.
    void blockLayout(int& leftMarkX, int& areaX, int& rightMarkX) const;
    bool marksCount() const;
    void resetCaretBlink();
    bool clipboardHasText() const;

    core::NumEditText text_;
    TAlignment alignment_ = taRightJustify;
    TVerticalAlignment vertAlignment_ = taVCenter;
    int topMargin_ = 2;
    int leftMargin_ = 2;
    int bottomMargin_ = 2;
    int rightMargin_ = 2;
    TSaNumEditOptions options_ = TSaNumEditOptions(eoArrowUp) | eoArrowDown;
    bool arrowFocusMove_ = false;
    bool enterFocusMove_ = false;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool ctl3D_ = true;
    bool readOnly_ = false;
    bool errorBeep_ = true;
    bool imageCopy_ = false;
    bool hideSelection_ = true;
    QColor disabledColor_;
    QColor color_;
    QPointer<QMenu> popupMenu_;
    QMenu* menu_ = nullptr;  // owned as a child
    QAction* menuItems_[miCount] = {};

    int lineHeight_ = 0;
    int caretWidth_ = 1;
    bool caretOn_ = false;
    QBasicTimer caretTimer_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSaNumEdit::TSaNumEditOptions)
