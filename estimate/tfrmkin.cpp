/*
 * Scales an estimate's prices so that its amount or cost comes to a typed target. Init must run
 * before a command, since it sets the document key, the item and the current amounts that requests
 * are built from. The three command buttons first go through checkedRequest, which validates the
 * entries, saves the settings and returns a request. OK then changes the estimate itself through
 * apply, while the other two work through scratchRun on a temporary copy of the rows under another
 * key. That copy feeds either a preview, which can lead on to apply, or a new estimate.
 */
#include "estimate/tfrmkin.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/itemtree.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrsisan.h"
#include "estimate/windowtotalshost.h"
#include "platform/db/session.h"
#include "platform/os/folders.h"
#include "platform/settings/safefile.h"
#include "platform/text/format.h"
#include "platform/ui/application.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"

namespace estimate {

namespace {

// The labels go by band, in the order of ComboT. An entry's position in the second table is the
// value kept as that band's setting, so reordering the entries would change the meaning of saved
// settings.
constexpr const char* kBandLabels[6] = {"1～99",          "100～999",         "1,000～9,999",
                                        "10,000～99,999", "100,000～999,999", "1,000,000～9,999,999"};
constexpr const char* kBandEntries[8] = {"初期設定", "整数",   "10",      "100",
                                         "1,000",    "10,000", "100,000", "1,000,000"};

// Digits, Backspace, Enter and Esc; any other character beeps and is dropped.
class KinDigitFilter : public QObject {
public:
    // The edit is also the filter's parent, so Qt deletes the filter together with it.
    explicit KinDigitFilter(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that produce no text, such as the arrows, pass here, as do the listed editing and
        // navigation keys.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab) {
            return false;
        }
        if (text.size() == 1 && text.at(0) >= '0' && text.at(0) <= '9') {
            return false;
        }
        QApplication::beep();
        // Returning true swallows the key press, so a letter, a minus sign or a decimal point
        // never reaches the edit.
        return true;
    }
};

QLineEdit* kinEdit(const QString& name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // A length of 0 leaves Qt's own limit in place, as for the target amount.
    if (maxLength > 0) {
        e->setMaxLength(maxLength);
    }
    // Input method composition does not arrive as plain key presses, so it is switched off to keep
    // the digit filter effective.
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    new KinDigitFilter(e);
    return e;
}

}  // namespace

