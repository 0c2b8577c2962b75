/*
 * Takes one copy run from a typed target to a report: the text becomes a plan, the plan's targets
 * are checked for existing tables, the copy runs under a progress box, and the outcome is shown.
 * EdTarget's text is the only place where the target is held: the folder and server buttons read
 * it and write it back, and OK parses it afresh. The dialog stays open after an error, a declined
 * replacement or a stopped run, so the user can try again; a complete run closes it with accept().
 */
#include "shell/tfrmsrvcopy.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/location.h"
#include "core/ui/entrybox.h"
#include "core/ui/folderdialog.h"
#include "core/ui/serveraddressdialog.h"
#include "platform/db/location.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace shell {

// The host is moved into the member, so the code below reads host_ and no longer the parameter.
TFrmSrvCopy::TFrmSrvCopy(Host host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
    setWindowTitle(ui::qs("ﾏｽﾀのｺﾋﾟｰ (ｻｰﾊﾞｰ/ﾌｫﾙﾀﾞ)"));
    std::string sources = "ｺﾋﾟｰ元:\n  ﾏｽﾀ: " + host_.masterLocation.shown();
    for (const ItemMasterLocation& item : host_.itemMasters) {
        sources +=
            "\n  品名ﾏｽﾀ " + std::to_string(item.code) + " " + item.name + ": " + item.location.shown();
    }
    auto* LbSources = new QLabel(ui::qs(sources), this);
    auto* LbHow =
        new QLabel(ui::qs("ﾏｽﾀと全ての品名ﾏｽﾀを、ｺﾋﾟｰ先のｻｰﾊﾞｰ（ｽｷｰﾏ master, hin＋番号）"
                          "またはﾌｫﾙﾀﾞ（ｻﾌﾞﾌｫﾙﾀﾞ master, hin＋番号）にｺﾋﾟｰします。ｺﾋﾟｰ元は変更しません。"),
                   this);
    LbHow->setWordWrap(true);
    EdTarget = new QLineEdit(this);
    EdTarget->setObjectName(QStringLiteral("EdTarget"));
    BtnFolder = new QPushButton(ui::qs("参照..."), this);
    BtnServer = new QPushButton(ui::qs("ｻｰﾊﾞｰ..."), this);
    CbUse = new QCheckBox(ui::qs("ｺﾋﾟｰ後、このﾜｰｸｽﾃｰｼｮﾝでｺﾋﾟｰ先を使う"), this);
    CbUse->setObjectName(QStringLiteral("CbUse"));
    CbUse->setChecked(true);
    BtnOk = new QPushButton(ui::qs("ｺﾋﾟｰ"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(ui::qs("閉じる"), this);
    connect(BtnFolder, &QPushButton::clicked, this, &TFrmSrvCopy::BtnFolderClick);
    connect(BtnServer, &QPushButton::clicked, this, &TFrmSrvCopy::BtnServerClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmSrvCopy::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(ui::qs("ｺﾋﾟｰ先"), this));
    target->addWidget(EdTarget, 1);
    target->addWidget(BtnFolder);
    target->addWidget(BtnServer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbSources);
    layout->addWidget(LbHow);
    layout->addLayout(target);
    layout->addWidget(CbUse);
    layout->addLayout(buttons);
    resize(560, sizeHint().height());
    core::KeysOnOpen(EdTarget);
}

void TFrmSrvCopy::BtnFolderClick() {
    std::string folder = EdTarget->text().toStdString();
    if (core::BrowseFolder(this, folder, "ｺﾋﾟｰ先のﾌｫﾙﾀﾞを選択してください。")) {
        // Written in kept() form, as the server button does, because OK reads this text back with
        // Location::parse.
        EdTarget->setText(ui::qs(db::Location::folderAt(folder).kept()));
    }
}

void TFrmSrvCopy::BtnServerClick() {
    // The box's text, read as the dialog's starting address.
    db::Location address =
        core::StartingAddress(db::Location::parse(EdTarget->text().toStdString()), host_.masterLocation, "");
    if (core::ChooseServerAddress(this, address, core::AddressUse::CopyTarget)) {
        EdTarget->setText(ui::qs(address.kept()));
    }
}

void TFrmSrvCopy::BtnOkClick() {
    // Plan and result are declared outside the try block because the code after it compares the
    // two.
    OfficeCopyPlan plan;
    std::vector<CopiedTables> copied;
    // Parsing, planning, checking and copying share one handler, so an exception from any of them
    // is reported at the target box and leaves the dialog open.
    try {
        // The target as typed, read here.
        plan = PlanOfficeCopy(host_.masterLocation, host_.itemMasters,
                              db::Location::parse(EdTarget->text().toStdString()), host_.programFolder);
        std::vector<std::string> occupied;
        {
            // The inner block ends the hourglass before the question below is shown.
            ui::HourGlass hourGlass;
            occupied = NonEmptyTargets(plan);
        }
        if (!occupied.empty()) {
            std::string text = "\r\nｺﾋﾟｰ先には既に表があります。ｺﾋﾟｰ先の表を全て置き換えますか？";
            for (const std::string& line : occupied) {
                text += "\r\n  " + line;
            }
            // Any answer but Yes returns before a table is written.
            if (ui::messageBox(text, ui::MessageKind::Confirmation, ui::Buttons::YesNo) != ui::Answer::Yes) {
                return;
            }
        }
        // This hourglass and the progress box live to the end of the try block; when the copy
        // throws, both are destroyed before the handler shows its message.
        ui::HourGlass hourGlass;
        // A location is copied whole or not at all: the box counts a location's rows, and a stop
        // rolls the location in hand back. It shows at once, since opening a location may take long.
        ui::ProgressBox progress(this);
        progress.showAfter = {};
        copied = RunOfficeCopy(plan, &progress);
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // A message that already begins with a line break is passed on as it is; any other gets
        // one put in front.
        core::RefuseEntry(EdTarget, text.starts_with("\r\n") ? text : "\r\n" + text, ui::MessageKind::Error);
        return;
    }
    // The result is read as one entry per finished step, in plan order. With five steps and two
    // entries, i runs from 2 to 4 and names those three targets as unchanged.
    if (copied.size() < plan.steps.size()) {
        // Stopped: what was copied is named, the rest is as it was, and nothing is switched.
        std::string text = "\r\nｺﾋﾟｰを中止しました。次のｺﾋﾟｰ先は元のままです。";
        for (std::size_t i = copied.size(); i < plan.steps.size(); ++i) {
            text += "\r\n  " + plan.steps[i].label + ": " + plan.steps[i].target.shown();
        }
        if (!copied.empty()) {
            text += "\r\n" + OfficeCopyReport(copied);
        }
        ui::messageBox(text, ui::MessageKind::Information);
        return;
    }
    std::string report = OfficeCopyReport(copied);
    // front() needs a plan with at least one step. The first step is taken as the master's copy,
    // here and in the useCopies call below.
    if (CbUse->isChecked() && plan.steps.front().target.isServer()) {
        // The role that put the office there may drop and create tables: not one for every day.
        report +=
            "\r\n\r\nこのﾜｰｸｽﾃｰｼｮﾝは、ｺﾋﾟｰに使ったﾕｰｻﾞｰ (ﾛｰﾙ) でｺﾋﾟｰ先を使います。日常の作業には、"
            "行の読み書きだけができるﾛｰﾙに切り替えてください (初期設定 › ﾄﾞﾗｲﾌﾞ › ﾏｽﾀ と "
            "品名ﾏｽﾀ管理 の各ｱﾄﾞﾚｽのﾕｰｻﾞｰ)。";
    }
    ui::messageBox(report, ui::MessageKind::Information);
    // useCopies may be left empty by the host; calling an empty std::function would throw, so the
    // copies are then made and reported without a switch.
    if (CbUse->isChecked() && host_.useCopies) {
        host_.useCopies(plan.steps.front().target, CopiedItemMasters(plan, host_.itemMasters));
    }
    accept();
}

}  // namespace shell
