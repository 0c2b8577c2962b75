#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/location.h"

// Where the tables of the master or of an item master live: a folder, or the address of a database
// server shared by the workstations of an office ("postgresql://host/office?schema=master"). The
// settings file and the item-master locations keep either text as they kept a folder; everything
// that shows a location to the user shows db::Location's shown(), so a password never reaches the
// screen. The reading of a location is db::Location's; these are the user's checks and messages on
// top of it.
namespace core {

// Whether `error` is the server's refusal for want of a right (a role that may not create tables).
bool IsCreateRefused(const std::exception& error);

// A location to open: a server address as it stands, a relative folder taken from `programFolder`.
db::Location AbsoluteLocation(const std::filesystem::path& programFolder, const db::Location& location);

// The parts of a server address that the address dialog edits. `host` may be a socket folder
// (starting with "/"); `options` keeps what the dialog does not edit ("connect_timeout=5").
struct ServerAddressParts {
    std::string host;
    std::string port;
    std::string database;
    std::string user;
    std::string schema;
    std::string sslmode;
    std::string options;
    bool operator==(const ServerAddressParts&) const = default;
};

// The parts of `address`; nullopt when it is no server address or cannot be read.
std::optional<ServerAddressParts> ParseServerAddress(const db::Location& address);
// The address of `parts` (never a password: the parts hold none).
std::string ComposeServerAddress(const ServerAddressParts& parts);

// Why `location` cannot be kept as a server address: a password in it by any spelling the
// connection library reads (the settings file is readable by everyone of the workstation; passwords
// belong in the user's password file), no address at all, a schema that is no plain name, no
// database name, or a text that cannot be read. nullopt for a good address. The message never shows a
// password.
std::optional<std::string> ServerAddressRefusal(const db::Location& location);

// The message of a master location that cannot be opened: the location without a password and the
// reason (the server's or the connection library's own words).
std::string MasterLocationFailure(const db::Location& location, std::string_view reason);

}  // namespace core
