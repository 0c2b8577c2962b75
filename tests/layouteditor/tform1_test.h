/*
 * Points three environment variables at a fresh folder tree and puts the old values back at the
 * end. Create it before any window or child process that is to use the folders, and let those go
 * first. The variables belong to the whole process, so nested objects must end in reverse order.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layouteditor/editorfolders.h"
#include "platform/settings/registry.h"
#include "tests/support/application.h"

// The design window's tests: the program folder, the registry store and the runtime folder of one test, the
// previous values of their variables restored afterwards.
class EditorEnvironment {
public:
    EditorEnvironment() : root_(testsupport::FreshTestFolder("zolrep")) {
        testsupport::EnsureApplication("test_layouteditor_ui");
        // Only the home folder is made here, not the runtime folder.
        std::filesystem::create_directories(Home());
        set("ZOLT6_HOME", Home().string() + "/");
        set("ZOLT6_REGISTRY", (root_ / "registry.ini").string());
        set("ZOLT6_RUNTIME", Runtime().string() + "/");
    }
    ~EditorEnvironment() {
        // Restores backwards, so a variable saved twice ends with its oldest value.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    EditorEnvironment(const EditorEnvironment&) = delete;
    EditorEnvironment& operator=(const EditorEnvironment&) = delete;

    std::filesystem::path Home() const { return root_ / "home"; }
    std::filesystem::path Runtime() const { return root_ / "runtime"; }
    settings::Registry Key() const { return settings::Registry(layouteditor::kVendorKey); }
    void WriteIni(const std::string& text) const { std::ofstream(Home() / "ze80.ini") << text; }

private:
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // Copied before setenv, which may invalidate the pointer from getenv.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
