/*
 * Runs the window of one open estimate: cover, detail page with item tree and line grid, and
 * material summary, plus the menus it lends to the main window. Create finds a free key and puts
 * the window into the multi-document area, FormCreate opens the tables before building the pages
 * on them, and ShowDocument fills the views. Page changes post open edits before the next page is
 * prepared; FormDestroy cancels them, takes the views off the tables and then deletes the rows.
 * FrmMis is the shared pointer to the current document, set on creation and activation.
 */
#include "estimate/tfrmmis.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <utility>

#include "core/guidance.h"
#include "core/linecode.h"
#include "core/rowops.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/formulahost.h"
#include "core/ui/tzegrid.h"
#include "docfiles/gridrows.h"
#include "docfiles/tfrexprep.h"
#include "docfiles/tfrmcvt1.h"
#include "docfiles/undosnapshot.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/coverrules.h"
#include "estimate/detailentry.h"
#include "estimate/fieldlabels.h"
#include "estimate/itemlabels.h"
#include "estimate/recalcengine.h"
#include "estimate/tfrdelmei.h"
#include "estimate/tfrsai1.h"
#include "estimate/virtualkey.h"
#include "estimate/windowtotalshost.h"
#include "masters/tfrmjmei.h"
#include "platform/db/database.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

namespace {

// One menu entry: `menu` is the object name of the menu it goes into, `name` becomes the object
// name by which action() finds it, and `caption` is the text shown. Entries appear in table order.
// `menu` must be one of the six names set in createMenus, since the search there uses its result
// untested.
struct MenuItem {
    const char* menu;
    const char* name;
    const char* caption;
};

// The window's menu items (captions as the system shows them).
constexpr MenuItem kMenuItems[] = {
    {"file1", "New1", "新規作成(&N)"},
    {"file1", "Open1", "開く(&O)..."},
    {"file1", "Open2", "一覧で開く(&I)..."},
    {"file1", "Save1", "上書き保存(&S)"},
    {"file1", "SaveAs1", "名前を付けて保存(&A)..."},
    {"file1", "N11", "見積書変換(&C)..."},
    {"file1", "N15", "ﾚﾎﾟｰﾄﾌｧｲﾙを展開(&R)..."},
    {"file1", "MnExp", "見積書ﾃｷｽﾄ出力(&E)..."},
    {"file1", "MnInpMei", "見積明細ﾃｷｽﾄ入力(&T)..."},
    {"file1", "N16", "ｴｸｾﾙﾌｧｲﾙ出力(&F)..."},
    {"file1", "MnExp2", "発注書ﾃｷｽﾄ出力(&H)..."},
    {"file1", "MnExp3", "材料集計表ﾃｷｽﾄ出力(&Z)..."},
    {"file1", "Send1", "送信(&D)..."},
    {"file1", "Print1", "ﾌﾟﾘﾝﾀ設定(&U)..."},
    {"file1", "PrintSetup1", "印刷(&P)..."},
    {"file1", "Exit1", "終了(&X)"},
    {"Edit1", "Undo1", "元に戻す(&U)"},
    {"Edit1", "Cut1", "切り取り(&T)"},
    {"Edit1", "Copy1", "ｺﾋﾟｰ(&C)"},
    {"Edit1", "Paste1", "貼り付け(&P)"},
    {"Edit1", "Delete1", "削除(&D)"},
    {"Edit1", "SelectAll1", "すべて選択(&A)"},
    {"Edit1", "M1", "数量0の明細行を削除(&M)"},
    {"Edit1", "MnCopy2", "見積書を複製(&F)"},
    {"K1", "K2", "表紙(&H)"},
    {"K1", "K3", "明細(&M)"},
    {"K1", "K5", "材料集計(&Z)"},
    {"K1", "K6", "金額表示(&K)"},
    {"K1", "MnYokoMax", "横幅を最大(&Y)"},
    {"K1", "MnUeKai", "上の階層へ(&U)"},
    {"K1", "MnSitaKai", "下の階層へ(&D)"},
    {"K1", "K11", "再計算(&R)"},
    {"K1", "MnDEdit", "表形式で入力(&N)"},
    {"K1", "MnMEdit", "明細ﾌﾟﾛﾊﾟﾃｨ(&1)"},
    {"K1", "MnAuto", "ｵｰﾄﾏｽﾀ(&E)"},
    {"K1", "MnTou", "品登録(&L)..."},
    {"K1", "MnURL1", "URLのﾍﾟｰｼﾞを開く(&W)"},
    {"K1", "MnKake", "歩掛切換(&B)"},
    {"K1", "MnToksyu", "特殊行(&G)"},
    {"K1", "MnFuk", "複合単価(&F)"},
    {"K1", "MnTan", "単価・原価処理(&T)"},
    {"K1", "MnFuEdit", "複合単価一括修正(&P)"},
    {"K1", "MnHSet", "明細ﾍｯﾀﾞ選択(&A)..."},
    {"K1", "MnLayout", "明細ﾚｲｱｳﾄ選択(&X)..."},
    {"K1", "MnPrtFlg", "工事項目内訳印刷設定(&2)..."},
    {"K1", "K4", "明細表示設定(&V)..."},
    {"K1", "MnJyo", "条件名変更(&J)..."},
    {"K1", "MnKuri", "請求繰越処理(&I)..."},
    {"K1", "MnKin", "金額設定(&S)..."},
    {"K1", "MnHani1", "範囲処理(&C)"},
    {"K1", "MnZaiTan", "材料集計単価変更(&O)..."},
    {"MnToksyuMenu", "MnSyou", "小計行(&S)"},
    {"MnToksyuMenu", "MnZei", "消費税行(&Z)"},
    {"MnToksyuMenu", "MnRem", "注釈行(&R)"},
    {"MnToksyuMenu", "MnNyu", "入金行(&N)"},
    {"MnTanMenu", "MnZai1", "雑材率１(&1)"},
    {"MnTanMenu", "MnZai2", "雑材率２(&2)"},
    {"MnTanMenu", "MnRoum", "労務費(&R)..."},
    {"MnTanMenu", "MnKei", "合計×％(&S)..."},
    {"MnTanMenu", "MnHaniP", "範囲×％(&C)..."},
    {"MnTanMenu", "MnSelFuku", "複合単価に変更(&F)..."},
    {"MnTanMenu", "MnKinP", "金額×％(&K)..."},
    {"MnTanMenu", "MnTanP", "単価×％(&T)..."},
    {"MnTanMenu", "MnGenP", "原価×％(&G)..."},
    {"MnTanMenu", "MnTeiP", "定価×％(&Ａ)..."},
    {"MnTanMenu", "MnKakeP", "歩掛×(&B)..."},
    {"MnTanMenu", "MnTMoji", "単価文字(&M)"},
    {"MnHani1Menu", "SMnSort1", "ｿｰﾄ(&S)..."},
    {"MnHani1Menu", "MnTanHen", "単価一括変換(&T)..."},
    {"MnHani1Menu", "MnGenHen", "原価一括変換(&G)..."},
    {"MnHani1Menu", "MnSuHen", "数量一括変換(&K)..."},
    {"MnHani1Menu", "MnMSuHen", "見積数量一括変換(&M)..."},
    {"MnHani1Menu", "MnGSuHen", "原価数量一括変換(&N)..."},
    {"MnHani1Menu", "MnKakeHen", "歩掛一括変換(&B)..."},
    {"MnHani1Menu", "MnEdHat", "発注先一括入力(&H)..."},
};

// Pixels the sum panel's minimum width gains or loses when the tax-included total is switched on
// or off.
constexpr int kTaxTotalWidth = 112;

constexpr std::string_view kItemNumberWarning =
    "この見積書は工事項目ｺｰﾄﾞに199より大きい番号を使用しています。\n\r"
    "他の見積書に変換するには1～199の工事項目ｺｰﾄﾞを使用してください。";

}  // namespace

