#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"

namespace db {

class Database;
class Table;

// Named aliases to places ("ZOLTINI6" -> the work folder), each kept as the location it was given,
// so that opening a table reads no text. Added or modified at run time only and never saved. Alias
// names resolve without regard to case. Sessions normally share the one list of the process (an
// alias modified through one session is seen by every other), as the original engine kept one
// configuration.
class Aliases {
public:
    static std::shared_ptr<Aliases> processAliases();

    void add(std::string_view name, const Location& place);     // replaces an existing one
    void modify(std::string_view name, const Location& place);  // throws db::Error when unknown
    bool exists(std::string_view name) const;
    Location location(std::string_view name) const;  // throws db::Error when unknown
    std::vector<std::string> names() const;
    void remove(std::string_view name);  // an unknown name is no error

private:
    struct Entry {
        std::string name;
        Location place;
    };
    std::map<std::string, Entry> map_;  // by lower-case name
};

// A database session: a name, its aliases and the table objects that belong to it. Closing the
// session closes its tables. The network control folder and private folder are kept as settings
// only (the layer needs neither; the start-up code reads them back). The network control folder is
// the place the session's alias was last pointed at (point()).
class Session {
public:
    explicit Session(std::string name, std::shared_ptr<Aliases> aliases = Aliases::processAliases());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& name() const { return name_; }

    // Points `alias` at `place` (adding the alias when there is none) and makes `place` the network
    // control folder: the one call that moves a session to another place.
    void point(std::string_view alias, const Location& place);
    // The place `alias` names, as it was given (empty when pointed at none); throws db::Error for
    // an unknown alias.
    Location location(std::string_view alias) const { return aliases_->location(alias); }
    // An alias given as a place's text (read here, as it enters), for a caller that holds only the
    // text; the network control folder is left as it was.
    void addAlias(std::string_view name, std::string_view place) {
        aliases_->add(name, Location::parse(place));
    }
    void modifyAlias(std::string_view name, std::string_view place) {
        aliases_->modify(name, Location::parse(place));
    }
    bool isAlias(std::string_view name) const { return aliases_->exists(name); }
    void deleteAlias(std::string_view name) { aliases_->remove(name); }
    Aliases& aliases() { return *aliases_; }

    // The place a table object's database name names: its alias's location, or else the place the
    // name spells (one that holds a '/': a folder path or a server address). Throws db::Error for a
    // name that is neither, and for an alias pointed at no place.
    Location resolve(std::string_view databaseName) const;
    // The text of resolve(): a folder ending in "/", an address as kept.
    std::string resolveFolder(std::string_view databaseName) const { return resolve(databaseName).kept(); }
    std::shared_ptr<Database> database(std::string_view databaseName) const;

    // Table objects of this session use connections of this name (Database::open): sessions with
    // different names work on one location as separate programs would. "" is the process's own.
    const std::string& connectionName() const { return connectionName_; }
    void setConnectionName(std::string name) { connectionName_ = std::move(name); }

    const Location& netFileDir() const { return netFileDir_; }
    const std::string& privateDir() const { return privateDir_; }
    void setPrivateDir(std::string folder) { privateDir_ = std::move(folder); }

    // Closes every open table object of this session (pending edits are cancelled).
    void closeAllTables();
    void close() { closeAllTables(); }
    const std::vector<Table*>& tables() const { return tables_; }

private:
    friend class Table;
    void attach(Table* table);
    void detach(Table* table);

    std::string name_;
    std::shared_ptr<Aliases> aliases_;
    Location netFileDir_;
    std::string privateDir_;
    std::string connectionName_;
    std::vector<Table*> tables_;  // not owned; each table object registers itself
};

}  // namespace db