TFrmKin::TFrmKin(TFrmMis& window) : QDialog(&window), window_(window) {
    setObjectName("FrmKin");
    setWindowTitle(QStringLiteral("金額設定"));
    setModal(true);
    auto* rows = new QVBoxLayout(this);

    auto* amount = new QGroupBox(QStringLiteral("金額"), this);
    auto* amountRows = new QGridLayout(amount);
    amountRows->addWidget(new QLabel(QStringLiteral("変更する項目"), amount), 0, 0);
    Combo1 = new QComboBox(amount);
    Combo1->setObjectName("Combo1");
    // The order matters: the index serves as the mode and picks the matching entry of
    // currentAmounts_, 0 for the estimate and 1 for the cost.
    Combo1->addItems({"見積計", "原価計"});
    amountRows->addWidget(Combo1, 0, 1);
    amountRows->addWidget(new QLabel(QStringLiteral("現在の金額"), amount), 1, 0);
    Edit1 = new QLineEdit(amount);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignRight);
    Edit1->setFocusPolicy(Qt::NoFocus);
    QPalette blue = Edit1->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    Edit1->setPalette(blue);
    amountRows->addWidget(Edit1, 1, 1);
    amountRows->addWidget(new QLabel(QStringLiteral("設定金額"), amount), 2, 0);
    Edit2 = kinEdit("Edit2", 0, amount);
    Edit2->setAlignment(Qt::AlignRight);
    amountRows->addWidget(Edit2, 2, 1);

    auto* bands = new QGroupBox(QStringLiteral("単価端数処理"), this);
    auto* bandRows = new QGridLayout(bands);
    for (int b = 0; b < 6; ++b) {
        bandRows->addWidget(new QLabel(QString::fromUtf8(kBandLabels[b]), bands), b, 0);
        auto* list = new QComboBox(bands);
        list->setObjectName(QStringLiteral("ComboT%1").arg(b + 1));
        // The limit is inclusive, and bands may offer different numbers of entries. A limit of 3,
        // for example, would give four: "初期設定", "整数", "10" and "100".
        for (int i = 0; i <= kBandMaxIndex[static_cast<std::size_t>(b)]; ++i) {
            list->addItem(QString::fromUtf8(kBandEntries[i]));
        }
        bandRows->addWidget(list, b, 1);
        ComboT[static_cast<std::size_t>(b)] = list;
    }
    Button3 = new QPushButton(QStringLiteral("初期設定に戻す"), bands);
    Button3->setObjectName("Button3");
    bandRows->addWidget(Button3, 6, 0, 1, 2);

    auto* kept = new QGroupBox(QStringLiteral("金額変更しない品種、品名"), this);
    auto* keptRows = new QGridLayout(kept);
    keptRows->addWidget(new QLabel(QStringLiteral("品種"), kept), 0, 1);
    keptRows->addWidget(new QLabel(QStringLiteral("品ｺｰﾄﾞ"), kept), 0, 2);
    for (int n = 0; n < 5; ++n) {
        keptRows->addWidget(new QLabel(QStringLiteral("%1.").arg(n + 1), kept), n + 1, 0);
        EdHsyCD[static_cast<std::size_t>(n)] = kinEdit(QStringLiteral("EdHsyCD%1").arg(n + 1), 4, kept);
        EdHinCD[static_cast<std::size_t>(n)] = kinEdit(QStringLiteral("EdHinCD%1").arg(n + 1), 5, kept);
        keptRows->addWidget(EdHsyCD[static_cast<std::size_t>(n)], n + 1, 1);
        keptRows->addWidget(EdHinCD[static_cast<std::size_t>(n)], n + 1, 2);
    }
    keptRows->addWidget(new QLabel(QStringLiteral("品種のみ、品ｺｰﾄﾞのみ\nでも設定可能。"), kept), 6, 0, 1, 3);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(amount);
    left->addWidget(bands);
    middle->addLayout(left);
    middle->addWidget(kept);
    rows->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    BtCalc = new QPushButton(QStringLiteral("試算"), this);
    BtCalc->setObjectName("BtCalc");
    BtNew = new QPushButton(QStringLiteral("新規見積書"), this);
    BtNew->setObjectName("BtNew");
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName("Button2");
    buttons->addWidget(BtCalc);
    buttons->addWidget(BtNew);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    rows->addLayout(buttons);

    // Connected after the entries were added, so filling the list does not trigger Combo1Change.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1Change(); });
    connect(Button3, &QPushButton::clicked, this, &TFrmKin::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmKin::Button1Click);
    connect(BtCalc, &QPushButton::clicked, this, &TFrmKin::BtCalcClick);
    connect(BtNew, &QPushButton::clicked, this, &TFrmKin::BtNewClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it fills the band lists and the code boxes created above.
    loadSettings();
}

// The amounts are read once here. Both the display and the request's current amount use these
// stored values until Init is called again.
void TFrmKin::Init(const std::string& key, int kouNo) {
    key_ = key;
    kouNo_ = kouNo;
    currentAmounts_ = CurrentAmounts(window_.calcTables(), key, kouNo);
    Combo1Change();
}

void TFrmKin::Combo1Change() {
    // A combo box without a selection reports -1, which would become a huge index after the cast,
    // so it is treated as 0.
    const int mode = std::max(0, Combo1->currentIndex());
    Edit1->setText(
        QString::fromStdString(text::formatFloat("#,##0", currentAmounts_[static_cast<std::size_t>(mode)])));
}

// Sets the lists from the first row of the settings table. If the data module is absent, or its
// table is closed or empty, the zeros remain and each list goes to its first entry.
void TFrmKin::Button3Click() {
    BandSettings defaults{};
    if (core::FrmDbm != nullptr && core::FrmDbm->TblDrv.active()) {
        core::FrmDbm->TblDrv.first();
        if (!core::FrmDbm->TblDrv.isEmpty()) {
            const core::SettingsRecord record(core::FrmDbm->TblDrv);
            for (int b = 0; b < 6; ++b) {
                // The record numbers its bands from 1, the array from 0.
                defaults[static_cast<std::size_t>(b)] = record.fTHasu(b + 1);
            }
        }
    }
    for (std::size_t b = 0; b < ComboT.size(); ++b) {
        // A stored value outside the band's list is brought to the nearest end: 9 in a band with
        // limit 3 selects entry 3.
        ComboT[b]->setCurrentIndex(std::clamp(defaults[b], 0, kBandMaxIndex[b]));
    }
}