// --- creation ---

TFrmMis* TFrmMis::Create(MisMainWindow& main, db::Session& work, CoverMasters masters) {
    // The area may be null: the window is then made without a subwindow and its activation hooks,
    // and only the header table is searched for used keys.
    QMdiArea* area = main.mdiArea();
    // A key is taken while an open window bears it as its object name, or while a header row in
    // the work tables still holds it, even if no window belongs to that row any more.
    const auto taken = [&](const std::string& key) {
        if (area != nullptr) {
            for (QMdiSubWindow* w : area->subWindowList()) {
                if (w->widget() != nullptr && w->widget()->objectName().toStdString() == key) {
                    return true;
                }
            }
        }
        db::Table headers(work, std::string(kWorkAlias), "M8KENMEI.DB");
        headers.open();
        return headers.locate("fMisNo", db::Value(key));
    };
    auto* mis = new TFrmMis(main, work, masters, UniqueMisKey(taken));
    mis->setAttribute(Qt::WA_DeleteOnClose);
    if (area != nullptr) {
        QMdiSubWindow* sub = area->addSubWindow(mis);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // This signal comes before the activation and subWindowActivated after it, so the pair can
        // tell whether the keys were already in the window.
        connect(sub, &QMdiSubWindow::aboutToActivate, mis, [mis] { mis->keysBeforeActivation(); });
        // The area reports each activation to all documents, and a null window when none is
        // active, so the handler first checks that it is meant. With `mis` as the context object,
        // the connection ends with the window.
        connect(area, &QMdiArea::subWindowActivated, mis, [mis](QMdiSubWindow* w) {
            if (w != nullptr && w->widget() == mis) {
                mis->runGuarded([mis] { mis->FormActivate(); });
                mis->giveKeysBack();
            }
        });
    }
    FrmMis = mis;
    return mis;
}

// Base classes are initialised before members, so MisDocument's constructor must not call into
// documentHost_, which does not exist yet at that point.
TFrmMis::TFrmMis(MisMainWindow& main, db::Session& work, CoverMasters masters, std::string key,
                 QWidget* parent)
    : QWidget(parent),
      MisDocument(work, std::move(key), documentHost_),
      main_(main),
      documentHost_(*this, main),
      masters_(masters) {
    // Create looks for used keys among the object names of the open windows, so this name has to
    // stay equal to the key.
    setObjectName(QString::fromStdString(this->key()));
    FormCreate();
    // The rules, the two hooks and the line entry follow FormCreate because they work on the cover
    // page and the tables it sets up.
    Tbs1->attachRules(masters);
    headerBeforePost = [this] { Tbs1->cover().TblKenBeforePost(text::today()); };
    headerAfterPost = [this] { Tbs1->cover().TblKenAfterPost(); };
    detail_ = DetailEntry::Create(*this);
}

TFrmMis::~TFrmMis() {
    // The controls going with the window move the keys: this window's part is gone by then.
    disconnect(keysWatch_);
    FormDestroy();
}

