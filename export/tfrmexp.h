// The estimate export dialog: the output kind, the header and line fields chosen, then the file.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/estimateexport.h"
#include "export/exporthost.h"
#include "export/fieldlists.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace exports {

class CatalogueModel;
class ChosenListModel;
class TFrSelMail;

// "見積書ﾃｷｽﾄ出力設定": exports the estimate of `window` field by field as tab text, CSV or a web
// page, and keeps the choices in "ExpMei50.dat" of the work folder. The base of the purchase-order
// and material-totals exports, which build their own catalogues, keep their own settings file and
// write their own files.
//
//   TFrmExp dialog(host);           // FormCreate: lists, defaults, settings read
//   dialog.LoadSaveSettings(true);
//   dialog.exec();
class TFrmExp : public QDialog {
    Q_OBJECT

public:
    explicit TFrmExp(ExportHost& window, QWidget* parent = nullptr);

    // --- controls ---
    QPushButton *BtnOk = nullptr, *Button1 = nullptr, *BtnAdd = nullptr, *BtnDel = nullptr,
                *BtnMail = nullptr;
    QGroupBox* rKind = nullptr;
    std::array<QRadioButton*, 4> rKindItems{};
    QGroupBox* GroupBox1 = nullptr;  // "表紙（件名項目）"
    QCheckBox* CbHyousi = nullptr;
    QTabWidget* PgCtrl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QTableView *InGrd2 = nullptr, *ExpGrd2 = nullptr, *InGrd1 = nullptr, *ExpGrd1 = nullptr;

    // 0 export mode, 1 mail mode.
    std::int16_t FMode = 0;
    // The settings file LoadSaveSettings reads and writes.
    std::string FSettingsPath;
    // In mail mode: the mail-method dialog the Send command showed, already answered.
    TFrSelMail* FSelMail = nullptr;
    // The file the last ExportToFile wrote.
    std::string FExportedPath;

    void FormCreate();
    void BtnAddClick();
    void BtnDelClick();
    void ExpGrd1RowMoved();
    void RenumberRows();
    // Reads (`read`) or writes the settings file; nothing at all in mail mode. A file that cannot
    // be read is left alone after a message naming it; the lists stay as built.
    void LoadSaveSettings(bool read);
    virtual void BtnOkClick();
    // Asks for the file, writes it in the chosen kind and stores the settings; false when the save
    // dialog was cancelled.
    bool ExportToFile();
    // "ﾒｰﾙ送信...": mails the export, as the text of the mail or as an attached file (in mail mode
    // the estimate's saved file), through the dialog's own writers.
    virtual void BtnMailClick();
    // The writers of the kinds; a derived dialog writes its own files.
    virtual void WriteTextFile(const std::string& path);
    virtual void WriteHtmlFile(const std::string& path);
    virtual void WriteExcelFile(const std::string& path);

    // The Send command's set-up of the dialog as the mail settings: caption, the mail button in the
    // export button's place, only the two text kinds offered.
    void UseMailMode();

    // The selected output kind (the index of the checked item of rKind).
    int Kind() const;
    void setKind(int kind);
    // The dialog's choices as the settings file keeps them.
    ExportSettings Settings() const;
    void applySettings(const ExportSettings& settings);

    CatalogueModel& headerCatalogue() { return *headerCatalogue_; }
    CatalogueModel& lineCatalogue() { return *lineCatalogue_; }
    ChosenListModel& headerList() { return *headerList_; }
    ChosenListModel& lineList() { return *lineList_; }

protected:
    // The save dialog's filter of the four export kinds, in kind order.
    static constexpr std::string_view kSaveFilter =
        "ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|webﾍﾟｰｼﾞ (*.htm)|*.htm|"
        "ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx|全てのﾌｧｲﾙ (*.*)|*.*";
    // The controls only, for a derived dialog that builds its own lists.
    struct ControlsOnly {};
    TFrmExp(ExportHost& window, ControlsOnly, QWidget* parent);

    ExportHost& window() { return window_; }
    // Takes output kind `item` off the kind choice.
    void RemoveKind(int item);
    // The mail's subject: the estimate number.
    std::string MailSubject() const;
    // The export as the writers take it, from the dialog's current choices.
    EstimateExportJob Job() const;
    // Runs `writer` on Job() under a progress box; a stop throws ui::RunStopped with `path` as it was.
    void WriteUnderProgress(void (*writer)(const EstimateExportJob&, const std::string&),
                            const std::string& path);

private:
    void createControls();
    // The active page's catalogue view and model, and chosen view and model.
    bool headerPage() const;
    void ExpGrd1SelectCell(QTableView* grid, const QModelIndex& current);

    ExportHost& window_;
    CatalogueModel* headerCatalogue_ = nullptr;
    CatalogueModel* lineCatalogue_ = nullptr;
    ChosenListModel* headerList_ = nullptr;
    ChosenListModel* lineList_ = nullptr;
    QButtonGroup* kindGroup_ = nullptr;
    QGridLayout* buttonRow_ = nullptr;  // 出力 and ｷｬﾝｾﾙ; the mail button takes 出力's place
};

}  // namespace exports
