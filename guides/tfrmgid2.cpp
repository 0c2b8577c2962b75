/*
 * Builds and drives the material guide, a tool window that lists classes and their items in four
 * views (panels, grid, class split, category tree) and writes a picked item code into the active
 * estimate window. Panel and grid share DsrGHin, which holds either the class list or the item
 * table. The split view joins TblHme5 to QryHin2 by a code range, and the category view runs on
 * QryHin1. ShowCode moves the shown view to a code, and ApplyChoice sends the current row to the
 * target. SaveLayout stores the view being left, so it must run before view_ or DsrGHin changes.
 */
#include "guides/tfrmgid2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/colour.h"
#include "core/linecode.h"
#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/columnfile.h"
#include "core/ui/tzegrid.h"
#include "platform/settings/safefile.h"
#include "platform/ui/application.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/windowplacement.h"

namespace guides {

// An empty result makes the callers keep the columns they have or fall back on defaultColumns().
std::optional<std::vector<ui::GridColumn>> LoadColumns(const std::filesystem::path& file) {
    return core::ReadColumnFile(file, true);
}

void SaveColumns(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns) {
    core::WriteColumnFile(file, columns, true);
}

// --- the window ---------------------------------------------------------------------------------

namespace {

// The place and size used until LoadStoredSettings finds others. The height includes the search
// panel, which is hidden at the start, and the width also serves loadLayoutFiles for dividing the
// two splitters.
constexpr int kDesignLeft = 432;
constexpr int kDesignTop = 715;
constexpr int kDesignWidth = 817;
constexpr int kDesignHeight = 463;

ui::GridColumn column(const char* field, const char* title, int width) {
    ui::GridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    c.ReadOnly = true;
    return c;
}

// A system colour has no fixed value, so it is taken from the application palette: low byte 8
// gives the text colour, any other the base (background) colour. Other numbers are converted
// directly.
QColor toQColor(core::Colour c) {
    if (core::colour::isSystemColour(c)) {
        return QApplication::palette().color((c & 0xFF) == 8 ? QPalette::Text : QPalette::Base);
    }
    return ui::colourOfNumber(c);
}

// The columns as the user has left them: widths, order and hidden columns from the header.
std::vector<ui::GridColumn> liveColumns(QTableView* view, std::vector<ui::GridColumn> columns) {
    // Entry i of the columns must belong to logical section i of the header. Without a model, or
    // with a different count, that pairing does not hold and the columns go back unchanged.
    QHeaderView* header = view->horizontalHeader();
    if (view->model() == nullptr || header->count() != static_cast<int>(columns.size())) {
        return columns;
    }
    std::vector<std::pair<int, ui::GridColumn>> ordered;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        ui::GridColumn c = columns[i];
        // Qt reports size 0 for a hidden section. Keeping the earlier width lets the column come
        // back at its old size when it is shown again.
        if (!header->isSectionHidden(i) && header->sectionSize(i) > 0) {
            c.Width = header->sectionSize(i);
        }
        // This can turn a column's visibility off but not on: a column already marked invisible
        // stays so.
        c.Visible = c.Visible && !header->isSectionHidden(i);
        ordered.emplace_back(header->visualIndex(i), std::move(c));
    }
    // Sorting by visual position gives the order the user sees. Columns A, B, C at visual
    // positions 2, 0, 1 become the pairs (2,A), (0,B), (1,C) and are returned as B, C, A.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ui::GridColumn> result;
    for (auto& [pos, c] : ordered) {
        result.push_back(std::move(c));
    }
    return result;
}

// The integer in the current row, or nothing when the table is closed or empty. Callers can
// therefore ask at any time without checking the table first.
std::optional<int> currentInteger(db::Table& table, const char* field) {
    if (!table.active() || table.isEmpty()) {
        return std::nullopt;
    }
    return table.field(field).asInteger();
}

}  // namespace

// The item and class tables go through Session2, and the category master QryHsy1 through Session1.
TFrmGid2::TFrmGid2(core::TFrmDbm& dbm, QWidget* parent) : TFrmGid2(dbm.Session2, dbm.Session1, parent) {}

// A tool window of its owner, the main window: it stays above that window but not above the modal
// dialogs opened over it, which a window kept on top of every other would cover.
TFrmGid2::TFrmGid2(db::Session& itemSession, db::Session& masterSession, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      TblHme5(itemSession, "ZOLTHIN6", "M7himst.DB"),
      TblGHin(itemSession, "ZOLTHIN6", "M8hinmei.DB"),
      QryHin2(itemSession, "ZOLTHIN6", "m8hinmei.db"),
      QryHsy1(masterSession, "ZOLTTBL6", "M7HINCD.DB"),
      QryHme1(itemSession, "ZOLTHIN6", "M7HIMST.DB"),
      hinScan_(itemSession, "ZOLTHIN6", "M8HINMEI.DB"),
      hinKey_(itemSession, "ZOLTHIN6", "M8HINMEI.DB"),
      hmeKey_(itemSession, "ZOLTHIN6", "M7HIMST.DB"),
      QryHin1(hinScan_),
      itemSession_(itemSession) {
    setObjectName(QStringLiteral("FrmGid2"));
    setWindowTitle(QStringLiteral("材料 ｶﾞｲﾄﾞ"));
    DsrHme.setDataSet(&TblHme5);
    DsrHin2.setDataSet(&QryHin2);
    DsrHme.setAutoEdit(false);
    DsrHin2.setAutoEdit(false);
    DsrGHin.setAutoEdit(false);

    // The items of the class shown follow the class list.
    TblHme5.afterScroll = [this](db::Table&) { linkClassItems(); };
    // An item without a category of its own shows its class's.
    auto classCategory = [this](db::Field field, std::string& text, bool) {
        if (!field.isNull() && field.asInteger() != 0) {
            return;
        }
        // Integer division by the class size drops the item's part of the code and leaves the
        // class number. When that class has no category to offer, the text stays as the field gave
        // it.
        if (const std::optional<int> category =
                categoryOfClass(field.table().field("fCD").asInteger() / core::code::kClassSize)) {
            text = std::to_string(*category);
        }
    };
    TblGHin.fieldEvents("fHinsyu").onGetText = classCategory;
    QryHin2.fieldEvents("fHinsyu").onGetText = classCategory;

    // The widgets must exist before loadLayoutFiles puts widths and columns on them, and the data
    // sources are bound after that. The guide starts with the class list in the panel view.
    build();
    loadLayoutFiles();
    DsrGHin.setDataSet(&TblHme5);
    DBCtrGrd2->setDataSource(&DsrGHin);
    setView(View::Panel);
    Panel1->hide();
    move(kDesignLeft, kDesignTop);
    // Panel1 has just been hidden, so its height is taken off the designed one. SpBtn2Click adds
    // the same height back when it opens the search.
    resize(kDesignWidth, kDesignHeight - Panel1->sizeHint().height());
    setFontColors(Qt::yellow, Qt::white);
    TblHme5.open();
    DBCtrGrd2->setFocus();
    auto* readAgain = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &TFrmGid2::ReadListsAgain);
    // F5 counts only while the focus is in the guide or one of its children, so the key stays free
    // for the other windows.
    readAgain->setContext(Qt::WidgetWithChildrenShortcut);
}

