/*
 * Runs the tool window from which a code is chosen for the field being edited. EnterField notes
 * the field's kind, ChangeKind gives Qry1 the matching select and the panel grid the matching
 * field names, and ApplyChoice hands the current row to the target and returns the focus. The
 * query owns the position: the grid reports user moves to it and follows its callbacks. For
 * customers a toolbar adds orders, a search and a group list on Qry2 whose current row narrows
 * Qry1. The functions at the end carry place, colours and font between the window and the
 * settings.
 */
#include "guides/tfrmgid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "core/settingsregistry.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "guides/tfrsearchtis.h"
#include "platform/ui/datasource.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/windowactivation.h"
#include "platform/ui/windowplacement.h"

namespace guides {

namespace {

// Paints one panel: the panel colour with a raised edge, the code right-aligned, the name beside it
// and the second line under the name, in the current or the normal text colour.
class PanelDelegate : public QStyledItemDelegate {
public:
    explicit PanelDelegate(CodeGuidePanelGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const QColor panel = grid_.Color();
        painter->save();
        painter->fillRect(r, panel);
        painter->setPen(panel.lighter(150));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->setPen(panel.darker(160));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());

        // With no current index its row is -1, which matches no panel.
        const bool current = index.row() == grid_.currentIndex().row();
        const TFrmGid& form = grid_.form();
        painter->setPen(current ? form.CurFontColor : form.FontColor);
        painter->setFont(grid_.font());
        // Texts are clipped inside the edge lines, since the second line may reach below a low
        // panel.
        painter->setClipRect(r.adjusted(1, 1, -1, -1));
        const int h = grid_.TextHeight();
        // The code box is seven digits wide in the grid's font. With a width of 42 in a panel from
        // 0 to 199 it covers 2 to 43, and the name runs from 50 to 196.
        const int codeWidth = QFontMetrics(grid_.font()).horizontalAdvance(QStringLiteral("0000000"));
        const QRect code(r.left() + 2, r.top() + 1, codeWidth, h);
        const QRect name(code.right() + 7, r.top() + 1, std::max(0, r.right() - code.right() - 9), h);
        // The second line starts two pixels above the end of the name's box; the text height has
        // spare room for this, being the font height plus 8 when it comes from the settings.
        const QRect second(name.left(), name.top() + h - 2, name.width(), h);
        const int flags = Qt::TextSingleLine | Qt::AlignVCenter;
        painter->drawText(code, flags | Qt::AlignRight, index.data(CodeGuideModel::CodeRole).toString());
        painter->drawText(name, flags | Qt::AlignLeft, index.data(CodeGuideModel::NameRole).toString());
        const QString line2 = index.data(CodeGuideModel::SecondRole).toString();
        if (!line2.isEmpty()) {
            painter->drawText(second, flags | Qt::AlignLeft, line2);
        }
        if (current && grid_.hasFocus()) {
            QPen focus(form.CurFontColor, 1, Qt::DotLine);
            painter->setPen(focus);
            // drawRect reaches one pixel further right and down than the rectangle, so -3 there
            // leaves the same two-pixel margin as +2 on the other sides.
            painter->drawRect(r.adjusted(2, 2, -3, -3));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return grid_.gridSize();
    }

private:
    CodeGuidePanelGrid& grid_;
};

// Enables the query's bound views again on every way out of a list change.
class QueryControlsDisabled {
public:
    explicit QueryControlsDisabled(CodeGuideQuery& q) : q_(q) { q_.DisableControls(); }
    ~QueryControlsDisabled() { q_.EnableControls(); }
    QueryControlsDisabled(const QueryControlsDisabled&) = delete;
    QueryControlsDisabled& operator=(const QueryControlsDisabled&) = delete;

private:
    CodeGuideQuery& q_;
};

}  // namespace

// --- CodeGuideModel ---

CodeGuideModel::CodeGuideModel(CodeGuideQuery& query, QObject* parent)
    : QAbstractListModel(parent), query_(query) {}

void CodeGuideModel::bind(std::string code, std::string name, std::string second) {
    // The field names change inside a reset, so the view drops what it laid out under the old
    // ones.
    beginResetModel();
    code_ = std::move(code);
    name_ = std::move(name);
    second_ = std::move(second);
    endResetModel();
}

void CodeGuideModel::reload() {
    // The model holds no rows of its own; an empty reset makes the view ask the query again for
    // count and texts. It also clears the current index, so followQuery has to come after it.
    beginResetModel();
    endResetModel();
}

int CodeGuideModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : query_.RecordCount();
}

