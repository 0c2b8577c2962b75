#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/filecalls.h"

// Whole-file reads and replacing writes for the settings files: a write goes to a temporary file
// in the same folder, is flushed to disk and then renamed over the old file, so a failed or
// interrupted write leaves the old file whole.
namespace settings {

// The file's bytes; nullopt when it does not exist. Throws std::runtime_error when it exists but
// cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`. The folder must exist. A symbolic link is followed,
// so the file it points at is replaced; an existing file keeps its permissions. Throws
// std::runtime_error when the file cannot be written; the old file is then untouched, or the new one
// is in place whole but may not be on disk yet (its folder could not be flushed). The text gives
// the system's reason in words. `calls` are the system calls the write makes.
void replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 const FileCalls& calls = systemFileCalls());

// An exclusive advisory lock on a folder, held for a read-modify-write of one of its files, so
// that two processes changing the same settings file do not lose each other's change.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace settings
