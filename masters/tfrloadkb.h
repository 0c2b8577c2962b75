// The 建設物価 price import: prices of a price file into the current item master, new items through the
// conversion table.
#pragma once

#include <string>

#include "masters/priceloadform.h"

namespace masters {

// "建設物価ﾃﾞｰﾀ入力": updates the prices (and names) of the items whose 建設物価 code is in the
// file, and appends the other lines as new items with codes from the conversion table.
class TFrLoadKB : public PriceLoadForm {
    Q_OBJECT

public:
    explicit TFrLoadKB(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table TblTani;  // "TaniTbl.db" of the work folder

    QLineEdit* EdKB1S = nullptr;  // start 大, 中, 小
    QLineEdit* EdKB2S = nullptr;
    QLineEdit* EdKB3S = nullptr;
    QLineEdit* EdKB1E = nullptr;  // end 大, 中, 小
    QLineEdit* EdKB2E = nullptr;
    QLineEdit* EdKB3E = nullptr;
    QLineEdit* EdHmeS = nullptr;  // first and last class
    QLineEdit* EdHmeE = nullptr;

    void FormCreate();
    void FormClose();
    bool TakeRowFromEdits(PriceRow& row);
    void ImportCsv();
    void ImportFixed();
    // The new item code a key gets through the conversion table as it stands, without taking it.
    int NewCodeForKey(const std::string& key);
    static std::string TrimFullWidthBlanks(const std::string& s);

protected:
    std::vector<QLineEdit*> boxes() const override;
    bool takeRow(PriceRow& row) override { return TakeRowFromEdits(row); }
    void fillBoxes(const PriceRow& row) override;
    bool boxTakes(QLineEdit* box, QChar c) const override;
    void fileChosen(const std::string& path) override;
    void fillOptions(PriceImportOptions& options) const override;
    db::Table* unitTable() override { return &TblTani; }
    void importFile() override;
};

}  // namespace masters
