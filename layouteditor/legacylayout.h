#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "layouteditor/layoutdocument.h"
#include "layoutfile/layoutrecords.h"
#include "printables/tzeimageex.h"
#include "printables/tzeprintablesize.h"

// The object slots of the oldest layout format (".mrp"): one writer per object kind that fills a slot
// from a design object, and one builder per kind that creates a design object from a slot.
namespace layouteditor {

// What the writers need of the whole layout.
struct LegacyWriteContext {
    const LayoutDocument& layout;
    // Page-header height of layouts 1 and 2 in 0.1 mm ([1], [2]): the Top shift of the objects of the
    // detail-title band, which this format puts on the page header.
    std::array<int, 3> PageHeaderHeights{};
    int ppi = printables::kScreenPixelsPerInch;
    // The objects' places in their bands' orders, looked up once per file; null: asked of `layout`.
    const LayoutDocument::ZOrderIndexes* zOrder = nullptr;
};

// Each fills `slot` from the object and answers whether it was written: objects of layouts 3-7 and
// print items above 169 are not.
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyShape& slot);
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyPicture& slot);
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyFreeText& slot);
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyPrintItem& slot);
bool WriteLegacyObjectSlot(const LegacyWriteContext& context, const DesignItem& item, LegacyRuleGrid& slot);

// Each creates the object `name` on `band` of `into` from a slot (sizes RoundHalfAway(mm × 10)).
void BuildLegacyShape(LayoutDocument& into, const std::string& name, int band, const LegacyShape& s, int ppi);
// The picture's file is the stored name + ".bmp" in the picture folder; the reader names and loads
// it (`LegacyPictureFile`).
printables::TZEImageEx& BuildLegacyPicture(LayoutDocument& into, const std::string& name, int band,
                                           const LegacyPicture& p, int ppi);
// The file name of a stored picture name inside the picture folder; none for a name that is empty or
// leads out of the folder.
std::optional<std::string> LegacyPictureFile(const std::string& stored);
void BuildLegacyText(LayoutDocument& into, const std::string& name, int band, const LegacyFreeText& t,
                     int ppi);
// The caption is the item's sample text in `sample`'s page design.
void BuildLegacyPrintItem(LayoutDocument& into, const std::string& name, int band, const LegacyPrintItem& p,
                          const LayoutDocument& sample, int ppi);
void BuildLegacyRuleGrid(LayoutDocument& into, const std::string& name, int band, const LegacyRuleGrid& g,
                         int ppi);

}  // namespace layouteditor
