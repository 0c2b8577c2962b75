/*
 * Runs the dialog that lists the report layouts stored in an estimate file and writes the checked
 * ones out, either together into one folder or one by one through a save dialog. The constructor
 * only builds the widgets; FormCreate must follow to read the file into reports_, fill the list
 * and enable the buttons. Both ways of saving hand reports_ to extractReports and differ in the
 * hook that chooses the target path.
 */
#include "docfiles/tfrexprep.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/ui/folderdialog.h"
#include "docfiles/recordfile.h"
#include "platform/ui/messagebox.h"

namespace docfiles {
namespace {

// The message hook of both ways of saving: one warning for each report passed over because of its
// name or damage.
void showPassedOver(const std::string& text) {
    ui::messageBox(text, ui::MessageKind::Warning);
}

}  // namespace

TFrExpRep::TFrExpRep(std::string fPass, std::string repDir, QWidget* parent)
    : QDialog(parent), fPass_(std::move(fPass)), repDir_(std::move(repDir)) {
    setUpFileDialogFrame(*this, QStringLiteral("レポートファイル展開"));

    Label1 = new QLabel(QStringLiteral("展開先フォルダ"), this);
    EdFld = new QLineEdit(this);
    EdFld->setReadOnly(true);
    EdFld->setMinimumWidth(400);
    Button1 = new QPushButton(QStringLiteral("参照..."), this);
    Label2 = new QLabel(QStringLiteral("レポートファイル"), this);
    List1 = new QListWidget(this);
    BtOk = new QPushButton(QStringLiteral("展開"), this);
    BtOk->setDefault(true);
    // Both save buttons start disabled, because the list is empty until FormCreate has run.
    BtOk->setEnabled(false);
    BtSaveAs = new QPushButton(QStringLiteral("名前を付けて保存"), this);
    BtSaveAs->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EdFld, 1, 0);
    grid->addWidget(Button1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(List1, 3, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtOk);
    buttons->addWidget(BtSaveAs);
    buttons->addWidget(Button2);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 1);
    LbNone = new QLabel(this);
    LbNone->setWordWrap(true);
    LbNone->hide();
    grid->addWidget(LbNone, 4, 0, 1, 2);

