#include "platform/print/previewstore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBrush>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QPen>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/print/paintercanvas.h"

namespace print {

namespace {

namespace fs = std::filesystem;

constexpr quint32 kPageMagic = 0x5A505632;     // "ZPV2"
constexpr quint32 kPictureMagic = 0x5A505050;  // "ZPPP"
constexpr quint8 kPiecePart = 0;
constexpr quint8 kPicturePart = 1;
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

// A run's lock is its lock file "<run folder>.lock", locked (flock) by the store that made the run
// for as long as the store lives. What it protects: the run folder, whose page file and pictures a
// preview may show for hours, is removed by no other store, of this program or another, while the
// lock is held; the lock goes with its program however that ends, and a store that can take it
// removes the run. The file names the process, the program and the host, as the lock files of
// the suite's earlier versions did, so that they judge it as before and so that a store on another
// host of a shared home folder, which a lock need not reach, leaves the run alone. Nothing in it
// must outlive a crash: it is never synced to the disk.
std::string hostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::string lockText() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return std::to_string(::getpid()) + "\n" + program.filename().string() + "\n" + hostName() + "\n";
}

// Whether the lock file open as `fd` names this host, or no host.
bool lockOfThisHost(int fd) {
    char text[1024];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    std::string_view rest(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int line = 0; line < 2; ++line) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(end + 1);
    }
    const std::string_view host = rest.substr(0, rest.find('\n'));
    return host.empty() || host == hostName();
}

// Removes the runs of programs that ended without removing theirs.
void purgeStaleRuns(const fs::path& root) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("run-") || !entry.is_directory(ec)) {
            continue;
        }
        const fs::path lock = lockPathOf(entry.path());
        if (fs::exists(lock, ec)) {
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && lockOfThisHost(fd)) {
                    fs::remove_all(entry.path(), ec);
                    ::unlink(lock.c_str());
                }
                ::close(fd);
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
    if (fs::status(root, ec).permissions() != fs::perms::owner_all) {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    purgeStaleRuns(root);

    // The lock is taken before the run folder is made: a store purging ended runs never meets the
    // folder of a run whose lock is not held yet.
    const std::string text = lockText();
    constexpr int kSuffix = 5;  // ".lock"
    for (int attempt = 0;; ++attempt) {
        std::string lock = (root / "run-XXXXXX.lock").string();
        const int fd = ::mkostemps(lock.data(), kSuffix, O_CLOEXEC);
        if (fd < 0) {
            throw PageOutputError("プレビューのフォルダ " + root.string() + " に書き込めません。");
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const std::string folder = lock.substr(0, lock.size() - kSuffix);
        if (locked && ::mkdir(folder.c_str(), 0700) == 0) {
            folder_ = folder;
            lockFile_ = fd;
            return;
        }
        const int error = errno;
        ::unlink(lock.c_str());
        ::close(fd);
        // A folder of that name left without its lock: another name.
        if (!locked || error != EEXIST || attempt >= 100) {
            throw PageOutputError("プレビューのフォルダ " + folder + " を確保できません。");
        }
    }
}

PreviewStore::~PreviewStore() {
    pages_.reset();
    // The run's own files by their names, rather than a walk of the folder; should anything else
    // be in it, the walk takes that too.
    ::unlink(pagesPath().c_str());
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
        ::unlink(picturePath(i).c_str());
    }
    std::error_code ec;
    if (::rmdir(folder_.c_str()) != 0) {
        fs::remove_all(folder_, ec);
    }
    ::unlink(lockPathOf(folder_).c_str());
    ::close(lockFile_);
}

fs::path PreviewStore::pagesPath() const {
    return folder_ / "pages.zpv";
}

fs::path PreviewStore::picturePath(int index) const {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%05d.zpp", index + 1);
    return folder_ / name;
}

namespace {

// Writes `write`'s stream to `path` whole, or removes what it wrote and throws `failed`.
template <class Write>
void writeRunFile(const fs::path& path, const std::string& failed, Write write) {
    QFile file(qPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw PageOutputError(failed);
    }
    QDataStream out(&file);
    out.setVersion(kPageStreamVersion);
    write(out);
    const bool written =
        out.status() == QDataStream::Ok && file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        throw PageOutputError(failed);
    }
}

}  // namespace

