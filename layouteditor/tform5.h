#pragma once

// The object-information dialog "ｵﾌﾞｼﾞｪｸﾄ情報" of the layout editor: the kind and number of the
// first selected object with its position and size. The dialogs of texts, shapes, pictures and the
// grids descend from it and add their own controls beside the common ones.

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/objectdialogs.h"
#include "printables/designobject.h"

namespace layouteditor {

class TForm1;

// Two arrow buttons that step the number in an edit beside them between Min and Max.
class UpDown final : public QWidget {
    Q_OBJECT

public:
    UpDown(QLineEdit* associate, int min, int max, QWidget* parent = nullptr);
    // The edit's number, held inside the range; Min when it holds none.
    int Position() const;
    void SetPosition(int position);
    void SetRange(int min, int max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // One step as the arrow buttons take it; ↑ and ↓ in the edit take the same step.
    void Click(bool up);

    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

signals:
    void Clicked(bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* associate_;
    int min_;
    int max_;
};

// A width or style list of lines: text items centred, line items drawn 4 px in from both sides at
// the item's middle; the selected width inverted, the selected style in the highlight-text colour,
// the whole list in the button-face colour while disabled.
class LineListBox final : public QListWidget {
    Q_OBJECT

public:
    enum class Kind { ShapeWidths, GridWidths, Styles };
    LineListBox(Kind kind, QWidget* parent = nullptr);
    Kind ListKind() const { return kind_; }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

protected:
    void changeEvent(QEvent* event) override;

private:
    Kind kind_;
};

class TForm5 : public QDialog {
    Q_OBJECT

public:
    // Edits the first selected object of the editor window.
    explicit TForm5(TForm1& form);

    QLabel* LbKindCaption = nullptr;  // ｵﾌﾞｼﾞｪｸﾄの種類
    QLabel* LbKind = nullptr;         // the descendant's kind
    QComboBox* cNo1 = nullptr;
    QLineEdit* edTop = nullptr;
    QLineEdit* edLeft = nullptr;
    QLineEdit* edWidth = nullptr;
    QLineEdit* edHeight = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // ｷｬﾝｾﾙ

    // Shows the object's values and numbers; the creator calls it before showing the dialog.
    virtual void FormCreate();
    // Another object of the same kind becomes the first selected one and is shown.
    void cNo1Change();
    // OK: every edit checked, then the changes; a refused edit is named in a message, gets the focus
    // and the dialog stays open with nothing changed.
    void Button1Click();
    // ｷｬﾝｾﾙ: the undo is dropped.
    virtual void Button2Click();
    // The key filter of the four position and size edits: backspace, return, escape, delete, "."
    // and the digits pass; any other character is swallowed after a beep. True when `typed` passes.
    bool edTopKeyPress(const QString& typed);

    // The first selected object and its name; null and empty without a selection.
    printables::DesignObject* Object() const;
    std::string ObjectName() const;
    GeometryEdits Geometry() const;

public slots:
    void reject() override;

protected:
    // Each descendant's controls from the object shown (after FormCreate and cNo1Change).
    virtual void LoadObject() {}
    // The changes of OK; throws LayoutEditError (EditFieldError for an edit) before changing
    // anything. This one applies position and size.
    virtual void ApplyEdits();
    // The edit a refusal names; null when the dialog has none.
    virtual QLineEdit* EditOf(EditField field) const;
    void ShowGeometry();
    void SetKindCaption(const QString& kind);

    bool eventFilter(QObject* watched, QEvent* event) override;

    TForm1& Form1;
    LayoutDocument& Layout;
    EditorState& State;
    // The common controls' column, the row the descendants add their groups to, the buttons' row.
    QVBoxLayout* CommonColumn = nullptr;
    QHBoxLayout* BodyRow = nullptr;
    QHBoxLayout* ButtonRow = nullptr;

private:
    bool loading_ = false;
};

}  // namespace layouteditor
