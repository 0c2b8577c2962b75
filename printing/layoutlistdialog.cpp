/*
 * Runs the layout list shared by the list print dialogs. A derived dialog calls createLayoutList
 * first, since the other methods use the widgets it creates. fillLayoutList then fills ListBox1
 * and Attributes in step, so that one row number serves both, and each change of row goes through
 * ListBox1Click, which sets the buttons, the resolution option and the paper text.
 * chosenLayoutFile and designDpi read the result from the widgets.
 */
#include "printing/layoutlistdialog.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"
#include "printing/layoutslots.h"

namespace printing {

using ui::qs;

LayoutListDialog::LayoutListDialog(ListPrintHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    QFont font(qs("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
}

void LayoutListDialog::createLayoutList() {
    GroupBox2 = new QGroupBox(qs("ﾚﾎﾟｰﾄ ﾌｧｲﾙ"), this);
    auto* files = new QGridLayout(GroupBox2);
    LbKami = new QLabel(GroupBox2);
    ListBox1 = new QListWidget(GroupBox2);
    files->addWidget(new QLabel(qs("用紙ｻｲｽﾞ"), GroupBox2), 0, 0);
    files->addWidget(LbKami, 0, 1);
    files->addWidget(ListBox1, 1, 0, 1, 2);
    files->setColumnStretch(1, 1);

    GroupBox3 = new QGroupBox(qs("ｵﾌﾟｼｮﾝ"), this);
    auto* options = new QVBoxLayout(GroupBox3);
    cbDefault = new QCheckBox(qs("ﾌﾟﾘﾝﾀの用紙設定に合わせて印刷する"), GroupBox3);
    options->addWidget(cbDefault);

    GrLGrid = new QGroupBox(qs("罫線 (ｸﾞﾘｯﾄﾞ) ｵﾌﾟｼｮﾝ"), this);
    auto* grid = new QVBoxLayout(GrLGrid);
    CbFPixel = new QCheckBox(qs("大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"), GrLGrid);
    grid->addWidget(CbFPixel);

    BtnPrt = new QPushButton(qs("印刷(&P)"), this);
    Button2 = new QPushButton(qs("ｷｬﾝｾﾙ"), this);
    BtnPre = new QPushButton(qs("ﾌﾟﾚﾋﾞｭｰ(&W)"), this);
    BtnPrt->setDefault(true);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void LayoutListDialog::FitResolutionOption() {
    const int dpi = logicalDpiX();
    if (dpi == 120) {
        CbFPixel->setText(qs("小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"));
    } else if (dpi != 96) {
        CbFPixel->setEnabled(false);
    }
}

void LayoutListDialog::fillLayoutList(int reportKind) {
    const LayoutListing listing = ListLayoutFiles(host_.LayoutFolder(), reportKind);
    {
        // Clearing the list can emit currentRowChanged while ListBox1 and Attributes are out of
        // step, so signals stay blocked until both are rebuilt.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        Attributes.clear();
        for (const ListedLayout& file : listing.files) {
            ListBox1->addItem(qs(file.fileName));
            Attributes.push_back(file.attributes);
        }
    }
    if (listing.files.empty()) {
        BtnPrt->setEnabled(false);
        BtnPre->setEnabled(false);
    } else {
        // The blocker has gone out of scope by now, so this selection reaches ListBox1Click and
        // shows the first file's paper.
        ListBox1->setCurrentRow(0);
    }
    if (const std::string skipped = SkippedLayoutsMessage(listing.skipped); !skipped.empty()) {
        ui::messageBox(skipped, ui::MessageKind::Warning);
    }
}

void LayoutListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (showHandlerAttached_) {
        FormShow();
    }
}

void LayoutListDialog::FormShow() {
    if (ListBox1->currentRow() >= 0) {
        ListBox1Click();
    }
}

void LayoutListDialog::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= static_cast<int>(Attributes.size())) {
        return;
    }
    const std::string& attributes = Attributes[static_cast<std::size_t>(row)];
    BtnPrt->setEnabled(true);
    BtnPre->setEnabled(true);
    // For "10A4" the second character is '0', so the option is enabled and the paper text is "A4";
    // "11A4" disables it.
    CbFPixel->setEnabled(attributes.size() > 1 && attributes[1] != '1');
    LbKami->setText(qs(attributes.size() > 2 ? attributes.substr(2) : std::string()));
}

std::string LayoutListDialog::chosenLayoutFile() const {
    std::string folder = host_.LayoutFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    // Needs a chosen row: with an empty list currentRow() is -1 and item() returns null.
    return folder + ui::str(ListBox1->item(ListBox1->currentRow())->text());
}

int LayoutListDialog::designDpi() const {
    const int dpi = logicalDpiX();
    // Both states count, because a tick stays in the box when another file disables it. With the
    // option on, a 96 dpi screen gives 120 and a 120 dpi screen gives 96; any other resolution is
    // returned unchanged.
    if (CbFPixel->isEnabled() && CbFPixel->isChecked()) {
        return dpi == 96 ? 120 : dpi == 120 ? 96 : dpi;
    }
    return dpi;
}

}  // namespace printing
