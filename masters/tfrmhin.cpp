/*
 * Runs the item master window, whose four tab pages edit items, classes, categories and
 * item-master folders. The constructor attaches table handlers, builds the controls, connects them
 * and ends with FormCreate, which loads the column layouts and opens the tables. Leaving a page
 * goes through PgcHinChanging, which posts the typed row; arriving goes through PgcHinChange,
 * which points the shared navigator at the page's source. Before-edit and before-delete handlers
 * keep the old code and set flag for the after-handlers, which bring the grid and the set dialog
 * in step. Handlers refuse a change by showing a box and throwing ui::Abort.
 */
#include "masters/tfrmhin.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <utility>

#include "core/location.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/columnfile.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/dbnavigator.h"
#include "masters/itemcolumns.h"
#include "masters/itemfolders.h"
#include "masters/tfrmbulk.h"
#include "masters/tfrmsel1.h"
#include "masters/tfrmset1.h"
#include "masters/tfrmtis.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/windowactivation.h"
#include "platform/ui/windowplacement.h"

namespace masters {

namespace {

constexpr int kNoLow = std::numeric_limits<int>::min();
constexpr int kNoHigh = std::numeric_limits<int>::max();

// A real number of the item master: no range, decimals allowed.
FieldRule realRule(const char* field, const char* label) {
    return {field, label, kNoLow, kNoHigh, false, {}, true};
}

// Returns a function-local static, so the same list serves the installation in the constructor and
// the check at each post. A class code runs from 1 to 90 and its category from 100 to 9999; both
// must be filled in.
const std::vector<FieldRule>& classRules() {
    static const std::vector<FieldRule> rules{
        {"fCD", "コード", 1, 90, true},
        {"fHinsyu", "品種", 100, 9999, true},
    };
    return rules;
}

const std::vector<FieldRule>& categoryRules() {
    static const std::vector<FieldRule> rules{
        {"fCD", "コード", 1, 9999, true},
        {"fRi1", "率１", std::numeric_limits<int>::min(), 999, false},
        {"fRi2", "率２", std::numeric_limits<int>::min(), 999, false},
        realRule("fHokyu", "補給率"),
    };
    return rules;
}

const std::vector<FieldRule>& folderRules() {
    static const std::vector<FieldRule> rules{
        {"fCD", "コード", 1, 9999, true},
    };
    return rules;
}

// fHinsyu has to stay first, because TblHinfHinsyuSetText takes its rule with front(). The list is
// not given to CheckRequiredFields: TblHinBeforePost checks the code with a rule of its own.
const std::vector<FieldRule>& itemRules() {
    static const std::vector<FieldRule> rules{
        {"fHinsyu", "品種", kNoLow, 9999, false},
        {"fRi1", "率１"},
        {"fRi2", "率２"},
        realRule("fTanka", "単価"),
        realRule("fGenka", "原価"),
        realRule("fKake1", "歩掛１"),
        realRule("fKake2", "歩掛２"),
        realRule("fKake3", "歩掛３"),
        realRule("fKake4", "歩掛４"),
        realRule("fKake5", "歩掛５"),
        realRule("fHokyu", "補給率"),
        realRule("fTeika", "定価"),
    };
    return rules;
}

using ui::qs;

// The error_code form of remove does not throw on a filesystem error, so a file that is absent or
// locked does not stop the window from opening or closing.
void removeIfPresent(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace

// hin_ and hin2_ are two cursors on the same item table: hin_ carries the class range and the
// edits, hin2_ supplies the unfiltered total. fuku_ and fukuLookup_ are paired likewise, so that a
// lookup does not move the row shown in the formula list. The Tbl references are bound to these
// members and own nothing.
TFrmHin::TFrmHin(core::TFrmDbm& dbm, QWidget* parent)
    : MasterWindow(parent),
      dbm_(dbm),
      hin_(dbm.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M8HINMEI)),
      hin2_(dbm.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M8HINMEI)),
      hme_(dbm.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M7HIMST)),
      hsy_(dbm.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M7HINCD)),
      fuku_(dbm.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M6FUK)),
      hik_(dbm.Session0, std::string(core::kAliasIni), std::string(core::tablefile::M6hink)),
      fukuLookup_(dbm.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M6FUK)),
      TblHin(hin_),
      TblHin2(hin2_),
      TblHme(hme_),
      TblHsy(hsy_),
      TblFuku(fuku_),
      TblHik(hik_) {
    FrmHin = this;
    setWindowTitle(QStringLiteral("品名管理"));
    setSizeGripEnabled(true);
    DsrHin.setDataSet(&hin_);
    DsrHme.setDataSet(&hme_);
    // Two sources stand on one table, so the class page's list and the category page's grid share
    // the cursor of hsy_.
    DsrHinCD.setDataSet(&hsy_);
    DsrHsy.setDataSet(&hsy_);
    DsrFuku.setDataSet(&fuku_);
    DsrHik.setDataSet(&hik_);

    // --- events ---
    InstallFieldRules(hin_, itemRules());
    hin_.fieldEvents("fCD").onValidate = [this](db::Field f) { TblHinfCDValidate(f); };
    // The code has no entry in itemRules: its range changes with the class filter, so the rule is
    // built from limits_ at each entry.
    hin_.fieldEvents("fCD").onSetText = [this](db::Field f, std::string_view text) {
        SetRuleText({"fCD", "コード", limits_.min, limits_.max}, f, text);
    };
    hin_.beforePost = [this](db::Table&) { TblHinBeforePost(); };
    hin_.beforeInsert = [this](db::Table&) { TblHinBeforeInsert(); };
    hin_.beforeEdit = [this](db::Table&) { TblHinBeforeEdit(); };
    // Deleting notes the same two values as editing, because the row can no longer be read when
    // TblHinAfterDelete needs them.
    hin_.beforeDelete = [this](db::Table&) { TblHinBeforeEdit(); };
    hin_.afterPost = [this](db::Table&) { TblHinAfterPost(); };
    hin_.afterDelete = [this](db::Table&) { TblHinAfterDelete(); };
    hin_.fieldEvents("fImage").onGetText = [](db::Field f, std::string& text, bool) {
        text = f.isNull() ? std::string() : std::string("○");
    };
    hin_.fieldEvents("fSetFlg").onGetText = [this](db::Field f, std::string& text, bool display) {
        TblHinfSetFlgGetText(f, text, display);
    };
    hin_.fieldEvents("fSetFlg").onSetText = [this](db::Field f, std::string_view text) {
        TblHinfSetFlgSetText(f, text);
    };
    hin_.fieldEvents("fHinsyu").onSetText = [this](db::Field f, std::string_view text) {
        TblHinfHinsyuSetText(f, text);
    };
    InstallFieldRules(hme_, classRules());
    hme_.beforeEdit = [this](db::Table&) { TblHmeBeforeEdit(); };
    hme_.beforePost = [this](db::Table& t) {
        CheckRequiredFields(t, classRules());
        TblHmeBeforePost();
    };
    hme_.afterPost = [this](db::Table&) { TblHmeAfterPost(); };
    hme_.beforeDelete = [this](db::Table&) { TblHmeBeforeDelete(); };
    hme_.afterDelete = [this](db::Table&) { ShowRecordCount(); };
    connect(&DsrHme, &ui::DataSource::StateChange, this, &TFrmHin::DsrHmeStateChange);
    InstallFieldRules(hsy_, categoryRules());
    hsy_.beforePost = [](db::Table& t) { CheckRequiredFields(t, categoryRules()); };
    hsy_.afterPost = [this](db::Table&) { ShowRecordCount(); };
    hsy_.afterDelete = [this](db::Table&) { ShowRecordCount(); };
    hsy_.fieldEvents("fFTanCD").onSetText = [this](db::Field f, std::string_view text) {
        TblHsyfFTanCDSetText(f, text);
    };

    // --- controls ---
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PgcHin = new QTabWidget(this);
    layout->addWidget(PgcHin, 1);

    // Items.
    Tbs1 = new QWidget;
    auto* items = new QVBoxLayout(Tbs1);
    items->setContentsMargins(2, 2, 2, 2);
    Panel2 = new QWidget(Tbs1);
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // The buttons carry their captions: they stand in two rows, so the window opens with all of
    // them in sight; on a screen narrower still, those that do not fit wait under a bar's
    // extension button.
    const auto toolBar = [](QWidget* parent) {
        auto* b = new QToolBar(parent);
        b->setFloatable(false);
        b->setMovable(false);
        return b;
    };
    QToolBar* tools = toolBar(Panel2);
    QToolBar* moreTools = toolBar(Tbs1);
    bar->addWidget(tools, 1);
    int placed = 0;
    const auto tool = [this, tools, moreTools, &placed](QToolButton*& button, const char* name,
                                                        const char* text, bool enabled) {
        // Selection, clipboard, codes, deletion and unit prices in the first row; the other bulk
        // commands and the views in the second.
        constexpr int kFirstRow = 9;
        // The order of the calls below decides the row. SpTan1 is the ninth, sees placed at 8 and
        // goes into tools; SpTan2 sees 9 and goes into moreTools. A button inserted earlier would
        // push SpTan1 into the second row.
        QToolBar* row = placed++ < kFirstRow ? tools : moreTools;
        button = new QToolButton(row);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(text));
        button->setEnabled(enabled);
        row->addWidget(button);
    };
    tool(SpGyoSel, "SpGyoSel", "行選択", true);
    tool(SpHani, "SpHani", "範囲指定", true);
    tool(SpCut, "SpCut", "切り取り", true);
    tool(SpCopy, "SpCopy", "ｺﾋﾟｰ", true);
    tool(SpPaste, "SpPaste", "貼り付け", true);
    tool(SpAll, "SpAll", "すべて選択", true);
    tool(SpCdAdd, "SpCdAdd", "ｺｰﾄﾞ変更", true);
    tool(SpClear, "SpClear", "ﾃﾞｰﾀ削除", true);
    tool(SpTan1, "SpTan1", "単価変更", true);
    tool(SpTan2, "SpTan2", "原価変更", true);
    tool(SpTan3, "SpTan3", "定価変更", true);
    tool(SpKake1, "SpKake1", "歩掛１変更", true);
    tool(SpRpl, "SpRpl", "置換", true);
    SpRpl->setToolTip(QString());
    tool(SpSet, "SpSet", "ｾｯﾄ品番", true);
    tool(SpPic, "SpPic", "画像表示切替", true);
    tool(SpAuto, "SpAuto", "ｵｰﾄﾏｽﾀ表示", true);
    tool(SpReset, "SpReset", "表示を初期状態に戻す", true);
    // Starts disabled; SetColumnDialog enables it once there is a dialog to call.
    tool(SpColEdit, "SpColEdit", "表示設定", false);
    SpGyoSel->setCheckable(true);
    SpAuto->setCheckable(true);
    SpPic->setCheckable(true);
    Combo1 = new QComboBox(Panel2);
    Combo1->setMinimumWidth(160);
    bar->addWidget(Combo1);
    Button4 = new QPushButton(QStringLiteral("品ｺｰﾄﾞ又は品番入力"), Panel2);
    Button4->setAutoDefault(false);
    bar->addWidget(Button4);
    items->addWidget(Panel2);
    auto* masterBar = new QHBoxLayout;
    masterBar->addWidget(moreTools, 1);
    Combo2 = new QComboBox(Tbs1);
    Combo2->setMinimumWidth(200);
    masterBar->addWidget(Combo2);
    BtBackUp = new QPushButton(QStringLiteral("品名ﾊﾞｯｸｱｯﾌﾟ"), Tbs1);
    BtBackUp->setAutoDefault(false);
    masterBar->addWidget(BtBackUp);
    items->addLayout(masterBar);
    auto* gridRow = new QHBoxLayout;
    DBGrd5 = new TZEGrid(Tbs1);
    DBGrd5->setDataSource(&DsrHin);
    DBGrd5->setKeepsStoredRows(true);
    gridRow->addWidget(DBGrd5, 1);
    buildImagePanel();
    gridRow->addWidget(PnImage);
    items->addLayout(gridRow, 1);
    buildRowMenu();
    PgcHin->addTab(Tbs1, QStringLiteral("品名編集"));

    // Classes beside the category list.
    Tbs2 = new QWidget;
    auto* classes = new QHBoxLayout(Tbs2);
    classes->setContentsMargins(2, 2, 2, 2);
    DBGrd3 = new TZEGrid(Tbs2);
    DBGrd3->setDataSource(&DsrHme);
    DBGrd3->setKeepsStoredRows(true);
    DBGrd3->setColumns({{"fCD", "コード", 50}, {"fHinsyu", "品種", 50}, {"fMei", "名  称", 240}});
    std::vector<ui::GridColumn> classColumns = DBGrd3->Columns();
    classColumns[0].Ime = classColumns[1].Ime = ui::ImeMode::Close;
    classColumns[2].Ime = ui::ImeMode::Hira;
    DBGrd3->setColumns(classColumns);
    classes->addWidget(DBGrd3, 3);
    auto* listBox = new QVBoxLayout;
    listBox->addWidget(new QLabel(QStringLiteral("品種コード表"), Tbs2));
    DBGrd4 = new TZEGrid(Tbs2);
    DBGrd4->setDataSource(&DsrHinCD);
    DBGrd4->setColumns({{"fCD", "コード", 50}, {"fMei", "品種コード表", 180}});
    DBGrd4->setEditingMode(false);
    DBGrd4->setReadOnly(true);
    listBox->addWidget(DBGrd4, 1);
    classes->addLayout(listBox, 2);
    PgcHin->addTab(Tbs2, QStringLiteral("分類登録"));

    // Categories above the formula list.
    Tbs3 = new QWidget;
    auto* categories = new QVBoxLayout(Tbs3);
    categories->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Vertical, Tbs3);
    DBGrd1 = new TZEGrid(split);
    DBGrd1->setDataSource(&DsrHsy);
    DBGrd1->setKeepsStoredRows(true);
    // fFTanMei is looked up, not read from the category row: the row's fFTanCD is sought in
    // fukuLookup_ and the fMei found there is shown. A null code, a code without a formula and a
    // closed lookup table give an empty text.
    DBGrd1->Model()->CalculatedText = [this](db::Table& t, const std::string& field) -> std::string {
        if (!SameField(field, "fFTanMei") || !fukuLookup_.active()) {
            return {};
        }
        const db::Field code = t.field("fFTanCD");
        if (code.isNull() || !fukuLookup_.findKey({code.asInteger()})) {
            return {};
        }
        return fukuLookup_.field("fMei").asString();
    };
    DBGrd2 = new TZEGrid(split);
    DBGrd2->setDataSource(&DsrFuku);
    DBGrd2->setColumns({{"fCD", "式Ｎｏ", 50}, {"fMei", "名  称", 160}, {"fSiki1", "複合単価計算式", 300}});
    DBGrd2->setEditingMode(false);
    DBGrd2->setReadOnly(true);
    split->addWidget(DBGrd1);
    split->addWidget(DBGrd2);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    categories->addWidget(split);
    PgcHin->addTab(Tbs3, QStringLiteral("品種登録"));

    // Item-master folders.
    Tbs4 = new QWidget;
    auto* folders = new QVBoxLayout(Tbs4);
    folders->setContentsMargins(2, 2, 2, 2);
    buildFolderPage(Tbs4);
    DBGrd6 = new TZEGrid(Tbs4);
    DBGrd6->setDataSource(&DsrHik);
    DBGrd6->setKeepsStoredRows(true);
    DBGrd6->setColumns({{"fCD", "コード", 50}, {"fMei", "名  称", 160}, {"fPath", "パス情報", 600}});
    folders->addWidget(DBGrd6, 1);
    PgcHin->addTab(Tbs4, QStringLiteral("品名ﾏｽﾀ管理"));

    // Navigator and close button.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 4, 4, 4);
    DBNav1 = new DBNavigator(this);
    bottom->addWidget(DBNav1);
    bottom->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(Button1);
    layout->addLayout(bottom);
    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new QLabel(StBar1);
        StBar1->addWidget(Panels[i], i == 0 ? 3 : 1);
    }
    layout->addWidget(StBar1);
    resize(960, 600);

    // --- signals ---
    connect(PgcHin, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == currentPage_) {
            return;
        }
        const int from = currentPage_;
        try {
            PgcHinChanging(from);
        } catch (...) {
            const QSignalBlocker block(PgcHin);
            PgcHin->setCurrentIndex(from);
            throw;
        }
        currentPage_ = page;
        PgcHinChange();
    });
    // A page tab pressed: the cell being typed into is taken before the page goes (and with it
    // the editor, which would otherwise be committed while the keys are being moved).
    connect(PgcHin, &QTabWidget::tabBarClicked, this, [this](int page) {
        if (page >= 0 && page != PgcHin->currentIndex()) {
            TakeOpenCell();
        }
    });
    // The pages by keyboard: the grids take Ctrl+Tab and Ctrl+PgUp/PgDn for themselves, so the
    // window takes them before the grid does.
    const auto pageKeys = [this](std::initializer_list<QKeySequence> keys, int step) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, this, [this, step] { StepPage(step); });
        }
    };
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1);
    // Qt can report Shift+Tab as Backtab, so the way back is bound under both keys.
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
             -1);
    // activated comes from a choice by the user, not from setCurrentIndex. FillClassCombo,
    // fillFolderChoice and Button4Click can therefore set an entry without starting the filter or
    // a change of master.
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1Change(); });
    connect(Combo2, &QComboBox::activated, this, [this](int) { Combo2Change(); });
    connect(BtBackUp, &QPushButton::clicked, this, &TFrmHin::BtBackUpClick);
    connect(Button3, &QPushButton::clicked, this, &TFrmHin::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TFrmHin::Button5Click);
    connect(BtnCre, &QPushButton::clicked, this, &TFrmHin::BtnCreClick);
    connect(BtnSrvPath, &QPushButton::clicked, this, &TFrmHin::BtnSrvPathClick);
    connect(BtnCreSrv, &QPushButton::clicked, this, &TFrmHin::BtnCreSrvClick);
    hik_.beforeDelete = [this](db::Table&) { TblHikBeforeDelete(); };
    hik_.afterPost = [this](db::Table&) { TblHikAfterPost(); };
    hik_.afterDelete = [this](db::Table&) { TblHikAfterPost(); };
    InstallFieldRules(hik_, folderRules());
    hik_.beforePost = [](db::Table& t) {
        CheckRequiredFields(t, folderRules());
        // A folder text ends in "/", as the folder dialog writes it; a server address is kept as
        // entered (a "/" would become part of its schema's name).
        const db::Field path = t.field("fPath");
        const std::string text = path.asString();
        if (const std::string kept = db::Location::parse(text).kept(); kept != text) {
            path.setString(kept);
        }
    };
    connect(Button4, &QPushButton::clicked, this, &TFrmHin::Button4Click);
    connect(SpAuto, &QToolButton::clicked, this, &TFrmHin::SpAutoClick);
    connect(SpReset, &QToolButton::clicked, this, &TFrmHin::SpResetClick);
    connect(SpColEdit, &QToolButton::clicked, this, &TFrmHin::SpColEditClick);
    connect(SpSet, &QToolButton::clicked, this, &TFrmHin::SpSet2Click);
    connect(SpGyoSel, &QToolButton::clicked, this, &TFrmHin::SpGyoSelClick);
    connect(SpHani, &QToolButton::clicked, this, &TFrmHin::SpHaniClick);
    connect(SpAll, &QToolButton::clicked, this, &TFrmHin::SpAllClick);
    connect(SpCut, &QToolButton::clicked, this, [this] { SpCutClick(true); });
    connect(SpCopy, &QToolButton::clicked, this, [this] { SpCutClick(false); });
    connect(SpPaste, &QToolButton::clicked, this, &TFrmHin::SpPasteClick);
    connect(SpPic, &QToolButton::clicked, this, &TFrmHin::SpPicClick);
    connect(SpCdAdd, &QToolButton::clicked, this, &TFrmHin::SpCdAddClick);
    connect(SpClear, &QToolButton::clicked, this, &TFrmHin::SpClearClick);
    // One handler serves the three prices: 0 is the unit price, 1 the cost, 2 the list price.
    connect(SpTan1, &QToolButton::clicked, this, [this] { SpTan1Click(0); });
    connect(SpTan2, &QToolButton::clicked, this, [this] { SpTan1Click(1); });
    connect(SpTan3, &QToolButton::clicked, this, [this] { SpTan1Click(2); });
    connect(SpKake1, &QToolButton::clicked, this, &TFrmHin::SpKake1Click);
    connect(SpRpl, &QToolButton::clicked, this, &TFrmHin::SpRplClick);
    connect(&DsrHin, &ui::DataSource::DataChange, this, [this](db::Field) { DsrHinDataChange(); });
    connect(DBGrd5, &TZEGrid::ColEnter, this, &TFrmHin::DBGrd5ColEnter);
    connect(DBGrd3, &TZEGrid::ColEnter, this, &TFrmHin::DBGrd3ColEnter);
    connect(DBGrd1, &TZEGrid::ColEnter, this, &TFrmHin::DBGrd1ColEnter);
    connect(DBGrd6, &TZEGrid::ColEnter, this, &TFrmHin::DBGrd6ColEnter);
    connect(DBGrd4, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { DBGrd4DblClick(); });
    connect(DBGrd2, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { DBGrd2DblClick(); });
    DBGrd5->Model()->RowTextColor = [this](db::Table& t) { return DBGrd5DrawColumnCell(t); };
    DBGrd5->OnKeyDown = [this](QKeyEvent* key) { return DBGrd5KeyDown(key); };
    DBGrd5->OnKeyPress = [this](QKeyEvent* key) { return DBGrd5KeyPress(key); };
    // A new row (＋, Ins, Down past the last row) is typed from its code: the keys typed next go
    // into its grid's first column, not into the column the row before was left in, nor into the
    // tool button that had the focus when ＋ was clicked.
    for (auto [grid, source] : {std::pair{DBGrd5, &DsrHin}, std::pair{DBGrd3, &DsrHme},
                                std::pair{DBGrd1, &DsrHsy}, std::pair{DBGrd6, &DsrHik}}) {
        // The grid is the connection's context object, so deleting the grid in the destructor ends
        // the connection. The init captures copy the pointers, because structured bindings could
        // not be captured directly before C++20.
        connect(source, &ui::DataSource::StateChange, grid, [grid = grid, source = source] {
            const db::Table* table = source->DataSet();
            if (table == nullptr || table->state() != db::TableState::Insert) {
                return;
            }
            if (grid->SelectedIndex() != 0) {
                grid->setSelectedIndex(0);
            }
            if (grid->isVisible() && !grid->hasFocus() && !grid->isAncestorOf(QApplication::focusWidget())) {
                grid->setFocus(Qt::OtherFocusReason);
            }
        });
    }

    // Comes last, because opening the tables fills the combos and writes to the status panel made
    // above.
    FormCreate();
}

