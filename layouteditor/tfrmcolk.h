#pragma once

// The column dialogs of the detail-grid dialog: "列項目詳細情報" for an item column (TFrmColK) and
// "列項目文字情報" for a text column (TFrmColK2), with the font group they share with the take-off
// grid dialog. They edit one column's copy and hand back what was chosen; the caller applies it.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/gridcolumns.h"
#include "layouteditor/tfrmpage.h"
#include "platform/print/canvas.h"

namespace layouteditor {

// The colour dialog a column dialog opens: the colour chosen from the one given; none when
// cancelled. Tests replace it.
using ColorChooser = std::function<std::optional<print::Color>(print::Color current)>;
std::optional<print::Color> ChooseColorDialog(print::Color current, QWidget* parent);

// The font names and sizes the font boxes offer: those of the design window's boxes.
std::vector<std::string> ColumnFontNames();
inline constexpr std::array<const char*, 16> kColumnFontSizes = {
    "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// フォント設定: name, size, style, spacing 幅（±） -100..100 and the font colour behind 色....
class FontGroup final : public QGroupBox {
    Q_OBJECT
public:
    explicit FontGroup(QWidget* parent = nullptr);

    QComboBox* CbFName = nullptr;
    QComboBox* CbFSize = nullptr;
    QComboBox* CbFStyle = nullptr;
    QSpinBox* eSpace = nullptr;
    QPushButton* btColor = nullptr;
    ColorChooser ChooseColor;

    // Shows the font (a name or size not offered keeps the font's own) and the spacing.
    void Load(const print::Font& font, int space);
    // The detail's font name, size, colour, style and spacing.
    void Store(ColumnDetail& detail) const;
    print::Color Color() const { return color_; }
    void SetColor(print::Color color) { color_ = color; }
    void btColorClick();

private:
    print::Font loaded_;
    print::Color color_ = print::kBlack;
};

// Refuses keys that cannot form a length: backspace, return, escape, ".", digits and delete pass,
// anything else is swallowed with a beep.
void InstallLengthKeyFilter(QLineEdit* edit);

// The typed width of a column dialog: the column's own while the text is as shown. Throws
// LayoutEditError naming the field for a width that is no positive length.
double TypedColumnWidth(const QLineEdit* edit, const QString& shown, double own);

// 列項目詳細情報: an item column.
class TFrmColK final : public QDialog {
    Q_OBJECT
public:
    // The result of ﾌｫﾝﾄと縦位置を全ての項目に適用.
    static constexpr int kApplyToAll = 8;

    TFrmColK(const TMeisaiColumn& column, const std::string& name, QWidget* parent = nullptr);

    FontGroup* Font = nullptr;
    QComboBox* CbFName = nullptr;
    QComboBox* CbFSize = nullptr;
    QComboBox* CbFStyle = nullptr;
    QSpinBox* eSpace = nullptr;
    QPushButton* btColor = nullptr;
    RadioGroup* rAlign = nullptr;
    RadioGroup* rLayout = nullptr;
    QGroupBox* MojiGroup = nullptr;
    QCheckBox* cYen = nullptr;
    QCheckBox* cKanma = nullptr;
    QCheckBox* cWrap = nullptr;
    QLineEdit* EdHaba = nullptr;
    QGroupBox* HsyGroup = nullptr;
    QLineEdit* edHsyCD = nullptr;
    QPushButton* BtAll = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;

    // What was chosen; valid after OK or BtAll.
    const ColumnDetail& Detail() const { return detail_; }

    void rLayoutClick();
    void cWrapClick();
    void BtOkClick(bool all);

private:
    TMeisaiColumn column_;
    QString shownWidth_;
    ColumnDetail detail_;
};

// 列項目文字情報: a text column.
class TFrmColK2 final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kApplyToAll = 8;

    TFrmColK2(const TMeisaiColumn& column, const std::string& name, QWidget* parent = nullptr);

    FontGroup* Font = nullptr;
    QComboBox* CbFName = nullptr;
    QComboBox* CbFSize = nullptr;
    QComboBox* CbFStyle = nullptr;
    QSpinBox* eSpace = nullptr;
    QPushButton* btColor = nullptr;
    RadioGroup* rAlign = nullptr;
    RadioGroup* rLayout = nullptr;
    QLineEdit* EdHaba = nullptr;
    QLineEdit* edMoji = nullptr;
    QPushButton* BtAll = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;

    const ColumnDetail& Detail() const { return detail_; }

    void BtOkClick(bool all);

private:
    TMeisaiColumn column_;
    QString shownWidth_;
    ColumnDetail detail_;
};

}  // namespace layouteditor
