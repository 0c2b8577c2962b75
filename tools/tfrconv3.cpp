/*
 * Runs a batch conversion of estimate files from one folder to another behind a fixed-size dialog.
 * The constructor builds the controls and reads the settings; OK checks the two folders, retries a
 * setup that failed, and hands the work to DocumentConverter with hooks for the log, errors,
 * events and progress. Events are handled during the run, so flags shared by the handlers keep out
 * a second run and turn a close request into a stop request. The session is closed once, by the
 * close event or the destructor, whichever comes first.
 */
#include "tools/tfrconv3.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <filesystem>

#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/ui/folderdialog.h"
#include "platform/db/location.h"
#include "platform/db/table.h"
#include "platform/os/folders.h"
#include "platform/ui/application.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"
#include "tools/docconvert.h"
#include "tools/tform1.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Also serves as the converter's error hook, so its parameters have to fit that hook as well as
// the calls here.
void showError(const std::string& text, bool beep) {
    ui::messageBox(ui::Message{text, {}, ui::MessageKind::Error, ui::Buttons::Ok, beep});
}

}  // namespace

TFrConv3::TFrConv3(std::string programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)) {
    buildControls();
    FormCreate();
    if (setupProblem_) {
        // Named once the window is on the screen; OK names it again.
        QTimer::singleShot(0, this, [this] { showError(*setupProblem_, true); });
    }
}

TFrConv3::~TFrConv3() {
    FormClose();
}

void TFrConv3::buildControls() {
    setObjectName(QStringLiteral("FrConv3"));
    setWindowTitle(QStringLiteral("見積書一括変換V6"));
    setFixedSize(672, 400);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    setFont(font);

    Label1 = new QLabel(QStringLiteral("前バージョンの見積書を新バージョンの見積書に変換します。"), this);
    Label1->setGeometry(16, 10, 640, 20);

    GroupBox1 = new QGroupBox(QStringLiteral("フォルダの指定"), this);
    GroupBox1->setGeometry(8, 34, 656, 118);
    Label8 = new QLabel(QStringLiteral("変換元フォルダ"), GroupBox1);
    Label8->setGeometry(12, 24, 96, 22);
    EdData0 = new QLineEdit(GroupBox1);
    EdData0->setObjectName(QStringLiteral("EdData0"));
    EdData0->setGeometry(110, 24, 450, 22);
    SpBtn1 = new QToolButton(GroupBox1);
    SpBtn1->setObjectName(QStringLiteral("SpBtn1"));
    SpBtn1->setText(QStringLiteral("参照..."));
    SpBtn1->setAutoRaise(true);
    SpBtn1->setFocusPolicy(Qt::NoFocus);
    SpBtn1->setGeometry(566, 24, 76, 22);
    Label9 = new QLabel(QStringLiteral("変換先フォルダ"), GroupBox1);
    Label9->setGeometry(12, 54, 96, 22);
    EdData1 = new QLineEdit(GroupBox1);
    EdData1->setObjectName(QStringLiteral("EdData1"));
    EdData1->setGeometry(110, 54, 450, 22);
    SpBtn2 = new QToolButton(GroupBox1);
    SpBtn2->setObjectName(QStringLiteral("SpBtn2"));
    SpBtn2->setText(QStringLiteral("参照..."));
    SpBtn2->setAutoRaise(true);
    SpBtn2->setFocusPolicy(Qt::NoFocus);
    SpBtn2->setGeometry(566, 54, 76, 22);
    CbDate1 = new QCheckBox(QStringLiteral("ファイルの作成日、更新日を変更しない。"), GroupBox1);
    CbDate1->setObjectName(QStringLiteral("CbDate1"));
    CbDate1->setChecked(true);
    CbDate1->setGeometry(110, 86, 400, 20);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 160, 656, 170);
    ListBox1->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = ListBox1->palette();
    palette.setColor(QPalette::Base, QColor(212, 208, 200));  // the inactive caption text colour
    ListBox1->setPalette(palette);
    ListBox1->addItem(QStringLiteral("表示領域"));

    const auto viewerButton = [this](const char* name, const char* text, int x) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setGeometry(x, 340, 48, 25);
        button->setVisible(false);
        connect(button, &QPushButton::clicked, this, [this, button] { Button1Click(button); });
        // Each button passes itself to the shared handler, which picks the table by comparing
        // pointers.
        return button;
    };
    Button1 = viewerButton("Button1", "KEN", 8);
    Button2 = viewerButton("Button2", "KBN", 60);
    Button3 = viewerButton("Button3", "MEI", 112);
    Button4 = viewerButton("Button4", "GRD", 164);

    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setGeometry(480, 340, 88, 27);
    BtOk->setDefault(true);
    BtOk->setAutoDefault(true);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    BtCancel->setGeometry(576, 340, 88, 27);

    StBar1 = new QStatusBar(this);
    StBar1->setGeometry(0, 376, 672, 24);
    StBar1->setSizeGripEnabled(false);
    auto* panel = new QLabel(StBar1);
    panel->setMinimumWidth(50);
    StBar1->addWidget(panel);

    // The browse buttons take no focus and the list takes it only by a click, so this chain names
    // just the boxes, the check box and the two push buttons.
    setTabOrder(EdData0, EdData1);
    setTabOrder(EdData1, CbDate1);
    setTabOrder(CbDate1, BtOk);
    setTabOrder(BtOk, BtCancel);
    EdData0->setFocus();

    connect(SpBtn1, &QToolButton::clicked, this, [this] { SpBtn1Click(SpBtn1); });
    connect(SpBtn2, &QToolButton::clicked, this, [this] { SpBtn1Click(SpBtn2); });
    connect(BtOk, &QPushButton::clicked, this, &TFrConv3::BtOkClick);
    connect(BtCancel, &QPushButton::clicked, this, &TFrConv3::BtCancelClick);
}

