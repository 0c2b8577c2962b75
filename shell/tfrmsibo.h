// The estimate browser's filter dialog: which estimate files the browser lists.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "platform/ui/deferredexit.h"
#include "shell/estimatelist.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace shell {

class TFrmHyo3;

// The browser's filter: order state, document kind, submission dates, customer, person, own
// company and the file kinds. Reads the browser's values at creation and writes them at OK only.
class TFrmSibo : public QDialog {
    Q_OBJECT
public:
    TFrmSibo(TFrmHyo3& browser, MasterLists masters);
    ~TFrmSibo() override;

    void Button1Click();
    void BtZenClick();
    void BtKonClick();
    // Leaving a code edit (0 customer, 1 person, 2 own company): false when the code is unknown.
    bool CodeExit(int master);
    // Leaving a month (max 12) or day (max 31) edit: false when refused.
    bool PartExit(QLineEdit* edit, int max);

    QButtonGroup *rJyuKu = nullptr, *rMisKu = nullptr;
    QLineEdit *eStrYY = nullptr, *eStrMM = nullptr, *eStrDD = nullptr, *eEndYY = nullptr, *eEndMM = nullptr,
              *eEndDD = nullptr;
    QPushButton *BtZen = nullptr, *BtKon = nullptr;
    QLineEdit *eTeiCD = nullptr, *eTanCD = nullptr, *eSyaCD = nullptr;
    QLabel *lTisMei = nullptr, *lTMei = nullptr, *lSyaMei = nullptr;
    QTableWidget *dbTis = nullptr, *dbTnt = nullptr, *DBGrid1 = nullptr;
    QCheckBox *CbV4 = nullptr, *CbV3 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    // Today as a date number, for 前月 and 当月 (tests set their own).
    std::function<std::int32_t()> today;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Master {
        const std::vector<MasterEntry>* entries;
        QLineEdit* edit;
        QLabel* label;
        QTableWidget* grid;
        const char* messageHead;
    };
    void FormCreate();
    void rowChosen(int master, int row);
    void showMonth(bool previous);
    // The check of a code, month or day edit left; false when it refused.
    bool editExit(QLineEdit* edit);
    Master master(int m);

    TFrmHyo3& browser_;
    MasterLists masters_;
    ui::DeferredExit exits_;
};

// The global of the open filter dialog.
inline TFrmSibo* FrmSibo = nullptr;

}  // namespace shell
