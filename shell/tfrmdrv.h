// "初期設定": edits the settings record, the per-user options and the folders of the settings file.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/colour.h"
#include "platform/db/location.h"
#include "platform/ui/deferredexit.h"
#include "shell/envsettings.h"
#include "shell/officecopy.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace db {
class Table;
}
namespace estimate {
class EstimateWindow;
}
namespace ui {
class DataSource;
}

namespace shell {

// A colour swatch: shows a colour and offers the colour dialog on a click.
class ColourSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    core::Colour colour() const { return colour_; }
    void setColour(core::Colour colour);
    // The colour dialog preset with the swatch's colour; true when a colour was chosen.
    bool choose();

signals:
    void colourChosen();

private:
    core::Colour colour_ = core::colour::White;
};

// The environment settings dialog. Created with what it needs of the program, shown modally and
// freed by the main window.
class TFrmDrv : public QDialog {
    Q_OBJECT
public:
    struct Host {
        db::Table* TblDrv = nullptr;  // the open settings record (the data module's TblDrv)
        db::Table* TblSya = nullptr;  // the own companies; opened and closed for a look-up
        std::filesystem::path settingsFile;
        std::filesystem::path programFolder;
        // The work folder (with "/"), where the column layouts live.
        std::string workFolder;
        // Points the master session at a prepared location (an absolute folder or a server
        // address), closing its tables first and opening the long-lived ones again.
        std::function<void(const db::Location& folder)> moveMasterSession;
        // The master location the program uses now (an absolute folder or a server address).
        std::function<db::Location()> masterFolder;
        // The item-master locations, and giving them new ones (the copies on a server, say).
        std::function<std::vector<ItemMasterLocation>()> itemMasterLocations;
        std::function<void(const std::vector<ItemMasterLocation>&)> moveItemMasters;
        std::function<std::vector<estimate::EstimateWindow*>()> estimateWindows;
        // The main window's estimate folder.
        std::function<std::string()> currentFolder;
        std::function<void(const std::string&)> setCurrentFolder;
        std::function<void(int kind)> setLabourFactorKind;
    };

    explicit TFrmDrv(Host host, QWidget* parent = nullptr);
    ~TFrmDrv() override;

    // --- handlers ---
    void Button2Click();  // OK
    void Button1Click();  // ｷｬﾝｾﾙ
    void Button3Click(QLineEdit* edit);
    void BtnMstServerClick();  // "ｻｰﾊﾞｰ...": the master location as a server address
    void BtnSrvCopyClick();    // "ﾏｽﾀのｺﾋﾟｰ (ｻｰﾊﾞｰ/ﾌｫﾙﾀﾞ)..."
    void SpBtn1Click();
    void Button7Click();
    void Button8Click();
    void DbSyaCDExit();
    void RbMei1Click();
    void List1Click();
    void cBoldClick(QCheckBox* sender);

    // The record-bound controls by field name (edits and choices).
    QWidget* fieldControl(const std::string& field) const;
    QLineEdit* fieldEdit(const std::string& field) const;
    QComboBox* fieldChoice(const std::string& field) const;

    const LineKindSlots& lineKindSlots() const { return slots_; }

    QTabWidget* PageControl1 = nullptr;
    QLineEdit *eMstDir = nullptr, *eDatDir = nullptr, *eRepDir = nullptr, *eHbkDir = nullptr;
    QPushButton* BtnMstServer = nullptr;
    QPushButton* BtnSrvCopy = nullptr;
    QComboBox* rFName = nullptr;
    QCheckBox* CbDirect = nullptr;
    QLineEdit* EdSyaMei = nullptr;
    QLineEdit* EdSum = nullptr;
    QComboBox* cKakeKu = nullptr;
    std::vector<QComboBox*> ComboT;  // ComboT1 ... ComboT6
    QPushButton* Button8 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr;
    QListWidget* List1 = nullptr;
    ColourSwatch *ShCol1 = nullptr, *ShCol2 = nullptr;
    QCheckBox* cBold = nullptr;
    QComboBox *cbFont2 = nullptr, *cbSize2 = nullptr;
    ColourSwatch* shAuto = nullptr;
    QComboBox *CbKenFont = nullptr, *CbKenSize = nullptr;
    QComboBox *cbZFont = nullptr, *cbZFSize = nullptr;
    ColourSwatch* ShGBack = nullptr;
    QLabel *LbGFont = nullptr, *LbGSelect = nullptr;
    QComboBox *cbCFont = nullptr, *cbCFSize = nullptr;
    ColourSwatch* ShCBack = nullptr;
    QLabel *LbCFont = nullptr, *LbCSelect = nullptr;
    ColourSwatch *ShGyoF = nullptr, *ShgyoB = nullptr;
    QCheckBox* cGyoBold = nullptr;
    QRadioButton *RbMei1 = nullptr, *RbMei2 = nullptr, *RbMei3 = nullptr;
    QComboBox* CbMeiPat = nullptr;
    QPushButton* Button7 = nullptr;
    QCheckBox* CbHin1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    ui::DataSource* DsrDrv = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    QWidget* createDrivePage();
    QWidget* createSystemPage();
    QWidget* createDetailPage();
    QWidget* createExpensePage();
    QWidget* createDisplayPage();
    QWidget* createReportPage();
    QLineEdit* boundEdit(const std::string& field, int maxLength = 0);
    QComboBox* boundChoice(const std::string& field, const std::vector<std::pair<std::string, int>>& items,
                           int shownForEmpty);
    QComboBox* fontChoice(const char* name);
    QComboBox* sizeChoice(const char* name, int last);
    void showRecord();
    void refuse(const std::string& text);
    void showGuidePreview(bool material);
    bool applyFontChoices(bool& ok);
    // Moves the master session to `master` (absolute, prepared); false after the message when it
    // cannot, the session then back where it was.
    bool switchMasterFolder(const db::Location& master);
    void pushIntoWindows();
    void pushIntoGuides();
    std::string companyName(const std::string& code);

    Host host_;
    LineKindSlots slots_;
    std::string datDirShown_;
    std::string folderAtOpen_;
    bool accepted_ = false;
    bool closed_ = false;
    std::vector<std::pair<std::string, QWidget*>> bound_;
    std::vector<std::function<void()>> showers_;  // refresh a bound control from the record
    ColourSwatch *gFontColour_ = nullptr, *gSelectColour_ = nullptr;
    ColourSwatch *cFontColour_ = nullptr, *cSelectColour_ = nullptr;
    QLineEdit* firstReport_ = nullptr;
    std::vector<QLineEdit*> reportEdits_;
    ui::DeferredExit exits_;
};

// The environment settings dialog while it is open.
inline TFrmDrv* FrmDrv = nullptr;

}  // namespace shell