// Interleaves the two columns row by row: the second row (n = 1) fills places 2 and 3.
// loadSettings and the focus handling in checkedRequest rely on this layout.
std::array<std::string, 10> TFrmKin::boxes() const {
    std::array<std::string, 10> b;
    for (std::size_t n = 0; n < 5; ++n) {
        b[n * 2] = EdHsyCD[n]->text().toStdString();
        b[n * 2 + 1] = EdHinCD[n]->text().toStdString();
    }
    return b;
}

std::string TFrmKin::settingsPath() const {
    const docfiles::WorkTables tables = window_.workTables();
    const std::string folder = os::includeTrailingSeparator(tables.session.resolveFolder(tables.database));
    // Uses the file found in the work folder, or else the path where the first save will create
    // it.
    return os::findFile(folder, kKinSettingsFile).value_or(folder + std::string(kKinSettingsFile));
}

void TFrmKin::loadSettings() {
    // The defaults go in first, so they stay in place when the file is missing or cannot be read.
    Button3Click();
    std::optional<std::string> bytes;
    try {
        bytes = settings::readWholeFile(settingsPath());
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
    }
    if (!bytes) {
        return;
    }
    // Takes the defaults just selected from the lists, to hand them to the parser along with the
    // file's bytes.
    BandSettings current{};
    for (std::size_t b = 0; b < ComboT.size(); ++b) {
        current[b] = ComboT[b]->currentIndex();
    }
    const KinSettings s = ParseKinSettings(*bytes, current);
    for (std::size_t b = 0; b < ComboT.size(); ++b) {
        ComboT[b]->setCurrentIndex(s.bands[b]);
    }
    for (std::size_t n = 0; n < 5; ++n) {
        EdHsyCD[n]->setText(QString::fromStdString(s.boxes[n * 2]));
        EdHinCD[n]->setText(QString::fromStdString(s.boxes[n * 2 + 1]));
    }
}

// Only the band settings and the code boxes are stored; the target amount and the choice in Combo1
// are not.
void TFrmKin::SaveSettings() {
    KinSettings s;
    for (std::size_t b = 0; b < ComboT.size(); ++b) {
        s.bands[b] = ComboT[b]->currentIndex();
    }
    s.boxes = boxes();
    settings::replaceFile(settingsPath(), FormatKinSettings(s));
}

// Turns the widgets into a request. On a refusal it shows the reason, puts the focus in the field
// concerned and returns nothing, so callers just stop.
std::optional<AmountSettingRequest> TFrmKin::checkedRequest() {
    const KinCheck check = ValidateKinInput(Edit2->text().toStdString(), boxes());
    if (!check.input) {
        ui::messageBox(check.refusal);
        if (check.focus == 0) {
            Edit2->setFocus();
        } else {
            // Focus 0 is the target; from 1 on it counts the boxes in the order of boxes(). Focus
            // 4 gives box 3, which is odd, so it lands in EdHinCD of the second row.
            const std::size_t box = static_cast<std::size_t>(check.focus - 1);
            (box % 2 == 0 ? EdHsyCD[box / 2] : EdHinCD[box / 2])->setFocus();
        }
        return std::nullopt;
    }
    // Saved as soon as the entries pass the check, so they are kept even if the run is then
    // refused or the preview is cancelled.
    SaveSettings();
    AmountSettingRequest request;
    request.mode = std::max(0, Combo1->currentIndex());
    request.target = check.input->target;
    request.current = currentAmounts_[static_cast<std::size_t>(request.mode)];
    for (std::size_t b = 0; b < ComboT.size(); ++b) {
        request.bands[b] = ComboT[b]->currentIndex();
    }
    request.exclusions = check.input->exclusions;
    return request;
}

void TFrmKin::Button1Click() {
    apply(true);
}

void TFrmKin::tellMissedTarget(const std::string& key, const AmountSettingRequest& request,
                               bool remainderLine) {
    // Reads the amount afresh from the tables under the given key, so this must be called after
    // the prices were changed. currentAmounts_ still holds the old figure.
    const double reached =
        CurrentAmounts(window_.calcTables(), key, kouNo_)[static_cast<std::size_t>(request.mode)];
    if (const std::string message = TargetMissedMessage(request.target, reached, remainderLine);
        !message.empty()) {
        ui::messageBox(message, ui::MessageKind::Information);
    }
}

