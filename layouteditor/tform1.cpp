/*
 * Builds the design window, keeps its controls in step with Layout and State, and runs the program
 * around it. The constructor creates the widgets first and then lets FormCreate fill them, because
 * the later steps write into boxes, panels and bands that must already exist. A page change runs
 * through PageDesignConfirmed or UndoPageChange: the layout changes, paper_ and bands_ are worked
 * out again from it, and placeBands moves the widgets to match. State.CurrentLayout, counted from
 * 1, decides which layout the bands, the menu and the status bar show. RunEditor owns the
 * application, the signal handling and the window, and relies on their order of destruction.
 */
#include "layouteditor/tform1.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "layouteditor/layoutfiles.h"
#include "layouteditor/selectionfont.h"
#include "platform/os/programs.h"
#include "platform/ui/application.h"
#include "platform/ui/translations.h"

namespace layouteditor {

namespace {

// The status panel of the report kind and layout name, at least this wide.
constexpr int kLayoutNamePanel = 1;
constexpr int kLayoutNamePanelWidth = 220;

}  // namespace

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The sizes are kept as text because the box is searched by text in FormCreate and read back with
// toInt in Combo1Change, so an entry has to be a plain decimal number.
constexpr std::array<const char*, 16> kFontSizes = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                                    "20", "22", "24", "26", "28", "36", "48", "72"};

// The button refuses the focus, so a click on it leaves controlHasFocus as it was and the wheel
// goes on scrolling the page. The caption is read as UTF-8, the object name as Latin-1.
QToolButton* toolButton(QToolBar* bar, const char* name, const char* caption, bool enabled) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(enabled);
    bar->addWidget(button);
    return button;
}

// An item without a shortcut gets the empty key sequence, which binds no key. The object name is
// more than a label for the page items: MnPg1Click reads the layout number out of it.
QAction* menuItem(QMenu* menu, const char* name, const char* caption, bool enabled,
                  QKeySequence shortcut = {}) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

// The x position is final, 54 - 14 - 4 = 36, which leaves 4 pixels between the marker and the
// ruler's right edge. The y position of 0 holds only until placeBands moves the marker to its
// band.
BandMarker* marker(QWidget* ruler, const char* name, const char* letter, const QColor& colour) {
    auto* mark = new BandMarker(QString::fromLatin1(letter), colour, ruler);
    mark->setObjectName(QString::fromLatin1(name));
    mark->setGeometry(kRulerWidth - kMarkerSize - 4, 0, kMarkerSize, kMarkerSize);
    return mark;
}

}  // namespace

// The order matters: FormCreate fills the font boxes, writes to the status bar, changes the View
// menu and places the bands, so the four create steps before it must have made those widgets.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaptionPrefix) + QString::fromUtf8(kUntitled));
    // The window itself takes the focus that leaves the font boxes, so the wheel scrolls the page.
    setFocusPolicy(Qt::StrongFocus);
    createToolBar();
    createMenus();
    createSurface();
    createStatusBar();
    FormCreate();
    CreateDesignSurface();
    CreateObjectCommands();
    CreateEditCommands();
}

TForm1::~TForm1() {
    // The surface's filter calls into this window; the children's events while they go must not
    // reach a window already half destroyed.
    delete SurfaceEventFilter;
    SurfaceEventFilter = nullptr;
    // The hosts show objects of Layout, which goes before the child widgets do.
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ClearHosts();
    }
}