TFrmHin::~TFrmHin() {
    // The set dialog was built with a reference to this window, so it goes while the window is
    // still whole.
    set1_.reset();
    // The grids and the navigator hear the data sources; they go first.
    DBNav1->setDataSource(nullptr);
    // Child widgets would otherwise be deleted by the QWidget base destructor, after the members
    // of this class are gone. The list holds references to the members, so each pointer is set to
    // null as its grid is deleted.
    for (TZEGrid*& grid : {std::ref(DBGrd5), std::ref(DBGrd3), std::ref(DBGrd4), std::ref(DBGrd1),
                           std::ref(DBGrd2), std::ref(DBGrd6)}) {
        delete grid;
        grid = nullptr;
    }
    // A window built later has put itself into FrmHin; its entry is left alone.
    if (FrmHin == this) {
        FrmHin = nullptr;
    }
}

// The folder of the files that go with the item master (its column layout). An item master on a
// server has none: the work folder's are used.
std::filesystem::path TFrmHin::itemFolder() const {
    return dbm_.AliasToFolder(core::kAliasHin).filesFolder().value_or(std::filesystem::path());
}

std::filesystem::path TFrmHin::workFolder() const {
    return dbm_.WorkFolder();
}

ItemMasterTables TFrmHin::itemTables() const {
    return {dbm_.Session2, std::string(core::kAliasHin)};
}

