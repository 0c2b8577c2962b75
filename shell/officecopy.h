#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"
#include "platform/ui/runprogress.h"

// Putting an office's masters on a database server, and back: the master location and every
// item-master location are copied, table by table, into locations under one target (a server
// address, or a folder). The sources are only read.
namespace shell {

// One item-master location as the location table lists it.
struct ItemMasterLocation {
    int code = 0;
    std::string name;
    db::Location location;
};

struct OfficeCopyStep {
    std::string label;                 // "ﾏｽﾀ" or "品名ﾏｽﾀ 1 標準"
    db::Location source;               // absolute
    db::Location target;               // absolute
    std::vector<int> itemMasterCodes;  // the item masters whose tables this step carries
};

struct OfficeCopyPlan {
    std::vector<OfficeCopyStep> steps;  // the master first
};

// Where each location goes under `target`: on a server, the schema "master" and "hin" + the
// item-master code of the target's database; in a folder, its sub-folders of those names. An item
// master kept in the master location travels with the master. Throws std::runtime_error with the
// message to show for a target that is one of the sources or a server address that cannot be kept.
OfficeCopyPlan PlanOfficeCopy(const db::Location& masterLocation,
                              const std::vector<ItemMasterLocation>& itemMasters, const db::Location& target,
                              const std::filesystem::path& programFolder);

// The steps whose target already holds tables (each named by its label and shown location).
std::vector<std::string> NonEmptyTargets(const OfficeCopyPlan& plan);

struct CopiedTables {
    std::string label;
    std::string target;  // shown location
    int tables = 0;
    long long rows = 0;
};

// Copies every step: the target's tables are replaced by the source's, each step in one
// transaction (a failure leaves that target as it was and stops the copy). Throws std::runtime_error
// naming the step and the reason; the steps done before stay done. `progress` is begun for each
// step and counts the rows it copies; a stop rolls the step in hand back and ends the copy: the
// steps done come back, fewer than the plan has, and the targets of the others are as they were.
std::vector<CopiedTables> RunOfficeCopy(const OfficeCopyPlan& plan, ui::RunProgress* progress = nullptr);

// The closing message: what was copied where.
std::string OfficeCopyReport(const std::vector<CopiedTables>& copied);

// The item-master locations of the plan's targets (code -> target), for switching the settings.
std::vector<ItemMasterLocation> CopiedItemMasters(const OfficeCopyPlan& plan,
                                                  const std::vector<ItemMasterLocation>& itemMasters);

}  // namespace shell
