/*
 * Asks how a mail is to go out and, for an attachment that must be saved first, puts a second
 * dialog in between. TFrSelMail closes at once with OK unless FAskSave, the attachment choice and
 * both pointers are set; then it runs TFrDummy, which saves the estimate where needed, calls the
 * export dialog's mail handler and accepts. That acceptance closes TFrSelMail too, so on this path
 * OK means that the mail handler has already run.
 */
#include "export/tfrselmail.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "export/tfrmexp.h"
#include "platform/ui/abort.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"

namespace exports {

namespace {

// Runs a button's handler; what it throws is shown, the dialog stays as the handler left it.
template <class Handler>
void RunMailStep(Handler&& handler) {
    // Exceptions end here because Qt does not support slots that throw into its event loop.
    try {
        handler();
    } catch (const ui::Abort&) {
        // The step has said why it stopped.
    } catch (const std::exception& e) {
        ui::messageBox({"\r\n" + std::string(e.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
    }
}

}  // namespace

TFrSelMail::TFrSelMail(QWidget* parent) : QDialog(parent) {
    setObjectName("FrSelMail");
    setWindowTitle(QStringLiteral("ﾒｰﾙ送信"));
    RbMail = new QGroupBox(QStringLiteral("送信方法"), this);
    RbMail->setObjectName("RbMail");
    group_ = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RbMail);
    const char* captions[] = {"本文として送信", "添付ﾌｧｲﾙとして送信"};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(captions[i]), RbMail);
        item->setObjectName(QString("RbMail%1").arg(i));
        // The button id is the method number, so Method() can return it as it is and setMethod()
        // can look it up.
        group_->addButton(item, i);
        items->addWidget(item);
        RbMailItems[static_cast<std::size_t>(i)] = item;
    }
    // With nothing checked, checkedId() would give -1. The group is exclusive, so from here on one
    // item stays checked.
    RbMailItems[0]->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* top = new QVBoxLayout(this);
    top->addWidget(RbMail);
    top->addLayout(buttons);
    // At least 260 wide; the 0 leaves the height of the hint as it is.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
    connect(Button1, &QPushButton::clicked, this, [this] { RunMailStep([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrSelMail::Method() const {
    return group_->checkedId();
}

void TFrSelMail::setMethod(int method) {
    // A number without a button, such as 2, gives null and leaves the choice unchanged.
    if (QAbstractButton* b = group_->button(method)) {
        b->setChecked(true);
    }
}

void TFrSelMail::Button1Click() {
    // Method 0 attaches no file, so there is nothing to save. The null checks also guard the two
    // dereferences below.
    if (FAskSave == 0 || Method() == 0 || FWindow == nullptr || FExport == nullptr) {
        accept();
        return;
    }
    TFrDummy confirm(*FWindow, *FExport, this);
    confirm.adjustSize();
    // Centred on this dialog and overlapping its top edge by 10 pixels. With x 100, width 260 and
    // a confirmation 340 wide, the left edge is 100 + (260 - 340) / 2 = 60.
    confirm.move(x() + (width() - confirm.width()) / 2, y() - confirm.height() + 10);
    if (FWindow->runDialog(confirm) == QDialog::Accepted) {
        accept();
    }
}

TFrDummy::TFrDummy(ExportHost& window, TFrmExp& exportDialog, QWidget* parent)
    : QDialog(parent), window_(window), export_(exportDialog) {
    setObjectName("FrDummy");
    setWindowTitle(QStringLiteral("ﾒｰﾙ送信確認"));
    Label1 = new QLabel(QStringLiteral("見積書を添付して送信するため保存します。"), this);
    Label1->setObjectName("Label1");
    Button1 = new QPushButton(QStringLiteral("保存してから送信"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    connect(Button1, &QPushButton::clicked, this, [this] { RunMailStep([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrDummy::Button1Click() {
    // Cleared before the save and again when it fails, so a value set during a cancelled save does
    // not stay behind.
    window_.mainWindow().setSaveDialogTag(0);
    // A never-saved estimate has no file to attach even when unchanged: it is saved as well.
    estimate::MisDocument& document = window_.document();
    if (document.FModified || document.TblKen.field("fPass").asString().empty()) {
        // Scoped to this block, so the wait cursor ends before the mail handler starts.
        ui::HourGlass hourGlass;
        if (!document.Save1()) {
            window_.mainWindow().setSaveDialogTag(0);
            return;
        }
    }
    hide();
    export_.BtnMailClick();
    // Reached only when the mail handler returns; if it throws, RunMailStep shows the message and
    // the confirmation is not accepted.
    accept();
}

}  // namespace exports
