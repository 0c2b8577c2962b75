// "ｻｰﾊﾞｰの指定": enters the address of a database server as a location of tables.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/location.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

// What the address names, which the schema's caption says: the masters' location (schema
// "master"), one item master's (a schema of its own), or the database an office is copied into
// (no schema: the copy names one per location).
enum class AddressUse { Masters, ItemMaster, CopyTarget };

// Builds a server address from its parts (host or socket folder, port, database, user, schema,
// TLS mode) and shows the address it makes. Never asks for a password: the dialog says where a
// password belongs instead. "接続ﾃｽﾄ" opens the address once and says what the server answered.
class ServerAddressDialog : public QDialog {
    Q_OBJECT
public:
    // Opens a location and throws with the reason when it cannot (the default opens the database).
    using Probe = std::function<void(const db::Location& address)>;

    // Starts from the parts of `address` (an empty form for anything but a readable address).
    explicit ServerAddressDialog(const db::Location& address, QWidget* parent = nullptr, Probe probe = {},
                                 AddressUse use = AddressUse::Masters);

    // The address the parts make now.
    db::Location address() const;

    QLineEdit* EdHost = nullptr;
    QLineEdit* EdPort = nullptr;
    QLineEdit* EdDatabase = nullptr;
    QLineEdit* EdUser = nullptr;
    QLineEdit* EdSchema = nullptr;
    QComboBox* CbSslMode = nullptr;
    QLineEdit* EdOptions = nullptr;
    QLabel* LbAddress = nullptr;
    QPushButton* BtnTest = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnTestClick();
    void BtnOkClick();

private:
    void showAddress();
    Probe probe_;
};

// Shows the dialog with `address` (a server address, or anything else for an empty form); true
// and the new address in `address` when the user confirms a good one.
bool ChooseServerAddress(QWidget* owner, db::Location& address, AddressUse use = AddressUse::Masters);

// The address a dialog for `use` starts from: `current` when it is a server address, else the
// office's server as `model` (the masters' address) names it (host, port, database, user,
// encryption) with `schema` in place of its schema; empty when neither is an address.
db::Location StartingAddress(const db::Location& current, const db::Location& model, std::string_view schema);

}  // namespace core