int PreviewStore::addPicture(const QImage& image, QSize place, const QRect& source) {
    const QRect part = source.isEmpty() ? image.rect() : source.intersected(image.rect());
    // A picture drawn smaller than its own pixels is kept at the place's size: the preview shows a
    // 12-megapixel photograph in a few hundred thousand pixels. A larger place draws the picture's
    // own pixels scaled on replay.
    const bool smaller = static_cast<qint64>(place.width()) * place.height() <
                         static_cast<qint64>(part.width()) * part.height();
    const QSize kept = smaller ? place : part.size();
    const auto key = std::make_tuple(image.cacheKey(), part.x(), part.y(), part.width(), part.height(),
                                     kept.width(), kept.height());
    if (const auto it = pictures_.find(key); it != pictures_.end()) {
        return it->second;
    }
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage cut = part == image.rect() ? image : image.copy(part);
    const QImage stored = (smaller ? cut.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : cut)
                              .convertToFormat(format);
    if (stored.isNull()) {
        throw PageOutputError("プレビューの画像 (" + std::to_string(kept.width()) + " x " +
                              std::to_string(kept.height()) + ") を作成できません。");
    }
    const int index = static_cast<int>(pictures_.size());
    const fs::path path = picturePath(index);
    writeRunFile(
        path, "プレビューの画像 " + path.string() + " を書き込めません。", [&stored](QDataStream& out) {
            out << kPictureMagic << qint32(stored.width()) << qint32(stored.height())
                << qint32(stored.format());
            for (int y = 0; y < stored.height(); ++y) {
                out.writeRawData(reinterpret_cast<const char*>(stored.constScanLine(y)), stored.width() * 4);
            }
        });
    pictures_.emplace(key, index);
    return index;
}

QImage PreviewStore::readPicture(int index) const {
    const fs::path path = picturePath(index);
    const std::string unreadable = "プレビューの画像 " + path.string() + " を読めません。";
    QFile file(qPath(path));
    if (index < 0 || index >= static_cast<int>(pictures_.size()) || !file.open(QIODevice::ReadOnly)) {
        throw PageOutputError(unreadable);
    }
    QDataStream in(&file);
    in.setVersion(kPageStreamVersion);
    quint32 magic = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 format = 0;
    in >> magic >> width >> height >> format;
    const bool known = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    if (in.status() != QDataStream::Ok || magic != kPictureMagic || width <= 0 || height <= 0 || !known ||
        static_cast<qint64>(width) * height * 4 != file.size() - file.pos()) {
        throw PageOutputError(unreadable);
    }
    QImage image(width, height, static_cast<QImage::Format>(format));
    if (image.isNull()) {
        throw PageOutputError(unreadable);
    }
    for (int y = 0; y < height; ++y) {
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), width * 4) != width * 4) {
            throw PageOutputError(unreadable);
        }
    }
    return image;
}

void PreviewStore::addPage(const std::vector<PagePart>& parts, Extent size, int dpiX, int dpiY) {
    // The run's pages live only as long as the run: the page file is never synced to the disk, and
    // a page that could not be written whole is cut off again and not counted.
    const std::string failed = "プレビューのページ " + pagesPath().string() + " を書き込めません。";
    if (!pages_) {
        auto file = std::make_unique<QFile>(qPath(pagesPath()));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            throw PageOutputError(failed);
        }
        pages_ = std::move(file);
    }
    const qint64 start = pages_->pos();
    bool written = true;
    // The page's fields and each part's head are streamed into the store's buffer, which goes to
    // the file before each piece and at the end; a piece goes from the picture's own bytes.
    pageBytes_.resize(0);
    QDataStream out(&pageBytes_, QIODevice::WriteOnly);
    out.setVersion(kPageStreamVersion);
    const auto writeHeads = [&] {
        written = written && pages_->write(pageBytes_) == pageBytes_.size();
        pageBytes_.resize(0);
        out.device()->seek(0);
    };
    out << kPageMagic << qint32(size.width) << qint32(size.height) << qint32(dpiX) << qint32(dpiY)
        << qint32(parts.size());
    for (const PagePart& part : parts) {
        if (const auto* piece = std::get_if<QPicture>(&part)) {
            // Its length, then its bytes: the stream's form of a byte array.
            const auto bytes = static_cast<qint64>(piece->size());
            out << quint8(kPiecePart) << quint32(bytes);
            writeHeads();
            written = written && pages_->write(piece->data(), bytes) == bytes;
        } else {
            const auto& picture = std::get<StoredPicture>(part);
            out << quint8(kPicturePart) << picture.place << picture.clip.has_value()
                << picture.clip.value_or(QRect()) << qint32(picture.picture);
        }
    }
    writeHeads();
    if (out.status() != QDataStream::Ok || !written) {
        // The next page goes where this one started; should the file not be cut, it goes after
        // what was written, each page's place telling where it is.
        pages_->unsetError();
        if (pages_->resize(start)) {
            pages_->seek(start);
        }
        throw PageOutputError(failed);
    }
    pageSpans_.emplace_back(start, pages_->pos());
}