// A borrowed pointer, null while no set dialog exists. The dialog is freed soon after it closes,
// so the pointer must not be stored.
TFrmSet1* TFrmHin::SetDialog() const {
    return set1_.get();
}

// --- opening and closing ----------------------------------------------------------------------------

void TFrmHin::FormCreate() {
    OldItemCode = 0;
    OldSetFlag.clear();
    if (!workFolder().empty()) {
        removeIfPresent(workFolder() / "temphin.dat");
    }
    FCanUndo = 0;

    const core::SettingsRegistry registry;
    const std::optional<std::string> family = registry.HinFont();
    // A font that is not installed leaves the window's font.
    if (family && !family->empty() && QFontDatabase::hasFamily(qs(*family))) {
        QFont f = DBGrd5->font();
        f.setFamily(qs(*family));
        // A stored size that is missing, 0 or negative gives way to the point size of the window's
        // font.
        const std::optional<int> size = registry.HinFSize();
        f.setPointSize(size && *size > 0 ? *size : font().pointSize());
        DBGrd5->setFont(f);
    }
    SpPic->setChecked(registry.HinPic());
    PnImage->setVisible(SpPic->isChecked());

    DBGrd5->setColumns(LoadItemColumns(itemFolder(), workFolder()));
    DBGrd1->setColumns(LoadCategoryColumns(workFolder()));

    openTables();
    ShowItemImage();
}

