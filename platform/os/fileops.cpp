/*
 * Copies, moves, renames, deletes and trashes lists of files, giving one FileResult per file
 * instead of stopping at the first failure. Except for renameFiles, the list operations expand
 * each entry's wildcards and run a one-file worker on every name found. Copies are written to a
 * temporary file in the target's folder and put in place under the final name in one step, so a
 * half-written target is never seen. A move is a rename where the file system allows it, and
 * otherwise a copy followed by removing the source.
 */
#include "platform/os/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/os/folders.h"

namespace os {
namespace {

namespace fs = std::filesystem;

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// "*" and "?" over case-folded texts, with backtracking to the last "*".
bool matchFolded(const QString& name, const QString& pattern) {
    // starP is the last "*" seen and starN the name position where the text after it is being
    // tried. With "abab" and "*ab", the first "ab" uses up the pattern too early; the star then
    // takes one character more at a time until "ab" fits at position 2.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Both sides are case-folded, so "*.TXT" finds "a.txt". For "*.*" and "README" the full match
    // fails for want of a dot, then the shortened pattern "*" matches.
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
    const QString p =
        QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())).toCaseFolded();
    if (matchFolded(n, p)) {
        return true;
    }
    // The shell's rule: a pattern ending in ".*" also matches names without an extension.
    return p.endsWith(QStringLiteral(".*")) && matchFolded(n, p.chopped(2));
}

FileResult result(std::string source, std::string target, FileStatus status, std::string error = {}) {
    return FileResult{std::move(source), std::move(target), status, std::move(error)};
}

FileResult failed(std::string source, std::string target, int err) {
    return result(std::move(source), std::move(target), FileStatus::Failed, std::strerror(err));
}

// NotFound or NotAFile for a source that cannot be worked on, Done for a file.
FileStatus sourceStatus(const std::string& source) {
    // stat follows links, so a link to a folder counts as a folder and gives NotAFile.
    struct stat st {};
    if (source.empty() || ::stat(source.c_str(), &st) != 0) {
        // A dangling symbolic link is still a file to delete or move.
        return (!source.empty() && ::lstat(source.c_str(), &st) == 0) ? FileStatus::Done
                                                                      : FileStatus::NotFound;
    }
    return S_ISDIR(st.st_mode) ? FileStatus::NotAFile : FileStatus::Done;
}

std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// For "/a/b.txt" the name is "/a/.b.txt.<number>.tmp". It must lie in the target's own folder,
// because rename and link work only within one file system. The generator is per thread and needs
// no lock.
std::string tempNameBeside(const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path t(target);
    return (t.parent_path() / ("." + t.filename().string() + "." + std::to_string(random()) + ".tmp"))
        .string();
}

// A whole copy of `source` in a new temporary file beside `target`, with the source's modification
// time when asked; its path. On failure `ec` says why and no temporary file is left.
std::string copyToTempBeside(const std::string& source, const std::string& target, bool keepTime,
                             std::error_code& ec) {
    const std::string temp = tempNameBeside(target);
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec && keepTime) {
        fs::last_write_time(temp, fs::last_write_time(source, ec), ec);
    }
    if (ec) {
        // The removal gets its own error code, so the reason for the failed copy stays in ec.
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    return temp;
}

// Copies through a temporary file beside the target; the target appears only when it is whole.
FileResult copyOne(const std::string& source, const std::string& target, Existing existing) {
    if (const auto status = sourceStatus(source); status != FileStatus::Done) {
        return result(source, target, status);
    }
    struct stat st {};
    // Spares copying a whole file when the target is already there; the link() below has the final
    // say. lstat also counts a dangling link as an existing target.
    if (existing == Existing::Keep && ::lstat(target.c_str(), &st) == 0) {
        return result(source, target, FileStatus::TargetExists);
    }
    std::error_code ec;
    const std::string temp = copyToTempBeside(source, target, true, ec);
    if (ec) {
        return result(source, target, FileStatus::Failed, ec.message());
    }
    if (existing == Existing::Replace) {
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            // Saved before unlink, which may overwrite errno.
            const int err = errno;
            ::unlink(temp.c_str());
            return failed(source, target, err);
        }
    } else {
        // link() fails when the target exists, so a file made meanwhile is kept too.
        const int rc = ::link(temp.c_str(), target.c_str());
        // After a successful link the file has two names, and dropping the temporary one leaves
        // the target. After a failed one the same unlink cleans up.
        const int err = errno;
        ::unlink(temp.c_str());
        if (rc != 0) {
            return err == EEXIST ? result(source, target, FileStatus::TargetExists)
                                 : failed(source, target, err);
        }
    }
    return result(source, target, FileStatus::Done);
}

