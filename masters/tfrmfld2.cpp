/*
 * Lets the user pick where an item master is copied from and to, each side being either the folder
 * of its list or a server address. A server address, once set, takes precedence in Source() and
 * Destination() until the list of that side reports a change, which clears it. Button1Click
 * resolves both sides once, runs its checks on them and hands the same two locations to
 * CopyItemMaster. A refusal or a stopped copy leaves the dialog open for another choice, and a
 * finished copy accepts it.
 */
#include "masters/tfrmfld2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "core/location.h"
#include "core/ui/serveraddressdialog.h"
#include "core/ui/tfrmfld.h"
#include "masters/itemfolders.h"
#include "platform/db/location.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"

namespace masters {

TFrmFld2::TFrmFld2(QWidget* parent, db::Location currentFolder)
    : QDialog(parent), currentFolder_(std::move(currentFolder)) {
    setWindowTitle(QStringLiteral("品名ﾏｽﾀ ｺﾋﾟｰ"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("転送元"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("転送先"), this), 0, 2);
    LdName1 = new QLabel(this);
    LdName2 = new QLabel(this);
    LdName1->setWordWrap(true);
    LdName2->setWordWrap(true);
    grid->addWidget(LdName1, 1, 0);
    grid->addWidget(LdName2, 1, 2);
    DList1 = new TDirectoryListBox(this);
    DList2 = new TDirectoryListBox(this);
    grid->addWidget(DList1, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("→"), this), 2, 1);
    grid->addWidget(DList2, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("ﾌｫﾙﾀﾞの作成"), this);
    // With auto-default off, pressing Enter while this button has the focus falls through to the
    // default button OK.
    Button3->setAutoDefault(false);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setAutoDefault(false);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    resize(620, 400);

    BtnSrvSource = new QPushButton(QStringLiteral("ｻｰﾊﾞｰ..."), this);
    BtnSrvDestination = new QPushButton(QStringLiteral("ｻｰﾊﾞｰ..."), this);
    for (QPushButton* b : {BtnSrvSource, BtnSrvDestination}) {
        b->setAutoDefault(false);
    }
    grid->addWidget(BtnSrvSource, 3, 0, Qt::AlignLeft);
    grid->addWidget(BtnSrvDestination, 3, 2, Qt::AlignLeft);
    connect(BtnSrvSource, &QPushButton::clicked, this, [this] {
        // The address dialog works on a copy, so cancelling it leaves the side as it was.
        db::Location address = sourceServer_;
        if (core::ChooseServerAddress(this, address, core::AddressUse::ItemMaster)) {
            setSourceServer(address);
        }
    });
    connect(BtnSrvDestination, &QPushButton::clicked, this, [this] {
        db::Location address = destinationServer_;
        if (core::ChooseServerAddress(this, address, core::AddressUse::ItemMaster)) {
            setDestinationServer(address);
        }
    });

    // Clearing the server is what makes Source() or Destination() fall back to the list, so the
    // label and the location used change together.
    const auto follow = [](TDirectoryListBox* list, QLabel* label, db::Location& server) {
        server = {};
        label->setText(QString::fromStdString(list->Directory()));
    };
    connect(DList1, &TDirectoryListBox::Change, this,
            [this, follow] { follow(DList1, LdName1, sourceServer_); });
    connect(DList2, &TDirectoryListBox::Change, this,
            [this, follow] { follow(DList2, LdName2, destinationServer_); });
    connect(Button1, &QPushButton::clicked, this, &TFrmFld2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TFrmFld2::Button3Click);
    // The parameter has been moved from by now, so only the member may be read here. With an empty
    // or server location both lists keep their own starting folder.
    if (!currentFolder_.empty() && !currentFolder_.isServer()) {
        DList1->setDirectory(currentFolder_.kept());
        DList2->setDirectory(currentFolder_.kept());
    }
    // Called directly so that both labels are filled even when neither list was given a directory
    // above.
    follow(DList1, LdName1, sourceServer_);
    follow(DList2, LdName2, destinationServer_);
    // This must come after the two follow calls, which would clear the address again. Only the
    // source starts on the server; the destination starts on its list's folder.
    if (currentFolder_.isServer()) {
        setSourceServer(currentFolder_);
    }
}

db::Location TFrmFld2::Source() const {
    return sourceServer_.empty() ? db::Location::folderAt(DList1->Directory()) : sourceServer_;
}

db::Location TFrmFld2::Destination() const {
    return destinationServer_.empty() ? db::Location::folderAt(DList2->Directory()) : destinationServer_;
}

void TFrmFld2::setSourceServer(db::Location address) {
    sourceServer_ = std::move(address);
    LdName1->setText(QString::fromStdString(sourceServer_.shown()));
}

void TFrmFld2::setDestinationServer(db::Location address) {
    destinationServer_ = std::move(address);
    LdName2->setText(QString::fromStdString(destinationServer_.shown()));
}

// The checks run from source to destination, and nothing is written until all of them have passed.
void TFrmFld2::Button1Click() {
    const db::Location source = Source();
    if (!FolderHasItemMaster(source)) {
        ui::messageBox("転送元に品名ﾏｽﾀが存在しません", ui::MessageKind::Error);
        return;
    }
    const db::Location destination = Destination();
    if (SameFolder(source, destination)) {
        ui::messageBox("転送元と転送先が同じﾌｫﾙﾀﾞです。", ui::MessageKind::Warning);
        return;
    }
    if (FolderHasItemMaster(destination)) {
        // The master in use is refused before the overwrite question, so the user is not asked to
        // confirm something that is then turned down.
        if (SameFolder(destination, currentFolder_)) {
            ui::messageBox("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀは入れ替えできません。",
                           ui::MessageKind::Warning);
            return;
        }
        if (ui::messageBox("品名ﾏｽﾀが既に存在します。上書きしますか?", ui::MessageKind::Confirmation,
                           ui::Buttons::OkCancel) != ui::Answer::Ok) {
            return;
        }
    } else if (SameFolder(destination, currentFolder_)) {
        // The current location is refused as a destination even when no item master is found
        // there.
        ui::messageBox("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀは入れ替えできません。",
                       ui::MessageKind::Warning);
        return;
    }
    // The hourglass and the progress box live inside the try block, so both are gone before the
    // message about the stop appears. Exceptions other than RunStopped pass on to the caller, and
    // accept() is skipped.
    try {
        const ui::HourGlass hourGlass;
        ui::ProgressBox progress(this);
        CopyItemMaster(source, destination, &progress);
    } catch (const ui::RunStopped&) {
        ui::messageBox("\r\n転送を中止しました。転送先の品名ﾏｽﾀは元のままです。",
                       ui::MessageKind::Information);
        return;
    }
    accept();
}

// Creates a folder for the destination side, offering the destination list's folder as the text to
// edit.
void TFrmFld2::Button3Click() {
    std::string folder = db::Location::folderAt(DList2->Directory()).kept();
    const std::optional<std::string> entered =
        ui::inputBox("新規ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ名を入力して下さい", folder);
    if (!entered) {
        return;
    }
    std::filesystem::path path(*entered);
    // A relative name is placed below the destination list's folder: "new" typed while the list
    // shows "/data" gives "/data/new". An absolute path is taken as typed.
    if (!entered->empty() && path.is_relative()) {
        path = std::filesystem::path(DList2->Directory()) / path;
    }
    // With an error code, failures come back as false instead of an exception. Only the last level
    // is created, so a path whose parent is missing fails too. An empty entry skips the call and
    // ends in the message below.
    std::error_code error;
    if (!entered->empty() && std::filesystem::create_directory(path, error)) {
        DList2->setDirectory(path.string());
        DList2->Update();
        // The source list shows folders as well, so it is updated along with the destination list.
        DList1->Update();
        return;
    }
    // create_directory also returns false without an error when the folder is already there, so
    // existence is tested separately to choose the message.
    std::error_code probe;
    const bool exists = !entered->empty() && std::filesystem::exists(path, probe);
    ui::messageBox(exists ? "ﾌｫﾙﾀﾞが既に存在します" : "ﾌｫﾙﾀﾞを作成できません", ui::MessageKind::Error);
}

}  // namespace masters