void TFrmHin::openTables() {
    // The order decides what survives a failure. The category and formula tables are opened first;
    // if a later one fails, they stay open for their page, while the item and class tables are
    // closed together. FillClassCombo and Combo1Change run in both cases and cope with closed
    // tables.
    try {
        dbm_.TblTan.open();
        hsy_.open();
        fuku_.open();
        fukuLookup_.open();
        fillFolderChoice();
        hik_.open();
        hin_.open();
        hin2_.open();
        hme_.open();
    } catch (const db::Error& e) {
        // The window opens all the same, with the tables that failed closed.
        for (db::Table* t : {&hin_, &hin2_, &hme_}) {
            t->close();
        }
        openFailed_ = true;
        ui::messageBox(std::string("品名ﾏｽﾀを開けません。\r\n") + e.what(), ui::MessageKind::Error);
    }
    FillClassCombo();
    Combo1Change();
}

// Lists the masters through dbm_.TblHik, which leaves the cursor of the folder page's hik_ where
// it is. chosen stays -1 when the settings hold no code or one that is not in the list;
// PgcHinChange and PgcHinChanging read that as no master chosen and take the first one.
void TFrmHin::fillFolderChoice() {
    Combo2->clear();
    const std::optional<int> current = core::SettingsRecord(dbm_.TblDrv).fHikCD();
    db::Table& list = dbm_.TblHik;
    list.open();
    int chosen = -1;
    for (list.first(); !list.eof(); list.next()) {
        const int code = list.field("fCD").asInteger();
        Combo2->addItem(qs(FolderChoiceEntry(code, list.field("fMei").asString())));
        if (current && code == *current) {
            chosen = Combo2->count() - 1;
        }
    }
    list.close();
    Combo2->setCurrentIndex(chosen);
    ShowCurrentMaster();
}

void TFrmHin::FormClose() {
    // Taken before the tables close: an inactive grid falls back to its set columns.
    const std::vector<ui::GridColumn> itemColumns = TFrmTis::ShownColumns(*DBGrd5);
    const std::vector<ui::GridColumn> categoryColumns = TFrmTis::ShownColumns(*DBGrd1);
    set1_.reset();
    try {
        // After SpResetClick the current layout must not be written, or the column file it deleted
        // would be back at the next opening.
        if (!FLayoutReset) {
            if (!itemFolder().empty()) {
                core::WriteColumnFile(itemFolder() / std::string(kItemColumnsFile), itemColumns, true);
            }
            if (!workFolder().empty()) {
                core::WriteColumnFile(workFolder() / std::string(kCategoryColumnsFile), categoryColumns,
                                      true);
            }
        }
        core::SettingsRegistry().setHinPic(SpPic->isChecked());
    } catch (const std::exception& e) {
        // A layout that cannot be stored is reported; the window closes all the same.
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
    for (db::Table* t : {&hin_, &hin2_, &hsy_, &fuku_, &hme_, &hik_, &fukuLookup_}) {
        t->close();
    }
    // The item table in dbm_ is a separate cursor; if it is open, it is read again to show what
    // was changed here.
    if (dbm_.TblHin.active()) {
        dbm_.TblHin.refresh();
    }
    if (!workFolder().empty()) {
        for (const char* name : {"temphin.dat", "setundo1.dat", "setundo2.dat"}) {
            removeIfPresent(workFolder() / name);
        }
    }
}

void TFrmHin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Wide enough for both rows of buttons, and inside the screen it opens on.
    resize(std::max(width(), sizeHint().width()), height());
    ui::keepOnScreen(*this);
}

// Activating this window could cover the set dialog, so a visible one is raised above it again.
void TFrmHin::changeEvent(QEvent* event) {
    MasterWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && set1_ && set1_->isVisible()) {
        set1_->raise();
    }
}

// The close button and Esc arrive here through reject. close() returns false when the set dialog
// does not accept closing; this window then stays open with it.
void TFrmHin::done(int result) {
    if (set1_ && set1_->isVisible() && !set1_->close()) {
        return;
    }
    MasterWindow::done(result);
}

// --- pages --------------------------------------------------------------------------------------------

