#pragma once

// The page design dialog "ﾍﾟｰｼﾞ設計" of the layout editor: paper, margins, page numbering, the page
// layouts 1-7 with their band heights and rows, the detail texts, date style, zero printing, the
// estimate texts and the title of later pages.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/pagefit.h"
#include "printing/printrange.h"

namespace layouteditor {

// A group of radio buttons read and set as one item index.
class RadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const std::vector<const char*>& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

private:
    QButtonGroup* group_;
};

class TFrmPage final : public QDialog {
    Q_OBJECT

public:
    // The dialog edits a copy of the layout's page values and hands them over at OK; the editor
    // window then applies them. `printRange` is the editor's printer choice of pages and copies,
    // which the printer button edits.
    TFrmPage(LayoutDocument& layout, EditorState& state, printing::PrintRangeSettings& printRange,
             QWidget* parent = nullptr);

    QTabWidget* PgCtrl1 = nullptr;
    // 用紙
    QComboBox* cPgSize = nullptr;
    QLineEdit* ePgWidth = nullptr;
    QLineEdit* ePgHeigh = nullptr;
    QLineEdit* eYohaku1 = nullptr;
    QLineEdit* eYohaku2 = nullptr;
    QLineEdit* eYohaku3 = nullptr;
    QLineEdit* eYohaku4 = nullptr;
    QLineEdit* ePgSta = nullptr;
    QLineEdit* ePgInt = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* CbReport = nullptr;
    QPushButton* BtUse = nullptr;
    QPushButton* BtUnUse = nullptr;
    QGroupBox* BandGroup = nullptr;
    QLineEdit* eHeadP1 = nullptr;
    QLineEdit* eGHeadP1 = nullptr;
    QLineEdit* eDetailP1 = nullptr;
    QLineEdit* eFootP1 = nullptr;
    QCheckBox* CbGHead = nullptr;
    QGroupBox* RowGroup = nullptr;
    QLineEdit* eGyoCnt1 = nullptr;
    QCheckBox* CbAuto1 = nullptr;
    // 明細
    QLineEdit* eJiyoM1 = nullptr;
    QLineEdit* eJiyoM2 = nullptr;
    QLineEdit* eZenM1 = nullptr;
    QLineEdit* eRepStr = nullptr;
    RadioGroup* rYMD1 = nullptr;
    QLineEdit* EdKugiri = nullptr;
    // 数値
    RadioGroup* rSu1 = nullptr;
    RadioGroup* rSyou0 = nullptr;
    RadioGroup* rTan0 = nullptr;
    RadioGroup* rSu0 = nullptr;
    RadioGroup* rKin0 = nullptr;
    QCheckBox* cSyouSu = nullptr;
    // 見積文字
    std::array<QLineEdit*, 3> eMisM{};
    std::array<QLineEdit*, 3> eSeiM{};
    std::array<QLineEdit*, 3> eTaM{};
    std::array<QLabel*, 3> SideLabels{};
    // その他
    QRadioButton* rBtn1 = nullptr;
    QRadioButton* rBtn2 = nullptr;
    QRadioButton* rBtn3 = nullptr;
    QLabel* LbTitle2 = nullptr;
    QLineEdit* eTitle2 = nullptr;
    QCheckBox* cRuiKu = nullptr;

    QPushButton* Button2 = nullptr;  // OK
    QPushButton* Button1 = nullptr;  // ｷｬﾝｾﾙ
    QPushButton* Button3 = nullptr;  // ﾌﾟﾘﾝﾀの設定...

    // The page values the controls hold; row `CurrentRow` of its layout table is the one the band
    // edits show.
    PageDesign Page;
    int CurrentRow = 0;

    void FormShow();
    void cPgSizeChange();
    void CbReportChange();
    void BtUseClick();
    void BtUnUseClick();
    void CbAuto1Click();
    // Shows in the rows field the count 自動 gives for the page as the controls hold it now.
    void ShowAutoRows();
    void CbGHeadClick();
    void rBtn1Click();
    void rBtn2Click();
    void Button3Click();
    void Button2Click();
    // Leaving a band height or the rows edit empty: it becomes "0".
    void eHeadP1Exit(QLineEdit* edit);
    void ShowLayoutRow();
    void RebuildLayoutList();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPaperTab();
    void createDetailTab();
    void createNumberTab();
    void createTextTab();
    void createOtherTab();
    // Controls from Page, and back.
    void loadControls();
    void storeControls();
    void storeLayoutRow();
    // The first edit whose text does not fit, with its message; null when all fit.
    QLineEdit* invalidEdit(std::string& message) const;
    // False when the text was refused (the focus is back in `edit`).
    bool eYohaku1Exit(QLineEdit* edit);
    // Each layout longer than its paper is named with its excess, and the rows that fit are
    // offered (自動). False when the user goes back to the dialog. Throws LayoutEditError when the
    // page values cannot be read.
    bool offerFittingRows();
    // Objects the new page leaves outside its margins or their bands: named, and brought inside on
    // Yes; Cancel goes back to the dialog.
    bool offerBringingIn();
    // A limit the page values exceed is named and the edit to change shown; false then.
    bool passes(const std::optional<PageLimit>& limit);
    // Shows the paper page with layout `layoutNo` and focuses `edit` (the detail height when the
    // edit is disabled).
    void showLayout(int layoutNo, QLineEdit* edit);

    LayoutDocument& layout_;
    EditorState& state_;
    printing::PrintRangeSettings& printRange_;
    std::vector<QLineEdit*> decimalEdits_;  // "." and digits
    std::vector<QLineEdit*> digitEdits_;    // digits
    std::vector<QLineEdit*> checkedOnExit_;
    std::vector<QLineEdit*> zeroWhenEmpty_;
};

}  // namespace layouteditor
