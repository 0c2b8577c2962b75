// The design window's surface: the mouse over the bands, their objects and the ruler, the
// selection's handles, the band markers and the arrow keys. The geometry is designsurface's; this
// file feeds it the mouse and paints what it returns.

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <array>

#include "layouteditor/designsurface.h"
#include "layouteditor/editdialogs.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/linkedgrids.h"
#include "layouteditor/objectcreation.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/picturefiles.h"
#include "layouteditor/tform1.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/messagebox.h"
#include "printables/designobject.h"
#include "printables/designobjecthost.h"
#include "printables/textprintable.h"

namespace layouteditor {

namespace {

// Painted over a band's objects (or the ruler's markers): the handles of the selection and the
// outline being dragged. Mouse input passes through it.
class SurfaceOverlay final : public QWidget {
public:
    SurfaceOverlay(const TForm1& form, int band, QWidget* parent)
        : QWidget(parent), form_(form), band_(band) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt then fills no background for the overlay, so the objects below it stay visible
        // between the painted lines.
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("SurfaceOverlay%1").arg(band));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The overlay holds no picture of its own: outline and handles are read from the form at
        // each paint, so changing the form's state and updating the band is enough to redraw them.
        form_.PaintSurfaceOverlay(painter, band_);
    }

private:
    const TForm1& form_;
    int band_;
};

// Hands every watched object's events to the window's message handler.
class SurfaceEvents final : public QObject {
public:
    // The form is also the QObject parent, so the filter is deleted with it and the reference
    // stays valid as long as the filter is in use.
    SurfaceEvents(TForm1& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // True from the hook ends the event here; on false the watched widget still receives it.
        return form_.DesignMessageHook(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    TForm1& form_;
};

// Qt names the diagonals by their slash: FDiag runs from top left to bottom right, BDiag from top
// right to bottom left.
Qt::CursorShape cursorShapeOf(HandleCursorKind kind) {
    switch (kind) {
        case HandleCursorKind::SizeNWSE:
            return Qt::SizeFDiagCursor;
        case HandleCursorKind::SizeNS:
            return Qt::SizeVerCursor;
        case HandleCursorKind::SizeNESW:
            return Qt::SizeBDiagCursor;
        case HandleCursorKind::SizeWE:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// A bit beside the printables' shift state: a button other than the left one is held.
constexpr unsigned kOtherButtonHeld = 0x100;

// The handler compares this value for equality, not bit by bit. Left button and Shift give exactly
// kLeftHeld | kShift; left and right together add 0x100, so the test for a plain left drag fails.
unsigned shiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    unsigned shift = printables::kShiftNone;
    if (buttons & Qt::LeftButton) {
        shift |= printables::kLeftHeld;
    }
    if (buttons & (Qt::RightButton | Qt::MiddleButton)) {
        // Another button held: never "exactly the left button".
        shift |= kOtherButtonHeld;
    }
    if (modifiers & Qt::ShiftModifier) {
        shift |= printables::kShift;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= printables::kCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= printables::kAlt;
    }
    return shift;
}

}  // namespace

enum class SurfaceMessage { Press, Move, Release, DoubleClick };

// The state of one message of the handler: where it came from and which buttons and keys it held.
struct SurfaceInputMessage {
    SurfaceMessage Kind = SurfaceMessage::Move;
    QWidget* Source = nullptr;  // a band or the ruler
    QPoint Pos;                 // in Source's coordinates
    QPoint PagePos;             // in the page panel's coordinates
    unsigned Shift = 0;
    // Moves set this to true as well, since no single button belongs to them. DesignMessage drops
    // a message in which it is false.
    bool LeftButton = true;
};

// Has to run before ConnectDesignObjects for the hosts to be watched, because that method takes
// the event filter stored here and skips the installation while it is null.
void TForm1::CreateDesignSurface() {
    auto* events = new SurfaceEvents(*this);
    SurfaceEventFilter = events;
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        auto* overlay = new SurfaceOverlay(*this, band->Band(), band);
        // The band number is the index, and the ruler takes the slot kRulerFocus, so these numbers
        // must stay distinct and within the array.
        SurfaceOverlays[static_cast<std::size_t>(band->Band())] = overlay;
        // Much larger than a band is expected to be, so the overlay need not follow its resizing;
        // Qt clips a child to its parent.
        overlay->setGeometry(0, 0, 10000, 10000);
        overlay->raise();
        // Without tracking, Qt sends moves only while a button is held, but the position text and
        // the handle cursor also follow a free pointer.
        band->setMouseTracking(true);
        band->installEventFilter(events);
    }
    auto* rulerOverlay = new SurfaceOverlay(*this, kRulerFocus, Panel3);
    SurfaceOverlays[kRulerFocus] = rulerOverlay;
    rulerOverlay->setGeometry(0, 0, kRulerWidth, 100000);
    rulerOverlay->raise();
    for (QWidget* child :
         {static_cast<QWidget*>(RulerH), static_cast<QWidget*>(SMark), static_cast<QWidget*>(DMark),
          static_cast<QWidget*>(FMark), static_cast<QWidget*>(EMark)}) {
        // The markers let the mouse through to Panel3, which is the watched widget.
        // PressBandMarker then finds the marker by its geometry.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Panel3->setMouseTracking(true);
    Panel3->installEventFilter(events);
    ScBox1->viewport()->installEventFilter(events);
    // The window watches itself for the keys and for its own resizing.
    installEventFilter(events);

    MnSnap->setEnabled(true);
    connect(MnSnap, &QAction::triggered, this, &TForm1::MnGrd1Click);
    for (QAction* info : {MnInfo, PnInfo}) {
        connect(info, &QAction::triggered, this, &TForm1::MnInfoClick);
    }
    PnInfo->setEnabled(true);
    SpKou->setEnabled(true);
    connect(SpKou, &QToolButton::clicked, this, &TForm1::MnInfoClick);
    for (QAction* front : {MnBrng, PnFront}) {
        connect(front, &QAction::triggered, this, &TForm1::MnBrngClick);
    }
    for (QAction* back : {MnSend, PnBack}) {
        connect(back, &QAction::triggered, this, &TForm1::MnSendClick);
    }
    PnFront->setEnabled(true);
    PnBack->setEnabled(true);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) {
            ApplicationActivate();
        }
    });
}

