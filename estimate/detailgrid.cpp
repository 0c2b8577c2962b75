/*
 * Turns keys, clicks, focus changes and table events on the detail grid into line editing, menu
 * states, status-bar guidance and painted lines. What must outlast one event sits in the host's
 * DetailEntryState: FGridEditing splits the keys between row mode and cell editing, and FCodeMode
 * says how the code cell is read. A key passes DBGrd1KeyDown first, which records it in FLastKey;
 * the column change it causes arrives in DBGrd1ColEnter, which reads that record to choose which
 * way to skip. Questions and commits raised by a focus change are queued and checked again against
 * their cell and line when they run.
 */
#include "estimate/detailgrid.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "core/colour.h"
#include "core/guidance.h"
#include "core/linecode.h"
#include "core/settingsrecord.h"
#include "core/ui/tzegrid.h"
#include "estimate/detailentryhost.h"
#include "estimate/misdocument.h"
#include "estimate/virtualkey.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/datasource.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "platform/ui/tablemodel.h"

namespace estimate {

namespace {

// Must equal the initial value of DetailEntryState::FErrCol; otherwise the first column entered
// would be taken for one that has to lead back to a refused cell.
constexpr int kNoError = 999;

// Qt marks keys of the numeric keypad with KeypadModifier. Dropping it lets the comparisons with
// NoModifier hold for the keypad's Enter and arrows too.
Qt::KeyboardModifiers modifiersOf(const QKeyEvent* k) {
    return k->modifiers() & ~Qt::KeypadModifier;
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both have to be
// tested.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Text that does not parse gives nullopt and so stays distinct from a typed 0; askRange then
// chooses 0 for such a cell itself.
std::optional<long long> numberOf(const std::string& text) {
    const auto n = text::parseInt(text);
    if (!n) {
        return std::nullopt;
    }
    return static_cast<long long>(*n);
}

// A blank or unreadable code counts as 0. Callers that must tell such a line from one with a link
// number therefore test for more than 0 before comparing with kLastLink.
long long codeOf(const db::Field& code) {
    return core::ReadCode(code).value_or(0);
}

// Finds `part` anywhere in `text`, folding ASCII letters only, which is enough for field names. It
// lets one test cover a whole family of columns whose names share a stem.
bool containsNoCase(std::string_view text, std::string_view part) {
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return ::text::lowerAscii(a) == ::text::lowerAscii(b);
    });
    return it != text.end();
}

// The columns that mode 0 (construction-item number entry) jumps over outside table-form input.
constexpr const char* kLinkModeSkipped[] = {"fMTan",   "fMGen",   "fKake",   "fHinban", "fHinsyu",
                                            "fHatCD",  "fHatMei", "fRitsu1", "fRitsu2", "fHokyu",
                                            "fMasTan", "fMasGen", "fDate",   "fTeiTan"};

// The columns a subtotal or tax line may be typed in outside table-form input.
constexpr const char* kRangeLineColumns[] = {"fHinCD", "fMei", "fMSu", "fBikou", "fBikou2"};

// Ties a column to its guidance number and its code guide list. For example fTani has guidance 31
// and list 4. The list numbers are repeated in the F1 branch of editingKeys, so a change here
// needs the same change there.
struct ColumnGuide {
    const char* field;
    int guidance;
    int codeGuideKind;  // -1 hides the code guide (with automatic guides)
};

// fHinCD and fMei are left out on purpose: what they show depends on FCodeMode, which codeColumn
// and otherColumn look at themselves.
constexpr ColumnGuide kColumnGuides[] = {
    {"fHinsyu", 36, 5},  {"fHinban", 35, -1}, {"fMSu", 29, -1},    {"fGSu", 30, -1},    {"fTani", 31, 4},
    {"fKake", 34, -1},   {"fMTan", 32, -1},   {"fMasTan", 56, -1}, {"fMGen", 33, -1},   {"fMasGen", 57, -1},
    {"fBikou", 37, 8},   {"fRitsu1", 43, -1}, {"fRitsu2", 43, -1}, {"fHatCD", 42, 7},   {"fHatMei", 48, -1},
    {"fURL", 46, -1},    {"fImage", 47, -1},  {"fDate", 52, -1},   {"fTiiki", 53, -1},  {"fHokyu", 54, -1},
    {"fBikou2", 55, -1}, {"fExpCD1", 62, -1}, {"fExpCD2", 63, -1}, {"fTeiTan", 65, -1},
};

// The guidance of a column other than the code column; none for a column without one.
std::optional<int> columnGuidance(const std::string& field) {
    if (field == "fMei") {
        return 28;
    }
    const auto guide = std::find_if(std::begin(kColumnGuides), std::end(kColumnGuides),
                                    [&](const ColumnGuide& g) { return field == g.field; });
    if (guide != std::end(kColumnGuides)) {
        return guide->guidance;
    }
    // The two column families are matched by part of the name, and only after the exact names, so
    // an entry in the table wins over them.
    if (containsNoCase(field, "fMKake")) {
        return 58;
    }
    if (containsNoCase(field, "fKaMei")) {
        return 59;
    }
    return std::nullopt;
}

// The document window a widget belongs to: its multi-document child, else its own window.
const QWidget* documentOf(const QWidget* w) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        // The nearest match going upwards wins. A widget in a multi-document child gives that
        // child and not the main window around it, so two estimates open in one main window
        // compare as different documents.
        if (qobject_cast<const QMdiSubWindow*>(p) != nullptr || p->isWindow()) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

// Paints the lines by kind around the grid's own delegate, which keeps creating and tracking the
// cell editors: everything but the painting is passed to it.
class DetailGridPainter : public QStyledItemDelegate {
public:
    DetailGridPainter(DetailGrid& grid, TZEGrid* view, QAbstractItemDelegate* inner)
        : QStyledItemDelegate(view), grid_(grid), view_(view), inner_(inner) {
        // The view listens to the delegate that is set on it, which is now this one. The inner
        // delegate's signals are passed on, or an editor it finishes would be neither committed
        // nor closed by the view.
        connect(inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
        connect(inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
        connect(inner, &QAbstractItemDelegate::sizeHintChanged, this,
                &QAbstractItemDelegate::sizeHintChanged);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The look is applied to a copy of the option, and the inner delegate then draws the cell
        // from it, so the text layout stays the grid's own.
        QStyleOptionViewItem opt(option);
        const bool focused = index == view_->currentIndex();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const DetailGrid::CellLook look =
            grid_.DBGrd1DrawColumnCell(index.row(), index.column(), focused, selected);
        if (look.black) {
            opt.palette.setColor(QPalette::Highlight, Qt::black);
            opt.palette.setColor(QPalette::HighlightedText, Qt::white);
        }
        // The line colour goes down before the inner delegate paints, so the text ends up on top
        // of it.
        if (look.background) {
            painter->fillRect(option.rect, ui::colourOfNumber(*look.background));
        }
        if (look.fontColour) {
            opt.palette.setColor(QPalette::Text, ui::colourOfNumber(*look.fontColour));
        }
        if (look.bold) {
            opt.font.setBold(true);
        }
        inner_->paint(painter, opt, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return inner_->sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        return inner_->createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        inner_->destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        inner_->setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        inner_->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        inner_->updateEditorGeometry(editor, option, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return inner_->editorEvent(event, model, option, index);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The keys leaving a cell editor for another widget commit it, but not inside that focus
        // change: what the commit checks may ask a question.
        if (event->type() == QEvent::FocusOut && watched->isWidgetType()) {
            auto* editor = static_cast<QWidget*>(watched);
            if (TZEGrid::EditorLeft(editor) &&
                grid_.commitEditorLater(editor, static_cast<QFocusEvent*>(event)->reason())) {
                // False lets the editor have its focus-out event as usual; only the inner
                // delegate's filter is passed over, as it would commit at once.
                return false;
            }
        }
        // The view installs this delegate on its editors; the inner one commits and closes them.
        return static_cast<QObject*>(inner_)->eventFilter(watched, event);
    }

private:
    DetailGrid& grid_;
    TZEGrid* view_;
    // Borrowed from the grid. DetailGrid's destructor sets it on the grid again before it deletes
    // this painter.
    QAbstractItemDelegate* inner_;
};

// --- set-up ---

DetailGrid::DetailGrid(TZEGrid* grid, ui::DataSource* source, MisDocument& document, DetailEntryHost& host,
                       QObject* parent)
    : QObject(parent), grid_(grid), source_(source), doc_(document), lines_(document.TblMei), host_(host) {
    // While eventFilter sends a key on for the second time, this hook lets it pass; a key that the
    // editor hands up to the grid would otherwise be handled twice.
    grid_->OnKeyDown = [this](QKeyEvent* key) { return !redispatching_ && DBGrd1KeyDown(key); };
    grid_->OnKeyPress = [this](QKeyEvent* key) { return DBGrd1KeyPress(key); };
    connect(grid_, &TZEGrid::ColEnter, this, &DetailGrid::DBGrd1ColEnter);
    // Has to be read before the painter takes its place: the painter forwards to it and the
    // destructor puts it back.
    innerDelegate_ = grid_->itemDelegate();
    painter_ = new DetailGridPainter(*this, grid_, innerDelegate_);
    grid_->setItemDelegate(painter_);
    // The grid may be destroyed before this object. The application-wide filter and the focus
    // handler work on the grid at every event, so they have to go with it, and so do the data
    // source's signals.
    connect(grid_, &QObject::destroyed, this, [this] {
        qApp->removeEventFilter(this);
        disconnect(qApp, nullptr, this, nullptr);
        if (source_) {
            disconnect(source_, nullptr, this, nullptr);
        }
    });
    leftEditor_.holdClicksFor(grid_);
    grid_->viewport()->installEventFilter(this);
    // Cell editors come and go with the cells edited. A filter on the application sees their keys
    // without being installed on each editor, and sees them before the editor does.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The keys going to another window (a dialog, a guide, another program) and coming back
        // neither leave nor enter the grid: the window keeps the grid as its control meanwhile.
        if (!grid_ || now == nullptr || now->window() != grid_->window()) {
            return;
        }
        // A cell editor is a descendant of the grid, so focus moving between the grid and its
        // editor stays inside and counts as neither an exit nor an entry.
        const bool inside = now == grid_ || grid_->isAncestorOf(now);
        if (inside == focusInside_) {
            return;
        }
        focusInside_ = inside;
        if (inside) {
            // Keys given back by the activation of this estimate's window (they were in another
            // one) do not enter the cell anew: nothing the cell asks is asked again.
            const bool switched = old == nullptr || documentOf(old) != documentOf(grid_);
            const bool wasQuiet = quietEntry_;
            // Holds for this one call and is put back afterwards. DBGrd1Enter copies it into what
            // it queues, because the queued part runs after the flag has been restored.
            quietEntry_ = switched;
            DBGrd1Enter();
            quietEntry_ = wasQuiet;
        } else {
            DBGrd1Exit();
        }
    });
    connect(source_, &ui::DataSource::StateChange, this, &DetailGrid::DsrMeiStateChange);
    connect(source_, &ui::DataSource::DataChange, this, [this](db::Field) { DsrMeiDataChange(); });
    if (ui::TableModel* model = grid_->Model()) {
        // The cache is only marked as old here. The next paint that needs it reads the lines
        // again, so a run of inserts or removals costs one read.
        const auto stale = [this] { linesRead_ = false; };
        connect(model, &QAbstractItemModel::modelReset, this, stale);
        connect(model, &QAbstractItemModel::rowsInserted, this, stale);
        connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    }

    // Enables a menu item, when the window has it, and runs its handler inside guarded(), so that
    // a refusal thrown as ui::Abort ends there and does not travel into Qt.
    const auto handle = [this](const char* name, void (DetailGrid::*handler)()) {
        if (QAction* a = host_.windowAction(name)) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, handler] {
                guarded([this, handler] {
                    (this->*handler)();
                    return true;
                });
            });
        }
    };
    // MnDEditClick decides the check mark itself: Qt's own toggle is undone first.
    if (QAction* a = host_.windowAction("MnDEdit")) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this, a](bool checked) {
            a->setChecked(!checked);
            guarded([this] {
                MnDEditClick();
                return true;
            });
        });
    }
    handle("MnURL1", &DetailGrid::MnURL1Click);
    handle("MnTou", &DetailGrid::MnTouClick);
    handle("MnAuto", &DetailGrid::MnAutoClick);
    loadLineColours();
}

