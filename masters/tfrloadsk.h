// The 積算資料 price import: prices of a price file into the current item master, new items through the
// conversion table.
#pragma once

#include <string>

#include "masters/priceloadform.h"

namespace masters {

// "積算資料単価ﾃﾞｰﾀ入力": updates the prices (and names) of the items whose 積算資料 code is in the
// file, and appends the other lines as new items with codes from the conversion table; names
// too long for the item master are listed in a file of their own.
class TFrLoadSK : public PriceLoadForm {
    Q_OBJECT

public:
    explicit TFrLoadSK(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    QLineEdit* EdKB1S = nullptr;  // start 分類２ and 表コード
    QLineEdit* EdKB2S = nullptr;
    QLineEdit* EdKB1E = nullptr;  // end 分類２ and 表コード
    QLineEdit* EdKB2E = nullptr;
    QLineEdit* EdHmeS = nullptr;  // first and last class
    QLineEdit* EdHmeE = nullptr;
    QPushButton* Button6 = nullptr;  // 設定を保存
    QLabel* LbOver = nullptr;
    QPushButton* Button7 = nullptr;  // 品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示

    // The key rule of the 表コード boxes: digits and letters, upper-cased.
    bool EdKB2SKeyPress(QLineEdit* box, QChar c) const;
    // Leaving a 分類２ box pads it with leading zeros to 4 digits.
    void EdKB1SExit(QLineEdit* box);
    void Button6Click();
    void Button7Click();
    bool TakeRowFromEdits(PriceRow& row);
    void ImportFile();
    // The new item code a key gets through the conversion table as it stands, without taking it.
    int NewCodeForKey(const std::string& key);
    static std::string ConvertName(int mode, const std::string& name);
    static std::string ToHalfWidth(const std::string& s);
    std::string overflowPath() const;

protected:
    std::vector<QLineEdit*> boxes() const override;
    bool takeRow(PriceRow& row) override { return TakeRowFromEdits(row); }
    void fillBoxes(const PriceRow& row) override;
    bool boxTakes(QLineEdit* box, QChar c) const override;
    void fileChosen(const std::string& path) override;
    void fillOptions(PriceImportOptions& options) const override;
    void importFile() override { ImportFile(); }
    void showCounters() override;
    void resetCounters() override;
};

}  // namespace masters
