/*
 * Picks a layout's design objects by name prefix and hands them, kind by kind, to a format's
 * writer. Each kind costs one pass of ObjectsWithPrefix, so an object whose name has none of the
 * five prefixes reaches no writer.
 */
#include "layouteditor/objectwalk.h"

namespace layouteditor {

std::vector<const DesignItem*> ObjectsWithPrefix(const LayoutDocument& layout, std::string_view prefix,
                                                 const std::vector<std::string>* selection) {
    std::vector<const DesignItem*> items;
    if (selection != nullptr) {
        // A selected name that the layout does not hold is skipped, and a name selected twice is
        // returned twice.
        for (const std::string& name : *selection) {
            const DesignItem* item = layout.Item(name);
            if (item != nullptr && name.starts_with(prefix)) {
                items.push_back(item);
            }
        }
        return items;
    }
    for (const auto& item : layout.Components()) {
        if (item->Name.starts_with(prefix)) {
            // The layout keeps ownership, so the list must not outlive it.
            items.push_back(item.get());
        }
    }
    return items;
}

void WalkStoredObjects(const LayoutDocument& layout, const std::vector<std::string>* selection,
                       StoredObjectWriter& writer) {
    writer.shapes(ObjectsWithPrefix(layout, "SPrt", selection));
    writer.pictures(ObjectsWithPrefix(layout, "IPrt", selection));
    writer.freeTexts(ObjectsWithPrefix(layout, "LPrt", selection));
    writer.printItems(ObjectsWithPrefix(layout, "KPrt", selection));
    writer.ruleGrids(ObjectsWithPrefix(layout, "GPrt", selection));
}

}  // namespace layouteditor
