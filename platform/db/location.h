#pragma once

#include <string>
#include <string_view>

// Where a set of tables lives: a folder (one SQLite file in it) or a database server's address.
// An address is the client library's own connection URI,
//   postgresql://[user@]host[:port]/dbname[?option=value&...]
// ("postgres://" likewise), whose options (sslmode, connect_timeout, service, host=/a/socket/folder,
// ...) pass through, plus "schema=NAME": the schema holding this location's tables, so that one
// database holds several locations (the masters and each item master). Without it the tables are in
// the schema "public". A password never belongs in an address: it is refused, so that no settings
// file ever keeps one (the password file, a service file, peer or certificate authentication do).
namespace db {

bool isServerLocation(std::string_view location);

// The location as a message shows it: a server address with any password left out.
std::string displayLocation(std::string_view location);

struct ServerAddress {
    std::string uri;     // the address without our own options, as the client library takes it
    std::string schema;  // never empty
    std::string display;
};

// Throws db::Error for an address holding a password or a schema name that is no valid name.
ServerAddress parseServerAddress(std::string_view location);

}  // namespace db