void TFrmHin::PgcHinChange() {
    // Runs after the page is shown, from the tab signal and directly from ShowPage. It hands the
    // navigator the page's data source, so that its buttons and the record count follow the grid
    // in view.
    QWidget* page = PgcHin->currentWidget();
    if (page == Tbs1) {
        DBNav1->setDataSource(&DsrHin);
        DBNav1->ConfirmDelete = true;
        if (hin_.active()) {
            DBGrd5ColEnter();
            // A folder list without a chosen entry switches to its first master. Otherwise the
            // filter is applied again, because another page can have refilled Combo1, which leaves
            // it at its first entry while hin_ still has the old range.
            if (Combo2->currentIndex() < 0 && Combo2->count() > 0) {
                switchToFirstMaster();
            } else {
                Combo1Change();
            }
        }
    } else if (page == Tbs2) {
        DBNav1->setDataSource(&DsrHme);
        DBNav1->ConfirmDelete = false;  // the class delete asks its own question
        if (hme_.active()) {
            DBGrd3ColEnter();
        }
    } else if (page == Tbs3) {
        DBNav1->setDataSource(&DsrHsy);
        DBNav1->ConfirmDelete = true;
        if (hsy_.active()) {
            DBGrd1ColEnter();
        }
    } else {
        DBNav1->setDataSource(&DsrHik);
        DBNav1->ConfirmDelete = true;
        fillFolderChoice();
        if (hik_.active()) {
            DBGrd6ColEnter();
        }
    }
    // ShowPage blocks the tab signal, whose handler otherwise sets currentPage_; without this line
    // the next page change would take the wrong page for the one being left.
    currentPage_ = PgcHin->currentIndex();
    ShowRecordCount();
}

// The enum values serve as tab indexes and must follow the order of the addTab calls. PgcHinChange
// is called by hand, because QTabWidget sends no signal when the wanted page is already current.
// PgcHinChanging does not run, so this belongs before typing has begun, as in RunItemMasterWindow.
void TFrmHin::ShowPage(ItemMasterPage page) {
    {
        const QSignalBlocker block(PgcHin);
        PgcHin->setCurrentIndex(static_cast<int>(page));
    }
    PgcHinChange();
    // A page opened from the menu is typed into at once: the keys go to its grid, not to the page
    // bar, where ↓ and typed text were lost or went into the grid's first row after a Tab.
    QWidget* shown = PgcHin->currentWidget();
    TZEGrid* grid = shown == Tbs1 ? DBGrd5 : shown == Tbs2 ? DBGrd3 : shown == Tbs3 ? DBGrd1 : DBGrd6;
    if (!shown->isAncestorOf(QApplication::focusWidget())) {
        grid->setFocus(Qt::OtherFocusReason);
    }
}

