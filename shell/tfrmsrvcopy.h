// "ﾏｽﾀのｺﾋﾟｰ (ｻｰﾊﾞｰ/ﾌｫﾙﾀﾞ)": puts the masters and item masters on a server, or back into folders.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/location.h"
#include "shell/officecopy.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// Copies the master location and every item-master location into locations under one target (a
// server address or a folder), asks before replacing a target that holds tables, names what it
// copied, and, when asked, lets the program use the copies from then on.
class TFrmSrvCopy : public QDialog {
    Q_OBJECT
public:
    struct Host {
        db::Location masterLocation;  // absolute
        std::vector<ItemMasterLocation> itemMasters;
        std::filesystem::path programFolder;
        // Makes the program use the copies: the new master location and item-master locations.
        std::function<void(const db::Location& master, const std::vector<ItemMasterLocation>& items)>
            useCopies;
    };

    explicit TFrmSrvCopy(Host host, QWidget* parent = nullptr);

    QLineEdit* EdTarget = nullptr;
    QPushButton* BtnFolder = nullptr;
    QPushButton* BtnServer = nullptr;
    QCheckBox* CbUse = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnFolderClick();
    void BtnServerClick();
    void BtnOkClick();

private:
    Host host_;
};

}  // namespace shell