void TFrmGid2::ReadListsAgain() {
    for (db::Table* t : {&TblHme5, &TblGHin, &QryHin2, &QryHsy1, &QryHme1}) {
        // A table that is closed, or not in browse state, is left alone.
        if (t->active() && t->state() == db::TableState::Browse) {
            t->refresh();
        }
    }
    // QryHin1 is not a table and is read again by repeating the choice of the current tree node.
    // It comes last because ShowCategory works out the classes from QryHme1, which the loop has
    // just refreshed.
    if (QryHin1.Active() && TreeView1->currentItem() != nullptr) {
        TreeView1Change(TreeView1->currentItem());
    }
}

TFrmGid2::~TFrmGid2() {
    try {
        // The layout is read from the live headers and splitters, so this must come before the
        // views lose their models below.
        SaveLayout();
    } catch (...) {
        // Nothing may leave a destructor; a layout not written leaves the designed one next time.
        ui::logSecondaryError("material guide: layout not saved");
    }
    if (FrmGid2 == this) {
        FrmGid2 = nullptr;
    }
    // The lists hold models on the table objects below; unbind them before the tables go.
    DBCtrGrd2->setDataSource(nullptr);
    // Member objects are destroyed before the QWidget base deletes its child widgets. A view still
    // bound here would outlive the table or model it points to.
    HinGrd1->setDataSource(nullptr);
    HmeGrd1->setDataSource(nullptr);
    ZaiGrd1->setDataSource(nullptr);
    DbGrdHin1->setModel(nullptr);
    // The handler calls linkClassItems, which works on QryHin2. Clearing it keeps a scroll during
    // the teardown from reaching members that may already be gone.
    TblHme5.afterScroll = nullptr;
}

