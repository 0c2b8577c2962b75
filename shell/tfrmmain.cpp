/*
 * Builds the main window (menus, five tool bars, status panels, MDI area, file dialogs) and joins
 * it to the estimate windows inside it. A document button's click goes to DocumentButtonClick,
 * which looks the button up by object name, tests the page or grid column and passes the command
 * to the current estimate window. FormCreate loads settings at the end of construction, FormShow
 * opens the command line's files and restores the stored bar layout at the first show, and
 * FormClose closes the documents and stores the layout again. An application-wide event filter
 * turns Enter into other keys, and the mail methods report a refused message.
 */
#include "shell/tfrmmain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/fileopdialogs.h"
#include "core/ui/tfrimage.h"
#include "core/ui/tzegrid.h"
#include "estimate/detailentrystate.h"
#include "estimate/estimatewindow.h"
#include "estimate/misdocument.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "masters/rowconflict.h"
#include "platform/db/errors.h"
#include "platform/mail/mail.h"
#include "platform/os/folders.h"
#include "platform/print/printers.h"
#include "platform/settings/inifile.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/printersetup.h"
#include "shell/documentwindow.h"
#include "shell/estimatefiletypes.h"
#include "shell/filename.h"
#include "shell/mailbody.h"
#include "shell/recoverycopies.h"
#include "shell/tfrmspr.h"
#include "shell/zemain.h"

namespace shell {
namespace {

constexpr int kButtonSize = 25;  // tool buttons without captions

using ui::qs;

// A tool-button picture: the first character of the caption on the tool bar's colour.
QIcon buttonIcon(const QString& caption, const QColor& colour) {
    // The picture has the 20 x 20 size set as icon size on the tool bars; the one-pixel inset
    // leaves room for the smoothed edge. Two captions can share a first character, as 上書き保存 and
    // 上の階層へ do, and then the bar's colour tells them apart.
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, caption.left(1));
    return QIcon(picture);
}

// In the order of ToolBars: addButton takes the entry at toolBarNumber - 1, so a new bar needs its
// colour at the same place.
const QColor kBarColours[kBandCount] = {QColor(0x2B, 0x57, 0x9A), QColor(0x3A, 0x7D, 0x44),
                                        QColor(0x8A, 0x4B, 0x0F), QColor(0x7A, 0x2E, 0x6E),
                                        QColor(0x5A, 0x5A, 0x5A)};

}  // namespace

// The order of the steps counts: the menus connect to MdiArea, so it is made first, and FormCreate
// comes last because it sets menu checks, bars, status panels and the folders of both file
// dialogs.
TFrmMain::TFrmMain(const DataModuleHost& dataModule, QWidget* parent)
    : QMainWindow(parent),
      dataModule_(dataModule),
      mail_(std::make_unique<mail::DesktopMail>()),
      guideHost_(std::make_unique<GuideHost>(*this)) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(qs("見積ｿﾞﾙﾃ6"));
    // The tool bars are shown and hidden through the menu 表示 only, so that its checks and the
    // stored layout always agree.
    setContextMenuPolicy(Qt::PreventContextMenu);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiArea);
    // A closing estimate's grid and tables still report as it goes, after its own close has
    // put the buttons off: what they turned on is put off again once it is gone.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // A null window means that no child is active any more. The zero timer lets the closing
        // window finish its own events first; clearing at once would be undone by its last
        // reports.
        if (window == nullptr) {
            QTimer::singleShot(0, this, &TFrmMain::clearWithoutDocument);
        }
    });

    // Ctrl+F4 closes the active document window (its close asks to save), also where the
    // platform's close key of a child window is another one (Ctrl+W); where it is Ctrl+F4 already
    // a second shortcut would make the key ambiguous, and neither would act.
    if (const QKeySequence key(Qt::CTRL | Qt::Key_F4);
        !QKeySequence::keyBindings(QKeySequence::Close).contains(key)) {
        auto* closeDocument = new QShortcut(key, this);
        connect(closeDocument, &QShortcut::activated, MdiArea, &QMdiArea::closeActiveSubWindow);
    }

    createMenus();
    createToolBars();
    createStatusBar();

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    SaveDlg1 = new QFileDialog(this);
    SaveDlg1->setObjectName(QStringLiteral("SaveDlg1"));
    SaveDlg1->setAcceptMode(QFileDialog::AcceptSave);
    connectSaveDialog();
    // The file name's completion list belongs to the dialog: it goes with it, also when the
    // folder's listing, still being read, would show it again after Enter closed the dialog (it
    // would then stay on the screen and take the next click).
    for (QFileDialog* dialog : {OpenDialog1, SaveDlg1}) {
        // The list is hidden at once, after the queued events and again after 250 ms, to catch a
        // listing that arrives late. A dialog opened again in the meantime is visible and keeps
        // its list, and timers bound to the dialog lapse when it is destroyed.
        connect(dialog, &QDialog::finished, dialog, [dialog] {
            const auto hideCompletions = [dialog] {
                if (dialog->isVisible()) {
                    return;
                }
                for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
                    if (completer->popup() != nullptr) {
                        completer->popup()->hide();
                    }
                }
            };
            hideCompletions();
            QTimer::singleShot(0, dialog, hideCompletions);
            QTimer::singleShot(250, dialog, hideCompletions);
        });
    }

    // Both functions are replaceable members. This default runs the entry's command on the window;
    // an empty one makes DocumentButtonClick do nothing after its tests.
    DocumentCommand = [](estimate::EstimateWindow& window, const DocumentButton& entry, QObject* sender) {
        window.runCommand(entry.command, sender);
    };
    // The wrapper misDocument_ is pointed at the current estimate window on each call, so the
    // returned pointer stays the same while the window behind it may change. Ask again rather than
    // keeping the result.
    CurrentDocument = [this]() -> DocumentWindow* {
        misDocument_.setWindow(estimate::CurrentEstimateWindow());
        return misDocument_.window() != nullptr ? &misDocument_ : nullptr;
    };

    // Argument 0 is the program itself. The rest waits in CommandLine until FormShow, when the
    // window is there to take the files.
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        CommandLine.push_back(arguments[i].toStdString());
    }

    FormCreate();
}

// The child windows are destroyed later, by the base class, and would still report activations;
// without the disconnect those would reach members that are already gone. The hooks, the prompter
// and the event filter refer to this window, so the earlier ones are put back here.
TFrmMain::~TFrmMain() {
    MdiArea->disconnect(this);
    freeGuides();
    core::setInputGuideHooks(std::move(previousGuideHooks_));
    core::setFileOpPrompter(std::move(previousPrompter_));
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

// The object name is more than a label: button and menu actions are found again by it, through
// findChild and documentButton. A menu owns the action it creates here, and an omitted shortcut
// leaves the item without one.
QAction* TFrmMain::addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut) {
    auto* item = menu->addAction(qs(caption));
    item->setObjectName(qs(name));
    item->setShortcut(shortcut);
    // Commands are enabled by the modules that carry them out.
    item->setEnabled(false);
    return item;
}

