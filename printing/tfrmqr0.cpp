/*
 * Keeps a report form's printables in step across three structures: components_ owns them in the
 * order of making, byName_ finds them, and each parent's child list gives the draw order. The last
 * two, like the label cache, hold plain pointers into the first, so adding and freeing update them
 * all and raise the version. Bringing to front reorders child lists alone, so pointers and version
 * stand.
 */
#include "printing/tfrmqr0.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/text/ascii.h"
#include "printing/numberitems.h"

namespace printing {

std::string TFrmQr0::Key(std::string_view name) {
    return text::lowerAscii(name);
}

void TFrmQr0::AddComponent(std::string name, TQRContainer* parent, TPrintableObject object) {
    std::string key = Key(name);
    if (byName_.contains(key)) {
        // Thrown before anything is changed, so the form stays as it was.
        throw DuplicateComponentName("レイアウトの部品名 " + name + " が重複しています。");
    }
    // Plain new because the constructor is private to TFrmQr0 and out of make_unique's reach. The
    // name is moved away here, so the key had to be made earlier.
    components_.push_back(
        std::unique_ptr<TComponent>(new TComponent(std::move(name), parent, std::move(object))));
    TComponent* made = components_.back().get();
    byName_.emplace(std::move(key), made);
    // A remembered miss may be the very label just added.
    itemLabels_.clear();
    ++printablesVersion_;
    if (parent != nullptr) {
        parent->children_.push_back(made);
    }
}

TComponent* TFrmQr0::FindComponent(std::string_view name) const {
    const auto it = byName_.find(Key(name));
    return it != byName_.end() ? it->second : nullptr;
}

printables::TZEQRLabel* TFrmQr0::ItemLabel(int prefix, int item) const {
    // Prefix 2 and item 15 give 2015; the numbers stay distinct as long as items lie within 0 to
    // 999.
    const int number = prefix * 1000 + item;
    const auto it = itemLabels_.find(number);
    if (it != itemLabels_.end()) {
        return it->second;
    }
    auto* label = Find<printables::TZEQRLabel>(ItemLabelName(prefix, item));
    itemLabels_.emplace(number, label);
    return label;
}

void TFrmQr0::BringToFront(TComponent& component) {
    if (TQRContainer* parent = component.parent_) {
        auto& children = parent->children_;
        const auto it = std::find(children.begin(), children.end(), &component);
        if (it != children.end()) {
            // Moves the one child to the end and closes the gap: B in A, B, C, D gives A, C, D, B.
            std::rotate(it, it + 1, children.end());
        }
    }
}

void TFrmQr0::BringAllToFront(const std::vector<TComponent*>& components) {
    // Each in turn to the front leaves the others in their order, then the ones brought in the
    // order they were last brought.
    std::unordered_map<const TComponent*, std::size_t> last;
    std::vector<TQRContainer*> parents;
    for (std::size_t i = 0; i < components.size(); ++i) {
        // A later mention overwrites an earlier one: A, C, A leaves C at 1 and A at 2, so children
        // P, A, B, C end as P, B, C, A.
        last[components[i]] = i;
        TQRContainer* parent = components[i]->parent_;
        if (parent != nullptr && std::find(parents.begin(), parents.end(), parent) == parents.end()) {
            parents.push_back(parent);
        }
    }
    for (TQRContainer* parent : parents) {
        std::vector<std::pair<std::size_t, TComponent*>> brought;
        std::erase_if(parent->children_, [&](TComponent* child) {
            const auto it = last.find(child);
            if (it == last.end()) {
                return false;
            }
            brought.emplace_back(it->second, child);
            return true;
        });
        // Sorts by position in the request; positions are unique, so the pointers never decide.
        std::sort(brought.begin(), brought.end());
        for (const auto& [order, child] : brought) {
            parent->children_.push_back(child);
        }
    }
}

void TFrmQr0::Free(TComponent& component) {
    if (TQRContainer* parent = component.parent_) {
        std::erase(parent->children_, &component);
    }
    byName_.erase(Key(component.name_));
    itemLabels_.clear();
    ++printablesVersion_;
    // Comes last because it destroys the component, whose parent and name are read above.
    std::erase_if(components_, [&component](const auto& c) { return c.get() == &component; });
}

void TFrmQr0::FreeFrom(int first) {
    if (first < 0 || first >= ComponentCount()) {
        return;
    }
    const auto from = components_.begin() + first;
    // A set, so that one pass over each parent's list removes all its freed children.
    std::unordered_set<const TComponent*> freed;
    std::vector<TQRContainer*> parents;
    for (auto it = from; it != components_.end(); ++it) {
        freed.insert(it->get());
        byName_.erase(Key((*it)->name_));
        TQRContainer* parent = (*it)->parent_;
        if (parent != nullptr && std::find(parents.begin(), parents.end(), parent) == parents.end()) {
            parents.push_back(parent);
        }
    }
    for (TQRContainer* parent : parents) {
        std::erase_if(parent->children_, [&freed](const TComponent* child) { return freed.contains(child); });
    }
    itemLabels_.clear();
    ++printablesVersion_;
    // Popping destroys from the end: with 5 printables and first 3, index 4 goes, then 3.
    while (ComponentCount() > first) {
        components_.pop_back();
    }
}

}  // namespace printing
