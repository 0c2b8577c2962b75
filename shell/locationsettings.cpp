/*
 * Lets the user correct the stored master location after a failure and saves the new one.
 * OfferLocationSettings asks first and then runs the dialog, whose text box holds the only working
 * state: it is filled from the settings file, the folder and server buttons merely rewrite its
 * text, and OK parses, checks and stores it. The dialog is accepted only after the store has
 * succeeded, so an accepted result means the settings were written.
 */
#include "shell/locationsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

#include "core/location.h"
#include "core/settingsfile.h"
#include "core/ui/entrybox.h"
#include "core/ui/folderdialog.h"
#include "core/ui/serveraddressdialog.h"
#include "platform/db/location.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace shell {

TFrmLocSet::TFrmLocSet(std::filesystem::path settingsFile, std::filesystem::path programFolder,
                       const std::string& failure, QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile)), programFolder_(std::move(programFolder)) {
    setWindowTitle(ui::qs("初期設定 - ﾏｽﾀの場所"));
    std::string shown = failure;
    // Removes only the leading line breaks, which would show as blank lines at the top of the
    // label; "\r\n\r\nA\r\nB" becomes "A\r\nB".
    while (shown.starts_with("\r\n")) {
        shown.erase(0, 2);
    }
    LbFailure = new QLabel(ui::qs(shown), this);
    LbFailure->setWordWrap(true);
    eMstDir = new QLineEdit(this);
    eMstDir->setObjectName(QStringLiteral("eMstDir"));
    // Uses the member, because the parameter settingsFile was moved from in the initialiser list.
    eMstDir->setText(ui::qs(core::SettingsFile(settingsFile_).AliasTbl()));
    BtnFolder = new QPushButton(ui::qs("参照..."), this);
    BtnServer = new QPushButton(ui::qs("ｻｰﾊﾞｰ..."), this);
    BtnOk = new QPushButton(ui::qs("OK"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(ui::qs("ｷｬﾝｾﾙ"), this);
    // Push buttons in a QDialog are auto-default, so one of these would take over the Enter key
    // once focused. With that off, Enter stays with OK.
    for (QPushButton* b : {BtnFolder, BtnServer, BtnCancel}) {
        b->setAutoDefault(false);
    }
    connect(BtnFolder, &QPushButton::clicked, this, [this] {
        std::string folder = eMstDir->text().toStdString();
        // `folder` goes in as the box's text and comes back as the choice; a cancelled dialog
        // leaves the box alone.
        if (core::BrowseFolder(this, folder, {})) {
            eMstDir->setText(ui::qs(db::Location::folderAt(folder).kept()));
        }
    });
    connect(BtnServer, &QPushButton::clicked, this, [this] {
        // The box's text, read as the dialog's starting address.
        db::Location address = db::Location::parse(eMstDir->text().toStdString());
        if (core::ChooseServerAddress(this, address)) {
            eMstDir->setText(ui::qs(address.kept()));
        }
    });
    // Connected to the check and not straight to accept, so that a refused entry keeps the dialog
    // open.
    connect(BtnOk, &QPushButton::clicked, this, &TFrmLocSet::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* edit = new QHBoxLayout;
    edit->addWidget(new QLabel(ui::qs("ﾏｽﾀ"), this));
    edit->addWidget(eMstDir, 1);
    edit->addWidget(BtnFolder);
    edit->addWidget(BtnServer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbFailure);
    layout->addLayout(edit);
    layout->addLayout(buttons);
    // Comes after the layouts are filled, since the height hint is calculated from them.
    resize(560, sizeHint().height());
    core::KeysOnOpen(eMstDir);
}

// Each refusal or failure returns before accept, leaving the dialog open with the text as typed.
void TFrmLocSet::BtnOkClick() {
    // The place as typed, read here.
    const db::Location typed = db::Location::parse(eMstDir->text().toStdString());
    if (typed.isServer()) {
        if (const auto refusal = core::ServerAddressRefusal(typed)) {
            core::RefuseEntry(eMstDir, *refusal);
            return;
        }
    } else {
        std::error_code ec;
        // The absolute form serves the check and the message only; what is stored below is
        // `typed`, so a relative entry stays relative in the settings.
        const db::Location folder = core::AbsoluteLocation(programFolder_, typed);
        const auto path = folder.filesFolder();
        // `path` may be empty and must be tested before it is dereferenced. The error code keeps
        // an unreachable folder from throwing; it is refused like a missing one.
        if (!path || !std::filesystem::is_directory(*path, ec)) {
            core::RefuseEntry(eMstDir, "\r\nﾌｫﾙﾀﾞが見つかりません。\r\n" + folder.shown());
            return;
        }
    }
    // A failed save is reported here and does not leave the slot as an exception; the user can try
    // again or cancel.
    try {
        core::SettingsFile(settingsFile_).setAliasTbl(typed);
    } catch (const std::exception& e) {
        ui::messageBox(std::string("\r\n") + e.what(), ui::MessageKind::Error);
        return;
    }
    accept();
}

// True only when a location was saved. Declining the question and cancelling the dialog both give
// false, so the caller cannot tell them apart.
bool OfferLocationSettings(const std::string& failure, const std::filesystem::path& settingsFile,
                           const std::filesystem::path& programFolder) {
    if (ui::messageBox(failure + "\r\n\r\n初期設定でﾏｽﾀの場所を変更しますか？", ui::MessageKind::Error,
                       ui::Buttons::YesNo) != ui::Answer::Yes) {
        return false;
    }
    TFrmLocSet dialog(settingsFile, programFolder, failure);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace shell