void TFrmMis::FormCreate() {
    // First, because the data sources and the cover page below are bound to these tables.
    OpenTables();
    entryState_.FGuideCol = 0;
    DsrKen = new ui::DataSource(this);
    DsrKen->setDataSet(&TblKen);
    DsrMei = new ui::DataSource(this);
    DsrMei->setDataSet(&TblMei);
    DsrMem = new ui::DataSource(this);
    DsrMem->setDataSet(&TblMem);
    // Qt reports focus changes of the whole application here; rememberKeys drops those outside
    // this window. The connection is kept so that the destructor can end it before the controls
    // go.
    keysWatch_ = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { rememberKeys(now); });
    connect(DsrKen, &ui::DataSource::StateChange, this, &TFrmMis::DsrKenStateChange);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PgcMis = new QTabWidget(this);
    PgcMis->setObjectName("PgcMis");
    layout->addWidget(PgcMis);
    Tbs1 = new CoverPage(*this, {TblKen, TblMem, DsrKen, DsrMem});
    PgcMis->addTab(Tbs1, "表紙");
    createDetailPage();
    createMaterialPage();
    createMenus();
    // A page tab clicked writes what was typed on the cover before the page goes.
    PgcMis->tabBar()->installEventFilter(this);
    // Connected only after the pages are in place: adding the first tab already changes the
    // current page, and PgcMisChange would then reach for controls not yet made.
    connect(PgcMis, &QTabWidget::currentChanged, this,
            [this](int) { runGuarded([this] { PgcMisChange(); }); });
    pageShown_ = PgcMis->currentWidget();

    entryState_.FGridEditing = main_.dEdit() != 0;
    setGridEditing(entryState_.FGridEditing);
    action("MnDEdit")->setChecked(entryState_.FGridEditing);
    if (QAction* sp = main_.mainAction("SpDEdit")) {
        sp->setChecked(main_.dEdit() == 1);
    }
    entryState_.FErrCol = 999;
    FMatHoursByCost = 0;
    FMatMasterPrice = 0;
    if (masters_->TblDrv.active() && !masters_->TblDrv.isEmpty()) {
        const core::SettingsRecord settings(masters_->TblDrv);
        // A copy, which FieldDisplayLabel builds its labels from; ApplyEnvironmentSettings reads
        // the names again.
        costGroupNames_ = {settings.fBunMei(1), settings.fBunMei(2)};
    }
    for (QLabel* l : {LKouNo, LKouName, LGyo, LKin, LGen, LTKin}) {
        l->clear();
    }
    FMatItems.clear();
    FModified = false;
    entryState_.FTreeStale = false;
}

std::string TFrmMis::FieldDisplayLabel(std::string_view field) const {
    return LineFieldLabel(field, costGroupNames_[0], costGroupNames_[1]);
}

QAction* TFrmMis::action(std::string_view name) const {
    // Searches all descendants of the window by object name and gives null for an unknown one.
    // Several callers use the result untested, so renaming an action means changing its uses by
    // name as well.
    return findChild<QAction*>(ui::qs(name));
}

void TFrmMis::createDetailPage() {
    Tbs2 = new QWidget;
    Tbs2->setObjectName("Tbs2");
    PgcMis->addTab(Tbs2, "明細");
    auto* layout = new QVBoxLayout(Tbs2);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Tbs2);
    Splitter1->setObjectName("Splitter1");
    layout->addWidget(Splitter1);
    Tree1 = new QTreeWidget(Splitter1);
    Tree1->setObjectName("Tree1");
    Tree1->setHeaderHidden(true);
    Tree1->installEventFilter(this);
    Tree1->viewport()->installEventFilter(this);
    connect(Tree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // A change is not followed while treeChanging_ is set, nor when the tree is left without a
        // current item, as happens when it is emptied.
        if (!treeChanging_ && node != nullptr) {
            runGuarded([this, node] { Tree1Change(node); });
        }
    });

    auto* right = new QWidget(Splitter1);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(right);
    Panel1->setObjectName("Panel1");
    auto* pl = new QHBoxLayout(Panel1);
    const auto label = [](QWidget* parent, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        return l;
    };
    LKouNo = label(Panel1, "LKouNo");
    LKouName = label(Panel1, "LKouName");
    LMHead = label(Panel1, "LMHead");
    LPNo = label(Panel1, "LPNo");
    for (QLabel* l : {LKouNo, LKouName, LMHead, LPNo}) {
        pl->addWidget(l);
    }
    pl->addStretch();
    PnSum = new QFrame(Panel1);
    PnSum->setObjectName("PnSum");
    auto* sl = new QHBoxLayout(PnSum);
    sl->setContentsMargins(2, 0, 2, 0);
    LGyo = label(PnSum, "LGyo");
    LTitle1 = label(PnSum, "LTitle1");
    LbSKin = label(PnSum, "LbSKin");
    LbSKin->setText("込");
    LSKin = label(PnSum, "LSKin");
    BeSKin = new QFrame(PnSum);
    BeSKin->setObjectName("BeSKin");
    BeSKin->setFrameShape(QFrame::VLine);
    LKin = label(PnSum, "LKin");
    LGen = label(PnSum, "LGen");
    // The list type is spelled out because labels and frames have different pointer types, from
    // which the compiler cannot deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{LGyo, LTitle1, LbSKin, LSKin, BeSKin, LKin, LGen}) {
        sl->addWidget(w);
    }
    // Hidden from the start, which is the state ShowTaxIncludedTotal compares with: its first call
    // with mode 3 finds a difference and also widens the panel.
    for (QWidget* w : std::initializer_list<QWidget*>{LbSKin, LSKin, BeSKin}) {
        w->setVisible(false);
    }
    pl->addWidget(PnSum);
    PnTei = new QFrame(Panel1);
    PnTei->setObjectName("PnTei");
    auto* tl = new QHBoxLayout(PnTei);
    tl->setContentsMargins(2, 0, 2, 0);
    LTKin = label(PnTei, "LTKin");
    tl->addWidget(LTKin);
    pl->addWidget(PnTei);
    rl->addWidget(Panel1);

    DBGrd1 = new TZEGrid(right);
    DBGrd1->setObjectName("DBGrd1");
    DBGrd1->setDataSource(DsrMei);
    // Borrowed from the grid, so FormDestroy clears this pointer together with the grid's.
    gridModel_ = DBGrd1->Model();
    rl->addWidget(DBGrd1);
    // Extra width goes to the grid's side; the tree has no stretch of its own.
    Splitter1->setStretchFactor(1, 1);
}