DetailGrid::~DetailGrid() {
    qApp->removeEventFilter(this);
    if (grid_) {
        grid_->OnKeyDown = nullptr;
        grid_->OnKeyPress = nullptr;
        // The grid's own delegate comes back only if the painter is still the one in use; a
        // delegate set by someone else later is left alone.
        if (grid_->itemDelegate() == painter_) {
            grid_->setItemDelegate(innerDelegate_);
            delete painter_;
        }
    }
}

void DetailGrid::loadLineColours() {
    // Clearing comes first, so with no settings record, or a closed or empty one, the map stays
    // empty and the lines keep the grid's own look.
    colours_.clear();
    db::Table* drv = host_.settingsTable();
    if (drv == nullptr || !drv->active() || drv->isEmpty()) {
        return;
    }
    const core::SettingsRecord settings(*drv);
    // One entry for each line kind from 1 to 11. Entry 8 is also the look DBGrd1DrawColumnCell
    // gives to link lines, whatever their kind.
    for (int kind = 1; kind <= 11; ++kind) {
        Colours c;
        // An empty colour reads as a system colour: the grid's own colours stay.
        if (const core::Colour font = settings.fMCol(kind); !core::colour::isSystemColour(font)) {
            c.font = font;
        }
        if (const core::Colour back = settings.fMBCol(kind); !core::colour::isSystemColour(back)) {
            c.background = back;
        }
        c.bold = settings.fMBold(kind);
        colours_[kind] = c;
    }
}

// --- helpers ---

bool DetailGrid::editing() const {
    // A line being inserted into an empty item can be read although the table counts as empty.
    // That is why the helpers below ask editing() before they ask isEmpty().
    return lines_.state() == db::TableState::Edit || lines_.state() == db::TableState::Insert;
}

