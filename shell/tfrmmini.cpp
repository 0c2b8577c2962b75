/*
 * Lets the user choose, order and size the columns of a detail grid, starting from a stored
 * pattern file, from the columns of an open window or from a default list. The chosen entries live
 * in the list widget as display names, while their widths live in Widths under the catalogue
 * index; both are joined only when a pattern is written. Kind and the view flag, set by the
 * opening call, decide which file, caption and OK button apply. The settings OK writes the kind's
 * file, and the view OK also passes a file to the host for the window. Open the dialog in one mode
 * before showing it.
 */
#include "shell/tfrmmini.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <algorithm>
#include <stdexcept>

#include "platform/os/folders.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace shell {
namespace {

using ui::qs;

const char* const kCaption = "明細項目の初期設定";

// The view flag changes the text only for the estimate kind. Kinds not named here count as user
// patterns and show their own name.
std::string kindSuffix(int kind, const std::string& patternName, bool viewMode) {
    switch (kind) {
        case kPatternEstimate:
            return viewMode ? " [見積書]" : " [見積書 通常]";
        case kPatternInvoice:
            return " [請求書]";
        case kPatternComposite:
            return " [複合単価入力用]";
        default:
            return " [見積書 " + patternName + "]";
    }
}

std::vector<std::string> catalogueNames() {
    std::vector<std::string> names;
    for (const CatalogueEntry& e : ColumnCatalogue()) {
        names.emplace_back(e.displayName);
    }
    return names;
}

}  // namespace

TFrmMIni::TFrmMIni(std::string workFolder, QWidget* parent)
    : ColumnChooserDialog("FrmMIni", "明細項目", "新規作成時の明細項目", catalogueNames(), parent),
      workFolder_(std::move(workFolder)) {
    setWindowTitle(qs(kCaption));
    LDis1->setDefaultDropAction(Qt::MoveAction);
    button(BtnOk, "BtnOk", QStringLiteral("OK"));
    button(BtMeiPat, "BtMeiPat", qs("ﾊﾟﾀｰﾝ名称変更"));
    bottom_->insertWidget(0, BtMeiPat);
    // The index is looked up after the pattern button went in at position 0, which has shifted the
    // others. This puts the new button directly before the view mode's OK.
    bottom_->insertWidget(bottom_->indexOf(BtnViewOk), BtnOk);
    // Tab goes from ｷｬﾝｾﾙ to the two OK buttons and the pattern name, then the default box.
    setTabOrder(BtnRes, BtnCan);
    setTabOrder(BtnCan, BtnOk);
    setTabOrder(BtnOk, BtnViewOk);
    setTabOrder(BtnViewOk, BtMeiPat);
    setTabOrder(BtMeiPat, CbDef);
    // The dialog starts with the look of settings mode. ShowCurrentColumns swaps the OK buttons
    // and shows the box, and OpenForKind does not swap them back, so one dialog serves one mode.
    BtnViewOk->setVisible(false);
    CbDef->setVisible(false);
    BtMeiPat->setVisible(false);

    connect(LSrc1, &QListWidget::itemClicked, this, [this] { LSrc1Click(); });
    connect(LSrc1, &QListWidget::itemDoubleClicked, this, [this] {
        // A grey entry is already in the list (or never added): a double click adds it no more
        // than the disabled button does.
        LSrc1Click();
        if (BtnIn->isEnabled()) {
            BtnInClick();
        }
    });
    connect(BtnIn, &QPushButton::clicked, this, &TFrmMIni::BtnInClick);
    connect(BtnRes, &QPushButton::clicked, this, &TFrmMIni::BtnResClick);
    connect(BtMeiPat, &QPushButton::clicked, this, &TFrmMIni::BtMeiPatClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmMIni::BtnOkClick);
    connect(BtnViewOk, &QPushButton::clicked, this, &TFrmMIni::BtnViewOkClick);

    FormCreate();
    FrmMIni = this;
}

TFrmMIni::~TFrmMIni() {
    // Clears the pointer only if it still means this dialog; a dialog created later keeps its
    // entry.
    if (FrmMIni == this) {
        FrmMIni = nullptr;
    }
}

void TFrmMIni::FormCreate() {
    DropTarget = -1;
    Kind = kPatternEstimate;
    SetDefaultWidths();
    redrawCatalogue();
}

void TFrmMIni::SetDefaultWidths() {
    Widths = DefaultWidths();
}

std::string TFrmMIni::patternCaption() const {
    return kindSuffix(Kind, PatternName, viewMode_);
}

// Kind and the view flag are set first because the caption reads both. If the kind has no file,
// the default list is loaded instead.
void TFrmMIni::OpenForKind(int kind) {
    Kind = kind;
    viewMode_ = false;
    setWindowTitle(qs(kCaption + patternCaption()));
    BtMeiPat->setVisible(kind >= kFirstUserPattern && kind <= kLastUserPattern);
    if (!LoadPatternFile()) {
        BtnResClick();
    }
}