void TForm1::createToolBar() {
    Panel1 = addToolBar(QStringLiteral("Panel1"));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMovable(false);
    Panel1->setFloatable(false);
    // The main window's own context menu offers to hide a tool bar through this action; disabled,
    // it cannot take the bar away.
    Panel1->toggleViewAction()->setEnabled(false);
    // Preview, object information, creation tools and text styles come with the commands
    // behind them; until then their buttons stay disabled.
    BtNew = toolButton(Panel1, "BtNew", "新規作成", true);
    BtOpen = toolButton(Panel1, "BtOpen", "開く", true);
    BtSave = toolButton(Panel1, "BtSave", "上書き保存", true);
    connect(BtNew, &QToolButton::clicked, this, &TForm1::New1Click);
    connect(BtOpen, &QToolButton::clicked, this, &TForm1::Open1Click);
    connect(BtSave, &QToolButton::clicked, this, &TForm1::Save1Click);
    Panel1->addSeparator();
    SpPre = toolButton(Panel1, "SpPre", "ﾌﾟﾚﾋﾞｭｰ", true);
    connect(SpPre, &QToolButton::clicked, this, [this] { SpPreClick(SpPre); });
    SpPage = toolButton(Panel1, "SpPage", "ﾍﾟｰｼﾞ 設定", true);
    connect(SpPage, &QToolButton::clicked, this, &TForm1::PrintSetup1Click);
    SpKou = toolButton(Panel1, "SpKou", "印刷項目 情報", false);
    Panel1->addSeparator();
    // The group keeps one tool checked at a time, so checking one button releases the one before
    // it.
    ToolGroup = new QButtonGroup(this);
    ToolGroup->setExclusive(true);
    SpBtn7 = toolButton(Panel1, "SpBtn7", "選択", true);
    SpObj1 = toolButton(Panel1, "SpObj1", "文字 作成", false);
    SpObj2 = toolButton(Panel1, "SpObj2", "印刷項目 作成", false);
    SpObj3 = toolButton(Panel1, "SpObj3", "図形 作成", false);
    SpObj4 = toolButton(Panel1, "SpObj4", "絵 読込", false);
    SpObj5 = toolButton(Panel1, "SpObj5", "罫線 作成", false);
    SpObj6 = toolButton(Panel1, "SpObj6", "明細ｸﾞﾘｯﾄﾞ 作成", false);
    // Unlike the other tools this one is not added to the bar. It is a hidden, disabled child of
    // the bar that still belongs to ToolGroup.
    SpObj7 = new QToolButton(Panel1);
    SpObj7->setObjectName(QStringLiteral("SpObj7"));
    SpObj7->setVisible(false);
    SpObj7->setEnabled(false);
    for (QToolButton* b : {SpBtn7, SpObj1, SpObj2, SpObj3, SpObj4, SpObj5, SpObj6, SpObj7}) {
        b->setCheckable(true);
        ToolGroup->addButton(b);
    }
    SpBtn7->setChecked(true);
    // The tools act on the press, not on the click. The handler checks the button at once, and the
    // release cannot uncheck it again, because an exclusive group refuses to uncheck its checked
    // button.
    connect(SpBtn7, &QToolButton::pressed, this, &TForm1::SpBtn7MouseDown);
    for (QToolButton* b : {SpObj1, SpObj2, SpObj3, SpObj4, SpObj5, SpObj6}) {
        connect(b, &QToolButton::pressed, this, [this, b] { SpObj1MouseDown(b); });
    }
    Panel1->addSeparator();
    Combo1 = new QComboBox(Panel1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setToolTip(QStringLiteral("ﾌｫﾝﾄ 名"));
    Combo1->setMinimumContentsLength(14);
    Panel1->addWidget(Combo1);
    Combo2 = new QComboBox(Panel1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setToolTip(QStringLiteral("ﾌｫﾝﾄ ｻｲｽﾞ"));
    Panel1->addWidget(Combo2);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so the
    // preselection in FormCreate does not apply a font to anything.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1Change(Combo1); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo1Change(Combo2); });
    SpBold = toolButton(Panel1, "SpBold", "太字", false);
    SpIt = toolButton(Panel1, "SpIt", "斜体", false);
    SpUnder = toolButton(Panel1, "SpUnder", "下線", false);
    SpLeft = toolButton(Panel1, "SpLeft", "左", false);
    SpCenter = toolButton(Panel1, "SpCenter", "中央", false);
    SpRight = toolButton(Panel1, "SpRight", "右", false);
    for (QToolButton* b : {SpBold, SpIt, SpUnder}) {
        b->setCheckable(true);
    }
}

void TForm1::createMenus() {
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("ﾌｧｲﾙ"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = menuItem(File1, "New1", "新規作成", true, QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = menuItem(File1, "Open1", "開く", true, QKeySequence(Qt::CTRL | Qt::Key_O));
    Save1 = menuItem(File1, "Save1", "上書き保存", true, QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = menuItem(File1, "SaveAs1", "名前をつけて保存", true);
    connect(New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TForm1::SaveAs1Click);
    File1->addSeparator();
    PrintSetup1 = menuItem(File1, "PrintSetup1", "ﾍﾟｰｼﾞ設定(&R)...", true);
    connect(PrintSetup1, &QAction::triggered, this, &TForm1::PrintSetup1Click);
    Print1 = menuItem(File1, "Print1", "印刷(&P)...", true);
    connect(Print1, &QAction::triggered, this, &TForm1::Print1Click);
    File1->addSeparator();
    Exit1 = menuItem(File1, "Exit1", "終了", true);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    Edit1 = bar->addMenu(QStringLiteral("編集"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Undo1 = menuItem(Edit1, "Undo1", "元に戻す", false, QKeySequence(Qt::CTRL | Qt::Key_Z));
    Edit1->addSeparator();
    Cut1 = menuItem(Edit1, "Cut1", "切り取り", false, QKeySequence(Qt::CTRL | Qt::Key_X));
    Copy1 = menuItem(Edit1, "Copy1", "ｺﾋﾟｰ", false, QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = menuItem(Edit1, "Paste1", "貼り付け", false, QKeySequence(Qt::CTRL | Qt::Key_V));
    Edit1->addSeparator();
    MnBrng = menuItem(Edit1, "MnBrng", "前面に移動", false);
    MnSend = menuItem(Edit1, "MnSend", "背面に移動", false);
    Edit1->addSeparator();
    MnGrid = menuItem(Edit1, "MnGrid", "ｸﾞﾘｯﾄﾞの設定(&I)...", false);
    MnSnap = menuItem(Edit1, "MnSnap", "ｸﾞﾘｯﾄﾞに吸着(&G)", false);
    MnSnap->setCheckable(true);
    MnSnap->setChecked(true);
    MnYose = menuItem(Edit1, "MnYose", "位置合わせ(&A)...", false);

    Text1 = bar->addMenu(QStringLiteral("文字"));
    Text1->setObjectName(QStringLiteral("Text1"));
    MnLeft = menuItem(Text1, "MnLeft", "左揃え", false);
    MnCenter = menuItem(Text1, "MnCenter", "中揃え", false);
    MnRight = menuItem(Text1, "MnRight", "右揃え", false);
    Text1->addSeparator();
    MnFont = menuItem(Text1, "MnFont", "ﾌｫﾝﾄ(&F)...", false);

    View1 = bar->addMenu(QStringLiteral("表示"));
    View1->setObjectName(QStringLiteral("View1"));
    PageGroup = new QActionGroup(this);
    PageGroup->setExclusive(true);
    for (int n = 1; n <= kLayoutCount; ++n) {
        const std::string name = "MnPg" + std::to_string(n);
        // The namespace is spelled out because the member UpdateLayoutMenu hides the free function
        // of the same name. Items 1 and 2 start enabled and keep that state; UpdateLayoutMenu
        // decides about the items from 3 on.
        QAction* item =
            menuItem(View1, name.c_str(), layouteditor::UpdateLayoutMenu(Layout, n).Caption.c_str(), n <= 2);
        item->setCheckable(true);
        PageGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { MnPg1Click(item); });
        // Layout numbers start at 1 and the array at 0, so layout n is found at n - 1 here and
        // wherever MnPg is used.
        MnPg[static_cast<std::size_t>(n - 1)] = item;
    }
    MnPg[0]->setShortcut(QKeySequence(Qt::Key_F9));
    MnPg[1]->setShortcut(QKeySequence(Qt::Key_F10));
    // Matches State.CurrentLayout, which FormCreate sets to 1.
    MnPg[0]->setChecked(true);
    View1->addSeparator();
    // Without a selection it says what to select, as its tool button does.
    MnInfo = menuItem(View1, "MnInfo", "ｵﾌﾞｼﾞｪｸﾄ情報(&I)...", true, QKeySequence(Qt::Key_F11));

    Help1 = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ"));
    Help1->setObjectName(QStringLiteral("Help1"));
    SearchforHelpOn1 = menuItem(Help1, "SearchforHelpOn1", "トピックの検索(&H)", true);
    connect(SearchforHelpOn1, &QAction::triggered, this, &TForm1::SearchforHelpOn1Click);
    // Without a help file the item would do nothing.
    SearchforHelpOn1->setEnabled(HelpFilePath().has_value());

    PopMenu1 = new QMenu(this);
    PopMenu1->setObjectName(QStringLiteral("PopMenu1"));
    PnInfo = menuItem(PopMenu1, "PnInfo", "ｵﾌﾞｼﾞｪｸﾄ情報", false);
    PopMenu1->addSeparator();
    PnCut = menuItem(PopMenu1, "PnCut", "切り取り", false);
    PnCopy = menuItem(PopMenu1, "PnCopy", "ｺﾋﾟｰ", false);
    PnPaste = menuItem(PopMenu1, "PnPaste", "貼り付け", false);
    PopMenu1->addSeparator();
    PnFront = menuItem(PopMenu1, "PnFront", "前面に移動", false);
    PnBack = menuItem(PopMenu1, "PnBack", "背面に移動", false);
    PopMenu1->addSeparator();
    PnYose = menuItem(PopMenu1, "PnYose", "位置合わせ", false);

    // A menu closed with Esc leaves the bar holding the keys, so that the arrows would walk the menus
    // again: once no menu is open any more, the keys go back to the design window and move the
    // selection.
    for (QAction* top : bar->actions()) {
        // A bar action without a menu yields null and is passed over.
        if (QMenu* menu = top->menu()) {
            connect(menu, &QMenu::aboutToHide, this, [this] {
                // The signal comes before the menu has gone, when it would still count as the
                // active popup. The zero timer puts the test off to the next turn of the event
                // loop. If the user moved on to a neighbouring menu, that one is the active popup
                // by then and the focus stays where it is.
                QTimer::singleShot(0, this, [this] {
                    if (QApplication::activePopupWidget() == nullptr && menuBar()->hasFocus()) {
                        setFocus(Qt::OtherFocusReason);
                    }
                });
            });
        }
    }
}

// The nesting sets the coordinates that placeBands uses: Surface holds the ruler Panel3 and the
// page panel Panel2, Panel2 holds the page QR1, and the bands lie on QR1. A band's position is
// therefore relative to the page and not to the ruler.
void TForm1::createSurface() {
    ScBox1 = new QScrollArea(this);
    ScBox1->setObjectName(QStringLiteral("ScBox1"));
    ScBox1->setFocusPolicy(Qt::NoFocus);
    ScBox1->setBackgroundRole(QPalette::Dark);
    ScBox1->setWidgetResizable(false);
    QPalette grey = ScBox1->palette();
    grey.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    ScBox1->setPalette(grey);
    setCentralWidget(ScBox1);

    // Created without a parent; setWidget below hands it to the scroll area, which owns it from
    // then on.
    Surface = new QWidget;
    Surface->setObjectName(QStringLiteral("Surface"));
    Panel3 = new FilledPanel(QColor(0xD4, 0xD0, 0xC8), Surface);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    RulerH = new QLabel(QStringLiteral("H"), Panel3);
    RulerH->setObjectName(QStringLiteral("RulerH"));
    RulerH->setGeometry(kRulerWidth - kMarkerSize - 4, 2, kMarkerSize, kMarkerSize);
    RulerH->setAlignment(Qt::AlignCenter);
    RulerH->setStyleSheet(QStringLiteral("color: black;"));
    SMark = marker(Panel3, "SMark", "S", QColor(0xFF, 0x00, 0xFF));
    DMark = marker(Panel3, "DMark", "D", QColor(0x00, 0x00, 0xFF));
    FMark = marker(Panel3, "FMark", "F", QColor(0x00, 0x80, 0x00));
    EMark = marker(Panel3, "EMark", "E", QColor(0x80, 0x00, 0x00));

    Panel2 = new QWidget(Surface);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    QR1 = new FilledPanel(Qt::white, Panel2);
    QR1->setObjectName(QStringLiteral("QR1"));
    QRBand1 = new DesignBand(kHeaderBand, QR1);
    QRBand1->setObjectName(QStringLiteral("QRBand1"));
    QRBand4 = new DesignBand(kTitleBand, QR1);
    QRBand4->setObjectName(QStringLiteral("QRBand4"));
    QRBand2 = new DesignBand(kDetailBand, QR1);
    QRBand2->setObjectName(QStringLiteral("QRBand2"));
    QRBand3 = new DesignBand(kFooterBand, QR1);
    QRBand3->setObjectName(QStringLiteral("QRBand3"));
    // A child of the detail band, so its top is measured from that band's upper edge and it
    // disappears when the band is hidden.
    markL1 = new RowLine(QRBand2);
    markL1->setObjectName(QStringLiteral("markL1"));
    markL1->hide();

    ScBox1->setWidget(Surface);
    // Wheel and context menu events over the page end up at the viewport. The filter sees them
    // before the scroll area does its own scrolling.
    ScBox1->viewport()->installEventFilter(this);
}

void TForm1::createStatusBar() {
    StBar1 = statusBar();
    StBar1->setObjectName(QStringLiteral("StBar1"));
    StBar1->setSizeGripEnabled(false);
    // One width per panel. The count must stay equal to the size of StBarPanels and to the bound
    // of 4 tested in StatusText and SetStatusText.
    constexpr std::array<int, 4> kWidths = {250, kLayoutNamePanelWidth, 180, 90};
    for (std::size_t i = 0; i < kWidths.size(); ++i) {
        auto* panel = new QLabel(StBar1);
        panel->setObjectName(QStringLiteral("StBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel, the dragged rectangle's place, takes the room the bar has left, and the
        // layout's name widens its panel (SetStatusText), so that neither text is cut.
        const bool last = i + 1 == kWidths.size();
        if (last || i == kLayoutNamePanel) {
            panel->setMinimumWidth(kWidths[i]);
        } else {
            panel->setFixedWidth(kWidths[i]);
        }
        StBar1->addWidget(panel, last ? 1 : 0);
        StBarPanels[i] = panel;
    }
}

void TForm1::FormCreate() {
    State.FocusRect = {};
    State.SavedRect = {};
    std::vector<std::string> installed;
    for (const QString& family : QFontDatabase::families()) {
        installed.push_back(family.toStdString());
    }
    for (const std::string& name : FontBoxNames(std::move(installed))) {
        Combo1->addItem(qs(name));
    }
    for (const char* size : kFontSizes) {
        Combo2->addItem(QString::fromLatin1(size));
    }
    // findText gives -1 for a name or size the box does not offer. The box then shows no choice,
    // and Combo1Change reads such an index as "leave this part alone".
    Combo1->setCurrentIndex(Combo1->findText(qs(Layout.DefaultFont.name)));
    Combo2->setCurrentIndex(Combo2->findText(QString::number(Layout.DefaultFont.size)));

    State.MouseState = 0;
    State.UndoKind = kUndoNone;
    State.ClipboardFilled = false;

    SetStatusText(1, QStringLiteral("見積書 設計 ： 1ﾍﾟｰｼﾞ"));
    // Must be set before PageDesignConfirmed below, which works out paper and bands for this
    // layout. The number is also used as an index after subtracting 1, so 0 would reach in front
    // of the table.
    State.CurrentLayout = 1;
    Layout.ReportKind = 1;

    try {
        State.SnapSize = ReadEditorSettings();
    } catch (const std::exception&) {
        // An unwritable settings store must not keep the editor from starting: the default snap.
        ui::logSecondaryError("zolrep: reading the editor's settings");
        State.SnapSize = 2;
    }
    // The error code overload does not throw, so neither a missing clipboard file nor one that
    // cannot be removed stops the start. Removing it agrees with ClipboardFilled being false.
    std::error_code ec;
    std::filesystem::remove(Work.Path(kClipboardFile), ec);

    FrmPage = new TFrmPage(Layout, State, PrtDlg1, this);
    PageDesignConfirmed();
    // Written after the confirmation, so that the page-data file holds the confirmed values.
    WriteCompactLayoutFile(Layout, PageDataPath(), true);
    ReportFolder = FindReportFolder();
    // Comes last, so that a fresh layout counts as unmodified whatever the steps above did to the
    // flag.
    State.LayoutModified = false;
}

void TForm1::Exit1Click() {
    // Closing the window, rather than quitting the application, sends the command through
    // closeEvent, which can still refuse it.
    close();
}

// The band numbers do not follow the digits in the widget names: the title band is QRBand4,
// although it is listed second, between header and detail, wherever the bands are walked.
DesignBand* TForm1::BandWidget(int band) const {
    switch (band) {
        case kHeaderBand:
            return QRBand1;
        case kDetailBand:
            return QRBand2;
        case kFooterBand:
            return QRBand3;
        case kTitleBand:
            return QRBand4;
        default:
            return nullptr;
    }
}

printables::DesignObjectHost* TForm1::HostOf(const std::string& name) const {
    for (const DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        if (auto* host = band->Host(name)) {
            return host;
        }
    }
    return nullptr;
}

// A panel number outside 0 to 3 gives an empty text here and is ignored by SetStatusText.
QString TForm1::StatusText(int panel) const {
    return panel >= 0 && panel < 4 ? StBarPanels[static_cast<std::size_t>(panel)]->text() : QString();
}

void TForm1::SetStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 4) {
        QLabel* label = StBarPanels[static_cast<std::size_t>(panel)];
        label->setText(text);
        if (panel == kLayoutNamePanel) {
            // The width follows the text in both directions. A name that needs 300 pixels raises
            // the minimum to 300, and a short one afterwards brings it back to 220.
            label->setMinimumWidth(std::max(kLayoutNamePanelWidth, label->sizeHint().width()));
        }
    }
}

// The layout number is the fifth character of the item's name: "MnPg3" has '3' at index 4 and
// selects layout 3. One digit is read, so the scheme carries no further than layout 9. A name that
// is too short or has no digit there changes nothing.
void TForm1::MnPg1Click(QAction* Sender) {
    const QString name = Sender->objectName();
    if (name.size() < 5 || !name[4].isDigit()) {
        return;
    }
    if (!State.Selection.empty()) {
        // Done while the old layout is still current, because the selected objects belong to it.
        ClearSelection();
    }
    State.CurrentLayout = static_cast<std::int16_t>(name[4].digitValue());
    // Needed for the direct calls with MnPg[0] after a page change or its undo, where no click has
    // checked the item.
    Sender->setChecked(true);
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ShowLayout(State.CurrentLayout);
    }
    ApplyPageBands();
    ShowReportKind(State.CurrentLayout);
}

// An empty name or a size of 0 tells the free function that this part stays as it is. Choosing 12
// in the size box passes an empty name and 12, so the font names of the targets are kept.
void TForm1::Combo1Change(QComboBox* Sender) {
    // Only the box the user changed: the other may show a font the target does not have.
    const std::string name =
        Sender == Combo1 && Combo1->currentIndex() >= 0 ? Combo1->currentText().toStdString() : std::string();
    const int size = Sender == Combo2 && Combo2->currentIndex() >= 0 ? Combo2->currentText().toInt() : 0;
    layouteditor::Combo1Change(Layout, State, name, size);
    // Takes the focus off the box, so that the wheel scrolls the page again instead of stepping
    // through the fonts.
    setFocus();
}

void TForm1::SpObj1MouseDown(QToolButton* Sender) {
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    Sender->setChecked(true);
    State.MouseState = 0;
}

void TForm1::SpBtn7MouseDown() {
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    SpBtn7->setChecked(true);
}

void TForm1::SearchforHelpOn1Click() {
    // A missing help file shows nothing, nor does a desktop that cannot open it.
    if (const auto help = HelpFilePath()) {
        os::openWithDesktop(*help);
    }
}

void TForm1::PrintSetup1Click() {
    // Separator and style are copied now because the confirmation overwrites them; the old values
    // decide below whether the date samples have to be rebuilt. The snapshot is taken before the
    // dialog for the same reason.
    const std::string separator = Layout.Page.EdKugiri;
    const int style = Layout.Page.rYMD1;
    PageSnapshot before = TakePageSnapshot(Layout);
    if (FrmPage->exec() != QDialog::Accepted) {
        // The dialog edited a copy: the layout still holds the values "pagedata.dat" was written
        // from, so the file is not read back over them.
        FrmPage->RebuildLayoutList();
        return;
    }
    // Counted before PageDesignConfirmed, which drops the objects of layouts no longer used. If 12
    // objects become 9, the counts differ and the change cannot be undone; with equal counts it is
    // recorded for undo.
    const std::size_t objects = Layout.ComponentCount();
    PageDesignConfirmed();
    WriteCompactLayoutFile(Layout, PageDataPath(), true);
    if (DateSamplesChanged(separator, style, Layout.Page.EdKugiri, Layout.Page.rYMD1)) {
        RefreshDateSamples();
    }
    // An empty name in the table row means that the layout on screen has been given up, so the
    // window goes back to the first one. Layout 3 is row 2.
    if (Layout.Page.LayoutTable[static_cast<std::size_t>(State.CurrentLayout - 1)][kNameColumn].empty()) {
        MnPg1Click(MnPg[0]);
    }
    // Objects of a layout given up are gone: that change is not undone.
    if (Layout.ComponentCount() == objects) {
        RecordPageChange(std::move(before));
    } else {
        State.UndoKind = kUndoNone;
        Edit1Click();
    }
}

// Takes the state from before the change and compares it with the present one. If they are equal
// it returns early and leaves an earlier undo step in place.
void TForm1::RecordPageChange(PageSnapshot before) {
    if (before == TakePageSnapshot(Layout)) {
        return;
    }
    // The handles would stand where the moved objects were.
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    // The snapshot and the undo kind belong together: UndoPageChange does nothing without a
    // snapshot.
    State.PageBefore = std::make_shared<PageSnapshot>(std::move(before));
    State.UndoKind = kUndoPage;
    State.LayoutModified = true;
    Edit1Click();
}

// Exchanges the present state with the stored one, which is why calling it a second time brings
// the change back. The steps after the exchange repeat what a confirmed page change does, so that
// widgets, menu and page-data file follow the restored values.
void TForm1::UndoPageChange() {
    if (!State.PageBefore) {
        return;
    }
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    // Has to be taken before the restore overwrites the layout, or there would be nothing to redo.
    PageSnapshot now = TakePageSnapshot(Layout);
    RestorePageSnapshot(Layout, *State.PageBefore);
    *State.PageBefore = std::move(now);
    ApplyPaper();
    UpdateLayoutMenu();
    ApplyPageBands();
    WriteCompactLayoutFile(Layout, PageDataPath(), true);
    RefreshDateSamples();
    // The restored table may no longer name the layout on screen, for example when the undone
    // change had added it.
    if (Layout.Page.LayoutTable[static_cast<std::size_t>(State.CurrentLayout - 1)][kNameColumn].empty()) {
        MnPg1Click(MnPg[0]);
    }
    ShowLayoutObjects();
    State.LayoutModified = true;
}

// The window itself does not count as a control, nor does a widget of another window. With the
// focus on either of them, or nowhere, the wheel belongs to the page.
bool TForm1::controlHasFocus() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused != this && isAncestorOf(focused);
}

void TForm1::scrollBy(int step) {
    QScrollBar* bar = ScBox1->verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + step, 0, bar->maximum()));
}

// True means that the wheel was used up, even at the end of the page where the position can no
// longer change. False leaves the wheel to the focused control.
bool TForm1::FormMouseWheelDown() {
    if (controlHasFocus()) {
        return false;
    }
    scrollBy(kWheelStep);
    return true;
}

bool TForm1::FormMouseWheelUp() {
    if (controlHasFocus()) {
        return false;
    }
    scrollBy(-kWheelStep);
    return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScBox1->viewport()) {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const int delta = wheel->angleDelta().y();
            // A negative delta turns the wheel towards the user and scrolls down. A delta of 0, as
            // from a purely sideways wheel, counts as used up without scrolling. The size of the
            // delta is ignored: one event moves the page 32 pixels.
            const bool scrolled = delta < 0 ? FormMouseWheelDown() : delta > 0 ? FormMouseWheelUp() : true;
            // False comes back only when controlHasFocus found a focused child, so the focus
            // widget is not null here.
            if (!scrolled) {
                // The focused control (a font box) takes the wheel, wherever the mouse is.
                QApplication::sendEvent(QApplication::focusWidget(), event);
            }
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            PopMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::PageDesignConfirmed(const std::optional<LayoutRowEdits>& edits) {
    // The names are collected, and their hosts dropped, before ConfirmPageDesign removes the
    // objects. In the other order the hosts would be left showing objects that no longer exist.
    const std::vector<std::string> removed = ObjectsOfUnusedLayouts(Layout);
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->DropHosts(removed);
    }
    ConfirmPageDesign(Layout, State, edits);
    ApplyPaper();
    UpdateLayoutMenu();
    ApplyPageBands();
}

void TForm1::ApplyPaper() {
    // The free function works out the paper and the member keeps it. The bands are placed at once
    // with the band heights known so far; ApplyPageBands places them again once those are renewed.
    paper_ = layouteditor::ApplyPaper(Layout, State.CurrentLayout);
    placeBands();
}

void TForm1::UpdateLayoutMenu() {
    // Starts at 3 because the first two items keep the caption and the enabled state they got in
    // createMenus.
    for (int n = 3; n <= kLayoutCount; ++n) {
        const LayoutMenuItem item = layouteditor::UpdateLayoutMenu(Layout, n);
        QAction* action = MnPg[static_cast<std::size_t>(n - 1)];
        action->setText(qs(item.Caption));
        action->setEnabled(item.Enabled);
    }
}

void TForm1::ApplyPageBands() {
    // The previous bands go in as an argument and the result replaces them. The grids are fitted
    // afterwards, since they depend on the new band heights.
    bands_ = layouteditor::ApplyPageBands(Layout, State.CurrentLayout, bands_);
    placeBands();
    FitGridsToBand(kDetailBand);
    FitGridsToBand(kTitleBand);
    RefreshPageNumberSamples(Layout);
}

// Turns paper_ and bands_ into widget geometry and computes nothing that is kept, so it can be
// repeated after either of them changes.
void TForm1::placeBands() {
    const int left = paper_.Margins[0];
    const int top = paper_.Margins[1];
    // Margins 0 and 2 are taken off the width: a paper 800 wide with 40 on both sides gives bands
    // 720 wide. Margins wider than the paper would give a negative width, which becomes 0.
    const int bandWidth = std::max(0, paper_.Width - paper_.Margins[0] - paper_.Margins[2]);
    const int pageHeight = std::max(0, paper_.Height);
    QR1->setGeometry(0, 0, paper_.Width, pageHeight);
    Panel2->setGeometry(kRulerWidth, 0, paper_.Width, pageHeight);
    Panel3->setGeometry(0, 0, kRulerWidth, pageHeight);
    Surface->resize(kRulerWidth + paper_.Width, pageHeight);
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        // The band number, not the place in the loop, is the index into the heights, so the order
        // of the widgets in the list does not matter.
        const int b = band->Band();
        band->setGeometry(left, bands_.Top(b, top), bandWidth, bands_.Height[static_cast<std::size_t>(b)]);
    }
    QRBand4->setVisible(bands_.TitleShown);
    QRBand2->setVisible(bands_.DetailShown);
    QRBand2->setEnabled(bands_.DetailShown);
    markL1->setGeometry(0, bands_.RowLineTop, bandWidth, 1);
    markL1->setVisible(bands_.RowLineShown);

    const BandMarkers m = MarkersOf(bands_, top);
    // Changes y alone and keeps the x that the marker was created with.
    const auto place = [](BandMarker* mark, int y) { mark->move(mark->x(), y); };
    place(SMark, m.S);
    place(DMark, m.D);
    place(FMark, m.F);
    place(EMark, m.E);
    SMark->setVisible(m.SShown);
    DMark->setVisible(m.DShown);
}

void TForm1::FitGridsToBand(int band) {
    layouteditor::FitGridsToBand(Layout, band);
}

void TForm1::ShowReportKind(int page) {
    SetStatusText(1, qs(layouteditor::ShowReportKind(Layout, page)));
}

void TForm1::RefreshDateSamples() {
    layouteditor::RefreshDateSamples(Layout);
}

// The bands show their objects anew, so the mouse and column-border events have to be connected
// again afterwards.
void TForm1::ShowLayoutObjects() {
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->ShowObjects(Layout, State.CurrentLayout);
    }
    ConnectDesignObjects();
}

namespace {

// SIGTERM and SIGHUP end the editor the way its event loop ends, so that the window and its work
// folder are destroyed as on 終了 (without the question about unsaved changes: nobody is there to
// answer it). The handler only writes the signal into a pipe; the event loop reads it.
class QuitOnSignals {
public:
    // If the pipe cannot be made, notifier_ stays null and the signals keep their former effect;
    // the destructor takes the null as a sign that there is nothing to undo. Otherwise the write
    // end is stored before the handlers are installed, so that a signal arriving at once finds it.
    QuitOnSignals() {
        // Non-blocking on both ends: the handler can never hang on a full pipe, and the reading
        // loop stops as soon as the pipe is empty.
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        writeEnd() = fds_[1];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            unsigned char signal = 0;
            // Empties the pipe. If several signals are waiting, the last one read decides the exit
            // code.
            while (::read(fds_[0], &signal, 1) == 1) {
            }
            // Follows the shell's convention: SIGTERM (15) ends the program with 143, SIGHUP (1)
            // with 129.
            QCoreApplication::exit(128 + signal);
        });
        struct sigaction action {};
        action.sa_handler = &QuitOnSignals::onSignal;
        sigemptyset(&action.sa_mask);
        // System calls that a signal interrupts are restarted where the system allows it, instead
        // of failing with EINTR somewhere in the program.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &oldTerm_);
        ::sigaction(SIGHUP, &action, &oldHup_);
    }
    ~QuitOnSignals() {
        if (!notifier_) {
            return;
        }
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGHUP, &oldHup_, nullptr);
        // The order matters: the old handlers are back before the write end is withdrawn, and the
        // pipe is closed last, so that onSignal does not write to a closed descriptor.
        writeEnd() = -1;
        notifier_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // The slot captures this object and the pipe ends are closed in the destructor; a copy would
    // close them a second time.
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    // The handler can reach nothing but a static.
    static int& writeEnd() {
        // Initialised at compile time, so the first use needs no run-time guard, which a signal
        // handler must not wait for.
        static constinit int fd = -1;
        return fd;
    }
    static void onSignal(int signal) {
        // The handler can interrupt code that is about to read errno, and write may change it, so
        // the value is put back at the end.
        const int saved = errno;
        const auto byte = static_cast<unsigned char>(signal);
        if (writeEnd() >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(writeEnd(), &byte, 1);
        }
        errno = saved;
    }

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
};

}  // namespace

// Returns the event loop's exit code, or 1 when an exception ended the program. argc is passed by
// reference because the Qt application goes on using it while it lives.
int RunEditor(int& argc, char** argv) {
    ui::Application app(argc, argv);
    app.setUpProgram("zolrep");
    if (!ui::installQtTranslations(app)) {
        std::fprintf(stderr,
                     "zolrep: Qt's Japanese translations are not installed; its dialogs stay in English\n");
    }
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    try {
        // Declared before the form and therefore destroyed after it, so a signal during the
        // window's destruction still meets the handler. A signal that arrives while the window is
        // being built waits in the pipe until the event loop runs.
        QuitOnSignals endOnSignals;
        // Runs before the form exists, and so before this run has a work folder of its own.
        RemoveStaleWorkFolders();
        TForm1 form;
        form.showMaximized();
        // The exit code is fixed before the form and then the signal handling are destroyed on
        // leaving the block.
        return QApplication::exec();
    } catch (...) {
        app.handleException(std::current_exception());
        return 1;
    }
}

}  // namespace layouteditor
