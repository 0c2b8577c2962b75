#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/serverwaitsign.h"
#include "platform/db/location.h"
#include "platform/db/session.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

// The migration tool's only window: the three folders of an old installation copied here, and OK
// to move its item masters, masters and report files into the current installation.
namespace zolmigr {

inline constexpr std::string_view kTitle = "ﾏｽﾀ変換";

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* EdData0 = nullptr;  // old management folder
    QLabel* Label9 = nullptr;
    QLineEdit* EdData1 = nullptr;  // old master folder
    QLabel* Label10 = nullptr;
    QLineEdit* EdRep = nullptr;           // old report folder
    QToolButton* SpeedButton1 = nullptr;  // "参照...", takes no focus
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    QStatusBar* StBar1 = nullptr;

    // Session1 knows "zolt30", Session2 "zolt40", Session3 "zolt31" and "zolt51", Session4
    // "zolt41" and "zolt61". The run's tables belong to Session4.
    db::Session Session1{"Session1"};
    db::Session Session2{"Session2"};
    db::Session Session3{"Session3"};
    db::Session Session4{"Session4"};

    // The desktop's folder browser; replaceable so that the window runs without a person.
    std::function<bool(QWidget* owner, std::string& folder, std::string_view title)> BrowseFolder;
    // The folder of ze80.ini and of the aliases at start: the settings folder unless a test says.
    std::string programFolder;

    void FormCreate();
    void FormClose();
    void SpeedButton1Click();
    void BtOkClick();
    void BtCancelClick();

    // The lines of the last run's log.
    const std::vector<std::string>& runLog() const { return log_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Points an alias of the session that knows it at a folder, with its network control folder.
    void pointAlias(std::string_view alias, const db::Location& place);
    void setStatus(const std::string& text);
    // The closing box: `result` heads it after a run that went through.
    void showLog(bool failed, const std::string& result = {});

    std::vector<std::string> log_;
    bool closed_ = false;
    // The sign that the migration waits on a server master location, while its window lives.
    core::ServerWaitSign waitSign_;
};

}  // namespace zolmigr
