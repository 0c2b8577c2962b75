/*
 * Bridges a widgetless printable object and Qt. Hooks set in the constructor turn the object's
 * repaint, bounds and cursor requests into widget calls, while the event handlers translate Qt
 * events into the object's own mouse calls and painting. A text object also borrows a measuring
 * canvas that lives as long as the host. The destructor takes the hooks and that canvas back,
 * since the object may live on.
 */
#include "printables/designobjecthost.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/print/paintercanvas.h"
#include "printables/textprintable.h"
#include "printables/tzeprintablesize.h"

namespace printables {
namespace {

// Any button other than right or middle counts as left.
MouseButton buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return MouseButton::Left;
    }
}

// Only the left button is reported as held. On its release Qt's buttons() no longer contains it,
// so kLeftHeld is already clear then.
unsigned shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    unsigned shift = kShiftNone;
    if (buttons & Qt::LeftButton) {
        shift |= kLeftHeld;
    }
    if (modifiers & Qt::ShiftModifier) {
        shift |= kShift;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= kCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= kAlt;
    }
    return shift;
}

}  // namespace

// The delegated constructor wires the object while the parameter still owns it; only afterwards
// does ownership move to owned_. The object's address stays the same, so object_ remains valid.
DesignObjectHost::DesignObjectHost(std::unique_ptr<DesignObject> object, QWidget* parent)
    : DesignObjectHost(*object, parent) {
    owned_ = std::move(object);
}

DesignObjectHost::DesignObjectHost(DesignObject& object, QWidget* parent)
    : QWidget(parent), object_(&object), measureImage_(1, 1, QImage::Format_ARGB32) {
    // Measuring needs a device of the design resolution, not the screen's.
    constexpr int dotsPerMetre = kScreenPixelsPerInch * 10000 / 254;
    // An inch is 254 tenths of a millimetre and a metre 10000, hence the factor; 96 pixels per
    // inch would give 960000 / 254 = 3779 after integer division.
    measureImage_.setDotsPerMeterX(dotsPerMetre);
    measureImage_.setDotsPerMeterY(dotsPerMetre);
    measurePainter_ = std::make_unique<QPainter>(&measureImage_);
    measureCanvas_ =
        std::make_unique<print::PainterCanvas>(*measurePainter_, kScreenPixelsPerInch, kScreenPixelsPerInch);
    setAttribute(Qt::WA_TranslucentBackground);
    // The hooks capture this, so they must not outlive the host; the destructor empties them.
    object_->OnInvalidate = [this] { update(); };
    // Objects that change the cursor over themselves need moves without a button held.
    setMouseTracking(true);
    object_->OnCursorChanged = [this] {
        setCursor(object_->Cursor() == TCursor::crHSplit ? Qt::SplitHCursor : Qt::ArrowCursor);
    };
    object_->OnBoundsChanged = [this] {
        setGeometry(object_->Left(), object_->Top(), object_->Width(), object_->Height());
    };
    // Fitting comes after OnBoundsChanged is set, so a size change made by it already reaches the
    // widget.
    if (auto* text = dynamic_cast<TextPrintable*>(object_)) {
        text->SetCanvas(measureCanvas_.get());
        text->FitToText();
    }
    // The hook fires only on a change, so the bounds the object already had must be applied here
    // once.
    setGeometry(object_->Left(), object_->Top(), object_->Width(), object_->Height());
}

// An owned object is still alive in this body, because owned_ is destroyed only after it. The
// mouse hooks are left alone, as they belong to whoever handles the input.
DesignObjectHost::~DesignObjectHost() {
    object_->OnInvalidate = nullptr;
    object_->OnBoundsChanged = nullptr;
    object_->OnCursorChanged = nullptr;
    if (auto* text = dynamic_cast<TextPrintable*>(object_)) {
        text->SetCanvas(nullptr);
    }
    // Canvas before painter, painter before image: each one uses the next.
    measureCanvas_.reset();
    measurePainter_.reset();
}

void DesignObjectHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    print::PainterCanvas canvas(painter, kScreenPixelsPerInch, kScreenPixelsPerInch);
    object_->Paint(canvas);
    // The line of a dragged border is an overlay repainted with the object, never part of it.
    if (const std::optional<int> x = object_->DragLineX()) {
        canvas.setPen(print::Pen{print::kBlack, 1, print::PenStyle::Dot});
        canvas.line({*x, 0}, {*x, object_->ClientHeight()});
    }
}

// The widget has the object's bounds, so widget coordinates are object pixels. The base handler is
// not called, which leaves the event accepted instead of passing it to the parent widget.
void DesignObjectHost::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseDown(buttonOf(event->button()), shiftOf(event->modifiers(), event->buttons()), p.x(),
                       p.y());
}

void DesignObjectHost::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseMove(shiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void DesignObjectHost::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseUp(buttonOf(event->button()), shiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

}  // namespace printables