// The bar must already stand in ToolBars, since its number picks the colour and an unknown bar has
// number 0. A null hint makes the caption the tool tip, and check makes a button that stays down.
QAction* TFrmMain::addButton(QToolBar* bar, const char* name, const char* caption, const char* hint,
                             bool check) {
    const QString text = qs(caption);
    auto* button = bar->addAction(buttonIcon(text, kBarColours[toolBarNumber(bar) - 1]), text);
    button->setObjectName(qs(name));
    button->setToolTip(hint != nullptr ? qs(hint) : text);
    button->setCheckable(check);
    button->setEnabled(false);
    return button;
}

// Items are created disabled, then those the frame carries out itself are enabled and connected.
// The create...Menu calls stand at the end because they need the items to exist.
void TFrmMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    MnFile = bar->addMenu(qs("ﾌｧｲﾙ(&F)"));
    New1 = addItem(MnFile, "New1", "新規作成(&N)", QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = addItem(MnFile, "Open1", "開く(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O));
    Open2 = addItem(MnFile, "Open2", "一覧表で開く(&I)...");
    MnFile->addSeparator();
    Exit1 = addItem(MnFile, "Exit1", "終了(&X)", QKeySequence(Qt::CTRL | Qt::Key_Q));

    MnHinMenu = bar->addMenu(qs("品名管理(&K)"));
    MnHin = addItem(MnHinMenu, "MnHin", "品名編集(&H)", QKeySequence(Qt::CTRL | Qt::Key_H));
    MnHme = addItem(MnHinMenu, "MnHme", "分類登録(&B)");
    MnHik = addItem(MnHinMenu, "MnHik", "品名ﾏｽﾀ管理(&M)");
    MnHsy = addItem(MnHinMenu, "MnHsy", "品種登録(&S)");
    MnHinMenu->addSeparator();
    KI1 = addItem(MnHinMenu, "KI1", "品名ﾃｷｽﾄﾌｧｲﾙ入力(&I)...");
    K14 = addItem(MnHinMenu, "K14", "品名ﾃｷｽﾄﾌｧｲﾙ出力(&O)...");
    MnHinMenu->addSeparator();
    N15 = addItem(MnHinMenu, "N15", "建設物価ﾌｧｲﾙ入力(&K)...");
    L1 = addItem(MnHinMenu, "L1", "積算資材単価ﾌｧｲﾙ入力(&L)...");

    MnMaster = bar->addMenu(qs("ﾏｽﾀ登録(&N)"));
    K8 = addItem(MnMaster, "K8", "提出先(&C)");
    K9 = addItem(MnMaster, "K9", "備考(&B)");
    K10 = addItem(MnMaster, "K10", "工事項目名(&K)");
    K11 = addItem(MnMaster, "K11", "単位(&T)");
    K12 = addItem(MnMaster, "K12", "担当者(&P)");
    K13 = addItem(MnMaster, "K13", "複合単価式(&F)");
    K15 = addItem(MnMaster, "K15", "計算式(&D)");
    K2 = addItem(MnMaster, "K2", "条件名(&J)");
    KM1 = addItem(MnMaster, "KM1", "明細印刷ﾍｯﾀﾞ(&A)");
    MnHsy2 = addItem(MnMaster, "MnHsy2", "品種(&S)");
    MnHat = addItem(MnMaster, "MnHat", "発注先(&H)");
    MnSya = addItem(MnMaster, "MnSya", "自社名(&M)");
    MnTaniKB = addItem(MnMaster, "MnTaniKB", "建設物価単位(&G)");
    N18 = addItem(MnMaster, "N18", "明細備考(&N)");
    MnMaster->addSeparator();
    Minit1 = addItem(MnMaster, "Minit1", "初期設定(&I)...");

    KR1 = bar->addMenu(qs("帳票(&R)"));
    KR1->setObjectName(QStringLiteral("KR1"));
    MnList9 = addItem(KR1, "MnList9", "提出先(&C)");
    MnList6 = addItem(KR1, "MnList6", "備考(&B)");
    MnList7 = addItem(KR1, "MnList7", "工事項目名(&K)");
    MnList8 = addItem(KR1, "MnList8", "単位(&T)");
    MnList5 = addItem(KR1, "MnList5", "担当者(&P)");
    MnList10 = addItem(KR1, "MnList10", "複合単価式(&F)");
    MnList11 = addItem(KR1, "MnList11", "計算式(&D)");
    MnList12 = addItem(KR1, "MnList12", "条件名(&J)");
    MnList14 = addItem(KR1, "MnList14", "明細印刷ﾍｯﾀﾞ(&A)");
    MnList16 = addItem(KR1, "MnList16", "発注先(&N)");
    MnList17 = addItem(KR1, "MnList17", "自社名(&M)");
    MnList19 = addItem(KR1, "MnList19", "グループ名(&O)");
    MnList13 = addItem(KR1, "MnList13", "品種(&S)");
    MnList15 = addItem(KR1, "MnList15", "ｾｯﾄ品番(&E)");
    MnList18 = addItem(KR1, "MnList18", "分類(&I)");
    KR1->addSeparator();
    K3 = addItem(KR1, "K3", "品名ﾏｽﾀ(&H)");
    KR1->addSeparator();
    MnLstGen = addItem(KR1, "MnLstGen", "原価明細表(&G)");
    MnLstZai = addItem(KR1, "MnLstZai", "材料集計表(&Z)");
    MnLstHat = addItem(KR1, "MnLstHat", "発注書(&L)");

    MnShow = bar->addMenu(qs("表示(&V)"));
    MnShow->setObjectName(QStringLiteral("MnShow"));
    MnShow1 = MnShow->addMenu(qs("ﾂｰﾙ ﾊﾞｰ(&T)"));
    MnShow1->setObjectName(QStringLiteral("MnShow1"));
    SBStnd = addItem(MnShow1, "SBStnd", "標準のﾎﾞﾀﾝ(&S)");
    SBKai = addItem(MnShow1, "SBKai", "階層移動(&K)");
    SBHani = addItem(MnShow1, "SBHani", "範囲処理(&C)");
    SBTan = addItem(MnShow1, "SBTan", "単価・原価処理(&T)");
    SBToku = addItem(MnShow1, "SBToku", "特殊行(&G)");
    MnShowCap = addItem(MnShow, "MnShowCap", "ﾎﾞﾀﾝの文字(&M)");
    MnStatus = addItem(MnShow, "MnStatus", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)");
    MnShow->addSeparator();
    MnTree = addItem(MnShow, "MnTree", "工事階層(&K)");
    MnShow->addSeparator();
    MnAutoG = addItem(MnShow, "MnAutoG", "ｶﾞｲﾄﾞ自動表示(&A)");
    MIGide1 = addItem(MnShow, "MIGide1", "ｺｰﾄﾞｶﾞｲﾄﾞ 表示(&G)", QKeySequence(Qt::CTRL | Qt::Key_F1));
    MIGide2 = addItem(MnShow, "MIGide2", "材料ｶﾞｲﾄﾞ 表示(&Z)", QKeySequence(Qt::CTRL | Qt::Key_F2));
    MnShow->addSeparator();
    MnImage = addItem(MnShow, "MnImage", "明細の画像(&G)");
    MnShow->addSeparator();
    MnInit = addItem(MnShow, "MnInit", "標準に戻す(&I)");
    // These items show a state, so they carry a check; MnImage opens a dialog and has none.
    for (QAction* item :
         {SBStnd, SBKai, SBHani, SBTan, SBToku, MnShowCap, MnStatus, MnTree, MnAutoG, MIGide1, MIGide2}) {
        item->setCheckable(true);
    }

    MnWindow = bar->addMenu(qs("ｳｲﾝﾄﾞｳ(&W)"));
    MnWindow->setObjectName(QStringLiteral("MnWindow"));
    Cascade1 = addItem(MnWindow, "Cascade1", "重ねて表示(&C)");
    Tile1 = addItem(MnWindow, "Tile1", "並べて表示(&T)");
    ArrangeAll1 = addItem(MnWindow, "ArrangeAll1", "ｱｲｺﾝの整列(&A)");

    MnTool = bar->addMenu(qs("ﾂｰﾙ(&T)"));
    N2 = addItem(MnTool, "N2", "ﾚﾎﾟｰﾄ ｴﾃﾞｨﾀ(&R)");
    MnTool->addSeparator();
    K1 = addItem(MnTool, "K1", "ﾏｽﾀ変換(&M)");
    A1 = addItem(MnTool, "A1", "ﾏｽﾀ一括変換(&A)...");
    F1 = addItem(MnTool, "F1", "見積書一括変換(&F)...");
    MnTool->addSeparator();
    S1 = addItem(MnTool, "S1", "作業ﾌｫﾙﾀﾞ修復(&S)");
    B1 = addItem(MnTool, "B1", "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙから復元(&B)...");
    MnMIndex1 = addItem(MnTool, "MnMIndex1", "ﾏｽﾀ ｲﾝﾃﾞｯｸｽﾌｧｲﾙ修復(&I)");
    C1 = addItem(MnTool, "C1", "全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰ(&C)");
    KEN1 = addItem(MnTool, "KEN1", "KEN");
    KBN1 = addItem(MnTool, "KBN1", "KBN");
    MEI1 = addItem(MnTool, "MEI1", "MEI");
    WKen1 = addItem(MnTool, "WKen1", "WKen");
    GRD1 = addItem(MnTool, "GRD1", "GRD");
    N19 = addItem(MnTool, "N19", "材料集計ｸﾞﾘｯﾄﾞ非表示");
    for (QAction* hidden : {KEN1, KBN1, MEI1, WKen1, GRD1, N19}) {
        hidden->setVisible(false);
    }

    MnHelp = bar->addMenu(qs("ﾍﾙﾌﾟ(&H)"));
    SearchforHelpOn1 = addItem(MnHelp, "SearchforHelpOn1", "ﾄﾋﾟｯｸの検索(&H)");
    N16 = addItem(MnHelp, "N16", "ｻﾎﾟｰﾄ　ﾎｰﾑﾍﾟｰｼﾞ(&S)");
    MnHelp->addSeparator();
    About1 = addItem(MnHelp, "About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)");

    // The commands of the frame itself.
    for (QAction* own : {Exit1, SBStnd, SBKai, SBHani, SBTan, SBToku, MnShowCap, MnStatus, MnTree, Cascade1,
                         Tile1, About1}) {
        own->setEnabled(true);
    }
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    for (QAction* item : {SBStnd, SBKai, SBHani, SBTan, SBToku}) {
        connect(item, &QAction::triggered, this, [this, item] { SBStndClick(item); });
    }
    // Qt has already turned the check over when triggered fires; the handler expects the old one.
    connect(MnShowCap, &QAction::triggered, this, [this](bool checked) {
        // Puts the old check back for the handler, which reads it and turns it over. setChecked
        // does not raise triggered, so this cannot call itself again.
        MnShowCap->setChecked(!checked);
        MnShowCapClick(MnShowCap);
    });
    connect(MnStatus, &QAction::triggered, this, [this](bool checked) {
        MnStatus->setChecked(!checked);
        MnStatusClick(MnStatus);
    });
    connect(MnShow, &QMenu::aboutToShow, this, &TFrmMain::MnShowClick);
    connect(Cascade1, &QAction::triggered, this, &TFrmMain::cascadeWindows);
    // A window closed or opened changes which files share a name; the next one is activated then.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { distinguishTitles(); });
    connect(Tile1, &QAction::triggered, MdiArea, &QMdiArea::tileSubWindows);
    connect(MnWindow, &QMenu::aboutToShow, this, &TFrmMain::fillWindowList);
    connect(About1, &QAction::triggered, this, &TFrmMain::About1Click);
    for (QAction* item : {New1, Open1, Open2}) {
        item->setEnabled(true);
    }
    connect(Open2, &QAction::triggered, this, [this] { Open2Click(); });
    connect(New1, &QAction::triggered, this, [this] { New1Click(New1); });
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(Open1); });
    connect(MnTree, &QAction::triggered, this, [this] { MnTreeClick(MnTree); });
    connect(MnImage, &QAction::triggered, this, [this] { MnImageClick(); });
    createMasterMenu();
    createItemMasterMenu();
    MnAutoG->setEnabled(true);
    connect(MnAutoG, &QAction::triggered, this, &TFrmMain::MnAutoGClick);
    // Qt turns a checkable item's check over before triggered; the guide's visibility decides.
    connect(MIGide1, &QAction::triggered, this, [this] {
        MIGide1->setChecked(guides::FrmGid != nullptr && guides::FrmGid->isVisible());
        MIGide1Click();
    });
    connect(MIGide2, &QAction::triggered, this, [this] {
        MIGide2->setChecked(guides::FrmGid2 != nullptr && guides::FrmGid2->isVisible());
        MIGide2Click();
    });
    createToolsMenu();
    createReportMenu();
    createListMenu();
}