// Works directly on the estimate's rows. The dialog closes only after a completed run; a refusal,
// a zero ratio or an error leaves it open with its entries.
void TFrmKin::apply(bool tellMiss) {
    const std::optional<AmountSettingRequest> request = checkedRequest();
    if (!request) {
        return;
    }
    WindowTotalsHost host(&window_);
    AmountSetting setting(window_.calcTables(), host, key_, kouNo_, *request);
    const AmountRatio ratio = setting.ComputeRatio();
    if (!ratio.refusal.empty()) {
        ui::messageBox(ratio.refusal, ui::MessageKind::Warning);
        return;
    }
    if (ratio.ratio == 0) {
        return;  // nothing to scale: the dialog stays open
    }
    try {
        // The change goes through the window's range command instead of calling Apply directly, so
        // that the window can wrap its own handling around it.
        window_.RunRangeCommand([&] { setting.Apply(ratio.ratio, true); }, true);
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    if (tellMiss) {
        tellMissedTarget(key_, *request, setting.RemainderLine().has_value());
    }
    accept();
}

void TFrmKin::BtCalcClick() {
    scratchRun(false);
}

void TFrmKin::BtNewClick() {
    scratchRun(true);
}

void TFrmKin::scratchRun(bool newDocument) {
    const std::optional<AmountSettingRequest> request = checkedRequest();
    if (!request) {
        return;
    }
    window_.mainWindow().setPasteAvailable(false);
    // A line still being edited is posted first, so that the copy is made from the finished line.
    if (window_.LineEditing()) {
        window_.TblMei.post();
    }
    const core::CalcTables tables = window_.calcTables();
    bool confirmed = false;
    bool created = false;
    try {
        // Removes the scratch rows however the block is left: at its end, by an early return or by
        // an exception. It is declared before the copying starts, so a copy that fails halfway is
        // cleaned up too.
        struct DropScratch {
            core::CalcTables tables;
            ~DropScratch() {
                try {
                    // An exception leaving a destructor would end the program, so a failed removal
                    // is only logged.
                    core::DeleteEstimateRows(tables, kScratchKey);
                } catch (...) {
                    ui::logSecondaryError("amount setting: the scratch copy's rows not removed");
                }
            }
        } drop{tables};
        WindowTotalsHost host(&window_);
        {
            // The inner block limits the hourglass to the copying, so it is gone before a message
            // box can appear.
            ui::HourGlass hourGlass;
            CopyEstimateRows(tables, key_, kScratchKey);
        }
        // The ratio comes from the estimate's own rows; only the scaling below runs on the copy.
        const AmountRatio ratio = AmountSetting(tables, host, key_, kouNo_, *request).ComputeRatio();
        if (!ratio.refusal.empty()) {
            ui::messageBox(ratio.refusal, ui::MessageKind::Warning);
            return;
        }
        if (ratio.ratio == 0) {
            return;
        }
        AmountSetting scratch(tables, host, std::string(kScratchKey), kouNo_, *request);
        {
            ui::HourGlass hourGlass;
            scratch.Apply(ratio.ratio, false);
        }
        // Said before the preview or the new window, which show the amount reached.
        tellMissedTarget(std::string(kScratchKey), *request, scratch.RemainderLine().has_value());
        if (newDocument) {
            // Has to happen while the scratch rows still exist, as they are deleted at the end of
            // this block.
            window_.mainWindow().NewEstimateFromRows(std::string(kScratchKey));
            created = true;
        } else {
            TFrSisan preview(tables, key_, std::string(kScratchKey), this);
            const std::string name = window_.TblKen.field("fKMei").asString();
            // The root shows the name from fKMei, or the text of fMisNo2 when that is empty.
            auto* root = new QTreeWidgetItem(
                {QString::fromStdString(name.empty() ? window_.TblKen.field("fMisNo2").asString() : name)});
            preview.TreeView1->addTopLevelItem(root);
            preview.BuildTree(nullptr, 0);
            root->setExpanded(true);
            preview.CostMode = request->mode;
            preview.ShowMode();
            preview.SelectItem(kouNo_);
            // Only remembers the answer. The estimate is changed further down, once the preview is
            // closed and the scratch rows are gone.
            confirmed = preview.exec() == QDialog::Accepted;
        }
    } catch (const std::exception& e) {
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    if (confirmed) {
        // Goes through checkedRequest again and computes the ratio anew from the estimate's rows,
        // so nothing is carried over from the scratch copy.
        apply(false);  // the difference was told before the preview
    } else if (created) {
        accept();
    }
}

}  // namespace estimate
