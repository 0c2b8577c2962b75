// The estimate window's cover page (表紙): the header row's boxes, words and memo, and the rules
// of the cover sheet behind them.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estimate/coversheet.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QVBoxLayout;

namespace db {
class Table;
}

namespace ui {
class DataSource;
}  // namespace ui

namespace estimate {

class CoverEdit;
class MisMainWindow;
struct DetailEntryState;

// What the cover page needs of its window, which implements it.
class CoverPageHost {
public:
    virtual ~CoverPageHost() = default;
    virtual MisMainWindow& mainWindow() = 0;
    // The keys typed last, which decide where a rule's change moves them.
    virtual DetailEntryState& entryState() = 0;
    virtual const std::string& key() const = 0;
    // Runs a handler of the page as the window runs its own: an error is shown, an abort is quiet.
    virtual void runGuarded(const std::function<void()>& body) = 0;
    virtual void markModified() = 0;
    // The window shows the cover page.
    virtual bool coverShown() const = 0;
    // The buttons 提出先　詳細 and 請求項目.
    virtual void showSubmitterDetails() = 0;
    virtual void showBillingItems() = 0;
    // What the cover sheet's rules change beyond the page: the display patterns (the pattern menu
    // offered, the standard pattern checked), the grid's tax columns and the recalculation.
    virtual void offerPatternMenu(bool offered) = 0;
    virtual void checkStandardPattern() = 0;
    virtual int gridPatternNo() const = 0;
    virtual void showTaxColumns(std::string_view mode) = 0;
    virtual void recalculate() = 0;
};

// The header and memo rows the page shows, and their data sources.
struct CoverRows {
    db::Table& header;
    db::Table& memo;
    ui::DataSource* headerSource;
    ui::DataSource* memoSource;
};

// The page the window's tab widget shows as "表紙" (component name Tbs1). Built and owned by the
// estimate window, whose header and memo rows it shows through the window's data sources; the
// cover sheet's rules report to it (CoverHost), and what they change beyond the page (the grid's
// tax columns, the display pattern, the recalculation) it hands to the window (CoverPageHost).
class CoverPage : public QWidget, private CoverHost {
    Q_OBJECT

public:
    CoverPage(CoverPageHost& host, CoverRows rows);
    ~CoverPage() override;

    // The rules attached to the header's fields (after the window's pages and menus are built),
    // and detached again before the window's rows go.
    void attachRules(CoverMasters masters);
    void detachRules();
    CoverSheet& cover() { return *cover_; }

    // Every box and the memo shown again from the rows (a document just shown).
    void refresh();
    // The words beside the codes, the condition captions, the own company and the priority choice.
    void refreshWords();
    // The status panels "作成　", "修正　", "印刷　" from the header's dates; a panel whose date is
    // empty keeps its text unless `clearEmpty`.
    void refreshStatusDates(bool clearEmpty = false);
    // While the page is shown: the status bar shows the guidance of the box with the keys, or
    // nothing.
    void showCoverGuidance();
    // Writes what was typed into a box (left or still being typed); the box whose text was refused,
    // or none.
    CoverEdit* commitCover();
    void EditJyuKuExit();

    // Cover edits (data-aware).
    CoverEdit *EditMisNo2 = nullptr, *EditTeiYY = nullptr, *EditTeiMM = nullptr, *EditTeiDD = nullptr,
              *EditTeiCD = nullptr, *EditTeiSaki = nullptr, *EditTeiSaki2 = nullptr, *EditKeiCD = nullptr,
              *EditTanRistu = nullptr, *EditHasu = nullptr, *EditTanCD = nullptr, *EditTanMei = nullptr,
              *EditKouMei = nullptr, *EditKouBasyo = nullptr, *EditYuuKigen = nullptr, *EditBikou = nullptr,
              *EditInsHyoudai = nullptr, *EditHyodai = nullptr, *EditJyuKu = nullptr, *EditRou1 = nullptr,
              *EditRou2 = nullptr, *EditRou3 = nullptr, *EditRou4 = nullptr, *EditRou5 = nullptr,
              *EditSyoSyori = nullptr, *EditMemo = nullptr, *EditKeisyo = nullptr, *EditTeiNengou = nullptr,
              *DbSyaCD = nullptr, *EdGaiyo = nullptr, *EdHarai = nullptr, *EditSyoZei = nullptr,
              *EditSyoHasu = nullptr, *EdGrpCD = nullptr, *EdGrpMei = nullptr, *EditTanKu = nullptr;
    QLabel *DBJyo1 = nullptr, *DBJyo2 = nullptr, *DBJyo3 = nullptr, *DBJyo4 = nullptr, *DBJyo5 = nullptr,
           *DBJyo6 = nullptr;
    QLabel *EditTanHa = nullptr, *EditZei = nullptr, *EditHaName = nullptr, *EditJMei = nullptr,
           *EditTankaMei = nullptr, *DbSyaMei = nullptr;
    QRadioButton *DBRadioGroup1Item1 = nullptr, *DBRadioGroup1Item2 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QPushButton *BtTis = nullptr, *BtSei = nullptr;
    QStatusBar* StBar5 = nullptr;

private:
    // CoverHost
    ui::Answer message(const ui::Message& box) override;
    void codeFound(GuideKind kind, int code) override;
    void honorificChanged(std::string_view code) override;
    void printTitleChanged(std::string_view oldCode, std::string_view newCode, int oldPattern) override;
    int gridPatternNo() override;
    void taxModeChanged(std::string_view oldMode, std::string_view newMode) override;
    void roundingWordChanged(std::string_view word) override;
    void recalculate() override;

    // The builders of the page, in the order the page is laid out.
    CoverEdit* coverEdit(const char* name, const char* field, int guidance, int guideKind, int filter,
                         int maxLength = 0);
    void createEdits();
    void createWords();
    void layOutFields(QGridLayout& grid);
    void createPriorityChoice(QGridLayout& grid, int row);
    void createButtons(QVBoxLayout& outer);
    void createMemo(QVBoxLayout& outer);
    void createStatusBar(QVBoxLayout& outer);

    CoverPageHost& host_;
    MisMainWindow& main_;
    DetailEntryState& entryState_;
    db::Table& TblKen;
    db::Table& TblMem;
    ui::DataSource* DsrKen;
    ui::DataSource* DsrMem;
    std::vector<CoverEdit*> edits_;
    std::unique_ptr<CoverSheet> cover_;
};

}  // namespace estimate