namespace {

// The estimate window the document buttons act on: the current one, while an MDI child is active.
estimate::EstimateWindow* activeDocument(QMdiArea* area) {
    // The current estimate window is kept apart from the MDI area, so the active child is tested
    // first; without one the callers get null and leave the document alone.
    return area->activeSubWindow() != nullptr ? estimate::CurrentEstimateWindow() : nullptr;
}

}  // namespace

// Creates the bars in the order of kBarColours and of the menu items SBStnd to SBToku, which are
// matched to them by position. The menus must have been created before, because the document
// buttons are looked up in the whole window.
void TFrmMain::createToolBars() {
    const char* const titles[kBandCount] = {"標準のﾎﾞﾀﾝ", "階層移動", "範囲処理", "単価・原価処理", "特殊行"};
    for (std::size_t i = 0; i < kBandCount; ++i) {
        ToolBars[i] = new QToolBar(qs(titles[i]), this);
        ToolBars[i]->setObjectName(QStringLiteral("ToolBar%1").arg(i + 1));
        // barLayout and applyBarLayout describe the bars as rows in the top area. A floating bar
        // or one at another edge would have no place in that description.
        ToolBars[i]->setFloatable(false);
        ToolBars[i]->setAllowedAreas(Qt::TopToolBarArea);
        ToolBars[i]->setIconSize(QSize(20, 20));
        addToolBar(Qt::TopToolBarArea, ToolBars[i]);
    }
    QToolBar* bar = ToolBars[0];
    SpBtn3 = addButton(bar, "SpBtn3", "新規");
    SpBtn4 = addButton(bar, "SpBtn4", "開く");
    SpHyo = addButton(bar, "SpHyo", "一覧で開く");
    SpSave = addButton(bar, "SpSave", "上書き保存");
    SpMail = addButton(bar, "SpMail", "ﾒｰﾙ送信");
    SpPrt = addButton(bar, "SpPrt", "印刷");

    bar = ToolBars[1];
    SpUekai = addButton(bar, "SpUekai", "上の階層へ");
    SpSitakai = addButton(bar, "SpSitakai", "下の階層へ");
    SpHaba = addButton(bar, "SpHaba", "横幅を最大");
    SpTree = addButton(bar, "SpTree", "工事階層", "工事階層の表示", true);
    SpKin = addButton(bar, "SpKin", "金額表示");
    SpKinSet = addButton(bar, "SpKinSet", "金額設定");
    SpSai = addButton(bar, "SpSai", "再計算");
    SpDEdit = addButton(bar, "SpDEdit", "入力切換", "表形式入力", true);
    SpPEdit = addButton(bar, "SpPEdit", "明細詳細", "明細ﾌﾟﾛﾊﾟﾃｨ");
    SpFuku = addButton(bar, "SpFuku", "複合単価", nullptr, true);
    SpFuEdit = addButton(bar, "SpFuEdit", "複合修正", "複合単価一括修正", true);
    SpAuto = addButton(bar, "SpAuto", "ｵｰﾄﾏｽﾀ", nullptr, true);

    bar = ToolBars[2];
    SpSort = addButton(bar, "SpSort", "ｿｰﾄ");
    SpTanHen = addButton(bar, "SpTanHen", "単価変換", "単価一括変換");
    SpGenHen = addButton(bar, "SpGenHen", "原価変換", "原価一括変換");
    SpSuHen = addButton(bar, "SpSuHen", "数量変換", "数量一括変換");
    SpMSuHen = addButton(bar, "SpMSuHen", "見積数変換", "見積数量一括変換");
    SpGSuHen = addButton(bar, "SpGSuHen", "原価数変換", "原価数量一括変換");
    SpKakeHen = addButton(bar, "SpKakeHen", "歩掛変換", "歩掛一括変換");

    bar = ToolBars[3];
    SpBtn24 = addButton(bar, "SpBtn24", "雑材率１");
    SpBtn25 = addButton(bar, "SpBtn25", "雑材率２");
    SpBtn21 = addButton(bar, "SpBtn21", "労務費");
    SpBtn22 = addButton(bar, "SpBtn22", "合計×％");
    SpBtn23 = addButton(bar, "SpBtn23", "範囲×％");
    SpKinP = addButton(bar, "SpKinP", "金額×％");
    SpTanP = addButton(bar, "SpTanP", "単価×％");
    SpGenP = addButton(bar, "SpGenP", "原価×％");
    SpTeiP = addButton(bar, "SpTeiP", "定価×％");
    SpKakeP = addButton(bar, "SpKakeP", "歩掛×％");
    SpTMoji = addButton(bar, "SpTMoji", "単価文字");

    bar = ToolBars[4];
    SpSum = addButton(bar, "SpSum", "小計行");
    SpZei = addButton(bar, "SpZei", "消費税行");
    SpRem = addButton(bar, "SpRem", "注釈行");
    SpNyu = addButton(bar, "SpNyu", "入金行");
    SBKake1 = addButton(bar, "SBKake1", "歩掛切換");

    // These work without an open estimate, so they are enabled from the start and left out of
    // DisableDocumentButtons.
    for (QAction* button : {SpBtn3, SpBtn4, SpHyo}) {
        button->setEnabled(true);
    }
    connect(SpBtn3, &QAction::triggered, this, [this] { New1Click(SpBtn3); });
    connect(SpHyo, &QAction::triggered, this, [this] { Open2Click(); });
    connect(SpBtn4, &QAction::triggered, this, [this] { Open1Click(SpBtn4); });
    connect(SpTree, &QAction::triggered, this, [this] { MnTreeClick(SpTree); });
    for (const DocumentButton& entry : documentButtons()) {
        // findChild searches the whole window, menus included, for an action with the entry's
        // name. An entry in the button table therefore needs an action created under exactly that
        // name before this loop runs.
        QAction* button = findChild<QAction*>(qs(entry.button));
        connect(button, &QAction::triggered, this, [this, button] { DocumentButtonClick(button); });
    }
    // ｵｰﾄﾏｽﾀ is a mode, no document command: set with no estimate open, it carries into the next.
    SpAuto->setEnabled(true);
    connect(SpAuto, &QAction::triggered, this, &TFrmMain::SpAutoClick);
}

