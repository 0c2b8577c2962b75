#pragma once

// The take-off grid dialog of the layout editor: the rule-grid dialog with the font, alignment and
// number options of the column pairs, the two widths of a pair and the header grid of a take-off
// grid on the detail band.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <optional>

#include "layouteditor/gridcolumns.h"
#include "layouteditor/tfrdlg1.h"
#include "layouteditor/tfrmcolk.h"
#include "layouteditor/tfrmilgrd.h"
#include "layouteditor/tfrmpage.h"

namespace layouteditor {

// The part of the take-off grid dialog that is not the rule grid's.
class HiroiColumnPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit HiroiColumnPanel(QWidget* parent = nullptr);

    QGroupBox* LinkGroup = nullptr;  // ﾘﾝｸ　ｸﾞﾘｯﾄﾞ
    QCheckBox* CkHeader = nullptr;
    RadioGroup* rAlign = nullptr;
    RadioGroup* rLayout = nullptr;
    QGroupBox* MojiGroup = nullptr;  // 文字の設定
    QCheckBox* cYen = nullptr;
    QCheckBox* cKanma = nullptr;
    FontGroup* Font = nullptr;
    QLineEdit* EdHaba1 = nullptr;  // 数量
    QLineEdit* EdHaba2 = nullptr;  // 倍数
};

class TFrmIHGrd final : public TFrmILGrd {
    Q_OBJECT

public:
    explicit TFrmIHGrd(TForm1& form);

    HiroiColumnPanel* Columns = nullptr;
    QCheckBox* CkHeader = nullptr;
    RadioGroup* rAlign = nullptr;
    RadioGroup* rLayout = nullptr;
    QCheckBox* cYen = nullptr;
    QCheckBox* cKanma = nullptr;
    QComboBox* CbFName = nullptr;
    QComboBox* CbFSize = nullptr;
    QComboBox* CbFStyle = nullptr;
    QSpinBox* eSpace = nullptr;
    QPushButton* btColor = nullptr;
    QLineEdit* EdHaba1 = nullptr;
    QLineEdit* EdHaba2 = nullptr;

    // The font colour columns 0 and 1 take at OK: theirs at opening, or the one chosen with 色....
    print::Color FontColour() const;

    void UpDown1Click(bool up);
    void EdHaba1Exit();
    void edWidthExit();
    // 色...: the font colour of the columns (色設定... stays the fill's).
    void btColorClick();
    void Button1Click();

protected:
    void LoadObject() override;
    void ApplyEdits() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double typedWidth(const QLineEdit* edit, double fallback) const;
    void showTotal(double total);

    std::optional<TFrDlg1::Answer> linkAnswer_;
    double width0_ = 0;
    double width1_ = 0;
    QString shownTotal_;
};

}  // namespace layouteditor