// Goes from the settings file to its work folder and on to the M8drv.DB table, and stops at the
// first thing wrong with its text in setupProblem_. It never clears an earlier problem, and one
// left standing would make it return before the alias is pointed, so a caller that repeats it must
// reset setupProblem_ first, as BtOkClick does.
void TFrConv3::FormCreate() {
    FMisNo = std::string(kStagingKey);
    workFolder_.clear();
    const std::string folder = programFolder_.empty() ? os::settingsFolder() : programFolder_;
    const fs::path iniPath = core::SettingsFile::pathIn(folder);
    // With an error code the checks below answer false on a failure instead of throwing, so an
    // unreadable path counts as not found.
    std::error_code ec;
    if (!fs::is_regular_file(iniPath, ec)) {
        setupProblem_ = "設定ファイルが見つかりません。\r\n" + iniPath.string();
    } else {
        workFolder_ = core::SettingsFile(iniPath).AliasIni();
        if (workFolder_.empty()) {
            setupProblem_ = "設定ファイルに作業フォルダ (AliasIni) がありません。\r\n" + iniPath.string();
        } else if (!fs::is_directory(workFolder_, ec)) {
            setupProblem_ = "作業フォルダが見つかりません。\r\n" + workFolder_;
        }
    }
    if (setupProblem_) {
        return;
    }
    // A folder by the check above, whatever its name reads like.
    Session1.point(kConverterAlias, db::Location::folderAt(workFolder_));
    // A failure here becomes the setup problem instead of leaving the constructor, so the window
    // still opens and a later OK can try again.
    try {
        db::Table TblDrv(Session1, std::string(kConverterAlias), "M8drv.DB");
        TblDrv.open();
        TblDrv.first();
        const core::SettingsRecord record(TblDrv);
        // Both settings are kept as single bytes: signed, -128 to 127, for the rounding, and
        // unsigned, 0 to 255, for the quantity mode.
        FAmountRounding = static_cast<std::int8_t>(record.fKinHa());
        FCostQtyMode = static_cast<std::uint8_t>(record.fGSyori());
        core::LoadCalcSettings(record);
    } catch (const std::exception& e) {
        setupProblem_ = std::string(e.what());
    }
}

void TFrConv3::FormClose() {
    if (closed_) {
        return;
    }
    // Set before the session is closed, so the destructor's call after a close event does nothing.
    closed_ = true;
    Session1.close();
}

// During a run the converter is still on the call stack and using Session1, so the close is
// refused and remembered in closeAfterRun_; BtOkClick closes the window once the run has returned.
void TFrConv3::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run ends after the file in hand; the window closes then.
        stopRequested_ = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TFrConv3::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer a plain Escape with reject(). Escape with a modifier still goes to the
    // base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrConv3::SpBtn1Click(QToolButton* sender) {
    QLineEdit* box = sender == SpBtn2 ? EdData1 : EdData0;
    box->setFocus();
    const char* title =
        sender == SpBtn2 ? "変換先フォルダを選択してください。" : "変換元フォルダを選択してください。";
    std::string folder = ui::str(box->text());
    std::error_code ec;
    // Text that names no existing folder is not handed to the folder dialog; it gets an empty
    // string. The box keeps its text unless the dialog returns true.
    if (!fs::is_directory(folder, ec)) {
        folder.clear();
    }
    if (core::BrowseFolder(this, folder, title)) {
        box->setText(ui::qs(folder));
    }
}

