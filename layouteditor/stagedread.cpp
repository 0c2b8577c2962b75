/*
 * Gathers the contents of a layout file in a staging copy and hands them to the document in one
 * step, so that a failed read leaves the document's values alone. A reader names its objects
 * through freeName, registers pictures with namePicture, and later has loadPictures read them,
 * applyZOrder stack the objects and commitStaged pass everything on. Registered pictures are held
 * as raw pointers, so their objects must stay alive until loadPictures has run.
 */
#include "layouteditor/stagedread.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "layouteditor/objectnames.h"

namespace layouteditor {

StagedLayoutRead::StagedLayoutRead(ReadTarget& target, std::string fileName)
    : target_(target), fileName_(std::move(fileName)) {
    // Starting from the document's own values means that whatever the file leaves unset keeps its
    // present value at commit. The target is held by reference and must outlive this reader.
    page_ = target.layout.Page;
    reportKind_ = target.layout.ReportKind;
    font_ = target.layout.DefaultFont;
    folder_ = target.pictureFolder.empty() ? folderOf(fileName_) : target.pictureFolder;
    // File names are appended directly to the folder. An empty folder stays empty, since a lone
    // slash would turn a relative name into one at the root.
    if (!folder_.empty() && folder_.back() != '/') {
        folder_ += '/';
    }
}

// Returns a reference into the staged page, so writing to it does not touch the document before
// commit. Any kind other than estimate or invoice gets the third set of lines.
std::array<std::string, 3>& StagedLayoutRead::textLinesOf(RecordKind kind) {
    return kind == kEstimateTextRecord ? page_.eMisM : kind == kInvoiceTextRecord ? page_.eSeiM : page_.eTaM;
}

// Looks in both places, because the staged objects will join those already in the document.
bool StagedLayoutRead::exists(const std::string& name) const {
    return target_.layout.Exists(name) || staged_.Exists(name);
}

std::string StagedLayoutRead::freeName(std::string_view prefix, int layoutNo) {
    // A read only adds names, so the smallest free number never goes down: the search goes on from
    // where it stopped, and a file of many objects costs no more than one pass.
    int& from = nextNumber_[std::string(prefix)];
    // A number is free when no layout uses it for the prefix. If L11 exists and no layout has L
    // number 2, a new object on layout 2 becomes L22, although L21 is free. A prefix seen for the
    // first time starts at 0 in the map, which max raises to 1.
    for (int n = std::max(from, 1); n <= kMaxObjectNumber; ++n) {
        bool taken = false;
        for (int d = 1; d <= kLayoutCount && !taken; ++d) {
            taken = exists(std::string(prefix) + std::to_string(d) + std::to_string(n));
        }
        if (!taken) {
            // Moves past the number just given, so a second call returns another name even before
            // the first object is staged.
            from = n + 1;
            return std::string(prefix) + std::to_string(layoutNo) + std::to_string(n);
        }
    }
    throw LayoutFileError(fileName_ + " はオブジェクトが多すぎるため読み込めません。");
}

namespace {

void addOnce(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) {
        list.push_back(entry);
    }
}

}  // namespace

std::string PictureNotesMessage(const PictureNotes& notes) {
    std::string text;
    if (!notes.Missing.empty()) {
        text = "次の画像ファイルが見つかりません。画像は表示も印刷もされません。";
        for (const std::string& name : notes.Missing) {
            text += "\r\n  " + name;
        }
    }
    for (const std::string& problem : notes.Unreadable) {
        // The line break goes between entries, so a text made up of problems alone does not begin
        // with an empty line. Without any notes the result is empty.
        text += (text.empty() ? "" : "\r\n") + problem;
    }
    return text;
}

void StagedLayoutRead::namePicture(printables::TZEImageEx& o, const std::string& file) {
    // The plain joined path is set first so that an object whose picture is missing still keeps
    // its file name; a path that is found then replaces it.
    o.SetFileName(folder_ + file);
    if (const auto path = picturePath(folder_, file)) {
        o.SetFileName(*path);
        pictures_.emplace_back(&o, *path);
    } else {
        notePictureMissing(file);
    }
}

void StagedLayoutRead::notePictureMissing(const std::string& name) {
    if (!name.empty()) {
        addOnce(notes_.Missing, name);
    }
}

void StagedLayoutRead::loadPictures(const std::function<void(printables::TZEImageEx&)>& loaded) {
    // Each file is read once, its bytes shared by the objects that show it; objects that show it
    // alike (scaled or cut, in places of one size) share one decoded picture too.
    std::map<std::string, std::optional<printables::PictureBytes>> files;
    std::map<std::tuple<std::string, bool, int, int>, printables::TZEImageEx::Held> shown;
    for (const auto& [object, path] : pictures_) {
        auto [at, added] = files.try_emplace(path);
        // A failed read leaves an empty entry in the map, so further objects naming that file are
        // skipped without trying it again.
        if (added) {
            try {
                at->second = printables::ReadPictureBytes(path);
            } catch (const std::exception& e) {
                addOnce(notes_.Unreadable, e.what());
            }
        }
        if (!at->second) {
            continue;
        }
        // Place and scaling are part of the key because the held picture is shared between objects
        // that show it alike: the same file in places of two sizes is decoded twice. Auto-sized
        // objects neither take a shared picture nor offer theirs.
        const auto key = std::make_tuple(path, object->Stretch(), object->Width(), object->Height());
        if (const auto same = shown.find(key); same != shown.end() && !object->AutoSize()) {
            object->RestorePicture(same->second);
            object->SetFileName(at->second->file);
        } else {
            try {
                object->SetPictureBytes(*at->second);
            } catch (const std::exception& e) {
                addOnce(notes_.Unreadable, e.what());
                // An object whose picture cannot be decoded is passed over without the callback,
                // and the remaining pictures are still loaded.
                continue;
            }
            if (!object->AutoSize()) {
                shown.emplace(key, object->HeldPicture());
            }
        }
        if (loaded) {
            loaded(*object);
        }
    }
    // The list is used up, so a second call would not load the same pictures again.
    pictures_.clear();
}

void StagedLayoutRead::applyZOrder() {
    // The sorted keys refer to staged objects by name, so this must run before commitStaged hands
    // those objects over.
    std::stable_sort(zOrder_.begin(), zOrder_.end());
    std::vector<std::string> names;
    names.reserve(zOrder_.size());
    for (const ZKey& key : zOrder_) {
        names.push_back(key.name);
    }
    staged_.BringAllToFront(names);
}

std::vector<std::string> StagedLayoutRead::commitStaged(bool objectsOnly) {
    LayoutDocument& layout = target_.layout;
    if (!objectsOnly) {
        layout.Page = page_;
        layout.ReportKind = reportKind_;
        layout.DefaultFont = font_;
    }
    std::vector<std::string> names;
    // The names are collected before TakeObjectsFrom, while the staging copy still holds the
    // objects.
    for (const auto& item : staged_.Components()) {
        names.push_back(item->Name);
    }
    layout.TakeObjectsFrom(staged_);
    // The notes are moved out, so they can be handed over once; a caller that gives no place for
    // them does not receive them.
    if (target_.pictureNotes != nullptr) {
        *target_.pictureNotes = std::move(notes_);
    }
    return names;
}

}  // namespace layouteditor
