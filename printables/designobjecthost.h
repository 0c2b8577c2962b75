#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/print/canvas.h"
#include "printables/designobject.h"

namespace printables {

// Shows one printable object on a design surface: the widget follows the object's bounds, paints it
// through the drawing interface at the design resolution and hands mouse input to it.
class DesignObjectHost final : public QWidget {
    Q_OBJECT
public:
    // The host owns the object.
    DesignObjectHost(std::unique_ptr<DesignObject> object, QWidget* parent = nullptr);
    // The object belongs to someone else (a layout document) and must outlive the host.
    DesignObjectHost(DesignObject& object, QWidget* parent = nullptr);
    ~DesignObjectHost() override;

    DesignObject& object() const { return *object_; }
    // A canvas on which a label measures its text, alive as long as the host.
    print::Canvas& measureCanvas() const { return *measureCanvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<DesignObject> owned_;
    DesignObject* object_;
    QImage measureImage_;
    std::unique_ptr<class QPainter> measurePainter_;
    std::unique_ptr<print::Canvas> measureCanvas_;
};

}  // namespace printables