QVariant CodeGuideModel::data(const QModelIndex& index, int role) const {
    // An index made before the query shrank may point past its end; it gets no data.
    if (!index.isValid() || index.row() >= query_.RecordCount()) {
        return {};
    }
    const auto field = [&](const std::string& name) -> QVariant {
        // An unbound name, such as the second line of a kind that has none, or a field the select
        // does not return gives a blank text.
        if (name.empty() || !query_.hasField(name)) {
            return QString();
        }
        return ui::qs(query_.text(index.row(), name));
    };
    switch (role) {
        case CodeRole:
            return field(code_);
        case Qt::DisplayRole:
        case NameRole:
            return field(name_);
        case SecondRole:
            return field(second_);
        default:
            return {};
    }
}

// --- CodeGuidePanelGrid ---

CodeGuidePanelGrid::CodeGuidePanelGrid(TFrmGid& form, CodeGuideQuery& query, QWidget* parent)
    : QListView(parent), form_(form), query_(query), color_(0, 128, 128) {
    setObjectName("DBCtrGrd1");
    model_ = new CodeGuideModel(query_, this);
    setModel(model_);
    setItemDelegate(new PanelDelegate(*this));
    setViewMode(QListView::ListMode);
    // Panels fill a column from top to bottom and go on to the right, hence the horizontal scroll
    // bar.
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With one bar always shown and the other never, the viewport does not change size with the
    // number of rows, and neither do the panels.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColor(color_);
    // Both callbacks capture the grid, so they must be cleared before it is deleted; the
    // destructor of TFrmGid does that.
    query_.onRowsChanged = [this] {
        model_->reload();
        followQuery();
    };
    query_.onCurrentChanged = [this] { followQuery(); };
    layoutPanels();
}

void CodeGuidePanelGrid::setColCount(int value) {
    // Never below 1, because layoutPanels divides by it.
    colCount_ = std::max(1, value);
    layoutPanels();
}

void CodeGuidePanelGrid::setRowCount(int value) {
    rowCount_ = std::max(1, value);
    layoutPanels();
}

void CodeGuidePanelGrid::setColor(const QColor& value) {
    color_ = value;
    QPalette p = palette();
    // The delegate paints the panels themselves; the palette colours the space that no panel
    // covers.
    p.setColor(QPalette::Base, value);
    setPalette(p);
    viewport()->update();
}

void CodeGuidePanelGrid::setTextHeight(int value) {
    textHeight_ = std::max(1, value);
    viewport()->update();
}

void CodeGuidePanelGrid::layoutPanels() {
    const QSize area = viewport()->size();
    // A viewport of 300 by 160 with two columns and four rows gives panels of 150 by 40.
    const QSize panel(std::max(1, area.width() / colCount_), std::max(1, area.height() / rowCount_));
    // Setting the grid size lays the whole list out again, so an unchanged size is left alone.
    if (panel != gridSize()) {
        setGridSize(panel);
    }
}

void CodeGuidePanelGrid::followQuery() {
    // While the flag is set, currentChanged does not send the row back to the query that has just
    // reported it.
    following_ = true;
    const int row = query_.RecNo();
    if (row >= 0 && row < model_->rowCount()) {
        const QModelIndex index = model_->index(row);
        setCurrentIndex(index);
        scrollTo(index);
    }
    following_ = false;
    viewport()->update();
}

void CodeGuidePanelGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!following_ && current.isValid()) {
        query_.setRecNo(current.row());
    }
    viewport()->update();
}

void CodeGuidePanelGrid::keyPressEvent(QKeyEvent* event) {
    // The window decides first about Enter, Escape and typed characters; what it leaves, such as
    // the arrow keys, moves the current panel in the base class.
    if (form_.GridKeyDown(event->key(), event->text())) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CodeGuidePanelGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    form_.GridDoubleClick();
}

void CodeGuidePanelGrid::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!query_.Active()) {
        return;
    }
    // The wheel moves the query by one row, not the view. The panel follows through
    // onCurrentChanged, and a purely sideways turn does nothing.
    const int delta = event->angleDelta().y();
    if (delta < 0) {
        query_.Next();
    } else if (delta > 0) {
        query_.Prior();
    }
}

void CodeGuidePanelGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    layoutPanels();
}

// --- TFrmGid ---

// A tool window of its owner, the main window: it stays above that window but not above the modal
// dialogs opened over it, which a window kept on top of every other would cover.
TFrmGid::TFrmGid(core::TFrmDbm& dataModule, QWidget* owner)
    : QWidget(owner, Qt::Tool),
      Qry1(dataModule.Session1, std::string(core::kAliasTbl)),
      Qry2(dataModule.Session1, std::string(core::kAliasTbl), dataModule.TblGrp.tableName()),
      dbm_(dataModule) {
    setObjectName("FrmGid");
    setWindowTitle(ui::qs(kCodeGuideCaption));
    // 12 pixels as designed. The design's Windows family ("ＭＳ Ｐゴシック") is not installed here:
    // the desktop's default font, a Japanese sans through fontconfig, stands in for it.
    QFont font;
    font.setPixelSize(12);
    setFont(font);
    setMinimumWidth(282);
    move(10, 714);
    resize(397, 247);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    frame->addWidget(Panel1);
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ToolBar1 = new QToolBar(Panel1);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto button = [this](const char* name, const char* caption) {
        QAction* a = ToolBar1->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        return a;
    };
    BtGrp = button("BtGrp", "グループ");
    BtGrp->setCheckable(true);
    BtSortCD = button("BtSortCD", "ｺｰﾄﾞ順");
    ToolButton2 = button("ToolButton2", "提出先上順");
    ToolButton4 = button("ToolButton4", "提出先下順");
    ToolBar1->addSeparator();
    ToolButton5 = button("ToolButton5", "検索");
    column->addWidget(ToolBar1);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    DsrQry2 = new ui::DataSource(this);
    // The group grid reads Qry2 through this source, whose DataChange signal also reopens the
    // customers while groups are on.
    DsrQry2->setDataSet(&Qry2);
    DBGrid1 = new TZEGrid(Panel1);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setFixedWidth(224);
    DBGrid1->setOptions({TZEGrid::dgTitles, TZEGrid::dgColLines, TZEGrid::dgRowLines, TZEGrid::dgRowSelect,
                         TZEGrid::dgAlwaysShowSelection});
    DBGrid1->setReadOnly(true);
    ui::GridColumn code;
    code.FieldName = "fCD";
    code.Title = "コード";
    code.Width = 48;
    ui::GridColumn name;
    name.FieldName = "fMei";
    name.Title = "名称";
    name.Width = 150;
    DBGrid1->setColumns({code, name});
    DBGrid1->setDataSource(DsrQry2);
    DBGrid1->hide();
    // Keys pressed in the group grid pass through eventFilter, so Enter and Escape act there as in
    // the panel grid.
    DBGrid1->installEventFilter(this);
    row->addWidget(DBGrid1);

    DBCtrGrd1 = new CodeGuidePanelGrid(*this, Qry1, Panel1);
    row->addWidget(DBCtrGrd1, 1);
    // Remembered before any kind changes it; ChangeKind returns to this count for kinds that name
    // no column count.
    initialColCount_ = DBCtrGrd1->ColCount();

    // A checkable action switches its state before it emits triggered, so BtGrpClick already sees
    // the new one.
    connect(BtGrp, &QAction::triggered, this, [this] { BtGrpClick(); });
    connect(BtSortCD, &QAction::triggered, this, [this] { BtSortCDClick(); });
    connect(ToolButton2, &QAction::triggered, this, [this] { ToolButton2Click(); });
    connect(ToolButton4, &QAction::triggered, this, [this] { ToolButton4Click(); });
    connect(ToolButton5, &QAction::triggered, this, [this] { ToolButton5Click(); });
    auto* readAgain = new QShortcut(QKeySequence(Qt::Key_F5), this, this, &TFrmGid::ReadListAgain);
    // F5 works only while the focus is in this window, so the main window keeps the key for
    // itself.
    readAgain->setContext(Qt::WidgetWithChildrenShortcut);
    FormResize();
}

TFrmGid::~TFrmGid() {
    // The global pointer may already name another guide, which must not be cleared.
    if (FrmGid == this) {
        FrmGid = nullptr;
    }
    target_ = nullptr;
    // The grids read the queries, which are members: they go first.
    Qry1.onRowsChanged = nullptr;
    Qry1.onCurrentChanged = nullptr;
    delete Panel1;
    // Deleted after DBGrid1, which is bound to it and went with Panel1, and before the member Qry2
    // it refers to.
    delete DsrQry2;
}