// May be called again at any time, and is, after objects are created or brought to the front. The
// hooks are simply assigned anew, and Qt moves a filter that is already installed instead of
// adding it twice.
void TForm1::ConnectDesignObjects() {
    QObject* events = SurfaceEventFilter;
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        for (const std::string& name : band->HostOrder()) {
            printables::DesignObjectHost* host = band->Host(name);
            if (host == nullptr) {
                continue;
            }
            printables::DesignObject& object = host->object();
            // The name is captured, not the host. The host is looked up at each delivery, so a
            // message for an object whose host is gone is dropped instead of reaching a dangling
            // pointer.
            const auto deliver = [this, name](SurfaceMessage kind, unsigned shift, int x, int y, bool left) {
                printables::DesignObjectHost* from = HostOf(name);
                auto* bandWidget = from != nullptr ? from->parentWidget() : nullptr;
                if (bandWidget == nullptr) {
                    return;
                }
                SurfaceInputMessage m;
                m.Kind = kind;
                m.Source = bandWidget;
                // The hook's x and y are in the object's coordinates. mapTo needs an ancestor as
                // its target, so the host must sit inside the band and the band inside Panel2.
                m.Pos = from->mapTo(bandWidget, QPoint(x, y));
                m.PagePos = from->mapTo(Panel2, QPoint(x, y));
                m.Shift = shift;
                m.LeftButton = left;
                DesignMessage(m);
            };
            object.OnMouseDown = [deliver](printables::MouseButton b, unsigned shift, int x, int y) {
                deliver(SurfaceMessage::Press, shift, x, y, b == printables::MouseButton::Left);
            };
            object.OnMouseMove = [deliver](unsigned shift, int x, int y) {
                deliver(SurfaceMessage::Move, shift, x, y, true);
            };
            object.OnMouseUp = [deliver](printables::MouseButton b, unsigned shift, int x, int y) {
                deliver(SurfaceMessage::Release, shift, x, y, b == printables::MouseButton::Left);
            };
            // Both grid kinds report a moved line through a hook of their own type, so each needs
            // its own cast and handler.
            if (auto* grid = dynamic_cast<printables::TZEMeisaiGridEx*>(&object)) {
                grid->OnLineMove = [this](printables::TZEMeisaiGridEx& g, int y) { LineMove(g, y); };
            } else if (auto* takeoff = dynamic_cast<printables::TZEHiroiGrid*>(&object)) {
                takeoff->OnLineMove = [this](printables::TZEHiroiGrid& g, int y) { HiroiLineMove(g, y); };
            }
            if (events != nullptr) {
                host->installEventFilter(events);
            }
        }
        // The overlay stays over the hosts made since.
        if (QWidget* overlay = SurfaceOverlays[static_cast<std::size_t>(band->Band())]) {
            overlay->raise();
        }
    }
}

// Turns Qt events into a SurfaceInputMessage for DesignMessage. Keys and resizing of the window
// itself are handled on the spot and do not become messages.
bool TForm1::DesignMessageHook(QObject* target, QEvent* event) {
    // Set while CreateObjectFromTool runs: its dialogs have event loops of their own, and events
    // arriving through them must not start another mouse action.
    if (hookRemoved_) {
        return false;
    }
    SurfaceInputMessage m;
    {
        if (target == this) {
            if (event->type() == QEvent::KeyPress) {
                return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
            }
            if (event->type() == QEvent::Resize) {
                // The resize is only noticed, not used up: false lets the window go on handling
                // it.
                FormResize();
            }
            return false;
        }
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(target);
        if (widget == nullptr) {
            return false;
        }
        if (qobject_cast<printables::DesignObjectHost*>(widget) != nullptr) {
            // Objects pass their presses, moves and releases through their hooks; only the double
            // click is taken here.
            if (type != QEvent::MouseButtonDblClick) {
                return false;
            }
            // The double click on an object is reported as one on its band, with the position
            // converted to match.
            widget = widget->parentWidget();
            m.Pos = static_cast<QWidget*>(target)->mapTo(widget, mouse->position().toPoint());
        } else {
            m.Pos = mouse->position().toPoint();
        }
        m.Source = widget;
        // The ruler and the scroll box's viewport are no children of the page panel.
        m.PagePos = Panel2->mapFromGlobal(widget->mapToGlobal(m.Pos));
        m.Shift = shiftStateOf(mouse->modifiers(), mouse->buttons());
        // A move has no button in button(), so it is exempt from the test; otherwise each move
        // would be dropped as not coming from the left button.
        m.LeftButton = type == QEvent::MouseMove || mouse->button() == Qt::LeftButton;
        m.Kind = type == QEvent::MouseButtonPress     ? SurfaceMessage::Press
                 : type == QEvent::MouseMove          ? SurfaceMessage::Move
                 : type == QEvent::MouseButtonRelease ? SurfaceMessage::Release
                                                      : SurfaceMessage::DoubleClick;
        if (widget != ScBox1->viewport()) {
            // Used up here, so that it does not reach the viewport as a press of its own.
            const bool used = DesignMessage(m);
            mouse->accept();
            // DesignMessage returns false for moves, so they still reach the widget. Presses,
            // releases and double clicks end here even when DesignMessage ignored them.
            return used || type != QEvent::MouseMove;
        }
    }
    return DesignMessage(m);
}

