#pragma once

#include <functional>
#include <memory>

// The busy cursor every export writer runs under. Writers read the estimate on cursors of their
// own (ExportRead, core::EstimateReader), so there is no table state to give back.
namespace exports {

// Shows that a run is busy while it lives (the hour-glass in the program; nothing in tests).
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
};
using BusyCursorFactory = std::function<std::unique_ptr<BusyCursor>()>;

}  // namespace exports