void TFrmMis::createMenus() {
    file1 = new QMenu("ﾌｧｲﾙ(&F)", this);
    file1->setObjectName("file1");
    Edit1 = new QMenu("編集(&E)", this);
    Edit1->setObjectName("Edit1");
    K1 = new QMenu("見積書(&M)", this);
    K1->setObjectName("K1");
    // 特殊行, 単価・原価処理 and 範囲処理 are submenus of their items.
    QMenu* menus[] = {file1, Edit1, K1, new QMenu(this), new QMenu(this), new QMenu(this)};
    menus[3]->setObjectName("MnToksyuMenu");
    menus[4]->setObjectName("MnTanMenu");
    menus[5]->setObjectName("MnHani1Menu");
    for (const auto& item : kMenuItems) {
        QMenu* menu = *std::find_if(std::begin(menus), std::end(menus),
                                    [&item](const QMenu* m) { return m->objectName() == item.menu; });
        QAction* a = menu->addAction(item.caption);
        a->setObjectName(item.name);
        // addAction leaves the menu as the owner. The window takes the action over, while the menu
        // goes on showing it.
        a->setParent(this);
        // Commands of other parts of the window join as they are built.
        a->setEnabled(false);
    }
    // The loop above must have run: these three entries of K1 are made there and get their
    // submenus here.
    action("MnToksyu")->setMenu(menus[3]);
    action("MnTan")->setMenu(menus[4]);
    action("MnHani1")->setMenu(menus[5]);
    createPriceMenu();
    MnMeiPat = K1->addMenu("明細表示切換(&Q)");
    MnMeiPat->setObjectName("MnMeiPat");
    const char* patterns[] = {"標準",
                              "ユーザーパターン1",
                              "ユーザーパターン2",
                              "ユーザーパターン3",
                              "ユーザーパターン4",
                              "ユーザーパターン5"};
    // MnPat0 to MnPat5. applyDisplaySettings later replaces the captions of 1 to 5 with the names
    // in the settings and leaves 0 alone.
    for (int i = 0; i <= 5; ++i) {
        QAction* a = MnMeiPat->addAction(patterns[i]);
        a->setObjectName(QString("MnPat%1").arg(i));
        a->setParent(this);
        a->setCheckable(true);
    }
    action("MnPat0")->setChecked(true);
    for (const char* name : {"MnDEdit", "MnAuto", "MnFuk", "MnFuEdit"}) {
        action(name)->setCheckable(true);
    }
    PopMn2 = new QMenu(this);
    PopMn2->setObjectName("PopMn2");
    PopMn3 = new QMenu(this);
    PopMn3->setObjectName("PopMn3");

    createEditCommands();
    connectCommands();
    // This menu stands in for the main window's ﾌｧｲﾙ while the window is active, so it carries the
    // main window's keys as well.
    action("New1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    action("Open1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    action("Exit1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // These four forward to the main window and are enabled at once, unlike the rest of the table.
    // A name added here needs a branch of its own, or it would end in Exit1Click.
    for (const char* name : {"New1", "Open1", "Open2", "Exit1"}) {
        QAction* a = action(name);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this, a, n = std::string(name)] {
            if (n == "New1") {
                main_.New1Click(a);
            } else if (n == "Open1") {
                main_.Open1Click(a);
            } else if (n == "Open2") {
                main_.Open2Click();
            } else {
                main_.Exit1Click(a);
            }
        });
    }
    createPatternCommands();
    connect(K1, &QMenu::aboutToShow, this, [this] { runGuarded([this] { K1Click(); }); });
    connect(file1, &QMenu::aboutToShow, this, [this] { runGuarded([this] { file1Click(); }); });
}

// Exceptions must not travel through Qt's event handling, so handlers pass their work in here. An
// Abort ends the operation without a message and is caught first, so that it is not shown as an
// error; other standard exceptions are shown in a message box. The caller is not told that the
// body stopped early.
void TFrmMis::runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const ui::Abort&) {
        // The operation has said why it stopped.
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
}

// --- showing the document ---

void TFrmMis::ShowDocument(const std::string& caption) {
    // Goes first, since the calls below read the current header row.
    PositionOnKey(0);
    Caption = caption;
    setWindowTitle(ui::qs(caption));
    FWorkName = MakeWorkName(caption, text::now());
    RefreshView();
    Tbs1->refresh();
    BuildTree();
    // Only ever hides the tree: RefreshView may have hidden it already because of the settings,
    // and that must stand.
    if (main_.treeHidden()) {
        Tree1->setVisible(false);
    }
    RangeLines(0);
    FormActivate();
    // Cleared last, because a change of state in the header's data source while the views are
    // filled would have set it.
    FModified = false;
}

void TFrmMis::RefreshView() {
    Tbs1->refreshWords();
    if (QAction* spAuto = main_.mainAction("SpAuto")) {
        action("MnAuto")->setChecked(spAuto->isChecked());
    }
    const std::string pHyo = TblKen.field("fPHyo").asString();
    // Header value 2 in fPHyo turns the pattern menu off and the cover's BtSei on; any other
    // value, an empty one included, does the opposite.
    MnMeiPat->setEnabled(pHyo != "2");
    Tbs1->BtSei->setEnabled(pHyo == "2");

    if (db::Table& drv = masters_->TblDrv; drv.active() && !drv.isEmpty()) {
        if (core::SettingsRecord(drv).fYusen() == 2) {
            Tree1->setVisible(false);
        }
    }
    applyDisplaySettings();
    // Text that is not a number counts as 0, which hides the tax-included total.
    ShowTaxIncludedTotal(text::parseInt(TblKen.field("fZSyori").asString()).value_or(0));
    Tbs1->refreshStatusDates();
}