    connect(Button1, &QPushButton::clicked, this, &TFrExpRep::Button1Click);
    // itemChanged also fires when code sets a check state, so the methods that fill the list block
    // the list's signals meanwhile.
    connect(List1, &QListWidget::itemChanged, this, [this] { List1ClickCheck(); });
    connect(BtOk, &QPushButton::clicked, this, &TFrExpRep::BtOkClick);
    connect(BtSaveAs, &QPushButton::clicked, this, &TFrExpRep::BtSaveAsClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    if (parent != nullptr) {
        // The size has to be settled before the move, since half of it is subtracted to centre the
        // dialog on the parent's window. With the owner's centre at 500, 400 and a dialog of 300
        // by 200, whose own centre is 149, 99, the corner goes to 351, 301.
        adjustSize();
        const QWidget* owner = parent->window();
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
}

void TFrExpRep::BtOkClick() {
    // False means that no folder was chosen; the dialog then stays open for another try.
    if (ExtractReports()) {
        accept();
    }
}

void TFrExpRep::BtSaveAsClick() {
    if (SaveReportsAs()) {
        accept();
    }
}

// Call it once, after construction: the list is appended to and not cleared, so a second call
// would show the reports twice.
void TFrExpRep::FormCreate() {
    LoadReportList();
    // Stays in force to the end of the method. List1ClickCheck therefore does not run for these
    // check marks, and the buttons are set by hand below.
    const QSignalBlocker quiet(List1);
    for (int i = 0; i < List1->count(); ++i) {
        List1->item(i)->setCheckState(Qt::Checked);
    }
    BtOk->setEnabled(List1->count() > 0);
    BtSaveAs->setEnabled(BtOk->isEnabled());
    // An empty list says why, and how layouts get into an estimate file.
    if (List1->count() == 0) {
        LbNone->setText(fPass_.empty()
                            ? QStringLiteral("この見積書はまだ保存されていません。")
                            : QStringLiteral("この見積書にはﾚﾎﾟｰﾄﾌｧｲﾙが保存されていません。\n"
                                             "印刷ﾀﾞｲｱﾛｸﾞの「見積書に保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択...」で"
                                             "選んでから見積書を保存してください。"));
        LbNone->show();
    }
}

void TFrExpRep::LoadReportList() {
    // Set before the early return, so that the folder is shown for an unsaved estimate too.
    EdFld->setText(QString::fromStdString(repDir_));
    if (fPass_.empty()) {
        return;
    }
    // A moved or unreadable estimate file leaves the list empty; the dialog still opens.
    try {
        // If this throws, reports_ keeps its empty state and ListEmbeddedReports below adds
        // nothing.
        reports_ = readEmbeddedReports(fPass_);
    } catch (const FileError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
    }
    ListEmbeddedReports();
}

void TFrExpRep::ListEmbeddedReports() {
    const QSignalBlocker quiet(List1);
    for (const EmbeddedReport& r : reports_) {
        // Giving List1 as the parent both appends the item and makes the list its owner, so it is
        // not deleted here.
        auto* item = new QListWidgetItem(QString::fromStdString(r.name), List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool TFrExpRep::IsReportChecked(const std::string& name) const {
    // The items were made from the same name with the same conversion, so an exact comparison
    // finds them. A name that is not in the list counts as not chosen.
    const QString text = QString::fromStdString(name);
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->text() == text) {
            return List1->item(i)->checkState() == Qt::Checked;
        }
    }
    return false;
}

void TFrExpRep::List1ClickCheck() {
    bool any = false;
    // Stops at the first checked item, since one is enough to enable both buttons.
    for (int i = 0; i < List1->count() && !any; ++i) {
        any = List1->item(i)->checkState() == Qt::Checked;
    }
    BtOk->setEnabled(any);
    BtSaveAs->setEnabled(any);
}

void TFrExpRep::Button1Click() {
    std::string folder = EdFld->text().toStdString();
    // A cancelled choice leaves the folder as it was, which ExtractReports relies on to tell that
    // none was given.
    if (core::BrowseFolder(this, folder, {})) {
        EdFld->setText(QString::fromStdString(folder));
    }
}

bool TFrExpRep::ExtractReports() {
    const std::string folder = EdFld->text().toStdString();
    // Without a folder the names would land in the file system's root.
    if (folder.empty()) {
        Button1Click();
        if (EdFld->text().isEmpty()) {
            return false;
        }
        // Starts over with the folder just chosen. The field is no longer empty, so this goes one
        // level deep at most.
        return ExtractReports();
    }
    const ExtractHooks hooks{[this](const std::string& name) { return IsReportChecked(name); },
                             [&folder](const std::string& fileName) -> std::optional<std::string> {
                                 const std::string target =
                                     (std::filesystem::path(folder) / fileName).string();
                                 std::error_code ec;
                                 // With the error code, exists reports a failure without throwing.
                                 // Declining the question gives nullopt, which passes over this
                                 // report only; the remaining ones are still handled.
                                 if (std::filesystem::exists(target, ec) &&
                                     ui::messageBox(overwriteQuestion(target), ui::MessageKind::Confirmation,
                                                    ui::Buttons::YesNo) != ui::Answer::Yes) {
                                     return std::nullopt;
                                 }
                                 return target;
                             },
                             showPassedOver};
    extractReports(reports_, hooks);
    return true;
}

bool TFrExpRep::SaveReportsAs() {
    const std::string folder = EdFld->text().toStdString();
    const ExtractHooks hooks{[this](const std::string& name) { return IsReportChecked(name); },
                             [this, &folder](const std::string& fileName) -> std::optional<std::string> {
                                 const std::string ext = std::filesystem::path(fileName).extension().string();
                                 SaveRequest request;
                                 // Unlike ExtractReports, this works without a folder: the save
                                 // dialog is then offered the bare file name.
                                 request.fileName = folder.empty()
                                                        ? fileName
                                                        : (std::filesystem::path(folder) / fileName).string();
                                 request.filter = "ﾚﾎﾟｰﾄﾌｧｲﾙ(*" + ext + ")";
                                 // Drops the dot and keeps up to three characters, so ".rp3" gives
                                 // "rp3". The test for an empty extension is needed because
                                 // substr(1) on an empty string throws.
                                 request.defaultExt = ext.empty() ? std::string() : ext.substr(1, 3);
                                 return SaveDialog1(this, request);
                             },
                             showPassedOver};
    extractReports(reports_, hooks);
    return true;
}

}  // namespace docfiles