std::string TFrmGid::customerTable() const {
    return dbm_.TblTis.tableName();
}

void TFrmGid::ChangeKind() {
    const CodeGuideKind* kind = codeGuideKind(Kind);
    // The title tells which list is showing. EnterField sets the bare caption when it puts the
    // lists away, so coming back to the same kind gets past this test.
    if (kind == nullptr || windowTitle() == ui::qs(kind->caption)) {
        return;
    }
    bringListsBack();
    // Back from a field without a guide: the list is still the kind's, where it was left.
    if (listKind_ == Kind && Qry1.Active()) {
        setWindowTitle(ui::qs(kind->caption));
        return;
    }
    {
        // The old list is closed before the field names change, and the new select is opened last.
        // The block ends the quiet time before the title is set and the group list is opened.
        Qry1.Close();
        QueryControlsDisabled quiet(Qry1);
        // A column count of 0 in the kind stands for the grid's initial one.
        DBCtrGrd1->setColCount(kind->columns > 0 ? kind->columns : initialColCount_);
        const bool customers = Kind == kGuideCustomers;
        ToolBar1->setVisible(customers);
        if (!customers) {
            DBGrid1->hide();
        }
        // The row count depends on the kind, as customers need room for the toolbar, so it is
        // worked out again here even though the window has not changed size.
        FormResize();
        DBCtrGrd1->guideModel().bind(std::string(kind->codeField), std::string(kind->nameField),
                                     std::string(kind->secondField));
        // kind->master is a pointer to a member of the data module; it picks the table object
        // whose name goes into the select.
        Qry1.setSelect(kindSelect(Kind, (dbm_.*(kind->master)).tableName()));
        Qry1.Open();
    }
    // Set only after a successful Open. If that throws, the title still differs from the caption
    // and the next call tries again.
    setWindowTitle(ui::qs(kind->caption));
    listKind_ = Kind;
    // The group button keeps its state while other kinds are shown, so the group list and its
    // restriction are put back on return to the customers.
    if (Kind == kGuideCustomers && BtGrp->isChecked()) {
        BtGrpClick();
    }
}

void TFrmGid::ReadListAgain() {
    if (!Qry1.Active()) {
        return;
    }
    const CodeGuideKind* kind = codeGuideKind(Kind);
    const std::string codeField = kind != nullptr ? std::string(kind->codeField) : std::string();
    std::optional<db::Value> current;
    // The current row is remembered by its code, as reading again may shift the rows. An unknown
    // kind has no code field, and then no position is kept.
    if (!codeField.empty() && Qry1.hasField(codeField) && Qry1.RecNo() >= 0) {
        current = Qry1.value(Qry1.RecNo(), codeField);
    }
    // A group table that is being edited is not refreshed. The customer's code was taken above
    // because a DataChange from here reopens Qry1.
    if (Qry2.active() && Qry2.state() == db::TableState::Browse) {
        Qry2.refresh();
    }
    {
        QueryControlsDisabled quiet(Qry1);
        Qry1.Close();
        Qry1.Open();
        // When the code is gone, the position is the one Open leaves.
        if (current) {
            Qry1.Locate(codeField, *current);
        }
    }
}

void TFrmGid::FormResize() {
    // The toolbar's size hint is used, not its height, because the hint is there before the first
    // layout and while the bar is hidden.
    DBCtrGrd1->setRowCount(codeGuideRowCount(height(), ToolBar1->sizeHint().height(),
                                             guideFontHeight(DBCtrGrd1->font()), Kind == kGuideCustomers));
}

void TFrmGid::ApplyChoice() {
    // The focus goes back after a written choice and also after one that does not apply. Without
    // an estimate, or when the choice is refused, it stays in the guide.
    switch (applyCodeGuideChoice(Kind, Qry1, target_)) {
        case ChoiceResult::Written:
        case ChoiceResult::NotApplied:
            GiveFocusBack();
            break;
        case ChoiceResult::NoEstimate:
        case ChoiceResult::Refused:
            break;
    }
}

