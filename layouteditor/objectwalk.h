#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layouteditor/layoutdocument.h"

// The walk over a layout's design objects that the writers of every layout format share: which
// objects a kind holds and the order the kinds are stored in.
namespace layouteditor {

// The objects whose names start with `prefix`, in component order; with a selection, the selected
// ones in the selection's order.
std::vector<const DesignItem*> ObjectsWithPrefix(const LayoutDocument& layout, std::string_view prefix,
                                                 const std::vector<std::string>* selection);

// A format's writer of the stored object kinds, each handed its objects in the order above.
class StoredObjectWriter {
public:
    using Items = std::vector<const DesignItem*>;
    virtual ~StoredObjectWriter() = default;
    virtual void shapes(const Items& items) = 0;
    virtual void pictures(const Items& items) = 0;
    virtual void freeTexts(const Items& items) = 0;
    virtual void printItems(const Items& items) = 0;
    virtual void ruleGrids(const Items& items) = 0;
};

// Shapes, pictures, free texts, print items and rule grids, in that order: the order every format
// stores them in, which the readers' z-order and the shipped files rely on.
void WalkStoredObjects(const LayoutDocument& layout, const std::vector<std::string>* selection,
                       StoredObjectWriter& writer);

}  // namespace layouteditor