RecordedPage PreviewStore::page(int index) const {
    if (index < 0 || index >= pageCount()) {
        throw PageOutputError("プレビューに " + std::to_string(index + 1) + " ページ目はありません。");
    }
    const fs::path path = pagesPath();
    QFile file(qPath(path));
    const std::string unreadable = "プレビューのページ " + path.string() + " (" + std::to_string(index + 1) +
                                   " ページ目) を読めません。";
    const auto [start, end] = pageSpans_[static_cast<std::size_t>(index)];
    if (!file.open(QIODevice::ReadOnly) || !file.seek(start)) {
        throw PageOutputError(unreadable);
    }
    const QByteArray bytes = file.read(end - start);
    if (bytes.size() != end - start) {
        throw PageOutputError(unreadable);
    }
    QDataStream in(bytes);
    in.setVersion(kPageStreamVersion);
    quint32 magic = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 dpiX = 0;
    qint32 dpiY = 0;
    qint32 count = 0;
    in >> magic >> width >> height >> dpiX >> dpiY >> count;
    if (in.status() != QDataStream::Ok || magic != kPageMagic || width <= 0 || height <= 0 || dpiX <= 0 ||
        dpiY <= 0 || count < 0) {
        throw PageOutputError(unreadable);
    }
    RecordedPage page;
    page.size = {width, height};
    page.dpiX = dpiX;
    page.dpiY = dpiY;
    // A picture drawn many times on the page is read once and shared by its places.
    std::map<int, QImage> read;
    for (qint32 i = 0; i < count; ++i) {
        quint8 kind = 0;
        in >> kind;
        if (kind == kPiecePart) {
            QByteArray data;
            in >> data;
            QPicture piece;
            // The picture checks its own format and stays null when the data is not one.
            if (in.status() == QDataStream::Ok && !data.isEmpty()) {
                piece.setData(data.constData(), static_cast<uint>(data.size()));
            }
            if (piece.isNull()) {
                throw PageOutputError(unreadable);
            }
            page.parts.emplace_back(std::move(piece));
        } else if (kind == kPicturePart) {
            PagePicture picture;
            bool clipped = false;
            QRect clip;
            qint32 stored = -1;
            in >> picture.place >> clipped >> clip >> stored;
            if (in.status() != QDataStream::Ok) {
                throw PageOutputError(unreadable);
            }
            if (clipped) {
                picture.clip = clip;
            }
            auto it = read.find(stored);
            if (it == read.end()) {
                it = read.emplace(stored, readPicture(stored)).first;
            }
            picture.image = it->second;
            page.parts.emplace_back(std::move(picture));
        } else {
            throw PageOutputError(unreadable);
        }
    }
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        throw PageOutputError(unreadable);
    }
    return page;
}

void RecordedPage::play(QPainter& painter) const {
    for (const auto& part : parts) {
        if (const auto* piece = std::get_if<QPicture>(&part)) {
            // A piece holds only what its drawing changed from the state a painter starts with on
            // it (a black pen is never written when the pen was black already): it is played from
            // that state, not from the state of the painter playing it, whose pen and brush a
            // window takes from its palette.
            painter.save();
            painter.setPen(QPen());
            painter.setBrush(QBrush());
            painter.setFont(QFont());
            painter.setBackground(QBrush(Qt::white));
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.setBrushOrigin(0, 0);
            painter.setOpacity(1.0);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawPicture(0, 0, *piece);
            painter.restore();
            continue;
        }
        const auto& picture = std::get<PagePicture>(part);
        painter.save();
        if (picture.clip) {
            painter.setClipRect(*picture.clip, Qt::IntersectClip);
        }
        // A zoomed page draws the picture smoothly from the pixels kept for its place.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture.place, picture.image);
        painter.restore();
    }
}

// The canvas of a page being recorded: every drawing but a picture goes into the current vector
// piece; a picture closes the piece and is kept by the store, once per image and size, and the
// next drawing opens a new piece. Pen, brush, font and clip are the canvas's, handed to the piece's
// painter canvas at every call.
class PreviewSink::PageCanvas final : public Canvas {
public:
    PageCanvas(PreviewStore& store, int dpi, Extent size, std::shared_ptr<PainterFonts> fonts)
        : store_(store), dpi_(dpi), size_(size), fonts_(std::move(fonts)) {
        shareDesignWidths(std::shared_ptr<DesignWidths>(fonts_, &fonts_->designWidths()));
    }
    ~PageCanvas() override { closePiece(); }
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    int dpiX() const override { return dpi_; }
    int dpiY() const override { return dpi_; }

