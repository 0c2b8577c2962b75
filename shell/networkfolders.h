#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/location.h"

// The start-up warning about data folders on a network file system: the tables of such a folder
// must not be shared by several workstations at once.
namespace shell {

// Tells whether a folder lies on a network file system; nullopt when that cannot be told.
using NetworkFolderTest = std::function<std::optional<bool>(const std::string& folder)>;

// The one message for the work, master and item-master folders of `folders` that lie on a network
// file system (each named once, in the order given); nullopt when none does. A server address is
// never asked about.
std::optional<std::string> NetworkFolderWarning(const std::vector<db::Location>& folders,
                                                const NetworkFolderTest& onNetwork);

}  // namespace shell