// Runs the mouse actions as a state machine in State.MouseState: 0 is idle, 1 to 8 a held handle,
// 9 a selection at rest, 10 to 13 a held band marker, 14 a press on a band that hit no object or
// will create one, 15 a selection being dragged. Press chooses the state, Move acts on it and
// Release ends it. The result is true only for a double click that was passed to ShowObjectDialog.
bool TForm1::DesignMessage(const SurfaceInputMessage& m) {
    if (!isActiveWindow() || !m.LeftButton) {
        return false;
    }
    // While a font list is open, a click belongs to the list and must not select or create
    // anything on the page.
    const bool listDropped = Combo1->view()->isVisible() || Combo2->view()->isVisible();
    if (listDropped && m.Kind != SurfaceMessage::Move) {
        return false;
    }
    const bool onRuler = m.Source == Panel3;
    const bool onViewport = m.Source == ScBox1->viewport();
    // The message point in the coordinates of the active band (or of the ruler).
    QPoint point = m.Pos;
    // With the active band's top at 120 in Panel2, a pointer at page y 150 becomes 30. The
    // coordinates stay those of the band where the drag began, even when the pointer has left it.
    if (DesignBand* active = BandWidget(State.CurrentBand); active != nullptr && !onRuler) {
        // Whichever widget the message came through (a band, an object, the scroll box).
        point = active->mapFrom(Panel2, m.PagePos);
    }
    Mouse.Point = {point.x(), point.y()};

    switch (m.Kind) {
        case SurfaceMessage::Move: {
            const QPoint p = m.PagePos;
            if (p.x() >= 0 && p.x() <= Panel2->width() && p.y() >= 0 && p.y() <= Panel2->height()) {
                SetStatusText(2, QString::fromStdString(CursorPositionText(p.x(), p.y())));
            }
            UpdateHandleCursor();
            // The comparison is exact: a drag stands still while Shift, Ctrl, Alt or another
            // button is held as well.
            if (m.Shift != printables::kLeftHeld || State.MouseState == 0) {
                return false;
            }
            if (State.MouseState >= 10 && State.MouseState <= 13) {
                DragBandMarker();
            } else if (State.MouseState == 14) {
                DesignBand* band = BandWidget(State.CurrentBand);
                // Until the pointer leaves the press point there is no outline and FocusOn is not
                // set. Release uses that to tell a click from a drawn rectangle.
                if (band != nullptr && Mouse.Point != Mouse.Press) {
                    State.FocusRect = TrackFocusRect(Mouse.Press, Mouse.Point, band->width(), band->height());
                    Mouse.FocusOn = State.CurrentBand;
                    band->update();
                }
            } else {
                DragSelection();
            }
            return false;
        }
        case SurfaceMessage::Press: {
            // For the ruler this point is final. For a band it is still relative to the previously
            // active band and is replaced below, once the band under the pointer is known.
            Mouse.Press = Mouse.Point;
            State.MouseState = 0;
            // Kept for the whole action, since the later steps ask whether Shift was down at the
            // press, not whether it is down now.
            Mouse.ShiftAtPress = m.Shift == (printables::kLeftHeld | printables::kShift);
            setFocus();
            State.CurrentBand = 0;
            if (onViewport) {
                return false;
            }
            if (onRuler) {
                PressBandMarker();
                return false;
            }
            for (DesignBand* band : {QRBand1, QRBand2, QRBand3, QRBand4}) {
                // Band geometry is in the coordinates of Panel2, so it is compared with PagePos. A
                // hidden band is skipped although it may still have a geometry.
                if (band->isVisible() && band->geometry().contains(m.PagePos)) {
                    State.CurrentBand = band->Band();
                    break;
                }
            }
            if (State.CurrentBand == kDetailBand && !SpBtn7->isChecked()) {
                // Texts, print items, shapes and pictures go into the first detail row only.
                const QPoint inBand = QRBand2->mapFrom(Panel2, m.PagePos);
                // Only the two grid tools are told apart for this check; the others are all asked
                // about as Text.
                const CreationTool tool = SpObj5->isChecked()   ? CreationTool::RuleGrid
                                          : SpObj6->isChecked() ? CreationTool::DetailGrid
                                                                : CreationTool::Text;
                if (!CreationAllowedAt(tool, kDetailBand, inBand.y(), bands_)) {
                    // A refused place is treated like a press outside the bands, so nothing is
                    // created on release.
                    State.CurrentBand = 0;
                }
            }
            // Leaves with state 0 and the selection untouched; the release then puts a remaining
            // selection back to state 9.
            if (State.CurrentBand == 0) {
                return false;
            }
            const QPoint inBand = BandWidget(State.CurrentBand)->mapFrom(Panel2, m.PagePos);
            // Press and point restart in the coordinates of the band just found. A press at page y
            // 230 on a band whose top is at 200 gives 30 for both, so the drag distance begins at
            // zero.
            Mouse.Press = Mouse.Point = {inBand.x(), inBand.y()};
            State.UndoKind = kUndoNone;
            Undo1->setEnabled(false);
            // Set before SelectAtPress, which replaces it when it hits a handle or an object. If
            // it hits nothing, 14 remains and the following moves draw a selection rectangle.
            State.MouseState = 14;
            if (SpBtn7->isChecked()) {
                SelectAtPress();
            }
            return false;
        }
        case SurfaceMessage::Release: {
            const int s = State.MouseState;
            if (s >= 10 && s <= 13) {
                DropBandMarker();
            } else if (s == 14 && SpBtn7->isChecked()) {
                DesignBand* band = BandWidget(State.CurrentBand);
                // FocusRect belongs to this action only when FocusOn names the band. After a click
                // without a drag it may be left over from earlier, so an empty result is used
                // instead.
                const RubberBandSelection found =
                    Mouse.FocusOn == State.CurrentBand && band != nullptr
                        ? layouteditor::SelectInFocusRect(Layout, State.CurrentBand, State.CurrentLayout,
                                                          State.FocusRect, State.ResizeMode)
                        : RubberBandSelection{};
                Mouse.FocusOn = 0;
                // SelectAtPress clears the selection when it hits nothing, so the names added here
                // make up the whole of it.
                for (const std::string& name : found.Names) {
                    State.Selection.push_back(name);
                }
                State.ResizeMode = static_cast<std::uint8_t>(found.ResizeMode);
                State.FocusRect = found.Union;
                if (!State.Selection.empty()) {
                    // SavedRect is the start position from which a later drag of the group is
                    // measured.
                    State.SavedRect = State.FocusRect;
                    DrawHandles(true);
                    State.MouseState = 9;
                } else {
                    State.MouseState = 0;
                }
                if (band != nullptr) {
                    band->update();
                }
            } else if (s >= 1 && s <= 9) {
                // A group pressed with Shift is still being put together, so FocusOn is left as it
                // is.
                if (State.Selection.size() == 1 || !Mouse.ShiftAtPress) {
                    Mouse.FocusOn = 0;
                }
                FinishMouseAction();
            } else if (s == 14) {
                // State 14 with SpBtn7 was taken above, so here one of the creation tools is
                // active.
                CreateObjectFromTool();
            } else if (s >= 15) {
                // A finished drag: the outline is switched off, but FocusRect keeps the new
                // position for the commit.
                Mouse.FocusOn = 0;
                FinishMouseAction();
            } else if (s == 0 && !State.Selection.empty()) {
                State.MouseState = 9;
            }
            for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
                band->update();
            }
            return false;
        }
        case SurfaceMessage::DoubleClick: {
            if (Combo1->hasFocus() || Combo2->hasFocus() || onViewport) {
                return false;
            }
            // Qt sends the first press and release before the double click, so the object under
            // the pointer has been selected by then.
            ShowObjectDialog();
            return true;
        }
    }
    return false;
}

