#pragma once

// The shape dialog "図形" of the layout editor: the kind of shape, its line and its fill.

#include <QButtonGroup>
#include <QRadioButton>

#include "layouteditor/tform5.h"

namespace layouteditor {

class TFrmISp final : public TForm5 {
    Q_OBJECT

public:
    explicit TFrmISp(TForm1& form);

    QGroupBox* RGrp1 = nullptr;  // 図形の種類
    QButtonGroup* KindGroup = nullptr;
    LineListBox* ListBox1 = nullptr;  // 線の太さ: 細線, 1-3
    LineListBox* ListBox2 = nullptr;  // 線の種類
    QRadioButton* rNuri1 = nullptr;   // 無し
    QRadioButton* rNuri2 = nullptr;   // 有り
    QPushButton* btnColor = nullptr;
    // The colour dialog's colour.
    print::Color BrushColour = print::kWhite;

    int Kind() const;
    void RGrp1Click();
    void ListBox1Click();
    void rNuri2Click();
    void btnColorClick();

protected:
    void LoadObject() override;
    void ApplyEdits() override;
};

}  // namespace layouteditor