FileResult moveOne(const std::string& source, const std::string& target) {
    if (const auto status = sourceStatus(source); status != FileStatus::Done) {
        return result(source, target, status);
    }
    // The kernel checks and renames in one step, so an existing target is never replaced. Moving a
    // file onto its own path therefore gives TargetExists.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return result(source, target, FileStatus::Done);
    }
    const int err = errno;
    if (err == EEXIST) {
        return result(source, target, FileStatus::TargetExists);
    }
    if (err == EINVAL) {
        // A file system without the no-replace flag.
        struct stat st {};
        // A plain rename replaces an existing target, so the test has to come before it.
        if (::lstat(target.c_str(), &st) == 0) {
            return result(source, target, FileStatus::TargetExists);
        }
        return ::rename(source.c_str(), target.c_str()) == 0 ? result(source, target, FileStatus::Done)
                                                             : failed(source, target, errno);
    }
    if (err != EXDEV) {
        return failed(source, target, err);
    }
    // Another file system: copy, then remove the source only once the copy is in place.
    FileResult copied = copyOne(source, target, Existing::Keep);
    // The source is left untouched when the copy failed or the target exists.
    if (copied.status != FileStatus::Done) {
        return copied;
    }
    if (::unlink(source.c_str()) != 0) {
        // The copy is already in place at this point, so both files exist after this failure.
        return failed(source, target, errno);
    }
    return copied;
}

// Each entry is expanded only after the earlier ones are processed: deleting "a.txt" and then
// "*.txt" does not meet a.txt twice. A wildcard that matches nothing adds no result.
template <typename Op>
FileResults forEachSource(const std::vector<std::string>& sources, Op op) {
    FileResults results;
    for (const auto& entry : sources) {
        for (const auto& source : expandSources(entry)) {
            results.push_back(op(source));
        }
    }
    return results;
}

std::string preparedFolder(std::string_view targetFolder) {
    const std::string folder = includeTrailingSeparator(targetFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);  // a failure shows in every entry's result
    return folder;
}

}  // namespace

// Unlike copyOne, this replaces an existing target without asking and does not carry over the
// source's modification time. An empty error code means the target is complete.
std::error_code copyBeside(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code ec;
    const std::string temp = copyToTempBeside(source.string(), target.string(), false, ec);
    if (!ec) {
        fs::rename(temp, target, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(temp, ignored);
        }
    }
    return ec;
}

// Also true for an empty list, such as when no wildcard matched.
bool allDone(const FileResults& results) {
    return std::all_of(results.begin(), results.end(),
                       [](const FileResult& r) { return r.status == FileStatus::Done; });
}

std::vector<std::string> expandSources(std::string_view entry) {
    const auto slash = entry.rfind('/');
    const std::string_view pattern = slash == std::string_view::npos ? entry : entry.substr(slash + 1);
    if (!hasWildcard(pattern)) {
        // Returned even when no such file exists, so that the caller's operation reports NotFound
        // for it.
        return {std::string(entry)};
    }
    const std::string prefix(slash == std::string_view::npos ? std::string_view()
                                                             : entry.substr(0, slash + 1));
    std::vector<std::string> names;
    std::error_code ec;
    // All names are collected before the caller touches a file, so deleting or moving them cannot
    // disturb the listing. A folder that cannot be read gives an empty list. With no prefix the
    // current folder is read, yet the names come back without "./".
    for (fs::directory_iterator it(prefix.empty() ? "." : prefix, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fileEc;
        const std::string name = it->path().filename().string();
        // Folders and dangling links are passed over here; a link to a regular file is taken.
        if (it->is_regular_file(fileEc) && matchesPattern(name, pattern)) {
            names.push_back(name);
        }
    }
    // Directory order is arbitrary; sorting by bytes makes the order of work and results
    // repeatable.
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        name = prefix + name;
    }
    return names;
}

FileResults copyFiles(const std::vector<std::string>& sources, std::string_view targetFolder,
                      Existing existing) {
    const std::string folder = preparedFolder(targetFolder);
    return forEachSource(sources,
                         [&](const std::string& s) { return copyOne(s, folder + fileName(s), existing); });
}

FileResults moveFiles(const std::vector<std::string>& sources, std::string_view targetFolder) {
    const std::string folder = preparedFolder(targetFolder);
    return forEachSource(sources, [&](const std::string& s) { return moveOne(s, folder + fileName(s)); });
}

// Pairs are taken by position and wildcards are not expanded, so result i belongs to sources[i].
// They run in order: "b" to "c" and then "a" to "b" works, while the reverse order gives
// TargetExists for "a". Lists of unequal length throw before any file is moved.
FileResults renameFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets) {
    if (sources.size() != targets.size()) {
        throw std::invalid_argument("renameFiles: the source and target lists differ in length");
    }
    FileResults results;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        results.push_back(targets[i].empty()
                              ? result(sources[i], targets[i], FileStatus::Failed, std::strerror(ENOENT))
                              : moveOne(sources[i], targets[i]));
    }
    return results;
}

FileResults deleteFiles(const std::vector<std::string>& sources) {
    return forEachSource(sources, [](const std::string& s) {
        if (const auto status = sourceStatus(s); status != FileStatus::Done) {
            return result(s, {}, status);
        }
        // unlink removes a symbolic link itself, not the file it points to.
        return ::unlink(s.c_str()) == 0 ? result(s, {}, FileStatus::Done) : failed(s, {}, errno);
    });
}

FileResults trashFiles(const std::vector<std::string>& sources) {
    return forEachSource(sources, [](const std::string& s) {
        // Checked first so that a missing source or a folder gets its own status instead of the
        // general trash failure.
        if (const auto status = sourceStatus(s); status != FileStatus::Done) {
            return result(s, {}, status);
        }
        return QFile::moveToTrash(QString::fromStdString(s))
                   ? result(s, {}, FileStatus::Done)
                   : result(s, {}, FileStatus::Failed, "ごみ箱に移動できません");
    });
}

}  // namespace os
