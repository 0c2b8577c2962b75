/*
 * Moves the item folders, masters and report files of an older installation into the current
 * environment. OK gathers the folders, has them checked and takes a tools::Migration through
 * Prepare, ReplacedRows and Run, while the migration calls back to show its status and to point
 * aliases. pointAlias spreads the alias names over four sessions, and FormClose removes them and
 * closes the sessions once, however the window goes away. A stop or a failure shows the log and
 * leaves the window open; a completed run shows its result and closes it.
 */
#include "tools/zolmigr_tform1.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "core/location.h"
#include "core/ui/folderdialog.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "tools/migrate.h"

namespace zolmigr {

namespace {

QString migrQs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QDialog(parent), BrowseFolder(core::BrowseFolder), programFolder(os::settingsFolder()) {
    setWindowTitle(QStringLiteral("見積ゾルテV6  ファイル移行ツール Ver 6.0"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(12);
    setFont(font);

    Label1 = new QLabel(
        QStringLiteral(
            "バージョン５以前の品名ファイル、各種マスタ、レポートファイルをバージョン６の環境に移行します。"),
        this);
    Label1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("品名マスタ"), this);
    Label3 = new QLabel(
        QStringLiteral("旧ファイルの内容を新規フォルダに変換後、品名管理ファイルに追加します。"), this);
    Label4 = new QLabel(QStringLiteral("各種マスタ"), this);
    Label5 = new QLabel(QStringLiteral("旧ファイルの内容を新ファイルに上書きします。"), this);
    Label6 = new QLabel(QStringLiteral("レポートファイル"), this);
    Label7 = new QLabel(QStringLiteral("旧ファイルを新しいレポートファイルのフォルダにコピーします。"), this);

    GroupBox1 = new QGroupBox(QStringLiteral("バージョン５以前のファイル"), this);
    Label8 = new QLabel(QStringLiteral("管理フォルダ(DATA0)"), GroupBox1);
    EdData0 = new QLineEdit(GroupBox1);
    Label9 = new QLabel(QStringLiteral("マスタフォルダ(DATA1)"), GroupBox1);
    EdData1 = new QLineEdit(GroupBox1);
    Label10 = new QLabel(QStringLiteral("レポートファイルフォルダ"), GroupBox1);
    EdRep = new QLineEdit(GroupBox1);
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setText(QStringLiteral("参照..."));
    SpeedButton1->setAutoRaise(true);
    // Needed by SpeedButton1Click, which finds the box to fill by the keyboard focus: a button
    // that took the focus would hide which box the user was in.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    auto* boxes = new QGridLayout(GroupBox1);
    boxes->addWidget(Label8, 0, 0);
    boxes->addWidget(EdData0, 0, 1);
    boxes->addWidget(Label9, 1, 0);
    boxes->addWidget(EdData1, 1, 1);
    boxes->addWidget(Label10, 2, 0);
    boxes->addWidget(EdRep, 2, 1);
    boxes->addWidget(SpeedButton1, 0, 2);
    boxes->setColumnStretch(1, 1);

    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setDefault(true);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    StBar1 = new QStatusBar(this);
    StBar1->setSizeGripEnabled(false);

    auto* steps = new QGridLayout;
    steps->addWidget(Label2, 0, 0);
    steps->addWidget(Label3, 0, 1);
    steps->addWidget(Label4, 1, 0);
    steps->addWidget(Label5, 1, 1);
    steps->addWidget(Label6, 2, 0);
    steps->addWidget(Label7, 2, 1);
    steps->setColumnStretch(1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(GroupBox1, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(steps);
    layout->addLayout(middle, 1);
    layout->addWidget(StBar1);
    setFixedSize(658, 318);

    setTabOrder(BtOk, BtCancel);
    setTabOrder(BtCancel, EdData0);
    setTabOrder(EdData0, EdData1);
    setTabOrder(EdData1, EdRep);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });

    FormCreate();
    // The focus starts outside the folder boxes, so the browse button does nothing until the user
    // enters one of them.
    BtOk->setFocus();
}

TForm1::~TForm1() {
    FormClose();
}

// Each alias belongs to one session, and FormClose lists the same pairs, so a change here must be
// made there too. zolt31 and zolt51 share Session3; zolt41 and zolt61 reach Session4 through the
// last branch, as would a name not listed here.
void TForm1::pointAlias(std::string_view alias, const db::Location& place) {
    db::Session* session = nullptr;
    if (alias == "zolt30") {
        session = &Session1;
    } else if (alias == "zolt40") {
        session = &Session2;
    } else if (alias == "zolt31" || alias == "zolt51") {
        session = &Session3;
    } else {
        session = &Session4;
    }
    session->point(alias, place);
}

// Points four of the aliases at the program folder; zolt51 and zolt61 are not pointed here. The
// first failure ends the loop, so the aliases after it stay unpointed, but the window still opens
// after the message.
void TForm1::FormCreate() {
    try {
        const db::Location folder = db::Location::folderAt(os::includeTrailingSeparator(programFolder));
        for (const std::string_view alias : {"zolt30", "zolt40", "zolt31", "zolt41"}) {
            pointAlias(alias, folder);
        }
    } catch (const std::exception& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
}

void TForm1::FormClose() {
    if (closed_) {
        return;
    }
    // The close event, reject() and the destructor all come here, often in turn for the same
    // window; only the first call does the work.
    closed_ = true;
    const std::pair<db::Session*, std::string_view> aliases[] = {
        {&Session1, "zolt30"}, {&Session2, "zolt40"}, {&Session3, "zolt31"},
        {&Session4, "zolt41"}, {&Session3, "zolt51"}, {&Session4, "zolt61"},
    };
    // The aliases go while their sessions are still open, and the sessions are closed after that.
    for (const auto& [session, alias] : aliases) {
        session->deleteAlias(alias);
    }
    for (db::Session* session : {&Session1, &Session2, &Session3, &Session4}) {
        session->close();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    // For a visible dialog the base class calls reject(), which runs FormClose a second time;
    // closed_ makes that call harmless.
    QDialog::closeEvent(event);
}

// Escape comes straight here without a close event, so the sessions have to be let go here as
// well.
void TForm1::reject() {
    FormClose();
    QDialog::reject();
}

void TForm1::SpeedButton1Click() {
    QWidget* focused = focusWidget();
    std::string_view prompt;
    QLineEdit* box = nullptr;
    if (focused == EdData0) {
        box = EdData0;
        prompt = "管理フォルダ(DATA0)を選択してください。";
    } else if (focused == EdData1) {
        box = EdData1;
        prompt = "マスタフォルダ(DATA1)を選択してください。";
    } else if (focused == EdRep) {
        box = EdRep;
        prompt = "レポートフォルダを選択してください。";
    } else {
        // With the focus on none of the three boxes there is no telling which folder is meant, so
        // nothing opens.
        return;
    }
    std::string folder = box->text().toStdString();
    std::error_code ec;
    // The browser gets either an existing folder or an empty string. The box is written only if
    // the browser returns true.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        folder.clear();
    }
    if (BrowseFolder && BrowseFolder(this, folder, prompt)) {
        box->setText(QString::fromStdString(folder));
    }
}

void TForm1::BtCancelClick() {
    close();
}

void TForm1::setStatus(const std::string& text) {
    StBar1->showMessage(migrQs(text));
    // showMessage only schedules a paint, and the migration runs inside the OK handler, so the
    // text is drawn at once instead of waiting for the event loop.
    StBar1->repaint();
}

void TForm1::BtOkClick() {
    tools::MigrationFolders folders;
    folders.program = programFolder;
    folders.oldManagement = EdData0->text().toStdString();
    folders.oldMaster = EdData1->text().toStdString();
    folders.oldReport = EdRep->text().toStdString();
    // The handler itself fills in only the program folder and the three old folders. A message
    // from the check ends the try before the log is cleared or a migration exists.
    if (const auto message = tools::CheckMigrationFolders(folders)) {
        ui::messageBox(*message, ui::MessageKind::Error);
        return;
    }
    // The checked folders exist; the master location keeps its own spelling.
    for (std::string* folder : {&folders.newManagement, &folders.newReport, &folders.oldManagement,
                                &folders.oldMaster, &folders.oldReport}) {
        *folder = os::includeTrailingSeparator(*folder);
    }
    log_.clear();
    // The box counts the run's steps (each item folder, each master) and a stop takes effect at the
    // next one: what was done is named, as after a failure. It shows at once, since one step may
    // take long.
    ui::ProgressBox progress(this);
    progress.showAfter = {};
    // Empty until Run is about to start, so a status text that comes earlier changes the status
    // bar without counting as a step. The callback holds it by reference, so it must be declared
    // before the migration and outlive it.
    std::optional<ui::ProgressSteps> steps;
    tools::Migration migration(
        Session4, folders,
        [this, &steps](const std::string& text) {
            setStatus(text);
            // Each status text during Run counts as one step: the text is shown first, then the
            // step is taken, so after a stop the bar names the step that was not begun.
            if (steps) {
                steps->step();
            }
        },
        [this](std::string_view alias, const db::Location& place) { pointAlias(alias, place); });
    try {
        // Masters holding rows are replaced only when the user says so, before anything changes.
        std::vector<std::pair<std::string, std::int64_t>> held;
        {
            // This block ends the first hourglass before the question is asked; a second one
            // covers Run.
            const ui::HourGlass busy;
            setStatus("品名フォルダ変換中");
            migration.Prepare();
            held = migration.ReplacedRows();
        }
        // Without held rows the question is skipped. An answer other than Yes clears the status
        // bar and returns before Run, with the window still open.
        if (!held.empty() && ui::messageBox(ui::Message{
                                 tools::ReplaceMastersQuestion(folders.newMaster, held), std::string(kTitle),
                                 ui::MessageKind::Confirmation, ui::Buttons::YesNo}) != ui::Answer::Yes) {
            setStatus("");
            return;
        }
        const ui::HourGlass busy;
        steps.emplace(&progress, "移行しています", "手順", 0);
        migration.Run();
        // The steps end before a message box opens, here and in both handlers below.
        steps.reset();
    } catch (const ui::RunStopped&) {
        // A stop arrives as an exception, not as a return value. Its handler stands before the
        // general one, so a stop gets its own closing log line and no error box.
        steps.reset();
        // Copied because the migration is local to this handler, while showLog reads log_.
        log_ = migration.log();
        log_.push_back("ここで中止したため、以降は移行していません。");
        showLog(true);
        return;
    } catch (const std::exception& e) {
        steps.reset();
        // The status bar keeps the failing step's text; the window stays open for another try.
        log_ = migration.log();
        log_.push_back(e.what());
        // The failure is shown twice: alone in an error box, then as the last line of the log
        // after the steps that were done.
        ui::messageBox(e.what(), ui::MessageKind::Error);
        showLog(true);
        return;
    }
    // Only a run that went through gets here, since the stop, the failure and the declined
    // question have each returned.
    log_ = migration.log();
    showLog(false,
            tools::MigrationResultText(migration.itemFolders().size(), migration.skippedItemFolders()));
    close();
}

void TForm1::showLog(bool failed, const std::string& result) {
    // result counts only for a run that succeeded; with failed set, the fixed heading takes its
    // place. An empty line separates the heading from the log lines.
    std::string text = (failed ? std::string("移行を中止しました。") : result) + "\n";
    for (const std::string& line : log_) {
        text += "\n" + line;
    }
    ui::messageBox(ui::Message{text, std::string(kTitle),
                               failed ? ui::MessageKind::Warning : ui::MessageKind::Information,
                               ui::Buttons::Ok, false});
}

}  // namespace zolmigr