// Tries in this order: a handle of the single selected object, a member of a selected group, then
// any other object. Each hit sets MouseState for the moves that follow; a miss leaves it at 14.
void TForm1::SelectAtPress() {
    DesignBand* band = BandWidget(State.CurrentBand);
    if (band == nullptr) {
        return;
    }
    // Asked before ObjectAt, so that a handle lying over a neighbouring object resizes instead of
    // selecting the neighbour.
    if (State.Selection.size() == 1 && Layout.BandOf(State.Selection.front()) == State.CurrentBand) {
        if (const printables::DesignObject* object = Layout.Find(State.Selection.front())) {
            const int handle = HandleAt(BoundsOf(*object), State.ResizeMode, Mouse.Press);
            if (handle >= 0) {
                DrawHandles(false);
                // Handles count from 0, but state 0 means idle, so handle 3 becomes state 4.
                // DragHandle subtracts the 1 again.
                State.MouseState = static_cast<std::int16_t>(handle + 1);
                // From the bounds as they are now: the arrow keys may have moved the object.
                State.SavedRect = State.FocusRect = BoundsOf(*object);
                Mouse.FocusOn = State.CurrentBand;
                band->update();
                return;
            }
        }
    }
    const std::string name = ObjectAt(Layout, State.CurrentBand, State.CurrentLayout, Mouse.Press);
    if (name.empty() || !IsDesignObjectName(name)) {
        if (!State.Selection.empty()) {
            State.Selection.clear();
            DrawHandles(false);
        }
        return;
    }
    printables::DesignObject& object = *Layout.Find(name);
    const bool selected =
        std::find(State.Selection.begin(), State.Selection.end(), name) != State.Selection.end();
    // Pressing a member of a group without Shift must not reduce the group to that member, because
    // the press may begin a drag of them all. The drag then moves the union of their bounds.
    if (State.Selection.size() > 1 && !Mouse.ShiftAtPress && selected) {
        DrawHandles(false);
        SurfaceRect all;
        for (const std::string& n : State.Selection) {
            if (const printables::DesignObject* o = Layout.Find(n)) {
                all = UnionRect(all, BoundsOf(*o));
            }
        }
        State.SavedRect = State.FocusRect = all;
        Mouse.FocusOn = State.CurrentBand;
        State.MouseState = 9;
        band->update();
        return;
    }
    State.ResizeMode = 0;
    bool shift = Mouse.ShiftAtPress;
    // A cursor other than the default shows that the object has its own use for the press, so
    // Shift is ignored and it is not added to a group.
    if (object.Cursor() != printables::TCursor::crDefault) {
        shift = false;
    }
    if (shift) {
        // Shift only adds: pressing an object that is already selected does not take it out and
        // does not list it twice.
        if (!selected) {
            State.Selection.push_back(name);
        }
    } else {
        // The handles come back on release, when the commit calls DrawHandles with true.
        DrawHandles(false);
        State.Selection = {name};
    }
    const SurfaceRect bounds = BoundsOf(object);
    if (State.Selection.size() > 1) {
        DrawHandles(true);
        // Only the new object is joined on, so SavedRect must still cover the objects selected
        // before it.
        State.SavedRect = UnionRect(State.SavedRect, bounds);
        State.FocusRect = State.SavedRect;
        State.MouseState = 9;
    } else if (object.Cursor() == printables::TCursor::crHSplit) {
        // The grid drags its column border itself.
        State.MouseState = 0;
        State.Selection.clear();
        DrawHandles(false);
    } else {
        // Stays 0 for an object that is neither of the two grid kinds.
        int linkNo = 0;
        if (const auto* m = dynamic_cast<const printables::TZEMeisaiGridEx*>(&object)) {
            linkNo = m->LinkNo;
        } else if (const auto* h = dynamic_cast<const printables::TZEHiroiGrid*>(&object)) {
            linkNo = h->LinkNo;
        }
        State.ResizeMode = static_cast<std::uint8_t>(ResizeModeOf(name, State.CurrentBand, linkNo));
        State.SavedRect = State.FocusRect = bounds;
        Mouse.FocusOn = State.CurrentBand;
        ShowSelectionFont();
        State.MouseState = 9;
    }
    band->update();
}

