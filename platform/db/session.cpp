/*
 * Maps alias names to places and turns a table's database name into an open database. The name
 * goes from database() through resolve(), which asks the alias list before reading it as a place,
 * and on to Database::open with the session's connection name. Tables enter and leave the
 * session's list through attach() and detach(), and that list drives closing.
 */
#include "platform/db/session.h"

#include <algorithm>

#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/table.h"
#include "platform/db/tableinfo.h"
#include "platform/text/ascii.h"

namespace db {

std::shared_ptr<Aliases> Aliases::processAliases() {
    static auto aliases = std::make_shared<Aliases>();
    return aliases;
}

void Aliases::add(std::string_view name, const Location& place) {
    if (name.empty())
        throw Error("エイリアス名がありません");
    // Replaces the stored spelling as well as the place: adding "Work" over "WORK" leaves one
    // entry, which names() gives as "Work".
    map_[text::lowerAscii(name)] = {std::string(name), place};
}

void Aliases::modify(std::string_view name, const Location& place) {
    auto it = map_.find(text::lowerAscii(name));
    if (it == map_.end())
        throw Error("エイリアスが見つかりません: " + std::string(name));
    it->second.place = place;
}

bool Aliases::exists(std::string_view name) const {
    return map_.contains(text::lowerAscii(name));
}

Location Aliases::location(std::string_view name) const {
    auto it = map_.find(text::lowerAscii(name));
    if (it == map_.end())
        throw Error("エイリアスが見つかりません: " + std::string(name));
    return it->second.place;
}

void Aliases::remove(std::string_view name) {
    map_.erase(text::lowerAscii(name));
}

std::vector<std::string> Aliases::names() const {
    std::vector<std::string> r;
    for (const auto& [low, entry] : map_)
        r.push_back(entry.name);
    return r;
}

// A null list gives the session a private, empty one, so aliases_ is never null.
Session::Session(std::string name, std::shared_ptr<Aliases> aliases)
    : name_(std::move(name)), aliases_(aliases ? std::move(aliases) : std::make_shared<Aliases>()) {}

Session::~Session() {
    closeAllTables();
    // This walks tables_ itself, not a copy, so detachSession() must not call back into detach():
    // erasing here would invalidate the loop.
    for (Table* t : tables_)
        t->detachSession();
}

void Session::point(std::string_view alias, const Location& place) {
    aliases_->add(alias, place);
    // Set only after add() succeeds: an empty alias throws first and leaves the folder as it was.
    netFileDir_ = place;
}

Location Session::resolve(std::string_view databaseName) const {
    // An alias wins even when its name holds a '/'.
    if (aliases_->exists(databaseName)) {
        Location place = aliases_->location(databaseName);
        if (place.empty())
            throw Error("エイリアスのフォルダが設定されていません: " + std::string(databaseName));
        return place;
    }
    // A table object named by its place rather than an alias: the name is read here.
    if (databaseName.find('/') != std::string_view::npos)
        return Location::parse(databaseName);
    throw Error("エイリアスが見つかりません: " + std::string(databaseName));
}

std::shared_ptr<Database> Session::database(std::string_view databaseName) const {
    return Database::open(resolve(databaseName), connectionName_);
}

void Session::closeAllTables() {
    // Closing runs no code of a caller that could add or remove tables, but copy to be safe.
    std::vector<Table*> tables = tables_;
    for (Table* t : tables)
        t->close();
}

void Session::attach(Table* table) {
    tables_.push_back(table);
}

void Session::detach(Table* table) {
    std::erase(tables_, table);
}

}  // namespace db
