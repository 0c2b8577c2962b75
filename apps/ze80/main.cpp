/*
 * Starts the program by filling a table of callbacks and handing it to shell::RunProgram, whose
 * result becomes the exit code. Creating the data module first prepares the user's installation,
 * and a failure there ends the attempt. The callbacks that read core::FrmDbm test it for null and
 * then do nothing or return an empty result, so they can be called without a data module.
 */
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "core/userinstallation.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/ui/messagebox.h"
#include "shell/locationsettings.h"
#include "shell/program.h"
#include "shell/tfrmspr.h"

namespace {

// A user's first start makes the user's own settings file and data folders, as an installer would.
// False when they could not be made (said so).
bool PrepareUserInstallation() {
    try {
        const std::string folder = os::settingsFolder();
        // Files are made only when the settings folder in force is the user's own config folder;
        // with any other folder the function succeeds without making anything.
        if (folder == os::userConfigFolder()) {
            core::MakeUserInstallation(core::SettingsFile::pathIn(folder), os::userDataFolder(),
                                       core::DefaultLayoutsFolder(os::programFolder()));
        }
        return true;
    } catch (const std::exception& e) {
        ui::messageBox("\r\n初期設定のフォルダを作成できません。\r\n" + std::string(e.what()),
                       ui::MessageKind::Error);
        return false;
    }
}

// The data module sets up the environment; its printer check is the splash window's.
int CreateDataModule() {
    if (!PrepareUserInstallation()) {
        // The user has already seen the message, so only the code goes back and TFrmDbm::create is
        // not reached.
        return core::TFrmDbm::kTagSetupFailed;
    }
    core::TFrmDbm::Hooks hooks;
    hooks.CheckPrinter = [] { return static_cast<int>(shell::TFrmSpr::CheckPrinter()); };
    hooks.ShowError = [](const std::string& text) { ui::messageBox(text, ui::MessageKind::Error); };
    hooks.OfferLocationSettings = [](const std::string& text) {
        const std::filesystem::path programFolder(os::settingsFolder());
        return shell::OfferLocationSettings(text, core::SettingsFile::pathIn(programFolder), programFolder);
    };
    return core::TFrmDbm::create({}, std::move(hooks));
}

void DestroyDataModule() {
    core::TFrmDbm::destroy();
}

void LoadCalculationSettings() {
    if (core::FrmDbm != nullptr) {
        core::LoadCalcSettings(core::SettingsRecord(core::FrmDbm->TblDrv));
    }
}

std::string WorkFolder() {
    return core::FrmDbm != nullptr ? core::FrmDbm->WorkFolder().string() : std::string();
}

std::string BackupFolder() {
    return core::BackupDir;
}

// The caller borrows the session from the data module and must not delete it; null means there is
// no module.
db::Session* WorkSession() {
    return core::FrmDbm != nullptr ? &core::FrmDbm->Session0 : nullptr;
}

std::vector<db::Location> DataFolders() {
    if (core::FrmDbm == nullptr) {
        return {};
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    // Duplicates stay in: two aliases set to one folder yield that location twice.
    return {dbm.AliasToFolder(core::kAliasIni), dbm.AliasToFolder(core::kAliasTbl),
            dbm.AliasToFolder(core::kAliasHin)};
}

std::optional<estimate::CoverMasters> CoverMasters() {
    if (core::FrmDbm == nullptr) {
        return std::nullopt;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    // The tables are matched by position, so their order here must not change alone.
    return estimate::CoverMasters{dbm.TblTis, dbm.TblTnt, dbm.TblSya, dbm.TblGrp,
                                  dbm.TblBco, dbm.TblJMe, dbm.TblDrv};
}

}  // namespace

int main(int argc, char* argv[]) {
    shell::DataModuleHost dataModule;
    dataModule.create = CreateDataModule;
    dataModule.destroy = DestroyDataModule;
    dataModule.loadCalculationSettings = LoadCalculationSettings;
    dataModule.workFolder = WorkFolder;
    dataModule.backupFolder = BackupFolder;
    dataModule.workSession = WorkSession;
    dataModule.coverMasters = CoverMasters;
    dataModule.dataFolders = DataFolders;
    // dataModule is a local of main and outlives this call, so RunProgram may use it until it
    // returns.
    return shell::RunProgram(argc, argv, dataModule);
}
