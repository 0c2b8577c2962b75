// Appends detail lines read from a comma-separated text file to the construction item shown
// (見積明細テキスト入力).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "estimate/lineimport.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace db {
class Session;
}

namespace estimate {

// "見積明細テキスト入力": maps line fields to the file's columns, chooses the records to read, the
// kind of file and the default code and category, remembers them in "meiload.dat" of the work
// folder, and imports the records as new lines after the item's last one. The imported lines are
// stored as read, without look-up or amounts.
class TFrInpMei : public QDialog {
    Q_OBJECT

public:
    // `workFolder` holds "meiload.dat" (with its trailing separator); `key` and `item` the
    // estimate and construction item the lines go to; `kakeKu` the remembered labour-factor kind.
    TFrInpMei(db::Session& work, std::string workFolder, std::string key, int item, int kakeKu,
              QWidget* parent = nullptr);

    QTableWidget* InGrd1 = nullptr;
    QLineEdit *EdStart = nullptr, *EdEnd = nullptr, *EdHinCD = nullptr, *EdHsyCD = nullptr;
    QRadioButton *RgKind0 = nullptr, *RgKind1 = nullptr;  // CSVファイルの種類
    QPushButton* BtFile1 = nullptr;
    QLabel *LFName = nullptr, *LSum = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;  // "入力", "キャンセル"

    // Asks for the file; empty: the file dialog. Returns the path, nullopt when cancelled.
    std::function<std::optional<std::string>()> chooseFile;

    void FormCreate();
    void BtFile1Click();
    void Button1Click();
    // The position cells take digits, Backspace, Tab, Enter and Esc only.
    static bool InGrd1KeyPress(const QString& typed);

    // The mapping and options as the dialog holds them.
    LineImportSettings Settings() const;
    void LoadSettings();
    void SaveSettings();
    const std::string& fileName() const { return path_; }

private:
    bool ImportLines();

    db::Session& work_;
    std::string workFolder_;
    std::string key_;
    int item_;
    int kakeKu_;
    std::string path_;
};

}  // namespace estimate
