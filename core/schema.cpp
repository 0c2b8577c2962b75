/*
 * Builds the layouts of the program's tables once and hands out read-only pointers to them, either
 * by file name or as lists by group. The first call of a lookup or list function constructs the
 * registry; later calls read the same instance. Each layout is stored once, and the group list and
 * the list of all tables point to that one object, so a pointer stays valid until the program's
 * static objects are destroyed.
 */
#include "core/schema.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>

#include "core/schema_detail.h"
#include "platform/text/ascii.h"

namespace core {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return text::equalsNoCase(a, b);
}

// Every layout, built once; the lists point into it. A deque keeps the addresses stable.
struct Registry {
    // Growing a vector would move its elements and leave the pointers in the lists dangling;
    // emplace_back on a deque does not.
    std::deque<db::TableDef> tables;
    std::vector<const db::TableDef*> work;
    std::vector<const db::TableDef*> admin;
    std::vector<const db::TableDef*> masters;
    std::vector<const db::TableDef*> itemMasters;
    std::vector<const db::TableDef*> all;

    // `list` must be a group list of this same registry, since it receives a pointer into
    // `tables`. The order of the calls becomes the order of both lists.
    const db::TableDef* add(db::TableDef def, std::vector<const db::TableDef*>& list) {
        const db::TableDef* stored = &tables.emplace_back(std::move(def));
        list.push_back(stored);
        all.push_back(stored);
        return stored;
    }

    Registry() {
        // The work tables in the order in which they are created, each copy after its original.
        add(detail::headerLayout(std::string(tablefile::M8KENMEI)), work);
        add(detail::headerLayout(std::string(tablefile::M8WKEN)), work);
        add(detail::lineLayout(std::string(tablefile::M8MEISAI)), work);
        add(detail::lineLayout(std::string(tablefile::M8WMEI)), work);
        add(detail::itemLayout(std::string(tablefile::M8KBN)), work);
        add(detail::itemLayout(std::string(tablefile::M8WKBN)), work);
        add(detail::memoLayout(), work);
        add(detail::gridLayout(), work);
        add(detail::settingsLayout(), admin);
        add(detail::itemMasterLocationLayout(), admin);
        for (db::TableDef& def : detail::masterLayouts()) {
            // The move empties the element of the returned container, so `def` must not be read
            // after this.
            add(std::move(def), masters);
        }
        for (db::TableDef& def : detail::itemMasterLayouts()) {
            add(std::move(def), itemMasters);
        }
    }
};

const Registry& registry() {
    // Initialisation of a local static is thread-safe; if the constructor throws, the next call
    // tries again.
    static const Registry instance;
    return instance;
}

}  // namespace

const db::TableDef* findTableDef(std::string_view fileName) {
    // Linear search in order of registration: if two names differ only in case, the layout added
    // first wins.
    for (const db::TableDef* def : registry().all) {
        if (sameName(def->name, fileName)) {
            return def;
        }
    }
    return nullptr;
}

const db::TableDef& tableDef(std::string_view fileName) {
    if (const db::TableDef* def = findTableDef(fileName)) {
        return *def;
    }
    throw std::invalid_argument("テーブル \"" + std::string(fileName) + "\" は定義されていません。");
}

const std::vector<const db::TableDef*>& workTableDefs() {
    return registry().work;
}
const std::vector<const db::TableDef*>& adminTableDefs() {
    return registry().admin;
}
const std::vector<const db::TableDef*>& masterTableDefs() {
    return registry().masters;
}
const std::vector<const db::TableDef*>& itemMasterTableDefs() {
    return registry().itemMasters;
}
const std::vector<const db::TableDef*>& allTableDefs() {
    return registry().all;
}

}  // namespace core