// Creates the tool bar, the search panel and the stack of four views, then connects them. No table
// is opened here; the constructor binds the data and opens the class list afterwards.
void TFrmGid2::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel3 = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    auto tool = [&](const char* name, const QString& caption, bool checkable) {
        auto* button = new QToolButton(Panel3);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        // Without a focus policy a click on a tool leaves the keyboard in the list, so the user
        // can go on with the arrow keys and Enter.
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        return button;
    };
    SpBtn1 = tool("SpBtn1", QStringLiteral("分類"), false);
    SpChg = tool("SpChg", QStringLiteral("ﾊﾟﾈﾙ"), true);
    SpGrid = tool("SpGrid", QStringLiteral("一覧"), true);
    SpView4 = tool("SpView4", QStringLiteral("分類別"), true);
    SpView5 = tool("SpView5", QStringLiteral("品種別"), true);
    SpBtn4 = tool("SpBtn4", QStringLiteral("＋"), false);
    SpBtn5 = tool("SpBtn5", QStringLiteral("－"), false);
    SpBtn2 = tool("SpBtn2", QStringLiteral("検索"), false);
    SpSortCD = tool("SpSortCD", QStringLiteral("品ｺｰﾄﾞ順"), true);
    SpSortHin = tool("SpSortHin", QStringLiteral("品番順"), true);
    SpeedButton1 = tool("SpeedButton1", QStringLiteral("品交換"), false);
    bar->addStretch(1);
    // A QButtonGroup is exclusive by default: checking one view button releases the others.
    // setView relies on this and only checks the button of the new view. The order buttons below
    // work the same way.
    viewButtons_ = new QButtonGroup(this);
    for (QToolButton* b : {SpChg, SpGrid, SpView4, SpView5}) {
        viewButtons_->addButton(b);
    }
    orderButtons_ = new QButtonGroup(this);
    orderButtons_->addButton(SpSortCD);
    orderButtons_->addButton(SpSortHin);
    SpChg->setChecked(true);
    SpSortCD->setChecked(true);
    // The order buttons act on the item table, while the guide opens with the class list, so they
    // start disabled.
    setOrderButtons(false);
    layout->addWidget(Panel3);

    Panel1 = new QWidget(this);
    auto* search = new QGridLayout(Panel1);
    search->setContentsMargins(4, 2, 4, 2);
    auto edit = [&](const char* name, int maxLength) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        // A maxLength of 0 leaves Qt's own limit in place.
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
        }
        // Enter has to be connected by hand, because a default button answers it only inside a
        // QDialog. Button1 does not exist yet at this point; the lambda reads the member when the
        // key is pressed.
        connect(e, &QLineEdit::returnPressed, this, [this] { Button1->click(); });
        return e;
    };
    Edit1 = edit("Edit1", 64);
    Edit2 = edit("Edit2", 6);
    Edit3 = edit("Edit3", 6);
    Edit4 = edit("Edit4", 6);
    Edit5 = edit("Edit5", 0);
    Edit6 = edit("Edit6", 0);
    EdMei = edit("EdMei", 0);
    Button1 = new QPushButton(QStringLiteral("検索開始"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("終了"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    search->addWidget(new QLabel(QStringLiteral("品番の頭文字"), Panel1), 0, 0);
    search->addWidget(Edit1, 0, 1, 1, 3);
    search->addWidget(new QLabel(QStringLiteral("含まれる文字"), Panel1), 0, 4);
    search->addWidget(Edit2, 0, 5);
    search->addWidget(Edit3, 0, 6);
    search->addWidget(Edit4, 0, 7);
    search->addWidget(new QLabel(QStringLiteral("単　価"), Panel1), 1, 0);
    search->addWidget(Edit5, 1, 1);
    search->addWidget(new QLabel(QStringLiteral("～"), Panel1), 1, 2);
    search->addWidget(Edit6, 1, 3);
    search->addWidget(new QLabel(QStringLiteral("品名"), Panel1), 1, 4);
    search->addWidget(EdMei, 1, 5, 1, 3);
    search->addWidget(Button1, 0, 8);
    search->addWidget(Button2, 1, 8);
    layout->addWidget(Panel1);

    Panel2 = new QStackedWidget(this);
    DBCtrGrd2 = new PanelGrid(Panel2);
    DBCtrGrd2->setObjectName(QStringLiteral("DBCtrGrd2"));
    HinGrd1 = new TZEGrid(Panel2);
    HinGrd1->setObjectName(QStringLiteral("HinGrd1"));
    HinGrd1->setReadOnly(true);
    HinGrd1->setOptions({TZEGrid::dgTitles, TZEGrid::dgColumnResize, TZEGrid::dgColLines, TZEGrid::dgRowLines,
                         TZEGrid::dgRowSelect, TZEGrid::dgAlwaysShowSelection});

    PaGid4 = new QSplitter(Qt::Horizontal, Panel2);
    PaGid4->setObjectName(QStringLiteral("PaGid4"));
    HmeGrd1 = new TZEGrid(PaGid4);
    HmeGrd1->setObjectName(QStringLiteral("HmeGrd1"));
    HmeGrd1->setReadOnly(true);
    HmeGrd1->setOptions(HinGrd1->Options());
    HmeGrd1->setColumns({column("fCD", "ｺｰﾄﾞ", 32), column("fMei", "分類", 120)});
    ZaiGrd1 = new TZEGrid(PaGid4);
    ZaiGrd1->setObjectName(QStringLiteral("ZaiGrd1"));
    ZaiGrd1->setReadOnly(true);
    ZaiGrd1->setOptions(HinGrd1->Options());
    ZaiGrd1->setColumns({column("fCD", "ｺｰﾄﾞ", 56), column("fHinsyu", "品種", 36),
                         column("fHinban", "品番", 110), column("fMei", "品　名", 220),
                         column("fTani", "単位", 36), column("fTanka", "単価", 72),
                         column("fGenka", "原価", 72)});
    PaGid4->setSizes({190, 600});

    PaGid5 = new QSplitter(Qt::Horizontal, Panel2);
    PaGid5->setObjectName(QStringLiteral("PaGid5"));
    TreeView1 = new QTreeWidget(PaGid5);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrdHin1 = new QTableView(PaGid5);
    DbGrdHin1->setObjectName(QStringLiteral("DbGrdHin1"));
    DbGrdHin1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGrdHin1->setSelectionMode(QAbstractItemView::SingleSelection);
    DbGrdHin1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrdHin1->verticalHeader()->setDefaultSectionSize(DbGrdHin1->fontMetrics().height() + 4);
    DbGrdHin1->horizontalHeader()->setSectionsClickable(true);
    QryHin1.setColumns(
        {column("fCD", "ｺｰﾄﾞ", 56), column("fHinban", "品番", 110), column("fMei", "品　名", 220),
         column("fTani", "単位", 36), column("fTanka", "単価", 72), column("fGenka", "原価", 72),
         column("fKake1", "歩掛1", 52), column("fKake2", "歩掛2", 52), column("fKake3", "歩掛3", 52),
         column("fKake4", "歩掛4", 52), column("fKake5", "歩掛5", 52)});
    DbGrdHin1->setModel(&QryHin1);
    PaGid5->setSizes({190, 600});

    Panel2->addWidget(DBCtrGrd2);
    Panel2->addWidget(HinGrd1);
    Panel2->addWidget(PaGid4);
    Panel2->addWidget(PaGid5);
    layout->addWidget(Panel2, 1);

    // The category list: widths after every reset, the current row both ways, titles order it.
    auto applyCategoryColumns = [this] {
        const auto& columns = QryHin1.Columns();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            DbGrdHin1->setColumnWidth(i, columns[i].Width);
            DbGrdHin1->setColumnHidden(i, !columns[i].Visible);
        }
    };
    connect(&QryHin1, &QAbstractItemModel::modelReset, this, applyCategoryColumns);
    // The columns were set before the connection above was made, so the first widths are applied
    // by hand.
    applyCategoryColumns();
    connect(&QryHin1, &ItemQuery::CurrentChanged, this, [this](int row) {
        // The row check ends the round trip: a change made by the view comes back here with the
        // row it already has and goes no further. A negative row means there is nothing to select.
        if (row >= 0 && DbGrdHin1->currentIndex().row() != row) {
            DbGrdHin1->setCurrentIndex(QryHin1.index(row, 0));
        }
    });
    // setModel installs a new selection model, so this connection has to be made after it. A later
    // setModel would need the connection again.
    connect(DbGrdHin1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    QryHin1.setCurrent(current.row());
                }
            });
    connect(DbGrdHin1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmGid2::DbGrdHin1TitleClick);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { TreeView1Change(node); });
    auto rememberWidths = [this] {
        // The splitter in use is chosen by view_, so the widths of a page that is not shown are
        // not read. The stored width is also the fallback for an empty size list.
        if (view_ == View::Split) {
            classGridWidth_ = PaGid4->sizes().value(0, classGridWidth_);
        } else if (view_ == View::Category) {
            treeWidth_ = PaGid5->sizes().value(0, treeWidth_);
        }
    };
    connect(PaGid4, &QSplitter::splitterMoved, this, rememberWidths);
    connect(PaGid5, &QSplitter::splitterMoved, this, rememberWidths);

    connect(SpBtn1, &QToolButton::clicked, this, &TFrmGid2::SpBtn1Click);
    connect(SpChg, &QToolButton::clicked, this, [this] { SpChgClick(SpChg); });
    connect(SpGrid, &QToolButton::clicked, this, [this] { SpChgClick(SpGrid); });
    connect(SpView4, &QToolButton::clicked, this, &TFrmGid2::SpView4Click);
    connect(SpView5, &QToolButton::clicked, this, &TFrmGid2::SpView5Click);
    connect(SpBtn4, &QToolButton::clicked, this, &TFrmGid2::SpBtn4Click);
    connect(SpBtn5, &QToolButton::clicked, this, &TFrmGid2::SpBtn5Click);
    connect(SpBtn2, &QToolButton::clicked, this, &TFrmGid2::SpBtn2Click);
    connect(SpSortCD, &QToolButton::clicked, this, &TFrmGid2::SpSortCDClick);
    connect(SpSortHin, &QToolButton::clicked, this, &TFrmGid2::SpSortHinClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmGid2::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmGid2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmGid2::Button2Click);

    // All six lists exist by now, which eventFilter needs, since it compares the watched object
    // with every one of them. Both view and viewport are watched: key presses arrive at the view,
    // mouse events at its viewport.
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{DBCtrGrd2, HinGrd1, HmeGrd1,
                                                                             ZaiGrd1, TreeView1, DbGrdHin1}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
}

// --- settings -----------------------------------------------------------------------------------

QColor TFrmGid2::CurFontColor() const {
    return DBCtrGrd2->CurFontColor();
}

