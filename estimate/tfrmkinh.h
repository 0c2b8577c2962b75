// The amount summary dialog: the current estimate's totals, split, tax and labour figures.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace db {
class Table;
}  // namespace db

namespace estimate {

// "金額表示": one small two-column grid filled once from the estimate's header row; it only reads.
class TFrmKinH : public QDialog {
    Q_OBJECT

public:
    // `header` stands on the estimate's header row; `settings` is the settings record ("M8drv.DB",
    // open) for the names of the two user categories, or null.
    TFrmKinH(db::Table& header, db::Table* settings, QWidget* parent = nullptr);

    QTableWidget* StrKinH = nullptr;
    QPushButton* BtClose = nullptr;  // "閉じる"

private:
    void FormCreate(db::Table& header, db::Table* settings);
};

}  // namespace estimate