// The button's object name selects its table entry, the entry's condition is tested against the
// active estimate, and the command goes out through DocumentCommand. A button without an entry, a
// missing document or an unmet condition ends the click without a message.
void TFrmMain::DocumentButtonClick(QAction* button) {
    const DocumentButton* entry =
        button != nullptr ? documentButton(button->objectName().toStdString()) : nullptr;
    estimate::EstimateWindow* w = activeDocument(MdiArea);
    if (entry == nullptr || w == nullptr) {
        return;
    }
    // The grid is asked for its selected column just for the three column conditions; the other
    // two do not need it and leave the field empty.
    const std::string field = entry->when == ButtonWhen::Always || entry->when == ButtonWhen::DetailPage
                                  ? std::string()
                                  : w->detailGrid().SelectedField();
    switch (entry->when) {
        case ButtonWhen::Always:
            break;
        case ButtonWhen::DetailPage:
            if (w->shownPage() != estimate::EstimateWindow::Page::Detail) {
                return;
            }
            break;
        case ButtonWhen::CodeColumn:
            if (field != "fHinCD") {
                return;
            }
            break;
        case ButtonWhen::FactorColumn:
            if (field != "fKake") {
                return;
            }
            break;
        // Unlike the code and factor columns this condition accepts two fields, so a command with
        // PriceColumn runs from fMTan as well as from fMGen.
        case ButtonWhen::PriceColumn:
            if (field != "fMTan" && field != "fMGen") {
                return;
            }
            break;
    }
    // An entry can name one of the estimate window's own actions as the sender; with no name the
    // clicked button is the sender. The cast gives both branches of the choice the same pointer
    // type.
    QObject* sender = entry->sender.empty() ? static_cast<QObject*>(button) : w->action(entry->sender);
    if (DocumentCommand) {
        DocumentCommand(*w, *entry, sender);
    }
}

// The button holds the mode. The status panel follows it in any case, the menu item MnAuto just
// when an estimate is active; setChecked there changes the check without raising triggered.
void TFrmMain::SpAutoClick() {
    // The button is down already when triggered fires.
    const bool down = SpAuto->isChecked();
    setPanelText(2, down ? qs("ｵｰﾄﾏｽﾀ ON") : QString());
    if (estimate::EstimateWindow* w = activeDocument(MdiArea)) {
        if (QAction* item = w->action("MnAuto")) {
            item->setChecked(down);
        }
    }
}

