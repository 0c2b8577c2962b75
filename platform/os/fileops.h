#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Operations on lists of files, in place of the shell's file operation. Every entry gets its own
// result, so a caller sees exactly which file failed and why; nothing asks the user.
//
// A source entry may end in a name with the wildcards "*" and "?" ("/data/m*h*.*"), matched
// without regard to case and against files only; as with the shell, "*.*" also matches names
// without a dot. A pattern that matches nothing gives no result. A source without wildcards that
// does not exist gives NotFound.
namespace os {

enum class FileStatus {
    Done,
    NotFound,      // the source does not exist
    TargetExists,  // the target exists and was kept
    NotAFile,      // the source is a folder
    Failed,        // the system refused; see FileResult::error
};

struct FileResult {
    std::string source;
    std::string target;  // empty for deletes
    FileStatus status = FileStatus::Done;
    std::string error;  // the system's reason when status is Failed
};

using FileResults = std::vector<FileResult>;

// True when every entry is Done.
bool allDone(const FileResults& results);

// The files a source entry names: the entry itself when it has no wildcard, else the matching
// files of its folder in name order.
std::vector<std::string> expandSources(std::string_view entry);

enum class Existing { Replace, Keep };

// Copies the sources into `targetFolder` (created when missing) under their own names, keeping
// their modification times. A copy is written to a temporary file and renamed into place, so an
// existing target is never left half-written. Throws EmptyFolder for an empty folder text.
FileResults copyFiles(const std::vector<std::string>& sources, std::string_view targetFolder,
                      Existing existing = Existing::Replace);
// Moves the sources into `targetFolder` (created when missing); an existing target is kept
// (TargetExists). Works across file systems. Throws EmptyFolder for an empty folder text.
FileResults moveFiles(const std::vector<std::string>& sources, std::string_view targetFolder);
// Renames sources[i] to targets[i] (full paths); an existing target is kept (TargetExists).
// Throws std::invalid_argument when the lists differ in length.
FileResults renameFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets);
// Copies one file to `target` (a full path) through a temporary file beside it, renamed into place
// only when the copy is whole: a failed copy leaves neither half a file under the target's name nor
// the temporary file. An existing target is replaced; the modification time is the copy's own.
// The system's reason of a failure, or none.
std::error_code copyBeside(const std::filesystem::path& source, const std::filesystem::path& target);
// Deletes the files for good.
FileResults deleteFiles(const std::vector<std::string>& sources);
// Moves the files to the user's trash, from where they can be restored.
FileResults trashFiles(const std::vector<std::string>& sources);

}  // namespace os
