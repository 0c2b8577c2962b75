/*
 * Carries out copy, move, delete and rename requests on lists of files, asking the user and
 * reporting progress through installed callbacks. The public calls go through Execute, which picks
 * the routine for the operation. That routine checks its lists, then handles the files one at a
 * time with a Run object that holds the answers given, the folders already dealt with and the
 * results. A failed file is recorded and the loop goes on, while a cancelled progress call or a
 * refused folder or deletion ends the run as aborted, leaving the files already handled as they
 * are.
 */
#include "core/tfileoperation.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/os/folders.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// One prompter for the whole process, made at first use. A callback that is not set means yes for
// questions and silence for progress and errors.
FileOpPrompter& installedPrompter() {
    static FileOpPrompter prompter;
    return prompter;
}

// Keeps the trailing slash so that callers can append a name directly: "a/b.txt" gives "a/", a
// bare name gives "./".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as a taken name.
bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "name - コピー.ext", then "name - コピー (2).ext" and so on, the first that is free.
std::string freeName(const std::string& target) {
    const fs::path path(target);
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? " - コピー" : " - コピー (" + std::to_string(n) + ")";
        const std::string candidate = folderOf(target) + stem + suffix + extension;
        if (!pathExists(candidate)) {
            return candidate;
        }
    }
}

os::FileResult failure(const std::string& source, const std::string& target, const std::string& why) {
    return os::FileResult{source, target, os::FileStatus::Failed, why};
}

// One call of an operation: the questions already answered "yes to all" and what happened.
class Run {
public:
    explicit Run(const TFileOperation& operation) : operation_(operation), prompter_(installedPrompter()) {}

    // Callers never see YesToAll: it is remembered for this kind of question and returned as Yes.
    // Agreeing to replace all files therefore does not agree to making folders.
    FileOpAnswer ask(FileOpQuestionKind kind, const std::string& path, std::size_t count = 1) {
        if (operation_.has(fofNoConfirmation) || yesToAll_.count(kind) != 0 || !prompter_.confirm) {
            return FileOpAnswer::Yes;
        }
        const FileOpAnswer answer = prompter_.confirm(FileOpQuestion{kind, path, count});
        if (answer == FileOpAnswer::YesToAll) {
            yesToAll_.insert(kind);
            return FileOpAnswer::Yes;
        }
        return answer;
    }

    // False when the user cancelled.
    bool progress(const std::string& file, std::size_t index, std::size_t count) {
        if (operation_.has(fofSilent) || !prompter_.progress) {
            return true;
        }
        const bool simple = operation_.has(fofSimpleProgress);
        progressShown_ = true;
        progressCount_ = count;
        // The index is zero-based, from 0 to count - 1 while files are handled; only finish sends
        // an index equal to the count.
        return prompter_.progress(FileOpProgress{simple ? operation_.Title : std::string(),
                                                 simple ? std::string() : file, index, count});
    }

    // A missing target folder is made only when the user agrees (or is not asked).
    bool ensureFolder(const std::string& folder) {
        if (pathExists(folder) || madeFolders_.count(folder) != 0) {
            return true;
        }
        // A No has the same effect as a Cancel: the caller ends the whole run rather than skipping
        // the one file.
        if (!operation_.has(fofNoConfirmMkdir) &&
            ask(FileOpQuestionKind::MakeFolder, folder) != FileOpAnswer::Yes) {
            return false;
        }
        std::error_code ec;
        fs::create_directories(folder, ec);  // a failure shows in the file's own result
        // Remembered even when the creation failed, so that later files for the same folder do not
        // bring up the question again.
        madeFolders_.insert(folder);
        return true;
    }

    // A file the user chose not to replace is passed as `declined`: it is listed with its status,
    // but neither shown as an error nor counted as a failure of the run.
    void record(os::FileResult file, bool declined = false) {
        if (file.status != os::FileStatus::Done && !declined) {
            failed_ = true;
            if (!operation_.has(fofNoErrorUI) && prompter_.error) {
                prompter_.error(file);
            }
        }
        result_.files.push_back(std::move(file));
    }

    FileOpResult finish(bool aborted) {
        if (progressShown_) {
            // The end, so that the display closes.
            const bool simple = operation_.has(fofSimpleProgress);
            // The return value is ignored, since nothing is left to cancel.
            prompter_.progress(FileOpProgress{
                simple ? operation_.Title : std::string(), {}, progressCount_, progressCount_});
        }
        // Aborted outranks Failed, so a cancelled run does not tell by its status that files
        // failed before; their own results do.
        result_.status = aborted   ? FileOpStatus::Aborted
                         : failed_ ? FileOpStatus::Failed
                                   : FileOpStatus::Done;
        // Moves the collected results out, so this has to be the last call on a Run.
        return std::move(result_);
    }

private:
    // A reference, so the operation must outlive the Run; each Run here is local to a function
    // that was handed the operation.
    const TFileOperation& operation_;
    const FileOpPrompter prompter_;  // a copy: a callback may install another
    std::set<FileOpQuestionKind> yesToAll_;
    std::set<std::string> madeFolders_;
    bool failed_ = false;
    bool progressShown_ = false;
    std::size_t progressCount_ = 0;
    FileOpResult result_;
};