QColor TFrmGid2::FontColor() const {
    return DBCtrGrd2->FontColor();
}

void TFrmGid2::setFontColors(const QColor& current, const QColor& other) {
    DBCtrGrd2->setFontColors(current, other);
}

void TFrmGid2::setPanelColor(const QColor& color) {
    DBCtrGrd2->setColor(color);
}

void TFrmGid2::setPanelFont(const QFont& font) {
    DBCtrGrd2->setFont(font);
    // The text boxes are 8 pixels taller than the font.
    textHeight_ = QFontInfo(font).pixelSize() + 8;
    FormResize();
}

int TFrmGid2::ColCount() const {
    return DBCtrGrd2->ColCount();
}

void TFrmGid2::setColCount(int count) {
    DBCtrGrd2->setColCount(count);
    FormResize();
}

void TFrmGid2::setItemMasterName(std::string_view name) {
    // The name is taken as UTF-8 and put in brackets after the plain title; an empty name restores
    // the plain title.
    setWindowTitle(name.empty()
                       ? QStringLiteral("材料 ｶﾞｲﾄﾞ")
                       : QStringLiteral("材料 ｶﾞｲﾄﾞ [") + QString::fromUtf8(name.data(), name.size()) + "]");
}

// Applies place, colours, font and column count in turn. A value that is not stored leaves the
// present one, and the screen check comes last because it needs the final place and size.
void TFrmGid2::LoadStoredSettings(const core::SettingsRegistry& registry, std::optional<int> statusBarTop) {
    if (const std::optional<core::WindowRect> r = registry.Gide2Rect()) {
        move(r->left, r->top);
        // The lower limit of 1 keeps a stored rectangle with swapped or equal edges from giving an
        // empty or negative size.
        resize(std::max(1, r->right - r->left), std::max(1, r->bottom - r->top));
    } else if (statusBarTop) {
        // Only the top edge moves, so that the whole frame ends on the status bar. With the bar at
        // 1000 and a frame 480 high, the guide goes to y = 520.
        move(x(), *statusBarTop - ui::frameHeightOf(*this));
    }
    const QColor current = registry.ZaiFSColor() ? toQColor(*registry.ZaiFSColor()) : CurFontColor();
    const QColor other = registry.ZaiFColor() ? toQColor(*registry.ZaiFColor()) : FontColor();
    setFontColors(current, other);
    if (const std::optional<core::Colour> back = registry.ZaiBColor()) {
        setPanelColor(toQColor(*back));
    }
    QFont font = DBCtrGrd2->font();
    if (const std::optional<std::string> name = registry.ZaiFont(); name && !name->empty()) {
        font.setFamily(QString::fromStdString(*name));
    }
    // QFont does not accept a point size of 0 or less, so such a stored value is passed over.
    if (const std::optional<int> size = registry.ZaiFSize(); size && *size > 0) {
        font.setPointSize(*size);
    }
    // Called even when no font is stored, because it also sets textHeight_ and the row count from
    // the font in use.
    setPanelFont(font);
    if (const int columns = registry.Gide2Col(); columns > 0) {
        setColCount(columns);
    }  // A stored place from a larger screen, or a guide taller than the room above the status bar,
    // would put part of it out of reach.
    ui::keepOnScreen(*this);
}

void TFrmGid2::StoreSettings(core::SettingsRegistry& registry) const {
    // The same measure LoadStoredSettings restores: the frame's corner and the inner size. The
    // frame's size would come back as the inner size and grow the guide by its title bar at every
    // start.
    const QPoint at = pos();
    // A guide at (100, 200) with an inner size of 800 by 400 is stored as 100, 200, 900, 600.
    // Loading moves it to (100, 200) and resizes it to 900 − 100 = 800 by 600 − 200 = 400.
    registry.setGide2Rect({at.x(), at.y(), at.x() + width(), at.y() + height()});
    registry.setGide2Col(ColCount());
}

// --- layout files -------------------------------------------------------------------------------

std::string TFrmGid2::workFolder() const {
    // An alias that cannot be resolved gives an empty folder instead of an error. loadLayoutFiles
    // and SaveLayout then do nothing, and LoadGridColumns uses the designed columns.
    try {
        return itemSession_.resolveFolder("ZOLTINI6");
    } catch (const std::exception&) {
        return {};
    }
}

std::filesystem::path TFrmGid2::layoutFile(std::string_view name) const {
    // With an empty work folder this is a bare file name relative to the current directory, so the
    // result is meaningful only when workFolder() is not empty.
    return std::filesystem::path(workFolder()) / std::string(name);
}

void TFrmGid2::loadLayoutFiles() {
    // HinGrd1 gets no columns on this path. That does no harm, since SetGridView calls
    // LoadGridColumns before it shows the grid.
    if (workFolder().empty()) {
        return;
    }
    try {
        if (const std::optional<std::string> bytes = settings::readWholeFile(layoutFile(kWidthsFile))) {
            const std::string_view content(*bytes);
            // Only the first line counts; without a line break the whole content is used.
            // SaveLayout ends the line with CR LF, so ParseWidths still receives the CR.
            if (const auto widths = ParseWidths(content.substr(0, content.find('\n')))) {
                classGridWidth_ = widths->first;
                treeWidth_ = widths->second;
            }
        }
    } catch (const std::runtime_error&) {
        // An unreadable widths file leaves the designed widths; no reason to stop the guide opening.
        ui::logSecondaryError("material guide: widths file not read");
    }
    // The second pane gets the rest of the designed width: 190 for the first leaves 817 − 190 =
    // 627. The limit of 1 covers a stored width larger than the window.
    PaGid4->setSizes({classGridWidth_, std::max(1, kDesignWidth - classGridWidth_)});
    PaGid5->setSizes({treeWidth_, std::max(1, kDesignWidth - treeWidth_)});
    if (auto columns = LoadColumns(layoutFile(kSplitColumnsFile))) {
        ZaiGrd1->setColumns(std::move(*columns));
    }
    if (auto columns = LoadColumns(layoutFile(kCategoryColumnsFile))) {
        QryHin1.setColumns(std::move(*columns));
    }
    if (auto columns = LoadColumns(layoutFile(kClassColumnsFile))) {
        HinGrd1->setColumns(std::move(*columns));
    } else {
        // The class columns are the right default here because the guide opens on the class list.
        HinGrd1->setColumns(defaultColumns(true));
    }
}

std::vector<ui::GridColumn> TFrmGid2::defaultColumns(bool classes) const {
    if (classes) {
        return {column("fCD", "ｺｰﾄﾞ", 40), column("fMei", "名称1", 300), column("fHinsyu", "品種", 40)};
    }
    return {column("fCD", "ｺｰﾄﾞ", 56),   column("fHinsyu", "品種", 36), column("fHinban", "品番", 110),
            column("fMei", "品名", 220), column("fTani", "単位", 36),   column("fTanka", "単価", 72),
            column("fGenka", "原価", 72)};
}

