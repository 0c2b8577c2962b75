#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Folders of the program and of the user. A folder text ends in "/", as the settings write it, so
// that a file name can be appended directly.
namespace os {

// Thrown for an empty folder text where a folder is needed: an empty setting must never turn into
// the root folder "/".
class EmptyFolder : public std::invalid_argument {
public:
    EmptyFolder();
};

// `folder` with one "/" at the end. Throws EmptyFolder for an empty text.
std::string includeTrailingSeparator(std::string_view folder);
// `folder` without the "/" at its end ("/" itself stays "/"); an empty text stays empty.
std::string excludeTrailingSeparator(std::string_view folder);

// The program's folder: the folder named by ZOLT6_HOME when it is set, else the folder of the
// running executable. Absolute, ending in "/".
std::string programFolder();

// The user's folders of the suite by the XDG base-directory conventions: "zolt6" in
// XDG_CONFIG_HOME (else ~/.config), XDG_DATA_HOME (else ~/.local/share) and XDG_STATE_HOME (else
// ~/.local/state); a variable that is empty or not an absolute path counts as unset. Absolute,
// ending in "/"; not created here. Throws std::runtime_error when neither the variable nor HOME
// names a folder.
std::string userConfigFolder();
std::string userDataFolder();
std::string userStateFolder();

// The name of the settings file every program of the suite reads.
inline constexpr std::string_view kSettingsFileName = "ze80.ini";

// The folder of the settings file: ZOLT6_HOME when it is set; else the program folder when the
// settings file lies there (an installation that an office sets up once for every user, a
// portable copy, a build folder set up before); else the user's config folder, where the first
// start writes it. Absolute, ending in "/".
std::string settingsFolder();

// The per-user folder for scratch files (preview pages, temporary documents, the instance lock):
// ZOLT6_RUNTIME when it is set, else "zolt6" in XDG_RUNTIME_DIR, else "zolt6-<uid>" in the
// system's temporary folder. Created when missing (mode 0700); refused when it exists but is not a
// folder owned by the user, since another user could then read or replace the files. Absolute,
// ending in "/". Throws std::runtime_error when it cannot be had.
std::string runtimeFolder();

// The real path of the file `name` in `folder`, the name matched without regard to case (an
// exact match first); nullopt when there is none or the folder cannot be read. `name` must be a
// plain file name: one with "/" or ".." never matches. Throws EmptyFolder for an empty folder.
std::optional<std::string> findFile(std::string_view folder, std::string_view name);

}  // namespace os