    void fillRect(const Rect& rect) override { piece().fillRect(rect); }
    void polyline(const std::vector<Point>& points) override { piece().polyline(points); }
    void line(Point from, Point to) override { piece().line(from, to); }
    void ellipse(const Rect& rect) override { piece().ellipse(rect); }
    void textRect(const Rect& clip, int x, int y, std::string_view text) override {
        piece().textRect(clip, x, y, text);
    }
    void drawText(const Rect& rect, std::string_view text, unsigned flags) override {
        piece().drawText(rect, text, flags);
    }
    Extent textExtent(std::string_view text) override { return piece().textExtent(text); }
    void stretchDraw(const Rect& rect, const QImage& image) override { keep(rect, image, {}); }
    // A part of a picture is kept as the store keeps the whole one: once per image, part and size,
    // however many places draw it.
    void stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source) override {
        if (source.width() > 0 && source.height() > 0) {
            keep(rect, image, QRect(source.left, source.top, source.width(), source.height()));
        }
    }

    // The page's parts in drawing order; the canvas is empty afterwards.
    std::vector<PreviewStore::PagePart> takeParts() {
        closePiece();
        return std::move(parts_);
    }

private:
    void keep(const Rect& rect, const QImage& image, const QRect& source) {
        if (image.isNull() || rect.width() <= 0 || rect.height() <= 0) {
            return;
        }
        closePiece();
        PreviewStore::StoredPicture picture;
        picture.place = QRect(rect.left, rect.top, rect.width(), rect.height());
        if (const std::optional<Rect>& c = clipRect()) {
            picture.clip = QRect(c->left, c->top, c->width(), c->height());
        }
        picture.picture = store_.addPicture(image, picture.place.size(), source);
        parts_.emplace_back(std::move(picture));
    }

    Canvas& piece() {
        if (!inner_) {
            picture_ = QPicture();
            picture_.setBoundingRect(QRect(0, 0, size_.width, size_.height));
            if (!painter_.begin(&picture_)) {
                throw PageOutputError("プレビューのページを開始できません。");
            }
            inner_ = std::make_unique<PainterCanvas>(painter_, dpi_, dpi_, 0, 0, fonts_);
        }
        inner_->setPen(pen());
        inner_->setBrush(brush());
        inner_->setFont(font());
        inner_->setCharacterExtra(characterExtra());
        inner_->setClipRect(clipRect());
        return *inner_;
    }
    void closePiece() {
        if (!inner_) {
            return;
        }
        inner_.reset();
        painter_.end();
        // The page's bounds are the sheet's, whatever was drawn on it.
        picture_.setBoundingRect(QRect(0, 0, size_.width, size_.height));
        parts_.emplace_back(std::move(picture_));
        picture_ = QPicture();
    }

    PreviewStore& store_;
    int dpi_;
    Extent size_;
    std::vector<PreviewStore::PagePart> parts_;
    QPicture picture_;
    QPainter painter_;
    std::shared_ptr<PainterFonts> fonts_;  // the run's
    std::unique_ptr<PainterCanvas> inner_;
};

PreviewSink::PreviewSink(PreviewStore& store, int dpi) : store_(store), dpi_(dpi) {}

PreviewSink::~PreviewSink() {
    abort();
}

void PreviewSink::storePage() {
    if (canvas_) {
        const std::unique_ptr<PageCanvas> done = std::move(canvas_);
        store_.addPage(done->takeParts(), pageSize_, dpi_, dpi_);
    }
}

void PreviewSink::begin(const PageSetup& setup) {
    pageSize_ = {tenthMmToPixels(setup.widthTenthMm, dpi_), tenthMmToPixels(setup.heightTenthMm, dpi_)};
    canvas_ = std::make_unique<PageCanvas>(store_, dpi_, pageSize_, fonts_);
}

Canvas& PreviewSink::canvas() {
    if (!canvas_) {
        throw PageOutputError("プレビューのページが始まっていません。");
    }
    return *canvas_;
}

void PreviewSink::newPage() {
    storePage();
    canvas_ = std::make_unique<PageCanvas>(store_, dpi_, pageSize_, fonts_);
}

void PreviewSink::finish() {
    storePage();
}

void PreviewSink::abort() {
    canvas_.reset();
}

}  // namespace print