void TFrmGid2::LoadGridColumns() {
    // The class list and the item list have separate column files. A caller that switches DsrGHin
    // must do so before this call, as setShowsItems and ShowCode do, or the columns of the wrong
    // list are loaded.
    const bool classes = ShowsClasses();
    if (auto columns = LoadColumns(layoutFile(classes ? kClassColumnsFile : kItemColumnsFile));
        columns && !workFolder().empty()) {
        HinGrd1->setColumns(std::move(*columns));
    } else {
        HinGrd1->setColumns(defaultColumns(classes));
    }
}

// Writes the layout of the view now shown and of no other. Call it before changing view_ or the
// table of DsrGHin: afterwards the live widths would go into another list's file.
void TFrmGid2::SaveLayout() {
    if (workFolder().empty()) {
        return;
    }
    switch (view_) {
        case View::Split:
        case View::Category:
            if (view_ == View::Split) {
                classGridWidth_ = PaGid4->sizes().value(0, classGridWidth_);
            } else {
                treeWidth_ = PaGid5->sizes().value(0, treeWidth_);
            }
            // One file holds both splitter widths, so leaving either view writes the pair, with
            // the other view's width as last remembered.
            settings::replaceFile(layoutFile(kWidthsFile),
                                  FormatWidths(classGridWidth_, treeWidth_) + "\r\n");
            if (view_ == View::Split) {
                // The model's columns are preferred because they match the header section by
                // section, which liveColumns depends on.
                SaveColumns(layoutFile(kSplitColumnsFile),
                            liveColumns(ZaiGrd1, ZaiGrd1->Model() != nullptr ? ZaiGrd1->Model()->columns()
                                                                             : ZaiGrd1->Columns()));
            } else {
                SaveColumns(layoutFile(kCategoryColumnsFile), liveColumns(DbGrdHin1, QryHin1.Columns()));
            }
            break;
        case View::Grid:
            SaveColumns(layoutFile(ShowsClasses() ? kClassColumnsFile : kItemColumnsFile),
                        liveColumns(HinGrd1, HinGrd1->Model() != nullptr ? HinGrd1->Model()->columns()
                                                                         : HinGrd1->Columns()));
            break;
        // The panel view has no column layout; its column count goes to the registry through
        // StoreSettings.
        case View::Panel:
            break;
    }
}

// --- positioning --------------------------------------------------------------------------------

std::optional<int> TFrmGid2::categoryOfClass(int cls) {
    // Uses a table object of its own. The lookup also runs while item cells are being drawn, and
    // moving TblHme5 for it would change the current class and fire its scroll handler.
    return CategoryOfClass(hmeKey_, cls);
}

void TFrmGid2::linkClassItems() {
    // QryHin2 stays closed until SpView4Click opens it, so scrolling the class list before that
    // costs nothing here.
    if (!QryHin2.active()) {
        return;
    }
    const int cls = TblHme5.active() && !TblHme5.isEmpty() ? TblHme5.field("fCD").asInteger() : -1;
    // The range is left alone when the class is unchanged. The hasRange() test catches a table
    // that lost its range although the class number still matches.
    if (cls == qryClass_ && QryHin2.hasRange()) {
        return;
    }
    qryClass_ = cls;
    const auto [low, high] = ClassItemCodes(cls);
    QryHin2.setRange({low}, {high});
}

void TFrmGid2::rangeToClass(int cls) {
    // The limits are item codes, so the table must be in code order; ShowCode calls toCodeOrder
    // first. rangeClass_ records which class is listed, and -1 stands for none.
    TblGHin.open();
    const auto [low, high] = ClassItemCodes(cls);
    TblGHin.setRange({low}, {high});
    rangeClass_ = cls;
}

void TFrmGid2::toCodeOrder() {
    // The index is changed with the table closed. After a change the table stays closed, and
    // rangeToClass opens it again.
    if (!TblGHin.indexName().empty()) {
        TblGHin.close();
        TblGHin.setIndexName("");
        rangeClass_ = -1;
    }
    SpSortCD->setChecked(true);
}

void TFrmGid2::setShowsItems() {
    // Does nothing when the items are already shown. Otherwise the order matters: the class layout
    // is saved while the classes are still bound, then the table is switched, then the item
    // columns are loaded.
    if (ShowsClasses()) {
        SaveLayout();
        DsrGHin.setDataSet(&TblGHin);
        if (view_ == View::Grid) {
            LoadGridColumns();
        }
    }
}

void TFrmGid2::dropFilter() {
    // Filtering is switched off before the function is removed, so the table is at no moment
    // filtered without one.
    if (TblGHin.filtered()) {
        TblGHin.setFiltered(false);
    }
    TblGHin.setFilter(nullptr);
}

void TFrmGid2::setOrderButtons(bool enabled) {
    SpSortCD->setEnabled(enabled);
    SpSortHin->setEnabled(enabled);
}

