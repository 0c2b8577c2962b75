#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/fileops.h"

// Copy, move, rename and delete of file lists on behalf of the forms, over platform/os. The
// questions the desktop's file operation asks (replace a file, make a folder, delete files) and
// its progress display go through a prompter that the shell installs; without one every question
// is answered yes and nothing is shown.
//
// Every operation returns an explicit result: Done, Aborted (the user said cancel) or Failed,
// with one entry per file that says what happened to it.
namespace core {

enum TFileOpFlag {
    fofMultiDestFiles,     // ToFiles holds one full target path per source
    fofConfirmMouse,       // kept for the form files; has no effect
    fofSilent,             // no progress display
    fofRenameOnCollision,  // an existing target is kept and the new file gets a free name
    fofNoConfirmation,     // every question is answered "yes to all"
    fofWantMappingHandle,  // never used
    fofAllowUndo,          // deleted files go to the trash
    fofFilesOnly,          // wildcards match files only (always so here)
    fofSimpleProgress,     // progress shows the title and no file names
    fofNoConfirmMkdir,     // a missing target folder is made without a question
    fofNoErrorUI,          // failures are not shown to the user, only returned
};
using TFileOpFlags = std::set<TFileOpFlag>;

// The operation codes of Execute, numbered as the desktop's file operation numbers them. The type is
// fixed so that any number a caller passes is a value Execute can refuse, not undefined behaviour.
enum TFileOpCode : int { foMove = 1, foCopy = 2, foDelete = 3, foRename = 4 };

enum class FileOpQuestionKind {
    ReplaceFile,  // path: the existing target
    MakeFolder,   // path: the missing target folder
    DeleteFiles,  // path: the first file; count: how many
};
struct FileOpQuestion {
    FileOpQuestionKind kind = FileOpQuestionKind::ReplaceFile;
    std::string path;
    std::size_t count = 1;
};
enum class FileOpAnswer { Yes, YesToAll, No, Cancel };

struct FileOpProgress {
    std::string title;  // Title with fofSimpleProgress, else empty
    std::string file;   // the file about to be worked on; empty with fofSimpleProgress
    std::size_t index = 0;
    std::size_t count = 0;
};

struct FileOpPrompter {
    std::function<FileOpAnswer(const FileOpQuestion&)> confirm;
    // Called before each file (index below count) and once at the end, also after a cancel (index
    // equal to count), so that the display closes. Returns false when the user cancelled.
    std::function<bool(const FileOpProgress&)> progress;
    // Shows a file that could not be worked on (not called with fofNoErrorUI).
    std::function<void(const os::FileResult&)> error;
};

// Installs the prompter for every file operation and returns the previous one.
FileOpPrompter setFileOpPrompter(FileOpPrompter prompter);

enum class FileOpStatus {
    Done,     // everything asked for was done, or declined by the user file by file
    Aborted,  // the user cancelled; files before the cancel were worked on (see files)
    Failed,   // some file could not be worked on (see files), or the lists were unusable (error)
};

struct FileOpResult {
    FileOpStatus status = FileOpStatus::Done;
    os::FileResults files;
    std::string error;  // why a Failed operation did not start
    bool ok() const { return status == FileOpStatus::Done; }
};

class TFileOperation {
public:
    TFileOperation() = default;
    virtual ~TFileOperation() = default;

    std::vector<std::string> FromFiles;  // source files; the last name of an entry may hold * and ?
    std::vector<std::string> ToFiles;    // one target folder, or one target per source
    TFileOpFlags Options{fofAllowUndo, fofFilesOnly};
    std::string Title;  // progress title, used only with fofSimpleProgress

    // Copies FromFiles into the folder ToFiles names (or to the targets with fofMultiDestFiles).
    FileOpResult CopyFiles();
    // Deletes FromFiles, to the trash while fofAllowUndo is set.
    FileOpResult DeleteFiles();
    // Renames each FromFiles entry to the ToFiles entry at the same place.
    FileOpResult RenameFiles();

    virtual FileOpResult Execute(TFileOpCode operation, const std::vector<std::string>& from,
                                 const std::vector<std::string>& to);

    bool has(TFileOpFlag flag) const { return Options.count(flag) != 0; }
};

}  // namespace core
