/*
 * Paints the small widgets of the design page and keeps a host widget for an object of a band,
 * found by the object's name. ShowObjects makes hosts without regard to the page layout shown, so
 * ShowLayout can switch layouts by visibility alone. A host sits in hosts_ while in use and moves
 * to retired_ when its deletion is put off; ClearHosts empties both. Hosts refer to objects the
 * layout owns, so they have to be dropped while those objects still exist.
 */
#include "layouteditor/designband.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "layouteditor/designpage.h"
#include "printables/tzelinegridex.h"

namespace layouteditor {

RowLine::RowLine(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through the line to the widget under it; otherwise a press on this pixel
    // row would not reach the band or the object there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
}

void RowLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    painter.drawLine(0, 0, width(), 0);
}

FilledPanel::FilledPanel(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void FilledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

BandMarker::BandMarker(const QString& letter, const QColor& colour, QWidget* parent)
    : QWidget(parent), letter_(letter), colour_(colour) {}

void BandMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    QFont f = font();
    f.setBold(true);
    // The letter follows the marker's height less four pixels, 16 for a marker 20 high, but does
    // not go below 8.
    f.setPixelSize(std::max(8, height() - 4));
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, letter_);
}

DesignBand::DesignBand(int band, QWidget* parent) : QWidget(parent), band_(band) {}

namespace {

// The detail band of a report other than an estimate or a purchase order is one detail row, printed
// once per row: a rule grid on it shows one of the page's rows, the objects under it in sight.
void showAsPrinted(printables::DesignObject& object, const LayoutDocument& layout, int band) {
    if (auto* grid = dynamic_cast<printables::TZELineGridEx*>(&object)) {
        const bool oneRow = band == kDetailBand && layout.ReportKind != 1 && layout.ReportKind != 5;
        // The 0 is passed explicitly, so a grid that was held to one row earlier loses that
        // setting when it is shown under another kind or band.
        grid->SetRowsShown(oneRow ? 1 : 0);
    }
}

}  // namespace

DesignBand::~DesignBand() {
    ClearHosts();
}

void DesignBand::ShowObjects(const LayoutDocument& layout, int layoutNo) {
    // The old hosts go first: emplace leaves an existing entry as it is, so a new host under a
    // name still in the map would not be recorded.
    ClearHosts();
    for (const std::string& name : layout.BandOrder(band_)) {
        printables::DesignObject* object = layout.Find(name);
        if (object == nullptr) {
            continue;
        }
        showAsPrinted(*object, layout, band_);
        auto* host = new printables::DesignObjectHost(*object, this);
        host->setObjectName(QString::fromStdString(name));
        // Created back to front, each later host lies over the ones before.
        host->raise();
        host->setVisible(ShownOnLayout(name, layoutNo));
        hosts_.emplace(name, host);
    }
}

void DesignBand::ShowObject(const LayoutDocument& layout, const std::string& name, int layoutNo) {
    printables::DesignObject* object = layout.Find(name);
    if (object == nullptr || hosts_.count(name) != 0) {
        return;
    }
    showAsPrinted(*object, layout, band_);
    auto* host = new printables::DesignObjectHost(*object, this);
    host->setObjectName(QString::fromStdString(name));
    host->raise();
    host->setVisible(ShownOnLayout(name, layoutNo));
    hosts_.emplace(name, host);
}

void DesignBand::ShowLayout(int layoutNo) {
    for (const auto& [name, host] : hosts_) {
        host->setVisible(ShownOnLayout(name, layoutNo));
    }
}

void DesignBand::DropHosts(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const auto it = hosts_.find(name); it != hosts_.end()) {
            delete it->second;
            hosts_.erase(it);
        }
    }
}

void DesignBand::DropHostsLater(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const auto it = hosts_.find(name); it != hosts_.end()) {
            it->second->hide();
            it->second->deleteLater();
            // The QPointer turns null if the event loop deletes the host first, so ClearRetired
            // may run before or after that without a double delete.
            retired_.emplace_back(it->second);
            hosts_.erase(it);
        }
    }
}

void DesignBand::ClearRetired() {
    for (const QPointer<printables::DesignObjectHost>& host : retired_) {
        delete host.data();
    }
    retired_.clear();
}

void DesignBand::ClearHosts() {
    ClearRetired();
    for (const auto& [name, host] : hosts_) {
        delete host;
    }
    hosts_.clear();
}

printables::DesignObjectHost* DesignBand::Host(const std::string& name) const {
    const auto it = hosts_.find(name);
    return it == hosts_.end() ? nullptr : it->second;
}

std::vector<std::string> DesignBand::HostOrder() const {
    std::vector<std::string> names;
    // Read from the child list because hosts_ is sorted by name: raise() puts a widget at the end
    // of its parent's children, so their order is the stacking order.
    for (QObject* child : children()) {
        if (auto* host = qobject_cast<printables::DesignObjectHost*>(child)) {
            names.push_back(host->objectName().toStdString());
        }
    }
    return names;
}

void DesignBand::paintEvent(QPaintEvent*) {
    // The band's outline, so that the bands of the page can be told apart while designing.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    // A one-pixel pen draws one column and one row beyond the size given; without the subtraction
    // the right and bottom lines would fall outside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

}  // namespace layouteditor