void TFrmGid2::ShowCode(int code) {
    // A filter left from a search could hide the very item asked for, so it goes first, whatever
    // kind of code follows.
    dropFilter();
    const GuideCode kind = ClassifyGuideCode(code);
    if (kind == GuideCode::ClassList) {
        if (!ShowsClasses()) {
            // Going back to the classes also closes the item table and returns it to code order,
            // so the next class starts without an old range or index.
            SaveLayout();
            TblGHin.close();
            TblGHin.setIndexName("");
            rangeClass_ = -1;
            DsrGHin.setDataSet(&TblHme5);
            if (view_ == View::Grid) {
                LoadGridColumns();
            }
        }
        setOrderButtons(false);
        SpSortCD->setChecked(true);
        return;
    }
    if (kind == GuideCode::Class) {
        // The category view has no class list to move to, so a class code is refused with a beep
        // and the view stays as it is.
        if (view_ == View::Category) {
            QApplication::beep();
            return;
        }
        TblHme5.open();
        TblHme5.locate("fCD", code);
        // Moving TblHme5 is enough in the split view: its scroll handler calls linkClassItems,
        // which sets the item range.
        if (view_ == View::Split) {
            return;
        }
        // The class already listed stays where it is.
        if (!ShowsClasses() && TblGHin.active() && rangeClass_ == code) {
            // Returning here keeps the user's place among the items. A search or a change of order
            // sets rangeClass_ to -1, so a list of the whole master is not taken for the class.
            return;
        }
        {
            // The bound views stay quiet while the table is closed, reordered and ranged, and
            // catch up when this block ends.
            db::ControlsDisabled quiet(TblGHin);
            toCodeOrder();
            rangeToClass(code);
        }
        setShowsItems();
        setOrderButtons(true);
        SpChg->setEnabled(true);
        return;
    }

    const int cls = code / core::code::kClassSize;
    hinKey_.open();
    // The check runs on a separate table object, so a code that does not exist leaves the shown
    // lists where they were.
    const bool exists = hinKey_.findKey({code});
    if (view_ == View::Split) {
        // An item that does not exist leaves the view where it is.
        if (!exists) {
            return;
        }
        TblHme5.open();
        if (TblHme5.locate("fCD", cls)) {
            // The range has to be on the item's class before the item is looked for, because
            // QryHin2 holds nothing outside its range.
            linkClassItems();
            QryHin2.locate("fCD", code);
        }
        return;
    }
    if (view_ == View::Category) {
        if (!exists) {
            return;
        }
        TblHme5.open();
        TblGHin.open();
        const int category =
            EffectiveCategory(hinKey_.field("fHinsyu").asInteger(), categoryOfClass(cls).value_or(0));
        // Category 0 means that neither the item nor its class has one, so there is no node to
        // open and the view stays.
        if (category != 0) {
            // The node has to be selected first: that loads QryHin1 with the category's items,
            // among which Locate then searches.
            SelectCategory(category);
            QryHin1.Locate(code);
        }
        return;
    }
    {
        db::ControlsDisabled quiet(TblGHin);
        toCodeOrder();
        rangeToClass(cls);
        // A code that does not exist: the class from its first item.
        if (!TblGHin.findKey({code})) {
            TblGHin.first();
        }
    }
    setShowsItems();
    TblHme5.open();
    // The class list follows the item, so a return to it starts at this class, and SpView5Click
    // can read the class's category from it.
    TblHme5.locate("fCD", cls);
    setOrderButtons(true);
    SpChg->setEnabled(true);
}

void TFrmGid2::ApplyChoice() {
    // On the class list a choice goes one level down: ShowCode lists the items of the class and
    // nothing is written. A second choice, now on an item, goes on to the target.
    if ((view_ == View::Panel || view_ == View::Grid) && ShowsClasses()) {
        if (const std::optional<int> cls = currentInteger(TblHme5, "fCD")) {
            ShowCode(*cls);
        }
        return;
    }
    // A code is written only while the estimate window has the focus in its code cell; otherwise
    // the choice is dropped without a message.
    if (target_ == nullptr || !target_->CodeCellFocused()) {
        return;
    }
    std::optional<int> code;
    switch (view_) {
        case View::Panel:
        case View::Grid:
            code = currentInteger(TblGHin, "fCD");
            break;
        case View::Split:
            code = currentInteger(QryHin2, "fCD");
            break;
        case View::Category:
            code = QryHin1.CurrentCode();
            break;
    }
    // An empty list has no current code, so the target is not touched.
    if (!code) {
        return;
    }
    target_->SetCodeMode(2);
    target_->WriteItemCode(std::to_string(*code));
    target_->DBGrd1ColEnter();
    focusMain();
}

// --- search -------------------------------------------------------------------------------------

void TFrmGid2::Button1Click() {
    SpSortCD->setEnabled(true);
    ItemSearch search;
    search.prefix = Edit1->text().toStdString();
    search.contains = {Edit2->text().toStdString(), Edit3->text().toStdString(), Edit4->text().toStdString()};
    search.name = EdMei->text().toStdString();
    search.priceFrom = Edit5->text().trimmed().toStdString();
    search.priceTo = Edit6->text().trimmed().toStdString();
    // With all boxes empty the search just removes the old filter; the list, its order and its
    // range stay as they are.
    if (search.empty()) {
        dropFilter();
        return;
    }
    // A price box without a number is reported here, before any list changes.
    auto filter = std::make_shared<const ItemFilter>(search);
    SpChg->setEnabled(true);
    {
        db::ControlsDisabled quiet(TblGHin);
        TblGHin.open();
        // A search covers the whole item master, so the class range is dropped. Resetting
        // rangeClass_ makes ShowCode set a range again when that class is next asked for.
        TblGHin.cancelRange();
        rangeClass_ = -1;
        // The table keeps this function after the method has returned. The shared pointer captured
        // by value keeps the filter alive for as long as the function is held.
        TblGHin.setFilter([filter](db::Table& items) { return (*filter)(items); });
        TblGHin.setFiltered(true);
    }
    setShowsItems();
    // Split and category views do not show TblGHin, so the result is shown in the grid.
    // setShowsItems has already switched the list to items, and SetGridView therefore loads the
    // item columns.
    if (view_ == View::Split || view_ == View::Category) {
        SetGridView(1);
        QryHin2.close();
        SpBtn1->setEnabled(true);
    }
    SpSortHin->setEnabled(true);
}

void TFrmGid2::Button2Click() {
    dropFilter();
    // Also reached through SpBtn2 while the panel is open. The window shrinks by the panel's
    // height, so the list keeps its own: 500 with a panel of 60 becomes 440.
    if (Panel1->isVisibleTo(this)) {
        const int h = Panel1->height();
        Panel1->hide();
        resize(width(), std::max(1, height() - h));
    }
    if (QWidget* list = ShownList()) {
        list->setFocus();
    }
}

void TFrmGid2::SpBtn2Click() {
    if (Panel1->isVisibleTo(this)) {
        Button2Click();
        return;
    }
    // The size hint is used because the hidden panel may not have been laid out yet, in which case
    // its height() says nothing.
    const int h = Panel1->sizeHint().height();
    resize(width(), height() + h);
    Panel1->show();
    Edit1->setFocus();
}

// --- views --------------------------------------------------------------------------------------

void TFrmGid2::setView(View view) {
    // Switches the page, the checked button and the column buttons, but binds no data; the callers
    // do that. setChecked does not emit clicked, so the button handlers are not run again.
    view_ = view;
    switch (view) {
        case View::Panel:
            Panel2->setCurrentWidget(DBCtrGrd2);
            SpChg->setChecked(true);
            break;
        case View::Grid:
            Panel2->setCurrentWidget(HinGrd1);
            SpGrid->setChecked(true);
            break;
        case View::Split:
            Panel2->setCurrentWidget(PaGid4);
            // The second pane gets what the first pane and the handle leave. A splitter 817 wide
            // with a 5-pixel handle and a first pane of 190 gives 622.
            PaGid4->setSizes(
                {classGridWidth_, std::max(1, PaGid4->width() - PaGid4->handleWidth() - classGridWidth_)});
            SpView4->setChecked(true);
            break;
        case View::Category:
            Panel2->setCurrentWidget(PaGid5);
            PaGid5->setSizes({treeWidth_, std::max(1, PaGid5->width() - PaGid5->handleWidth() - treeWidth_)});
            SpView5->setChecked(true);
            break;
    }
    SpBtn4->setEnabled(view == View::Panel);
    SpBtn5->setEnabled(view == View::Panel);
}

