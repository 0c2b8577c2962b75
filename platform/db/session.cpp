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

void Aliases::add(std::string_view name, std::string_view folder) {
    if (name.empty())
        throw Error("エイリアス名がありません");
    map_[text::lowerAscii(name)] = {std::string(name), std::string(folder)};
}

void Aliases::modify(std::string_view name, std::string_view folder) {
    auto it = map_.find(text::lowerAscii(name));
    if (it == map_.end())
        throw Error("エイリアスが見つかりません: " + std::string(name));
    it->second.second = std::string(folder);
}

bool Aliases::exists(std::string_view name) const {
    return map_.contains(text::lowerAscii(name));
}

std::string Aliases::folder(std::string_view name) const {
    auto it = map_.find(text::lowerAscii(name));
    if (it == map_.end())
        throw Error("エイリアスが見つかりません: " + std::string(name));
    return it->second.second;
}

void Aliases::remove(std::string_view name) {
    map_.erase(text::lowerAscii(name));
}

std::vector<std::string> Aliases::names() const {
    std::vector<std::string> r;
    for (const auto& [low, entry] : map_)
        r.push_back(entry.first);
    return r;
}

Session::Session(std::string name, std::shared_ptr<Aliases> aliases)
    : name_(std::move(name)), aliases_(aliases ? std::move(aliases) : std::make_shared<Aliases>()) {}

Session::~Session() {
    closeAllTables();
    for (Table* t : tables_)
        t->detachSession();
}

std::string Session::resolveFolder(std::string_view databaseName) const {
    if (aliases_->exists(databaseName)) {
        std::string folder = aliases_->folder(databaseName);
        if (folder.empty())
            throw Error("エイリアスのフォルダが設定されていません: " + std::string(databaseName));
        return folder;
    }
    if (databaseName.find('/') != std::string_view::npos)
        return std::string(databaseName);
    throw Error("エイリアスが見つかりません: " + std::string(databaseName));
}

std::shared_ptr<Database> Session::database(std::string_view databaseName) const {
    return Database::open(Location::parse(resolveFolder(databaseName)), connectionName_);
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
