#pragma once

// The text dialog "文字" of the layout editor: the text of a free text, its fitting and its font.

#include <QCheckBox>

#include "layouteditor/tform5.h"

namespace layouteditor {

class TFrmILb final : public TForm5 {
    Q_OBJECT

public:
    explicit TFrmILb(TForm1& form);

    QLineEdit* edMoji = nullptr;
    QCheckBox* cAuto = nullptr;  // ｵｰﾄｻｲｽﾞ
    QPushButton* BtFont = nullptr;

    void cAutoClick();
    // The editor's font dialog; the text shows the font's colour.
    void BtFontClick();

protected:
    void LoadObject() override;
    void ApplyEdits() override;
    QLineEdit* EditOf(EditField field) const override;

private:
    void showFontColour();
    void edMojiEdited(const QString& text);
    QString accepted_;
};

}  // namespace layouteditor