QWidget* TFrmGid2::ShownList() const {
    switch (view_) {
        case View::Panel:
            return DBCtrGrd2;
        case View::Grid:
            return HinGrd1;
        case View::Split:
            return ZaiGrd1;
        case View::Category:
            return DbGrdHin1;
    }
    return nullptr;
}

void TFrmGid2::SetGridView(int flag) {
    // Saved before the switch, while view_ still names the view being left.
    SaveLayout();
    if (flag == 1) {
        // The view being hidden is unbound, so only the shown one follows DsrGHin.
        DBCtrGrd2->setDataSource(nullptr);
        LoadGridColumns();
        HinGrd1->setDataSource(&DsrGHin);
        setView(View::Grid);
    } else {
        HinGrd1->setDataSource(nullptr);
        DBCtrGrd2->setDataSource(&DsrGHin);
        setView(View::Panel);
    }
}

void TFrmGid2::SpChgClick(QToolButton* sender) {
    std::optional<int> code;
    if (view_ == View::Split) {
        // The current item is read before QryHin2 is closed below, and ShowCode finds it again in
        // the new view.
        code = currentInteger(QryHin2, "fCD");
    } else if (view_ == View::Category) {
        code = QryHin1.CurrentCode();
    }
    SetGridView(sender == SpGrid ? 1 : 0);
    QryHin2.close();
    SpBtn1->setEnabled(true);
    // On the class list the order buttons stay off. If a code was carried over, ShowCode turns
    // them on after switching to the items.
    if (!ShowsClasses()) {
        setOrderButtons(true);
    }
    if (code) {
        ShowCode(*code);
    }
}

void TFrmGid2::SpView4Click() {
    // The layout and the current code are read before the data sources are released and view_
    // changes.
    SaveLayout();
    std::optional<int> code;
    if ((view_ == View::Panel || view_ == View::Grid) && !ShowsClasses()) {
        code = currentInteger(TblGHin, "fCD");
    } else if (view_ == View::Category) {
        code = QryHin1.CurrentCode();
    }
    DBCtrGrd2->setDataSource(nullptr);
    HinGrd1->setDataSource(nullptr);
    TblHme5.open();
    QryHin2.open();
    // -2 matches neither a class number nor the -1 that linkClassItems uses for no class, so the
    // call below is certain to set a range on the freshly opened table.
    qryClass_ = -2;
    if (code) {
        const int cls = *code / core::code::kClassSize;
        // The class list is moved only when it stands elsewhere, which avoids a needless search
        // and scroll.
        if (currentInteger(TblHme5, "fCD") != cls) {
            TblHme5.locate("fCD", cls);
        }
    }
    linkClassItems();
    if (code) {
        // Runs after linkClassItems, so the range already covers the item's class.
        QryHin2.locate("fCD", *code);
    }
    HmeGrd1->setDataSource(&DsrHme);
    ZaiGrd1->setDataSource(&DsrHin2);
    setView(View::Split);
    ZaiGrd1->setFocus();
    // The classes are always visible beside the items here, so the class button has no use. The
    // order buttons work on TblGHin, which this view does not show.
    SpBtn1->setEnabled(false);
    SpBtn4->setEnabled(false);
    SpBtn5->setEnabled(false);
    setOrderButtons(false);
}

void TFrmGid2::SpView5Click() {
    ui::HourGlass busy;
    SaveLayout();
    // Closing and reopening reads the category master afresh, so the tree built next shows its
    // present rows.
    QryHsy1.close();
    QryHsy1.open();
    BuildCategoryTree();
    std::optional<int> code;
    int category = 0;
    if (view_ == View::Split) {
        if (QryHin2.active() && !QryHin2.isEmpty()) {
            code = QryHin2.field("fCD").asInteger();
            category = EffectiveCategory(QryHin2.field("fHinsyu").asInteger(),
                                         currentInteger(TblHme5, "fHinsyu").value_or(0));
        }
    } else if (view_ == View::Category) {
        code = QryHin1.CurrentCode();
        category = QryHin1.Category();
    } else {
        // Starting from the classes, or with no current item, the category is that of the current
        // class. It also serves below as the fallback when the item's own class is not found.
        category = currentInteger(TblHme5, "fHinsyu").value_or(0);
        if (!ShowsClasses() && TblGHin.active() && !TblGHin.isEmpty()) {
            code = TblGHin.field("fCD").asInteger();
            category = EffectiveCategory(TblGHin.field("fHinsyu").asInteger(),
                                         categoryOfClass(*code / core::code::kClassSize).value_or(category));
        }
    }
    DBCtrGrd2->setDataSource(nullptr);
    HinGrd1->setDataSource(nullptr);
    // The tree was rebuilt above and has no current node, so this selects the category again and
    // loads its items; only then can Locate find the code.
    SelectCategory(category);
    if (code) {
        QryHin1.Locate(*code);
    }
    setView(View::Category);
    SpBtn1->setEnabled(false);
    SpBtn4->setEnabled(false);
    SpBtn5->setEnabled(false);
    setOrderButtons(false);
    DbGrdHin1->setFocus();
}

void TFrmGid2::SpBtn1Click() {
    // Goes through ShowCode, so leaving the items also drops a search filter and saves their
    // layout.
    ShowCode(0);
}

void TFrmGid2::SpBtn4Click() {
    setColCount(NextColumnCount(ColCount(), +1));
}

void TFrmGid2::SpBtn5Click() {
    setColCount(NextColumnCount(ColCount(), -1));
}

void TFrmGid2::SpeedButton1Click() {
    if (main_ != nullptr) {
        main_->MnHinClick();
    }
}

// --- orders -------------------------------------------------------------------------------------

void TFrmGid2::SpSortCDClick() {
    // The current code is noted first because closing the table loses the position. After
    // reopening the list covers the whole master and not one class, hence rangeClass_ = -1.
    const std::optional<int> code = currentInteger(TblGHin, "fCD");
    {
        db::ControlsDisabled quiet(TblGHin);
        TblGHin.close();
        TblGHin.setIndexName("");
        TblGHin.open();
        rangeClass_ = -1;
        if (code) {
            TblGHin.locate("fCD", *code);
        }
    }
    SpSortCD->setChecked(true);
    (view_ == View::Panel ? static_cast<QWidget*>(DBCtrGrd2) : HinGrd1)->setFocus();
}