// The fonts, pattern names and line-number colours of the settings stores; run when the window
// opens and again when the settings change.
void TFrmMis::applyDisplaySettings() {
    db::Table& drv = masters_->TblDrv;
    if (drv.active() && !drv.isEmpty()) {
        const core::SettingsRecord settings(drv);
        // Starts from the font in use, so an empty name or a missing size in the settings keeps
        // that part as it is.
        QFont gridFont = DBGrd1->font();
        if (const std::string name = settings.fFName(); !name.empty()) {
            gridFont.setFamily(ui::qs(name));
        }
        if (const auto size = settings.fFSize()) {
            gridFont.setPointSize(*size);
        }
        DBGrd1->setFont(gridFont);
        DBGrd1->horizontalHeader()->setFont(gridFont);
        for (int n = 1; n <= 5; ++n) {
            const std::string name = drv.field("fMeiPat" + std::to_string(n)).asString();
            // A pattern without a name keeps its caption. A name ABC for pattern 2 becomes
            // "ABC(&2)", which makes the digit its access key.
            if (!name.empty()) {
                action("MnPat" + std::to_string(n))->setText(ui::qs(name + "(&" + std::to_string(n) + ")"));
            }
        }
    }
    // The cover font and the line-number colours come from this store and not from the settings
    // table, so they are applied even when that table is closed or empty.
    core::SettingsRegistry registry;
    QFont coverFont = font();
    if (const auto name = registry.KenFont()) {
        coverFont.setFamily(ui::qs(*name));
    }
    if (const auto size = registry.KenFSize()) {
        coverFont.setPointSize(*size);
    }
    Tbs1->setFont(coverFont);
    // The line-number column's colours.
    std::vector<ui::GridColumn> columns = DBGrd1->Columns();
    // The list above is a copy, so changes count only once it is set on the grid again. That is
    // left out when the grid shows no line-number column.
    bool lineColumn = false;
    for (ui::GridColumn& c : columns) {
        if (c.FieldName == "fGyoNo") {
            c.FontColor = ui::qColour(registry.GyoFColor());
            c.Color = ui::qColour(registry.GyoBColor());
            c.Bold = registry.GyoBold();
            lineColumn = true;
        }
    }
    if (lineColumn) {
        DBGrd1->setColumns(std::move(columns));
    }
}

void TFrmMis::ApplyEnvironmentSettings() {
    // The names are refreshed before the titles, because FieldDisplayLabel builds the titles from
    // them. Without a settings row the earlier names stay in use.
    if (db::Table& drv = masters_->TblDrv; drv.active() && !drv.isEmpty()) {
        const core::SettingsRecord settings(drv);
        costGroupNames_ = {settings.fBunMei(1), settings.fBunMei(2)};
    }
    std::vector<ui::GridColumn> columns = DBGrd1->Columns();
    // An unnamed group keeps the title the column catalogue gives it.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kUnnamed = {
        {{"fEKei1", "その他１"},
         {"fEGen1", "その他１原価"},
         {"fEKei2", "その他２"},
         {"fEGen2", "その他２原価"}}};
    for (ui::GridColumn& c : columns) {
        for (const auto& [field, unnamed] : kUnnamed) {
            if (c.FieldName == field) {
                c.Title = FieldDisplayLabel(field);
                if (c.Title.empty()) {
                    c.Title = unnamed;
                }
            }
        }
    }
    // Must come before applyDisplaySettings, which takes a fresh copy of the columns: setting this
    // older copy afterwards would undo the line-number colours.
    DBGrd1->setColumns(std::move(columns));
    applyDisplaySettings();
}

void TFrmMis::ShowTaxIncludedTotal(int mode) {
    const bool show = mode == 3;
    // isVisibleTo tells whether the label would show if its panel did, so the answer also holds
    // while the window is not on screen. Returning when nothing changes keeps repeated calls from
    // widening the panel by another 112 each time.
    if (LSKin->isVisibleTo(PnSum) == show) {
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{LSKin, LbSKin, BeSKin}) {
        w->setVisible(show);
    }
    // A minimum of 300 becomes 412 when the total is shown and 300 again when it is hidden; the
    // result is held at 0 or above.
    PnSum->setMinimumWidth(std::max(0, PnSum->minimumWidth() + (show ? kTaxTotalWidth : -kTaxTotalWidth)));
}

// --- activation and pages ---

void TFrmMis::showCoverGuidance() {
    Tbs1->showCoverGuidance();
}

void TFrmMis::showKeysGuidance() {
    QWidget* page = PgcMis->currentWidget();
    if (page == Tbs1) {
        showCoverGuidance();
    } else if (page == Tbs2) {
        // On the detail page the text depends on where the keys are: the grid's own guidance needs
        // them in the grid or in an editor inside it, otherwise guide 38 is shown. detail_ is
        // tested because it is set only at the end of the constructor, after the pages exist.
        QWidget* keys = QApplication::focusWidget();
        if (detail_ && keys != nullptr && (keys == DBGrd1 || DBGrd1->isAncestorOf(keys))) {
            detail_->showGridGuidance();
        } else {
            core::ShowInputGuide(38);
        }
    } else {
        main_.setStatusPanel(0, {});
        main_.setStatusPanel(1, {});
    }
}

