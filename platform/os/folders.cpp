/*
 * Answers where the program, its settings and its scratch files live, as absolute texts ending in
 * "/", and finds files there by name. Every answer is worked out anew from the environment and the
 * disk, so a changed variable counts from the next call. settingsFolder() chooses between
 * programFolder() and userConfigFolder(). Of these folders only the one of runtimeFolder() is
 * created here, and it is checked on each call before it is handed out.
 */
#include "platform/os/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace os {
namespace {

std::string fromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A relative path is taken from the current folder, and "." and ".." are resolved in the text
// alone: "/opt/a/../b" becomes "/opt/b/". If the current folder cannot be had, the path is tidied
// as it stands.
std::string absoluteFolder(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return includeTrailingSeparator(
        (ec ? std::filesystem::path(path) : absolute).lexically_normal().string());
}

// Creates the folder (and its parents) and checks that it is a folder of this user; the last
// part is made private when it is new.
void makePrivateFolder(const std::string& folder) {
    // The "/" at the end must go first: the parent of "/run/x/" would be "/run/x" itself, and
    // create_directories would then make the private folder with the default mode.
    const std::string path = excludeTrailingSeparator(folder);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        // The error is not looked at here, since a missing parent makes the mkdir below fail and
        // throw.
        std::filesystem::create_directories(parent, ec);
    }
    // A folder that already exists is no failure at this point; the check below decides whether it
    // can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("作業用フォルダを作成できません: " + path + " (" + std::strerror(errno) +
                                 ")");
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        throw std::runtime_error("作業用フォルダが使えません (フォルダでないか、他のユーザーのものです): " +
                                 path);
    }
}

// A NUL would end the path early in the system calls, which would then look up another file.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// With the variable unset, HOME "/home/u" and the fallback ".config" give
// "/home/u/.config/zolt6/".
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string base = fromEnv(variable);
    if (base.empty() || base.front() != '/') {
        const std::string home = fromEnv("HOME");
        if (home.empty() || home.front() != '/') {
            throw std::runtime_error(std::string("ユーザーのフォルダが分かりません (") + variable +
                                     " も HOME も設定されていません)");
        }
        base = includeTrailingSeparator(home) + fallback;
    }
    return includeTrailingSeparator(std::filesystem::path(base).lexically_normal().string()) + "zolt6/";
}

}  // namespace

EmptyFolder::EmptyFolder() : std::invalid_argument("フォルダが指定されていません") {}

std::string includeTrailingSeparator(std::string_view folder) {
    if (folder.empty()) {
        throw EmptyFolder();
    }
    std::string out(folder);
    if (out.back() != '/') {
        out += '/';
    }
    return out;
}

std::string excludeTrailingSeparator(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

std::string programFolder() {
    if (const std::string home = fromEnv("ZOLT6_HOME"); !home.empty()) {
        return absoluteFolder(home);
    }
    std::error_code ec;
    // The kernel's link gives the running executable's own path, whatever the current folder or
    // PATH says.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw std::runtime_error("プログラムのフォルダが分かりません (" + ec.message() + ")");
    }
    return includeTrailingSeparator(exe.parent_path().string());
}

std::string userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string userStateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string settingsFolder() {
    const std::string program = programFolder();
    std::error_code ec;
    // With ZOLT6_HOME set, the folder counts even before a settings file lies in it.
    if (!fromEnv("ZOLT6_HOME").empty() ||
        std::filesystem::is_regular_file(program + std::string(kSettingsFileName), ec)) {
        return program;
    }
    return userConfigFolder();
}

std::string runtimeFolder() {
    std::string folder;
    if (const std::string overridden = fromEnv("ZOLT6_RUNTIME"); !overridden.empty()) {
        folder = absoluteFolder(overridden);
    } else if (const std::string xdg = fromEnv("XDG_RUNTIME_DIR"); !xdg.empty() && xdg.front() == '/') {
        folder = includeTrailingSeparator(xdg) + "zolt6/";
    } else {
        // The user's number keeps the folders of several users apart in a temporary folder they
        // share.
        folder = includeTrailingSeparator(QDir::tempPath().toStdString()) + "zolt6-" +
                 std::to_string(::getuid()) + "/";
    }
    makePrivateFolder(folder);
    return folder;
}

std::optional<std::string> findFile(std::string_view folder, std::string_view name) {
    // This comes before the name is checked, so an empty folder throws even when the name could
    // not match anyway.
    const std::string dir = includeTrailingSeparator(folder);
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    const std::string exact = dir + std::string(name);
    std::error_code ec;
    if (std::filesystem::exists(exact, ec)) {
        return exact;
    }
    const QString wanted = QString::fromStdString(std::string(name));
    std::vector<std::string> matches;
    // An unreadable folder or a failing step ends the loop without throwing; names gathered until
    // then still count.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (QString::compare(QString::fromStdString(candidate), wanted, Qt::CaseInsensitive) == 0) {
            matches.push_back(candidate);
        }
    }
    if (matches.empty()) {
        return std::nullopt;
    }
    // Several names that differ only in case: the first in byte order, so every call agrees.
    return dir + *std::min_element(matches.begin(), matches.end());
}

}  // namespace os
