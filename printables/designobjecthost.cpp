#include "printables/designobjecthost.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/print/paintercanvas.h"
#include "printables/textprintable.h"
#include "printables/tzeprintablesize.h"

namespace printables {
namespace {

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

unsigned shiftOf(Qt::KeyboardModifiers modifiers) {
    unsigned shift = kShiftNone;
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

DesignObjectHost::DesignObjectHost(std::unique_ptr<DesignObject> object, QWidget* parent)
    : QWidget(parent), object_(std::move(object)), measureImage_(1, 1, QImage::Format_ARGB32) {
    // Measuring needs a device of the design resolution, not the screen's.
    constexpr int dotsPerMetre = kScreenPixelsPerInch * 10000 / 254;
    measureImage_.setDotsPerMeterX(dotsPerMetre);
    measureImage_.setDotsPerMeterY(dotsPerMetre);
    measurePainter_ = std::make_unique<QPainter>(&measureImage_);
    measureCanvas_ =
        std::make_unique<print::PainterCanvas>(*measurePainter_, kScreenPixelsPerInch, kScreenPixelsPerInch);
    setAttribute(Qt::WA_TranslucentBackground);
    object_->OnInvalidate = [this] { update(); };
    object_->OnBoundsChanged = [this] {
        setGeometry(object_->Left(), object_->Top(), object_->Width(), object_->Height());
    };
    if (auto* text = dynamic_cast<TextPrintable*>(object_.get())) {
        text->SetCanvas(measureCanvas_.get());
        text->FitToText();
    }
    setGeometry(object_->Left(), object_->Top(), object_->Width(), object_->Height());
}

DesignObjectHost::~DesignObjectHost() {
    object_->OnInvalidate = nullptr;
    object_->OnBoundsChanged = nullptr;
    if (auto* text = dynamic_cast<TextPrintable*>(object_.get())) {
        text->SetCanvas(nullptr);
    }
    measureCanvas_.reset();
    measurePainter_.reset();
}

void DesignObjectHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    print::PainterCanvas canvas(painter, kScreenPixelsPerInch, kScreenPixelsPerInch);
    object_->Paint(canvas);
}

void DesignObjectHost::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseDown(buttonOf(event->button()), shiftOf(event->modifiers()), p.x(), p.y());
}

void DesignObjectHost::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseMove(shiftOf(event->modifiers()), p.x(), p.y());
}

void DesignObjectHost::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    object_->MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), p.x(), p.y());
}

}  // namespace printables