// Each move starts again from SavedRect and the whole distance since the press, so limits and
// snapping do not add up. With Left at 100, a press at x 40 and the pointer at 55, the rectangle
// is offered at 115.
void TForm1::DragSelection() {
    const int s = State.MouseState;
    if (s >= 1 && s <= 8) {
        DragHandle();
        return;
    }
    // A Shift press on a group builds the selection and must not move it when the hand slips.
    if (Mouse.ShiftAtPress && State.Selection.size() > 1) {
        return;
    }
    DesignBand* band = BandWidget(State.CurrentBand);
    if (band == nullptr || State.Selection.empty()) {
        return;
    }
    const DragBand limits = DragBandOf(State.CurrentBand, bands_, band->width(), Layout.ReportKind);
    State.FocusRect = layouteditor::DragSelection(State.SavedRect, Mouse.Point.X - Mouse.Press.X,
                                                  Mouse.Point.Y - Mouse.Press.Y, limits, State.ResizeMode);
    // Snapping comes after the limits of the band have been applied, so its result is the final
    // position.
    if (MnSnap->isChecked()) {
        State.FocusRect = SnapRectToGrid(State.FocusRect, State.SnapSize);
    }
    Mouse.FocusOn = State.CurrentBand;
    // Tells Release that a drag took place, not just a click, which would still be state 9.
    State.MouseState = 15;
    SetStatusText(3, QString::fromStdString(DragPositionText(State.FocusRect.Left, State.FocusRect.Top)));
    band->update();
}

// The new rectangle is computed from the object's bounds in the layout, which this method does not
// change, and from the current pointer. MouseState keeps the handle number throughout the drag.
void TForm1::DragHandle() {
    DesignBand* band = BandWidget(State.CurrentBand);
    if (band == nullptr || State.Selection.empty()) {
        return;
    }
    const printables::DesignObject* object = Layout.Find(State.Selection.front());
    if (object == nullptr) {
        return;
    }
    State.FocusRect = layouteditor::DragHandle(State.MouseState - 1, BoundsOf(*object), Mouse.Point,
                                               band->height(), band->width());
    Mouse.FocusOn = State.CurrentBand;
    band->update();
}

