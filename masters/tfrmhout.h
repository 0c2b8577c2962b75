// The item text export: items of a code range to a fixed-length, tab or CSV file.
#pragma once

// "品名ﾃｷｽﾄﾌｧｲﾙ出力": exports a code range of the current item master to a fixed-length, tab or CSV
// file with the fields, order and widths the user chooses.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "masters/itemtextexport.h"
#include "platform/db/table.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace core {
class TFrmDbm;
}

namespace masters {

class TFrmHOut : public QDialog {
    Q_OBJECT

public:
    explicit TFrmHOut(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmHOut() override;

    // Grid columns.
    enum Column { ColOrder = 0, ColLabel = 1, ColWidth = 2, ColField = 3 };

    db::Table TblHin;  // "M8HINMEI.DB" of the current item master

    QListWidget* ListBox1 = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnDel = nullptr;
    QLineEdit* eStrCD = nullptr;
    QLineEdit* eEndCD = nullptr;
    QGroupBox* rKind = nullptr;
    QButtonGroup* rKindButtons = nullptr;
    QGroupBox* rGyoKu = nullptr;
    QButtonGroup* rGyoKuButtons = nullptr;
    QGroupBox* GrpRecLn = nullptr;
    QLineEdit* eRecLn = nullptr;
    QLabel* LSum = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // Asks for the file to write (the save dialog unless a test replaces it): the default
    // extension and the filter entry of the kind; nullopt when cancelled.
    std::function<std::optional<std::string>(const std::string& extension, int filterIndex)> ChooseFile;

    void FormCreate();
    // The key filter of the grid and the number boxes: whether a key typing `typed` passes.
    bool eStrCDKeyPress(const QString& typed);
    void FormDestroy();
    void Button1Click();
    void rKindClick();
    void eRecLnExit();
    // The item master's number every exported item carries (`fHikCD` of the settings record).
    std::optional<int> TblHinCalcFields() const;
    void BtnAddClick();
    void BtnDelClick();
    void ListBox1Click();
    void StrGrd1SelectCell(int row, int column);
    void StrGrd1SetEditText(int row, int column);
    void StrGrd1RowMoved(int from, int to);

    void LoadSaveSettings(bool save);
    void WriteFixedFile(const std::string& path, ui::RunProgress* progress = nullptr);
    void WriteDelimitedFile(const std::string& path, ui::RunProgress* progress = nullptr);
    void RenumberRows();
    void ShowByteSum();

    // The dialog's settings as they stand, and applied to the controls.
    HinOutSettings settings() const;
    void applySettings(const HinOutSettings& settings);
    int kind() const;

private:
    void buildControls();
    void appendRow(const HinOutRow& row);
    std::string settingsPath() const;

    core::TFrmDbm& dbm_;
    bool filling_ = false;
};

}  // namespace masters
