#pragma once

// One band of the design page: the widget on which the objects of a band are shown, each through a
// host widget of its own, stacked in the band's order (the last in front).

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"
#include "printables/designobjecthost.h"

namespace layouteditor {

// The grey dotted line across the detail band at the height of one detail row.
class RowLine final : public QWidget {
    Q_OBJECT
public:
    explicit RowLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain area of one colour: the page and the ruler.
class FilledPanel final : public QWidget {
    Q_OBJECT
public:
    FilledPanel(const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// A band marker of the ruler: a coloured square with a white letter, its top at a band's top.
class BandMarker final : public QWidget {
    Q_OBJECT
public:
    BandMarker(const QString& letter, const QColor& colour, QWidget* parent = nullptr);
    const QString& Letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    QColor colour_;
};

class DesignBand final : public QWidget {
    Q_OBJECT
public:
    // `band` is the band number (1 page header, 2 detail, 3 page footer, 4 detail title).
    DesignBand(int band, QWidget* parent = nullptr);
    ~DesignBand() override;

    int Band() const { return band_; }

    // Hosts for the band's objects of `layout` in its band order, those of `layoutNo` shown. The
    // objects stay the layout's: the hosts must go (ClearHosts, DropHosts) before an object does.
    void ShowObjects(const LayoutDocument& layout, int layoutNo);
    // A host for one object added since, in front of the others.
    void ShowObject(const LayoutDocument& layout, const std::string& name, int layoutNo);
    // Shows exactly the objects of `layoutNo`.
    void ShowLayout(int layoutNo);
    void DropHosts(const std::vector<std::string>& names);
    // Hides the hosts and deletes them once control is back in the event loop, so that an object's
    // own event may delete it; ClearRetired (and ClearHosts) deletes those still left.
    void DropHostsLater(const std::vector<std::string>& names);
    void ClearRetired();
    void ClearHosts();

    // The host of the named object; null when the band shows no such object.
    printables::DesignObjectHost* Host(const std::string& name) const;
    // The names of the hosted objects from back to front.
    std::vector<std::string> HostOrder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int band_;
    std::map<std::string, printables::DesignObjectHost*> hosts_;
    std::vector<QPointer<printables::DesignObjectHost>> retired_;
};

}  // namespace layouteditor
