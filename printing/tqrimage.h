#pragma once

#include <QImage>

#include "printing/tqrprintable.h"

namespace printing {

// A picture of a report layout, as the report engine prints it: stretched over its place. A
// picture print item starts without a graphic and gets one from the report.
class TQRImage final : public TQRPrintable {
public:
    TQRImage() = default;

    QImage Picture;
    bool AutoSize = false;
    bool Stretch = false;

    bool HasGraphic() const { return !Picture.isNull(); }
};

}  // namespace printing
