/*
 * Prints or previews the item-master list for a layout file and code range the user picks. Both
 * command buttons enter BtnPreClick, which checks the range and the chosen row, fills an
 * ItemListRequest and passes it to RunItemMasterList while a ListRun is alive. The outcome lands
 * in Tag, and one value of it starts a second pass as a print. ListReportFiles is not called by
 * the constructor and reads ReportKind, so another kind has to be set before that call.
 */
#include "printing/tfrmpg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/tfrmdbm.h"
#include "core/ui/entrybox.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/layoutslots.h"
#include "printing/listrunsteps.h"
#include "printing/nothingtoprint.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmprv2.h"
#include "printing/tfrmqr4.h"

namespace printing {

namespace {

using ui::qs;

// The value of a code edit: empty is 0; nullopt for a text that is no 32-bit number.
std::optional<std::int32_t> pg2CodeOf(const QLineEdit* edit) {
    const std::string text = ui::str(edit->text());
    if (text.empty()) {
        return 0;
    }
    return text::parseInt(text);
}

}  // namespace

TFrmPg2::TFrmPg2(ListPrintHost& host, core::TFrmDbm& dbm, QWidget* parent)
    : LayoutListDialog(host, parent), dbm_(dbm) {
    setWindowTitle(qs("印刷"));
    auto* root = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(qs("範囲指定（品ｺｰﾄﾞ）"), this);
    auto* range = new QHBoxLayout(GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    range->addWidget(Edit1);
    range->addWidget(new QLabel(qs("～"), GroupBox1));
    range->addWidget(Edit2);
    root->addWidget(GroupBox1);

    // Has to precede the layout code below, which places GroupBox2, GroupBox3, GrLGrid and three
    // buttons that this constructor does not create itself.
    createLayoutList();
    BtnSet = new QPushButton(qs("ﾌﾟﾘﾝﾀの設定..."), this);
    root->addWidget(GroupBox2, 1);
    root->addWidget(GroupBox3);
    root->addWidget(GrLGrid);

    auto* buttons = new QGridLayout;
    buttons->addWidget(BtnPrt, 0, 0);
    buttons->addWidget(Button2, 0, 1);
    buttons->addWidget(BtnPre, 1, 0);
    buttons->addWidget(BtnSet, 1, 1);
    root->addLayout(buttons);

    for (QLineEdit* edit : {Edit1, Edit2}) {
        edit->installEventFilter(this);
    }
    connect(BtnPrt, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPrt); });
    connect(BtnPre, &QPushButton::clicked, this, [this] { BtnPreClick(BtnPre); });
    connect(BtnSet, &QPushButton::clicked, this, &TFrmPg2::BtnSetClick);

    // The dialog keeps its designed size whatever the screen's resolution.
    setFixedSize(sizeHint().expandedTo(QSize(352, 352)));
    FormCreate();
}

void TFrmPg2::FormCreate() {
    Attributes.clear();
    FitResolutionOption();
}

void TFrmPg2::ListReportFiles() {
    if (ReportKind == 4) {
        setWindowTitle(qs("品名ﾏｽﾀ 印刷"));
    }
    fillLayoutList(ReportKind);
}

bool TFrmPg2::Edit1KeyPress(int key, const QString& text) {
    // Keys that type nothing (moves, Tab, Delete) are the edit's own business.
    if (text.isEmpty() || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        return true;
    }
    const QChar c = text.front();
    // Backspace, Enter and Escape do carry text, so they are let through by name. A minus sign is
    // refused, but text pasted with the mouse never comes this way, which is why the run parses
    // the edits again.
    if (c == QChar(u'\b') || c == QChar(u'\r') || c == QChar(u'\x1b') || (c >= u'0' && c <= u'9')) {
        return true;
    }
    QApplication::beep();
    return false;
}

bool TFrmPg2::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!Edit1KeyPress(key->key(), key->text())) {
            // True marks the event as handled, so the edit never receives the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPg2::BtnSetClick() {
    PrinterSetupAside(*this, showHandlerAttached_, host_.PrtDlg1(), [this] { return host_.PrinterSetup(); });
}

void TFrmPg2::BtnPreClick(QPushButton* sender) {
    const std::optional<std::int32_t> first = pg2CodeOf(Edit1);
    const std::optional<std::int32_t> last = pg2CodeOf(Edit2);
    // Stops at the first bad edit, so two bad texts give one message. Past this loop both
    // optionals hold a value and can be dereferenced.
    for (const auto& [code, edit] : {std::pair{first, Edit1}, std::pair{last, Edit2}}) {
        if (!code) {
            core::RefuseEntry(
                edit,
                core::NamingField("\r\n'" + ui::str(edit->text()) + "' は有効な整数値ではありません。",
                                  "品ｺｰﾄﾞ"),
                ui::MessageKind::Error);
            return;
        }
    }
    // Equal bounds pass: 120 to 120 asks for one code. An empty edit counts as 0, so 120 with an
    // empty second edit is refused, while two empty edits give 0 to 0 and pass.
    if (*last < *first) {
        ui::messageBox("\r\n行範囲指定の誤り", ui::MessageKind::Warning);
        return;
    }
    const int row = ListBox1->currentRow();
    // The row is -1 when no layout is selected; the click then does nothing.
    if (row < 0) {
        return;
    }
    const bool preview = sender == BtnPre;
    try {
        // Lives only inside the try block, so it is destroyed before a catch handler runs and
        // before Tag is tested below.
        ListRun run(*this, Tag, host_.PrtDlg1(), preview, "'品名マスターリスト '");

        ItemListRequest request;
        request.LayoutFile = chosenLayoutFile();
        request.DesignDpi = designDpi();
        request.FromCode = *first;
        request.ToCode = *last;
        request.PreviewMode = preview;
        request.UsePrinterPaper = cbDefault->isChecked();
        request.Range = host_.PrtDlg1();

        for (db::Table* t : {&dbm_.TblHin, &dbm_.TblHme, &dbm_.TblHsy}) {
            if (!t->active()) {
                t->open();
            }
        }
        // Borrowed from run, which outlives the call below.
        TFrmPMsg2* shown = &run.Progress();
        Tag = RunItemMasterList(request, ItemListTablesOf(dbm_), [this, shown](TFrmQr4& form) {
            shown->Report = &form;
            form.Progress = shown;
            QWidget* owner = parentWidget();
            form.ShowPreview = [owner](const print::PreviewStore& pages) {
                return ShowPreviewWindow(pages, owner);
            };
            // Comes last, so the hook can replace the links set above.
            if (PrepareReport) {
                PrepareReport(form);
            }
        });
    } catch (const NothingToPrint& e) {
        // Said once the dialog is back, not over the progress dialog.
        ui::messageBox(e.what(), ui::MessageKind::Information);
        // Skips the Tag test, because the run threw before assigning a result.
        return;
    }
    if (Tag == kPrintFromPreview) {
        // Print asked from the preview: the same list prints with the same range and copies.
        BtnPreClick(BtnPrt);
    }
}

}  // namespace printing