FileOpResult refused(std::string why) {
    FileOpResult result;
    result.status = FileOpStatus::Failed;
    result.error = std::move(why);
    return result;
}

// Copies or moves one file to a target of another name: the file is first placed in a scratch
// folder beside the target and then renamed, so the target appears only when it is whole.
os::FileResult placeUnderName(TFileOpCode operation, const std::string& source, const std::string& target,
                              bool replace) {
    // One generator per thread, so threads need no lock to draw a scratch name.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string scratch = folderOf(target) + ".~fileop-" + std::to_string(random()) + "/";
    std::error_code ec;
    // create_directory also returns false, without an error code, when the folder already exists.
    // Such a folder is not used, because its contents would be deleted at the end.
    if (!fs::create_directory(scratch, ec)) {
        return failure(source, target, ec ? ec.message() : "scratch folder exists");
    }
    os::FileResults placed = operation == foCopy ? os::copyFiles({source}, scratch, os::Existing::Replace)
                                                 : os::moveFiles({source}, scratch);
    os::FileResult result = placed.empty() ? failure(source, target, "no file") : placed.front();
    result.target = target;
    if (result.status == os::FileStatus::Done) {
        const std::string staged = scratch + nameOf(source);
        if (replace) {
            // fs::rename puts the file over an existing one, so this branch is taken only when
            // replacing was agreed.
            fs::rename(staged, target, ec);
            if (ec) {
                result = failure(source, target, ec.message());
            }
        } else {
            os::FileResults renamed = os::renameFiles({staged}, {target});
            result = renamed.front();
            // The rename was given the staged path; the result has to name the caller's own
            // source.
            result.source = source;
        }
        if (result.status != os::FileStatus::Done && operation == foMove) {
            // The source must not be lost because its new name was taken.
            std::error_code back;
            fs::rename(staged, source, back);
        }
    }
    // Deletes whatever is still in the scratch folder, so moving a file back to its source has to
    // come before this.
    fs::remove_all(scratch, ec);
    return result;
}

// The folder calls of `os` keep a file's name, so they serve only when source and target names
// match: "a/x.txt" to "b/x.txt" goes directly, "a/x.txt" to "b/y.txt" through the scratch folder.
os::FileResult place(TFileOpCode operation, const std::string& source, const std::string& target,
                     bool replace) {
    if (nameOf(source) != nameOf(target)) {
        return placeUnderName(operation, source, target, replace);
    }
    const std::string folder = folderOf(target);
    if (operation == foCopy) {
        os::FileResults copied =
            os::copyFiles({source}, folder, replace ? os::Existing::Replace : os::Existing::Keep);
        return copied.empty() ? failure(source, target, "no file") : copied.front();
    }
    if (!replace) {
        os::FileResults moved = os::moveFiles({source}, folder);
        return moved.empty() ? failure(source, target, "no file") : moved.front();
    }
    // A move over an existing file: copy over it, then remove the source once the copy is in place.
    os::FileResults copied = os::copyFiles({source}, folder, os::Existing::Replace);
    if (copied.empty() || copied.front().status != os::FileStatus::Done) {
        return copied.empty() ? failure(source, target, "no file") : copied.front();
    }
    os::FileResults removed = os::deleteFiles({source});
    // The copy is in place but the source is still there, so the file is reported with the status
    // of the deletion.
    if (!removed.empty() && removed.front().status != os::FileStatus::Done) {
        os::FileResult left = removed.front();
        left.target = target;
        return left;
    }
    return copied.front();
}

