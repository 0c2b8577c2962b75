#include "core/settingsfile.h"

#include "core/location.h"
#include "platform/db/location.h"

namespace core {

std::filesystem::path SettingsFile::pathIn(const std::filesystem::path& programFolder) {
    return programFolder / std::string(kSettingsFileName);
}

SettingsFile::SettingsFile(std::filesystem::path file) : ini_(std::move(file)) {}

std::string SettingsFile::read(std::string_view key) const {
    return ini_.readString(kPathSection, key);
}

// The settings dialog stores every folder it edits with a trailing separator.
void SettingsFile::writeFolder(std::string_view key, std::string_view folder) {
    ini_.writeString(kPathSection, key, db::Location::parse(folder).kept());
}

std::string SettingsFile::AliasIni() const {
    return read("AliasIni");
}

std::string SettingsFile::AliasTbl() const {
    return read("AliasTbl");
}
void SettingsFile::setAliasTbl(std::string_view folder) {
    writeFolder("AliasTbl", folder);
}

std::string SettingsFile::AliasHin() const {
    return read("AliasHin");
}
void SettingsFile::deleteAliasHin() {
    ini_.deleteKey(kPathSection, "AliasHin");
}

std::string SettingsFile::DatDir() const {
    return read("DatDir");
}
void SettingsFile::setDatDir(std::string_view folder) {
    writeFolder("DatDir", folder);
}

std::string SettingsFile::RepDir() const {
    return read("RepDir");
}
void SettingsFile::setRepDir(std::string_view folder) {
    writeFolder("RepDir", folder);
}

std::string SettingsFile::HbkDir() const {
    return read("HbkDir");
}
void SettingsFile::setHbkDir(std::string_view folder) {
    writeFolder("HbkDir", folder);
}

}  // namespace core