bool DetailGrid::browsing() const {
    return lines_.state() == db::TableState::Browse;
}

// The menu item's check mark is the only record of table-form input read here, so MnDEditClick has
// to set the mark before it starts anything that asks this.
bool DetailGrid::tableInput() const {
    QAction* a = host_.windowAction("MnDEdit");
    return a != nullptr && a->isChecked();
}

// Stored lines only: a line still being inserted is not in the count, and askRange adds it by
// hand.
int DetailGrid::lineCount() {
    return lines_.active() ? lines_.recordCount() : 0;
}

// 0 means that there is no line to read, which covers a closed table as well as an item without
// lines.
int DetailGrid::currentLine() {
    return lines_.active() && (editing() || !lines_.isEmpty()) ? lines_.field("fGyoNo").asInteger() : 0;
}

long long DetailGrid::currentCode() {
    if (!lines_.active() || (!editing() && lines_.isEmpty())) {
        return 0;
    }
    return codeOf(lines_.field("fHinCD"));
}

int DetailGrid::currentKind() {
    return lines_.active() && (editing() || !lines_.isEmpty()) ? lines_.field("fGyoKu").asInteger() : 0;
}

// An index outside the columns gives an empty name. That matches none of the field names compared
// with it, so callers need no range check of their own.
std::string DetailGrid::fieldAt(int column) const {
    const ui::TableModel* model = grid_->Model();
    if (model == nullptr || column < 0 || column >= static_cast<int>(model->columns().size())) {
        return {};
    }
    return model->columns()[static_cast<std::size_t>(column)].FieldName;
}

// Gives -1 for a column the grid does not have; callers test for it before they move the cursor.
int DetailGrid::columnOf(std::string_view field) const {
    const ui::TableModel* model = grid_->Model();
    if (model == nullptr) {
        return -1;
    }
    const auto& columns = model->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].FieldName == field) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DetailGrid::autoGuides() {
    QAction* a = host_.mainAction("MnAutoG");
    return a != nullptr && a->isChecked();
}

void DetailGrid::enableMain(const char* name, bool on) {
    if (QAction* a = host_.mainAction(name)) {
        a->setEnabled(on);
    }
}

// Both events are handled before this returns, including any column change they cause. The press
// also passes DBGrd1KeyDown and becomes the new FLastKey, so a run of skipped columns keeps its
// direction. Sent events are not spontaneous, so the editor branch of eventFilter leaves them
// alone.
void DetailGrid::sendKey(int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(grid_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(grid_, &release);
}

// Runs a handler: the silent abort ends it quietly (the key is swallowed), any other failure is
// shown.
bool DetailGrid::guarded(const std::function<bool()>& body) {
    try {
        return body();
    } catch (const ui::Abort&) {
        // True tells the caller that the key is used up, so the grid's own handling does not
        // follow a refused entry.
        return true;
    } catch (const std::exception& e) {
        // The exception ends here with a box, because Qt's event dispatch is not made to have
        // exceptions pass through it.
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return true;
    }
}

void DetailGrid::enterCodeColumn() {
    const int code = columnOf("fHinCD");
    if (code < 0) {
        return;
    }
    // When the cursor is in the code column already, the move below changes no column, so the
    // entry handling is run directly at the end.
    const bool there = grid_->currentIndex().isValid() && grid_->SelectedIndex() == code;
    grid_->setSelectedIndex(code);
    // A line typed to its last cells leaves the grid scrolled to the right: the new line starts
    // with the columns left of its code (the line number) back in sight, where they fit.
    const QHeaderView* header = grid_->horizontalHeader();
    // The section position does not depend on scrolling, so this asks whether the code column fits
    // into view when scrolled fully left. With the column at 40, 80 wide, in a viewport of 600,
    // 120 fits and the grid scrolls back.
    if (header->sectionPosition(code) + header->sectionSize(code) <= grid_->viewport()->width()) {
        grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->minimum());
    }
    if (there) {
        DBGrd1ColEnter();
    }
}

void DetailGrid::setEditingMode(bool on) {
    grid_->setEditingMode(on);
}

// --- keys ---

bool DetailGrid::DBGrd1KeyDown(QKeyEvent* key) {
    return guarded([&] {
        // Recorded before the key is acted on, because the column entry that follows reads it to
        // tell Left, Up and Down from other keys.
        host_.entryState().FLastKey = virtualKey(key);
        host_.entryState().FShiftDown = modifiersOf(key) == Qt::ShiftModifier;
        // With the left button held, the cursor's move counts as the mouse's and not as the key's,
        // hence 0.
        if ((QGuiApplication::mouseButtons() & Qt::LeftButton) != 0) {
            host_.entryState().FLastKey = 0;
        }
        if (host_.entryState().FGridEditing) {
            return editingKeys(key, fieldAt(grid_->SelectedIndex()));
        }
        return rowModeKeys(key);
    });
}

bool DetailGrid::editingKeys(QKeyEvent* key, const std::string& field) {
    const int k = key->key();
    const Qt::KeyboardModifiers mods = modifiersOf(key);
    if (k == Qt::Key_Insert && mods == Qt::NoModifier) {
        if (tableInput() && browsing()) {
            host_.entryState().FInsRow = static_cast<std::int16_t>(currentLine());
            grid_->Model()->insertRow(false);
        }
        return true;
    }
    if (k == Qt::Key_Delete && mods == Qt::ControlModifier) {
        if (tableInput() && browsing()) {
            host_.DeleteSelectedLines(true);
        }
        return true;
    }
    if (field == "fHinCD") {
        if ((k == Qt::Key_Home || k == Qt::Key_F8) && mods == Qt::NoModifier) {
            // The user chooses a new way of entry, so the pending return to a refused cell is
            // dropped.
            host_.entryState().FErrCol = kNoError;
            if (editing()) {
                // Emptying the cell is not an entry to look up, so the code's validation is
                // detached for as long as this object lives.
                db::DetachEvent lookup(lines_.fieldEvents("fHinCD").onValidate);
                lines_.field("fHinCD").clear();
                if (QLineEdit* editor = grid_->InplaceEditor()) {
                    editor->clear();
                }
            }
            // Mode 1 goes to 0, and modes 0 and 2 both go to 1. From mode 2, pressing Home twice
            // therefore gives 1 and then 0.
            if (host_.entryState().FCodeMode == 1) {
                host_.entryState().FCodeMode = 0;
                core::ShowInputGuide(24);
                if (autoGuides()) {
                    host_.hideMaterialGuide();
                }
            } else {
                host_.materialGuideShowCode(0);
                host_.entryState().FCodeMode = 1;
                core::ShowInputGuide(26);
                if (autoGuides()) {
                    host_.showMaterialGuide();
                }
            }
            // The background of the line being typed depends on FCodeMode, so the change of mode
            // has to be painted.
            grid_->viewport()->update();
            return true;
        }
        if (k == Qt::Key_F1) {
            host_.focusMaterialGuide();
            return true;
        }
        if (k == Qt::Key_F5 && host_.entryState().FCodeMode == 2) {
            host_.clickMaterialGuideView();
            return true;
        }
    }
    if (k == Qt::Key_F1) {
        // Stays -1 for a column without a list, and for fMei outside mode 0; F1 is then handed on
        // to the grid.
        int kind = -1;
        if (field == "fMei" && host_.entryState().FCodeMode == 0) {
            kind = 3;
        } else if (field == "fTani") {
            kind = 4;
        } else if (field == "fHinsyu") {
            kind = 5;
        } else if (field == "fHatCD") {
            kind = 7;
        } else if (field == "fBikou") {
            kind = 8;
        }
        if (kind >= 0) {
            host_.focusCodeGuide(kind);
            return true;
        }
    }
    if (k == Qt::Key_Down && mods == Qt::NoModifier && tableInput()) {
        const int count = lineCount();
        if (currentLine() == count) {
            host_.entryState().FInsRow = static_cast<std::int16_t>(count + 1);
        }
    }
    return false;
}

