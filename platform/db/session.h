#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Database;
class Table;

// Named aliases to folders ("ZOLTINI6" -> the work folder). Added or modified at run time only and
// never saved. Alias names resolve without regard to case. Sessions normally share the one list of
// the process (an alias modified through one session is seen by every other), as the original
// engine kept one configuration.
class Aliases {
public:
    static std::shared_ptr<Aliases> processAliases();

    void add(std::string_view name, std::string_view folder);     // replaces an existing one
    void modify(std::string_view name, std::string_view folder);  // throws db::Error when unknown
    bool exists(std::string_view name) const;
    std::string folder(std::string_view name) const;  // as given; throws db::Error when unknown
    std::vector<std::string> names() const;
    void remove(std::string_view name);  // an unknown name is no error

private:
    std::map<std::string, std::pair<std::string, std::string>> map_;  // lower name -> (name, folder)
};

// A database session: a name, its aliases and the table objects that belong to it. Closing the
// session closes its tables. The network control folder and private folder are kept as settings
// only (the layer needs neither; the start-up code reads them back).
class Session {
public:
    explicit Session(std::string name, std::shared_ptr<Aliases> aliases = Aliases::processAliases());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& name() const { return name_; }

    void addAlias(std::string_view name, std::string_view folder) { aliases_->add(name, folder); }
    void modifyAlias(std::string_view name, std::string_view folder) { aliases_->modify(name, folder); }
    bool isAlias(std::string_view name) const { return aliases_->exists(name); }
    void deleteAlias(std::string_view name) { aliases_->remove(name); }
    // The alias's folder as set (no separator added); throws db::Error for an unknown alias.
    std::string aliasFolder(std::string_view name) const { return aliases_->folder(name); }
    Aliases& aliases() { return *aliases_; }

    // A table object's database name is an alias of this session or else a folder path (one that
    // holds a '/'). Throws db::Error for a name that is neither.
    // A folder or a server address (the alias resolves to either).
    std::string resolveFolder(std::string_view databaseName) const;
    std::shared_ptr<Database> database(std::string_view databaseName) const;

    // Table objects of this session use connections of this name (Database::open): sessions with
    // different names work on one location as separate programs would. "" is the process's own.
    const std::string& connectionName() const { return connectionName_; }
    void setConnectionName(std::string name) { connectionName_ = std::move(name); }

    const std::string& netFileDir() const { return netFileDir_; }
    void setNetFileDir(std::string folder) { netFileDir_ = std::move(folder); }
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
    std::string netFileDir_;
    std::string privateDir_;
    std::string connectionName_;
    std::vector<Table*> tables_;  // not owned; each table object registers itself
};

}  // namespace db
