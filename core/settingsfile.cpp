/*
 * Keeps the folder entries of the ini file's "Path" section behind one IniFile member. The text
 * readers go through read() and return the entry as stored, while AliasTblLocation() also parses
 * it. The setters meet in writeLocation(), the folder ones after wrapping their path in a
 * db::Location, so the stored spelling is the one kept() gives.
 */
#include "core/settingsfile.h"

namespace core {

std::filesystem::path SettingsFile::pathIn(const std::filesystem::path& programFolder) {
    return programFolder / std::string(kSettingsFileName);
}

SettingsFile::SettingsFile(std::filesystem::path file) : ini_(std::move(file)) {}

std::string SettingsFile::read(std::string_view key) const {
    return ini_.readString(kPathSection, key);
}

// The settings dialog stores every folder it edits with a trailing separator.
void SettingsFile::writeLocation(std::string_view key, const db::Location& location) {
    ini_.writeString(kPathSection, key, location.kept());
}

std::string SettingsFile::AliasIni() const {
    return read("AliasIni");
}

std::string SettingsFile::AliasTbl() const {
    return read("AliasTbl");
}
db::Location SettingsFile::AliasTblLocation() const {
    return db::Location::parse(AliasTbl());
}
void SettingsFile::setAliasTbl(const db::Location& location) {
    writeLocation("AliasTbl", location);
}

std::string SettingsFile::AliasHin() const {
    return read("AliasHin");
}
// Removes the key itself instead of writing an empty text; AliasHin() then reads as empty, just as
// where the key was never present.
void SettingsFile::deleteAliasHin() {
    ini_.deleteKey(kPathSection, "AliasHin");
}

std::string SettingsFile::DatDir() const {
    return read("DatDir");
}
void SettingsFile::setDatDir(const std::filesystem::path& folder) {
    writeLocation("DatDir", db::Location::folderAt(folder));
}

std::string SettingsFile::RepDir() const {
    return read("RepDir");
}
void SettingsFile::setRepDir(const std::filesystem::path& folder) {
    writeLocation("RepDir", db::Location::folderAt(folder));
}

std::string SettingsFile::HbkDir() const {
    return read("HbkDir");
}
void SettingsFile::setHbkDir(const std::filesystem::path& folder) {
    writeLocation("HbkDir", db::Location::folderAt(folder));
}

}  // namespace core
