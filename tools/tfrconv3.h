// The document converter's window: two folders, a log of the run, OK and Cancel.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/db/session.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace tools {

// The window of zoldconv: converts every old estimate file of one folder into ".mi6" files in
// another. The run itself is DocumentConverter; the window gathers the folders, shows the log and
// ends the program when it closes.
class TFrConv3 : public QDialog {
    Q_OBJECT

public:
    // `programFolder` holds the settings file `ze80.ini` (the program's folder when empty).
    explicit TFrConv3(std::string programFolder = {}, QWidget* parent = nullptr);
    ~TFrConv3() override;

    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* EdData0 = nullptr;
    QToolButton* SpBtn1 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* EdData1 = nullptr;
    QToolButton* SpBtn2 = nullptr;
    QCheckBox* CbDate1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    QStatusBar* StBar1 = nullptr;

    // Its own alias list: the alias "zolt40" lives and dies with the window.
    db::Session Session1{"Session1", std::make_shared<db::Aliases>()};

    std::string FSrcDir;
    std::string FDstDir;
    std::int8_t FAmountRounding = 0;
    std::uint8_t FCostQtyMode = 0;
    std::string FMisNo;

    // The work folder as the settings file names it ("" when it names none).
    const std::string& workFolder() const { return workFolder_; }
    // What is wrong with the settings file or the work folder, nullopt when nothing.
    const std::optional<std::string>& setupProblem() const { return setupProblem_; }
    bool running() const { return running_; }

    void FormCreate();
    void SpBtn1Click(QToolButton* sender);
    void BtOkClick();
    void BtCancelClick();
    void Button1Click(QPushButton* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape does not close the window (it is the program's main window, not a question).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormClose();
    void buildControls();
    void addLogLine(const std::string& line);

    std::string programFolder_;
    std::string workFolder_;
    std::optional<std::string> setupProblem_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;
    bool closed_ = false;
};

}  // namespace tools
