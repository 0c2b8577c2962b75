/*
 * Edits a server address as separate fields and puts them together again whenever one changes.
 * address() is the single place where the fields become a location: the preview label, the
 * connection test and OK all go through it. Both buttons first let ServerAddressRefusal judge the
 * address, and only the test actually contacts the server. The two free functions wrap the dialog
 * for callers and choose what it starts with.
 */
#include "core/ui/serveraddressdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/location.h"
#include "core/serverwords.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace core {

namespace {

std::string trimmedText(const QString& text) {
    return ui::str(text.trimmed());
}

// The combo box is filled in this order and its index is used to look up the mode here, so the two
// must stay in step. Entry 0, the empty string, stands for no mode given.
constexpr const char* kSslModes[] = {"", "disable", "prefer", "require", "verify-ca", "verify-full"};

const char* schemaCaption(AddressUse use) {
    switch (use) {
        case AddressUse::ItemMaster:
            return "ｽｷｰﾏ（品名ﾏｽﾀごとに1つ: hin1, hin2 …）";
        case AddressUse::CopyTarget:
            return "ｽｷｰﾏ（空欄: ｺﾋﾟｰが master, hin1 … を作ります）";
        case AddressUse::Masters:
            break;
    }
    return "ｽｷｰﾏ（ﾏｽﾀは master）";
}

}  // namespace

