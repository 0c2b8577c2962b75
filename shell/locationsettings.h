// "初期設定 - ﾏｽﾀの場所": changes the master location when the program cannot start on it.
#pragma once

#include <QDialog>
#include <filesystem>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// The master location of the settings file, offered when the data module cannot open it at start
// (a server that does not answer, say): the edit with "参照..." for a folder and "ｻｰﾊﾞｰ..." for a
// server address; OK writes the settings file's "AliasTbl", as the environment settings do.
class TFrmLocSet : public QDialog {
    Q_OBJECT
public:
    TFrmLocSet(std::filesystem::path settingsFile, std::filesystem::path programFolder,
               const std::string& failure, QWidget* parent = nullptr);

    QLabel* LbFailure = nullptr;
    QLineEdit* eMstDir = nullptr;
    QPushButton* BtnFolder = nullptr;
    QPushButton* BtnServer = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOkClick();

private:
    std::filesystem::path settingsFile_;
    std::filesystem::path programFolder_;
};

// Shows `failure` and asks whether to change the master location; true when the user changed it
// (the start-up then tries again).
bool OfferLocationSettings(const std::string& failure, const std::filesystem::path& settingsFile,
                           const std::filesystem::path& programFolder);

}  // namespace shell
