#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/serverwaitsign.h"
#include "platform/db/location.h"
#include "platform/db/session.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The master converter's only window: the kinds of master to convert, the source folder of DOS
// files or older tables and the target folder of the current master tables.
namespace zolmconv {

inline constexpr std::string_view kTitle = "ﾏｽﾀ変換";

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QGroupBox* GroupBox2 = nullptr;  // "変換ファイル選択"
    QListWidget* ClFile = nullptr;   // the thirteen kinds
    QPushButton* BtAll = nullptr;    // "全て選択"
    QPushButton* BtClear = nullptr;  // "選択解除"
    QGroupBox* GroupBox1 = nullptr;  // "変換フォルダ 設定"
    QLabel* Label4 = nullptr;
    QLineEdit* EdSrc = nullptr;
    QPushButton* BtFolder1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EdDis = nullptr;
    QPushButton* BtFolder2 = nullptr;
    QPushButton* BtServer2 = nullptr;  // "ｻｰﾊﾞｰ...": a server location as the target
    QLabel* Label1 = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;

    // Session1 holds the alias "zolt1" of the target folder, Session2 "zolt2" of the source folder.
    db::Session Session1{"Session1"};
    db::Session Session2{"Session2"};

    // The masters' location of this workstation (ze80.ini of the program folder): the server
    // dialog of the target starts from its server, database and user.
    db::Location MasterLocation;

    // The desktop's folder browser; replaceable so that the window runs without a person.
    std::function<bool(QWidget* owner, std::string& folder, std::string_view title)> BrowseFolder;

    void BtOkClick();
    void BtCancelClick();
    void BtFolder1Click(QObject* Sender);
    void BtAllClick(QObject* Sender);
    void ClFileClickCheck();

    // Whether kind k is ticked.
    bool ticked(int kind) const;
    void setTicked(int kind, bool on);
    // The lines of the last run's log.
    const std::vector<std::string>& runLog() const { return log_; }

private:
    void showLog(bool failed);
    std::vector<std::string> log_;
    // The sign that the converter waits on a server target, while its window lives.
    core::ServerWaitSign waitSign_;
};

}  // namespace zolmconv
