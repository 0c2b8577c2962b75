// The item text import: items from a fixed-length, tab or CSV file with mapped positions.
#pragma once

// "品名ﾃｷｽﾄﾌｧｲﾙ入力": imports the records of a fixed-length, tab or CSV file into the current item
// master, each field taken from the position the user maps to it.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "masters/itemtextimport.h"
#include "platform/db/table.h"

class QCheckBox;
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

// The kind of the file last opened in the dialog, kept for the program's run.
struct HinLdFileKind {
    HinLdKind kind = HinLdKind::Fixed;
    int lineEnd = 0;  // fixed: bytes of each record's line end
};
inline HinLdFileKind LastHinLdFileKind;

class TFrmHLd : public QDialog {
    Q_OBJECT

public:
    explicit TFrmHLd(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmHLd() override;

    // Grid columns.
    enum Column { ColLabel = 0, ColPos = 1, ColWidth = 2, ColField = 3 };

    db::Table TblHin;   // "M8HINMEI.DB" of the current item master
    db::Table TblTani;  // "TaniTbl.db" of the work folder
    db::Table TblHme;   // "M7HIMST.DB" of the current item master (the classes' categories)

    QLabel* LHName = nullptr;
    QLabel* LFName = nullptr;
    QLabel* LFKind = nullptr;
    QLabel* LSum = nullptr;
    QPushButton* Button3 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    QLineEdit* eStrCD = nullptr;
    QLineEdit* eEndCD = nullptr;
    QLineEdit* eRecLn = nullptr;
    QCheckBox* cTani = nullptr;
    QRadioButton* RbHin1 = nullptr;
    QRadioButton* RbHin2 = nullptr;
    QLineEdit* eHinCD1 = nullptr;
    QLineEdit* eHinCD2 = nullptr;
    QGroupBox* RgHin = nullptr;
    QRadioButton* RgHin0 = nullptr;
    QRadioButton* RgHin1 = nullptr;
    QLineEdit* EdSpace = nullptr;
    QGroupBox* RbCSV = nullptr;
    QRadioButton* RbCSV0 = nullptr;
    QRadioButton* RbCSV1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // Asks for the file to read (the open dialog unless a test replaces it); nullopt when cancelled.
    std::function<std::optional<std::string>()> ChooseFile;

    void FormCreate();
    // The key filter of the grid and the number boxes: whether a key typing `typed` passes.
    bool eStrCDKeyPress(const QString& typed);
    void FormDestroy();
    void Button3Click();
    void Button1Click();
    void RbHin1Click();
    void RgHinClick();
    void StrGrd1DrawCell();
    void StrGrd1SelectCell(int row, int column);
    void TblHinBeforePost();
    void TblHinAfterPost();

    void LoadSaveSettings(bool save);
    void ListItemFields();
    HinLdCounters ReadDelimitedFile(int firstRecord, int lastRecord, int firstCode, int lastCode);
    HinLdCounters ReadFixedFile(int firstRecord, int lastRecord, int firstCode, int lastCode);

    // The counters of the last import.
    const HinLdCounters& counters() const { return load_.counters(); }
    const std::string& fileName() const { return fileName_; }

private:
    void buildControls();
    HinLdSettings settings() const;
    void applySettings(const HinLdSettings& settings);
    void showFileKind();
    std::string settingsPath() const;
    HinLdCounters readFile(int firstRecord, int lastRecord, int firstCode, int lastCode);
    std::string cell(int row, int column) const;

    core::TFrmDbm& dbm_;
    HinLoad load_;
    std::string fileName_;
};

}  // namespace masters