// The full list of source and target pairs is built before the first file is touched. A wrong
// target list is thus refused with nothing changed, and progress knows the total from the start.
FileOpResult copyOrMove(const TFileOperation& operation, TFileOpCode code,
                        const std::vector<std::string>& from, const std::vector<std::string>& to) {
    std::vector<std::pair<std::string, std::string>> work;
    if (operation.has(fofMultiDestFiles)) {
        if (to.size() != from.size()) {
            return refused("コピー先の数がファイルの数と合いません");
        }
        // Entries are paired by position and taken as they stand, because expanding one into
        // several files would shift the pairs.
        for (std::size_t i = 0; i < from.size(); ++i) {
            work.emplace_back(from[i], to[i]);
        }
    } else {
        if (to.size() != 1 || to.front().empty()) {
            return refused("コピー先のフォルダが指定されていません");
        }
        const std::string folder = os::includeTrailingSeparator(to.front());
        for (const std::string& entry : from) {
            for (std::string& source : os::expandSources(entry)) {
                // With target folder "b", a source "a/x.txt" becomes "b/x.txt".
                work.emplace_back(source, folder + nameOf(source));
            }
        }
    }

    Run run(operation);
    for (std::size_t i = 0; i < work.size(); ++i) {
        const auto& [source, target] = work[i];
        // Progress comes first, so that a cancel here leaves no new folder behind.
        if (!run.progress(source, i, work.size()) || !run.ensureFolder(folderOf(target))) {
            return run.finish(true);
        }
        std::string finalTarget = target;
        bool replace = false;
        // Tested at each file's turn, so a file placed earlier in the same run counts as a
        // collision too.
        if (pathExists(target)) {
            if (operation.has(fofRenameOnCollision)) {
                finalTarget = freeName(target);
            } else {
                const FileOpAnswer answer = run.ask(FileOpQuestionKind::ReplaceFile, target);
                if (answer == FileOpAnswer::Cancel) {
                    return run.finish(true);
                }
                if (answer == FileOpAnswer::No) {
                    run.record({source, target, os::FileStatus::TargetExists, {}}, true);
                    continue;
                }
                replace = true;
            }
        }
        run.record(place(code, source, finalTarget, replace));
    }
    return run.finish(false);
}

FileOpResult deleteAll(const TFileOperation& operation, const std::vector<std::string>& from) {
    std::vector<std::string> files;
    for (const std::string& entry : from) {
        for (std::string& file : os::expandSources(entry)) {
            files.push_back(std::move(file));
        }
    }
    Run run(operation);
    // Nothing to delete ends as Done without a question; the question below needs a first file to
    // name.
    if (files.empty()) {
        return run.finish(false);
    }
    // One question covers the whole list, naming the first file and the count. Anything but Yes
    // aborts before a file is deleted.
    if (run.ask(FileOpQuestionKind::DeleteFiles, files.front(), files.size()) != FileOpAnswer::Yes) {
        return run.finish(true);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!run.progress(files[i], i, files.size())) {
            return run.finish(true);
        }
        // Files are passed singly so that the user can cancel between two of them.
        os::FileResults removed =
            operation.has(fofAllowUndo) ? os::trashFiles({files[i]}) : os::deleteFiles({files[i]});
        run.record(removed.empty() ? failure(files[i], {}, "no file") : removed.front());
    }
    return run.finish(false);
}

FileOpResult renameAll(const TFileOperation& operation, const std::vector<std::string>& from,
                       const std::vector<std::string>& to) {
    if (to.size() != from.size()) {
        return refused("新しい名前の数がファイルの数と合いません");
    }
    Run run(operation);
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (!run.progress(from[i], i, from.size())) {
            return run.finish(true);
        }
        std::string target = to[i];
        // Unlike a copy, a rename never asks about replacing; without the flag the wanted name
        // goes to os::renameFiles unchanged.
        if (operation.has(fofRenameOnCollision) && !target.empty() && pathExists(target)) {
            target = freeName(target);
        }
        run.record(os::renameFiles({from[i]}, {target}).front());
    }
    return run.finish(false);
}

}  // namespace

// Hands back the previous prompter so that the caller can restore it later. A run already under
// way keeps the copy it started with.
FileOpPrompter setFileOpPrompter(FileOpPrompter prompter) {
    return std::exchange(installedPrompter(), std::move(prompter));
}

FileOpResult TFileOperation::CopyFiles() {
    return Execute(foCopy, FromFiles, ToFiles);
}

// ToFiles is left out, as a deletion has no targets.
FileOpResult TFileOperation::DeleteFiles() {
    return Execute(foDelete, FromFiles, {});
}

FileOpResult TFileOperation::RenameFiles() {
    return Execute(foRename, FromFiles, ToFiles);
}

FileOpResult TFileOperation::Execute(TFileOpCode operation, const std::vector<std::string>& from,
                                     const std::vector<std::string>& to) {
    try {
        switch (operation) {
            case foMove:
            case foCopy:
                return copyOrMove(*this, operation, from, to);
            case foDelete:
                return deleteAll(*this, from);
            case foRename:
                return renameAll(*this, from, to);
        }
    } catch (const std::invalid_argument& e) {
        // Only this exception type becomes a Failed result carrying its message; others pass on to
        // the caller.
        return refused(e.what());
    }
    // Reached when the value is none of the four operations handled above.
    return refused("unknown file operation " + std::to_string(static_cast<int>(operation)));
}

}  // namespace core