void TForm1::PressBandMarker() {
    if (!State.Selection.empty()) {
        ClearSelection();
    }
    const std::array<std::pair<BandMarker*, BandMarkerKind>, 4> markers = {{{SMark, BandMarkerKind::S},
                                                                            {DMark, BandMarkerKind::D},
                                                                            {FMark, BandMarkerKind::F},
                                                                            {EMark, BandMarkerKind::E}}};
    // The first visible marker under the pointer wins, so the array order decides where markers
    // overlap.
    for (const auto& [mark, kind] : markers) {
        if (mark->isVisible() && mark->geometry().contains(QPoint(Mouse.Press.X, Mouse.Press.Y))) {
            const QRect g = mark->geometry();
            // MarkerPressed keeps the starting place, while FocusRect moves with the drag.
            Mouse.MarkerPressed = State.FocusRect = {g.x(), g.y(), g.width(), g.height()};
            Mouse.FocusOn = kRulerFocus;
            // The state must fall within 10 to 13, the range by which Move and Release recognise a
            // marker.
            State.MouseState = static_cast<std::int16_t>(MarkerState(kind));
            Panel3->update();
            return;
        }
    }
}

void TForm1::DragBandMarker() {
    // Measured from the marker as pressed, with the positions of the markers as they still are in
    // bands_; the bands themselves change only on the drop.
    State.FocusRect =
        layouteditor::DragBandMarker(MarkerOfState(State.MouseState), Mouse.MarkerPressed,
                                     Mouse.Point.Y - Mouse.Press.Y, MarkersOf(bands_, paper_.Margins[1]));
    Mouse.FocusOn = kRulerFocus;
    Panel3->update();
}

void TForm1::DropBandMarker() {
    State.LayoutModified = true;
    Mouse.FocusOn = 0;
    Panel3->update();
    if (Mouse.Point == Mouse.Press) {
        State.MouseState = 0;
        return;
    }
    // The three copies are taken before the drop changes the layout and the bands. They serve the
    // cancel, the search for objects newly off the page and the undo record.
    PageSnapshot before = TakePageSnapshot(Layout);
    const PageBands bandsBefore = bands_;
    const std::vector<std::string> offBefore = ObjectsOffThePage(Layout);
    const int fit = layouteditor::DropBandMarker(
        Layout, State.CurrentLayout, bands_, MarkerOfState(State.MouseState), Mouse.Point.Y - Mouse.Press.Y,
        State.FocusRect.Top, MarkersOf(bands_, paper_.Margins[1]));
    // A band made lower than its objects reach names them and offers to bring them in, or to
    // keep the band as it was.
    std::vector<std::string> off;
    for (const std::string& name : ObjectsOffThePage(Layout)) {
        // Objects that were already off the page before the drop are not blamed on it, and the
        // question leaves them out.
        if (std::find(offBefore.begin(), offBefore.end(), name) == offBefore.end()) {
            off.push_back(name);
        }
    }
    if (!off.empty()) {
        const BlockPlan plan = PlanBringingIn(Layout, off);
        const std::string text = "次のオブジェクトがバンドの高さからはみ出します。" +
                                 BlockPlanText(Layout, off, plan) + "\r\n\r\n";
        // Nothing to move: the question is only whether to keep the band so.
        const ui::Answer answer =
            plan.Moves.empty()
                ? ui::messageBox(text + "このまま設定しますか？（ｷｬﾝｾﾙ: バンドの高さを戻します）",
                                 ui::MessageKind::Warning, ui::Buttons::OkCancel)
                : ui::messageBox(text +
                                     "バンドの内側に移しますか？（いいえ: このまま設定します、ｷｬﾝｾﾙ: "
                                     "バンドの高さを戻します）",
                                 ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel);
        // Cancel puts back both the page and the bands and lays the widgets out again. It returns
        // before anything is written or recorded.
        if (answer == ui::Answer::Cancel) {
            Layout.Page = before.Page;
            bands_ = bandsBefore;
            placeBands();
            State.MouseState = 0;
            return;
        }
        // The question without moves offers OK, not Yes, so the plan is applied only when the user
        // agreed to the moving.
        if (answer == ui::Answer::Yes) {
            ApplyBlockPlan(Layout, plan);
        }
    }
    placeBands();
    // Here fit is the band whose grids need fitting, or 0 for none. It runs after a cancel is
    // ruled out and the bands are in place.
    if (fit != 0) {
        FitGridsToBand(fit);
    }
    WriteCompactLayoutFile(Layout, PageDataPath(), true);
    State.MouseState = 0;
    // The snapshot is moved away only now, because the cancel above still needed it.
    RecordPageChange(std::move(before));
}

void TForm1::ApplyResizeRect() {
    // The qualified name is needed: without it the call would look for the member function of the
    // same name, which takes no arguments.
    layouteditor::ApplyResizeRect(Layout, State);
}