// Wraps round at both ends; adding count keeps the left side of % from going negative. With 4
// pages, step -1 from page 0 gives (0 - 1 + 4) % 4 = 3, and step 1 from page 3 gives 8 % 4 = 0.
// The open cell is taken here because tabBarClicked answers to the mouse, not to shortcuts.
void TFrmHin::StepPage(int step) {
    const int count = PgcHin->count();
    if (count == 0) {
        return;
    }
    TakeOpenCell();
    const int from = PgcHin->currentIndex();
    PgcHin->setCurrentIndex((from + step + count) % count);
    if (PgcHin->currentIndex() != from) {
        QWidget* shown = PgcHin->currentWidget();
        TZEGrid* grid = shown == Tbs1 ? DBGrd5 : shown == Tbs2 ? DBGrd3 : shown == Tbs3 ? DBGrd1 : DBGrd6;
        grid->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmHin::TakeOpenCell() {
    // Leaving the page posts the row: the cell's text goes into it first.
    for (TZEGrid* grid : {DBGrd5, DBGrd3, DBGrd1, DBGrd6}) {
        if (PgcHin->currentWidget()->isAncestorOf(grid) && grid->EditorMode()) {
            grid->setEditorMode(false);
        }
    }
}

// Takes the index of the page being left, since the tab widget already shows the next one. A post
// that throws stops the change before the rest of the branch runs. Leaving the classes refills the
// class filter and leaving the folders refills the master choice, because those lists may have
// been edited.
void TFrmHin::PgcHinChanging(int from) {
    QWidget* page = PgcHin->widget(from);
    if (page == Tbs1) {
        PostTypedRow(hin_);
        if (SpGyoSel->isChecked()) {
            // setChecked does not send clicked, so the handler is called by hand to take the grid
            // out of row selection.
            SpGyoSel->setChecked(false);
            SpGyoSelClick();
        }
    } else if (page == Tbs2) {
        PostTypedRow(hme_);
        FillClassCombo();
    } else if (page == Tbs3) {
        PostTypedRow(hsy_);
    } else if (page == Tbs4) {
        PostTypedRow(hik_);
        fillFolderChoice();
        if (Combo2->currentIndex() < 0 && Combo2->count() > 0) {
            switchToFirstMaster();
        }
    }
}

void TFrmHin::ShowRecordCount() {
    ui::DataSource* source = PgcHin->currentWidget() == Tbs4 ? &DsrHik : DBNav1->DataSource();
    if (source == nullptr || source->DataSet() == nullptr) {
        return;
    }
    db::Table& table = *source->DataSet();
    std::string text;
    if (!table.active()) {
        text = "ﾌｧｲﾙは閉じています";
    } else if (source == &DsrHin) {
        // hin_ counts the rows within the class range, hin2_ the whole table. hin2_ is refreshed
        // first because the rows were posted through hin_. With 120 of 3400 items in the chosen
        // class the panel reads 登録件数 120／3400 件.
        int total = 0;
        if (hin2_.active()) {
            hin2_.refresh();
            total = hin2_.recordCount();
        }
        text = "登録件数 " + std::to_string(table.recordCount()) + "／" + std::to_string(total) + " 件";
    } else {
        text = RecordCountText(table.recordCount());
    }
    Panels[1]->setText(qs(text));
}

std::string TFrmHin::PanelText(int panel) const {
    return Panels.at(static_cast<std::size_t>(panel))->text().toStdString();
}

void TFrmHin::showGuidance(TZEGrid* grid, std::string (*guidance)(std::string_view)) {
    // Grids of other pages move too (their rows are read while hidden): only the page shown speaks.
    if (!PgcHin->currentWidget()->isAncestorOf(grid)) {
        return;
    }
    std::string field = grid->SelectedField();
    if (field.empty() && !grid->Columns().empty()) {
        field = grid->Columns().front().FieldName;  // an empty grid: its first column
    }
    const std::string text = guidance(field);
    // A column without guidance leaves the former text standing.
    if (!text.empty()) {
        Panels[0]->setText(qs(text));
    }
}

void TFrmHin::DBGrd5ColEnter() {
    // A refused code keeps the cursor in its cell, as the estimate grid does: once the box is
    // closed the code is corrected there, and the next keys do not land in the next column.
    if (refusedCell_) {
        // The cursor is sent back while the row is still in edit and the cursor stands in another
        // column of that row. Once it is in the refused cell or in another row, or the edit has
        // ended, the mark is dropped and the guidance works as usual.
        const auto [row, column] = *refusedCell_;
        const QModelIndex current = DBGrd5->currentIndex();
        if (hin_.editing() && current.isValid() && current.row() == row && current.column() != column) {
            DBGrd5->setSelectedIndex(column);
            return;
        }
        refusedCell_.reset();
    }
    if (SpGyoSel->isChecked()) {
        Panels[0]->setText(qs(kRowSelectGuidance));
        return;
    }
    showGuidance(DBGrd5, &ItemGuidance);
}

void TFrmHin::DBGrd3ColEnter() {
    showGuidance(DBGrd3, &ClassGuidance);
}

void TFrmHin::DBGrd1ColEnter() {
    showGuidance(DBGrd1, &CategoryGuidance);
}

void TFrmHin::DBGrd6ColEnter() {
    showGuidance(DBGrd6, &FolderGuidance);
}

// --- class filter and find ------------------------------------------------------------------------

void TFrmHin::FillClassCombo() {
    Combo1->clear();
    if (!hme_.active()) {
        return;
    }
    Combo1->addItem(qs(kAllClassesEntry));
    // The class table of dbm_ is shared, so it is handed back as found: closed again if it was
    // closed, otherwise returned to its bookmark if that is still valid.
    db::Table& classes = dbm_.TblHme;
    const bool wasOpen = classes.active();
    const db::ControlsDisabled quiet(classes);
    const db::Bookmark mark = wasOpen ? classes.bookmark() : db::Bookmark{};
    classes.open();
    // fMei2 may be absent from the table or empty in a row; the entry then takes fMei.
    const bool hasMei2 = static_cast<bool>(classes.findField("fMei2"));
    for (classes.first(); !classes.eof(); classes.next()) {
        std::string name = hasMei2 ? classes.field("fMei2").asString() : std::string();
        if (name.empty()) {
            name = classes.field("fMei").asString();
        }
        Combo1->addItem(qs(ClassFilterEntry(classes.field("fCD").asInteger(), name)));
    }
    if (!wasOpen) {
        classes.close();
    } else if (!mark.isNull() && classes.bookmarkValid(mark)) {
        classes.gotoBookmark(mark);
    }
    // Entry 0 is all classes. Setting it does not send activated, so hin_ keeps its range until
    // Combo1Change runs, for instance when the item page is shown again.
    Combo1->setCurrentIndex(0);
}

void TFrmHin::Combo1Change() {
    if (!hin_.active()) {
        ShowRecordCount();
        return;
    }
    {
        // The block limits how long the code validator is detached. While the range is being
        // replaced, limits_ is out of step with hin_, and a refusal box from TblHinfCDValidate has
        // no place there.
        const db::DetachEvent detach(hin_.fieldEvents("fCD").onValidate);
        hin_.cancelRange();
        hin_.refresh();
        // Class 0 stands for all classes: the range stays off and allClasses_ is set. Another
        // class restricts hin_ to the same limits_ that go into the check of a typed code, so the
        // rows shown and the codes taken follow the same bounds.
        const int c = ClassOfFilterText(Combo1->currentText().toStdString());
        limits_ = CodeLimitsOfClass(c);
        allClasses_ = c == 0;
        if (c != 0) {
            hin_.setRange({limits_.min}, {limits_.max});
        }
    }
    ShowRecordCount();
    // With 0 here Ctrl+Z does nothing in DBGrd5KeyDown: an undo recorded under the former filter
    // is no longer offered.
    FCanUndo = 0;
}

// Searches through a table object of its own, so the cursor and the edit state of hsy_, which two
// grids show, are not touched.
bool TFrmHin::categoryExists(int code) {
    db::Table categories(dbm_.Session1, std::string(core::kAliasTbl), std::string(core::tablefile::M7HINCD));
    categories.open();
    return categories.findKey({code});
}

// A separate cursor is needed here too: TblHmeBeforePost asks while hme_ itself is in edit, and a
// search on hme_ would move it off that row.
bool TFrmHin::classExists(int code) {
    db::Table classes(dbm_.Session2, std::string(core::kAliasHin), std::string(core::tablefile::M7HIMST));
    classes.open();
    return classes.findKey({code});
}

void TFrmHin::Button4Click() {
    const std::optional<std::string> answer = ui::inputBox("品ｺｰﾄﾞ入力", "品ｺｰﾄﾞ又は品番を入力してください");
    if (!answer || answer->empty() || !hin_.active()) {
        return;
    }
    const FindRequest request = ParseFindAnswer(*answer);
    const std::optional<std::int64_t> code = FindItemCode(itemTables(), request);
    if (!code) {
        return;
    }
    // The typed row is posted before the range goes, so a post that throws leaves the filter as it
    // was. The filter has to go because the found item may belong to another class. limits_,
    // allClasses_ and entry 0 of Combo1 are set together, since setCurrentIndex does not run
    // Combo1Change.
    PostTypedRow(hin_);
    hin_.cancelRange();
    limits_ = CodeLimits{};
    allClasses_ = true;
    hin_.findNearest({*code});
    Combo1->setCurrentIndex(0);
    ShowRecordCount();
    // The cursor goes to the column that was searched. If the layout has no such column, the loop
    // ends without a match and the column stays.
    const std::string field = request.byCode ? "fCD" : "fHinban";
    const std::vector<ui::GridColumn>& columns = DBGrd5->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (SameField(columns[i].FieldName, field)) {
            DBGrd5->setSelectedIndex(static_cast<int>(i));
            break;
        }
    }
    DBGrd5->setFocus();
}

// --- items ------------------------------------------------------------------------------------------

void TFrmHin::TblHinfCDValidate(db::Field field) {
    const std::optional<std::string> refusal =
        ItemCodeRefusal(field.asLargeInt(), limits_, allClasses_, [this](int c) { return classExists(c); });
    refusedCell_.reset();
    if (refusal) {
        // The cell is noted if the grid has an open cell editor; DBGrd5ColEnter uses it to bring
        // the cursor back. Without an editor there is no cell to return to.
        if (DBGrd5->EditorMode()) {
            refusedCell_.emplace(DBGrd5->currentIndex().row(), DBGrd5->currentIndex().column());
        }
        ui::messageBox(*refusal, ui::MessageKind::Warning);
        throw ui::Abort();
    }
}

void TFrmHin::TblHinBeforePost() {
    // Checked before the blank numbers become 0 below: an item is never stored without its code.
    static const std::vector<FieldRule> key{{"fCD", "コード"}};
    CheckRequiredFields(hin_, key);
    if (hin_.state() == db::TableState::Insert) {
        TakeClassCategory(itemTables(), hin_);
    }
    PrepareItemForPost(hin_);
}

void TFrmHin::TblHinBeforeInsert() {
    // A new row has no former state: code 0 and an empty flag tell TblHinAfterPost so.
    refusedCell_.reset();
    OldItemCode = 0;
    OldSetFlag.clear();
}

void TFrmHin::TblHinBeforeEdit() {
    OldItemCode = static_cast<std::int32_t>(hin_.field("fCD").asInteger());
    OldSetFlag = hin_.field("fSetFlg").asString();
}

void TFrmHin::TblHinfSetFlgGetText(db::Field field, std::string& text, bool display) {
    // For display the flag is turned into words by SetFlagText; otherwise the stored flag itself
    // is given.
    text = display ? SetFlagText(field.asString()) : field.asString();
}

void TFrmHin::TblHinfSetFlgSetText(db::Field field, std::string_view text) {
    const std::string flag = SetFlagFromText(text);
    // The question is put when a row that had flag 2 before the edit is to become 1 and its field
    // still holds 2. A flag already changed during this edit is not asked about again. An answer
    // other than OK leaves the field at 2.
    if (flag == "1" && OldSetFlag == "2" && field.asString() == "2") {
        if (ui::messageBox(kMemberToHeadQuestion, ui::MessageKind::Confirmation, ui::Buttons::OkCancel) !=
            ui::Answer::Ok) {
            throw ui::Abort();
        }
    }
    field.setString(flag);
}

void TFrmHin::TblHinfHinsyuSetText(db::Field field, std::string_view text) {
    // A code out of the field's range is left to its own rule, which names the range.
    const std::optional<int> code = text::parseInt(text);
    // 10000 skips the lookup and is left to the rule, whose upper bound is 9999; 0 and text that
    // is no number are left to it too. 250 is looked up, and refused here if no category has that
    // code.
    if (code && *code != 0 && *code <= 9999 && !categoryExists(*code)) {
        ui::messageBox("品種ｺｰﾄﾞ '" + std::string(text::trimBlanks(text)) + "' は存在しません。",
                       ui::MessageKind::Warning);
        throw ui::Abort();
    }
    SetRuleText(itemRules().front(), field, text);
}

void TFrmHin::TblHinAfterPost() {
    // Old and new values travel together, so that ItemAfterPost can compare them; an old code of 0
    // with an empty flag means a new item. Its result says whether the set dialog is to open for
    // the item.
    ItemPostChange change;
    change.oldCode = OldItemCode;
    change.oldFlag = OldSetFlag;
    change.newCode = static_cast<std::int32_t>(hin_.field("fCD").asInteger());
    change.newFlag = hin_.field("fSetFlg").asString();
    const bool head = ItemAfterPost(itemTables(), change);
    // The next post of this row starts from what was just stored.
    OldItemCode = change.newCode;
    OldSetFlag = change.newFlag;
    // An item without a set flag before and after the post skips the refresh. A change from an
    // empty flag to 1, or from 2 to empty, refreshes the grid and an existing set dialog.
    if (!change.oldFlag.empty() || !change.newFlag.empty()) {
        RefreshItemGrid();
        if (set1_) {
            set1_->RefreshTables();
        }
    }
    ShowRecordCount();
    if (head) {
        // After the post has returned: the dialog moves its own cursors on the item table. It
        // opens on the item just made a set, wherever the key that posted it moved the cursor,
        // and takes no keys: those typed on after the post belong to the item grid.
        QTimer::singleShot(0, this, [this, code = change.newCode] { ShowSetDialog(code, false); });
    }
}

void TFrmHin::TblHinAfterDelete() {
    // The row is gone, so the code and flag noted by TblHinBeforeEdit are used; they may be
    // cleared only after this.
    ItemAfterDelete(itemTables(), OldItemCode, OldSetFlag);
    if (!OldSetFlag.empty()) {
        RefreshItemGrid();
        if (set1_) {
            set1_->RefreshTables();
        }
    }
    OldItemCode = 0;
    OldSetFlag.clear();
    ShowRecordCount();
}

void TFrmHin::RefreshItemGrid() {
    // Not from inside the table object's own post: the grid reads the rows once it has returned.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, not when it is set: by then the table may be closed or a
        // row may be in edit, which a refresh could disturb.
        if (hin_.active() && hin_.state() == db::TableState::Browse) {
            hin_.refresh();
            DBGrd5->Model()->Refresh();
        }
    });
}