void TFrmMIni::ShowCurrentColumns(int kind, ViewHost host) {
    Kind = kind;
    viewMode_ = true;
    host_ = std::move(host);
    setWindowTitle(qs("表示中の明細項目設定" + patternCaption()));
    Label2->setText(qs("表示する明細項目"));
    CbDef->setChecked(false);
    CbDef->setVisible(true);
    BtnViewOk->setVisible(true);
    BtnOk->setVisible(false);
    std::vector<std::string> entries;
    const auto catalogue = ColumnCatalogue();
    // Without a callback the list starts empty.
    for (const PatternColumn& c :
         host_.currentColumns ? host_.currentColumns() : std::vector<PatternColumn>{}) {
        const int i = CatalogueIndexOfField(c.field);
        // A column whose field is not in the catalogue is left out, since it has no display name
        // and no place in Widths.
        if (i < 0) {
            continue;
        }
        entries.emplace_back(catalogue[static_cast<std::size_t>(i)].displayName);
        // Stored under the catalogue index, not the grid position: a first grid column with index
        // 5 and width 80 sets Widths[5] to 80. Columns the window lacks keep the default widths
        // set by FormCreate.
        Widths[static_cast<std::size_t>(i)] = c.width;
    }
    setEntries(entries);
}

// Returns false and leaves the list and widths alone when no file is found, so the caller can fall
// back to the defaults.
bool TFrmMIni::LoadPatternFile() {
    const auto path = FindPatternFile(workFolder_, Kind);
    if (!path) {
        return false;
    }
    setEntries(ListOfPattern(ReadPatternFile(*path), Widths));
    return true;
}

void TFrmMIni::WritePatternFile(const std::string& path) {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    shell::WritePatternFile(path, PatternOfList(chosenEntries(), Widths));
}

int TFrmMIni::catalogueIndexOf(const std::string& name) const {
    return CatalogueIndexOfName(name);
}

bool TFrmMIni::isFixedEntry(const std::string& name) const {
    return IsFixedEntry(name);
}

bool TFrmMIni::removable(int row, int index) const {
    // The index is tested first, so an entry unknown to the catalogue is refused without its row
    // being read.
    return index >= 0 && !isFixedEntry(LDis1->item(row)->text().toStdString());
}

void TFrmMIni::redrawCatalogue() {
    const std::vector<std::string> entries = chosenEntries();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::Text);
    for (int i = 0; i < LSrc1->count(); ++i) {
        const std::string name = LSrc1->item(i)->text().toStdString();
        const bool used =
            IsTaxIncludedEntry(name) || std::find(entries.begin(), entries.end(), name) != entries.end();
        LSrc1->item(i)->setForeground(used ? grey : normal);
        // This flag, not the colour, is what LSrc1Click and BtnInClick test before an entry can be
        // added.
        LSrc1->item(i)->setData(Qt::UserRole, used);
    }
}

void TFrmMIni::LSrc1Click() {
    const QListWidgetItem* item = LSrc1->currentItem();
    BtnIn->setEnabled(item != nullptr && !item->data(Qt::UserRole).toBool());
}

void TFrmMIni::BtnInClick() {
    const QListWidgetItem* item = LSrc1->currentItem();
    // Tested again here, so a call that does not come through the button cannot add an entry
    // twice.
    if (item == nullptr || item->data(Qt::UserRole).toBool()) {
        return;
    }
    LDis1->addItem(item->text());
    BtnIn->setEnabled(false);
    // Marks the entry just added as used, so it cannot be chosen again.
    redrawCatalogue();
    updateMoveButtons();
}

void TFrmMIni::BtnResClick() {
    LDis1->clear();
    // Settings mode goes straight to the default list. View mode tries the kind's stored file
    // first and uses the default list only if there is none.
    if (!viewMode_ || !LoadPatternFile()) {
        setEntries(DefaultColumnList(Kind));
    }
    SetDefaultWidths();
    eHaba->clear();
    BtnOut->setEnabled(false);
}

void TFrmMIni::BtMeiPatClick() {
    const auto typed =
        ui::inputBox("明細パターン名入力", "明細パターンの名称を入力してください。", PatternName);
    if (!typed) {
        return;
    }
    // A cancel has returned above and kept the old name. An empty name gets a numbered one: kind
    // 11 gives "ユーザーパターン1".
    PatternName = typed->empty() ? "ユーザーパターン" + std::to_string(Kind - 10) : *typed;
    setWindowTitle(qs(kCaption + patternCaption()));
}

void TFrmMIni::BtnOkClick() {
    // The width edit's exit step runs before Widths is written to the file.
    eHabaExit();
    WritePatternFile(PatternFilePath(workFolder_, Kind));
    accept();
}

void TFrmMIni::BtnViewOkClick() {
    eHabaExit();
    // With the box ticked, the kind's own file is overwritten and then applied, so the layout also
    // becomes the default for later.
    if (CbDef->isChecked()) {
        const std::string path = PatternFilePath(workFolder_, Kind);
        WritePatternFile(path);
        if (host_.applyPatternFile) {
            host_.applyPatternFile(path, Kind);
        }
        accept();
        return;
    }
    // The layout goes through a scratch file of this user's own, removed however this ends.
    QTemporaryFile scratch(qs(os::runtimeFolder() + "colpattern-XXXXXX.dat"));
    if (!scratch.open()) {
        throw std::runtime_error("一時ﾌｧｲﾙを作成できません: " + scratch.errorString().toStdString());
    }
    // Closed so that the file can be written again through its path. It stays on disk until
    // `scratch` is destroyed at the end of this method, so the host must finish reading it within
    // the call below.
    scratch.close();
    const std::string path = scratch.fileName().toStdString();
    WritePatternFile(path);
    if (host_.applyPatternFile) {
        host_.applyPatternFile(path, Kind);
    }
    accept();
}

}  // namespace shell
