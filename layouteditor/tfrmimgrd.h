#pragma once

// The detail-grid dialog of the layout editor: the rule-grid dialog with the grid's columns, chosen
// from the print items of its band or typed as texts, their order, widths, fonts and margins, and
// the header grid of a detail grid on the detail band.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

#include "layouteditor/gridcolumns.h"
#include "layouteditor/tfrdlg1.h"
#include "layouteditor/tfrmilgrd.h"

namespace layouteditor {

// The part of the detail-grid dialog that is not the rule grid's: the column lists and their
// controls, kept apart from the base dialog's so that both sit on any dialog base.
class MeisaiColumnPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit MeisaiColumnPanel(QWidget* parent = nullptr);

    QWidget* SourceBox = nullptr;  // the source list with its arrow and label
    QTableWidget* SrcGrd = nullptr;
    QLabel* Arrow = nullptr;       // →
    QLabel* LbSelected = nullptr;  // 選択項目
    QTableWidget* DisGrd = nullptr;
    QPushButton* BtnEdit = nullptr;   // 登録
    QPushButton* BtSpace = nullptr;   // 空白
    QPushButton* BtnAdd = nullptr;    // 追加登録
    QPushButton* btnAddSp = nullptr;  // 空白挿入
    QPushButton* BtnDel = nullptr;    // 削除
    QPushButton* BtMoji = nullptr;    // 文字入力...
    QPushButton* BtDetail = nullptr;  // 詳細...
    QCheckBox* CkHeader = nullptr;    // 明細ﾍｯﾀﾞ
    QPushButton* BtColOff = nullptr;  // ｶﾗﾑ内の余白...
};

class TFrmIMGrd final : public TFrmILGrd {
    Q_OBJECT

public:
    explicit TFrmIMGrd(TForm1& form);

    MeisaiColumnPanel* Columns = nullptr;
    QWidget* SourceBox = nullptr;
    QTableWidget* SrcGrd = nullptr;
    QLabel* Arrow = nullptr;
    QLabel* LbSelected = nullptr;
    QTableWidget* DisGrd = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtSpace = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* btnAddSp = nullptr;
    QPushButton* BtnDel = nullptr;
    QPushButton* BtMoji = nullptr;
    QPushButton* BtDetail = nullptr;
    QCheckBox* CkHeader = nullptr;
    QPushButton* BtColOff = nullptr;

    // The dialog's copies: the column lists and the margins.
    const MeisaiColumnLists& Lists() const { return lists_; }
    const ColumnMargins& Margins() const { return margins_; }

    void SrcGrdClick();
    void BtnEditClick();
    void BtnAddClick();
    void BtSpaceClick();
    void btnAddSpClick();
    void BtnDelClick();
    void UpDown1Click(bool up);
    void DisGrdClick();
    void DisGrdRowMoved(int from, int to);
    void BtDetailClick();
    void BtMojiClick();
    void BtColOffClick();
    void edWidthExit();
    // OK: with 明細ﾍｯﾀﾞ turned off on a linked grid the link question comes first; キャンセル there
    // keeps the dialog open with nothing changed.
    void Button1Click();

protected:
    void LoadObject() override;
    void ApplyEdits() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadColumns();
    void showRows();
    void showSource();
    void showTotal();
    int currentRow() const;
    void setCurrentRow(int row);
    // The header steps of OK; false when the dialog stays open (キャンセル in the link question).
    bool headerStep();

    // The header grid goes (the selection on it) when the link question said 削除する.
    void deleteHeader(const std::string& header);

    std::optional<TFrDlg1::Answer> linkAnswer_;
    MeisaiColumnLists lists_;
    ColumnMargins margins_;
    QString shownTotal_;
};

}  // namespace layouteditor
