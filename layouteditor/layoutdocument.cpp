/*
 * Owns the named design objects of a layout and keeps each in one band's drawing order. An object
 * is held in three places at once: items_ owns it in component order, byName_ finds it by name,
 * and bands_ lists its name from back to front. Add, Remove, Take, Restore and TakeObjectsFrom
 * update all three together, while the reordering methods touch only the band lists and, for a
 * change of band, the item's Band. Take followed by Restore puts an object back where it was.
 */
#include "layouteditor/layoutdocument.h"

#include <algorithm>
#include <map>
#include <utility>

namespace layouteditor {

// Fills rows 0 and 1 only, which differ just in title and second cell (40 against 20). Numbers are
// kept as text.
LayoutTableRows PageDesign::DefaultLayoutTable() {
    LayoutTableRows rows;
    rows[0] = {"1. かがみ（１ページ目）", "40", "10", "10", "10", "5", ""};
    rows[1] = {"2. 明細（２ページ目）", "20", "10", "10", "10", "5", ""};
    return rows;
}

LayoutDocument::LayoutDocument() {
    DefaultFont.name = "ＭＳ Ｐゴシック";
    DefaultFont.size = 9;
}

// All checks come before the first change, so a refused object leaves the layout as it was. The
// new object goes to the front of its band. The returned reference is good only while the layout
// keeps the object.
printables::DesignObject& LayoutDocument::Add(std::string name, int band,
                                              std::unique_ptr<printables::DesignObject> object) {
    if (name.empty() || object == nullptr) {
        throw LayoutEditError("オブジェクトに名前がありません。");
    }
    if (band < kHeaderBand || band > kBandCount) {
        throw LayoutEditError(name + " のバンド " + std::to_string(band) + " はありません。");
    }
    if (Exists(name)) {
        throw LayoutEditError(name + " は既にあります。");
    }
    // `name` is moved from here, so the lines below read added->Name. The item lives on the heap,
    // so the pointer in byName_ survives growth of items_.
    auto item = std::make_unique<DesignItem>(DesignItem{std::move(name), band, std::move(object)});
    DesignItem* added = item.get();
    order(band).push_back(added->Name);
    items_.push_back(std::move(item));
    byName_.emplace(added->Name, added);
    return *added->Object;
}

DesignItem* LayoutDocument::find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

printables::DesignObject* LayoutDocument::Find(std::string_view name) const {
    const DesignItem* item = find(name);
    return item != nullptr ? item->Object.get() : nullptr;
}

// Compares addresses, not contents, in a linear search. An empty result means the object is not in
// this layout, as Add refuses empty names.
std::string LayoutDocument::NameOf(const printables::DesignObject& object) const {
    for (const auto& item : items_) {
        if (item->Object.get() == &object) {
            return item->Name;
        }
    }
    return {};
}

int LayoutDocument::BandOf(std::string_view name) const {
    const DesignItem* item = find(name);
    return item != nullptr ? item->Band : 0;
}

// An unknown band gives a shared empty list, so the returned reference is valid in either case.
const std::vector<std::string>& LayoutDocument::BandOrder(int band) const {
    static const std::vector<std::string> none;
    return band >= kHeaderBand && band <= kBandCount ? bands_[static_cast<std::size_t>(band - 1)] : none;
}

// Does no range check: callers pass a band already checked or taken from an item.
std::vector<std::string>& LayoutDocument::order(int band) {
    return bands_[static_cast<std::size_t>(band - 1)];
}

// 0 is the rearmost place and also the answer for an unknown name.
int LayoutDocument::ZOrderIndex(std::string_view name) const {
    const DesignItem* item = find(name);
    if (item == nullptr) {
        return 0;
    }
    const auto& names = BandOrder(item->Band);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<int>(it - names.begin());
}

// Indexes every band once, so many lookups avoid a search each. The positions are a snapshot:
// build a new one after any reordering.
LayoutDocument::ZOrderIndexes::ZOrderIndexes(const LayoutDocument& layout) {
    for (const auto& band : layout.bands_) {
        for (std::size_t i = 0; i < band.size(); ++i) {
            index_.emplace(band[i], static_cast<int>(i));
        }
    }
}

int LayoutDocument::ZOrderIndexes::operator()(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? 0 : it->second;
}

// Rotating by one moves the name to the end of its list and keeps the others in order: B in A, B,
// C gives A, C, B.
void LayoutDocument::BringToFront(std::string_view name) {
    if (const DesignItem* item = find(name)) {
        auto& names = order(item->Band);
        const auto it = std::find(names.begin(), names.end(), name);
        std::rotate(it, it + 1, names.end());
    }
}

// Gives the result of calling BringToFront for each name in turn, in one pass per band. With A, B,
// C, D in a band and the names C, A, C, the last mentions are A at 1 and C at 2, so the band
// becomes B, D, A, C. Unknown names are skipped.
void LayoutDocument::BringAllToFront(const std::vector<std::string>& names) {
    // The keys are views into `names`, which must stay unchanged while the map is in use.
    std::map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Exists(names[i])) {
            last[names[i]] = i;
        }
    }
    for (auto& band : bands_) {
        std::vector<std::string> kept;
        std::vector<std::pair<std::size_t, std::string>> moved;
        for (std::string& name : band) {
            const auto it = last.find(name);
            if (it == last.end()) {
                kept.push_back(std::move(name));
            } else {
                moved.emplace_back(it->second, std::move(name));
            }
        }
        std::sort(moved.begin(), moved.end());
        for (auto& [order, name] : moved) {
            kept.push_back(std::move(name));
        }
        band = std::move(kept);
    }
}