// Example with an area 500 wide and 300 high and three minimised windows of 200 x 30: the first
// two go to (0, 270) and (200, 270). The third would end at 600, so bottom drops to 270 and it
// goes to (0, 240).
void TFrmMain::ArrangeAll1Click() {
    // Minimised windows in a row along the bottom of the area, rows going up when it is full.
    const QRect area = MdiArea->viewport()->rect();
    int x = 0;
    // QRect::bottom is the last row inside the rectangle, one less than top plus height, so 1 is
    // added to get the edge the windows stand on.
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* child : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (child->isHidden() || !child->isMinimized()) {
            continue;
        }
        const QSize size = child->size();
        // The test x > 0 lets a window wider than the area stay in a row it has begun; without it
        // an empty row would be started first.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        child->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

// Bars 3 and up are switched as a whole by setToolBarEnabled, so the first button speaks for the
// bar. Bars 1 and 2 hold buttons enabled singly and give false, as does a number out of range.
bool TFrmMain::toolBarEnabled(int bar) const {
    if (bar < 3 || bar > static_cast<int>(kBandCount)) {
        return false;
    }
    const QList<QAction*> buttons = ToolBars[static_cast<std::size_t>(bar - 1)]->actions();
    return !buttons.isEmpty() && buttons.first()->isEnabled();
}

// Numbers count from 1, as in toolBarNumber. Bars 1 and 2 are ignored because they mix document
// buttons with commands that work without a document, such as SpBtn3 and SpAuto.
void TFrmMain::setToolBarEnabled(int bar, bool on) {
    if (bar < 3 || bar > static_cast<int>(kBandCount)) {
        return;
    }
    for (QAction* button : ToolBars[static_cast<std::size_t>(bar - 1)]->actions()) {
        button->setEnabled(on);
    }
}

// This and the named click methods below take the same way as a real click, so the conditions of
// the button table hold for calls from code too.
void TFrmMain::SpSumClick(QAction* sender) {
    DocumentButtonClick(sender);
}

void TFrmMain::SpSaveClick() {
    DocumentButtonClick(SpSave);
}

void TFrmMain::SpUekaiClick() {
    DocumentButtonClick(SpUekai);
}

void TFrmMain::SpSitaKaiClick() {
    DocumentButtonClick(SpSitakai);
}

void TFrmMain::SpHabaClick() {
    DocumentButtonClick(SpHaba);
}

void TFrmMain::SpSaiClick() {
    DocumentButtonClick(SpSai);
}

// From the menu, MnTree already has its new check. From SpTree it still has the old one and is
// turned over here: with the tree shown, MnTree is checked, a click on SpTree gives shown = false
// and MnTree loses its check. Without an estimate the checks change and nothing else happens.
void TFrmMain::MnTreeClick(QAction* sender) {
    // Qt turned the clicked item's check over already; the menu item's check is the one that counts.
    const bool shown = sender == MnTree ? MnTree->isChecked() : !MnTree->isChecked();
    MnTree->setChecked(shown);
    // When SpTree was clicked Qt has turned it over itself, so it is set just for a click in the
    // menu.
    if (sender == MnTree) {
        SpTree->setChecked(shown);
    }
    estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
    if (w == nullptr) {
        return;
    }
    w->showTree(shown);
}

// Panel 0 takes the free space, so its width entry is 0; the others are permanent widgets at the
// right, which a temporary status message does not cover. Panels 0 and 1 are emptied when no
// estimate is left, 2 shows the ｵｰﾄﾏｽﾀ mode and 3 the 歩掛 kind.
void TFrmMain::createStatusBar() {
    StBar1 = statusBar();
    StBar1->setObjectName(QStringLiteral("StBar1"));
    StBar1->setSizeGripEnabled(true);
    const int widths[5] = {0, 240, 110, 90, 60};
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(StBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i == 0) {
            StBar1->addWidget(panel, 1);
        } else {
            panel->setMinimumWidth(widths[i]);
            StBar1->addPermanentWidget(panel);
        }
        panels_[i] = panel;
    }
}

QString TFrmMain::panelText(int panel) const {
    return panel >= 0 && panel < static_cast<int>(panels_.size()) ? panels_[panel]->text() : QString();
}

// A number out of range is ignored. The input guide hook passes its panel number straight to this
// method and relies on that.
void TFrmMain::setPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < static_cast<int>(panels_.size())) {
        panels_[panel]->setText(text);
    }
}

// The folder is stored as given. FormCreate adds a trailing separator to the one from the
// settings, so a caller who wants the same form has to add it.
void TFrmMain::setCurrentFolder(std::string folder) {
    currentFolder_ = std::move(folder);
}

// The window takes ownership and drops the transport it had. The new one must not be null, because
// the mail methods use it without a test.
void TFrmMain::setMailTransport(std::unique_ptr<mail::MailTransport> transport) {
    mail_ = std::move(transport);
}

// Counts from 1, so that 0 is free for "not one of the five". eventFilter relies on this when a
// button's parent is no tool bar and the cast yields null.
int TFrmMain::toolBarNumber(const QToolBar* bar) const {
    const auto it = std::find(ToolBars.begin(), ToolBars.end(), bar);
    return it == ToolBars.end() ? 0 : static_cast<int>(it - ToolBars.begin()) + 1;
}

// Runs once, at the end of the constructor. It sets the starting state from the settings and gives
// the bars their designed layout; the stored layout waits for FormShow.
void TFrmMain::FormCreate() {
    NewDocCount = 0;
    FFirstShow = 1;
    if (dataModule_.loadCalculationSettings) {
        dataModule_.loadCalculationSettings();
    }
    TaxPriceDecimals = 1;

    // Installed on the application, the filter sees the events of all its widgets, dialogs
    // included. AppMessageHook therefore tests whether this window is the active one.
    qApp->installEventFilter(this);
    // The first hook captures this window, so the hooks returned here are kept and put back by the
    // destructor. The same goes for the file prompter below.
    previousGuideHooks_ = core::setInputGuideHooks(
        {[this](int panel, const std::string& text) { setPanelText(panel, qs(text)); },
         [] {
             estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
             return w != nullptr && w->entryState().FGridEditing && w->lineState() == db::TableState::Browse;
         }});
    previousPrompter_ = core::setFileOpPrompter(core::desktopFileOpPrompter(this));
    if (auto* app = qobject_cast<ui::Application*>(qApp)) {
        app->setExceptionMessage<db::KeyViolation>("ｺｰﾄﾞ番号が重複しています");
        // The sessions are collected anew on each call, not once here, so a data module that is
        // created or freed later is taken into account; without one the list is empty.
        masters::InstallRowConflictHandlers(*app, [] {
            std::vector<db::Session*> sessions;
            if (core::FrmDbm != nullptr) {
                sessions = {&core::FrmDbm->Session1, &core::FrmDbm->Session2, &core::FrmDbm->Session0};
            }
            return sessions;
        });
    }

    PasteAvailable = false;
    UndoAvailable = false;

    const core::SettingsRegistry registry;
    SaveAsNameSource = static_cast<std::uint8_t>(registry.IniFName());

    const settings::IniFile ini(os::settingsFolder() + std::string(os::kSettingsFileName));
    if (const std::string dataDir = ini.readString("Path", "DatDir"); !dataDir.empty()) {
        // The error code form does not throw, so a folder that is missing or out of reach just
        // leaves the current folder empty. The file dialogs then keep their own starting folder.
        if (std::error_code ec; std::filesystem::is_directory(dataDir, ec)) {
            currentFolder_ = os::includeTrailingSeparator(dataDir);
        }
    }
    if (!currentFolder_.empty()) {
        OpenDialog1->setDirectory(qs(currentFolder_));
        SaveDlg1->setDirectory(qs(currentFolder_));
    }

    // The designed widths are not forced, hence false. The stored layout passes true in FormShow,
    // once there are widths saved from an earlier run.
    applyBarLayout(designedBarLayout(), false);
    setCaptions(false);
    DisableDocumentButtons();

    MnAutoG->setChecked(registry.AutoG());
    // With the automatic guide on, the two items that show a guide by hand are off; this sets the
    // starting state to match the check.
    MIGide1->setEnabled(!MnAutoG->isChecked());
    MIGide2->setEnabled(!MnAutoG->isChecked());
    TableInputMode = registry.DEdit() ? 1 : 0;
    LabourFactorKind = static_cast<std::uint8_t>(registry.KakeKu());
    // The panel text is made from LabourFactorKind, so this has to follow the line that reads it.
    ShowKakeKuStatus();
    const bool statusBar = registry.StBar();
    StBar1->setVisible(statusBar);
    MnStatus->setChecked(statusBar);
    SpDEdit->setChecked(TableInputMode == 1);
}

void TFrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event again when it is restored or shown anew; the flag lets FormShow
    // run for the first one alone.
    if (FFirstShow == 1) {
        FormShow();
    }
}

void TFrmMain::FormShow() {
    // Cleared before anything else: opening files can run dialogs and their event loops, and a
    // show event in between must not start this method again.
    FFirstShow = 0;
    openCommandLine(CommandLine);
    BarLayout layout = layout_;
    const auto stored = core::SettingsRegistry().BarInfo();
    // The zero bytes merely fill the place when nothing is stored: the test of stored comes first
    // in the condition, so they are not decoded.
    const auto bytes = stored ? stored->toBytes() : std::array<std::uint8_t, kBarInfoSize>{};
    if (stored && applyBarInfo(std::string(bytes.begin(), bytes.end()), layout)) {
        if (layout.captions) {
            // MnShowCapClick turns the check over, so it is put off first to end up on. Layouts
            // without captions need no step here, because FormCreate has already switched them
            // off.
            MnShowCap->setChecked(false);
            MnShowCapClick(MnShowCap);
        }
        applyBarLayout(layout, true);
    }
    const std::array<QAction*, kBandCount> items{SBStnd, SBKai, SBHani, SBTan, SBToku};
    for (std::size_t i = 0; i < kBandCount; ++i) {
        // isHidden gives a bar's own setting; isVisible would also depend on whether the window
        // around it is on the screen.
        items[i]->setChecked(!ToolBars[i]->isHidden());
    }
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Returns false as soon as one document refuses to close; documents closed before that stay
// closed, but snapshots, guides and settings are untouched. The clean-up below runs after the last
// document has gone, while the window is still there for the bar layout to be read.
bool TFrmMain::FormClose() {
    // Each document may ask to save; a cancelled question keeps the program running.
    for (;;) {
        QMdiSubWindow* child = MdiArea->activeSubWindow();
        // The active document is asked first, then the first one not hidden. Hidden children are
        // passed over, since a child that is merely hidden on closing would otherwise be found
        // again without end.
        if (child == nullptr || child->isHidden()) {
            const auto children = MdiArea->subWindowList();
            const auto open = std::find_if(children.begin(), children.end(),
                                           [](const QMdiSubWindow* w) { return !w->isHidden(); });
            child = open == children.end() ? nullptr : *open;
        }
        if (child == nullptr) {
            break;
        }
        // An Abort thrown while a document closes means the same as a refused close, so it ends
        // here and the program goes on.
        try {
            if (!child->close()) {
                return false;
            }
        } catch (const ui::Abort&) {
            return false;
        }
        // Handles the events queued by the close before the next document is looked for.
        QCoreApplication::processEvents();
    }

    if (const std::string work = dataModule_.workFolder ? dataModule_.workFolder() : std::string();
        !work.empty()) {
        for (const char* snapshot : {"temp001.dat", "temp002.dat"}) {
            std::error_code ec;  // a missing snapshot is no error
            std::filesystem::remove(std::filesystem::path(work) / snapshot, ec);
        }
    }

    freeGuides();
    try {
        core::SettingsRegistry registry;
        // These values are the ones FormCreate and FormShow read at the next start. The status bar
        // is stored by isHidden, its own setting, not by whether it happens to be on the screen.
        BarLayout layout = barLayout();
        layout.captions = MnShowCap->isChecked();
        const std::string bytes = encodeBarInfo(layout);
        registry.setBarInfo(core::ToolBarLayout::fromBytes(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        registry.setAutoG(MnAutoG->isChecked());
        registry.setStBar(!StBar1->isHidden());
    } catch (const std::exception& e) {
        // The program still ends; the next start shows the layout last stored.
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }

    if (const std::string backup = dataModule_.backupFolder ? dataModule_.backupFolder() : std::string();
        !backup.empty()) {
        purgeRecoveryCopies(backup, QDate::currentDate());
    }
    return true;
}

void TFrmMain::Exit1Click() {
    close();
}

void TFrmMain::About1Click() {
    TFrmSpr about(this);
    // Shown on request it is a dialog that takes the keys, so that Esc closes it: some window
    // managers give a splash window no keys at all.
    about.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    about.setFocusPolicy(Qt::StrongFocus);
    about.exec();
}

// SpBtn3, SpBtn4, SpHyo and SpAuto are left alone, because they work without an estimate. SpTree
// also loses its check, while SpDEdit keeps the input mode it shows. From index 2 on, whole bars
// are put off.
void TFrmMain::DisableDocumentButtons() {
    for (QAction* button : {SpSave, SpPrt, SpUekai, SpSitakai, SpHaba, SpKin, SpKinSet, SpSai, SpFuku, SpMail,
                            SpDEdit, SpTree, SpPEdit, SpFuEdit}) {
        button->setEnabled(false);
    }
    SpTree->setChecked(false);
    for (std::size_t bar = 2; bar < kBandCount; ++bar) {
        for (QAction* button : ToolBars[bar]->actions()) {
            button->setEnabled(false);
        }
    }
}

// Called through a timer, so the situation is tested again: if an estimate is visible by now, its
// buttons and panel texts must stay.
void TFrmMain::clearWithoutDocument() {
    for (const QMdiSubWindow* window : MdiArea->subWindowList()) {
        if (estimate::EstimateWindowOf(window->widget()) != nullptr && window->isVisible()) {
            return;
        }
    }
    DisableDocumentButtons();
    setPanelText(0, {});
    setPanelText(1, {});
}

void TFrmMain::ShowKakeKuStatus() {
    // Kind 0 stands for no fixed number: 0 shows "歩掛 選択", 2 shows "歩掛 2". Call this after each
    // change of LabourFactorKind, since nothing here watches it.
    setPanelText(3,
                 LabourFactorKind != 0 ? qs("歩掛 ") + QString::number(LabourFactorKind) : qs("歩掛 選択"));
}

// Expects the check as it was before the click and turns it over: unchecked on entry gives
// captions on. A caller that wants a certain state sets the opposite check first, as FormShow
// does.
void TFrmMain::MnShowCapClick(QAction* sender) {
    const bool on = !sender->isChecked();
    MnShowCap->setChecked(on);
    setCaptions(on);
}

// Works like MnShowCapClick, from the old check; the connection in createMenus undoes Qt's change
// before calling it.
void TFrmMain::MnStatusClick(QAction* sender) {
    const bool on = !sender->isChecked();
    MnStatus->setChecked(on);
    StBar1->setVisible(on);
}

// Runs each time the menu is about to open and reads the checks from the windows themselves,
// because trees, guides and the status bar can change by other ways than this menu.
void TFrmMain::MnShowClick() {
    MnTree->setEnabled(!MdiArea->subWindowList().isEmpty());
    MnImage->setEnabled(false);
    // The current estimate counts just when it is the widget of the active child. If another kind
    // of child is active, MnTree keeps its last check and MnImage stays off.
    if (estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
        MdiArea->activeSubWindow() != nullptr && w != nullptr &&
        MdiArea->activeSubWindow()->widget() == w->widget()) {
        MnTree->setChecked(w->treeShown());
        MnImage->setEnabled(w->shownPage() == estimate::EstimateWindow::Page::Detail);
    }
    MIGide1->setChecked(guides::FrmGid != nullptr && guides::FrmGid->isVisible());
    MIGide2->setChecked(guides::FrmGid2 != nullptr && guides::FrmGid2->isVisible());
    MnStatus->setChecked(!StBar1->isHidden());
}

void TFrmMain::MnImageClick() {
    estimate::EstimateWindow* window = estimate::CurrentEstimateWindow();
    if (window == nullptr) {
        return;
    }
    // The picture dialog reads and writes the current line's picture through the line table.
    db::Table& lines = window->document().TblMei;
    // An inactive or empty table has no current line whose picture could be shown; active is
    // tested first, so the emptiness of a closed table is not asked for.
    if (!lines.active() || lines.isEmpty()) {
        return;
    }
    TFrImage dialog(lines, this);
    dialog.LoadImage();
    dialog.setWindowTitle(qs(lines.field("fMei").asString()));
    window->runDialog(dialog);
}

// Here Qt's new check is used as it is: checked means show the bar, in contrast to MnShowCapClick.
// The array must keep the order of ToolBars, and another sender is ignored.
void TFrmMain::SBStndClick(QAction* sender) {
    const std::array<QAction*, kBandCount> items{SBStnd, SBKai, SBHani, SBTan, SBToku};
    const auto it = std::find(items.begin(), items.end(), sender);
    if (it != items.end()) {
        ToolBars[static_cast<std::size_t>(it - items.begin())]->setVisible(sender->isChecked());
    }
}

// The flag is also read by eventFilter, which holds back tool tips while captions are on, and by
// barLayout. Change the captions through this method so that the three agree.
void TFrmMain::setCaptions(bool on) {
    captionsOn_ = on;
    for (QToolBar* bar : ToolBars) {
        bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        for (QAction* button : bar->actions()) {
            QWidget* widget = bar->widgetForAction(button);
            if (widget == nullptr) {
                continue;
            }
            if (on) {
                // setFixedSize sets both the least and the greatest size, so both have to be
                // lifted, or the caption would be cut to the 25-pixel button.
                widget->setMinimumSize(0, 0);
                widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            } else {
                widget->setFixedSize(kButtonSize, kButtonSize);
            }
        }
    }
}

// The list is built afresh whenever the menu opens, so titles, order and the active mark are
// current. removeAction takes an item out without destroying it; deleteLater does that once no
// event is using it.
void TFrmMain::fillWindowList() {
    for (QAction* item : windowListItems_) {
        MnWindow->removeAction(item);
        item->deleteLater();
    }
    windowListItems_.clear();
    const auto children = MdiArea->subWindowList();
    int number = 0;
    for (QMdiSubWindow* child : children) {
        if (child->isHidden()) {
            continue;
        }
        if (number == 0) {
            // The separator is added with the first visible window and kept in the same list, so
            // it goes with the items and an empty list leaves no stray line.
            windowListItems_.push_back(MnWindow->addSeparator());
        }
        ++number;
        QAction* item = MnWindow->addAction(QStringLiteral("&%1 %2").arg(number).arg(child->windowTitle()));
        item->setCheckable(true);
        item->setChecked(child == MdiArea->activeSubWindow());
        connect(item, &QAction::triggered, MdiArea, [this, child] { MdiArea->setActiveSubWindow(child); });
        windowListItems_.push_back(item);
    }
}

BarLayout TFrmMain::barLayout() const {
    // Visible tool bars are read from the screen, row by row; a hidden one keeps its band. Before
    // the window is laid out there is nothing to read but the layout last applied.
    if (!isVisible()) {
        BarLayout layout = layout_;
        layout.captions = captionsOn_;
        for (Band& band : layout.bands) {
            band.visible = !ToolBars[static_cast<std::size_t>(band.toolBar - 1)]->isHidden();
        }
        return layout;
    }
    struct Placed {
        int toolBar;
        QRect geometry;
    };
    std::vector<Placed> shown;
    for (std::size_t i = 0; i < kBandCount; ++i) {
        if (!ToolBars[i]->isHidden()) {
            shown.push_back({static_cast<int>(i) + 1, ToolBars[i]->geometry()});
        }
    }
    // Sorts into reading order, by row first and then from left to right.
    std::stable_sort(shown.begin(), shown.end(), [](const Placed& a, const Placed& b) {
        return a.geometry.y() != b.geometry.y() ? a.geometry.y() < b.geometry.y()
                                                : a.geometry.x() < b.geometry.x();
    });

    BarLayout layout = layout_;
    layout.captions = captionsOn_;
    auto next = shown.begin();
    int previousY = 0;
    bool first = true;
    // Each shown band takes the next bar in screen order. If bar 2 is hidden in the order 1 2 3 4
    // 5 and bar 3 was dragged to the front, shown is 3 1 4 5 and the bands become 3 2 1 4 5. The
    // bands must name each bar once: then there are as many shown bands as entries, and next does
    // not run past the end.
    for (Band& band : layout.bands) {
        const QToolBar* bar = ToolBars[static_cast<std::size_t>(band.toolBar - 1)];
        if (bar->isHidden()) {
            band.visible = false;
        } else {
            band.toolBar = next->toolBar;
            band.visible = true;
            // A bar starts a new row when its top differs from that of the bar before: tops of 0,
            // 0 and 30 give a break before the third. The first shown bar has none.
            band.breakBefore = !first && next->geometry.y() != previousY;
            previousY = next->geometry.y();
            first = false;
            ++next;
        }
        // band.toolBar may just have been changed, so the width is that of the bar now in the
        // band.
        band.width = ToolBars[static_cast<std::size_t>(band.toolBar - 1)]->width() + kBandMargin;
    }
    return layout;
}

// Rebuilds the top area from nothing, since bars are placed in the order they are added. The
// layout must name each bar once, by numbers from 1; it is kept in layout_ as the base barLayout
// starts from.
void TFrmMain::applyBarLayout(const BarLayout& layout, bool withWidths) {
    for (QToolBar* bar : ToolBars) {
        // The break is found through the bar that follows it, so it has to go while that bar is
        // still in place.
        removeToolBarBreak(bar);
        removeToolBar(bar);
    }
    for (std::size_t i = 0; i < kBandCount; ++i) {
        const Band& band = layout.bands[i];
        QToolBar* bar = ToolBars[static_cast<std::size_t>(band.toolBar - 1)];
        if (band.breakBefore && i > 0) {
            addToolBarBreak(Qt::TopToolBarArea);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        // removeToolBar has hidden the bar, so even a bar that was on the screen needs its
        // visibility set again.
        bar->setVisible(band.visible);
        if (withWidths) {
            bar->setMinimumWidth(toolBarWidthOf(band));
        }
    }
    layout_ = layout;
}

// Returning true stops an event from reaching its widget. Tool tips are stopped just for buttons
// sitting directly on one of the five bars; other widgets keep theirs.
bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && captionsOn_) {
        // Hints are shown only while the buttons carry no captions.
        if (auto* button = qobject_cast<QToolButton*>(watched);
            button != nullptr && toolBarNumber(qobject_cast<QToolBar*>(button->parentWidget())) != 0) {
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        return AppMessageHook(watched, event);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Returns true when the key has been replaced and false to let the event go on unchanged. It acts
// only while this window is active and the active child holds the current document, so Enter in
// dialogs and other windows keeps its usual meaning.
bool TFrmMain::AppMessageHook(QObject* receiver, QEvent* event) {
    const QMdiSubWindow* child = MdiArea->activeSubWindow();
    if (child == nullptr || !CurrentDocument || QApplication::activeWindow() != this) {
        return false;
    }
    DocumentWindow* document = CurrentDocument();
    if (document == nullptr || document->documentWidget() != child->widget()) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A left click in the data grid resets the remembered key to 0; the click itself still
        // goes on to the grid.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            document->focusedControlKind() == FocusKind::DataGrid) {
            document->setLastKey(0);
        }
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    const auto translated = translateEnter(
        EnterContext{document->focusedControlKind(), document->tableInput(), document->tableFormChecked(),
                     document->detailInserting(), document->errorColumn()});
    if (!translated) {
        return false;
    }
    // The key is recorded before it is sent, so that the document can already see it while
    // handling the replacement. With kKeyEnter the original event simply goes on.
    document->setLastKey(*translated);
    if (*translated == kKeyEnter) {
        return false;
    }
    // The key goes on as the translated key to the same receiver.
    QKeyEvent replacement(QEvent::KeyPress, *translated == kKeyDown ? Qt::Key_Down : Qt::Key_Tab,
                          key->modifiers() & ~Qt::KeypadModifier);
    // sendEvent delivers at once and does not take ownership, so a local event will do. The
    // replacement passes this filter again but is neither Return nor Enter, so it is not
    // translated twice.
    QCoreApplication::sendEvent(receiver, &replacement);
    return true;
}

// With ui::Application the error goes to its handler and the program continues; under another
// application object it is thrown on to the caller. The pointer must hold an exception, as
// rethrowing an empty one is undefined.
void TFrmMain::AppExceptionHook(QObject* /*sender*/, std::exception_ptr error) {
    if (auto* app = qobject_cast<ui::Application*>(qApp)) {
        app->handleException(error);
        return;
    }
    std::rethrow_exception(error);
}

// Mode 1 sends the attachment without a body; other modes send the lines and ignore the
// attachment. The path is made absolute because the mail program need not share this process's
// current folder.
void TFrmMain::SendMapiMail(const std::vector<std::string>& lines, const std::string& subject,
                            std::int16_t mode, const std::string& attachment) {
    const bool attach = mode == 1;
    const std::string file =
        attach ? QFileInfo(qs(attachment)).absoluteFilePath().toStdString() : std::string();
    const std::vector<std::string> kept = attach ? std::vector<std::string>{} : lines;
    // Told when the mail program refuses the message, which may be after this returned.
    const auto refused = [window = QPointer<TFrmMain>(this), kept, file] {
        if (window) {
            ui::messageBox("MAPIﾛｸﾞｵﾝ ｴﾗｰ" + window->mailKeptNote(kept, file), ui::MessageKind::Error);
        }
    };
    // A missing mail program or an immediate failure is reported here; a refusal that comes later
    // arrives through the callback handed to compose.
    if (!mail_->present() || !mail_->compose(mail::xdgEmailArguments(subject, kept, file), refused)) {
        refused();
    }
}

// Besides making the text, this writes the body to a file when there is no attachment. An
// attachment is already on disk and is just named, and with neither attachment nor lines the note
// is empty.
std::string TFrmMain::mailKeptNote(const std::vector<std::string>& lines,
                                   const std::string& attachment) const {
    if (!attachment.empty()) {
        return "\r\nﾒｰﾙｿﾌﾄに渡せませんでした。ﾌｧｲﾙは\r\n" + attachment + "\r\nに保存されています。";
    }
    if (lines.empty()) {
        return {};
    }
    // Without a current folder the body goes to the home folder, so that the text of the mail is
    // not lost.
    const std::string folder = currentFolder_.empty() ? QDir::homePath().toStdString() : currentFolder_;
    if (const auto saved = SaveMailBody(folder, lines)) {
        return "\r\nﾒｰﾙｿﾌﾄに渡せませんでした。本文を\r\n" + *saved + "\r\nに保存しました。";
    }
    return "\r\nﾒｰﾙｿﾌﾄに渡せませんでした。本文を " + folder + " に保存できません。";
}

bool TFrmMain::mailProgramPresent() const {
    return mail_->present();
}

// The result is 0 in either case; a failure is told by the message box, which may appear after the
// return. The lines are copied into the callback so they can still be saved then.
std::int16_t TFrmMain::SendMailto(const std::vector<std::string>& lines, const std::string& subject) {
    const auto refused = [window = QPointer<TFrmMain>(this), lines] {
        if (window) {
            ui::messageBox("メール送信に失敗しました。" + window->mailKeptNote(lines, {}),
                           ui::MessageKind::Error);
        }
    };
    if (!mail_->openUrl(mail::buildMailto(subject, lines), refused)) {
        refused();
    }
    return 0;
}

bool TFrmMain::PrinterSetup() {
    return printing::PrinterSetup(this, PrtDlg1);
}

// Sets all three values of PrtDlg1 before the dialog, so earlier choices do not carry over.
bool TFrmMain::PrinterSetupAllPages() {
    PrtDlg1 = {0, 0, 1};
    return PrinterSetup();
}

// Resets just the page range; the third value of PrtDlg1 stays as it was, unlike in
// PrinterSetupAllPages.
bool TFrmMain::PrinterSetupFromStart() {
    PrtDlg1.FromPage = 0;
    PrtDlg1.ToPage = 0;
    return PrinterSetup();
}

bool TFrmMain::IsValidFileName(const std::string& name) const {
    return isValidFileName(name);
}

}  // namespace shell