void TFrmGid::putListsAway() {
    // isHidden tells whether the grid itself was hidden, even while the whole window is closed.
    // The test also keeps a second call from overwriting groupsPutAway_ with the state of a group
    // grid already put away.
    if (!DBCtrGrd1->isHidden()) {
        groupsPutAway_ = !DBGrid1->isHidden();
        DBCtrGrd1->hide();
        DBGrid1->hide();
    }
}

void TFrmGid::bringListsBack() {
    // Does nothing unless the lists were put away, so the group grid's own showing and hiding is
    // left alone.
    if (DBCtrGrd1->isHidden()) {
        DBCtrGrd1->show();
        DBGrid1->setVisible(groupsPutAway_);
        groupsPutAway_ = false;
    }
}

void TFrmGid::EnterField(std::int16_t kind) {
    if (kind < 0) {
        // A list under the bare title would read as the field's: none is shown.
        setWindowTitle(ui::qs(kCodeGuideCaption));
        putListsAway();
        return;
    }
    // Stored even when the guide stays closed. A negative kind leaves the former value, which lets
    // ChangeKind recognise the list still loaded.
    Kind = kind;
    if (isVisible()) {
        ChangeKind();
    } else if (target_ != nullptr && target_->autoGuide()) {
        // The list is changed before the window appears, and showing it without activation leaves
        // the focus in the field being edited.
        ChangeKind();
        ShowNoActivate();
    }
}

void TFrmGid::ShowNoActivate() {
    ui::showWithoutActivating(*this);
}

void TFrmGid::GiveFocusBack() {
    if (target_ != nullptr) {
        target_->focusMainWindow();
    }
}

// True means the key is used up. Printable characters, the blank included, are swallowed and so
// never reach the list's own search by typing; keys without text, such as the arrows, return
// false.
bool TFrmGid::GridKeyDown(int key, const QString& text) {
    if (key == Qt::Key_Escape) {
        GiveFocusBack();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With an empty list there is nothing to apply, so Enter just gives the focus back.
        if (Qry1.RecordCount() > 0) {
            ApplyChoice();
        } else {
            GiveFocusBack();
        }
        return true;
    }
    // Typing in the guide does nothing; only the movement keys move.
    return !text.isEmpty() && text.at(0).isPrint();
}

void TFrmGid::GridDoubleClick() {
    if (Qry1.RecordCount() > 0) {
        ApplyChoice();
    } else {
        GiveFocusBack();
    }
}

void TFrmGid::openCustomers(CodeGuideSelect select) {
    Qry1.setSelect(std::move(select));
    Qry1.Open();
}

std::optional<db::Value> TFrmGid::currentGroup() {
    // Three answers: nullopt when groups are off, an empty value when they are on but no group row
    // exists, and otherwise the code of the current group.
    if (!BtGrp->isChecked()) {
        return std::nullopt;
    }
    if (!Qry2.active() || Qry2.isEmpty()) {
        return db::Value();
    }
    return Qry2.field("fCD").value();
}

void TFrmGid::BtSortCDClick() {
    // The select is built anew, so an order button keeps the group but ends a search.
    openCustomers(customerSelect(customerTable(), CustomerOrder::Code, currentGroup()));
}

void TFrmGid::ToolButton2Click() {
    openCustomers(customerSelect(customerTable(), CustomerOrder::NameLine1, currentGroup()));
}

void TFrmGid::ToolButton4Click() {
    openCustomers(customerSelect(customerTable(), CustomerOrder::NameLine2, currentGroup()));
}

void TFrmGid::BtGrpClick() {
    if (BtGrp->isChecked()) {
        // Cut off first, so that closing and opening Qry2 does not reopen the customers at each
        // step; the one call at the end does it. It also prevents a doubled connection when
        // ChangeKind calls this again with the button still down.
        disconnect(DsrQry2, &ui::DataSource::DataChange, this, nullptr);
        Qry2.close();
        Qry2.setTableName(dbm_.TblGrp.tableName());
        Qry2.open();
        connect(DsrQry2, &ui::DataSource::DataChange, this, [this] { DsrQry2DataChange(); });
        DBGrid1->show();
        DsrQry2DataChange();
    } else {
        disconnect(DsrQry2, &ui::DataSource::DataChange, this, nullptr);
        Qry2.close();
        DBGrid1->hide();
        // With the button up currentGroup gives nullopt, so this lists the customers of all groups
        // in code order.
        BtSortCDClick();
    }
}

