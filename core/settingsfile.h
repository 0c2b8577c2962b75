#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/db/location.h"
#include "platform/settings/inifile.h"

// The settings file `ze80.ini` beside the programs, section "Path": the folders. Every program of
// the system reads the one file of the program folder. A missing key reads as the empty text.
namespace core {

inline constexpr std::string_view kSettingsFileName = "ze80.ini";
inline constexpr std::string_view kPathSection = "Path";

class SettingsFile {
public:
    // `ze80.ini` in `programFolder`.
    static std::filesystem::path pathIn(const std::filesystem::path& programFolder);

    explicit SettingsFile(std::filesystem::path file);

    const std::filesystem::path& path() const { return ini_.path(); }
    settings::IniFile& ini() { return ini_; }

    // Work folder (alias "ZOLTINI6"); no program of the system writes it.
    std::string AliasIni() const;
    // Master location (alias "ZOLTTBL6"): a folder or a server address. AliasTbl() is the text as
    // it stands; AliasTblLocation() reads it.
    std::string AliasTbl() const;
    db::Location AliasTblLocation() const;
    void setAliasTbl(const db::Location& location);
    // Item-master folder of an older installation, handed over once at start-up and then deleted.
    std::string AliasHin() const;
    void deleteAliasHin();
    // Estimate folder, made the current folder at start-up.
    std::string DatDir() const;
    void setDatDir(const std::filesystem::path& folder);
    // Report layout folder.
    std::string RepDir() const;
    void setRepDir(const std::filesystem::path& folder);
    // Folder for item-master backups (empty: the program's folder is shown).
    std::string HbkDir() const;
    void setHbkDir(const std::filesystem::path& folder);

private:
    std::string read(std::string_view key) const;
    void writeLocation(std::string_view key, const db::Location& location);

    settings::IniFile ini_;
};

}  // namespace core