void LayoutDocument::SendToBack(std::string_view name) {
    if (const DesignItem* item = find(name)) {
        auto& names = order(item->Band);
        const auto it = std::find(names.begin(), names.end(), name);
        std::rotate(names.begin(), it, it + 1);
    }
}

// The object arrives at the front of the new band; moving to its present band keeps its place. The
// band is checked before the name leaves the old list, so a throw changes nothing.
void LayoutDocument::MoveToBand(std::string_view name, int band) {
    DesignItem* item = find(name);
    if (item == nullptr || band == item->Band) {
        return;
    }
    if (band < kHeaderBand || band > kBandCount) {
        throw LayoutEditError(item->Name + " のバンド " + std::to_string(band) + " はありません。");
    }
    std::erase(order(item->Band), item->Name);
    item->Band = band;
    order(band).push_back(item->Name);
}

void LayoutDocument::Remove(std::string_view name) {
    DesignItem* item = find(name);
    if (item == nullptr) {
        return;
    }
    std::erase(order(item->Band), item->Name);
    byName_.erase(byName_.find(name));
    std::erase_if(items_, [item](const std::unique_ptr<DesignItem>& i) { return i.get() == item; });
}

// Hands over ownership together with both positions, each read before its erase. An unknown name
// gives an empty result, which Restore ignores.
LayoutDocument::TakenObject LayoutDocument::Take(std::string_view name) {
    TakenObject taken;
    DesignItem* item = find(name);
    if (item == nullptr) {
        return taken;
    }
    auto& names = order(item->Band);
    const auto z = std::find(names.begin(), names.end(), name);
    taken.ZOrder = static_cast<std::size_t>(z - names.begin());
    names.erase(z);
    byName_.erase(byName_.find(name));
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [item](const std::unique_ptr<DesignItem>& i) { return i.get() == item; });
    taken.Component = static_cast<std::size_t>(it - items_.begin());
    taken.Item = std::move(*it);
    items_.erase(it);
    return taken;
}

// Undo several takes in reverse order. From A, B, C, taking A and then B records place 0 twice;
// restoring B and then A gives A, B, C again, the other way round B, A, C. On a throw `taken`
// still owns the object.
void LayoutDocument::Restore(TakenObject& taken) {
    if (taken.Item == nullptr) {
        return;
    }
    DesignItem& item = *taken.Item;
    if (item.Name.empty() || Exists(item.Name)) {
        throw LayoutEditError(item.Name + " は既にあります。");
    }
    if (item.Band < kHeaderBand || item.Band > kBandCount) {
        throw LayoutEditError(item.Name + " のバンド " + std::to_string(item.Band) + " はありません。");
    }
    auto& names = order(item.Band);
    // Clamped because the band may have shrunk since: place 5 in a list of 3 becomes the end.
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(std::min(taken.ZOrder, names.size())),
                 item.Name);
    byName_.emplace(item.Name, &item);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(taken.Component, items_.size())),
                  std::move(taken.Item));
}

void LayoutDocument::ClearObjects() {
    byName_.clear();
    for (auto& names : bands_) {
        names.clear();
    }
    items_.clear();
}

// Names are all checked first, so a clash leaves both layouts untouched. In each band the incoming
// objects land in front of the existing ones, in their own order.
void LayoutDocument::TakeObjectsFrom(LayoutDocument& other) {
    for (const auto& item : other.items_) {
        if (Exists(item->Name)) {
            throw LayoutEditError(item->Name + " は既にあります。");
        }
    }
    for (auto& item : other.items_) {
        DesignItem* moved = item.get();
        byName_.emplace(moved->Name, moved);
        items_.push_back(std::move(item));
    }
    for (int band = kHeaderBand; band <= kBandCount; ++band) {
        auto& mine = order(band);
        const auto& theirs = other.order(band);
        mine.insert(mine.end(), theirs.begin(), theirs.end());
    }
    // The moved-from entries are null by now, so they are dropped along with the names that
    // referred to them.
    other.items_.clear();
    other.byName_.clear();
    for (auto& names : other.bands_) {
        names.clear();
    }
}

}  // namespace layouteditor
