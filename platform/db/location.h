#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a set of tables lives: a folder (one SQLite file in it) or a database server's address.
// An address is the client library's own connection URI,
//   postgresql://[user@]host[:port]/dbname[?option=value&...]
// ("postgres://" likewise), whose options (sslmode, connect_timeout, service, host=/a/socket/folder,
// ...) pass through, plus "schema=NAME": the schema holding this location's tables, so that one
// database holds several locations (the masters and each item master). Without it the tables are in
// the schema "public". A password never belongs in an address, nor any other option the client
// library keeps secret (the client key's "sslpassword"): it is refused, so that no settings file
// ever keeps one (the password file, a service file, peer or certificate authentication do).
// Whether an address holds one is decided by the client library's own parse of it and its own list
// of secret options, so no spelling can slip past a reading of ours that differs from the library's.
namespace db {

class Location {
public:
    enum class Kind {
        Empty,   // no text at all
        Folder,  // a folder of the file system
        Server,  // an address starting "postgresql://" or "postgres://"
        // A keyword/value connection string ("host=h dbname=d"): the client library reads it, the
        // settings keep addresses only.
        ConnectionString,
    };
    enum class Problem {
        None,
        Password,      // the client library would take a password (or another secret option) from it
        Unreadable,    // the client library cannot read it (or it names two schemas)
        SchemaName,    // the schema is no plain name
        NotAnAddress,  // a connection string where an address belongs
    };

    Location() = default;
    // Reads `text` (blanks around it ignored). Never throws: problem() tells what is wrong.
    static Location parse(std::string_view text);
    // The folder `folder` (its path taken as it stands, never read as an address); an empty path
    // gives the empty location.
    static Location folderAt(const std::filesystem::path& folder);

    Kind kind() const { return kind_; }
    bool empty() const { return kind_ == Kind::Empty; }
    bool isFolder() const { return kind_ == Kind::Folder; }
    bool isServer() const { return kind_ == Kind::Server; }

    Problem problem() const { return problem_; }
    bool usable() const { return problem_ == Problem::None && kind_ != Kind::Empty; }

    // The location as a message shows it: a folder as it stands, an address never with a secret
    // (nor, when the library cannot read it, with the parts that could hold one).
    const std::string& shown() const { return shown_; }
    // The location as the settings file and the location table keep it: an address trimmed of
    // blanks, a folder ending in exactly one "/" (the empty text stays empty).
    const std::string& kept() const { return kept_; }
    // A folder's path (empty for an address).
    std::filesystem::path folder() const;
    // The folder that files of this location are named in: its path for a folder, nothing for an
    // address (or an empty text), so that a file name is only ever joined to a folder.
    std::optional<std::filesystem::path> filesFolder() const;
    // What tells one place from another: kept(), with an address's scheme spelt "postgresql://"
    // ("postgres://" names the same server). kept() itself keeps the scheme as typed, since the
    // settings file and the location table store it.
    std::string identity() const;

    // Of an address the library can read: the database name and the user as the library decodes
    // them (empty where the address names none), and the schema named by "schema=" (empty for
    // none; effectiveSchema() gives "public" then).
    const std::string& database() const { return database_; }
    const std::string& user() const { return user_; }
    const std::string& schema() const { return schema_; }
    std::string effectiveSchema() const { return schema_.empty() ? std::string("public") : schema_; }
    // Every setting the client library reads from the address (host, port, dbname, user,
    // sslmode, ...), decoded, in the library's order; never a secret one.
    const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }
    // The address without the layer's own options, as the client library takes it.
    const std::string& connectionUri() const { return uri_; }
    // The address's own "options" (the server's settings for the session), empty for none.
    std::string sessionOptions() const;
    // Throws db::Error, in words a user can act on, unless this is an address the server engine
    // can use: a secret in it, a schema name that is no plain name, a text the client library
    // cannot read, a folder.
    void requireServer() const;

    // The address naming `schema` instead of the schema it named (nothing else changed); an empty
    // `schema` drops the option. A folder is returned unchanged.
    Location withSchema(std::string_view schema) const;
    // The address naming `user` as its user instead of the one it named (in its user part or as
    // "user="), nothing else changed; an empty `user` names none. A folder is returned unchanged.
    Location withUser(std::string_view user) const;

    // Whether `name` can name a schema: ASCII letters, digits and "_", not starting with a digit
    // nor with "pg_" (the server's own), at most kMaxSchemaBytes bytes.
    static bool isPlainSchemaName(std::string_view name);
    // The server's names are at most 63 bytes.
    static constexpr std::size_t kMaxSchemaBytes = 63;

    // One place, however it was spelt: the same identity() (and the same kind, so that a folder
    // whose path reads like an address is never the server).
    bool operator==(const Location& other) const {
        return kind_ == other.kind_ && identity() == other.identity();
    }

private:
    Kind kind_ = Kind::Empty;
    Problem problem_ = Problem::None;
    std::string shown_;
    std::string kept_;
    std::string database_;
    std::string user_;
    std::string schema_;
    std::string uri_;
    std::vector<std::pair<std::string, std::string>> settings_;
};

// `text` percent-encoded as a part of an address: all but ASCII letters, digits and "-._~".
std::string encodedAddressPart(std::string_view text);

}  // namespace db