void TFrmGid::DsrQry2DataChange() {
    // Moving to another group puts the customers back into code order, whichever order button or
    // search was used before.
    openCustomers(customerSelect(customerTable(), CustomerOrder::Code, currentGroup()));
}

void TFrmGid::ToolButton5Click() {
    // The dialog belongs to the main window when there is one, and to the guide otherwise.
    QWidget* owner = parentWidget() != nullptr ? parentWidget() : this;
    TFrSearchTis dialog(owner);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The search works within the current group when groups are on; a cancelled dialog leaves the
    // list as it was.
    openCustomers(searchSelect(customerTable(), dialog.texts(), currentGroup()));
}

void TFrmGid::closeEvent(QCloseEvent* event) {
    // While the guides come and go by themselves the user cannot close one.
    if (target_ != nullptr && target_->autoGuide()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFrmGid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window. Only a show by the program reads the list again, as it may have gone stale while
    // hidden.
    if (!event->spontaneous()) {
        ReadListAgain();
    }
    if (!event->spontaneous() && target_ != nullptr) {
        target_->codeGuideShown(true);
    }
}

void TFrmGid::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The counterpart of showEvent: minimising does not count as hiding the guide.
    if (!event->spontaneous() && target_ != nullptr) {
        target_->codeGuideShown(false);
    }
}

void TFrmGid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool TFrmGid::eventFilter(QObject* watched, QEvent* event) {
    // Only the group grid is watched; the panel grid asks GridKeyDown in its own keyPressEvent.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (GridKeyDown(key->key(), key->text())) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- settings ---

int guideFontHeight(const QFont& font) {
    // pixelSize() is -1 for a font set in points. The result is negative like a Windows font
    // height: 12 pixels give -12, and 9 points at 96 dpi give 9 * 96 / 72 = 12, so -12 too.
    if (font.pixelSize() > 0) {
        return -font.pixelSize();
    }
    return -qRound(font.pointSizeF() * 96.0 / 72.0);
}

void LoadCodeGuideSettings(TFrmGid& guide, const core::SettingsRegistry& registry, int statusBarTop) {
    if (const std::optional<core::WindowRect> r = registry.Gide1Rect()) {
        guide.move(r->left, r->top);
        // The rectangle holds edges, not a size: 10, 714, 407, 961 gives 397 by 247.
        guide.resize(r->right - r->left, r->bottom - r->top);
    } else {
        // Without a stored place the guide keeps its x and stands with its frame on the status
        // bar.
        guide.move(guide.x(), statusBarTop - ui::frameHeightOf(guide));
    }
    // A stored place from a larger screen, or a guide taller than the room above the status bar,
    // would put part of it out of reach.
    ui::keepOnScreen(guide);
    // Each colour is taken on its own; one that is not stored or not usable leaves the default.
    if (const auto c = ui::qColour(registry.CodeFColor())) {
        guide.FontColor = *c;
    }
    if (const auto c = ui::qColour(registry.CodeBColor())) {
        guide.DBCtrGrd1->setColor(*c);
    }
    if (const auto c = ui::qColour(registry.CodeFSColor())) {
        guide.CurFontColor = *c;
    }
    QFont font = guide.DBCtrGrd1->font();
    if (const std::optional<std::string> name = registry.CodeFont(); name && !name->empty()) {
        font.setFamily(ui::qs(*name));
    }
    // Qt refuses point sizes of 0 or less. A point size replaces the pixel size set in the
    // constructor, so guideFontHeight then converts from points.
    if (const std::optional<int> size = registry.CodeFSize(); size && *size > 0) {
        font.setPointSize(*size);
    }
    guide.DBCtrGrd1->setFont(font);
    // The font height is negative, so this adds: -12 gives a text height of 20.
    guide.DBCtrGrd1->setTextHeight(8 - guideFontHeight(font));
    // The number of panel rows depends on the font, and a new font alone causes no resize event.
    guide.FormResize();
}

void StoreCodeGuideBounds(const TFrmGid& guide, core::SettingsRegistry& registry) {
    const QPoint at = guide.pos();
    // Right and bottom are left plus width and top plus height, so the subtraction in
    // LoadCodeGuideSettings gives the same size back.
    registry.setGide1Rect({at.x(), at.y(), at.x() + guide.width(), at.y() + guide.height()});
}

}  // namespace guides