void DetailGrid::startFirstLine(const std::function<void()>& start) {
    // With lines present `start` runs plainly; the detached events and the stopped painting below
    // are for the empty item alone.
    if (lineCount() != 0) {
        start();
        return;
    }
    // The empty item's first line starts without the display rules of the amounts and without
    // the line painting, which would read a line that is not there yet.
    db::DetachEvent mSu(lines_.fieldEvents("fMSu").onGetText);
    db::DetachEvent gSu(lines_.fieldEvents("fGSu").onGetText);
    db::DetachEvent mTan(lines_.fieldEvents("fMTan").onGetText);
    db::DetachEvent mGen(lines_.fieldEvents("fMGen").onGetText);
    db::DetachEvent kin(lines_.fieldEvents("fKin").onGetText);
    paintingOff_ = true;
    // Switches painting on again even when `start` throws, as a refusal does; the flag left set
    // would keep the line colours off for good.
    struct Restore {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{paintingOff_};
    start();
}

bool DetailGrid::rowModeKeys(QKeyEvent* key) {
    int k = key->key();
    const Qt::KeyboardModifiers mods = modifiersOf(key);
    const int count = lineCount();
    // On an item without lines Insert acts as Enter. FLastKey is changed along with `k`, so that
    // the column entry sees the same key as this function.
    if (k == Qt::Key_Insert && mods == Qt::NoModifier && count == 0) {
        k = Qt::Key_Return;
        host_.entryState().FLastKey = kVkReturn;
    }
    if (isEnter(k) && mods == Qt::NoModifier) {
        startFirstLine([this] {
            // The flag goes on before the cursor moves: without it DBGrd1ColEnter would take its
            // row-mode branch and leave the code column unprepared.
            host_.entryState().FGridEditing = true;
            setEditingMode(true);
            // On an item without lines the edit starts a new line: among the item's rows.
            if (ui::TableModel* model = grid_->Model()) {
                model->CatchUp();
            }
            lines_.edit();
            // Comes before the move to the code column, because entering a column reads FCodeMode
            // to decide what to skip and which guidance to show.
            takeCodeModeOfLine();
            const int code = columnOf("fHinCD");
            if (code >= 0) {
                grid_->setSelectedIndex(code);
            }
            grid_->setFocus();
        });
        return true;
    }
    if (k == Qt::Key_Down && mods == Qt::NoModifier) {
        // A single line that still has no code must be filled before another is started. The abort
        // is caught by guarded(), so the key simply does nothing.
        if (count == 1 && lines_.field("fHinCD").asString().empty()) {
            throw ui::Abort();
        }
        // At the end of the lines Down starts a new one numbered count + 1, for instance 6 after 5
        // lines. Further up the key is left to the grid, which moves the cursor.
        if (count == 0 || currentLine() >= count) {
            startFirstLine([this, count] {
                host_.entryState().FGridEditing = true;
                host_.entryState().FInsRow = static_cast<std::int16_t>(count + 1);
                setEditingMode(true);
                grid_->Model()->insertRow(true);
                DBGrd1ColEnter();
            });
            return true;
        }
        return false;
    }
    // Reached only when the item has lines, since Insert on an empty item became Enter above. The
    // new line takes the number of the current one.
    if (k == Qt::Key_Insert && mods == Qt::NoModifier) {
        host_.entryState().FGridEditing = true;
        host_.entryState().FInsRow = static_cast<std::int16_t>(currentLine());
        setEditingMode(true);
        grid_->Model()->insertRow(false);
        DBGrd1ColEnter();
        return true;
    }
    // Right and Left change the item level in row mode only; editingKeys does not handle them, so
    // in cell editing they stay cursor keys.
    if (k == Qt::Key_Right && mods == Qt::NoModifier) {
        host_.MnSitaKaiClick();
        return true;
    }
    if (k == Qt::Key_Left && mods == Qt::NoModifier) {
        host_.MnUeKaiClick();
        return true;
    }
    if (k == Qt::Key_Delete && mods == Qt::ControlModifier) {
        host_.DeleteSelectedLines(true);
        return true;
    }
    return false;
}

bool DetailGrid::DBGrd1KeyPress(QKeyEvent* key) {
    const QString text = key->text();
    // Keys that produce no text, such as the arrows, and keys that produce more than one character
    // are not checked here.
    if (text.size() != 1) {
        return false;
    }
    const QChar c = text.at(0);
    const std::string field = fieldAt(grid_->SelectedIndex());
    // Backspace, Tab, Enter and Esc arrive as characters too. Without this exception the
    // restricted columns could be neither corrected nor left by key.
    const auto control = [&] { return c == '\b' || c == '\t' || c == '\r' || c == '\x1b'; };
    const auto digit = [&] { return c >= '0' && c <= '9'; };
    bool allowed = true;
    // These two cells take an expression: "3*2.5" passes key by key, while a comma beeps and is
    // swallowed.
    if (field == "fMSu" || field == "fGSu") {
        allowed = control() || digit() || QString("()*+-./").contains(c);
    } else if (field == "fHinsyu") {
        allowed = control() || digit();
    } else if (field == "fKake") {
        allowed = control() || digit() || c == '.';
    }
    if (!allowed) {
        QApplication::beep();
        return true;
    }
    return false;
}

// --- entering a column ---

void DetailGrid::DBGrd1ColEnter() {
    guarded([this] {
        // The cursor set on a grid not shown (the lines of an estimate being read, while its cover
        // has the keys) enters no column of the user's: the status bar and the guides are another
        // control's.
        if (!host_.detailPageShown() || !grid_->isVisible()) {
            return true;
        }
        const int column = grid_->SelectedIndex();
        const std::string field = fieldAt(column);
        const bool table = tableInput();
        // Row mode: no column counts as entered. The tool bars follow whether there are lines, the
        // guides are hidden when automatic, and neither the return marks nor the skip rules apply.
        if (!host_.entryState().FGridEditing && !table) {
            const bool hasLines = lineCount() > 0;
            if (host_.toolBarEnabled(3) != hasLines) {
                host_.setToolBarEnabled(3, hasLines);
            }
            for (int bar : {4, 5}) {
                if (host_.toolBarEnabled(bar)) {
                    host_.setToolBarEnabled(bar, false);
                }
            }
            enableMain("SpUekai", host_.shownItem() > 0);
            if (autoGuides()) {
                host_.hideCodeGuide();
                host_.hideMaterialGuide();
            }
            core::ShowInputGuide(38);
            return true;
        }
        // Leads the cursor back to the refused cell. With FErrCol 4 and the cursor landing on 5,
        // it is moved to 4; the entry of 4 then finds itself there, resets the mark to 999 and
        // stops.
        if (host_.entryState().FErrCol != kNoError) {
            if (column == host_.entryState().FErrCol) {
                host_.entryState().FErrCol = kNoError;
            } else {
                grid_->setSelectedIndex(host_.entryState().FErrCol);
            }
            return true;
        }
        // Works like the return to a refused cell, for the column that waits for the material
        // guide. As 0 means that none waits, column 0 can never be such a column.
        if (host_.entryState().FGuideCol >= 1) {
            if (column == host_.entryState().FGuideCol) {
                host_.entryState().FGuideCol = 0;
            } else {
                grid_->setSelectedIndex(host_.entryState().FGuideCol);
            }
            return true;
        }
        if (skipped(field, column)) {
            // Every column may be one to skip: one round over the row is the most that is tried.
            const int columns = grid_->Model() != nullptr ? grid_->Model()->columnCount() : 0;
            // Each skip sends a key that enters the next column inside this call, so skipDepth_
            // counts the nested entries. With 20 columns at most 21 keys are sent, and a row made
            // up of columns to skip cannot recurse without end.
            if (skipDepth_ <= columns) {
                // Looks for the first visible column. Left goes on to the left only when one
                // remains there; a skipped column at the edge sends Tab instead, which turns the
                // cursor back into the row.
                int first = 0;
                while (first < columns && grid_->isColumnHidden(first)) {
                    ++first;
                }
                ++skipDepth_;
                // Counts down again on every way out, including an exception, or later entries
                // would find the allowance used up.
                struct Depth {
                    int& depth;
                    ~Depth() { --depth; }
                } depth{skipDepth_};
                sendKey(host_.entryState().FLastKey == kVkLeft && column > first ? Qt::Key_Left
                                                                                 : Qt::Key_Tab);
            }
            return true;
        }
        columnMenus(field);
        if (field == "fHinCD") {
            codeColumn();
        } else {
            otherColumn(field);
        }
        return true;
    });
}

void DetailGrid::showGuidance() {
    // Changes the status bar only: no menu, guide or question is touched, so it can be called when
    // the keys come back without the effects of a column entry.
    if (!grid_ || (!host_.entryState().FGridEditing && !tableInput())) {
        core::ShowInputGuide(38);
        return;
    }
    const std::string field = fieldAt(grid_->SelectedIndex());
    if (field == "fHinCD") {
        const std::uint8_t mode = host_.entryState().FCodeMode;
        core::ShowInputGuide(mode == 0 ? 24 : mode == 1 ? 26 : 27);
    } else if (const std::optional<int> guidance = columnGuidance(field)) {
        core::ShowInputGuide(*guidance);
    }
}

bool DetailGrid::skipped(const std::string& field, int column) {
    const ui::TableModel* model = grid_->Model();
    if (model != nullptr && column >= 0 && column < static_cast<int>(model->columns().size()) &&
        model->columns()[static_cast<std::size_t>(column)].ReadOnly) {
        return true;
    }
    // The read-only test and this one hold in every mode. Table-form input lifts the rules below
    // for link lines and for the kinds of line, but not the last one, for fKin.
    if (field == "fGyoNo") {
        return true;
    }
    const bool table = tableInput();
    // Link-number entry jumps over the price columns of a link line; a line that has taken an item
    // code meanwhile (the default code given with its name) is priced like any item line.
    if (host_.entryState().FCodeMode == 0 && !table && currentCode() <= core::code::kLastLink) {
        if (std::find(std::begin(kLinkModeSkipped), std::end(kLinkModeSkipped), field) !=
                std::end(kLinkModeSkipped) ||
            containsNoCase(field, "fMKake") || containsNoCase(field, "fKaMei")) {
            return true;
        }
    }
    const int kind = currentKind();
    if (!table && (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) &&
        std::find(std::begin(kRangeLineColumns), std::end(kRangeLineColumns), field) ==
            std::end(kRangeLineColumns)) {
        return true;
    }
    if (!table && kind == core::linekind::kPriceWord && (field == "fMGen" || field == "fTeiTan")) {
        return true;
    }
    // fKin can be entered on a line of kind kPriceWord only, in table-form input as well.
    return field == "fKin" && kind != core::linekind::kPriceWord;
}

void DetailGrid::columnMenus(const std::string& field) {
    const int kind = currentKind();
    // Price commands need a line that carries a price of its own: neither tax nor subtotal, and
    // with a code above the link numbers. A blank code reads as 0 and so has none.
    const bool prices = (field == "fMTan" || field == "fMGen") && kind != core::linekind::kTax &&
                        kind != core::linekind::kSubtotal && currentCode() > core::code::kLastLink;
    if (QAction* mnTan = host_.windowAction("MnTan")) {
        mnTan->setEnabled(prices);
    }
    // The check mark follows the line only while the price commands apply; in other columns it
    // keeps its last state.
    if (prices) {
        if (QAction* moji = host_.windowAction("MnTMoji")) {
            moji->setChecked(kind == core::linekind::kPriceWord);
        }
    }
    if (host_.toolBarEnabled(4) != prices) {
        host_.setToolBarEnabled(4, prices);
    }
    const bool factor = field == "fKake";
    if (QAction* mnKake = host_.windowAction("MnKake")) {
        mnKake->setEnabled(factor);
    }
    enableMain("SBKake1", factor);
    // Outside table-form input a cell being typed in rules out the commands on ranges of lines and
    // on item levels. In table-form input they follow the table's state instead, in
    // DsrMeiStateChange.
    if (!tableInput()) {
        host_.setToolBarEnabled(3, false);
        enableMain("SpSitakai", false);
        enableMain("SpUekai", false);
    }
    enableMain("SpPEdit", false);
}

void DetailGrid::otherColumn(const std::string& field) {
    if (QAction* special = host_.windowAction("MnToksyu")) {
        special->setEnabled(false);
    }
    // Special lines are started from the code column alone; codeColumn decides afresh which of
    // these are enabled.
    for (const char* name : {"SpSum", "SpZei", "SpRem", "SpNyu"}) {
        enableMain(name, false);
    }
    const int kind = currentKind();
    const std::uint16_t last = host_.entryState().FLastKey;
    // A cursor that only passes through the column with Up or Down is not asked for a range;
    // arriving by another key or by the mouse is what raises the question.
    if (field == "fMSu" && (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) &&
        last != kVkDown && last != kVkUp) {
        askRangeLater();
    }
    const bool automatic = autoGuides();
    const auto guide = std::find_if(std::begin(kColumnGuides), std::end(kColumnGuides),
                                    [&](const ColumnGuide& g) { return field == g.field; });
    if (const std::optional<int> guidance = columnGuidance(field)) {
        core::ShowInputGuide(*guidance);
    }
    if (field == "fMei") {
        // The list for names goes with link-number entry. In modes 1 and 2 the code guide is left
        // as it is.
        if (host_.entryState().FCodeMode == 0) {
            host_.setCodeGuideKind(3);
        }
    } else if (guide != std::end(kColumnGuides) && guide->codeGuideKind >= 0) {
        host_.setCodeGuideKind(guide->codeGuideKind);
    } else if (automatic) {
        host_.hideCodeGuide();
    } else {
        host_.setCodeGuideKind(-1);  // a shown guide no longer names the column left
    }
    if (automatic) {
        host_.hideMaterialGuide();
    }
}

// The range of a subtotal or tax line is asked once the key or click that entered its cell has
// been handled: a dialog run inside a focus change would see the widgets of that change go while
// it is open. The cell must still be the one entered when the question comes.
void DetailGrid::askRangeLater() {
    // One question at a time: none while another is queued or its dialog is open, and none when
    // the keys merely came back from another window.
    if (rangePending_ || rangeAsking_ || quietEntry_) {
        return;
    }
    rangePending_ = true;
    // Taken now, so that the queued call can see whether the cursor is still in the same cell of
    // the same line.
    const int column = grid_->SelectedIndex();
    const int line = currentLine();
    QMetaObject::invokeMethod(
        this,
        [this, column, line] {
            rangePending_ = false;
            guarded([&] {
                askRange(column, line);
                return true;
            });
        },
        Qt::QueuedConnection);
}

void DetailGrid::askRange(int column, int line) {
    if (!grid_ || !grid_->isVisible() || !lines_.active() || grid_->SelectedIndex() != column ||
        fieldAt(column) != "fMSu" || currentLine() != line) {
        return;
    }
    const int kind = currentKind();
    if (kind != core::linekind::kTax && kind != core::linekind::kSubtotal) {
        return;
    }
    // A line being inserted is not in the record count yet, so it is added: with 5 lines stored
    // and a sixth being typed, the maximum is 6.
    const int maximum = lineCount() + (lines_.state() == db::TableState::Insert ? 1 : 0);
    const int first = static_cast<int>(numberOf(lines_.field("fMSu").asString()).value_or(0));
    const int lastLine = static_cast<int>(numberOf(lines_.field("fGSu").asString()).value_or(0));
    std::optional<std::pair<int, int>> range;
    {
        // Set while the dialog is open, because the focus changes it causes can enter the column
        // again and would queue a second question.
        rangeAsking_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{rangeAsking_};
        range = host_.rangeDialog(maximum, first, lastLine);
    }
    // The window may have gone on meanwhile (closed, the line given up): the answer is for the
    // line asked about only.
    if (!range || !grid_ || !lines_.active() || currentLine() != line || currentKind() != kind) {
        return;
    }
    // calcRangeLine needs the line in edit or insert state, and so do the two assignments; a line
    // that was only being looked at is opened here.
    if (browsing()) {
        lines_.edit();
    }
    lines_.field("fMSu").setString(std::to_string(range->first));
    lines_.field("fGSu").setString(std::to_string(range->second));
    host_.calcRangeLine(kind, range->first, range->second);
}

bool DetailGrid::commitEditorLater(QWidget* editor, Qt::FocusReason reason) {
    // True from this function means that the commit is taken over and the inner delegate must not
    // commit at the focus change. False leaves the usual path in place.
    QWidget* now = QApplication::focusWidget();
    // Within the grid only a click (on another cell) takes the keys from the editor; the grid's
    // own moves close it themselves.
    if (!grid_ ||
        (now != nullptr && (now == grid_ || grid_->isAncestorOf(now)) && reason != Qt::MouseFocusReason)) {
        return false;
    }
    // Queued already, or left for a box its own commit asks: that commit closes it.
    if (leftEditor_.pendingFor(editor)) {
        return true;
    }
    const QModelIndex cell = grid_->currentIndex();
    // Only the editor of the current cell is taken over; for another one the line recorded here
    // would not be the line its text belongs to.
    if (!cell.isValid() || grid_->indexWidget(cell) != editor) {
        return false;
    }
    // The editor may be deleted and rows may move before the queue gets to it: the QPointer then
    // turns null and the persistent index follows its cell. The line number catches a cursor that
    // has gone to another line.
    leftEditor_.later(editor, [this, editor = QPointer<QWidget>(editor), cell = QPersistentModelIndex(cell),
                               line = currentLine()] { return commitEditor(editor, cell, line); });
    return true;
}

// What the commit asks (a labour factor, a set count) is asked now that no focus change is under
// way. The text typed belongs to the line it was typed on: should the cursor have gone elsewhere
// meanwhile, the editor is closed without it rather than writing it into another line. False when
// the text was refused (the editor is still open).
bool DetailGrid::commitEditor(const QPointer<QWidget>& editor, const QPersistentModelIndex& cell, int line) {
    if (!editor || !grid_ || !cell.isValid() || grid_->indexWidget(cell) != editor) {
        return true;
    }
    if (grid_->currentIndex() != cell || currentLine() != line) {
        // Emitted in the painter's name because the view is connected to the painter; to the view
        // it is the same as its delegate closing the editor.
        emit painter_->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    emit painter_->commitData(editor);
    // The commit can run validation and dialogs that take the editor, or the whole grid, away.
    // Both are therefore tested again before each further use, and the result is read from whether
    // the editor still stands in its cell.
    if (editor && grid_ && grid_->indexWidget(cell) == editor) {
        emit painter_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return !(editor && grid_ && grid_->indexWidget(cell) == editor);
}

void DetailGrid::codeColumn() {
    if (QAction* special = host_.windowAction("MnToksyu")) {
        special->setEnabled(true);
    }
    db::Table& header = doc_.TblKen;
    enableMain("SpSum", lineCount() > 0);
    enableMain("SpZei", header.field("fZSyori").asString() == "2");
    enableMain("SpRem", true);
    enableMain("SpNyu", header.field("fPHyo").asString() == "2" && header.field("fNyuKu").asInteger() == 0);

    // A reference, so each assignment below changes the state shared with the other blocks and not
    // a local copy.
    std::uint8_t& mode = host_.entryState().FCodeMode;
    const std::string code = lines_.field("fHinCD").asString();
    const long long number = core::ReadCode(code).value_or(0);
    const db::TableState state = lines_.state();
    // A line that has a code is typed in the mode of that code: 2 above the link numbers, 0 for a
    // link number.
    if (state == db::TableState::Edit && number > 0) {
        mode = number > core::code::kLastLink ? 2 : 0;
    } else if (state == db::TableState::Insert || (state == db::TableState::Edit && code.empty())) {
        // For a blank line of item 0, fYusen "1" selects mode 0. In the other cases mode 0 becomes
        // 1, while modes 1 and 2 carry on from the line typed before.
        if (host_.shownItem() == 0 && code.empty()) {
            if (header.field("fYusen").asString() == "1") {
                mode = 0;
            } else if (mode == 0) {
                mode = 1;
            }
        } else if (mode == 0) {
            mode = 1;
        }
    }
    core::ShowInputGuide(mode == 0 ? 24 : mode == 1 ? 26 : 27);
    // Mode 1 starts from the class list. A guide that shows it already is left alone.
    if (mode == 1 && !host_.materialGuideShowsClasses()) {
        host_.materialGuideShowCode(0);
    }
    if (autoGuides()) {
        if (mode == 0) {
            host_.hideMaterialGuide();
        } else {
            host_.showMaterialGuide();
        }
        host_.hideCodeGuide();
    }
}

// An existing line opened from row mode is typed in its own code's entry: a link line's item
// number, an item line's item code. The mode of the line typed before (a link line's) would
// otherwise carry over, and a number typed into the code cell or the name would be read against
// the wrong master. A new line takes its mode when its code cell is entered.
void DetailGrid::takeCodeModeOfLine() {
    if (!lines_.active() || lines_.state() != db::TableState::Edit) {
        return;
    }
    const long long number = currentCode();
    // A blank or unreadable code gives 0 and says nothing about the mode, which is then settled by
    // codeColumn.
    if (number > 0) {
        host_.entryState().FCodeMode = number > core::code::kLastLink ? 2 : 0;
    }
}

// --- mouse and focus ---

void DetailGrid::DBGrd1DblClick() {
    if (!host_.entryState().FGridEditing) {
        // Sent as a key so that a double click opens a line by the same path as Enter, the start
        // of an empty item's first line included.
        sendKey(Qt::Key_Return);
    }
}

void DetailGrid::DBGrd1Enter() {
    guarded([this] {
        if (host_.entryState().FGridEditing) {
            // Entering the column may move the cursor on (which posts a cell) or ask something:
            // that runs once the focus change is over, while the grid still has the keys.
            const bool quiet = quietEntry_;
            // Copied by value: the caller restores quietEntry_ as soon as this returns, which is
            // before the queued call runs.
            QMetaObject::invokeMethod(
                this,
                [this, quiet] {
                    // The focus may have left again, or cell editing may have ended, while the
                    // call was waiting; the column is then no longer entered.
                    if (!grid_ || !focusInside_ || !host_.entryState().FGridEditing) {
                        return;
                    }
                    const bool wasQuiet = quietEntry_;
                    quietEntry_ = quiet;
                    DBGrd1ColEnter();
                    quietEntry_ = wasQuiet;
                },
                Qt::QueuedConnection);
            return true;
        }
        // In row mode this enables again what DBGrd1Exit switched off, as far as the lines allow
        // it. Tool bar 4 is left to columnMenus, since it depends on the column.
        const bool hasLines = lineCount() > 0;
        if (!host_.toolBarEnabled(3) && hasLines) {
            host_.setToolBarEnabled(3, true);
        }
        if (host_.shownItem() > 0) {
            enableMain("SpUekai", true);
        }
        if (hasLines && currentCode() <= core::code::kLastLink) {
            enableMain("SpSitakai", true);
        }
        return true;
    });
}

void DetailGrid::DBGrd1Exit() {
    // Runs when the keys go to another control of the same window. A change to another window
    // never gets here, because the focus handler ignores it.
    for (int bar : {3, 4, 5}) {
        host_.setToolBarEnabled(bar, false);
    }
    enableMain("SpUekai", false);
    enableMain("SpSitakai", false);
}

bool DetailGrid::eventFilter(QObject* watched, QEvent* event) {
    // Only keys that come from the window system are taken. The keys sendKey makes and the one
    // sent on below are not spontaneous, so they are not caught again.
    if (event->type() == QEvent::KeyPress && event->spontaneous() && !redispatching_ &&
        watched == grid_->InplaceEditor()) {
        // A key typed into the cell editor is the grid's key too: its key-down handling runs
        // first, then the key goes on its way once, as if it had not been stopped.
        auto* key = static_cast<QKeyEvent*>(event);
        // The key handling may close the editor, so it is held by a guarded pointer and the key is
        // sent on only if the editor still exists.
        QPointer<QObject> editor(watched);
        if (DBGrd1KeyDown(key)) {
            return true;
        }
        if (editor) {
            redispatching_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{redispatching_};
            QCoreApplication::sendEvent(editor, event);
        }
        // The editor has had the key already. Accepting it and returning true ends the original
        // delivery, which would bring the key a second time.
        event->accept();
        return true;
    }
    if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A column entered by the mouse was not entered by a key.
            host_.entryState().FLastKey = 0;
        } else if (event->type() == QEvent::MouseButtonDblClick && !host_.entryState().FGridEditing) {
            // The click is used up here, so the view does not also act on it after the line has
            // been opened.
            DBGrd1DblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- data source ---

void DetailGrid::DsrMeiStateChange() {
    const db::TableState state = lines_.state();
    if (state == db::TableState::Edit || state == db::TableState::Insert) {
        host_.setUndoAvailable(false);
    }
    if (state == db::TableState::Insert) {
        // A new line has no row of its own yet. Without the reset, the row edited last would be
        // painted as the one being typed.
        host_.entryState().FEditRow = 0;
    }
    if (state == db::TableState::Edit || state == db::TableState::Insert) {
        // Saved before FModified is set below; the other way round, the value a cancelled line has
        // to go back to would be lost.
        host_.entryState().modifiedBeforeLine = doc_.FModified;
    }
    doc_.FModified = true;
    const bool browse = state == db::TableState::Browse;
    // In table-form input cell editing stays on, so the commands on ranges and levels follow the
    // table's state: available while browsing, off while a line is being typed.
    if (tableInput() && host_.detailPageShown()) {
        enableMain("SpUekai", browse && host_.shownItem() != 0);
        const long long code = browse ? currentCode() : 0;
        enableMain("SpSitakai", browse && core::IsLinkCode(static_cast<int>(code)));
        host_.setToolBarEnabled(3, browse && lineCount() > 0);
    }
    enableMain("SpDEdit", browse);
    enableMain("SpFuEdit", browse);
}

void DetailGrid::DsrMeiDataChange() {
    if (!host_.detailPageShown() || !lines_.active() || (!editing() && lines_.isEmpty())) {
        return;
    }
    const long long code = currentCode();
    const bool link = code <= core::code::kLastLink;
    const bool table = tableInput();
    if (!host_.entryState().FGridEditing) {
        enableMain("SpSitakai", link);
    }
    // The line may have changed while the column stayed the same, so the price tool bar is decided
    // again here by the same test as in columnMenus.
    if (table && browsing()) {
        enableMain("SpSitakai", link);
        const std::string field = fieldAt(grid_->SelectedIndex());
        if (field == "fMTan" || field == "fMGen") {
            const int kind = currentKind();
            const bool prices = kind != core::linekind::kTax && kind != core::linekind::kSubtotal && !link;
            if (host_.toolBarEnabled(4) != prices) {
                host_.setToolBarEnabled(4, prices);
            }
        }
    }
    // Applies to item lines outside table-form input. The codes of subtotal and tax lines are
    // above the link numbers, so they have to be excluded by name.
    enableMain("SpPEdit", !link && !table && code != core::code::kSubtotal && code != core::code::kTax);
}

// --- commands ---

void DetailGrid::MnDEditClick() {
    QAction* menu = host_.windowAction("MnDEdit");
    QAction* button = host_.mainAction("SpDEdit");
    if (menu == nullptr) {
        return;
    }
    const bool wasOn = menu->isChecked();
    // Table-form input cannot be left while a line is open. The button may have turned its own
    // state over when clicked, so it is set back to match the menu.
    if (wasOn && !browsing()) {
        ui::messageBox("\r\n明細編集中は切換はできません", ui::MessageKind::Warning);
        if (button != nullptr) {
            button->setChecked(wasOn);
        }
        return;
    }
    // Set before the key is sent, because the handling of Enter and the column entry that follows
    // ask tableInput().
    menu->setChecked(!wasOn);
    if (!wasOn) {
        // On the detail page Enter opens the current line for typing. Elsewhere only the mode is
        // switched, and no line is put into edit state out of sight.
        if (host_.detailPageShown()) {
            sendKey(Qt::Key_Return);
        } else {
            host_.entryState().FGridEditing = true;
            setEditingMode(true);
        }
    } else {
        setEditingMode(false);
        host_.entryState().FGridEditing = false;
        if (host_.detailPageShown() && lineCount() > 0) {
            enableMain("SpPEdit", currentCode() > core::code::kLastLink);
        }
    }
    if (button != nullptr) {
        button->setChecked(menu->isChecked());
    }
}

void DetailGrid::MnURL1Click() {
    if (!lines_.active() || (!editing() && lines_.isEmpty())) {
        return;
    }
    const std::string url = lines_.field("fURL").asString();
    if (url.empty()) {
        ui::messageBox("この行にはURLが設定されていません。", ui::MessageKind::Information);
        return;
    }
    host_.openUrl(url);
}

void DetailGrid::MnTouClick() {
    host_.showItemRegistration();
}

void DetailGrid::MnAutoClick() {
    QAction* button = host_.mainAction("SpAuto");
    if (button == nullptr) {
        return;
    }
    // A checkable button turns its down state over before its handler runs.
    button->trigger();
    // Copies the button's state after its handler has run, so the menu agrees with it even if the
    // handler changed the state.
    if (QAction* menu = host_.windowAction("MnAuto")) {
        menu->setChecked(button->isChecked());
    }
}

// --- painting ---

void DetailGrid::readLines() {
    linesByMark_.clear();
    // Set before the early return, so that a closed table is not tried again for every cell
    // painted.
    linesRead_ = true;
    if (!lines_.active()) {
        return;
    }
    // A second cursor on the same table: walking with lines_ itself would move the grid's current
    // line and raise its events in the middle of a paint.
    db::Table walk(lines_.session(), lines_.databaseName(), lines_.tableName());
    walk.open();
    // The same pair serves as the lower and the upper bound, which limits the walk to the lines of
    // the item shown in this estimate.
    const std::vector<db::Value> range{db::Value(doc_.key()), db::Value(host_.shownItem())};
    walk.setRange(range, range);
    for (walk.first(); !walk.eof(); walk.next()) {
        LineInfo info;
        info.gyoNo = walk.field("fGyoNo").asInteger();
        info.kind = walk.field("fGyoKu").asInteger();
        info.code = codeOf(walk.field("fHinCD"));
        // Filed by row id and not by position, so lineOfRow finds a grid row through its bookmark.
        linesByMark_[walk.bookmark().rowid] = info;
    }
}

DetailGrid::LineInfo DetailGrid::lineOfRow(int row) {
    const ui::TableModel* model = grid_->Model();
    // The current row is read from the table itself, because a line being typed holds values that
    // are not stored yet; the other rows come from the cache.
    if (model != nullptr && row == model->currentRow() && (editing() || !lines_.isEmpty())) {
        return {lines_.field("fGyoNo").asInteger(), lines_.field("fGyoKu").asInteger(), currentCode()};
    }
    if (!linesRead_) {
        readLines();
    }
    if (model != nullptr) {
        const auto it = linesByMark_.find(model->bookmarkAt(row).rowid);
        if (it != linesByMark_.end()) {
            return it->second;
        }
    }
    return {};
}

DetailGrid::CellLook DetailGrid::DBGrd1DrawColumnCell(int row, int column, bool focused, bool selected) {
    CellLook look;
    if (paintingOff_ || !lines_.active()) {
        return look;
    }
    const LineInfo line = lineOfRow(row);
    // Painting is also what records the line being edited: the focused cell sets FEditRow, and the
    // link background further down compares against it.
    if (lines_.state() == db::TableState::Edit && focused) {
        host_.entryState().FEditRow = line.gyoNo;
    }
    if (!host_.entryState().FGridEditing && selected) {
        look.black = true;
        return look;
    }
    // The cell under the cursor, selected cells and the line number keep the grid's own look, so
    // the line colours do not hide the cursor.
    if (focused || selected || fieldAt(column) == "fGyoNo") {
        return look;
    }
    // lineOfRow answers for the current row without filling the cache, yet the test on
    // linesByMark_ below needs it filled.
    if (!linesRead_) {
        readLines();
    }
    // Can run several times for one cell. A later colour replaces an earlier one, an entry without
    // a colour leaves what is there, and bold stays once set.
    const auto apply = [&](int kind, bool backgroundOnly) {
        const auto it = colours_.find(kind);
        if (it == colours_.end()) {
            return;
        }
        if (!backgroundOnly) {
            if (it->second.font) {
                look.fontColour = it->second.font;
            }
            look.bold = look.bold || it->second.bold;
        }
        if (it->second.background) {
            look.background = it->second.background;
        }
    };
    if (line.kind > core::linekind::kNormal && !linesByMark_.empty()) {
        apply(line.kind, false);
    }
    // A line typed by link number gets the link background before it has a code to be recognised
    // by.
    if (host_.entryState().FCodeMode == 0 && !browsing() && line.gyoNo == host_.entryState().FEditRow) {
        apply(8, true);
    }
    // Comes last, so that the link look wins over the look of the line's kind.
    if (core::IsLinkCode(static_cast<int>(line.code))) {
        apply(8, false);
    }
    return look;
}

void WidenQuantityColumns(TZEGrid& grid) {
    ui::TableModel* model = grid.Model();
    if (model == nullptr || !model->hasOwnColumns()) {
        return;
    }
    model->Refresh();  // the imported rows, read now rather than at the next turn of the loop
    std::vector<ui::GridColumn> columns = model->columns();
    const QFontMetrics metrics(grid.font());
    // The cell's own text margins on both sides, and a little room.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 6;
    bool widened = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        // Qt reports a width of 0 for a hidden column, so its stored width is left as it is;
        // copying that 0 would lose it.
        if (grid.isColumnHidden(column)) {
            continue;
        }
        columns[c].Width = grid.columnWidth(column);  // as the user left it
        if (columns[c].FieldName != "fMSu" && columns[c].FieldName != "fGSu") {
            continue;
        }
        int needed = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            needed = std::max(needed, metrics.horizontalAdvance(text) + margins);
        }
        // Columns only grow. A width of 60 with a longest text of 70 and margins of 12 becomes 82,
        // while a need of 50 leaves the 60 alone.
        if (needed > columns[c].Width) {
            columns[c].Width = needed;
            widened = true;
        }
    }
    // The columns are set as a whole and only if one was widened; otherwise the grid is not
    // touched.
    if (widened) {
        grid.setColumns(std::move(columns));
    }
}

}  // namespace estimate
