#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estimate/coversheet.h"
#include "platform/db/location.h"

namespace db {
class Session;
}

// What the program entry and the main window need of the data module. The data module lives in a
// lower layer; the program entry fills these in, so the shell does not depend on how it is built.
namespace shell {

struct DataModuleHost {
    // Creates the data module, which sets up the environment; returns its start-up status (0 to go
    // on, anything else ends the program without a main window).
    std::function<int()> create;
    // Frees the data module.
    std::function<void()> destroy;
    // Loads the calculation settings from the settings record (the main window's creation).
    std::function<void()> loadCalculationSettings;
    // The work folder (with a trailing "/"), where the undo snapshots live; empty when unknown.
    std::function<std::string()> workFolder;
    // The folder of the recovery copies (with a trailing "/"); empty when unknown.
    std::function<std::string()> backupFolder;
    // The session of the work tables (alias "ZOLTINI6"); null while there is no data module.
    std::function<db::Session*()> workSession;
    // The work, master and item-master locations, checked at start for a folder on a network file
    // system; unset: not checked.
    std::function<std::vector<db::Location>()> dataFolders;
    // The master tables the estimate windows look codes up in, with the open settings record.
    std::function<std::optional<estimate::CoverMasters>()> coverMasters;
};

}  // namespace shell
