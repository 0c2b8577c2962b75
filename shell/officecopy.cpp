#include "shell/officecopy.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/location.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/text/ascii.h"

namespace shell {

namespace {

constexpr std::string_view kMasterLabel = "ﾏｽﾀ";
constexpr std::string_view kMasterPlace = "master";

std::string itemPlace(int code) {
    return "hin" + std::to_string(code);
}

// The location `place` under `target`: a schema of a server address, a sub-folder of a folder.
db::Location placeUnder(const db::Location& target, const std::string& place) {
    if (const auto folder = target.filesFolder()) {
        return db::Location::folderAt(*folder / place / "");
    }
    return target.withSchema(place);
}

// A location absolute and in one spelling (a folder shown as it is kept), so that one place
// compares equal however it was written.
db::Location sameForm(const std::filesystem::path& programFolder, const db::Location& location) {
    const db::Location absolute = core::AbsoluteLocation(programFolder, location);
    if (const auto folder = absolute.filesFolder()) {
        return db::Location::folderAt(*folder);
    }
    return absolute;
}

// A source is only read: a folder without its table database is refused rather than given an
// empty new one.
std::shared_ptr<db::Database> openSource(const OfficeCopyStep& step) {
    if (!db::Database::existsAt(step.source)) {
        throw std::runtime_error("ｺﾋﾟｰ元に表がありません。\r\n" + step.label + ": " + step.source.shown());
    }
    return db::Database::open(step.source);
}

std::shared_ptr<db::Database> openTarget(const db::Location& target) {
    if (const auto folder = target.filesFolder()) {
        std::filesystem::create_directories(*folder);
    }
    return db::Database::open(target);
}

std::string copyFailure(const OfficeCopyStep& step, const std::exception& e) {
    std::string text = "\r\n" + step.label + " をｺﾋﾟｰできませんでした。\r\n" + step.source.shown() + " → " +
                       step.target.shown() + "\r\n" + e.what();
    if (core::IsCreateRefused(e)) {
        text += "\r\nｻｰﾊﾞｰへのｺﾋﾟｰには、表を作成する権限のあるﾕｰｻﾞｰ (ﾛｰﾙ) で接続してください。";
    }
    return text;
}

// A folder without its table database holds no tables (and is not given one by asking).
bool targetHoldsTables(const OfficeCopyStep& step) {
    if (!db::Database::existsAt(step.target)) {
        return false;
    }
    return !db::Database::open(step.target)->tableNames().empty();
}

// The copy's progress: a location at a time, its rows counted. A stop asked for at any point
// throws ui::RunStopped, so the location in hand is rolled back.
class CopyProgress {
public:
    CopyProgress(ui::RunProgress* progress, std::size_t locations)
        : progress_(progress), locations_(locations) {}
    ~CopyProgress() {
        if (progress_ != nullptr && begun_) {
            progress_->End();
        }
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Location `done` + 1 of the plan starts, or has counted its `rows` (0: not yet known).
    void beginLocation(const std::string& label, std::size_t done, std::size_t rows) {
        if (progress_ == nullptr) {
            return;
        }
        progress_->Begin(label + " をｺﾋﾟｰしています (" + std::to_string(done + 1) + " / " +
                             std::to_string(locations_) + " 箇所)",
                         "行", rows);
        begun_ = true;
        rows_ = 0;
        // A stop asked for while the box showed itself is not left for a later count, which a
        // location without rows never reaches.
        check();
    }
    void row() {
        ++rows_;
        check();
    }

private:
    void check() {
        if (!progress_->Advance(rows_)) {
            throw ui::RunStopped(rows_);
        }
    }

    ui::RunProgress* progress_;
    std::size_t locations_;
    std::size_t rows_ = 0;
    bool begun_ = false;
};

}  // namespace

OfficeCopyPlan PlanOfficeCopy(const db::Location& masterLocation,
                              const std::vector<ItemMasterLocation>& itemMasters, const db::Location& target,
                              const std::filesystem::path& programFolder) {
    const db::Location base = sameForm(programFolder, target);
    if (base.empty()) {
        throw std::runtime_error("\r\nｺﾋﾟｰ先を指定してください。");
    }
    // A connection string is refused with the addresses: it names no folder to copy into.
    if (!base.isFolder()) {
        if (const auto refusal = core::ServerAddressRefusal(base)) {
            throw std::runtime_error(*refusal);
        }
    }
    OfficeCopyPlan plan;
    const db::Location master = sameForm(programFolder, masterLocation);
    plan.steps.push_back(
        {std::string(kMasterLabel), master, placeUnder(base, std::string(kMasterPlace)), {}});
    for (const ItemMasterLocation& item : itemMasters) {
        const db::Location source = sameForm(programFolder, item.location);
        if (source.empty()) {
            continue;
        }
        auto same = std::find_if(plan.steps.begin(), plan.steps.end(),
                                 [&](const OfficeCopyStep& step) { return step.source == source; });
        if (same != plan.steps.end()) {
            same->itemMasterCodes.push_back(item.code);
            continue;
        }
        plan.steps.push_back({"品名ﾏｽﾀ " + std::to_string(item.code) + " " + item.name,
                              source,
                              placeUnder(base, itemPlace(item.code)),
                              {item.code}});
    }
    for (const OfficeCopyStep& step : plan.steps) {
        for (const OfficeCopyStep& other : plan.steps) {
            if (step.target == other.source) {
                throw std::runtime_error("\r\nｺﾋﾟｰ先がｺﾋﾟｰ元と同じです。\r\n" + other.label + ": " +
                                         other.source.shown());
            }
        }
    }
    return plan;
}

std::vector<std::string> NonEmptyTargets(const OfficeCopyPlan& plan) {
    std::vector<std::string> found;
    for (const OfficeCopyStep& step : plan.steps) {
        try {
            if (!targetHoldsTables(step)) {
                continue;
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(copyFailure(step, e));
        }
        found.push_back(step.label + ": " + step.target.shown());
    }
    return found;
}

std::vector<CopiedTables> RunOfficeCopy(const OfficeCopyPlan& plan, ui::RunProgress* progress) {
    std::vector<CopiedTables> copied;
    CopyProgress shown(progress, plan.steps.size());
    for (const OfficeCopyStep& step : plan.steps) {
        try {
            shown.beginLocation(step.label, copied.size(), 0);
            auto source = openSource(step);
            auto target = openTarget(step.target);
            const std::vector<std::string> names = source->tableNames();
            std::vector<std::pair<std::string, std::int64_t>> tables;
            {
                db::Transaction tx(*target);
                // Tables the source does not have would mix with the copy: the target is replaced.
                for (const std::string& old : target->tableNames()) {
                    if (std::none_of(names.begin(), names.end(),
                                     [&](const std::string& n) { return text::equalsNoCase(n, old); })) {
                        target->dropTable(old);
                    }
                }
                db::CopyWatch watch;
                if (progress != nullptr) {
                    watch.counted = [&](std::int64_t rows) {
                        shown.beginLocation(step.label, copied.size(), static_cast<std::size_t>(rows));
                    };
                    watch.rowCopied = [&shown] { shown.row(); };
                }
                tables = source->copyAllTables(*target, watch);
                tx.commit();
            }
            CopiedTables done{step.label, step.target.shown(), static_cast<int>(tables.size()), 0};
            for (const auto& table : tables) {
                done.rows += table.second;
            }
            copied.push_back(std::move(done));
        } catch (const ui::RunStopped&) {
            // The location in hand was rolled back with its transaction.
            return copied;
        } catch (const std::exception& e) {
            throw std::runtime_error(copyFailure(step, e));
        }
    }
    return copied;
}

std::string OfficeCopyReport(const std::vector<CopiedTables>& copied) {
    std::string text = "\r\nｺﾋﾟｰが終了しました。";
    for (const CopiedTables& c : copied) {
        text += "\r\n" + c.label + ": " + std::to_string(c.tables) + "表 " + std::to_string(c.rows) +
                "件 → " + c.target;
    }
    return text;
}

std::vector<ItemMasterLocation> CopiedItemMasters(const OfficeCopyPlan& plan,
                                                  const std::vector<ItemMasterLocation>& itemMasters) {
    std::vector<ItemMasterLocation> moved;
    for (const ItemMasterLocation& item : itemMasters) {
        for (const OfficeCopyStep& step : plan.steps) {
            if (std::find(step.itemMasterCodes.begin(), step.itemMasterCodes.end(), item.code) !=
                step.itemMasterCodes.end()) {
                moved.push_back({item.code, item.name, step.target});
            }
        }
    }
    return moved;
}

}  // namespace shell
