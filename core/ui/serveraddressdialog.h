// "ｻｰﾊﾞｰの指定": enters the address of a database server as a location of tables.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

// Builds a server address from its parts (host or socket folder, port, database, user, schema,
// TLS mode) and shows the address it makes. Never asks for a password: the dialog says where a
// password belongs instead. "接続ﾃｽﾄ" opens the address once and says what the server answered.
class ServerAddressDialog : public QDialog {
    Q_OBJECT
public:
    // Opens a location and throws with the reason when it cannot (the default opens the database).
    using Probe = std::function<void(const std::string& address)>;

    explicit ServerAddressDialog(const std::string& address, QWidget* parent = nullptr, Probe probe = {});

    // The address the parts make now.
    std::string address() const;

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
bool ChooseServerAddress(QWidget* owner, std::string& address);

}  // namespace core