void TFrConv3::addLogLine(const std::string& line) {
    ListBox1->addItem(ui::qs(line));
    // Making the newest row current scrolls the list to it, so the log follows the run. With a
    // single row the index is 1 - 1 = 0.
    ListBox1->setCurrentRow(ListBox1->count() - 1);
}

void TFrConv3::BtOkClick() {
    // The processEvents hook lets handlers run while the converter works, so a second call can
    // come before the first has returned.
    if (running_) {
        return;
    }
    const std::string source = ui::str(EdData0->text());
    const std::string target = ui::str(EdData1->text());
    if (const auto message = CheckFolders(source, target)) {
        showError(*message, true);
        return;
    }
    if (setupProblem_) {
        // The settings file or the work folder may have been put right since the start.
        setupProblem_.reset();
        FormCreate();
        if (setupProblem_) {
            showError(*setupProblem_, true);
            return;
        }
    }
    // The run gets the paths as RunFolder gives them; the boxes keep what was typed.
    FSrcDir = RunFolder(source);
    FDstDir = RunFolder(target);

    ConvertHooks hooks;
    hooks.log = [this](const std::string& line) { addLogLine(line); };
    hooks.error = showError;
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    // Reads the flag through the window at each call, so a close request made in the middle of a
    // run is seen the next time the converter asks.
    hooks.stopRequested = [this] { return stopRequested_; };
    // Declared before the converter and so destroyed after it: the hooks hold a pointer to this
    // box.
    ui::ProgressBox progress(this);
    hooks.progress = &progress;
    DocumentConverter converter(Session1, std::string(kConverterAlias), workFolder_,
                                ConvertSettings{FAmountRounding, FCostQtyMode}, std::move(hooks));

    // Must be set before Run, since closeEvent relies on it to refuse a close that comes in while
    // events are processed.
    running_ = true;
    stopRequested_ = false;
    BtOk->setEnabled(false);
    bool finished = false;
    {
        // The block ends the hourglass before the outcome is dealt with.
        ui::HourGlass hourGlass;
        ListBox1->clear();
        try {
            finished = converter.Run(FSrcDir, FDstDir, CbDate1->isChecked());
        } catch (...) {
            // The cleanup after the block is skipped by a rethrow, so it is repeated here, along
            // with a close that was put off during the run.
            running_ = false;
            BtOk->setEnabled(true);
            Session1.closeAllTables();
            if (closeAfterRun_) {
                QTimer::singleShot(0, this, &QWidget::close);
            }
            throw;
        }
    }
    running_ = false;
    // Only the tables are closed; the session stays open until FormClose.
    Session1.closeAllTables();
    // 中止 on the progress box ends the run as its end does, the log naming what was converted;
    // the window's own Cancel and its close box take the window away.
    const bool stoppedOnProgress = !finished && progress.count().stopped();
    // Three ways to end: a finished run, or one stopped on the progress box, stays on screen with
    // its log; a run that returned false without that stop closes the window. A close request that
    // came during the last file closes it too, even with finished true.
    if ((!finished && !stoppedOnProgress) || closeAfterRun_) {
        // Stopped by Cancel or the close box: the window goes.
        BtOk->setEnabled(true);
        // The close waits for the event loop, so it runs after this handler and its locals are
        // gone. running_ is false by then, so closeEvent lets it through.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    BtOk->setEnabled(true);
    // With OK hidden, the window offers no second run, only its log and the button that closes it.
    BtOk->setVisible(false);
    BtCancel->setText(QStringLiteral("閉じる"));
    QApplication::beep();
}

void TFrConv3::BtCancelClick() {
    // Goes through closeEvent, so during a run Cancel asks for a stop and the window stays until
    // the file in hand is done.
    close();
}

void TFrConv3::Button1Click(QPushButton* sender) {
    // Button1 has no test of its own: a sender that is none of the other three gets M8KENMEI.DB.
    const char* table = sender == Button2   ? "M8KBN.DB"
                        : sender == Button3 ? "M8MEISAI.DB"
                        : sender == Button4 ? "M7Grid.DB"
                                            : "M8KENMEI.DB";
    // Relies on the alias that FormCreate points. exec() returns when the viewer is closed, and
    // the viewer's destructor then closes the table before this handler ends.
    viewer::TForm1 viewer(Session1, std::string(kConverterAlias), table, this);
    viewer.exec();
}

}  // namespace tools
