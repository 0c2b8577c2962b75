// The labour-factor choice: one of the five labour factors of a detail line, optionally as the default.
#pragma once

#include <QDialog>
#include <QString>

#include "core/labourfactorrows.h"
#include "core/money.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QTableWidget;

// The labour-factor choice "歩掛選択": lists the five master labour factors of one detail line with
// their names and values and returns the row chosen. Created for each use, shown modally, freed.
//
// OK stays disabled while the current row's value cell is empty, so an accepted dialog always
// reports a row from 1 to 5 with its value.
class TFrSelKake : public QDialog {
    Q_OBJECT

public:
    explicit TFrSelKake(QWidget* parent = nullptr);

    // Fills the dialog for one line and sizes it. The caller may then set LbMsg1 and LbMsg2.
    void LoadFactors(const core::LabourFactorRows& rows);

    // Results of OK: the chosen row (1 to 5), its value and its name.
    int ChosenRow() const { return chosenRow_; }
    core::Money ChosenValue() const { return chosenValue_; }
    QString ChosenName() const { return chosenName_; }

    // What a cell shows and where: the value column is formatted with "0.0000" and right-aligned.
    QString CellDisplayText(int row, int column) const;
    Qt::Alignment CellAlignment(int row, int column) const;

    int exec() override;

    QFrame* PnMsg;
    QLabel* LbMsg1;
    QLabel* LbMsg2;
    QFrame* Panel2;
    QLabel* LbCode;
    QLineEdit* EdKake1;
    QLineEdit* EdKake2;
    QFrame* Head1;
    QTableWidget* StrSelGrd1;
    QFrame* Panel1;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QCheckBox* CkDef;

    void FormCreate();
    void BtnOkClick();
    void StrSelGrd1DrawCell(QPainter* painter, int column, int row, const QRect& rect, bool selected) const;

private:
    void sizeToContents();
    void updateOkButton();
    QString cellText(int row, int column) const;

    int chosenRow_ = 0;
    core::Money chosenValue_;
    QString chosenName_;
};

// The dialog while it is shown modally; nullptr otherwise.
extern TFrSelKake* FrSelKake;
