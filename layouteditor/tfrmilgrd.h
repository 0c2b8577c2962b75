#pragma once

// The rule-grid dialog "罫線" of the layout editor: position and size, the six lines of the grid on a
// 2 x 2 preview, the numbers of columns and rows and the fill. The detail-grid and take-off-grid
// dialogs descend from it and share its loading.

#include <QCheckBox>
#include <QRadioButton>
#include <array>

#include "layouteditor/tform5.h"
#include "platform/print/canvas.h"
#include "printables/designobjecthost.h"
#include "printables/tzelinegridex.h"

namespace layouteditor {

class TFrmILGrd : public TForm5 {
    Q_OBJECT

public:
    explicit TFrmILGrd(TForm1& form);

    // 罫線: the preview and its six line buttons.
    printables::DesignObjectHost* Line1 = nullptr;
    QToolButton* SpTop = nullptr;
    QToolButton* SpHor = nullptr;
    QToolButton* SpBottom = nullptr;
    QToolButton* SpLeft = nullptr;
    QToolButton* SpVer = nullptr;
    QToolButton* SpRight = nullptr;
    LineListBox* ListBox1 = nullptr;  // 線の太さ: なし, 細線, 1-3
    LineListBox* ListBox2 = nullptr;  // 線の種類
    QLineEdit* eRowCount = nullptr;
    UpDown* UpDown2 = nullptr;
    QLineEdit* eColCount = nullptr;
    UpDown* UpDown1 = nullptr;
    QGroupBox* FillGroup = nullptr;  // 塗りつぶし
    QRadioButton* rNuri1 = nullptr;  // 無し
    QRadioButton* rNuri2 = nullptr;  // 有り
    QPushButton* btnColor = nullptr;
    // The colour dialog's colour: the fill the OK gives the grid.
    print::Color BrushColour = print::kWhite;

    // The preview grid whose pens the OK gives the object.
    printables::TZELineGridEx& Preview() const;

    // The line of the button takes the chosen width and style.
    void SpTopClick(GridLine line);
    void ListBox1Click();
    void ListBox2Click();
    void rNuri2Click();
    void btnColorClick();

protected:
    // The rule-grid loading: the edits the object and its band allow, the preview's pens, the
    // counts, the fill.
    void LoadObject() override;
    void ApplyEdits() override;
    // The dialog's values as the OK applies them.
    RuleGridEdits GridEdits() const;
    // The group of lines, counts and fill; the grid dialogs place their own groups beside it.
    QVBoxLayout* GridColumn = nullptr;

private:
    void applyStyleRule();
};

}  // namespace layouteditor