// Makes the main window's shared menus, buttons and status texts match this document. It runs on
// each activation of the subwindow and at the end of ShowDocument, so it has to give the same
// result when repeated.
void TFrmMis::FormActivate() {
    showKeysGuidance();
    // FrmMis still names the document that was current until now, so this test must precede the
    // assignment below. Undo is withdrawn only when the document changes, not when the same window
    // is activated again.
    if (FrmMis != this) {
        main_.setUndoAvailable(false);
    }
    FrmMis = this;
    main_.setDocumentMenus({file1, Edit1, K1});
    // Both helpers pass over an action the main window does not have.
    const auto enable = [this](const char* name, bool on) {
        if (QAction* a = main_.mainAction(name)) {
            a->setEnabled(on);
        }
    };
    const auto press = [this](const char* name, bool down) {
        if (QAction* a = main_.mainAction(name)) {
            a->setChecked(down);
        }
    };
    if (DBGrd1->hasFocus()) {
        if (!TblMei.isEmpty()) {
            // The line's code must lie above kLastLink for this button; a code that cannot be read
            // is taken as 0. With no lines the button keeps its state.
            enable("SpPEdit", core::ReadCode(TblMei.field("fHinCD")).value_or(0) > core::code::kLastLink);
        }
    } else {
        for (const char* name :
             {"SBKake1", "SpSum", "SpZei", "SpRem", "SpNyu", "SpPEdit", "SpUekai", "SpSitakai"}) {
            enable(name, false);
        }
        if (QAction* autoG = main_.mainAction("MnAutoG"); autoG != nullptr && autoG->isChecked()) {
            main_.hideGuides();
        }
        if (PgcMis->currentWidget() == Tbs4) {
            main_.setStatusPanel(0, {});
            main_.setStatusPanel(1, {});
        }
    }
    press("SpFuku", action("MnFuk")->isChecked());
    // Set up only when the mode is on and TblFuk is not open yet. The object stays in
    // compositeFormulas_ until FormDestroy resets it or a later activation replaces it.
    if (action("MnFuEdit")->isChecked() && core::FrmDbm != nullptr && !core::FrmDbm->TblFuk.active()) {
        compositeFormulas_.emplace(core::FrmDbm->TblFuk);
    }
    if (QAction* spAuto = main_.mainAction("SpAuto")) {
        action("MnAuto")->setChecked(spAuto->isChecked());
    }
    press("SpDEdit", action("MnDEdit")->isChecked());
    press("SpFuEdit", action("MnFuEdit")->isChecked());
    for (const char* name : {"SpSave", "SpPrt", "SpHaba", "SpKin", "SpSai", "SpFuku", "SpDEdit", "SpMail",
                             "SpTree", "SpFuEdit"}) {
        enable(name, true);
    }
    enable("SpKinSet", PgcMis->currentWidget() == Tbs2);
    UpdatePrintCommand();
    // Asked relative to the splitter, so the tree counts as shown even while another page covers
    // the detail page.
    press("SpTree", Tree1->isVisibleTo(Splitter1));
    if (QAction* mnTree = main_.mainAction("MnTree")) {
        mnTree->setChecked(Tree1->isVisibleTo(Splitter1));
    }
}

// --- the keys across window switches ---
//
// The multi-document area gives an activated window's keys to the control that had them only
// while it still exists, else to the first control of the window (the page tabs): a cell editor
// is gone once its window has been left. The window keeps the control itself, and gives the keys
// back to it when it is activated by a key, a menu, its title or the close of another window.

void TFrmMis::rememberKeys(QWidget* now) {
    // The page tabs are where the area puts the keys of a window it activates, not a place the
    // user typed in.
    if (activating_ || now == nullptr || !isAncestorOf(now) || now == PgcMis->tabBar()) {
        return;
    }
    // A cell editor closes with its cell: its grid opens another for the next key.
    for (QWidget* w = now->parentWidget(); w != nullptr && w != this; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            keys_ = view;
            return;
        }
    }
    // A control outside any item view is remembered itself, for instance a box on the cover.
    keys_ = now;
}

void TFrmMis::keysBeforeActivation() {
    // A click into the window activates it with the keys where the click put them.
    QWidget* now = QApplication::focusWidget();
    // Noted before the area moves the focus: if the keys are already inside, a click has put them
    // there and they must stay.
    giveKeysBack_ = now == nullptr || !isAncestorOf(now);
    // Until giveKeysBack clears this, rememberKeys ignores focus changes, so the control the area
    // picks does not replace the one remembered.
    activating_ = true;
}

void TFrmMis::giveKeysBack() {
    // Cleared before the early return, since rememberKeys would otherwise ignore this window's
    // focus changes from then on.
    activating_ = false;
    if (!giveKeysBack_) {
        return;
    }
    giveKeysBack_ = false;
    // The activation is reported from within a change of the focus: the keys move once it is over.
    QTimer::singleShot(0, this, [this] {
        // Things may have changed since this was queued: the control may be gone, hidden or
        // disabled, another document may be active, or a modal dialog may be open. In each case
        // the keys stay where they are.
        QWidget* keys = keys_;
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (keys == nullptr || !keys->isVisible() || !keys->isEnabled() || sub == nullptr ||
            sub->mdiArea() == nullptr || sub->mdiArea()->activeSubWindow() != sub ||
            QApplication::activeModalWidget() != nullptr) {
            return;
        }
        // Only keys the area left astray are moved: on the page tabs, on the window itself, with
        // no control, or outside every document; a control chosen meanwhile keeps them.
        QWidget* now = QApplication::focusWidget();
        // The last condition compares top-level windows, so keys in a separate window of the
        // program do not count as astray.
        const bool astray = now == nullptr || now == PgcMis->tabBar() || now == this || now == sub ||
                            (!isAncestorOf(now) && now->window() == window());
        if (astray && now != keys) {
            keys->setFocus(Qt::OtherFocusReason);
            showKeysGuidance();
        }
    });
}