// An empty name stands for every way of creating nothing, whether by a cancelled chooser or an
// error, and both take the same path at the end.
void TForm1::CreateObjectFromTool() {
    hookRemoved_ = true;
    const int band = State.CurrentBand;
    // A click without a drag passes an empty rectangle, so the creation function has only the
    // point to go by.
    const CreationPlace place{band, Mouse.Point, Mouse.FocusOn == band ? State.FocusRect : SurfaceRect{}};
    std::string name;
    try {
        if (SpObj1->isChecked()) {
            name = CreateTextLabel(Layout, State, place);
        } else if (SpObj2->isChecked()) {
            ItemChooser rows;
            FillItemChooser(rows, Layout.ReportKind, band, Layout, State.CurrentLayout);
            std::optional<int> item;
            if (ChoosePrintItem) {
                item = ChoosePrintItem(rows);
            } else {
                TFrmSelK chooser(this);
                chooser.Fill(rows);
                if (chooser.exec() == QDialog::Accepted) {
                    item = chooser.ChosenItem();
                }
            }
            if (item) {
                name = CreatePrintItemLabel(Layout, State, place, *item);
            }
        } else if (SpObj3->isChecked()) {
            name = CreateShape(Layout, State, place);
        } else if (SpObj4->isChecked()) {
            std::optional<std::string> file;
            if (ChoosePictureFile) {
                file = ChoosePictureFile();
            } else {
                QFileDialog dialog(this, QString(), QString::fromStdString(ReportFolder));
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setOption(QFileDialog::DontUseNativeDialog);
                dialog.setNameFilters(ui::fileDialogFilters(kPictureFilter));
                if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                    file = dialog.selectedFiles().front().toStdString();
                }
            }
            if (file) {
                // Checked first, so that the user is not asked to copy a picture that is then
                // refused. A refusal throws to the handler below.
                CheckPicture(*file);
                name = CreatePicture(Layout, State, place, KeepPictureBesideLayout(*file));
            }
            // Gives the keyboard back to the window after the file dialog, so that the arrow keys
            // reach FormKeyDown.
            setFocus();
        } else if (SpObj5->isChecked()) {
            name = CreateRuleGrid(Layout, State, place, bands_);
        } else if (SpObj6->isChecked()) {
            name = CreateDetailGrid(Layout, State, place, bands_);
        }
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        name.clear();
    }
    Mouse.FocusOn = 0;
    if (!name.empty()) {
        if (DesignBand* target = BandWidget(band)) {
            // Comes before ConnectDesignObjects, which hooks up only the hosts that already exist.
            target->ShowObject(Layout, name, State.CurrentLayout);
        }
        ConnectDesignObjects();
        State.MouseState = 9;
    } else {
        State.FocusRect = {};
        State.SavedRect = {};
        State.MouseState = 0;
    }
    // Each tool serves for one attempt: successful or not, the next press selects again.
    SpBtn7->setChecked(true);
    hookRemoved_ = false;
    FinishMouseAction();
}

// Paints nothing itself. It sets the flag the overlays read and asks for a repaint; the flag stays
// false for an empty selection, whatever the caller asks.
void TForm1::DrawHandles(bool draw) {
    Mouse.HandlesShown = draw && !State.Selection.empty();
    // The commands on the selection are offered while there is one; their shortcuts work only while
    // they are enabled.
    Edit1Click();
    UpdateStyleButtons();
    ShowSelectionFont();
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        band->update();
    }
}

void TForm1::ClearSelection() {
    State.Selection.clear();
    DrawHandles(false);
    State.UndoRecords.clear();
    SpBtn7->setChecked(true);
    State.FocusRect = {};
    State.SavedRect = {};
    Mouse.FocusOn = 0;
    for (QToolButton* b : {SpBold, SpIt, SpUnder}) {
        b->setChecked(false);
    }
    State.ResizeMode = 0;
    // DrawHandles has just filled the boxes through ShowSelectionFont; the layout's default font
    // replaces that, so these lines must come after it.
    Combo1->setCurrentIndex(Combo1->findText(QString::fromStdString(Layout.DefaultFont.name)));
    Combo2->setCurrentIndex(Combo2->findText(QString::number(Layout.DefaultFont.size)));
    for (DesignBand* band : {QRBand1, QRBand4, QRBand2, QRBand3}) {
        // Takes away the resize cursor that UpdateHandleCursor may have left on a band.
        band->unsetCursor();
    }
    State.UndoKind = kUndoNone;
    // DrawHandles called this before the undo records and the undo kind were cleared, so it runs
    // once more with the final state.
    Edit1Click();
}

void TForm1::SyncSizeOfSelection() {
    layouteditor::SyncSizeOfSelection(Layout, State);
}

void TForm1::FinishMouseAction() {
    CommitDesignChange();
}

void TForm1::CommitDesignChange() {
    layouteditor::CommitDesignChange(Layout, State, bands_);
    // The bands repaint first, so the handles lie over the finished picture.
    DrawHandles(true);
    // The action is over and no band is active. A caller that wants another commit for the
    // selection sets the band again first.
    State.CurrentBand = 0;
}

// Works only on a selection at rest, so the cursor does not change in the middle of a drag. The
// first selected object decides.
void TForm1::UpdateHandleCursor() {
    if (State.MouseState != 9 || State.Selection.empty()) {
        return;
    }
    const std::string& name = State.Selection.front();
    DesignBand* band = BandWidget(Layout.BandOf(name));
    const printables::DesignObject* object = Layout.Find(name);
    if (band == nullptr || object == nullptr) {
        return;
    }
    const QPoint p = band->mapFromGlobal(QCursor::pos());
    // When the pointer is outside the band, the point of the last message is used in its place.
    const SurfacePoint point = band->rect().contains(p) ? SurfacePoint{p.x(), p.y()} : Mouse.Point;
    const HandleCursorKind kind =
        HandleCursor(State.Selection.size(), BoundsOf(*object), State.ResizeMode, point);
    if (kind == HandleCursorKind::Unchanged) {
        return;
    }
    band->setCursor(cursorShapeOf(kind));
    // A cursor set on the host hides the band's, so both are set. An object that shows a cursor of
    // its own, such as a grid on a column border, keeps it.
    if (printables::DesignObjectHost* host = band->Host(name);
        host != nullptr && object->Cursor() == printables::TCursor::crDefault) {
        host->setCursor(cursorShapeOf(kind));
    }
}

