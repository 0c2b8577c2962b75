/*
 * Lets the user walk through the folders and make a new one. The current folder is the list's
 * directory_, and list entries, the drive box and a newly made folder all change it through
 * setDirectory(). That rebuilds the list and emits Change, on which DList1Change() updates the
 * label and selects the matching drive.
 */
#include "core/ui/tfrmfld.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "platform/ui/messagebox.h"

namespace {

// Each entry carries its full path under this role; its text is an indented name and cannot be
// used as a path.
constexpr int kPathRole = Qt::UserRole;

QString cleanFolder(const QString& folder) {
    // Makes the path absolute and resolves ".." in the text, so "/home/a/../b/" becomes "/home/b"
    // and equal folders compare equal.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The folders that stand for the system's drives: the root and the mounted volumes.
QStringList driveRoots() {
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The root is already in the list and turns up among the mounted volumes again, so known
        // paths are skipped.
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) {
            roots << volume.rootPath();
        }
    }
    roots.sort();
    return roots;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    // The path is copied into a string that lives until setDirectory() returns; the call clears
    // the list and with it the activated item.
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setDirectory(item->data(kPathRole).toString().toStdString()); });
    // No one can be connected to Change yet, which is why TFrmFld calls DList1Change() itself
    // after connecting.
    setDirectory(QDir::currentPath().toStdString());
}

void TDirectoryListBox::setDirectory(std::string_view folder) {
    QString path = cleanFolder(QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size())));
    // Climbs to the nearest existing folder: if just "/data" exists, "/data/new/x" goes to
    // "/data/new" and then to "/data". The root test ends the loop in any case.
    while (!QFileInfo(path).isDir() && !QDir(path).isRoot()) {
        path = cleanFolder(path + "/..");
    }
    const bool changed = path != directory_;
    directory_ = path;
    // The list is read again even for the same folder. Change is emitted last and just for a new
    // path, so its receivers find the folder and the list up to date.
    Update();
    if (changed) {
        emit Change();
    }
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
        setDirectory(currentItem()->data(kPathRole).toString().toStdString());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::Update() {
    clear();
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);

    // The chain from the root to the current folder, each level indented one step further.
    QStringList chain;
    // Walks upwards and prepends, so "/home/a" gives "/", "/home", "/home/a". A failing cdUp()
    // also ends the walk.
    for (QDir dir(directory_);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp()) {
            break;
        }
    }
    int level = 0;
    for (const QString& path : chain) {
        // fileName() is empty for the root, which is therefore shown by its path.
        const QString name = QDir(path).isRoot() ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(open, QString(level * 2, ' ') + name, this);
        item->setData(kPathRole, path);
        ++level;
    }
    // At this point the last entry is the current folder; once the sub-folders are added it no
    // longer is.
    setCurrentRow(count() - 1);

    const QDir current(directory_);
    for (const QString& name :
         current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        // level now equals the length of the chain, so sub-folders stand one step deeper: under
        // "/home/a", itself indented by 4 blanks, they get 6.
        auto* item = new QListWidgetItem(closed, QString(level * 2, ' ') + name, this);
        item->setData(kPathRole, current.absoluteFilePath(name));
    }
}

TFrmFld::TFrmFld(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("ﾌｫﾙﾀﾞ選択"));
    resize(320, 360);

    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    DList1 = new TDirectoryListBox(this);
    DriveCB1 = new QComboBox(this);
    DriveCB1->addItems(driveRoots());
    Button1 = new QPushButton("OK", this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    Button3 = new QPushButton(QString::fromUtf8("ﾌｫﾙﾀﾞの作成"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DList1, 1);
    layout->addWidget(DriveCB1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TFrmFld::Button3Click);
    connect(DList1, &TDirectoryListBox::Change, this, &TFrmFld::DList1Change);
    connect(DriveCB1, &QComboBox::activated, this, &TFrmFld::DriveCB1Change);
    DList1Change();
}

void TFrmFld::DList1Change() {
    const QString folder = QString::fromStdString(DList1->Directory());
    Label1->setText(folder);
    // The drive list shows the volume that holds the folder: the longest root that contains it.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < DriveCB1->count(); ++i) {
        QString root = DriveCB1->itemText(i);
        // The closing slash keeps "/mnt/a" from matching the folder "/mnt/ab".
        const QString prefix = root.endsWith('/') ? root : root + '/';
        // For "/mnt/usb/docs" both "/" and "/mnt/usb" match, and the second wins with length 8
        // against 1.
        if ((folder == root || folder.startsWith(prefix)) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0) {
        // Setting the index in code does not emit activated(), so DriveCB1Change() does not run
        // and throw the list back to the drive's root.
        DriveCB1->setCurrentIndex(best);
    }
}

void TFrmFld::DriveCB1Change(int index) {
    if (index >= 0) {
        DList1->setDirectory(DriveCB1->itemText(index).toStdString());
    }
}

void TFrmFld::Button3Click() {
    std::string folder = Label1->text().toStdString();
    // The input box starts with the shown folder and a slash, ready for the new name; the root
    // already ends with one.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    const std::optional<std::string> entered =
        ui::inputBox("新規ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ名を入力して下さい", folder);
    if (!entered) {
        return;
    }
    // A bare name is taken inside the folder shown, not in the process's working folder.
    std::filesystem::path path(*entered);
    // An absolute path is taken as entered. Empty input is left out, as joining it would name the
    // shown folder itself.
    if (!entered->empty() && path.is_relative()) {
        path = std::filesystem::path(DList1->Directory()) / path;
    }
    std::error_code error;
    // Makes one level only, so a missing parent is a failure. The result is also false, without an
    // error, when the folder already exists; the test below tells these cases apart.
    const bool made = !entered->empty() && std::filesystem::create_directory(path, error);
    if (made) {
        DList1->setDirectory(path.string());
        DList1->Update();
        return;
    }
    std::error_code probe;
    // If the test itself fails, exists() returns false and the general message is shown.
    const bool exists = !entered->empty() && std::filesystem::exists(path, probe);
    ui::messageBox(exists ? "ﾌｫﾙﾀﾞが既に存在します" : "ﾌｫﾙﾀﾞを作成できません", ui::MessageKind::Error);
}