void TFrmGid2::SpSortHinClick() {
    std::optional<std::string> hinban;
    if (TblGHin.active() && !TblGHin.isEmpty()) {
        // The position is found again by fHinban, the field this order goes by. toCodeOrder takes
        // the index off again when ShowCode next lists a class.
        hinban = TblGHin.field("fHinban").asString();
    }
    {
        db::ControlsDisabled quiet(TblGHin);
        TblGHin.close();
        TblGHin.setIndexName("IX2");
        TblGHin.open();
        rangeClass_ = -1;
        if (hinban) {
            TblGHin.locate("fHinban", *hinban);
        }
    }
    SpSortHin->setChecked(true);
    (view_ == View::Panel ? static_cast<QWidget*>(DBCtrGrd2) : HinGrd1)->setFocus();
}

// --- categories ---------------------------------------------------------------------------------

void TFrmGid2::BuildCategoryTree() {
    std::vector<std::pair<int, std::string>> rows;
    {
        // The walk through the rows is kept from the bound controls, and this block ends the quiet
        // state before the tree is built.
        ui::QuietWalk quiet(QryHsy1);
        rows = ReadCategoryRows(QryHsy1);
    }
    // tree_ and the widget get the same shape and order. SelectCategory uses the positions found
    // in tree_ as item indexes, so the two must be rebuilt together.
    tree_ = guides::BuildCategoryTree(rows);
    // Clearing and filling can change the current item. With signals blocked, TreeView1Change does
    // not load a list for a node that is about to go.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    for (const CategoryNode& top : tree_) {
        auto* node = new QTreeWidgetItem(TreeView1, {QString::fromStdString(top.text)});
        for (const CategoryNode& child : top.children) {
            new QTreeWidgetItem(node, {QString::fromStdString(child.text)});
        }
    }
}

void TFrmGid2::SelectCategory(int category) {
    const TreePos pos = guides::SelectCategory(tree_, category);
    // A category that is not in the tree closes the list, so no items of an earlier category stay
    // on show.
    if (pos.top < 0) {
        QryHin1.Close();
        return;
    }
    QTreeWidgetItem* node = TreeView1->topLevelItem(pos.top);
    if (pos.child >= 0) {
        node = node->child(pos.child);
    }
    // setCurrentItem emits nothing when the node is already current, so the list is then loaded by
    // calling the handler directly.
    if (TreeView1->currentItem() == node) {
        TreeView1Change(node);
    } else {
        TreeView1->setCurrentItem(node);
    }
}

void TFrmGid2::TreeView1Change(QTreeWidgetItem* node) {
    if (node == nullptr) {
        return;
    }
    // The category code is parsed back from the node's text, so the text that BuildCategoryTree
    // gives a node must keep its code. A node without a code leaves the list as it is.
    if (const std::optional<int> category = CategoryCodeOfNodeText(node->text(0).toStdString())) {
        ShowCategory(*category);
    }
}

void TFrmGid2::ShowCategory(int category) {
    QryHin1.Open(category, ClassesOfCategory(QryHme1, category));
}

void TFrmGid2::DbGrdHin1TitleClick(int section) {
    // The header reports the logical section, which matches the index in Columns() even after the
    // user has dragged columns to other places.
    const auto& columns = QryHin1.Columns();
    if (section >= 0 && section < static_cast<int>(columns.size())) {
        QryHin1.OrderBy(columns[section].FieldName);
    }
}

// --- window events ------------------------------------------------------------------------------

void TFrmGid2::FormResize() {
    // The row count depends on the height of the stack and of the text, so this must run after a
    // change of either: resizeEvent and setPanelFont call it.
    DBCtrGrd2->setRowCount(PanelRowCount(Panel2->contentsRect().height(), textHeight_));
}

void TFrmGid2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmGid2::closeEvent(QCloseEvent* event) {
    // While the guide opens by itself and the estimate's detail page is shown, closing is refused.
    // Without a main window or a target the guide closes normally.
    if (main_ != nullptr && main_->AutoGuide() && target_ != nullptr && target_->DetailPageShown()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFrmGid2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance on restoring from minimised.
    // Only a show from the program reads the lists again and checks the menu item.
    if (!event->spontaneous()) {
        ReadListsAgain();
    }
    if (main_ != nullptr && !event->spontaneous()) {
        main_->SetGuideMenuChecked(true);
    }
}

void TFrmGid2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (main_ != nullptr && !event->spontaneous()) {
        main_->SetGuideMenuChecked(false);
    }
}

void TFrmGid2::focusMain() {
    if (main_ != nullptr) {
        main_->FocusMainWindow();
    }
}

// Looks at the table behind the given list: QryHin2 for the split view, QryHin1 for the category
// view, and whatever DsrGHin holds for panel and grid. A closed or absent table counts as empty.
bool TFrmGid2::listEmpty(QObject* list) const {
    if (list == ZaiGrd1) {
        return !QryHin2.active() || const_cast<db::Table&>(QryHin2).isEmpty();
    }
    if (list == DbGrdHin1) {
        return QryHin1.RecordCount() == 0;
    }
    db::Table* table = DsrGHin.DataSet();
    return table == nullptr || !table->active() || table->isEmpty();
}

bool TFrmGid2::eventFilter(QObject* watched, QEvent* event) {
    // Maps a viewport to its view. Afterwards list == watched means the event came to the view
    // itself, and list != watched that it came to a viewport.
    QObject* list = watched;
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{DBCtrGrd2, HinGrd1, HmeGrd1,
                                                                             ZaiGrd1, TreeView1, DbGrdHin1}) {
        if (watched == view->viewport()) {
            list = view;
        }
    }
    // The class grid and the tree only steer the list beside them, so Enter and double clicks
    // there keep their normal effect. Escape works in all six lists.
    const bool choosing = list == DBCtrGrd2 || list == HinGrd1 || list == ZaiGrd1 || list == DbGrdHin1;
    if (event->type() == QEvent::KeyPress && list == watched) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            focusMain();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && choosing) {
            // With nothing to pick, Enter returns the focus to the main window, as Escape does.
            if (listEmpty(list)) {
                focusMain();
            } else {
                ApplyChoice();
            }
            return true;
        }
    }
    // Double clicks are taken from the viewport, where Qt delivers mouse events. Returning true
    // keeps the view from handling the click as well.
    if (event->type() == QEvent::MouseButtonDblClick && list != watched && choosing) {
        if (listEmpty(list)) {
            focusMain();
        } else {
            ApplyChoice();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace guides
