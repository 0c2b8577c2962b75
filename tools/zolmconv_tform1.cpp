/*
 * Converts the ticked kinds of master from a source folder into a target that is a folder or a
 * database server. The list is filled from tools::MasterKinds(), so a row's index is also the kind
 * number that ticked() and the conversion use. OK first looks for rows the target already holds
 * and asks before replacing them, then converts kind by kind until the end, a stop or an
 * exception. The outcomes gather in log_ and are shown in one box; the window closes by itself
 * only after a run that got through the ticked kinds.
 */
#include "tools/zolmconv_tform1.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "core/location.h"
#include "core/serverwords.h"
#include "core/settingsfile.h"
#include "core/ui/folderdialog.h"
#include "core/ui/serveraddressdialog.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "tools/masterconvert.h"

namespace zolmconv {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr const char* kTargetAlias = "zolt1";
constexpr const char* kSourceAlias = "zolt2";

}  // namespace

TForm1::TForm1(QWidget* parent) : QDialog(parent), BrowseFolder(core::BrowseFolder) {
    setWindowTitle(QStringLiteral("見積ゾルテV6　マスタ変換"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(12);
    setFont(font);

    GroupBox2 = new QGroupBox(QStringLiteral("変換ファイル選択"), this);
    ClFile = new QListWidget(GroupBox2);
    // The rows must keep the order of MasterKinds(): ticked(k) reads row k, and BtOkClick takes
    // the same k as the kind number.
    for (const tools::MasterKind& kind : tools::MasterKinds()) {
        auto* item = new QListWidgetItem(qs(kind.caption), ClFile);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // itemChanged is not connected yet, so filling the list does not call ClFileClickCheck.
        item->setCheckState(Qt::Unchecked);
    }
    BtAll = new QPushButton(QStringLiteral("全て選択"), GroupBox2);
    BtClear = new QPushButton(QStringLiteral("選択解除"), GroupBox2);
    auto* kindButtons = new QVBoxLayout;
    kindButtons->addWidget(BtAll);
    kindButtons->addWidget(BtClear);
    kindButtons->addStretch();
    auto* kindsLayout = new QHBoxLayout(GroupBox2);
    kindsLayout->addWidget(ClFile);
    kindsLayout->addLayout(kindButtons);

    GroupBox1 = new QGroupBox(QStringLiteral("変換フォルダ 設定"), this);
    Label4 = new QLabel(QStringLiteral("変換元フォルダ"), GroupBox1);
    EdSrc = new QLineEdit(GroupBox1);
    BtFolder1 = new QPushButton(QStringLiteral("参照..."), GroupBox1);
    Label5 = new QLabel(QStringLiteral("変換先フォルダ"), GroupBox1);
    EdDis = new QLineEdit(GroupBox1);
    BtFolder2 = new QPushButton(QStringLiteral("参照..."), GroupBox1);
    auto* folders = new QGridLayout(GroupBox1);
    folders->addWidget(Label4, 0, 0);
    folders->addWidget(EdSrc, 1, 0);
    folders->addWidget(BtFolder1, 1, 1);
    folders->addWidget(Label5, 2, 0);
    folders->addWidget(EdDis, 3, 0);
    folders->addWidget(BtFolder2, 3, 1);
    // The target may be the masters of an office on a database server.
    BtServer2 = new QPushButton(QStringLiteral("ｻｰﾊﾞｰ..."), GroupBox1);
    BtServer2->setObjectName(QStringLiteral("BtServer2"));
    folders->addWidget(BtServer2, 3, 2);
    folders->setRowStretch(4, 1);

    Label1 = new QLabel(
        QStringLiteral(
            "見積ゾルテ　ＤＯＳ版またはバージョン５以前のファイルをバージョン６のファイルに変換します。"),
        this);
    Label1->setWordWrap(true);
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setDefault(true);
    // Matches a list with nothing ticked; ClFileClickCheck enables it with the first tick.
    BtOk->setEnabled(false);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto* groups = new QHBoxLayout;
    // The folder boxes get the room: a server address as the target is longer than a folder.
    groups->addWidget(GroupBox2, 1);
    groups->addWidget(GroupBox1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1, 1);
    bottom->addWidget(BtOk);
    bottom->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(bottom);
    setFixedSize(900, 240);

    // The tab order starts at the kinds.
    setTabOrder(ClFile, BtAll);
    setTabOrder(BtAll, BtClear);
    setTabOrder(BtClear, EdSrc);
    setTabOrder(EdSrc, BtFolder1);
    setTabOrder(BtFolder1, EdDis);
    setTabOrder(EdDis, BtFolder2);
    setTabOrder(BtFolder2, BtOk);
    setTabOrder(BtOk, BtCancel);

    // itemChanged also fires for ticks set by code, so a call of setTicked keeps the OK button
    // right just as a click does.
    connect(ClFile, &QListWidget::itemChanged, this, [this] { ClFileClickCheck(); });
    connect(BtAll, &QPushButton::clicked, this, [this] { BtAllClick(BtAll); });
    connect(BtClear, &QPushButton::clicked, this, [this] { BtAllClick(BtClear); });
    connect(BtFolder1, &QPushButton::clicked, this, [this] { BtFolder1Click(BtFolder1); });
    connect(BtFolder2, &QPushButton::clicked, this, [this] { BtFolder1Click(BtFolder2); });
    // The dialog starts from what the target box holds now, with MasterLocation read at the click
    // and not at this connect, so it may be filled further down. The box changes only when the
    // dialog returns true, and takes the address in its kept() form, which BtOkClick parses again.
    connect(BtServer2, &QPushButton::clicked, this, [this] {
        db::Location address =
            core::StartingAddress(db::Location::parse(EdDis->text().toStdString()), MasterLocation, "master");
        if (core::ChooseServerAddress(this, address, core::AddressUse::Masters)) {
            EdDis->setText(QString::fromStdString(address.kept()));
        }
    });
    // A long address shows from its start, and whole as the box's tip.
    connect(EdDis, &QLineEdit::textChanged, this, [this](const QString& text) {
        const db::Location place = db::Location::parse(text.toStdString());
        EdDis->setToolTip(place.isServer() ? QString::fromStdString(place.shown()) : QString());
        // Moving the cursor while the user types would put the next character at the front of the
        // text.
        if (!EdDis->hasFocus()) {
            EdDis->setCursorPosition(0);
        }
    });
    std::error_code ec;
    const std::filesystem::path ini = core::SettingsFile::pathIn(os::settingsFolder());
    // Without a settings file, or when the check itself fails, MasterLocation stays as default
    // constructed.
    if (std::filesystem::is_regular_file(ini, ec)) {
        MasterLocation = core::SettingsFile(ini).AliasTblLocation();
    }
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
}

TForm1::~TForm1() = default;

// kind must be a row of the list, from 0 to count() - 1: item() returns null for others and the
// result is used unchecked. The same holds for setTicked.
bool TForm1::ticked(int kind) const {
    return ClFile->item(kind)->checkState() == Qt::Checked;
}

// A change of state emits itemChanged and so runs ClFileClickCheck, unless the list's signals are
// blocked as in BtAllClick.
void TForm1::setTicked(int kind, bool on) {
    ClFile->item(kind)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Looks through the whole list each time instead of keeping a count, so it is right after one
// change or many.
void TForm1::ClFileClickCheck() {
    bool any = false;
    for (int k = 0; k < ClFile->count(); ++k) {
        any = any || ticked(k);
    }
    BtOk->setEnabled(any);
}

void TForm1::BtAllClick(QObject* Sender) {
    // A sender other than BtAll clears the ticks.
    const bool on = Sender == BtAll;
    {
        // With signals on, each row that changes would run ClFileClickCheck: up to thirteen calls
        // for thirteen kinds. They are held back, and one call after the block does the work.
        const QSignalBlocker quiet(ClFile);
        for (int k = 0; k < ClFile->count(); ++k) {
            setTicked(k, on);
        }
    }
    ClFileClickCheck();
}

void TForm1::BtFolder1Click(QObject* Sender) {
    const bool source = Sender == BtFolder1;
    QLineEdit* box = source ? EdSrc : EdDis;
    const std::string_view prompt =
        source ? "変換元フォルダを選択してください。" : "変換先フォルダを選択してください。";
    std::string folder = box->text().toStdString();
    std::error_code ec;
    // Text that is no existing folder, such as a mistyped path, is replaced by an empty string for
    // the browser; the box itself is left alone.
    if (!std::filesystem::is_directory(folder, ec)) {
        folder.clear();
    }
    // BrowseFolder can be set from outside, and calling an empty std::function throws. When it is
    // empty the button does nothing.
    if (BrowseFolder && BrowseFolder(this, folder, prompt)) {
        box->setText(QString::fromStdString(folder));
    }
}

void TForm1::BtCancelClick() {
    close();
}

void TForm1::BtOkClick() {
    // With either box empty, OK does nothing and says nothing.
    if (EdSrc->text().isEmpty() || EdDis->text().isEmpty()) {
        return;
    }
    // The source holds files: it is a folder whatever its name. The target is read as typed.
    const db::Location sourceFolder = db::Location::folderAt(EdSrc->text().toStdString());
    const std::string source = sourceFolder.kept();
    const db::Location target = db::Location::parse(EdDis->text().toStdString());
    // A refused address returns before the aliases are pointed, so both sessions stay as the last
    // try left them.
    if (target.isServer()) {
        if (const auto refusal = core::ServerAddressRefusal(target)) {
            ui::messageBox(*refusal, ui::MessageKind::Warning);
            EdDis->setFocus();
            return;
        }
    }
    // Pointed anew at each OK, since the boxes may have changed since the last try.
    Session1.point(kTargetAlias, target);
    Session2.point(kSourceAlias, sourceFolder);

    // A target holding rows is replaced only when the user says so, before anything is emptied.
    std::vector<std::pair<int, std::vector<tools::HeldRows>>> held;
    try {
        // Ends with the try block, or when an exception leaves it, so neither the question nor the
        // error box appears under the hourglass.
        const ui::HourGlass busy;
        for (int kind = 0; kind < tools::kMasterKindCount; ++kind) {
            // A kind without a source is skipped by the conversion too, so its target rows stay
            // and need no question.
            if (!ticked(kind) || tools::FindKindSource(kind, source).road == tools::Road::Missing) {
                continue;
            }
            if (auto rows = tools::TargetHeldRows(kind, Session1, kTargetAlias); !rows.empty()) {
                held.emplace_back(kind, std::move(rows));
            }
        }
    } catch (const std::exception& e) {
        ui::messageBox(
            "\r\n変換先を開けません。\r\n" + target.shown() + "\r\n" + core::ServerFailureReason(e),
            ui::MessageKind::Error);
        return;
    }
    // No held rows, no question. An answer other than Yes returns with nothing converted and the
    // window still open.
    if (!held.empty() &&
        ui::messageBox(ui::Message{tools::ReplaceTargetQuestion(target, held), std::string(kTitle),
                                   ui::MessageKind::Confirmation, ui::Buttons::YesNo}) != ui::Answer::Yes) {
        return;
    }

    // Cleared only now that the run goes ahead: a try that was refused or declined keeps the log
    // of the run before it.
    log_.clear();
    std::size_t kinds = 0;
    for (int kind = 0; kind < tools::kMasterKindCount; ++kind) {
        // Ticked kinds without a source count as well, because the loop below steps for them too.
        kinds += ticked(kind) ? 1 : 0;
    }
    // A kind is converted whole or not at all: the box counts kinds and a stop takes effect
    // between them. It shows at once, since one kind may take long.
    ui::ProgressBox progress(this);
    progress.showAfter = {};
    ui::ProgressSteps steps(&progress, "マスターを変換しています", "種類", kinds);
    bool first = true;
    for (int kind = 0; kind < tools::kMasterKindCount; ++kind) {
        if (!ticked(kind)) {
            continue;
        }
        // The first ticked kind starts without a step; each later one steps first, which marks the
        // one before it as done. With three kinds ticked, tryStep() is called twice, before the
        // second and the third. When it returns false, the kinds already converted stay converted.
        if (!std::exchange(first, false) && !steps.tryStep()) {
            log_.push_back("ここで中止したため、以降の種類は変換していません。");
            showLog(true);
            return;
        }
        const tools::MasterKind& k = tools::MasterKinds()[static_cast<std::size_t>(kind)];
        const tools::KindSource found = tools::FindKindSource(kind, source);
        // A missing source does not end the run: it is logged and named in a box, and the next
        // kind follows.
        if (found.road == tools::Road::Missing) {
            log_.push_back(tools::KindLogLine(kind, found, {}));
            ui::messageBox(ui::Message{std::string(k.missing), std::string(kTitle), ui::MessageKind::Warning,
                                       k.yesButton ? ui::Buttons::Yes : ui::Buttons::Ok});
            continue;
        }
        try {
            // Held for one kind at a time, so it is gone before a message box opens.
            const ui::HourGlass busy;
            const tools::KindResult result =
                tools::ConvertKind(kind, found, source, target, Session1, kTargetAlias);
            log_.push_back(tools::KindLogLine(kind, found, result));
        } catch (const std::exception& e) {
            // The kind's tables are as they were; the kinds before it keep their new rows.
            log_.push_back(std::string(k.caption) + ": " + e.what());
            // The box gives the reason as worded by ServerFailureReason, while the log line above
            // keeps the exception's own text.
            ui::messageBox(core::ServerFailureReason(e), ui::MessageKind::Error);
            showLog(true);
            return;
        }
    }
    // Reached only when no kind threw and no stop was asked for; the other ways out leave the
    // window open for another try.
    showLog(false);
    close();
}

void TForm1::showLog(bool failed) {
    // The heading ends its own line and each log line brings a line break in front, so two log
    // lines give the heading, an empty line, then the two lines.
    std::string text = failed ? "変換を中止しました。\n" : "変換しました。\n";
    for (const std::string& line : log_) {
        text += "\n" + line;
    }
    ui::messageBox(ui::Message{text, std::string(kTitle),
                               failed ? ui::MessageKind::Warning : ui::MessageKind::Information,
                               ui::Buttons::Ok, false});
}

}  // namespace zolmconv
