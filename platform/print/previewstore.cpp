#include "platform/print/previewstore.h"

#include <stdlib.h>

#include <QDataStream>
#include <QFile>
#include <QLockFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/print/paintercanvas.h"

namespace print {

namespace {

namespace fs = std::filesystem;

constexpr quint32 kPageMagic = 0x5A505631;  // "ZPV1"
constexpr auto kPageStreamVersion = QDataStream::Qt_6_4;
// A run folder whose lock was never taken (its program ended between making the folder and
// locking it) is left this long, so a run that is just starting is not taken for one.
constexpr auto kUnlockedRunAge = std::chrono::minutes(10);

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path lockPathOf(const fs::path& runFolder) {
    return fs::path(runFolder.string() + ".lock");
}

std::unique_ptr<QLockFile> runLock(const fs::path& runFolder) {
    auto lock = std::make_unique<QLockFile>(qPath(lockPathOf(runFolder)));
    // A lock is stale only when its program has ended: a preview may stay open for hours.
    lock->setStaleLockTime(0);
    return lock;
}

// Removes the runs of programs that ended without removing theirs.
void purgeStaleRuns(const fs::path& root) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("run-") || !entry.is_directory(ec)) {
            continue;
        }
        if (fs::exists(lockPathOf(entry.path()), ec)) {
            auto lock = runLock(entry.path());
            if (lock->tryLock(0)) {
                fs::remove_all(entry.path(), ec);
                lock->unlock();
            }
            continue;
        }
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(entry.path(), ec);
        if (!ec && age > kUnlockedRunAge) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

}  // namespace

fs::path PreviewStore::defaultRoot() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return fs::path(cache) / "zolt6" / "preview";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return fs::path(home) / ".cache" / "zolt6" / "preview";
    }
    throw PageOutputError("プレビューの保存先がありません (XDG_CACHE_HOME も HOME も設定されていません)。");
}

PreviewStore::PreviewStore(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        throw PageOutputError("プレビューのフォルダ " + root.string() + " を作成できません。");
    }
    // Only the user reads the pages of their reports.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
    purgeStaleRuns(root);

    std::string pattern = (root / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw PageOutputError("プレビューのフォルダ " + root.string() + " に書き込めません。");
    }
    folder_ = pattern;
    lock_ = runLock(folder_);
    if (!lock_->tryLock(0)) {
        fs::remove_all(folder_, ec);
        throw PageOutputError("プレビューのフォルダ " + folder_.string() + " を確保できません。");
    }
}

PreviewStore::~PreviewStore() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    lock_->unlock();
}

fs::path PreviewStore::pagePath(int index) const {
    char name[32];
    std::snprintf(name, sizeof name, "page-%05d.zpv", index + 1);
    return folder_ / name;
}

void PreviewStore::addPage(const QPicture& picture, Extent size, int dpiX, int dpiY) {
    // The run's pages live only as long as the run: a page is written and closed, never synced to
    // the disk, and one that could not be written whole is removed and not counted.
    const fs::path path = pagePath(pageCount_);
    QFile file(qPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw PageOutputError("プレビューのページ " + path.string() + " を作成できません。");
    }
    QDataStream out(&file);
    out.setVersion(kPageStreamVersion);
    out << kPageMagic << qint32(size.width) << qint32(size.height) << qint32(dpiX) << qint32(dpiY)
        << QByteArray(picture.data(), static_cast<qsizetype>(picture.size()));
    const bool written =
        out.status() == QDataStream::Ok && file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        throw PageOutputError("プレビューのページ " + path.string() + " を書き込めません。");
    }
    ++pageCount_;
}

RecordedPage PreviewStore::page(int index) const {
    if (index < 0 || index >= pageCount_) {
        throw PageOutputError("プレビューに " + std::to_string(index + 1) + " ページ目はありません。");
    }
    const fs::path path = pagePath(index);
    QFile file(qPath(path));
    const std::string unreadable = "プレビューのページ " + path.string() + " を読めません。";
    if (!file.open(QIODevice::ReadOnly)) {
        throw PageOutputError(unreadable);
    }
    QDataStream in(&file);
    in.setVersion(kPageStreamVersion);
    quint32 magic = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 dpiX = 0;
    qint32 dpiY = 0;
    QByteArray data;
    in >> magic >> width >> height >> dpiX >> dpiY >> data;
    RecordedPage page;
    if (in.status() != QDataStream::Ok || magic != kPageMagic || width <= 0 || height <= 0 || dpiX <= 0 ||
        dpiY <= 0 || data.isEmpty()) {
        throw PageOutputError(unreadable);
    }
    // The picture checks its own format and stays null when the data is not one.
    page.picture.setData(data.constData(), static_cast<uint>(data.size()));
    if (page.picture.isNull()) {
        throw PageOutputError(unreadable);
    }
    page.size = {width, height};
    page.dpiX = dpiX;
    page.dpiY = dpiY;
    return page;
}

PreviewSink::PreviewSink(PreviewStore& store, int dpi) : store_(store), dpi_(dpi) {}

PreviewSink::~PreviewSink() {
    abort();
}

void PreviewSink::startPage() {
    picture_ = std::make_unique<QPicture>();
    picture_->setBoundingRect(QRect(0, 0, pageSize_.width, pageSize_.height));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(picture_.get())) {
        abort();
        throw PageOutputError("プレビューのページを開始できません。");
    }
    canvas_ = std::make_unique<PainterCanvas>(*painter_, dpi_, dpi_);
}

void PreviewSink::storePage() {
    canvas_.reset();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    if (picture_) {
        // The page's bounds are the sheet's, whatever was drawn on it.
        picture_->setBoundingRect(QRect(0, 0, pageSize_.width, pageSize_.height));
        const std::unique_ptr<QPicture> done = std::move(picture_);
        store_.addPage(*done, pageSize_, dpi_, dpi_);
    }
}

void PreviewSink::begin(const PageSetup& setup) {
    pageSize_ = {tenthMmToPixels(setup.widthTenthMm, dpi_), tenthMmToPixels(setup.heightTenthMm, dpi_)};
    startPage();
}

Canvas& PreviewSink::canvas() {
    if (!canvas_) {
        throw PageOutputError("プレビューのページが始まっていません。");
    }
    return *canvas_;
}

void PreviewSink::newPage() {
    storePage();
    startPage();
}

void PreviewSink::finish() {
    storePage();
}

void PreviewSink::abort() {
    canvas_.reset();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    picture_.reset();
}

}  // namespace print