// No value means that the row gets no colour of its own, which is also the case for an item
// without fColor.
std::optional<QColor> TFrmHin::DBGrd5DrawColumnCell(db::Table& item) const {
    // While "ｵｰﾄﾏｽﾀ表示" is down, items that an estimate registered or changed show their mark.
    if (!SpAuto->isChecked()) {
        return std::nullopt;
    }
    const db::Field colour = item.field("fColor");
    if (colour.isNull()) {
        return std::nullopt;
    }
    return ui::colourOfNumber(static_cast<std::int32_t>(colour.asLargeInt()));
}

void TFrmHin::SpAutoClick() {
    if (hin_.active() && hin_.state() == db::TableState::Browse) {
        DBGrd5->Model()->Refresh();
    }
}

void TFrmHin::SpResetClick() {
    std::error_code ec;
    // Both folders are searched first: with no layout file stored there is nothing to reset, and
    // the message below would be misplaced.
    bool found = false;
    for (const std::filesystem::path& folder : {itemFolder(), workFolder()}) {
        if (!folder.empty() && std::filesystem::exists(folder / std::string(kItemColumnsFile), ec)) {
            found = true;
        }
    }
    if (!found) {
        return;
    }
    for (const std::filesystem::path& folder : {itemFolder(), workFolder()}) {
        if (folder.empty()) {
            continue;
        }
        const std::filesystem::path file = folder / std::string(kItemColumnsFile);
        // remove reports no error for a file that is not there, so a layout stored in one folder
        // alone passes; a file that cannot be deleted stops the reset.
        std::filesystem::remove(file, ec);
        if (ec) {
            throw std::runtime_error(file.string() + " を削除できません: " + ec.message());
        }
    }
    ui::messageBox("表示を有効にするには一旦画面を閉じてください。", ui::MessageKind::Warning);
    // Keeps FormClose from writing the layout on screen back. The reset shows at the next opening,
    // when FormCreate loads the columns again.
    FLayoutReset = true;
}

void TFrmHin::SpSet2Click() {
    ShowSetDialog(std::nullopt, true);
}

// head names the item to open on, if there is one. takeKeys tells a request by button, where
// typing goes on in the dialog, from one after a post, where the keys stay in the item grid.
void TFrmHin::ShowSetDialog(std::optional<std::int32_t> head, bool takeKeys) {
    if (!set1_) {
        set1_ = std::make_unique<TFrmSet1>(*this);
        // Closing the dialog frees it, once its own close has returned.
        connect(set1_.get(), &QDialog::finished, this, [this] {
            // The dialog must not be deleted inside its own finished signal, so the reset waits
            // for the event loop. By then ShowSetDialog may have shown it again, and a visible
            // dialog is kept.
            QTimer::singleShot(0, this, [this] {
                if (set1_ && !set1_->isVisible()) {
                    set1_.reset();
                }
            });
        });
    }
    set1_->raise();
    if (takeKeys) {
        set1_->show();
    } else {
        ui::showWithoutActivating(*set1_);
        // A window system may put a window shown without the keys behind the one that has them:
        // once it has placed it, it comes to the front, the keys staying where they are.
        QTimer::singleShot(0, set1_.get(), [dialog = set1_.get()] { dialog->raise(); });
    }
    // Runs at each call, also for a dialog that was already open, so that one gets the new head
    // too.
    set1_->FormCreate(head);
    if (takeKeys) {
        // Asked for: its rows are typed next, from the member code.
        set1_->activateWindow();
    }
    set1_->EnterMemberCode();
}

// Returns true for a key dealt with here and false for one left to the grid. The keypad flag is
// masked out, so Ctrl with the keypad's Del counts like the main key.
bool TFrmHin::DBGrd5KeyDown(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        if (key->key() == Qt::Key_Delete) {
            Delete1Click();
            return true;
        }
        // In row selection the clipboard keys run the window's own commands; outside it they are
        // left to the grid, so a cell being typed keeps its copy and paste. Ctrl+Z is swallowed
        // even when there is nothing to undo.
        if (SpGyoSel->isChecked()) {
            switch (key->key()) {
                case Qt::Key_C:
                    SpCutClick(false);
                    return true;
                case Qt::Key_V:
                    SpPasteClick();
                    return true;
                case Qt::Key_X:
                    SpCutClick(true);
                    return true;
                case Qt::Key_Z:
                    if (FCanUndo > 0) {
                        Undo1Click();
                    }
                    return true;
                default:
                    break;
            }
        }
    }
    if (key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const std::string field = DBGrd5->SelectedField();
        if (SameField(field, "fTani") || SameField(field, "fHinsyu")) {
            DBGrd5EditButtonClick(field);
            return true;
        }
    }
    return false;
}

