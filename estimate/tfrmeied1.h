// Shows and edits every field of one detail line, including those the grid hides (明細ﾌﾟﾛﾊﾟﾃｨ).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/setitems.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace db {
class Table;
}
namespace ui {
class DataSource;
}

namespace estimate {

class CoverEdit;

// What the dialog reads besides the line itself.
struct LinePropertySources {
    // The look-up columns of the line the table does not store (fHatMei, fFTanCD, fFSiki1,
    // fFSiki2), as the grid shows them.
    std::function<std::string(std::string_view field)> lookup;
    // "M6KIS.DB", the calculation formulas (opened for the look-up when closed); may be null.
    db::Table* formulas = nullptr;
    // The current item master, written by 品名マスタ更新; none disables the button.
    std::optional<core::ItemMasterTables> items;
};

// "明細ﾌﾟﾛﾊﾟﾃｨ": every field of the current line of the estimate window, bound to the window's own
// line data source so that typing runs the line's field rules. OK posts the line, ｷｬﾝｾﾙ (or
// closing) cancels every unposted change of it.
class TFrMeiEd1 : public QDialog {
    Q_OBJECT

public:
    // `source` is the window's DsrMei; its table object is in edit state while the dialog is open.
    TFrMeiEd1(ui::DataSource* source, LinePropertySources sources, QWidget* parent = nullptr);
    ~TFrMeiEd1() override;

    // Header panel.
    QLineEdit *EdGyoNo = nullptr, *EdHinCD = nullptr, *EdKouNo = nullptr, *EdKomMei = nullptr,
              *EdGyoKu = nullptr, *EdKuMei = nullptr;
    QLineEdit* EdHsyMei = nullptr;
    QLineEdit *EdKSiki1 = nullptr, *EdKSiki2 = nullptr;
    QLineEdit *EdHatMei = nullptr, *EdFTanCD = nullptr, *EdFSiki1 = nullptr, *EdFSiki2 = nullptr;
    QComboBox* DbKake1 = nullptr;
    QPushButton *BtHinAdd = nullptr, *Button2 = nullptr, *Button1 = nullptr;  // 品名マスタ更新, OK, ｷｬﾝｾﾙ
    // The bound edit of a line field; null when the dialog has none.
    CoverEdit* edit(std::string_view field) const;

    void FormCreate();
    void Button2Click();
    void Button1Click();
    // Returns true when the key was used.
    bool DbMeiKeyDown(QWidget* control, QKeyEvent* key);
    void DbKake1Enter();
    void DbKake1Change(int index);
    void BtHinAddClick();
    // A calculation formula with its letters spelled out for the line's factor kind `kake1`.
    static std::string FormulaLegend(std::string_view formula, int kake1);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLookups();
    void refreshHeader();

    ui::DataSource* source_;
    db::Table& line_;
    LinePropertySources sources_;
    std::vector<CoverEdit*> edits_;
    std::string rememberedName_;
    bool closing_ = false;
};

// The property dialog while it is open; null otherwise.
inline TFrMeiEd1* FrMeiEd1 = nullptr;

}  // namespace estimate