// True uses the key up. Without a selection the keys are passed on, so they keep their usual
// effect in the window.
bool TForm1::FormKeyDown(int key) {
    ArrowKey arrow{};
    switch (key) {
        case Qt::Key_Delete:
            if (State.Selection.empty()) {
                return false;
            }
            DeleteSelection();
            return true;
        case Qt::Key_Left:
            arrow = ArrowKey::Left;
            break;
        case Qt::Key_Up:
            arrow = ArrowKey::Up;
            break;
        case Qt::Key_Right:
            arrow = ArrowKey::Right;
            break;
        case Qt::Key_Down:
            arrow = ArrowKey::Down;
            break;
        default:
            return false;
    }
    if (State.Selection.empty()) {
        return false;
    }
    // The last argument is the width between the margins: 1000 wide with margins of 60 and 40
    // gives 900. Margins wider than the paper give 0, not a negative width.
    if (MoveSelectionByKey(Layout, State, arrow, bands_,
                           std::max(0, paper_.Width - paper_.Margins[0] - paper_.Margins[2]))) {
        DrawHandles(true);
    }
    // An arrow key counts as used even when the selection could not move.
    return true;
}

void TForm1::FormResize() {
    if (State.Selection.empty()) {
        return;
    }
    State.CurrentBand = Layout.BandOf(State.Selection.front());
    CommitDesignChange();
}

void TForm1::MnInfoClick() {
    if (State.Selection.empty()) {
        ui::messageBox("\r\n印刷項目を選択してください。", ui::MessageKind::Warning);
        return;
    }
    // With several objects selected this does nothing, since the dialog is for exactly one.
    ShowObjectDialog();
}

void TForm1::MnBrngClick() {
    if (State.Selection.empty()) {
        return;
    }
    const std::string& name = State.Selection.front();
    Layout.BringToFront(name);
    if (printables::DesignObjectHost* host = HostOf(name)) {
        // The order is kept twice, in the layout and in the stacking of the widgets, and both must
        // change together.
        host->raise();
    }
    // raise has put the host above the overlay too, which would hide the handles; this call raises
    // the overlay again.
    ConnectDesignObjects();
    DrawHandles(true);
}

void TForm1::MnSendClick() {
    if (State.Selection.empty()) {
        return;
    }
    const std::string& name = State.Selection.front();
    Layout.SendToBack(name);
    if (printables::DesignObjectHost* host = HostOf(name)) {
        // Lowering cannot cover the overlay, so the hooks and the overlay need no renewal here.
        host->lower();
    }
    DrawHandles(true);
}

void TForm1::MnGrd1Click() {
    // The action checks itself; the drag reads the check mark.
}

void TForm1::ApplicationActivate() {
    if (State.Selection.empty()) {
        return;
    }
    // CurrentBand is 0 after an earlier commit, so it is taken from the selection; a band that is
    // still set is kept.
    if (State.CurrentBand == 0) {
        State.CurrentBand = Layout.BandOf(State.Selection.front());
    }
    FinishMouseAction();
}

void TForm1::LineMove(printables::TZEMeisaiGridEx& Sender, int Y) {
    layouteditor::LineMove(Layout, State, Sender, Y);
    State.LayoutModified = true;
}

void TForm1::HiroiLineMove(printables::TZEHiroiGrid& Sender, int Y) {
    (void)Y;
    layouteditor::HiroiLineMove(Layout, State, Sender);
    State.LayoutModified = true;
}

void TForm1::PaintSurfaceOverlay(QPainter& painter, int band) const {
    // Each overlay calls this with its own number, and FocusOn lets just one of them draw the
    // outline. The ruler's overlay draws a dragged marker in the same way.
    if (Mouse.FocusOn == band && !State.FocusRect.Empty()) {
        const SurfaceRect& r = State.FocusRect;
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A pen one pixel wide draws one column and row beyond the given size. With Left 10 and
        // Width 20, passing 19 covers the columns 10 to 29.
        painter.drawRect(r.Left, r.Top, r.Width - 1, r.Height - 1);
    }
    if (!Mouse.HandlesShown || band == kRulerFocus) {
        return;
    }
    for (const std::string& name : State.Selection) {
        // A selection may spread over several bands; each overlay paints the handles of its own
        // objects, whose bounds are in that band's coordinates.
        if (Layout.BandOf(name) != band) {
            continue;
        }
        const printables::DesignObject* object = Layout.Find(name);
        if (object == nullptr) {
            continue;
        }
        for (int h = 0; h < 8; ++h) {
            // One ResizeMode holds for the whole selection and decides which of the eight handles
            // are shown.
            if (HandleDrawn(State.ResizeMode, h)) {
                const SurfaceRect r = HandleRect(BoundsOf(*object), h);
                painter.fillRect(r.Left, r.Top, r.Width, r.Height, Qt::black);
            }
        }
    }
}

}  // namespace layouteditor