ServerAddressDialog::ServerAddressDialog(const db::Location& address, QWidget* parent, Probe probe,
                                         AddressUse use)
    : QDialog(parent), probe_(std::move(probe)) {
    setWindowTitle(ui::qs("ｻｰﾊﾞｰの指定"));
    // A probe reports failure only by throwing; whatever opening the database returns is not kept.
    if (!probe_) {
        probe_ = [](const db::Location& location) { db::Database::open(location); };
    }
    auto* form = new QFormLayout;
    // Creates one field, stores it in the given member and adds its row, so the order of the calls
    // below is the order on screen. Each change of text refreshes the preview, which reads all
    // fields and writes LbAddress; no text may therefore be set until all of them exist.
    const auto edit = [this, form](QLineEdit*& into, const char* name, const char* caption) {
        into = new QLineEdit(this);
        into->setObjectName(QString::fromLatin1(name));
        form->addRow(ui::qs(caption), into);
        connect(into, &QLineEdit::textChanged, this, &ServerAddressDialog::showAddress);
    };
    edit(EdHost, "EdHost", "ﾎｽﾄ名（またはｿｹｯﾄのﾌｫﾙﾀﾞ）");
    edit(EdPort, "EdPort", "ﾎﾟｰﾄ（空欄: 5432）");
    edit(EdDatabase, "EdDatabase", "ﾃﾞｰﾀﾍﾞｰｽ名");
    edit(EdUser, "EdUser", "ﾕｰｻﾞｰ名（空欄: ﾛｸﾞｲﾝ名）");
    edit(EdSchema, "EdSchema", schemaCaption(use));
    CbSslMode = new QComboBox(this);
    CbSslMode->setObjectName(QStringLiteral("CbSslMode"));
    for (const char* mode : kSslModes) {
        CbSslMode->addItem(*mode == 0 ? ui::qs("指定なし") : QString::fromLatin1(mode));
    }
    form->addRow(ui::qs("暗号化 (sslmode)"), CbSslMode);
    // Connected only after the list is filled: adding the first item changes the current index,
    // and the preview would then run before EdOptions and LbAddress are created.
    connect(CbSslMode, &QComboBox::currentIndexChanged, this, &ServerAddressDialog::showAddress);
    edit(EdOptions, "EdOptions", "その他の接続ｵﾌﾟｼｮﾝ");

    LbAddress = new QLabel(this);
    LbAddress->setObjectName(QStringLiteral("LbAddress"));
    LbAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LbAddress->setWordWrap(true);
    auto* note = new QLabel(ui::qs("ﾊﾟｽﾜｰﾄﾞはここには入力しません。ﾊﾟｽﾜｰﾄﾞが必要なｻｰﾊﾞｰでは、"
                                   "各ﾕｰｻﾞｰのﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) に書いてください。"),
                            this);
    note->setWordWrap(true);

    BtnTest = new QPushButton(ui::qs("接続ﾃｽﾄ"), this);
    BtnOk = new QPushButton(ui::qs("OK"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(ui::qs("ｷｬﾝｾﾙ"), this);
    connect(BtnTest, &QPushButton::clicked, this, &ServerAddressDialog::BtnTestClick);
    connect(BtnOk, &QPushButton::clicked, this, &ServerAddressDialog::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnTest);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(ui::qs("ｱﾄﾞﾚｽ:"), this));
    layout->addWidget(LbAddress);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // When the address cannot be taken apart, the fields stay blank. A mode that is not in the
    // list leaves the box on its first entry; "require" selects index 3.
    if (const auto parts = ParseServerAddress(address)) {
        EdHost->setText(ui::qs(parts->host));
        EdPort->setText(ui::qs(parts->port));
        EdDatabase->setText(ui::qs(parts->database));
        EdUser->setText(ui::qs(parts->user));
        EdSchema->setText(ui::qs(parts->schema));
        EdOptions->setText(ui::qs(parts->options));
        for (int i = 0; i < CbSslMode->count(); ++i) {
            if (parts->sslmode == kSslModes[i]) {
                CbSslMode->setCurrentIndex(i);
            }
        }
    }
    // Setting fields to the text they already hold sends no signal, so an empty form needs this
    // call to get its first preview.
    showAddress();
    EdHost->setFocus();
}

// Blanks around each entry are dropped, so a field holding only spaces counts as empty.
db::Location ServerAddressDialog::address() const {
    ServerAddressParts parts;
    parts.host = trimmedText(EdHost->text());
    parts.port = trimmedText(EdPort->text());
    parts.database = trimmedText(EdDatabase->text());
    parts.user = trimmedText(EdUser->text());
    parts.schema = trimmedText(EdSchema->text());
    const int mode = CbSslMode->currentIndex();
    // Covers both the first entry and -1, the index of a combo box without a selection; index 3
    // gives "require".
    parts.sslmode = mode > 0 ? kSslModes[mode] : "";
    parts.options = trimmedText(EdOptions->text());
    // What the user typed into the parts is read here.
    return db::Location::parse(ComposeServerAddress(parts));
}

void ServerAddressDialog::showAddress() {
    LbAddress->setText(ui::qs(address().shown()));
}

// The address is taken once, so the one that is checked, tried and named in the message is the
// same. The dialog stays open whatever the outcome.
void ServerAddressDialog::BtnTestClick() {
    const db::Location location = address();
    if (const auto refusal = ServerAddressRefusal(location)) {
        ui::messageBox(*refusal, ui::MessageKind::Warning);
        return;
    }
    // The reason is carried out of the block so that the hourglass is gone before a message box
    // opens.
    std::string failure;
    {
        ui::HourGlass hourGlass;
        try {
            probe_(location);
        } catch (const std::exception& e) {
            failure = ServerFailureReason(e);
        }
    }
    if (!failure.empty()) {
        ui::messageBox("\r\nｻｰﾊﾞｰに接続できません。\r\n" + location.shown() + "\r\n" + failure,
                       ui::MessageKind::Error);
        return;
    }
    ui::messageBox("\r\nｻｰﾊﾞｰに接続できました。\r\n" + location.shown(), ui::MessageKind::Information);
}

// A successful test is not required: an address that is well formed is accepted even if its server
// cannot be reached.
void ServerAddressDialog::BtnOkClick() {
    if (const auto refusal = ServerAddressRefusal(address())) {
        ui::messageBox(*refusal, ui::MessageKind::Warning);
        EdDatabase->setFocus();
        return;
    }
    accept();
}

// `address` is written only after OK, so cancelling leaves the caller's value as it was. The empty
// probe selects the dialog's default one.
bool ChooseServerAddress(QWidget* owner, db::Location& address, AddressUse use) {
    ServerAddressDialog dialog(address.isServer() ? address : db::Location(), owner, {}, use);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    address = dialog.address();
    return true;
}

// `schema` is used only when the address is derived from `model`; a `current` that is already a
// server address keeps its own schema.
db::Location StartingAddress(const db::Location& current, const db::Location& model,
                             std::string_view schema) {
    if (current.isServer()) {
        return current;
    }
    if (ParseServerAddress(model)) {
        return model.withSchema(schema);
    }
    return {};
}

}  // namespace core