// Goes further than giveKeysBack: it also makes this the active subwindow, brings the main window
// to the front if needed, and takes the keys from any control outside the target. A hidden
// document or an open modal dialog stops it.
void TFrmMis::TakeKeysBack() {
    const QPointer<TFrmMis> self(this);
    const auto place = [self] {
        if (self == nullptr || !self->isVisible() || QApplication::activeModalWidget() != nullptr) {
            return;
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(self->parentWidget());
            sub != nullptr && sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() != sub) {
            sub->mdiArea()->setActiveSubWindow(sub);
        }
        // On the detail page the grid gets the keys whichever control had them last; on the other
        // pages it is the remembered control, which may be null.
        QWidget* target = self->PgcMis->currentWidget() == self->Tbs2 ? self->DBGrd1 : self->keys_.data();
        if (target == nullptr || !target->isVisible() || !target->isEnabled()) {
            return;
        }
        if (!self->window()->isActiveWindow()) {
            self->window()->activateWindow();
        }
        QWidget* now = QApplication::focusWidget();
        // An editor open inside the target counts as the target having the keys; moving the focus
        // to the grid itself would take them out of the cell being typed in.
        if (now != target && !target->isAncestorOf(now)) {
            target->setFocus(Qt::OtherFocusReason);
        }
        self->showKeysGuidance();
    };
    // Done at once and once more from the event loop, so that a focus change still waiting to be
    // handled does not have the last word.
    place();
    QTimer::singleShot(0, this, place);
}

void TFrmMis::DsrKenStateChange() {
    // Set on each change of state, whatever the new state is. FormCreate and ShowDocument
    // therefore clear the flag at their end.
    FModified = true;
}

CoverEdit* TFrmMis::commitCover() {
    return Tbs1->commitCover();
}

bool TFrmMis::PgcMisChanging() {
    // A result other than null is the cover box whose text was refused. It stops the page change
    // before any table is posted.
    if (commitCover() != nullptr) {
        return false;
    }
    entryState_.FGuideCol = 0;
    // Open edits are posted header first, then TblMem, then the line, so the next page reads
    // stored rows. An exception from a post leaves the remaining tables unposted and goes to the
    // caller.
    if (TblKen.state() == db::TableState::Edit || TblKen.state() == db::TableState::Insert) {
        TblKen.post();
    }
    if (TblMem.state() == db::TableState::Edit || TblMem.state() == db::TableState::Insert) {
        TblMem.post();
    }
    if (LineEditing()) {
        TblMei.post();
    }
    // The material summary leaves the data module's second line table on its own index.
    if (pageShown_ == Tbs4 && core::FrmDbm != nullptr) {
        // pageShown_ still names the page being left, because PgcMisChange updates it only at its
        // end.
        core::FrmDbm->TblMei4.close();
        core::FrmDbm->TblMei4.setIndexName("MeiIX4");
    }
    return true;
}

