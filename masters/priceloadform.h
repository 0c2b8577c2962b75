#pragma once

#include <QDialog>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "masters/priceimport.h"
#include "platform/db/table.h"
#include "platform/ui/runprogress.h"

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace core {
class TFrmDbm;
}

namespace masters {

// The common body of the two price import dialogs: the item master shown, the input file, the
// name options, the conversion grid with its boxes and buttons, the progress bar, the counters and
// "更新". Each dialog adds its own boxes, the rules of its rows and its file kinds.
class PriceLoadForm : public QDialog {
    Q_OBJECT

public:
    ~PriceLoadForm() override;

    db::Table TblHin;  // "M8HINMEI.DB" of the current item master
    db::Table TblHme;  // "M7HIMST.DB", the classes

    QLabel* LbHik = nullptr;   // the item master's name
    QLabel* LbPath = nullptr;  // and its folder
    QLabel* LbFile = nullptr;  // the input file, "未選択" until one is chosen
    QPushButton* BtOpen = nullptr;
    QGroupBox* RgKind = nullptr;
    QButtonGroup* RgKindButtons = nullptr;
    QGroupBox* RgHin = nullptr;
    QButtonGroup* RgHinButtons = nullptr;  // 0 underscore, 1 join text
    QLineEdit* EdSpace = nullptr;
    QGroupBox* RgHinmei = nullptr;
    QButtonGroup* RgHinmeiButtons = nullptr;  // 0 する, 1 しない
    QTableWidget* StrGrd1 = nullptr;
    QPushButton* Button1 = nullptr;  // 追加
    QPushButton* Button2 = nullptr;  // 修正
    QPushButton* Button3 = nullptr;  // 削除
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LbRead = nullptr;
    QLabel* LbUpd = nullptr;
    QLabel* LbAdd = nullptr;
    QLabel* LbErr = nullptr;
    QPushButton* Button4 = nullptr;  // 未処理表示
    QPushButton* BtAdd = nullptr;    // 更新
    QPushButton* BtCancel = nullptr;

    // Asks for the input file (the open dialog unless a test replaces it); nullopt when cancelled.
    std::function<std::optional<std::string>()> ChooseFile;
    // Opens a report file with the desktop (replaced by tests); false when that failed.
    std::function<bool(const std::string& path)> OpenFile;

    void FormClose();
    void BtOpenClick();
    void BtAddClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void StrGrd1Click(int row);
    void RgHinClick();
    void Button4Click();
    void LoadSaveTable(bool save);
    // The key rule of the boxes: characters a box does not take are dropped silently; control
    // keys pass.
    bool EdKB1SKeyPress(QLineEdit* box, const QString& typed);
    // A box that reaches its maximum length passes the focus on.
    void EdKB1SChange(QLineEdit* box);

    // The grid's rows, as the import and the settings file take them.
    std::vector<PriceRow> rows() const;
    void setRows(const std::vector<PriceRow>& rows);
    const std::string& fileName() const { return fileName_; }
    const PriceImportCounters& counters() const { return import_.counters(); }
    std::string rejectPath() const;

protected:
    PriceLoadForm(core::TFrmDbm& dbm, PricePublication publication, QWidget* parent);

    // The conversion boxes in the order they are checked and the focus moves.
    virtual std::vector<QLineEdit*> boxes() const = 0;
    // Validates the boxes (beep and focus on the first bad one) and makes the row; false when a
    // box is empty.
    virtual bool takeRow(PriceRow& row) = 0;
    virtual void fillBoxes(const PriceRow& row) = 0;
    // Whether a box takes a typed character.
    virtual bool boxTakes(QLineEdit* box, QChar c) const = 0;
    // The file's kind chosen from its name, and the run's own options.
    virtual void fileChosen(const std::string& path) = 0;
    virtual void fillOptions(PriceImportOptions& options) const = 0;
    // "TaniTbl.db" for the unit codes, when the publication has them.
    virtual db::Table* unitTable() { return nullptr; }
    virtual void showCounters();
    virtual void resetCounters();
    // "更新"'s import by the file kind.
    virtual void importFile() = 0;
    // Runs the import over the chosen file under a progress box; a beep when it returns.
    void runImport();
    // The progress box of the import that runs now; null between runs.
    ui::RunProgress* running_ = nullptr;

    // takeRow and fillBoxes of a publication whose boxes hold the texts of `Boxes` (an array of
    // strings in boxes() order): `badBox` names the first box refused, `rowOf` makes the row.
    template <class Boxes>
    bool takeRowFromBoxes(PriceRow& row, std::optional<int> (*badBox)(const Boxes&),
                          PriceRow (*rowOf)(int, const Boxes&)) {
        const std::vector<std::string> texts = boxTexts();
        Boxes values;
        std::copy_n(texts.begin(), values.size(), values.begin());
        if (const std::optional<int> bad = badBox(values)) {
            refuseBox(*bad);
            return false;
        }
        row = rowOf(0, values);
        return true;
    }
    template <class Boxes>
    void showBoxes(const std::optional<Boxes>& values) {
        if (values) {
            showBoxTexts(std::vector<std::string>(values->begin(), values->end()));
        }
    }
    // The boxes' texts in boxes() order.
    std::vector<std::string> boxTexts() const;
    // A beep, and the focus on box `index` of boxes().
    void refuseBox(int index);
    // Puts `texts` into the boxes without running their change handlers.
    void showBoxTexts(const std::vector<std::string>& texts);

    // Called by the derived constructor once its boxes are in place: the grid's headings and
    // widths, the boxes' key rules, the item master shown and the settings loaded.
    void FormCreate(const QStringList& headings);
    void focusFirstBox();
    void clearBoxes();
    std::string settingsPath() const;
    static QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& captions,
                                 QButtonGroup*& buttons);

    core::TFrmDbm& dbm_;
    PricePublication publication_;
    PriceImport import_;
    std::string fileName_;
    // Places for the dialog's own controls.
    QVBoxLayout* options_ = nullptr;     // the column of option groups
    QGroupBox* conversion_ = nullptr;    // the conversion table's group
    QVBoxLayout* rowBoxes_ = nullptr;    // below the grid: the boxes
    QHBoxLayout* rowButtons_ = nullptr;  // 追加, 修正, 削除
    QHBoxLayout* results_ = nullptr;     // the counters and 未処理表示
};

}  // namespace masters