// Guards typing in the set column alone. Keys without text, such as the arrows, pass; a key that
// SetColumnKeyAllowed refuses beeps, and true reports it as dealt with.
bool TFrmHin::DBGrd5KeyPress(QKeyEvent* key) {
    if (!SameField(DBGrd5->SelectedField(), "fSetFlg")) {
        return false;
    }
    const QString text = key->text();
    if (text.isEmpty()) {
        return false;
    }
    if (SetColumnKeyAllowed(text.toUcs4().value(0))) {
        return false;
    }
    QApplication::beep();
    return true;
}

void TFrmHin::DBGrd5EditButtonClick(const std::string& field) {
    if (!hin_.active()) {
        return;
    }
    TFrmSel1 picker(*this, SameField(field, "fTani") ? TFrmSel1::Kind::Unit : TFrmSel1::Kind::Category);
    picker.exec();
}

// --- classes ------------------------------------------------------------------------------------------

void TFrmHin::TblHmeBeforeEdit() {
    OldClassCode = hme_.field("fCD").asInteger();
}

void TFrmHin::DsrHmeStateChange() {
    // Back in browse, after a post or a cancel, the old code is forgotten. A class inserted next
    // then posts with OldClassCode 0, and no items are moved for it.
    if (hme_.active() && hme_.state() == db::TableState::Browse) {
        OldClassCode = 0;
    }
}

// Changing a class code moves its items before the class row itself is posted. From 5 to 7, with
// no class 7 yet, the items move; a new class, an unchanged 5 or an existing 7 returns early.
void TFrmHin::TblHmeBeforePost() {
    const int newClass = hme_.field("fCD").asInteger();
    if (OldClassCode == 0 || newClass == OldClassCode || classExists(newClass)) {
        // A class already at the new code: the post fails on the key, and nothing moves.
        return;
    }
    // Items can lie under the new code although it has no class row; the user is asked before
    // going on, and a refusal aborts the post with nothing moved.
    const int collisions = CountClassCollisions(itemTables(), OldClassCode, newClass);
    if (collisions > 0 && ui::messageBox(ClassCollisionQuestion(newClass, collisions),
                                         ui::MessageKind::Warning, ui::Buttons::OkCancel) != ui::Answer::Ok) {
        throw ui::Abort();
    }
    // Copies the typed class values by field name, so the target row may have its fields in
    // another order; names missing there are passed over.
    const auto fillClassRow = [this](db::Table& row) {
        for (int i = 0; i < hme_.fieldCount(); ++i) {
            const db::Field from = hme_.field(i);
            if (const db::Field to = row.findField(from.name())) {
                to.setValue(from.value());
            }
        }
    };
    // A stop leaves the class row in edit as typed, with no item moved.
    if (!RunStoppable(
            this,
            [&](ui::RunProgress& progress) {
                ChangeClassCode(itemTables(), OldClassCode, newClass, fillClassRow, &progress);
            },
            "分類ｺｰﾄﾞの変更")) {
        throw ui::Abort();
    }
    RefreshItemGrid();
    if (set1_) {
        set1_->RefreshTables();
    }
}

void TFrmHin::TblHmeAfterPost() {
    // The filter entries are built from class code and name, so a changed class has to be read
    // into them again.
    FillClassCombo();
    ShowRecordCount();
}

void TFrmHin::TblHmeBeforeDelete() {
    const int code = hme_.field("fCD").asInteger();
    // The items go before the class row, so that a refusal or a stop can still keep the row by
    // aborting its delete. The box replaces the navigator's own question, which PgcHinChange
    // switches off for this page.
    if (ui::messageBox("分類ｺｰﾄﾞ '" + std::to_string(code) + "'" + " の品名ﾏｽﾀを全て削除します。",
                       ui::MessageKind::Warning, ui::Buttons::OkCancel) != ui::Answer::Ok) {
        throw ui::Abort();
    }
    // A stop keeps the class row and every item of it.
    if (!RunStoppable(
            this, [&](ui::RunProgress& progress) { DeleteClassItems(itemTables(), code, &progress); },
            "分類の削除")) {
        throw ui::Abort();
    }
    RefreshItemGrid();
    if (set1_) {
        set1_->RefreshTables();
    }
}

void TFrmHin::DBGrd4DblClick() {
    // Works while the class grid stands in its category column; in another column a double click
    // has no target. The code comes from the current row of hsy_, the table DBGrd4 shows. It is
    // put into the edit but not posted, so it can still be cancelled.
    if (!SameField(DBGrd3->SelectedField(), "fHinsyu") || !hme_.active() || !hsy_.active() ||
        hsy_.isEmpty()) {
        return;
    }
    hme_.edit();
    hme_.field("fHinsyu").setValue(hsy_.field("fCD").value());
    DBGrd3->setFocus();
}

// --- categories -----------------------------------------------------------------------------------------

void TFrmHin::TblHsyfFTanCDSetText(db::Field field, std::string_view text) {
    // An emptied cell is allowed and clears the field instead of storing 0.
    if (text.empty()) {
        field.clear();
        return;
    }
    const std::optional<int> code = text::parseInt(text);
    // A text that is no number, an unknown code and a closed formula table get the same refusal,
    // so a code typed here has a formula at the time of entry.
    if (!code || !fukuLookup_.active() || !fukuLookup_.findKey({*code})) {
        ui::messageBox("\r\n複合単価式が設定されていません", ui::MessageKind::Warning);
        throw ui::Abort();
    }
    field.setInteger(*code);
}

void TFrmHin::DBGrd2DblClick() {
    // The same transfer as in DBGrd4DblClick, from the formula list into fFTanCD; the category row
    // is left in edit.
    if (!SameField(DBGrd1->SelectedField(), "fFTanCD") || !hsy_.active() || !fuku_.active() ||
        fuku_.isEmpty()) {
        return;
    }
    hsy_.edit();
    hsy_.field("fFTanCD").setValue(fuku_.field("fCD").value());
    DBGrd1->setFocus();
}

}  // namespace masters

namespace masters {

// The category and folder pages are opened as asked, whatever the folder list holds. For the
// others an empty list leads, after a warning, to the folder page, where a master can be entered.
// The shared list is closed again if it was closed before.
ItemMasterPage StartPageFor(core::TFrmDbm& dbm, ItemMasterPage requested) {
    if (requested == ItemMasterPage::Categories || requested == ItemMasterPage::Folders) {
        return requested;
    }
    db::Table& folders = dbm.TblHik;
    const bool wasOpen = folders.active();
    folders.open();
    const bool empty = folders.isEmpty();
    if (!wasOpen) {
        folders.close();
    }
    if (!empty) {
        return requested;
    }
    ui::messageBox(kNoItemMasterWarning, ui::MessageKind::Warning);
    return ItemMasterPage::Folders;
}

void TFrmHin::SetColumnDialog(std::function<void(TFrmHin&)> dialog) {
    columnDialog_ = std::move(dialog);
    // An empty function is accepted and leaves the button disabled.
    SpColEdit->setEnabled(static_cast<bool>(columnDialog_));
}

void TFrmHin::SpColEditClick() {
    if (columnDialog_) {
        columnDialog_(*this);
    }
}

void RunItemMasterWindow(core::TFrmDbm& dbm, ItemMasterPage page, QWidget* parent,
                         std::function<void(TFrmHin&)> columnDialog) {
    // The window lives on the stack for the length of the modal exec, so no pointer to it may be
    // kept past this call. Its constructor has already opened the tables when the page is chosen.
    TFrmHin window(dbm, parent);
    window.SetColumnDialog(std::move(columnDialog));
    window.ShowPage(page);
    window.exec();
}

}  // namespace masters