void TFrmMis::PgcMisChange() {
    // A page switch that did not ask first (a key the tab widget handles) has hidden a box whose
    // text is then refused: the cover comes back, the keys in that box.
    if (const QPointer<CoverEdit> refused = commitCover()) {
        // Queued because the tab widget is still reporting its own page change. The pointer to the
        // box is a guarded one: if the box is gone by then, only the page is restored.
        QMetaObject::invokeMethod(
            this,
            [this, refused] {
                PgcMis->setCurrentWidget(Tbs1);
                if (refused) {
                    refused->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // The result can be ignored, as the cover has just accepted its text above. If the switch was
    // already asked for, the tables are no longer being edited and nothing is posted twice.
    PgcMisChanging();
    main_.setUndoAvailable(false);
    QWidget* page = PgcMis->currentWidget();
    if (page == Tbs1) {
        main_.hideMaterialGuide();
        showCoverGuidance();
    } else if (page == Tbs2) {
        DBGrd1->clearSelection();
        // FormCreate clears this label, so an empty one means that no item has been shown yet;
        // item 0 is then the starting point.
        if (LKouNo->text().isEmpty()) {
            ShowKouItem(0);
        }
        // For item 0 the name shown is the header's fKMei, read again because the cover may have
        // just changed it. The tree's root text is renewed below for the same reason.
        if (shownItem() == 0) {
            LKouName->setText(ui::qs(TblKen.field("fKMei").asString()));
        }
        core::ShowInputGuide(38);
        // Only without a current node, so that returning to the page keeps the user's place in the
        // tree.
        if (Tree1->currentItem() == nullptr && Tree1->topLevelItemCount() > 0) {
            selectNode(Tree1->topLevelItem(0));
        }
        if (Tree1->topLevelItemCount() > 0) {
            const std::string kMei = TblKen.field("fKMei").asString();
            const std::string misNo2 = TblKen.field("fMisNo2").asString();
            // With both fields empty the root keeps the text it has.
            if (!kMei.empty() || !misNo2.empty()) {
                Tree1->topLevelItem(0)->setText(0, ui::qs(RootNodeText(kMei, misNo2)));
            }
        }
        // The guidance shown asks for Enter in the grid: the keys the page switch handed to the
        // item tree (the page's first control) go to the grid, as the page's tab was clicked.
        if (QWidget* focus = QApplication::focusWidget();
            focus == nullptr || (isAncestorOf(focus) && focus != DBGrd1 && !DBGrd1->isAncestorOf(focus))) {
            DBGrd1->setFocus(Qt::OtherFocusReason);
        }
    } else {
        main_.hideGuides();
        FillSupplierList();
        // The summary is computed when there is none or when its first row has no code; empty() is
        // asked first because front() needs a row. Otherwise the existing one is shown again in
        // the form its tag records: 1 for BtnHinsyu, any other value for BtnMeisai.
        if (matSummary_.empty() || matSummary_.rows.front()[kSumCode].empty()) {
            BtnSyukeiClick();
        } else {
            BtnMeisaiClick(matSummary_.tag == 1 ? BtnHinsyu : BtnMeisai);
        }
        main_.setStatusPanel(0, {});
        main_.setStatusPanel(1, {});
    }
    if (QAction* a = main_.mainAction("SpKinSet")) {
        a->setEnabled(page == Tbs2);
    }
    pageShown_ = page;
    UpdatePrintCommand();
}

void TFrmMis::N11Click() {
    // The converter reads the tables, so values still being typed have to be stored first.
    PostPendingEdits();
    {
        auto items = docfiles::openTable(workTables(), core::tablefile::M8KBN);
        // Limits the table to this estimate's items. Only the last row is examined below, which
        // relies on the index putting the highest item number there.
        items->setRange({db::Value(key())}, {db::Value(key())});
        items->last();
        // The older and sibling formats keep item numbers in fields too small for 200 and above.
        if (!items->isEmpty() && items->field("fKouNo").asInteger() > 199) {
            // Number 199 passes silently and 200 brings the warning, but the conversion dialog
            // opens in both cases.
            ui::messageBox(kItemNumberWarning, ui::MessageKind::Warning);
        }
    }
    std::vector<docfiles::GridColumn> columns = liveGridColumns();
    // A grid without columns of its own shows one column per field; the file gets the designed
    // columns of the pattern instead, as a new estimate would show them.
    if (columns.empty()) {
        columns = main_.designedGridColumns(GridPatternNo());
    }
    docfiles::TFrmCvt1 dialog({workTables(), key(), columns, repDir()}, this);
    const std::filesystem::path stored(TblKen.field("fPass").asString());
    // A stored path "est/a.dat" proposes "a.dat" in "est"; a bare "a.dat" has no parent folder, so
    // the main window's current folder is proposed.
    dialog.SaveDialog1FileName = stored.filename().string();
    // Beside the estimate, or in the estimates folder: never the program's working folder.
    dialog.SaveDialog1Folder =
        stored.has_parent_path() ? stored.parent_path().string() : main_.currentFolder();
    // When this callable is set it receives the prepared dialog in place of the modal exec().
    if (showConvertDialog) {
        showConvertDialog(dialog);
    } else {
        dialog.exec();
    }
}

void TFrmMis::N15Click() {
    docfiles::TFrExpRep dialog(TblKen.field("fPass").asString(), repDir(), this);
    dialog.FormCreate();
    dialog.exec();
}

void TFrmMis::MnExpClick() {
    PostPendingEdits();
    // A true result calls the export off. The check follows the posting so that it sees the values
    // just typed.
    if (CheckTotals()) {
        return;
    }
    main_.ShowTextExport(*this);
}

void TFrmMis::N16Click() {
    PostPendingEdits();
    main_.ShowExcelExport(*this);
}

void TFrmMis::MnExp2Click() {
    main_.ShowPurchaseOrderExport(*this);
}

void TFrmMis::Send1Click() {
    main_.ShowMailDialogs(*this);
}

// --- closing ---

bool TFrmMis::isLastDocument() const {
    QMdiArea* area = main_.mdiArea();
    if (area == nullptr) {
        // Without an area there is nothing to count, and the window is treated as the last one.
        return true;
    }
    int open = 0;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (qobject_cast<TFrmMis*>(w->widget()) != nullptr) {
            ++open;
        }
    }
    // The window being closed is still in the list, so a count of 1 means this one alone.
    // Subwindows of other kinds are not counted.
    return open <= 1;
}

// Tells closeEvent whether the window may go. A refusal, an Abort or an error in CanClose keeps it
// open, so a failed save does not lose the document; only errors bring a message here.
bool TFrmMis::FormClose() {
    try {
        if (!CanClose()) {
            return false;
        }
    } catch (const ui::Abort&) {
        return false;
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return false;
    }
    // While other documents remain, the buttons and menus are left alone, because the next one
    // activated sets them in FormActivate.
    if (isLastDocument()) {
        main_.DisableDocumentButtons();
        main_.hideGuides();
        main_.setStatusPanel(0, {});
        main_.setStatusPanel(1, {});
        main_.setDocumentMenus({});
        FrmMis = nullptr;
    }
    return true;
}

void TFrmMis::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TFrmMis::FormDestroy() {
    // Makes a repeated call do nothing, so the destructor can call this whether or not it has run
    // before.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // An edit still open goes with the window (its rows are deleted below). Cancelled now, while
    // the handlers that watch these tables still exist: leaving it open would let the range reset
    // of DeleteRows post it into handlers already destroyed.
    for (db::Table* t : {&TblMei, &TblKen, &TblMem}) {
        if (t->editing()) {
            try {
                t->cancel();
            } catch (const std::exception&) {
                // A failing cancel leaves nothing to keep: the rows go either way.
            }
        }
    }
    compositeFormulas_.reset();
    detail_.reset();
    // The views let go of the table objects before the rows go.
    delete DBGrd1;
    DBGrd1 = nullptr;
    gridModel_ = nullptr;
    // The sources are children of the window and are deleted in QWidget's destructor, when this
    // class's members are already gone. They must not point at the tables until then.
    for (ui::DataSource* s : {DsrKen, DsrMei, DsrMem}) {
        s->setDataSet(nullptr);
    }
    // Before DeleteRows, so that the cover's rules are no longer attached when the rows are
    // removed.
    Tbs1->detachRules();
    try {
        DeleteRows();
    } catch (const std::exception& e) {
        // Shown and not passed on: this runs in the destructor, and an exception leaving that
        // would end the program.
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    // Another document may have become the current one in the meantime, and the pointer then stays
    // with it.
    if (FrmMis == this) {
        FrmMis = nullptr;
    }
}

}  // namespace estimate
